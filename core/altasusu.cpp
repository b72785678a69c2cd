/*
 * Dialog that adds a record to the users query it is handed, with access rights edited in a tree
 * that starts from a template. Focus on the name box locks the data panel, and focus on the
 * password box unlocks it once the name passes its check. The add button checks the texts, posts
 * the record and reopens the query on the current key, after which the dialog accepts.
 */
#include "altasusu.h"

#include <QPushButton>

#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/ui/focuswatcher.h"
#include "platform/ui/messageservice.h"
#include "core/ayudasventanas.h"
#include "core/password.h"
#include "core/rightstree.h"
#include "core/usuarios.h"

#include "ui_altasusu.h"

using namespace Qt::Literals::StringLiterals;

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
    // Set last, so that without the key or the template the constructor has already returned and
    // anadir does nothing: no user is stored with rights that were not loaded.
    m_listo = true;
}

TFAltasusu::~TFAltasusu() = default;

void TFAltasusu::entraNombre()
{
    m_ui->datosPanel->setEnabled(false);
}

void TFAltasusu::entraContrasena()
{
    if (nombreValido())
        m_ui->datosPanel->setEnabled(true);
}

bool TFAltasusu::nombreValido()
{
    const QString nombre = m_ui->nombreEdit->text();
    QString mensaje;
    try {
        if (nombre.trimmed().isEmpty())
            mensaje = u"Introduzca el nombre"_s;
        else if (ExisteLlave(m_qryUsuarios, { nombre }))
            mensaje = u"Ya existe el nombre "_s + nombre;
    } catch (const Fb::Error &error) {
        // A lookup that fails counts as an invalid name: its text becomes the message, and the
        // name is refused while nobody knows whether it is taken.
        mensaje = error.message();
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
    // Checked again because the name may have been taken since the password box got the focus. It
    // comes after the blank checks because it queries the database.
    if (!nombreValido())
        return;

    m_qryUsuarios.disableControls();
    try {
        m_qryUsuarios.append();
        m_qryUsuarios.setValue(u"CLAVE"_s, m_ui->nombreEdit->text());
        m_qryUsuarios.setValue(u"PASSWD"_s, hashPassword(m_ui->contrasenaEdit->text()));
        m_qryUsuarios.setValue(u"NOMBRE"_s, m_ui->usuarioEdit->text());
        m_qryUsuarios.setValue(u"ACCESO"_s, GuardaArbol(m_ui->accesosTree->arbol(), m_clave));
        m_qryUsuarios.post();
    } catch (const Fb::Error &error) {
        // Drops the appended record so that it is not left pending in the query; the dialog stays
        // open with what was typed.
        m_qryUsuarios.cancel();
        m_qryUsuarios.enableControls();
        MuestraError(m_services, error.message());
        return;
    }
    m_qryUsuarios.enableControls();
    m_ui->contrasenaEdit->clear();
    try {
        // The user is already stored at this point, so a failure to reopen is only reported and
        // the dialog still accepts. The call also clears m_gRegusu, so the next MismaLlave sees a
        // record with a key as a new one.
        ReabrePosicionaData(m_qryUsuarios, m_gRegusu);
    } catch (const Fb::Error &error) {
        MuestraError(m_services, error.message());
    }
    accept();
}
