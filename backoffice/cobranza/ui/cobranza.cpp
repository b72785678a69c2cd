/*
 * Shows the receivables in an upper grid and the movements of the current one in a lower grid,
 * each fed by its own dataset. Moving in a grid moves its dataset; the dataset's signals then put
 * the grids on the current rows and, when the note's key changed, reopen the movements for the new
 * folio. The actions work on the current rows, leave the writing to a dialog or a function, and
 * read back what the database holds afterwards. Reads and writes run through EjecutaAccion, mostly
 * with recarga as the retry step. The signals are connected before the first open, so that opening
 * the notes also fills the movements.
 */
#include "cobranza.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/readscope.h"
#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/cobranza/cobranza.h"
#include "core/cobranza/ui/pagonotas.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "backoffice/cobranza/ui/alcob.h"
#include "backoffice/cobranza/movimientoscxc.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;
/// Notes read at a time: a few screens of the grid.
constexpr int PAGINA_NOTAS = 100;

// A NULL date gives an empty cell; toDate is not asked for a value that is not there.
QString fecha(const Fb::Value &v)
{
    return v.isNull() ? QString() : v.toDate().toString(u"dd/MM/yyyy"_s);
}

// The parent passed in also becomes the event filter of the grid, so it has to be an object whose
// eventFilter knows the grid, as TFCobranza does for its two.
QTableView *vista(const QString &nombre, QWidget *parent)
{
    auto *v = new QTableView(parent);
    v->setObjectName(nombre);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next control instead of walking from cell to cell.
    v->setTabKeyNavigation(false);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setStretchLastSection(true);
    // Sends the grid's key releases through TFCobranza::eventFilter, which re-reads the row the
    // key ended on.
    v->installEventFilter(parent);
    return v;
}

