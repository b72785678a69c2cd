/*
 * Edits an hourly price band whose key is the kind of table, the table number and the starting
 * hour. The table combo depends on the kind, so llenaMesas() rebuilds it from m_mesas whenever the
 * kind changes. When modifying, the key as read is kept in m_tipoAnt, m_mesaAnt and m_iniAnt,
 * which lets aceptar() leave the band itself out of the overlap search. Saving goes through
 * guardaPeriodo, which receives the overlap search, the key check and the write as separate
 * callbacks.
 */
#include "backoffice/catalogos/ui/dialogopreciohora.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimeEdit>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoPrecioHora::DialogoPrecioHora(
    QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &bandas, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de precio x hora (Mesas)"_s, modificar)
    , m_gestion(gestion)
    , m_bandas(bandas)
{
    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(u"tipoMesa"_s);
    // The order matters: the stored kind is the position plus one, so "Domino" at index 2 is "3".
    m_tipo->addItems({ u"Zorvel"_s, u"Carambola"_s, u"Domino"_s, u"Plus"_s });
    m_mesa = new QComboBox(this);
    m_mesa->setObjectName(u"mesa"_s);
    m_ini = horaEdit(this, u"horaInicial"_s, QTime(0, 0));
    m_fin = horaEdit(this, u"horaFinal"_s, QTime(23, 59));
    m_precio = moneda(this, services, u"precio"_s);
    EjecutaAccion(services, u"No se pudieron leer las mesas"_s, [&] {
        const Fb::RowSet p
            = services.cataFIB->select(u"Select MESAS, MESAS_CARAM, MESAS_DOMINO, MESAS_PLUS From Parametros"_s);
        // If Parametros has no row or cannot be read, m_mesas stays empty and the combo offers
        // only 0.
        if (!p.isEmpty())
            m_mesas = MesasPorTipo(p.value(0, u"MESAS_CARAM"_s).toString(), p.value(0, u"MESAS_DOMINO"_s).toString(),
                p.value(0, u"MESAS_PLUS"_s).toString(), int(p.value(0, u"MESAS"_s).toIntOr(0)));
    });
    // The first fill is made by hand because the signal is connected only afterwards, when the
    // kind already has its index.
    llenaMesas();
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] { llenaMesas(); });
    agregaLlave(u"Tipo de mesa"_s, m_tipo);
    agregaLlave(modificar ? u"Mesa"_s : u"Mesa No."_s, m_mesa);
    agregaLlave(u"Hora inicial"_s, m_ini);
    agrega(u"Hora final"_s, m_fin);
    agrega(u"Precio"_s, m_precio);
    if (modificar) {
        m_tipoAnt = bandas.value(u"TIPO_MESA"_s).toString();
        m_mesaAnt = int(bandas.value(u"MESA"_s).toIntOr(0));
        m_iniAnt = int(bandas.value(u"HORA_INI"_s).toIntOr(0));
        {
            // The signal is held back and llenaMesas() called once below, which also covers a kind
            // that is already selected and would send no signal.
            const QSignalBlocker quieto(m_tipo);
            // Kind "3" gives index 2. An empty or non-numeric kind reads as 0, gives -1 and is
            // raised to 0; "7" gives 6 and is lowered to 3.
            m_tipo->setCurrentIndex(std::clamp(int(m_tipoAnt.toInt()) - 1, 0, 3));
        }
        llenaMesas();
        // Must follow llenaMesas(), which goes back to table 0. A table not listed for this kind
        // also ends on row 0.
        m_mesa->setCurrentIndex(std::max(0, m_mesa->findText(QString::number(m_mesaAnt))));
        m_ini->setTime(deHhmm(m_iniAnt));
        m_fin->setTime(deHhmm(bandas.value(u"HORA_FIN"_s).toIntOr(2359)));
        m_precio->setValue(bandas.value(u"PRECIO"_s).toDecimalOr(CERO));
        aceptarButton()->setEnabled(false);
    }
    setRevisaLlave([this] { return revisaLlave(); });
    alAceptar = [this] { return aceptar(); };
}

RegistroBanda DialogoPrecioHora::registro() const
{
    return { QString(QChar(u'1' + m_tipo->currentIndex())), m_mesa->currentText().toInt(),
        { hhmm(m_ini), hhmm(m_fin), {} }, m_precio->value() };
}

void DialogoPrecioHora::llenaMesas()
{
    // Keeps the combo silent while it is emptied and refilled, so no passing selection is
    // announced.
    const QSignalBlocker quieto(m_mesa);
    m_mesa->clear();
    m_mesa->addItem(u"0"_s);
    const QChar t(u'1' + m_tipo->currentIndex());
    for (const MesaTipo &m : m_mesas) {
        if (m.tipo == t)
            m_mesa->addItem(QString::number(m.mesa));
    }
    m_mesa->setCurrentIndex(0);
}

QString DialogoPrecioHora::mensajeDuplicado() const
{
    // Table 0 stands for the whole kind, so the message then names the kind and no number.
    const int m = m_mesa->currentText().toInt();
    const QString s = m_ini->time().toString(u"HH:mm"_s);
    if (m == 0)
        return u"Ya existe una hora inicial "_s + s + u" en la mesa de "_s + m_tipo->currentText();
    return u"Ya existe una hora inicial "_s + s + u" en la mesa No. "_s + QString::number(m) + u" de "_s
        + m_tipo->currentText();
}

// Looks up kind, table and starting hour together. A failed lookup returns false like a taken key,
// but without the duplicate message.
bool DialogoPrecioHora::revisaLlave()
{
    const RegistroBanda b = registro();
    std::uint8_t llave = LLAVE_LIBRE;
    if (!EjecutaAccion(services(), u"No se pudo revisar la hora inicial"_s, [&] {
            llave = estadoLlave(m_bandas, { b.tipo, b.mesa, b.periodo.ini }, modifica());
        }))
        return false;
    if (llave == LLAVE_OCUPADA)
        rechaza(mensajeDuplicado(), m_ini);
    return llave != LLAVE_OCUPADA;
}

bool DialogoPrecioHora::aceptar()
{
    const RegistroBanda b = registro();
    if (CamposCatalogo::rechaza(*this, RevisaBanda(b)))
        return false;
    // The band being modified does not collide with itself.
    const std::optional<int> sin
        = modifica() && b.tipo == m_tipoAnt && b.mesa == m_mesaAnt ? std::optional<int>(m_iniAnt) : std::nullopt;
    return guardaPeriodo(
        *this, m_bandas, m_ini, u"No se pudo guardar el precio x hora"_s,
        [&] { return m_gestion.traslapeBanda(b.tipo, b.mesa, b.periodo, sin); }, [this] { return revisaLlave(); },
        [&] {
            EscribeBanda(m_bandas, b, modifica());
            // Read again under the lock: another station may have written a band meanwhile.
            return m_gestion.guardaBanda(m_bandas, b.tipo, b.mesa, b.periodo, sin);
        });
}
