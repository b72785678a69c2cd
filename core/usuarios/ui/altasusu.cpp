/*
 * Runs the dialog that adds a user. The constructor loads the template rights and sets m_listo as
 * its last step; until then the add button does nothing. The data panel opens when the focus
 * reaches the password field with a usable name, and closes again when the name field is entered.
 * Adding checks the texts and the name once more, writes through GestionUsuarios and then moves
 * the caller's query to the new user.
 */
#include "core/usuarios/ui/altasusu.h"

#include <QPushButton>

#include "platform/fb/dataset.h"
#include "platform/ui/focuswatcher.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/usuarios/gestionusuarios.h"
#include "core/derechos/rightstree.h"
#include "core/usuarios/ui/usuarios.h"

#include "ui_altasusu.h"

using namespace Qt::Literals::StringLiterals;

// The query and the position record are held by reference, so both must outlive the dialog.
TFAltasusu::TFAltasusu(QWidget *parent, const Services &services, Fb::Dataset &qryUsuarios, LlaveAnt &gRegusu)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFAltasusu>())
    , m_services(services)
    , m_qryUsuarios(qryUsuarios)
    , m_gRegusu(gRegusu)
{
    m_ui->setupUi(this);
    m_ui->datosPanel->setEnabled(false);

    Gui::FocusWatcher::watch(m_ui->nombreEdit, [this] { entraNombre(); }, {});
    Gui::FocusWatcher::watch(m_ui->contrasenaEdit, [this] { entraContrasena(); }, {});
    for (QWidget *campo : { static_cast<QWidget *>(m_ui->nombreEdit), static_cast<QWidget *>(m_ui->contrasenaEdit),
             static_cast<QWidget *>(m_ui->usuarioEdit) })
        EnterPasaAlSiguiente(campo);
    connect(m_ui->anadirButton, &QPushButton::clicked, this, &TFAltasusu::anadir);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);

    // A new user starts with the rights as the template ships them.
    const std::optional<QByteArray> clave = ClaveParaDerechos(m_services);
    // Returning here or after a failed template load leaves m_listo false, which makes anadir a
    // no-op.
    if (!clave)
        return;
    m_clave = *clave;
    RightsTree plantilla;
    QString error;
    if (!CargaPlantillaDerechos(plantilla, m_services.values->gRutaPrograma, m_clave, &error)) {
        MuestraError(m_services, error);
        return;
    }
    m_ui->accesosTree->setArbol(plantilla);
    m_listo = true;
}

// Defined here because the unique_ptr needs the complete Ui::TFAltasusu to delete it.
TFAltasusu::~TFAltasusu() = default;

void TFAltasusu::entraNombre()
{
    // The name may be about to change, so the earlier check no longer counts.
    m_ui->datosPanel->setEnabled(false);
}

void TFAltasusu::entraContrasena()
{
    if (nombreValido())
        m_ui->datosPanel->setEnabled(true);
}

// An empty mensaje means the name passed; otherwise it is shown and the focus goes back to the
// name.
bool TFAltasusu::nombreValido()
{
    const QString nombre = m_ui->nombreEdit->text();
    QString mensaje;
    if (nombre.trimmed().isEmpty()) {
        mensaje = u"Introduzca el nombre"_s;
    } else {
        bool existe = false;
        const bool revisado = EjecutaAccion(
            m_services, u"No se pudo revisar el nombre"_s, [&] { existe = ExisteLlave(m_qryUsuarios, { nombre }); });
        // A check that did not complete has no mensaje, so without this return it would count as a
        // valid name.
        if (!revisado) {
            m_ui->nombreEdit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (existe)
            mensaje = u"Ya existe el nombre "_s + nombre;
    }
    if (mensaje.isEmpty())
        return true;
    m_services.messages->information(mensaje);
    m_ui->nombreEdit->setFocus(Qt::OtherFocusReason);
    return false;
}

void TFAltasusu::anadir()
{
    if (!m_listo)
        return;
    if (m_ui->contrasenaEdit->text().trimmed().isEmpty()) {
        m_services.messages->information(u"Introduzca la contraseña"_s);
        m_ui->contrasenaEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_ui->usuarioEdit->text().trimmed().isEmpty()) {
        m_services.messages->information(u"Introduzca el usuario"_s);
        m_ui->usuarioEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Checked again although entraContrasena did so, because the name may have been edited or
    // taken since.
    if (!nombreValido())
        return;

    const QString nombre = m_ui->nombreEdit->text();
    EjecutaAccion(m_services, u"No se pudo añadir el usuario"_s, [&] {
        const DatosUsuario datos { nombre, m_ui->usuarioEdit->text(), m_ui->contrasenaEdit->text(),
            m_ui->accesosTree->arbol() };
        // This case leaves before accept(), so the dialog stays open with what was typed.
        if (GestionUsuarios(*m_services.cataFIB, m_clave).alta(datos) == GestionUsuarios::Resultado::NombreExiste) {
            // Another station added the name since it was checked.
            m_services.messages->information(u"Ya existe el nombre "_s + nombre);
            m_ui->nombreEdit->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Reached once alta reports no name clash; the typed password is not kept in the field
        // after that.
        m_ui->contrasenaEdit->clear();
        ReabrePosicionaData(m_qryUsuarios, m_gRegusu);
        // Comes after the repositioning, so that the new user's row decides where the query ends
        // up.
        m_qryUsuarios.locate(u"CLAVE"_s, { nombre }, false);
        accept();
    });
}