// Focus by Tab only: clicking a button leaves the keyboard focus in the grid, so the arrow keys go
// on moving rows after an action.
QPushButton *boton(const QString &nombre, const QString &texto, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TFCobranza::TFCobranza(QWidget *parent, const Services &services)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(u"FCobranza"_s);
    setWindowTitle(u"Cobranza"_s);
    // Looks at the signed-in user's own right first and asks for another user's authorisation only
    // when it is lacking. Without a rights tree the first test is skipped and the question is put
    // directly. The dialogs receive a copy of this function, and it captures this window, which
    // outlives them because they run modally from its methods.
    m_autorizaCargo = [this] {
        if (m_services.treeUsu && TieneAcceso(*m_services.treeUsu, u"Especiales"_s))
            return true;
        return AutorizaUsuario(m_services, { u"Especiales"_s }, this).has_value();
    };

    // APLICADO is what was paid on the sale note; the window writes no CXC column.
    m_qryCxc = new Fb::Dataset(*services.datosFIB, this);
    m_qryCxc->setObjectName(u"QryCxc"_s);
    // Every note ever: read a page at a time, newest first, down the descending folio index.
    m_qryCxc->setSelectSql(u"Select CXC.*, TOTAL - SALDO As APLICADO From CXC"_s);
    m_qryCxc->setPaging({ { u"FOLIO"_s, u"FOLIO"_s, true } }, PAGINA_NOTAS);
    // Used to re-read one note. It has to select the same columns as the main query, APLICADO
    // included, or a refreshed row would lack the computed amount.
    m_qryCxc->setRefreshSql(u"Select CXC.*, TOTAL - SALDO As APLICADO From CXC Where FOLIO = :OLD_FOLIO"_s);
    // Only the names of the notes read: customers pile up over the years as notes do.
    m_clientes
        = new NombresPorClave(*services.cataFIB, services.avisosCatalogo, u"Clientes"_s, *m_qryCxc, u"CVE_CLI"_s, this);
    connect(m_clientes, &NombresPorClave::lecturaFallida, this, [this](const Fb::Error &error) {
        AvisaDespues(
            m_services, *this, u"No se pudieron leer los nombres de los clientes"_s, error, [this] { recarga(); });
    });

    // A movement's amount shows under "Cargos" for kinds 1 to 4 and under "Abonos" for 5 to 8.
    m_qryCobranza = new Fb::Dataset(*services.datosFIB, this);
    m_qryCobranza->setObjectName(u"QryCobranza"_s);
    // The single IMPORTE column is split in two by kind. A movement of kind 3 for 250 has CARGOS
    // 250 and ABONOS NULL; one of kind 5 for 250 has CARGOS NULL and ABONOS 250. IMPORTE itself
    // stays in the row because modificar and borrar read it from there.
    m_qryCobranza->setSelectSql(u"Select COBRANZA.*, IIF(MOVIMIENTO <= 4, IMPORTE, Null) As CARGOS,"
                                " IIF(MOVIMIENTO >= 5, IMPORTE, Null) As ABONOS From COBRANZA"
                                " Where Folio = :O_Folio Order By Movimiento, Fecha"_s);
    // NULL until a note is current. In SQL a comparison with NULL is not true for any row, so the
    // set can be opened and simply comes out empty.
    m_qryCobranza->setParam(u"O_FOLIO"_s, Fb::Value());

    const QString mascara
        = MascaraMoneda(services.values ? services.values->gDecimales : u"S"_s, LocaleFormat::system());
    // NULL is handed on as no amount rather than as zero, so the two stay distinguishable when
    // shown.
    const auto dinero = [mascara](const Fb::Value &v) {
        return MuestraImporte(v.isNull() ? std::nullopt : std::optional(v.toMoney()), mascara, LocaleFormat::system());
    };
    // The order of this list is the order of the grid's columns: the customer is column 2, which
    // the width set further down relies on. The customer's name is looked up each time a cell is
    // asked for, so names read later show up without reading the notes again.
    auto *modeloCxc = new Fb::TableModel(m_qryCxc,
        { { u"FOLIO"_s, u"Folio"_s }, { u"FECHA"_s, u"Fecha"_s, fecha },
            { u"CVE_CLI"_s, u"Cliente"_s, [this](const Fb::Value &v) { return m_clientes->nombre(v); } },
            { u"TOTAL"_s, u"Importe"_s, dinero, DERECHA }, { u"SALDO"_s, u"Saldo"_s, dinero, DERECHA },
            { u"APLICADO"_s, u"Aplicado"_s, dinero, DERECHA }, { u"CARGOS"_s, u"Cargos"_s, dinero, DERECHA },
            { u"ABONOS"_s, u"Abonos"_s, dinero, DERECHA }, { u"FEC_VENC"_s, u"Vencimiento"_s, fecha } },
        this);
    auto *modeloMov = new Fb::TableModel(m_qryCobranza,
        { { u"MOVIMIENTO"_s, u"Movimiento"_s,
              [](const Fb::Value &v) { return DescripcionMovimiento(static_cast<int>(v.toIntOr(0))); } },
            { u"DOCUMENTO"_s, u"Documento"_s }, { u"FECHA"_s, u"Fecha"_s, fecha },
            { u"CARGOS"_s, u"Cargos"_s, dinero, DERECHA }, { u"ABONOS"_s, u"Abonos"_s, dinero, DERECHA },
            { u"OBS"_s, u"Observaciones"_s } },
        this);

    m_cxcView = vista(u"cxcView"_s, this);
    m_cxcView->setModel(modeloCxc);
    // Covers the pages fetched after the first one, while the grid is scrolled; the first page is
    // guarded by the open at the end of the constructor.
    AvisaPaginaFallida(
        m_services, *modeloCxc, *this, u"No se pudieron leer más cuentas por cobrar"_s, [this] { recarga(); });
    m_cxcView->horizontalHeader()->setDefaultSectionSize(92);
    // Column 2 is the customer's name, which needs more room than the default of 92 given to the
    // others.
    m_cxcView->setColumnWidth(2, 220);
    m_movView = vista(u"movimientosView"_s, this);
    m_movView->setModel(modeloMov);
    m_movView->setColumnWidth(0, 200);

    auto *buscar = boton(u"buscarButton"_s, u"Buscar"_s, this);
    auto *refrescar = boton(u"refrescarButton"_s, u" "_s, this);
    refrescar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    auto *refrescarMov = boton(u"refrescarMovimientosButton"_s, u" "_s, this);
    refrescarMov->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    auto *anadir = boton(u"anadirButton"_s, u"Añadir"_s, this);
    auto *modificar = boton(u"modificarButton"_s, u"Modificar"_s, this);
    auto *borrar = boton(u"borrarButton"_s, u"Borrar"_s, this);
    auto *pago = boton(u"pagoGlobalButton"_s, u"Pago Global"_s, this);

    auto *barraCxc = new QHBoxLayout;
    barraCxc->addWidget(buscar);
    barraCxc->addWidget(refrescar);
    barraCxc->addStretch();
    auto *barraMov = new QHBoxLayout;
    barraMov->addWidget(refrescarMov);
    barraMov->addWidget(anadir);
    barraMov->addWidget(modificar);
    barraMov->addWidget(borrar);
    barraMov->addWidget(pago);
    barraMov->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(barraCxc);
    layout->addWidget(m_cxcView, 3);
    layout->addLayout(barraMov);
    layout->addWidget(m_movView, 2);
    resize(900, 560);

    connect(buscar, &QPushButton::clicked, this, &TFCobranza::buscar);
    connect(refrescar, &QPushButton::clicked, this, &TFCobranza::refrescar);
    connect(refrescarMov, &QPushButton::clicked, this, &TFCobranza::refrescarMovimientos);
    connect(anadir, &QPushButton::clicked, this, &TFCobranza::anadir);
    connect(modificar, &QPushButton::clicked, this, &TFCobranza::modificar);
    connect(borrar, &QPushButton::clicked, this, &TFCobranza::borrar);
    connect(pago, &QPushButton::clicked, this, &TFCobranza::pagoGlobal);

    // Carries the user's move in the grid over to the dataset. Two cases are skipped: the moves
    // sincronizaVistas makes itself, and a row that is already current; without these the grid and
    // the dataset would answer each other. Moving the dataset emits currentChanged, which brings
    // in the movements of the new note.
    connect(
        m_cxcView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
            if (m_sincronizando || !current.isValid() || current.row() == m_qryCxc->recNo())
                return;
            EjecutaAccion(
                m_services, u"No se pudo leer la nota de venta"_s, [&] { m_qryCxc->setRecNo(current.row()); },
                [this] { recarga(); });
        });
    // The same link for the movements. Nothing hangs below a movement, so moving the dataset sets
    // off no further query here.
    connect(
        m_movView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
            if (m_sincronizando || !current.isValid() || current.row() == m_qryCobranza->recNo())
                return;
            m_qryCobranza->setRecNo(current.row());
        });
    // Connected ahead of cambioRegistro: Qt calls the slots in the order of connection, so the
    // grid stands on the new note before its movements are read.
    for (Fb::Dataset *d : { m_qryCxc, m_qryCobranza })
        connect(d, &Fb::Dataset::currentChanged, this, [this] { sincronizaVistas(); });
    connect(m_qryCxc, &Fb::Dataset::currentChanged, this, [this] { cambioRegistro(); });
    // A reopened set may hold other rows at the same position, so both the grid position and the
    // movements are brought up to date.
    connect(m_qryCxc, &Fb::Dataset::reset, this, [this] {
        sincronizaVistas();
        cambioRegistro();
    });
    connect(m_qryCobranza, &Fb::Dataset::reset, this, [this] { sincronizaVistas(); });
    connect(m_cxcView, &QAbstractItemView::clicked, this, &TFCobranza::refrescaNota);
    connect(m_cxcView, &QAbstractItemView::doubleClicked, this, &TFCobranza::refrescaNota);

    // Runs after all connections are in place, since the signals of this open load the movements.
    // If it fails, the retry goes through recarga, which opens the set when it is still closed.
    EjecutaAccion(
        m_services, u"No se pudieron leer las cuentas por cobrar"_s,
        [this] {
            // The page and the current note's movements in one read transaction.
            const Fb::ReadScope operaciones(*m_services.datosFIB);
            m_qryCxc->open();
        },
        [this] { recarga(); });
    m_cxcView->setFocus();
}

