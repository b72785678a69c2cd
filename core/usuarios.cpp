/*
 * Runs the dialog that lists the rows of USUARIOS in a grid, shows the current user's rights as a
 * read-only tree, and lets users be added, changed, deleted and found. One dataset, m_qryUsuarios,
 * feeds all of it: its signals place the grid's selection through sincronizaVista and load the
 * tree through cambioRegistro, while a row chosen in the grid moves the dataset. The flag
 * m_sincronizando and the dataset's disabled controls keep that circle from feeding itself.
 * m_gRegusu remembers the user last handled and is shared with the add and change dialogs.
 */
#include "usuarios.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/tablemodel.h"
#include "platform/fb/transaction.h"
#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"
#include "core/altasusu.h"
#include "core/ayudasventanas.h"
#include "core/modifusu.h"

#include "ui_usuarios.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Whether `valor` begins with `texto`, case-sensitive.
bool empiezaCon(const Fb::Value &valor, const QString &texto)
{
    return valor.toString().startsWith(texto, Qt::CaseSensitive);
}

} // namespace

// The template decides which nodes exist; the user's tree only answers which of them are granted.
// With a template of A, B and C and a user who holds B and an older X, the result is A unchecked,
// B checked and C unchecked, and X is dropped. A right that is new in the template therefore
// starts as not granted.
RightsTree ActualizaArbol(const RightsTree &plantilla, const RightsTree &usuario)
{
    RightsTree resultado;
    for (const RightsTree::Node &nodo : plantilla.nodes()) {
        int estado = nodo.state;
        // Headings keep NoMark, since a check state would turn a title into a right.
        if (estado != RightsTree::NoMark)
            estado = TieneAcceso(usuario, nodo.caption) ? RightsTree::Checked : RightsTree::Unchecked;
        resultado.append(nodo.level, nodo.caption, estado);
    }
    return resultado;
}

// Connects the signals before opening the dataset, so that whatever open() raises already finds
// its handlers. The cataFIB connection must be set, because the dataset is built on it.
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
    m_qryUsuarios->setInsertSql(
        u"Insert Into USUARIOS (CLAVE, PASSWD, NOMBRE, ACCESO) Values (:CLAVE, :PASSWD, :NOMBRE, :ACCESO)"_s);
    // :OLD_CLAVE finds the row by the login name it had before the edit, which is what allows
    // CLAVE itself to be changed.
    m_qryUsuarios->setUpdateSql(u"Update USUARIOS Set CLAVE = :CLAVE, PASSWD = :PASSWD, NOMBRE = :NOMBRE, "
                                u"ACCESO = :ACCESO WHERE CLAVE = :OLD_CLAVE"_s);
    // The last user is never deleted, not even by two stations at once: it would lock everybody out.
    m_qryUsuarios->setDeleteSql(u"Delete From USUARIOS WHERE CLAVE = :OLD_CLAVE "
                                u"And Exists (Select 1 From USUARIOS U Where U.CLAVE <> :OLD_CLAVE)"_s);
    m_qryUsuarios->setRefreshSql(u"select * from USUARIOS WHERE USUARIOS.CLAVE = :OLD_CLAVE"_s);

    m_modelo = new Fb::TableModel(m_qryUsuarios, { { u"CLAVE"_s, u"Nombre"_s }, { u"NOMBRE"_s, u"Usuario"_s } }, this);
    m_ui->usuariosView->setModel(m_modelo);
    m_ui->usuariosView->horizontalHeader()->setStretchLastSection(true);
    m_ui->usuariosView->setColumnWidth(0, 120);

    // Must come after setModel: the view gets a new selection model there, and a connection made
    // earlier would listen to the replaced one.
    connect(m_ui->usuariosView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            // Nothing to move when sincronizaVista caused the change, when the grid lost its
            // current row, or when the dataset already stands on that row.
            if (m_sincronizando || !current.isValid() || current.row() == m_qryUsuarios->recNo())
                return;
            try {
                m_qryUsuarios->setRecNo(current.row());
            } catch (const Fb::Error &error) {
                MuestraError(m_services, error.message());
            }
        });
    connect(m_qryUsuarios, &Fb::Dataset::currentChanged, this, [this] {
        sincronizaVista();
        cambioRegistro();
    });
    connect(m_qryUsuarios, &Fb::Dataset::reset, this, [this] {
        sincronizaVista();
        cambioRegistro();
    });
    connect(m_qryUsuarios, &Fb::Dataset::rowChanged, this, [this] { cambioRegistro(); });

    connect(m_ui->usuariosView, &QAbstractItemView::clicked, this, &TFUsuarios::refrescaRegistro);
    connect(m_ui->usuariosView, &QAbstractItemView::doubleClicked, this, &TFUsuarios::refrescaRegistro);
    m_ui->usuariosView->installEventFilter(this);

    connect(m_ui->anadirButton, &QPushButton::clicked, this, &TFUsuarios::anadir);
    connect(m_ui->borrarButton, &QPushButton::clicked, this, &TFUsuarios::borrar);
    connect(m_ui->modificarButton, &QPushButton::clicked, this, &TFUsuarios::modificar);
    connect(m_ui->buscarButton, &QPushButton::clicked, this, &TFUsuarios::buscar);
    connect(m_ui->refrescarButton, &QPushButton::clicked, this, &TFUsuarios::refrescar);
    connect(m_ui->actualizarButton, &QPushButton::clicked, this, &TFUsuarios::actualizar);

    // A failed open still leaves a working dialog with a closed dataset, which is why modificar,
    // borrar, buscar and actualizar test isOpen() before they touch a row.
    try {
        m_qryUsuarios->open();
    } catch (const Fb::Error &error) {
        MuestraError(m_services, error.message());
    }
}

