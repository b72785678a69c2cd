#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/recordset.h"
#include "platform/print/report.h"

// The common frame of the list reports: the statement each print composes afresh, the bounds of a
// day range, the two money texts, and what a filter dialog hands to the print routine.

/// A report's main statement as designed, in three lines: select-from, where, order; a report
/// that sums on the server adds a group line, which goes after the conditions (its select list
/// then must not hold the word "From": the existence check replaces the list by 1).
struct ConsultaReporte
{
    QString seleccion;
    QString filtro;
    QString orden;
    QString agrupa = {}; ///< "Group By …", or empty
};

/// The statement of one print: the design's lines with the optional condition lines (fixed texts
/// of the program naming their ":O_…" parameters, never values) between the where line and the
/// order line. Made afresh for every print, so a condition of one print never reaches the next.
QString ComponeConsulta(const ConsultaReporte &consulta, const QStringList &condiciones = {});

/// Whether the statement has at least one row, asked without reading or sorting the rows:
/// "Select 1 From RDB$DATABASE Where Exists (<select-from> <where> <conditions>)"; for a grouped
/// statement the rows before grouping ("Select 1 From …").
QString ConsultaExisten(const ConsultaReporte &consulta, const QStringList &condiciones = {});

/// The times the time pickers show when the dialog opens.
inline const QTime HORA_INICIAL_VISIBLE(0, 0, 1);
inline const QTime HORA_FINAL_VISIBLE(23, 59, 59);

/// Bounds of a period for `>= :O_FECINI And < :O_FECFIN` (the end excluded).
struct LimitesPeriodo
{
    QDateTime desde; ///< first moment inside
    QDateTime hasta; ///< first moment after
    friend bool operator==(const LimitesPeriodo &, const LimitesPeriodo &) = default;
};

/// The period from `inicial` at `horaInicial` to `final` at `horaFinal`, both whole seconds the
/// user sees. A start of 00:00:01 or earlier is the start of the day (the pickers show 00:00:01,
/// but a sale at 00:00:00 belongs to that day); the end is the chosen second included to its last
/// fraction, so 23:59:59 ends at the next day's 00:00:00. Wall-clock values tagged UTC.
LimitesPeriodo LimitesDias(const QDate &inicial, const QTime &horaInicial, const QDate &final, const QTime &horaFinal);
/// Whole days: from the start of `inicial` to the start of the day after `final`.
LimitesPeriodo LimitesDias(const QDate &inicial, const QDate &final);

/// A bound as titles and messages write it: the short date, and the long time unless it is
/// exactly midnight (or `conHora` is false).
QString TextoFechaReporte(const QDateTime &momento, bool conHora, const QLocale &locale);

/// The two money texts of the reports: fields of a dataset through the money mask ("$,0.00" or
/// "$,0" as PARAMETROS.DECIMALES says; a NULL is an empty text), and amounts the report computes
/// in the station's currency format with the program's decimals.
class TextosDinero
{
public:
    TextosDinero(const QString &gDecimales, int gNumDecimales, const LocaleFormat &locale);

    QString campo(const Fb::Value &valor) const;
    QString calculado(const Fb::Decimal &importe) const;
    /// The same texts as report cells, with their exact values for the exports.
    Print::Cell celdaCampo(int columna, const Fb::Value &valor) const;
    Print::Cell celdaCalculada(int columna, const Fb::Decimal &importe) const;

private:
    QString m_mascara;
    int m_numDecimales;
    LocaleFormat m_locale;
};

/// What a filter dialog hands to the print routine once it has read its filters.
struct TrabajoReporte
{
    Fb::Connection *base = nullptr; ///< where the main statement runs
    ConsultaReporte consulta;
    QStringList condiciones; ///< optional condition lines of this print
    Fb::Params parametros; ///< every ":O_…" value, bound, never written into the text
    QString mensajeVacio; ///< shown when the statement has no row
    /// Creates the report form after the rows are known to exist, with every sum at 0 and its
    /// title line set.
    std::function<std::unique_ptr<Print::Report>()> creaReporte;
};

/// The rows of a print, read one at a time in a read-only transaction while the report lays out.
Print::RowSource RenglonesDe(const TrabajoReporte &trabajo);

/// The rows of a window's own list (the catalog and stock reports print what the window lists, in
/// its order): its columns and then its lookup fields, resolved as the list shows them.
Print::RowSource RenglonesDeLista(const Fb::RecordSet &lista);

/// Whether the print's statement has a row.
bool ExistenRenglones(const TrabajoReporte &trabajo);
