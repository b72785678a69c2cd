/*
 * Edits one row of the serial light map in memory and has the whole map stored through a callback.
 * The constructor builds the fields, loads the current row when modifying, and sets two callbacks:
 * a key check on the table number, and aceptar(). Accepting checks the entry against the map's
 * rows, posts it and then calls m_guardaMapa, whose result decides whether the change stays.
 */
#include "backoffice/catalogos/ui/dialogoarduino.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoArduino::DialogoArduino(QWidget *parent, const Services &services, MapaLucesSet &mapa, int mesas,
    std::function<bool()> guardaMapa, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de control de luces automatico (Arduino)"_s, modificar)
    , m_mapa(mapa)
    , m_guardaMapa(std::move(guardaMapa))
{
    // std::max keeps the range valid when there are no tables: 0 gives 1 to 1.
    m_mesa = entero(this, u"mesa"_s, 1, std::max(1, mesas));
    m_mesa->setValue(1);
    m_puerto = new QComboBox(this);
    m_puerto->setObjectName(u"puerto"_s);
    m_puerto->addItems(PuertosSeriales(*services.settings));
    m_pin = entero(this, u"pin"_s, 1, 12);
    agregaLlave(u"Mesa No."_s, m_mesa);
    agrega(u"Puerto serial"_s, m_puerto);
    agrega(u"Pin"_s, m_pin);
    if (modificar) {
        m_fila = std::size_t(mapa.recNo());
        const EntradaLuz anterior = mapa.entradas().at(*m_fila);
        m_mesa->setValue(anterior.mesa);
        // The stored port may not be among the ports listed now; without an item of its own,
        // findText would give -1 and the combo would show no port.
        if (m_puerto->findText(anterior.puerto) < 0)
            m_puerto->addItem(anterior.puerto);
        m_puerto->setCurrentIndex(m_puerto->findText(anterior.puerto));
        m_pin->setValue(anterior.pin);
        aceptarButton()->setEnabled(false);
    } else {
        m_puerto->setCurrentIndex(-1);
    }
    setRevisaLlave([this] {
        return !CamposCatalogo::rechaza(*this, RevisaMesaArduino(m_mesa->value(), m_mapa.entradas(), m_fila));
    });
    alAceptar = [this] { return aceptar(); };
}

EntradaLuz DialogoArduino::entrada() const
{
    return { m_mesa->value(), m_puerto->currentText(), m_pin->value() };
}

bool DialogoArduino::aceptar()
{
    const EntradaLuz e = entrada();
    // Copied before edit() or append(), because post() has already changed the map by the time
    // m_guardaMapa can fail.
    const std::vector<EntradaLuz> antes = m_mapa.entradas();
    if (CamposCatalogo::rechaza(*this, RevisaEntradaArduino(e, antes, m_fila)))
        return false;
    if (modifica())
        m_mapa.edit();
    else
        m_mapa.append();
    m_mapa.setValue(u"MESA"_s, e.mesa);
    m_mapa.setValue(u"PUERTO"_s, e.puerto);
    m_mapa.setValue(u"PIN"_s, e.pin);
    m_mapa.post();
    if (!m_guardaMapa()) {
        m_mapa.carga(antes);
        return false;
    }
    return true;
}
