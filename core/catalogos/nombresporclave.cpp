#include "core/catalogos/nombresporclave.h"

#include <vector>

#include <QSet>

#include "platform/fb/connection.h"
#include "platform/fb/eventwatch.h"
#include "platform/fb/readscope.h"
#include "platform/fb/recordset.h"

using namespace Qt::Literals::StringLiterals;

NombresPorClave::NombresPorClave(Fb::Connection &catalogo, const Fb::EventWatch *avisos, const QString &tabla,
    Fb::RecordSet &lista, const QString &campo, QObject *parent, const QString &columnaNombre)
    : QObject(parent)
    , m_catalogo(catalogo)
    , m_avisos(avisos)
    , m_aviso(aviso(tabla))
    , m_lista(lista)
    , m_campo(campo)
{
    QStringList marcas;
    for (int k = 1; k <= POR_LECTURA; ++k)
        marcas << u":K"_s + QString::number(k);
    // The same text every time: prepared once per attachment.
    m_sql = u"Select CLAVE, "_s + columnaNombre + u" As NOMBRE From "_s + tabla + u" Where CLAVE In ("_s + marcas.join(u", "_s) + u")"_s;

    connect(&lista, &Fb::RecordSet::reset, this, [this] {
        // Taken before reading: a change committed after it moves the generation on.
        const std::optional<std::uint64_t> ahora = m_avisos ? m_avisos->generation(m_aviso) : std::nullopt;
        if (!ahora || ahora != m_generacion) {
            m_nombres.clear();
            m_generacion = ahora;
        }
        leeFilas(0, m_lista.recordCount() - 1);
    });
    connect(&lista, &Fb::RecordSet::rowsAppended, this, &NombresPorClave::leeFilas);
    connect(&lista, &Fb::RecordSet::rowChanged, this, [this](int fila) { leeFilas(fila, fila); });
}

Fb::RecordSet::Lookup NombresPorClave::comoCampo(const QString &campo) const
{
    Fb::RecordSet::Lookup lookup;
    lookup.field = campo;
    lookup.keyField = m_campo;
    lookup.resolve = [this](const Fb::Value &clave) {
        const QString n = nombre(clave);
        return n.isEmpty() ? Fb::Value() : Fb::Value(n);
    };
    return lookup;
}

void NombresPorClave::leeFilas(int desde, int hasta)
{
    if (!m_lista.isOpen())
        return;
    std::vector<Fb::Value> nuevas;
    QSet<Fb::Value> vistas;
    for (int fila = std::max(desde, 0); fila <= hasta && fila < m_lista.recordCount(); ++fila) {
        const Fb::Value clave = m_lista.valueAt(fila, m_campo);
        if (clave.isNull() || m_nombres.contains(clave) || vistas.contains(clave))
            continue;
        vistas.insert(clave);
        nuevas.push_back(clave);
    }
    // Called from the list's signals (a page read inside the grid's layout among them): a
    // failure is told by a signal, never thrown through Qt.
    if (nuevas.empty())
        return;
    try {
        // More than one run: one read transaction (or the caller's).
        const Fb::ReadScope lecturas(m_catalogo);
        for (size_t inicio = 0; inicio < nuevas.size(); inicio += POR_LECTURA) {
            const size_t fin = std::min(nuevas.size(), inicio + POR_LECTURA);
            Fb::Params parametros;
            for (size_t k = 0; k < POR_LECTURA; ++k)
                parametros.emplace_back(
                    u"K"_s + QString::number(k + 1), inicio + k < fin ? nuevas[inicio + k] : Fb::Value());
            const Fb::RowSet leidos = m_catalogo.select(m_sql, parametros);
            ++m_lecturas;
            // A key with no row (an entry since deleted) is known too: it is not asked again.
            for (size_t i = inicio; i < fin; ++i)
                m_nombres.insert(nuevas[i], QString());
            for (int r = 0; r < leidos.size(); ++r)
                m_nombres.insert(leidos.value(r, u"CLAVE"_s), leidos.value(r, u"NOMBRE"_s).toString());
        }
    } catch (const Fb::Error &error) {
        emit lecturaFallida(error);
    }
}