// Defined here, where ui_usuarios.h makes Ui::TFUsuarios a complete type, as std::unique_ptr needs
// to delete it.
TFUsuarios::~TFUsuarios() = default;

bool TFUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    // A key released in the grid re-reads the row, as a click does.
    if (watched == m_ui->usuariosView && event->type() == QEvent::KeyRelease)
        refrescaRegistro();
    return QDialog::eventFilter(watched, event);
}

// Carries the dataset's position to the grid, the opposite way from the currentRowChanged handler.
void TFUsuarios::sincronizaVista()
{
    if (m_qryUsuarios->controlsDisabled())
        return;
    // setCurrentIndex emits currentRowChanged before it returns, so the flag has to be up around
    // the call; otherwise the handler would treat this as a choice made by the user.
    m_sincronizando = true;
    const int fila = m_qryUsuarios->recNo();
    // A negative record number means there is no current row, and the selection is left as it is.
    if (fila >= 0)
        m_ui->usuariosView->setCurrentIndex(m_modelo->index(fila, 0));
    m_sincronizando = false;
}

// Brings the rights tree in line with the current user. Does nothing while controls are disabled,
// so a loop over the rows does not decipher and draw a tree for each one.
void TFUsuarios::cambioRegistro()
{
    if (m_qryUsuarios->controlsDisabled() || !m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    try {
        // For the same user the tree stays as shown; code that needs it loaded again for an
        // unchanged key has to reset m_gRegusu first, as actualizar does.
        if (MismaLlave(*m_qryUsuarios, m_gRegusu))
            return;
        // Filled as a local tree first, so an error while getting the key or reading ACCESO leaves
        // the displayed tree untouched.
        RightsTree arbol;
        const QByteArray clave = claveDerechosDe(m_services);
        CargaArbol(arbol, m_qryUsuarios->value(u"ACCESO"_s).toBytes(), clave);
        m_ui->accesosTree->hide();
        m_ui->accesosTree->setArbol(arbol);
        m_ui->accesosTree->show();
    } catch (const Fb::Error &error) {
        MuestraError(m_services, error.message());
    }
}

// Concerns the current row alone, unlike refrescar, which runs the whole query again.
void TFUsuarios::refrescaRegistro()
{
    try {
        RefrescaRegistro(*m_qryUsuarios);
    } catch (const Fb::Error &error) {
        MuestraError(m_services, error.message());
    }
}

// The dialog works on this window's own dataset, so rows it changes there come back through the
// signals connected in the constructor. It is opened only if listo() agrees after construction.
void TFUsuarios::anadir()
{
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

// Refuses early when no other user exists, asks, and then deletes. The count serves to give a
// clear message; the condition inside the delete statement is what holds if another station
// removes users while the question is open.
void TFUsuarios::borrar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    try {
        const QString clave = m_qryUsuarios->value(u"CLAVE"_s).toString();
        const std::int64_t otros
            = m_services.cataFIB
                  ->selectValue(u"Select Count(*) From USUARIOS Where CLAVE <> :CLAVE"_s, { { u"CLAVE"_s, clave } })
                  .toInt();
        // With users "ana" and "luis", deleting "ana" counts one other and goes on to the
        // question; with "ana" alone the count is 0 and it stops here.
        if (otros == 0) {
            m_services.messages->information(
                u"No es posible borrar el nombre "_s + clave + u", es el único usuario del sistema"_s);
            return;
        }
        m_services.messages->setTitle(u"Usuarios [Borrar]"_s);
        const Gui::Button respuesta = m_services.messages->message(
            u"Desea borrar el nombre "_s + clave, Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
        m_services.messages->clearTitle();
        // Abort is the button that confirms the deletion; any other answer keeps the user.
        if (respuesta != Gui::Button::Abort)
            return;
        m_qryUsuarios->remove();
        // What the database holds now: another station may have deleted users meanwhile.
        ReabrePosicionaData(*m_qryUsuarios, m_gRegusu);
        sincronizaVista();
        cambioRegistro();
    } catch (const Fb::Error &error) {
        m_services.messages->clearTitle();
        MuestraError(m_services, error.message());
    }
}

// Finds the first row whose column begins with the text, respecting case: "Ana" finds "Ana Ruiz"
// but not "ana ruiz". The search starts at row 0 each time, so repeating it gives the same row,
// and without a match the current row stays.
void TFUsuarios::buscar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    const std::optional<Gui::GuideAnswer> respuesta = m_services.messages->guide(u"Usuarios [Buscar]"_s,
        u"Introduzca el nombre ó el usuario a buscar"_s, { u"Buscar x nombre"_s, u"Buscar x usuario"_s });
    if (!respuesta)
        return;
    const QString columna = respuesta->topic == 0 ? u"NOMBRE"_s : u"CLAVE"_s;
    for (int fila = 0; fila < m_qryUsuarios->recordCount(); ++fila) {
        if (empiezaCon(m_qryUsuarios->valueAt(fila, columna), respuesta->request)) {
            // Moving the dataset is enough: its currentChanged signal selects the row in the grid.
            m_qryUsuarios->setRecNo(fila);
            return;
        }
    }
}

void TFUsuarios::refrescar()
{
    try {
        ReconsultaPosicionaData(*m_qryUsuarios, m_gRegusu);
        sincronizaVista();
        cambioRegistro();
    } catch (const Fb::Error &error) {
        MuestraError(m_services, error.message());
    }
}

// Rebuilds the stored rights of all loaded users on the current template, keeping what each was
// granted. The key and the template are obtained before any row is touched, so failing to get
// either changes nothing.
void TFUsuarios::actualizar()
{
    if (!m_qryUsuarios->isOpen() || m_qryUsuarios->isEmpty())
        return;
    const std::optional<QByteArray> clave = ClaveParaDerechos(m_services);
    if (!clave)
        return;
    RightsTree plantilla;
    QString error;
    if (!CargaPlantillaDerechos(plantilla, m_services.values->gRutaPrograma, *clave, &error)) {
        MuestraError(m_services, error);
        return;
    }

    const int fila = m_qryUsuarios->recNo();
    // The loop walks the dataset itself; with controls disabled, sincronizaVista and
    // cambioRegistro return at once instead of following each step.
    m_qryUsuarios->disableControls();
    try {
        // Every user or none: a failure half-way leaves nobody with a tree of the other template.
        Fb::Transaction transaccion(*m_services.cataFIB);
        for (int i = 0; i < m_qryUsuarios->recordCount(); ++i) {
            m_qryUsuarios->setRecNo(i);
            RightsTree usuario;
            CargaArbol(usuario, m_qryUsuarios->value(u"ACCESO"_s).toBytes(), *clave);
            m_qryUsuarios->edit();
            m_qryUsuarios->setValue(u"ACCESO"_s, GuardaArbol(ActualizaArbol(plantilla, usuario), *clave));
            // Posting through the shared transaction ties the updates together; nothing is
            // permanent until the commit after the loop.
            m_qryUsuarios->post(&transaccion);
        }
        transaccion.commit();
    } catch (const Fb::Error &failure) {
        MuestraError(m_services, failure.message());
        try {
            // An error between edit() and post() leaves the row in edit state, which has to be
            // cancelled before the dataset is reopened.
            if (m_qryUsuarios->state() != Fb::Dataset::State::Browse)
                m_qryUsuarios->cancel();
            // The rows in memory may hold trees that were rolled back.
            m_qryUsuarios->reopen();
        } catch (const Fb::Error &again) {
            MuestraError(m_services, again.message());
        }
    }
    // The current user is the same but the tree is not, so the remembered key is dropped to have
    // it loaded again.
    m_gRegusu.reset();
    // After a failure the dataset was reopened and may hold fewer rows than before, so the old
    // position is checked first.
    if (fila >= 0 && fila < m_qryUsuarios->recordCount())
        m_qryUsuarios->setRecNo(fila);
    m_qryUsuarios->enableControls();
}
