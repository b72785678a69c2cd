#include "core/usuarios/ui/accusu.h"

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/acceso_p.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/ui/messageservice.h"

#include "ui_accusu.h"

using namespace Qt::Literals::StringLiterals;

TFAccUsu::TFAccUsu(const Services &services, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFAccUsu>())
    , m_services(services)
{
    m_ui->setupUi(this);
    preparaVentanaAcceso(this);
    new CampoAcceso(
        m_ui->usuarioEdit, [this] { entraUsuario(); }, [this] { saleUsuario(); }, {});
    connect(m_ui->aceptarButton, &QPushButton::clicked, this, &TFAccUsu::aceptar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &TFAccUsu::reject);
}

TFAccUsu::~TFAccUsu()
{
    // The fields lose the focus while they are destroyed; that is no leaving of the field.
    qDeleteAll(findChildren<CampoAcceso *>());
}

void TFAccUsu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    primeraVistaAcceso(this, m_ui->llaveLabel, m_services);
}

void TFAccUsu::entraUsuario()
{
    m_ui->nombreLabel->clear();
    m_estado.entraNombre();
    m_treeUsu.clear();
    m_claveRevisada.reset();
}

void TFAccUsu::saleUsuario()
{
    const QString clave = m_ui->usuarioEdit->text();
    if (clave.trimmed().isEmpty())
        return;
    m_treeUsu.clear();
    m_claveRevisada = clave;
    AccesoUsuario::Nombre nombre = AccesoUsuario::Nombre::NoExiste;
    const bool buscado = EjecutaAccion(m_services, u"No se pudo buscar el usuario"_s, [&] {
        if (!m_services.cataFIB)
            throw Fb::Error(Fb::Error::Kind::Unavailable, u"No connection to the catalog database"_s);
        nombre = m_estado.saleNombre(*m_services.cataFIB, clave);
    });
    if (!buscado)
        return;
    if (nombre != AccesoUsuario::Nombre::Encontrado) {
        m_services.messages->information(u"El nombre del usuario no existe"_s);
        enfocaSinCampos(m_ui->usuarioEdit);
        return;
    }
    m_ui->nombreLabel->setText(m_estado.usuario()->nombre);
    CargaArbol(m_treeUsu, m_estado.usuario()->acceso, claveDerechosDe(m_services));
}

void TFAccUsu::aceptar()
{
    // Enter presses "&Aceptar" while the name field still has the focus: check the name first,
    // unless the name as it stands was already looked up (and reported) there.
    if (m_ui->usuarioEdit->hasFocus() && m_claveRevisada != m_ui->usuarioEdit->text())
        saleUsuario();
    if (!m_estado.acepta(m_ui->contrasenaEdit->text())) {
        // A wrong password is not left for the next try. The name was checked above or when it
        // was left; this move must not check it again.
        m_ui->contrasenaEdit->clear();
        enfocaSinCampos(m_ui->contrasenaEdit);
        m_services.messages->standardMessage(u"La contraseña del usuario no es correcta"_s, Gui::Icon::Information);
        return;
    }
    m_ui->contrasenaEdit->clear();
    accept();
}

std::optional<QString> AutorizaUsuario(const Services &services, const QStringList &derechos, QWidget *parent)
{
    TFAccUsu prompt(services, parent);
    prompt.exec();
    return ResultadoAutorizacion(prompt.estado(), prompt.TreeUsu(), derechos);
}
