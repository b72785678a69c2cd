/*
 * Builds and runs the form that ties a table to one pin of a networked relay board. The
 * constructor sets the field ranges and, in an edit, loads the current row, keeping its table
 * number in m_mesaAnt. aceptar() then checks the table, the address and the pair of address and
 * pin, in that order, and writes only when all three pass.
 */
#include "backoffice/catalogos/ui/dialogosainsmart.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "platform/fb/dataset.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "core/rutinas/rutinas.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoSainsmart::DialogoSainsmart(QWidget *parent, const Services &services, GestionCatalogos &gestion,
    Fb::Dataset &controles, int mesas, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de control de luces automatico (SainSmart)"_s, modificar)
    , m_gestion(gestion)
    , m_controles(controles)
{
    // The upper limit is raised to 1 when the table count is 0, so the range is never inverted.
    m_mesa = entero(this, u"mesa"_s, 1, std::max(1, mesas));
    m_ip = texto(this, u"ip"_s, 15);
    // Filters characters only: 999.1 can be typed here and is left for NormalizaIp to judge in
    // aceptar().
    m_ip->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^[0-9 .]{0,15}$"_s), m_ip));
    m_ip->setPlaceholderText(u"192.168.1.4"_s);
    m_pin = entero(this, u"pin"_s, 1, 16);
    m_canales = new QComboBox(this);
    m_canales->setObjectName(u"canales"_s);
    m_canales->addItems({ u"8"_s, u"16"_s });
    m_canales->setCurrentIndex(1);
    // Lowering a spin box's maximum also clamps its value: with pin 12 chosen, a change to 8
    // channels leaves pin 8.
    connect(m_canales, &QComboBox::currentIndexChanged, this,
        [this] { m_pin->setMaximum(m_canales->currentIndex() == 0 ? 8 : 16); });
    agregaLlave(u"Mesa No."_s, m_mesa);
    agrega(u"Dirección IP"_s, m_ip);
    agrega(u"Pin"_s, m_pin);
    agrega(u"Canales"_s, m_canales);
    if (modificar) {
        m_mesaAnt = int(controles.value(u"MESA"_s).toIntOr(0));
        m_mesa->setValue(*m_mesaAnt);
        m_ip->setText(controles.value(u"IP"_s).toString().trimmed());
        // A missing count, or one other than 8, shows as 16 channels.
        m_canales->setCurrentIndex(controles.value(u"CANALES"_s).toIntOr(16) == 8 ? 0 : 1);
        m_pin->setValue(int(controles.value(u"PIN"_s).toIntOr(1)));
        aceptarButton()->setEnabled(false);
    }
    setRevisaLlave([this] { return revisaMesaLuces(*this, m_controles, m_mesa); });
    alAceptar = [this] { return aceptar(); };
}

bool DialogoSainsmart::aceptar()
{
    if (!revisaMesaLuces(*this, m_controles, m_mesa))
        return false;
    const std::optional<QString> direccion = NormalizaIp(m_ip->text());
    if (!direccion) {
        rechaza(u"Introduzca una dirección IP válida, cuatro números de 0 a 255 separados por puntos"_s, m_ip);
        return false;
    }
    const int pin = m_pin->value();
    bool existe = false;
    // The search gets the normalized address, the same text that is saved, and the table the row
    // had before the edit, or nothing when adding.
    if (!EjecutaAccion(services(), u"No se pudo revisar la dirección IP"_s,
            [&] { existe = m_gestion.existeIpPin(*direccion, pin, m_mesaAnt); }))
        return false;
    if (existe) {
        rechaza(u"Ya existe una mesa con dirección IP "_s + *direccion + u" y pin "_s + QString::number(pin), m_ip);
        return false;
    }
    return guarda(*this, m_controles, u"No se pudo guardar el control de luces"_s, [&] {
        EscribeSainsmart(
            m_controles, { m_mesa->value(), *direccion, pin, m_canales->currentIndex() == 0 ? 8 : 16 }, modifica());
        m_controles.post();
        ReabrePosiciona(m_controles);
    });
}