TFCobranza::~TFCobranza() = default;

// Watches both grids. The event is passed on to the base class afterwards, so the grid still
// handles the key itself. A key release in the movements grid re-reads only the movement, not the
// note.
bool TFCobranza::eventFilter(QObject *watched, QEvent *event)
{
    // A key released in a grid re-reads its row, as a click does.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == m_cxcView)
            refrescaNota();
        else if (watched == m_movView && m_qryCobranza->isOpen() && !m_qryCobranza->isEmpty())
            EjecutaAccion(m_services, u"No se pudo leer el movimiento"_s, [this] { RefrescaRegistro(*m_qryCobranza); });
    }
    return QWidget::eventFilter(watched, event);
}

// Puts each grid on its dataset's current row. The flag tells the selection handlers that the
// change comes from here and must not be sent back to the datasets. A dataset with its controls
// disabled, or without a current row (recNo below 0), leaves its grid where it is.
void TFCobranza::sincronizaVistas()
{
    m_sincronizando = true;
    for (auto [datos, v] : { std::pair { m_qryCxc, m_cxcView }, std::pair { m_qryCobranza, m_movView } }) {
        if (!datos->controlsDisabled() && datos->recNo() >= 0)
            v->setCurrentIndex(v->model()->index(datos->recNo(), 0));
    }
    m_sincronizando = false;
}

