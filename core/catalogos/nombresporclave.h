#pragma once

#include <cstdint>
#include <optional>

#include <QHash>
#include <QObject>
#include <QString>

#include "platform/fb/error.h"
#include "platform/fb/recordset.h"
#include "platform/fb/value.h"

namespace Fb {
class Connection;
class EventWatch;
} // namespace Fb

/// The names a list shows for its keys into a catalog table (CLAVE and NOMBRE, or the name
/// column given, as the products' DESCRIPCION): only those of the
/// keys its rows hold, read as the rows come in (the first page, more pages, a search, a
/// refresh) for the keys not known yet, POR_LECTURA at a time in one statement prepared once, and
/// kept in a hash the list's cells read. A refresh (the list's rows read anew) keeps them while
/// the catalog told no change of the table (its trigger posts the event aviso(tabla) on commit,
/// followed by `avisos`), and otherwise forgets them and reads those of the rows it shows again,
/// so a renamed or new entry shows. Without `avisos`, or while they do not listen, every refresh
/// reads them again.
class NombresPorClave final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NombresPorClave)

public:
    /// Keys read in one statement: it has that many parameters, those not needed NULL.
    static constexpr int POR_LECTURA = 100;

    /// Follows `campo` of `lista`; `tabla` is a catalog table with CLAVE and `columnaNombre`;
    /// `avisos` may be null.
    NombresPorClave(Fb::Connection &catalogo, const Fb::EventWatch *avisos, const QString &tabla, Fb::RecordSet &lista,
        const QString &campo, QObject *parent, const QString &columnaNombre = QStringLiteral("NOMBRE"));

    /// The event the catalog posts when a name of `tabla` changes.
    static QString aviso(const QString &tabla) { return QStringLiteral("NOMBRES_") + tabla.toUpper(); }

    /// The name of `clave`; empty when it has none or was not read.
    QString nombre(const Fb::Value &clave) const { return m_nombres.value(clave); }
    /// The names as a field `campo` of the list (shown, searched and printed as its own columns);
    /// NULL for a key without a name.
    Fb::RecordSet::Lookup comoCampo(const QString &campo) const;
    /// Keys read so far (those without a name in the table too).
    qsizetype conocidas() const { return m_nombres.size(); }
    bool conoce(const Fb::Value &clave) const { return m_nombres.contains(clave); }
    /// Statements run so far.
    int lecturas() const { return m_lecturas; }

signals:
    /// The names could not be read; the rows stay as they are, those names empty.
    void lecturaFallida(const Fb::Error &error);

private:
    /// Reads the names of rows `desde`..`hasta` not known yet.
    void leeFilas(int desde, int hasta);

    Fb::Connection &m_catalogo;
    const Fb::EventWatch *m_avisos;
    QString m_aviso;
    Fb::RecordSet &m_lista;
    QString m_campo;
    QString m_sql;
    QHash<Fb::Value, QString> m_nombres;
    /// The events' generation when the names known were first read.
    std::optional<std::uint64_t> m_generacion;
    int m_lecturas = 0;
};
