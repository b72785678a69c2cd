/*
 * Shows the users table in a grid beside the rights tree of the current user, with buttons to add,
 * edit, delete, search and update. The dataset m_qryUsuarios decides which row is current: a
 * selection in the grid moves it, and its signals then bring the grid and the tree into line.
 * m_sincronizando stops that round trip from feeding itself, and m_gRegusu holds the key that
 * tells whether the tree must be rebuilt. Deletions and template updates go through
 * GestionUsuarios, after which the list is read again.
 */
#include "core/usuarios/ui/usuarios.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/tablemodel.h"
#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/altasusu.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/usuarios/gestionusuarios.h"
#include "core/usuarios/ui/modifusu.h"

#include "ui_usuarios.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Whether `valor` begins with `texto`, case-sensitive.
bool empiezaCon(const Fb::Value &valor, const QString &texto)
{
    // An empty `texto` is a prefix of anything, so a search for it stops at row 0.
    return valor.toString().startsWith(texto, Qt::CaseSensitive);
}

} // namespace

// The order matters: the grid has its selection model for this data only after setModel, and the
// dataset's signals are connected before open() so that the first load already fills the grid and
// the tree.
TFUsuarios::TFUsuarios(QWidget *parent, const Services &services)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFUsuarios>())
    , m_services(services)
{
    m_ui->setupUi(this);
    m_ui->accesosTree->setReadOnly(true);
    m_ui->refrescarButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    m_qryUsuarios = new Fb::Dataset(*m_services.cataFIB, this);
    m_qryUsuarios->setObjectName(u"QryUsuarios"_s);
    m_qryUsuarios->setSelectSql(u"select * from USUARIOS Order By Nombre"_s);
    // Read only: the users' writes go through GestionUsuarios.
    m_qryUsuarios->setRefreshSql(u"select * from USUARIOS WHERE USUARIOS.CLAVE = :OLD_CLAVE"_s);

    // The headings cross the column names: CLAVE is shown under "Nombre" and NOMBRE under
    // "Usuario".
    m_modelo = new Fb::TableModel(m_qryUsuarios, { { u"CLAVE"_s, u"Nombre"_s }, { u"NOMBRE"_s, u"Usuario"_s } }, this);
    m_ui->usuariosView->setModel(m_modelo);
    m_ui->usuariosView->horizontalHeader()->setStretchLastSection(true);
    m_ui->usuariosView->setColumnWidth(0, 120);

    // Grid to dataset. Nothing is done while sincronizaVista moves the selection, when no row is
    // current, or when the dataset is already there. With the dataset on row 2, choosing row 5
    // calls setRecNo(5); the answering signal finds the grid on row 5 already.
    connect(m_ui->usuariosView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            if (m_sincronizando || !current.isValid() || current.row() == m_qryUsuarios->recNo())
                return;
            EjecutaAccion(
                m_services, u"No se pudo leer el usuario"_s, [&] { m_qryUsuarios->setRecNo(current.row()); },
                [this] { recarga(); });
        });
    connect(m_qryUsuarios, &Fb::Dataset::currentChanged, this, [this] {
        sincronizaVista();
        cambioRegistro();
    });
    connect(m_qryUsuarios, &Fb::Dataset::reset, this, [this] {
        sincronizaVista();
        cambioRegistro();
    });
    // The position is the same here, so the grid selection needs no adjustment.
    connect(m_qryUsuarios, &Fb::Dataset::rowChanged, this, [this] { cambioRegistro(); });

    // A click on the row that is already current raises no currentRowChanged, so the re-read hangs
    // on the click itself.
    connect(m_ui->usuariosView, &QAbstractItemView::clicked, this, &TFUsuarios::refrescaRegistro);
    connect(m_ui->usuariosView, &QAbstractItemView::doubleClicked, this, &TFUsuarios::refrescaRegistro);
    m_ui->usuariosView->installEventFilter(this);

    connect(m_ui->anadirButton, &QPushButton::clicked, this, &TFUsuarios::anadir);
    connect(m_ui->borrarButton, &QPushButton::clicked, this, &TFUsuarios::borrar);
    connect(m_ui->modificarButton, &QPushButton::clicked, this, &TFUsuarios::modificar);
    connect(m_ui->buscarButton, &QPushButton::clicked, this, &TFUsuarios::buscar);
    connect(m_ui->refrescarButton, &QPushButton::clicked, this, &TFUsuarios::refrescar);
    connect(m_ui->actualizarButton, &QPushButton::clicked, this, &TFUsuarios::actualizar);

    EjecutaAccion(
        m_services, u"No se pudo leer la lista de usuarios"_s, [this] { m_qryUsuarios->open(); },
        [this] { recarga(); });
}