// Points the movements at the current note. Without one the parameter becomes NULL and the set is
// opened empty, so no movements of an earlier note stay on the screen.
void TFCobranza::abreMovimientos()
{
    const Fb::Value folio = m_qryCxc->isOpen() && !m_qryCxc->isEmpty() ? m_qryCxc->value(u"FOLIO"_s) : Fb::Value();
    m_qryCobranza->setParam(u"O_FOLIO"_s, folio);
    if (m_qryCobranza->isOpen())
        m_qryCobranza->reopen();
    else
        m_qryCobranza->open();
}

// Reached on every current row change and reset of the notes, also when the same note was merely
// read again. Comparing the key with m_gRegcxc avoids a query of the movements in that case. With
// no notes left the remembered key is dropped, so that it cannot match a note read later, and the
// movements are emptied.
void TFCobranza::cambioRegistro()
{
    if (m_qryCxc->controlsDisabled() || !m_qryCxc->isOpen())
        return;
    EjecutaAccion(
        m_services, u"No se pudieron leer los movimientos"_s,
        [this] {
            if (m_qryCxc->isEmpty()) {
                m_gRegcxc.reset();
                abreMovimientos();
                return;
            }
            if (!MismaLlave(*m_qryCxc, m_gRegcxc))
                abreMovimientos();
        },
        [this] { recarga(); });
}

// Re-reads just the current note's row, which brings in a balance changed meanwhile by another
// station. If that fails, the retry reads everything again instead of the one row.
void TFCobranza::refrescaNota()
{
    if (!m_qryCxc->isOpen() || m_qryCxc->isEmpty())
        return;
    EjecutaAccion(
        m_services, u"No se pudo leer la nota de venta"_s, [this] { RefrescaRegistro(*m_qryCxc); },
        [this] { recarga(); });
}

// The scope keeps the notes and their movements in one read transaction, so the two grids show the
// same state of the database. The read of the notes is not guarded in here: callers run this
// inside EjecutaAccion or hand it over as the retry step. Opens the notes when an earlier open had
// failed.
void TFCobranza::recarga()
{
    const Fb::ReadScope operaciones(*m_services.datosFIB);
    if (m_qryCxc->isOpen())
        ReconsultaPosicionaData(*m_qryCxc, m_gRegcxc);
    else
        m_qryCxc->open();
    sincronizaVistas();
    cambioRegistro();
}

