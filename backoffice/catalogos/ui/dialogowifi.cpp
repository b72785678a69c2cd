/*
 * Builds and runs the form that ties a table to a wifi plug by its ID and key. The constructor
 * loads the current row in an edit and keeps its table number in m_mesaAnt. aceptar() validates
 * the texts, then the table, then looks for another use of the same ID and key, and writes only if
 * each step passes.
 */
#include "backoffice/catalogos/ui/dialogowifi.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "platform/fb/dataset.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoWifi::DialogoWifi(QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &controles,
    int mesas, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de control de luces automatico (Contacto wifi)"_s, modificar)
    , m_gestion(gestion)
    , m_controles(controles)
{
    m_mesa = entero(this, u"mesa"_s, 1, std::max(1, mesas));
    m_id = texto(this, u"id"_s, 20);
    m_key = texto(this, u"key"_s, 16);
    m_key->setEchoMode(QLineEdit::Password);
    // The pattern also matches an empty text, so the validators limit the characters while
    // RevisaContactoWifi judges the finished values.
    const QRegularExpression SEGURO(u"^[A-Za-z0-9_-]*$"_s);
    m_id->setValidator(new QRegularExpressionValidator(SEGURO, m_id));
    m_key->setValidator(new QRegularExpressionValidator(SEGURO, m_key));
    agregaLlave(u"Mesa No."_s, m_mesa);
    agrega(u"ID Contacto wifi"_s, m_id);
    agrega(u"KEY Contacto wifi"_s, m_key);
    if (modificar) {
        // Held apart from the spin box, whose value the user may change: the duplicate search
        // needs the table as it was stored.
        m_mesaAnt = int(controles.value(u"MESA"_s).toIntOr(0));
        m_mesa->setValue(*m_mesaAnt);
        m_id->setText(controles.value(u"ID"_s).toString());
        m_key->setText(controles.value(u"KEY"_s).toString());
        aceptarButton()->setEnabled(false);
    }
    setRevisaLlave([this] { return revisaMesaLuces(*this, m_controles, m_mesa); });
    alAceptar = [this] { return aceptar(); };
}

bool DialogoWifi::aceptar()
{
    const QString id = m_id->text();
    const QString key = m_key->text();
    if (CamposCatalogo::rechaza(*this, RevisaContactoWifi(id, key)))
        return false;
    if (!revisaMesaLuces(*this, m_controles, m_mesa))
        return false;
    bool existe = false;
    // A failed search ends the save too, since existe would still be false without having been
    // checked.
    if (!EjecutaAccion(services(), u"No se pudo revisar el contacto wifi"_s,
            [&] { existe = m_gestion.existeIdKey(id, key, m_mesaAnt); }))
        return false;
    // The key goes through EnmascaraClave here as well, because the message would otherwise show
    // what the field hides.
    if (existe) {
        rechaza(
            u"Ya existe una mesa con contacto wifi ID "_s + id.trimmed() + u" y KEY "_s + EnmascaraClave(key.trimmed()),
            m_id);
        return false;
    }
    // The row is posted before the list is reopened, so the reread includes the change.
    return guarda(*this, m_controles, u"No se pudo guardar el control de luces"_s, [&] {
        EscribeWifi(m_controles, { m_mesa->value(), id, key }, modifica());
        m_controles.post();
        ReabrePosiciona(m_controles);
    });
}