// Defined here because the unique_ptr needs the complete Ui::TFUsuarios to destroy it, and the
// header only declares that type.
TFUsuarios::~TFUsuarios() = default;

bool TFUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    // A key released in the grid re-reads the row, as a click does.
    if (watched == m_ui->usuariosView && event->type() == QEvent::KeyRelease)
        refrescaRegistro();
    // The release is passed on, not consumed, so the grid still gets it.
    return QDialog::eventFilter(watched, event);
}

// Dataset to grid: selects the row the dataset stands on. A negative recNo() leaves the selection
// as it is.
void TFUsuarios::sincronizaVista()
{
    if (m_qryUsuarios->controlsDisabled())
        return;
    // setCurrentIndex emits currentRowChanged before it returns; the flag makes the handler in the
    // constructor ignore that echo. It must be lowered again afterwards, or the user's own
    // selections would be ignored too.
    m_sincronizando = true;
    const int fila = m_qryUsuarios->recNo();
    if (fila >= 0)
        m_ui->usuariosView->setCurrentIndex(m_modelo->index(fila, 0));
    m_sincronizando = false;
}

void TFUsuarios::cambioRegistro()
{
    if (m_qryUsuarios->controlsDisabled() || !m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    EjecutaAccion(m_services, u"No se pudieron mostrar los derechos del usuario"_s, [this] {
        // With the same key the tree stays as drawn. Code that changes the rights of the current
        // user has to reset m_gRegusu first, as actualizar does.
        if (MismaLlave(*m_qryUsuarios, m_gRegusu))
            return;
        // The tree is built in a local object first, so the widget is touched only once decoding
        // has finished.
        RightsTree arbol;
        const QByteArray clave = claveDerechosDe(m_services);
        CargaArbol(arbol, m_qryUsuarios->value(u"ACCESO"_s).toBytes(), clave);
        // Hidden while it is filled, so the user does not see the nodes being replaced.
        m_ui->accesosTree->hide();
        m_ui->accesosTree->setArbol(arbol);
        m_ui->accesosTree->show();
    });
}

void TFUsuarios::refrescaRegistro()
{
    EjecutaAccion(
        m_services, u"No se pudo leer el usuario"_s, [this] { RefrescaRegistro(*m_qryUsuarios); },
        [this] { recarga(); });
}

void TFUsuarios::recarga()
{
    // The dataset is still closed when the first open failed; then there is no position to keep
    // and a plain open is enough.
    if (m_qryUsuarios->isOpen())
        ReconsultaPosicionaData(*m_qryUsuarios, m_gRegusu);
    else
        m_qryUsuarios->open();
    sincronizaVista();
    cambioRegistro();
}

void TFUsuarios::anadir()
{
    // There is no check for an empty list, unlike in modificar, so a user can be added to an empty
    // table. The dialog works on this same dataset and key, not on a reading of its own.
    TFAltasusu dialogo(this, m_services, *m_qryUsuarios, m_gRegusu);
    if (!dialogo.listo())
        return;
    dialogo.exec();
}

void TFUsuarios::modificar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    TFModifusu dialogo(this, m_services, *m_qryUsuarios, m_gRegusu);
    dialogo.exec();
}