void TFCobranza::buscar()
{
    if (!m_qryCxc->isOpen() || m_qryCxc->isEmpty())
        return;
    const std::optional<Gui::GuideAnswer> respuesta
        = m_services.messages->guide(u"CxC [Buscar]"_s, u"Introduzca el folio a buscar"_s, {});
    if (!respuesta)
        return;
    // A text that is not a number ends the search quietly, just as cancelling the question does.
    const std::optional<Fb::Decimal> folio = TextoANumero(respuesta->request, false, LocaleFormat::system());
    if (!folio)
        return;
    EjecutaAccion(
        m_services, u"No se pudo buscar el folio"_s, [&] { m_qryCxc->locate(u"FOLIO"_s, { Fb::Value(*folio) }); });
}

void TFCobranza::refrescar()
{
    EjecutaAccion(
        m_services, u"No se pudieron leer las cuentas por cobrar"_s, [this] { recarga(); }, [this] { recarga(); });
}

// Reads the movements first and then the note's own row, because the balance shown above depends
// on the movements below.
void TFCobranza::refrescarMovimientos()
{
    EjecutaAccion(
        m_services, u"No se pudieron leer los movimientos"_s,
        [this] {
            if (m_qryCobranza->isOpen())
                ReconsultaPosiciona(*m_qryCobranza);
            if (m_qryCxc->isOpen() && !m_qryCxc->isEmpty())
                RefrescaRegistro(*m_qryCxc);
            sincronizaVistas();
        },
        [this] { recarga(); });
}

void TFCobranza::anadir()
{
    if (!m_qryCxc->isOpen() || m_qryCxc->isEmpty())
        return;
    const int folio = static_cast<int>(m_qryCxc->value(u"FOLIO"_s).toInt());
    // The balance offered as the starting amount; a NULL balance counts as 0.
    const Fb::Decimal saldo = m_qryCxc->value(u"SALDO"_s).toMoneyOr(Fb::money(0));
    TFAlcob dialogo(this, m_services, folio, saldo, m_autorizaCargo);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // The balances the database now keeps.
    EjecutaAccion(
        m_services, u"No se pudieron leer los movimientos"_s,
        [this] {
            // The dialog has already written by now; what is left is to show it. The movements are
            // reopened and the note's row is read again, for the new balance.
            ReabrePosiciona(*m_qryCobranza);
            RefrescaRegistro(*m_qryCxc);
            sincronizaVistas();
        },
        [this] { recarga(); });
}

// Hands the dialog a copy of the movement as it stands in the grid, so the dialog still has the
// values read when the user accepts. The lists are read again whether or not something was
// written.
void TFCobranza::modificar()
{
    if (!m_qryCobranza->isOpen() || m_qryCobranza->isEmpty())
        return;
    MovimientoCxc leido;
    leido.folio = static_cast<int>(m_qryCobranza->value(u"FOLIO"_s).toInt());
    leido.movimiento = static_cast<int>(m_qryCobranza->value(u"MOVIMIENTO"_s).toInt());
    leido.documento = m_qryCobranza->value(u"DOCUMENTO"_s).toString();
    const Fb::Value fechaLeida = m_qryCobranza->value(u"FECHA"_s);
    leido.fecha = fechaLeida.isNull() ? QDate() : fechaLeida.toDate();
    const Fb::Value importeLeido = m_qryCobranza->value(u"IMPORTE"_s);
    // Keeps a NULL amount apart from a real zero: NULL gives importeVacio true and importe 0,
    // while a stored 0 gives importeVacio false and importe 0.
    leido.importeVacio = importeLeido.isNull();
    leido.importe = importeLeido.toMoneyOr(Fb::money(0));
    leido.obs = m_qryCobranza->value(u"OBS"_s).toString();
    TFAlcob dialogo(this, m_services, leido, m_autorizaCargo);
    const bool escrito = dialogo.exec() == QDialog::Accepted;
    // Written here or found changed elsewhere: the movements and the balances as they are now,
    // on the movement under its new key.
    EjecutaAccion(
        m_services, u"No se pudieron leer los movimientos"_s,
        [&] {
            if (escrito) {
                // The kind and the document may just have been changed, and returning to the old
                // key would miss the row. The set holds a single folio, so kind and document are
                // enough to find it.
                m_qryCobranza->reopen();
                m_qryCobranza->locate(u"MOVIMIENTO;DOCUMENTO"_s,
                    { Fb::Value(dialogo.escrito().movimiento), Fb::Value(dialogo.escrito().documento) }, false);
            } else {
                ReabrePosiciona(*m_qryCobranza);
            }
            RefrescaRegistro(*m_qryCxc);
            sincronizaVistas();
        },
        [this] { recarga(); });
}

