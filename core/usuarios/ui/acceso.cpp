#include "core/usuarios/ui/acceso.h"

#include <QFileInfo>
#include <QMenuBar>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/acceso_p.h"
#include "core/principal/arranque.h"
#include "core/derechos/ui/menuderechos.h"
#include "core/derechos/rightstree.h"
#include "core/utilerias/ui/temas.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/styles.h"

#include "ui_acceso.h"

using namespace Qt::Literals::StringLiterals;

TFAcceso::TFAcceso(const Services &services, QMenuBar *mainMenu, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFAcceso>())
    , m_services(services)
    , m_mainMenu(mainMenu)
{
    m_ui->setupUi(this);
    preparaVentanaAcceso(this);
    // Enter in either field moves on to the next control.
    new CampoAcceso(
        m_ui->usuarioEdit, [this] { entraUsuario(); }, [this] { saleUsuario(); }, [this] { focusNextChild(); });
    new CampoAcceso(m_ui->contrasenaEdit, {}, {}, [this] { focusNextChild(); });
    connect(m_ui->aceptarButton, &QPushButton::clicked, this, &TFAcceso::aceptar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &TFAcceso::reject);
}

TFAcceso::~TFAcceso()
{
    // The fields lose the focus while they are destroyed; that is no leaving of the field.
    qDeleteAll(findChildren<CampoAcceso *>());
}

void TFAcceso::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    primeraVistaAcceso(this, m_ui->llaveLabel, m_services);
    conecta();
}

void TFAcceso::conecta()
{
    const auto abre = [this] {
        const ProgramValues *values = m_services.values;
        auto conexion = std::make_unique<Fb::Connection>();
        conexion->open(NombreBaseDatos(values ? *values : ProgramValues(), QString::fromUtf16(ARCHIVO_CATALOGOS)));
        m_conexion = std::move(conexion);
    };
    EjecutaAccion(*m_services.messages, u"No se pudo conectar con la base de datos del catálogo"_s, abre, abre);
}

void TFAcceso::entraUsuario()
{
    m_ui->nombreLabel->clear();
    m_estado.entraNombre();
}

void TFAcceso::saleUsuario()
{
    const QString clave = m_ui->usuarioEdit->text();
    if (clave.trimmed().isEmpty())
        return;
    if (!m_conexion) {
        // Not connected when the dialog came up: try again now; a failure has been told.
        conecta();
        if (!m_conexion)
            return;
    }
    AccesoUsuario::Nombre nombre = AccesoUsuario::Nombre::NoExiste;
    const bool buscado = EjecutaAccion(
        *m_services.messages, u"No se pudo buscar el usuario"_s,
        [&] { nombre = m_estado.saleNombre(*m_conexion, clave); }, [this] { conecta(); });
    if (!buscado)
        return;
    if (nombre != AccesoUsuario::Nombre::Encontrado) {
        enfocaSinCampos(m_ui->usuarioEdit);
        m_services.messages->standardMessage(u"El nombre del usuario no existe"_s, Gui::Icon::Information);
        return;
    }
    const UsuarioAcceso &usuario = *m_estado.usuario();
    m_ui->nombreLabel->setText(usuario.nombre);
    // The rights of the last name recognized are the ones in force.
    if (m_services.treeUsu) {
        if (m_mainMenu)
            HabilitaMenu(m_mainMenu, usuario.acceso, *m_services.treeUsu, claveDerechosDe(m_services));
        else
            CargaArbol(*m_services.treeUsu, usuario.acceso, claveDerechosDe(m_services));
    }
}

void TFAcceso::aceptar()
{
    if (!m_estado.acepta(m_ui->contrasenaEdit->text())) {
        // A wrong password is not left for the next try. The name was looked up when it was left;
        // this move must not look it up again.
        m_ui->contrasenaEdit->clear();
        enfocaSinCampos(m_ui->contrasenaEdit);
        m_services.messages->standardMessage(u"La contraseña del usuario no es correcta"_s, Gui::Icon::Information);
        return;
    }
    m_ui->contrasenaEdit->clear();
    if (m_services.values)
        m_services.values->gUsuario = m_estado.claveAceptada();
    accept();
}

bool EjecutaAcceso(const Services &services, QMenuBar *mainMenu, QWidget *parent)
{
    const QString carpeta = CarpetaPrograma(services.values ? services.values->gRutaPrograma : QString());
    const QString porOmision = QString::fromUtf16(TEMA_POR_OMISION);
    const QString tema = services.settings
        ? services.settings->readString(QString::fromUtf16(SETTINGS_SECTION), u"Tema"_s, porOmision)
        : porOmision;
    // The style is a name inside the program folder, never a path elsewhere.
    const QString archivo = QFileInfo(Gui::styleFileName(tema)).fileName();
    try {
        Gui::applyStyleFile(carpeta + archivo);
    } catch (const Gui::StyleError &error) {
        services.messages->standardMessage(error.message(), Gui::Icon::Error);
        return false;
    }
    if (services.values)
        services.values->gTemaActual = Gui::activeStyle();

    TFAcceso acceso(services, mainMenu, parent);
    acceso.exec();
    return acceso.Acceso();
}