// Checks that somebody else exists, obtains the rights key, asks, and only then deletes. The early
// checks spare the user a pointless question; the result of borra() is what counts, since the
// table may change while the question is open.
void TFUsuarios::borrar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    EjecutaAccion(
        m_services, u"No se pudo borrar el usuario"_s,
        [this] {
            // Copied before the question, so the key asked about is the key deleted even if the
            // current row moves meanwhile.
            const QString clave = m_qryUsuarios->value(u"CLAVE"_s).toString();
            const QString unico = u"No es posible borrar el nombre "_s + clave + u", es el único usuario del sistema"_s;
            const std::int64_t otros
                = m_services.cataFIB
                      ->selectValue(u"Select Count(*) From USUARIOS Where CLAVE <> :CLAVE"_s, { { u"CLAVE"_s, clave } })
                      .toInt();
            // The count leaves out the user to delete: with three users it is 2 and the deletion
            // goes on, with one it is 0 and the method ends here.
            if (otros == 0) {
                m_services.messages->information(unico);
                return;
            }
            // The trees of the others must be read to know whether somebody keeps "Usuarios".
            const std::optional<QByteArray> llave = ClaveParaDerechos(m_services);
            if (!llave)
                return;
            m_services.messages->setTitle(u"Usuarios [Borrar]"_s);
            const Gui::Button respuesta = m_services.messages->message(u"Desea borrar el nombre "_s + clave,
                Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
            // Cleared at once, so that the result messages below do not carry the deletion title.
            m_services.messages->clearTitle();
            // Abort is the answer that deletes; with any other the user stays.
            if (respuesta != Gui::Button::Abort)
                return;
            switch (GestionUsuarios(*m_services.cataFIB, *llave).borra(clave)) {
            case GestionUsuarios::Resultado::UnicoUsuario: m_services.messages->information(unico); break;
            case GestionUsuarios::Resultado::SinAdministrador:
                m_services.messages->information(u"No es posible borrar el nombre "_s + clave
                    + u", es el único usuario que puede entrar a Usuarios"_s);
                break;
            case GestionUsuarios::Resultado::Cambiado:
                m_services.messages->information(u"Otra estación ya borró o cambió el nombre "_s + clave);
                break;
            // Success needs no message, as the list read again below shows it.
            case GestionUsuarios::Resultado::Hecho:
            case GestionUsuarios::Resultado::NombreExiste: break;
            }
            // What the database holds now: another station may have deleted users meanwhile.
            ReabrePosicionaData(*m_qryUsuarios, m_gRegusu);
            sincronizaVista();
            cambioRegistro();
        },
        [this] { recarga(); });
}

void TFUsuarios::buscar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    const std::optional<Gui::GuideAnswer> respuesta = m_services.messages->guide(u"Usuarios [Buscar]"_s,
        u"Introduzca el nombre ó el usuario a buscar"_s, { u"Buscar x nombre"_s, u"Buscar x usuario"_s });
    if (!respuesta)
        return;
    const QString columna = respuesta->topic == 0 ? u"NOMBRE"_s : u"CLAVE"_s;
    // The search starts at row 0, not after the current row, so repeating it finds the same first
    // match. Without a match the current row stays.
    for (int fila = 0; fila < m_qryUsuarios->recordCount(); ++fila) {
        if (empiezaCon(m_qryUsuarios->valueAt(fila, columna), respuesta->request)) {
            // Moving the dataset is enough: its currentChanged signal selects the row in the grid
            // and shows the rights.
            m_qryUsuarios->setRecNo(fila);
            return;
        }
    }
}

void TFUsuarios::refrescar()
{
    EjecutaAccion(
        m_services, u"No se pudo leer la lista de usuarios"_s, [this] { recarga(); }, [this] { recarga(); });
}

void TFUsuarios::actualizar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    const std::optional<QByteArray> clave = ClaveParaDerechos(m_services);
    if (!clave)
        return;
    RightsTree plantilla;
    QString error;
    // The template is read before the database is touched, so an unreadable one ends the action
    // with no user changed.
    if (!CargaPlantillaDerechos(plantilla, m_services.values->gRutaPrograma, *clave, &error)) {
        MuestraError(m_services, error);
        return;
    }
    // The place is kept as a row number, not as a key, and is restored after the reopen.
    const int fila = m_qryUsuarios->recNo();
    EjecutaAccion(
        m_services, u"No se pudieron actualizar los derechos de los usuarios"_s,
        [&] {
            // A refusal only shows its message; the list is reopened in either case.
            if (GestionUsuarios(*m_services.cataFIB, *clave).actualizaTodos(plantilla)
                == GestionUsuarios::Resultado::SinAdministrador)
                m_services.messages->information(
                    u"No es posible actualizar los derechos, ningún usuario podría entrar a Usuarios"_s);
            m_qryUsuarios->reopen();
            // The current user's key is the same but the rights may be new. Without this reset
            // cambioRegistro could take the row for the one already shown and keep the old tree.
            m_gRegusu.reset();
            // The list may have become shorter: row 7 of a list that now has 5 rows is not
            // restored.
            if (fila >= 0 && fila < m_qryUsuarios->recordCount())
                m_qryUsuarios->setRecNo(fila);
            sincronizaVista();
            cambioRegistro();
        },
        [this] { recarga(); });
}