// Goes through confirmation, authorisation and deletion in that order, so a supervisor is asked
// only after the user has confirmed. The key and amount are copied from the row first and stay the
// same until the delete.
void TFCobranza::borrar()
{
    if (!m_qryCobranza->isOpen() || m_qryCobranza->isEmpty())
        return;
    const int folio = static_cast<int>(m_qryCobranza->value(u"FOLIO"_s).toInt());
    const int movimiento = static_cast<int>(m_qryCobranza->value(u"MOVIMIENTO"_s).toInt());
    const QString documento = m_qryCobranza->value(u"DOCUMENTO"_s).toString();
    const Fb::Value importeLeido = m_qryCobranza->value(u"IMPORTE"_s);
    const std::optional<Fb::Decimal> importe
        = importeLeido.isNull() ? std::nullopt : std::optional<Fb::Decimal>(importeLeido.toMoney());
    m_services.messages->setTitle(u"Cobranza [Borrar]"_s);
    // Abort is the answer that goes ahead with the deletion; Cancel or any other outcome leaves
    // without touching anything.
    const Gui::Button respuesta = m_services.messages->message(
        u"Desea borrar el cobro con documento "_s + documento + u" y movimiento "_s + DescripcionMovimiento(movimiento),
        Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    m_services.messages->clearTitle();
    if (respuesta != Gui::Button::Abort)
        return;
    // Only the kinds for which RequiereEspeciales holds need the right. With no authorising
    // function set the answer is a refusal.
    if (RequiereEspeciales(movimiento) && !(m_autorizaCargo && m_autorizaCargo())) {
        m_services.messages->information(u"Usted no esta autorizado a borrar el cargo de la nota de venta"_s);
        return;
    }
    EjecutaAccion(
        m_services, u"No se pudo borrar el movimiento"_s,
        [&] {
            // The amount as read goes along with the key, with no value standing for NULL. The
            // NoExiste answer covers a movement that another station deleted or changed since it
            // was read.
            const ResultadoCxc r = BorraMovimientoCxc(*m_services.datosFIB, folio, movimiento, documento, importe);
            switch (r.estado) {
            // These outcomes need no message here; like the others they go on to the re-read
            // below.
            case ResultadoCxc::Estado::Hecho:
            case ResultadoCxc::Estado::DocumentoExiste:
            case ResultadoCxc::Estado::ImporteNegativo: break;
            case ResultadoCxc::Estado::SaldoNegativo:
                m_services.messages->information(u"No es posible borrar el movimiento, el saldo del folio "_s
                    + QString::number(folio) + u" quedaría por debajo de cero"_s);
                break;
            case ResultadoCxc::Estado::NoExiste:
                m_services.messages->information(u"Otra estación ya borró o cambió el movimiento con documento "_s
                    + documento + u" del folio "_s + QString::number(folio));
                break;
            }
            // Done for a refused delete too: the refusal may come from a change made elsewhere,
            // which the user should then see.
            ReabrePosiciona(*m_qryCobranza);
            RefrescaRegistro(*m_qryCxc);
            sincronizaVistas();
        },
        [this] { recarga(); });
}

// The outcome of the payment dialog is not looked at: the notes are read again in either case and
// the window returns to the note it was on.
void TFCobranza::pagoGlobal()
{
    AbrePagoNotas(m_services, UsoPagoNotas::Cobranza, this);
    // Whatever was paid here or meanwhile elsewhere.
    EjecutaAccion(
        m_services, u"No se pudieron leer las cuentas por cobrar"_s,
        [this] {
            ReabrePosicionaData(*m_qryCxc, m_gRegcxc);
            sincronizaVistas();
            cambioRegistro();
        },
        [this] { recarga(); });
}
