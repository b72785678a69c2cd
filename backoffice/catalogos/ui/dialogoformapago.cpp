/*
 * Edits one payment form: its key, its name and two flags. The constructor loads the current row
 * or proposes a key, and sets the callbacks for the key check and for accepting. aceptar() takes
 * one snapshot through registro(), validates it, checks the key and writes that same snapshot, so
 * what was checked is what is stored.
 */
#include "backoffice/catalogos/ui/dialogoformapago.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/fb/dataset.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoFormaPago::DialogoFormaPago(
    QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &formas, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de formas de pago"_s, modificar)
    , m_gestion(gestion)
    , m_formas(formas)
{
    m_clave = entero(this, u"clave"_s, 0, 99);
    m_nombre = texto(this, u"formaDePago"_s, 50);
    m_obs = marca(this, u"Requiere observación"_s, u"obs"_s, false);
    m_devo = marca(this, u"Permitir devolución"_s, u"devo"_s, false);
    agregaLlave(u"Clave"_s, m_clave);
    agrega(u"Forma de pago"_s, m_nombre);
    agregaFila(m_obs);
    agregaFila(m_devo);
    if (modificar) {
        m_clave->setValue(int(formas.value(u"CLAVE"_s).toIntOr(0)));
        m_nombre->setText(formas.value(u"FORMA_DE_PAGO"_s).toString());
        m_obs->setChecked(formas.value(u"OBS"_s).isFlagSet());
        m_devo->setChecked(formas.value(u"DEVO"_s).isFlagSet());
        aceptarButton()->setEnabled(false);
    } else {
        proponeClave(services, gestion, m_clave, u"FORMAS_PAGO"_s);
    }
    // Any state other than LLAVE_OCUPADA lets the key pass, so a modified row can keep its own
    // key.
    setRevisaLlave([this] { return revisaClave() != LLAVE_OCUPADA; });
    alAceptar = [this] { return aceptar(); };
}

RegistroFormaPago DialogoFormaPago::registro() const
{
    // The order must follow the members of RegistroFormaPago; the two flags are both bool, so
    // swapping them would still compile.
    return { m_clave->value(), m_nombre->text(), m_obs->isChecked(), m_devo->isChecked() };
}

std::uint8_t DialogoFormaPago::revisaClave()
{
    return revisaClaveNumerica(*this, m_formas, m_clave, u"Ya existe una forma de pago con clave "_s);
}

bool DialogoFormaPago::aceptar()
{
    const RegistroFormaPago f = registro();
    if (CamposCatalogo::rechaza(*this, RevisaFormaPago(f)))
        return false;
    if (revisaClave() == LLAVE_OCUPADA)
        return false;
    std::optional<QString> motivo;
    // The list is reopened only when guardaRegistro gives no reason for refusing; otherwise
    // `motivo` carries the text out of the lambda.
    const bool hecho = guarda(*this, m_formas, u"No se pudo guardar la forma de pago"_s, [&] {
        EscribeFormaPago(m_formas, f, modifica());
        motivo = m_gestion.guardaRegistro(m_formas, CatalogoClave::FormasPago);
        if (!motivo)
            ReabrePosiciona(m_formas);
    });
    // Called before looking at `hecho`, so a refusal is handled even if guarda returned false.
    return rechazaUso(*this, motivo, m_clave) && hecho;
}
