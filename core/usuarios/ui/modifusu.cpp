/*
 * Edits the user in the current row of the caller's query. The constructor fills the fields and
 * the rights tree from that row and disables the modify button, which habilita turns on at the
 * first sign of editing. Saving checks the texts and the rights key, then hands GestionUsuarios
 * the name read from the row together with the new data. Its result decides whether the dialog
 * closes or stays open with a message.
 */
#include "core/usuarios/ui/modifusu.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/fb/dataset.h"
#include "platform/ui/focuswatcher.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/usuarios/gestionusuarios.h"
#include "core/derechos/rightstree.h"
#include "core/usuarios/ui/usuarios.h"

#include "ui_modifusu.h"

using namespace Qt::Literals::StringLiterals;

// The query must already stand on the user to edit, and must stay there until modificar reads the
// old name from it.
TFModifusu::TFModifusu(QWidget *parent, const Services &services, Fb::Dataset &qryUsuarios, LlaveAnt &gRegusu)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFModifusu>())
    , m_services(services)
    , m_qryUsuarios(qryUsuarios)
    , m_gRegusu(gRegusu)
{
    m_ui->setupUi(this);

    m_ui->nombreEdit->setText(m_qryUsuarios.value(u"CLAVE"_s).toString());
    m_ui->usuarioEdit->setText(m_qryUsuarios.value(u"NOMBRE"_s).toString());
    // The stored password is a hash and cannot be shown, so the field starts empty.
    m_ui->contrasenaEdit->clear();
    RightsTree arbol;
    const QByteArray clave = claveDerechosDe(m_services);
    CargaArbol(arbol, m_qryUsuarios.value(u"ACCESO"_s).toBytes(), clave);
    m_ui->accesosTree->setArbol(arbol);
    m_ui->modificarButton->setEnabled(false);

    for (QLineEdit *campo : { m_ui->nombreEdit, m_ui->contrasenaEdit, m_ui->usuarioEdit }) {
        // textEdited reports the user's typing and not setText, so code that fills a field does
        // not enable the button.
        connect(campo, &QLineEdit::textEdited, this, &TFModifusu::habilita);
        EnterPasaAlSiguiente(campo);
    }
    // Entering the tree is enough to enable the button, even before a right changes.
    Gui::FocusWatcher::watch(m_ui->accesosTree, [this] { habilita(); }, {});
    connect(m_ui->accesosTree, &ArbolDerechos::estadoCambiado, this, &TFModifusu::habilita);
    connect(m_ui->modificarButton, &QPushButton::clicked, this, &TFModifusu::modificar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);
}

TFModifusu::~TFModifusu() = default;

void TFModifusu::habilita()
{
    m_ui->modificarButton->setEnabled(true);
}

void TFModifusu::modificar()
{
    const QString nombre = m_ui->nombreEdit->text();
    if (nombre.trimmed().isEmpty()) {
        m_services.messages->information(u"Introduzca el nombre"_s);
        m_ui->nombreEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_ui->usuarioEdit->text().trimmed().isEmpty()) {
        m_services.messages->information(u"Introduzca el usuario"_s);
        m_ui->usuarioEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The tree is written with the key in force; without it the user's rights could not be read back.
    const std::optional<QByteArray> clave = ClaveParaDerechos(m_services);
    if (!clave)
        return;

    // The name in the row identifies the user to change, while the field may hold a new one.
    // Renaming ANA to EVA gives leida = ANA and nombre = EVA.
    const QString leida = m_qryUsuarios.value(u"CLAVE"_s).toString();
    EjecutaAccion(m_services, u"No se pudo modificar el usuario"_s, [&] {
        const DatosUsuario datos { nombre, m_ui->usuarioEdit->text(), m_ui->contrasenaEdit->text(),
            m_ui->accesosTree->arbol() };
        // The cases that return skip accept(), so the dialog keeps the typed data for another try;
        // those that break go on to close it.
        switch (GestionUsuarios(*m_services.cataFIB, *clave).modifica(leida, datos)) {
        case GestionUsuarios::Resultado::NombreExiste:
            m_services.messages->information(u"Ya existe el nombre "_s + nombre);
            // The focus goes to the name because that is the field to correct.
            m_ui->nombreEdit->setFocus(Qt::OtherFocusReason);
            return;
        case GestionUsuarios::Resultado::SinAdministrador:
            m_services.messages->information(
                u"No es posible quitar a "_s + leida + u" el acceso a Usuarios, es el único usuario que lo tiene"_s);
            return;
        case GestionUsuarios::Resultado::Cambiado:
            m_services.messages->information(u"Otra estación ya borró o cambió el nombre "_s + leida);
            return;
        case GestionUsuarios::Resultado::Hecho:
        case GestionUsuarios::Resultado::UnicoUsuario: break;
        }
        // Cleared after modifica has used it, since datos took its text from this field.
        m_ui->contrasenaEdit->clear();
        ReabrePosicionaData(m_qryUsuarios, m_gRegusu);
        // Searches for nombre and not leida, because after a rename the old name is no longer this
        // user's key.
        m_qryUsuarios.locate(u"CLAVE"_s, { nombre }, false);
        accept();
    });
}
