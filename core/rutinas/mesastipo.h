#pragma once

#include <vector>

#include <QChar>
#include <QString>

// The kinds of the tables, read from the three lists of PARAMETROS (carambola, domino, plus);
// every other table is a billiard table. The table screens, the time service and the rate-band
// catalog read the kinds through these routines, so they always agree.

/// Table kinds.
inline constexpr char16_t TIPO_BILLAR = u'1';
inline constexpr char16_t TIPO_CARAMBOLA = u'2';
inline constexpr char16_t TIPO_DOMINO = u'3';
inline constexpr char16_t TIPO_PLUS = u'4';

/// Only this many fields of each table list are read (the parameters window edits 45 slots).
inline constexpr int CAMPOS_LISTA_MESAS = 45;

/// A table and its kind.
struct MesaTipo
{
    int mesa = 0;
    QChar tipo;

    friend bool operator==(const MesaTipo &, const MesaTipo &) = default;
};

/// The non-billiard tables, read position by position (field 1 of the carambola, domino and plus
/// lists, then field 2, ...); a number that stands in two lists keeps its first kind.
std::vector<MesaTipo> ListaMesas(const QString &mesasCaram, const QString &mesasDomino, const QString &mesasPlus);

/// Kind code '1' to '4' of a table; a table in no list is '1'.
QChar TipoMesa(const std::vector<MesaTipo> &mesas, int mesa);

/// Every table with the kind TipoMesa gives it: the listed ones, and the billiard tables 1 to
/// `mesas` that no list names; sorted by kind, then number, each table once.
std::vector<MesaTipo> MesasPorTipo(
    const QString &mesasCaram, const QString &mesasDomino, const QString &mesasPlus, int mesas);

/// The caption of a kind ("Zorvel", "Carambola", "Domino", "Plus"); empty for any other code.
QString DescripcionTipo(const QString &tipo);
