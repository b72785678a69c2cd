/*
 * Runs the consumption window of one open sale, for a billiard table, a bar table or an order. The
 * grid shows QryPart_Ventas, which belongs to DatosMesas and is opened here for this folio;
 * buttons and scanned codes change the sale in the database, and then the lines and totals are
 * brought up to date. Actions that show dialogs or write run inside a Pausa, which holds back
 * timers and scanner. m_abierta turns false once the sale is found closed and m_fin records how
 * the window ended; both keep the timers from starting again.
 */
#include "tables/consumo/ui/consumesa.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/ventas/codigobarras.h"
#include "core/ventas/reglaslinea.h"
#include "core/derechos/rightstree.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "platform/fb/connection.h"
#include "platform/fb/tablemodel.h"
#include "platform/input/keylistener.h"
#include "platform/print/ui/printers.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/consumo/consumo.h"
#include "tables/mesas/datosmesas.h"
#include "tables/tiempo/serviciotiempo.h"
#include "tables/ticket/ui/imprimeticket.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int INTERVALO_RELOJ_MS = 1000;
constexpr int INTERVALO_CORTE_MS = 60000;

// A null quantity gives an empty cell instead of a zero.
QString Cantidad(const Fb::Value &v)
{
    return v.isNull() ? QString() : v.toDecimal().rescaled(2).toString();
}

QPushButton *Boton(QWidget *padre, const QString &texto, const QString &nombre)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    // A reader's Enter goes to the grid: never to a button.
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // even without focus.
    b->setAutoDefault(false);
    return b;
}

/// The columns of an order's lines, as the screen's grid and the grouping dialog show them;
/// `importe` formats money as the station does.
std::vector<Fb::TableModel::ColumnSpec> ColumnasPartidas(const std::function<QString(const Fb::Value &)> &importe)
{
    const Qt::Alignment derecha = Qt::AlignRight | Qt::AlignVCenter;
    return {
        { u"Des_Prod"_s, u"Producto"_s },
        { u"CANTIDAD"_s, u"Cantidad"_s, Cantidad, derecha },
        { u"PRECIO"_s, u"Precio"_s, importe, derecha },
        { u"TOTAL"_s, u"Total"_s, importe, derecha },
        { u"PORC_DTOS"_s, u"% Desc."_s,
            [](const Fb::Value &v) { return v.isNull() ? QString() : Cantidad(v) + u" %"_s; }, derecha },
        { u"DTOS"_s, u"Descuento"_s, importe, derecha },
    };
}

// Null means that the user cancelled or that no name was chosen; the caller then prints nothing.
std::unique_ptr<QPrinter> ImpresoraDeDialogo(const Services &services, QWidget *padre)
{
    Print::Printers &impresoras = ImpresorasDe(services);
    const QStringList nombres = impresoras.names();
    bool elegida = false;
    const QString nombre = QInputDialog::getItem(padre, u"Imprimir"_s, u"Impresora"_s, nombres, 0, false, &elegida);
    if (!elegida || nombre.isEmpty())
        return nullptr;
    return impresoras.open(nombre);
}

} // namespace

/// Stops both timers and keeps the bar-code capture away for its lifetime; the timers start
/// again when the last pause ends, and only while the sale is still open.
class TFConsumesa::Pausa
{
public:
    explicit Pausa(TFConsumesa &ventana)
        : m_ventana(ventana)
        , m_nada(ventana.m_datos.services().teclado)
    {
        // Pauses are counted so that they can nest: with one inside another the count goes 1, 2,
        // 1, 0, and the timers come back at 0, not when the inner one ends.
        ++m_ventana.m_pausas;
        m_ventana.m_reloj.stop();
        m_ventana.m_corte.stop();
    }
    ~Pausa()
    {
        if (--m_ventana.m_pausas == 0)
            m_ventana.reanudaRelojes();
    }
    Q_DISABLE_COPY_MOVE(Pausa)

private:
    TFConsumesa &m_ventana;
    Input::CaptureGuard m_nada;
};

// Builds the whole window by code. The queries must be open before the model and grid are made
// over them, and the labels must exist before the first totals are shown at the end.
TFConsumesa::TFConsumesa(QWidget *parent, DatosMesas &datos, const AperturaConsumo &apertura, Cobro cobro)
    : QDialog(parent)
    , m_datos(datos)
    , m_apertura(apertura)
    , m_cobro(std::move(cobro))
    , m_autoriza(AutorizacionDe(datos.services()))
{
    const Services &services = m_datos.services();
    setObjectName(billar() ? u"TFConsumesa"_s : u"TFConsumesabar"_s);
    setWindowTitle(m_apertura.orden ? u"Consumo De La Orden "_s + m_apertura.nombreOrden
                                    : u"Consumo De La Mesa "_s + QString::number(m_apertura.mesa));
    m_eligeImpresora = [services](QWidget *padre) { return ImpresoraDeDialogo(services, padre); };

    // Made for orders of the billiard side too, although they have no running time; code that
    // needs a table's time must therefore test esMesaBillar() and not just m_tiempo.
    if (billar()) {
        m_tiempo = std::make_unique<ServicioTiempo>(*services.cataFIB, *services.datosFIB, *services.clock);
        m_tiempo->leeParametros();
        m_tipo = m_tiempo->TipoMesa(m_apertura.mesa);
    }

    // The lines of the sale, with their product descriptions.
    m_abrioProductos = !m_datos.QryProductos.isOpen();
    if (m_abrioProductos)
        m_datos.QryProductos.open();
    // Closed first because the query may still hold the lines of another folio; the new parameter
    // counts from the next open.
    m_datos.QryPart_Ventas.close();
    m_datos.QryPart_Ventas.setParam(u"O_Folio"_s, m_apertura.folio);
    m_datos.QryPart_Ventas.open();

    const auto importe = [this](const Fb::Value &v) { return m_datos.muestraImporte(v); };
    m_modelo = new Fb::TableModel(&m_datos.QryPart_Ventas, ColumnasPartidas(importe), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"lineasGrid"_s);
    m_grid->setModel(m_modelo);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    // Grid and query follow each other through this connection and the one on currentChanged. The
    // row comparisons stop the echo: a click on row 3 sets the record to 3, and the answering
    // signal finds the grid already on row 3 and does nothing.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &actual) {
        if (actual.isValid() && actual.row() != m_datos.QryPart_Ventas.recNo())
            m_datos.QryPart_Ventas.setRecNo(actual.row());
    });
    // A click re-reads the lines (another station may have changed them) and the totals. Not on
    // every key, as a reader types 14 keys a code.
    // A touched line is read again by its key; an order's totals (the bar's always) follow.
    RefrescaAlTocar(m_grid, &m_datos.QryPart_Ventas, m_datos.services(), [this] {
        // A billiard table is left out because tickTiempo rewrites its totals along with the time.
        if (!esMesaBillar())
            refrescaTotales();
    });
    connect(&m_datos.QryPart_Ventas, &Fb::RecordSet::currentChanged, this, [this](int fila) {
        if (fila >= 0 && m_grid->currentIndex().row() != fila)
            m_grid->setCurrentIndex(m_modelo->index(fila, 0));
    });

    auto etiqueta = [this](const QString &nombre) {
        auto *l = new QLabel(this);
        l->setObjectName(nombre);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont letra = l->font();
        letra.setBold(true);
        letra.setPointSizeF(letra.pointSizeF() * 1.4);
        l->setFont(letra);
        return l;
    };
    m_tiempoLabel = etiqueta(u"tiempoLabel"_s);
    m_importeTiempoLabel = etiqueta(u"importeTiempoLabel"_s);
    m_consumoLabel = etiqueta(u"consumoLabel"_s);
    m_totalLabel = etiqueta(u"totalLabel"_s);
    auto *cifras = new QGridLayout;
    const bool conTiempo = esMesaBillar();
    int columna = 0;
    // Hidden figures take no column, so the visible ones stay together: an order of the billiard
    // side has consumption in column 0 and total in column 1, the bar has its total in column 0.
    // The hidden labels still exist, which lets muestraTotales set their text without asking which
    // kind of window this is.
    auto cifra = [&](const QString &titulo, QLabel *valor, bool visible) {
        auto *t = new QLabel(titulo, this);
        t->setVisible(visible);
        valor->setVisible(visible);
        if (!visible)
            return;
        cifras->addWidget(t, 0, columna);
        cifras->addWidget(valor, 1, columna);
        ++columna;
    };
    cifra(u"Tiempo transcurrido"_s, m_tiempoLabel, conTiempo);
    cifra(u"Importe tiempo transcurrido"_s, m_importeTiempoLabel, conTiempo);
    cifra(u"Consumo de productos"_s, m_consumoLabel, billar());
    cifra(u"Total"_s, m_totalLabel, true);

    auto *anadir = Boton(this, u"Añadir"_s, u"anadirButton"_s);
    auto *modificar = Boton(this, u"Modificar"_s, u"modificarButton"_s);
    auto *borrar = Boton(this, u"Borrar"_s, u"borrarButton"_s);
    auto *ticket = Boton(this, u"Imp. Ticket Barra"_s, u"ticketBarraButton"_s);
    auto *agrupar = Boton(this, u"Agrupar Productos"_s, u"agruparButton"_s);
    m_cerrar = Boton(this, m_apertura.orden ? u"&Cerrar Consumo"_s : (billar() ? u"Cerrar Tiempo"_s : u"Cerrar mesa"_s),
        u"cerrarButton"_s);
    auto *refrescar = Boton(this, QString(), u"refrescarButton"_s);
    refrescar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refrescar->setToolTip(u"Refrescar"_s);
    connect(anadir, &QPushButton::clicked, this, [this] { Anadir(); });
    connect(modificar, &QPushButton::clicked, this, [this] { Modificar(); });
    connect(borrar, &QPushButton::clicked, this, [this] { Borrar(); });
    connect(ticket, &QPushButton::clicked, this, [this] { ImprimeTicketBarra(); });
    connect(agrupar, &QPushButton::clicked, this, [this] { AgruparProductos(); });
    connect(m_cerrar, &QPushButton::clicked, this, [this] { Cerrar(); });
    connect(refrescar, &QPushButton::clicked, this, [this] { Refrescar(); });

    auto *botones = new QHBoxLayout;
    for (QPushButton *b : { anadir, modificar, borrar, ticket, agrupar })
        botones->addWidget(b);
    botones->addStretch();
    botones->addWidget(refrescar);
    botones->addWidget(m_cerrar);
    auto *todo = new QVBoxLayout(this);
    todo->addLayout(cifras);
    todo->addWidget(m_grid, 1);
    todo->addLayout(botones);
    resize(760, 480);
    // The grid takes the focus at the start, as the buttons refuse it.
    m_grid->setFocus();

    connect(&m_captura, &Input::BarcodeCapture::codeRead, this, [this](const QString &c) { codigoLeido(c); });
    // Without a keyboard listener no guard is made and the window works by mouse and buttons
    // alone.
    if (services.teclado)
        m_guardaCaptura = std::make_unique<Input::CaptureGuard>(*services.teclado, m_captura);

    m_reloj.setInterval(INTERVALO_RELOJ_MS);
    m_corte.setInterval(INTERVALO_CORTE_MS);
    connect(&m_reloj, &QTimer::timeout, this, [this] { tickTiempo(); });
    connect(&m_corte, &QTimer::timeout, this, [this] { tickCorte(); });
    // A billiard table gets its first figures now instead of a second later. The other kinds have
    // no running time, so their totals are read here and again after changes.
    if (conTiempo) {
        tickTiempo();
        reanudaRelojes();
    } else {
        refrescaTotales();
    }
    if (m_datos.QryPart_Ventas.recordCount() > 0)
        m_grid->setCurrentIndex(m_modelo->index(0, 0));
}

// Takes the window apart in dependency order: timers and scanner first, since their handlers use
// the lines, then the model, and the queries last.
TFConsumesa::~TFConsumesa()
{
    m_reloj.stop();
    m_corte.stop();
    m_guardaCaptura.reset();
    // What was opened for this window is closed with it, as the opener did.
    delete m_modelo;
    m_datos.QryPart_Ventas.close();
    if (m_abrioProductos)
        m_datos.QryProductos.close();
}

bool TFConsumesa::billar() const
{
    return m_datos.lado() == DatosMesas::Lado::Billar;
}

// An order opened on the billiard side is not a table with time: it has no clock, no time amount
// and no time line at its close.
bool TFConsumesa::esMesaBillar() const
{
    return billar() && !m_apertura.orden;
}

// Called when the last pause ends. A sale found closed, or a window already finishing, leaves the
// timers stopped.
void TFConsumesa::reanudaRelojes()
{
    if (!esMesaBillar() || !m_abierta || m_fin != FinConsumo::Abierta)
        return;
    m_reloj.start();
    m_corte.start();
}

// Dialogs go through here so that m_abreDialogo, when set, can take the place of exec().
int TFConsumesa::abre(QDialog &dialogo)
{
    return m_abreDialogo ? m_abreDialogo(dialogo) : dialogo.exec();
}

// If the read fails the labels keep their last figures, because muestraTotales is not reached.
void TFConsumesa::refrescaTotales()
{
    EjecutaAccion(m_datos.services(), u"No se pudo leer el total de la venta"_s,
        [&] { muestraTotales(LeeEstadoVenta(*m_datos.services().datosFIB, m_apertura.folio).total); });
}

// Adds the time amount of the last tick to the total of a billiard table: with 120.00 in products
// and 45.50 of time the labels read 120.00 and 165.50. For an order or a bar table both would read
// 120.00.
void TFConsumesa::muestraTotales(const Fb::Decimal &consumo)
{
    m_consumoLabel->setText(m_datos.muestraImporte(Fb::Value(consumo)));
    m_totalLabel->setText(m_datos.muestraImporte(Fb::Value(esMesaBillar() ? consumo + m_importeTiempo : consumo)));
}

// Reads the lines again and restores the position: on line `conse` if it is given and found, else
// on the old row number, brought within the new range. With five lines and the last one (row 4)
// deleted, four remain and row 4 becomes row 3.
void TFConsumesa::reabreLineas(std::optional<int> conse)
{
    EjecutaAccion(m_datos.services(), u"No se pudieron leer los consumos"_s, [&] {
        Fb::Dataset &lineas = m_datos.QryPart_Ventas;
        const int fila = lineas.recNo();
        lineas.reopen();
        if (conse && lineas.locate(u"CONSE"_s, { Fb::Value(*conse) }))
            return;
        // An empty sale is skipped: there is no row to go to, and std::clamp needs an upper bound
        // not below the lower one.
        if (lineas.recordCount() > 0)
            lineas.setRecNo(std::clamp(fila, 0, lineas.recordCount() - 1));
    });
    if (m_datos.QryPart_Ventas.recNo() >= 0)
        m_grid->setCurrentIndex(m_modelo->index(m_datos.QryPart_Ventas.recNo(), 0));
}

// Returns copies of the key, product and description, so the caller's line stays the same even if
// the query is reopened or moves while a dialog is up. Empty when there is no current line.
std::optional<TFConsumesa::LineaActual> TFConsumesa::lineaActual() const
{
    const Fb::Dataset &lineas = m_datos.QryPart_Ventas;
    if (!lineas.isOpen() || lineas.recordCount() == 0 || lineas.recNo() < 0)
        return std::nullopt;
    return LineaActual { static_cast<int>(lineas.value(u"CONSE"_s).toInt()), lineas.value(u"CVE_PROD"_s).toString(),
        lineas.value(u"Des_Prod"_s).toString() };
}

// False has two causes. A failed read says nothing about the sale, so m_abierta is kept; a sale
// that is closed or gone clears it and tells the user. No lock is held afterwards, so another
// station may still close the sale, and the writes that follow report that themselves.
bool TFConsumesa::sigueAbierta()
{
    bool abierta = false;
    if (!EjecutaAccion(m_datos.services(), u"No se pudo leer la venta"_s,
            [&] { abierta = LeeEstadoVenta(*m_datos.services().datosFIB, m_apertura.folio).abierta; }))
        return false;
    if (!abierta) {
        m_abierta = false;
        m_datos.services().messages->information(MensajeFolioCerrado(m_apertura.folio));
    }
    return abierta;
}

// Passes at once when the user's own tree holds both "Especiales" and `derecho`. Otherwise, also
// when there is no tree, m_autoriza is asked for the same two rights, and `rechazo` is shown if it
// refuses.
bool TFConsumesa::autoriza(const QString &derecho, const QString &rechazo)
{
    const Services &services = m_datos.services();
    if (services.treeUsu && TieneAcceso(*services.treeUsu, u"Especiales"_s) && TieneAcceso(*services.treeUsu, derecho))
        return true;
    if (m_autoriza({ u"Especiales"_s, derecho }, this))
        return true;
    services.messages->information(rechazo);
    return false;
}

void TFConsumesa::Anadir()
{
    // Taken before the check so that no tick or scanned code comes in between it and the end of
    // the dialog.
    Pausa pausa(*this);
    if (!sigueAbierta())
        return;
    // The product list is opened for the dialog if nobody has it open, and is closed again just in
    // that case.
    const bool abrir = !m_datos.QryProductos2.isOpen();
    if (abrir && !EjecutaAccion(m_datos.services(), u"No se pudo leer la lista de productos"_s, [&] {
            m_datos.QryProductos2.open();
        }))
        return;
    // Passing no line number makes this a new line; Modificar passes its TFMoconsumo the CONSE of
    // an existing one.
    TFAlconsumo dialogo(this, m_datos, m_apertura.folio, std::nullopt, m_autoriza);
    abre(dialogo);
    if (abrir)
        m_datos.QryProductos2.close();
    // The dialog may find the sale closed by another station; noting it here keeps the timers off
    // when the pause ends.
    if (dialogo.ventaCerrada())
        m_abierta = false;
    // Places the grid on the line the dialog reports as written.
    reabreLineas(dialogo.conseEscrito());
    refrescaTotales();
}

void TFConsumesa::Modificar()
{
    const std::optional<LineaActual> linea = lineaActual();
    // Time lines are the time rule's: never changed here nor priced as a product (either side).
    if (!linea || isTimeKey(linea->cveProd))
        return;
    Pausa pausa(*this);
    if (!sigueAbierta())
        return;
    // Asked after the state check, so a supervisor is not called for a sale that is already
    // closed.
    if (!autoriza(u"Borrar/Modificar En Consumos"_s, u"Usted no esta autorizado a modificar consumos"_s))
        return;
    const bool abrir = !m_datos.QryProductos2.isOpen();
    if (abrir && !EjecutaAccion(m_datos.services(), u"No se pudo leer la lista de productos"_s, [&] {
            m_datos.QryProductos2.open();
        }))
        return;
    TFMoconsumo dialogo(this, m_datos, m_apertura.folio, linea->conse, m_autoriza);
    abre(dialogo);
    if (abrir)
        m_datos.QryProductos2.close();
    if (dialogo.ventaCerrada())
        m_abierta = false;
    // Goes back to the changed line by its key, as its row may have moved if another station
    // touched the sale.
    reabreLineas(linea->conse);
    refrescaTotales();
}

void TFConsumesa::Borrar()
{
    // The key is taken now: what the question names is what gets deleted.
    const std::optional<LineaActual> linea = lineaActual();
    // Time lines are protected here on the billiard side alone, unlike in Modificar, which refuses
    // them on both sides.
    if (!linea || (billar() && isTimeKey(linea->cveProd)))
        return;
    Pausa pausa(*this);
    if (!sigueAbierta())
        return;
    const Services &services = m_datos.services();
    if (!autoriza(u"Borrar/Modificar En Consumos"_s, u"Usted no esta autorizado a borrar consumos"_s))
        return;
    services.messages->setTitle(u"Consumo [Borrar]"_s);
    const Gui::Button respuesta = services.messages->message(u"Desea borrar el producto "_s + linea->desProd,
        Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    services.messages->clearTitle();
    // Abort is the button that confirms the deletion; another answer leaves the line alone.
    if (respuesta != Gui::Button::Abort)
        return;
    bool borrada = false;
    if (!EjecutaAccion(services, u"No se pudo borrar el consumo"_s, [&] {
            borrada = BorraLineaProducto(*services.cataFIB, *services.datosFIB, m_apertura.folio, linea->conse);
        })) {
        // After a failed deletion the lines are read again, so the grid shows what the sale really
        // holds.
        reabreLineas(std::nullopt);
        return;
    }
    // The call ran but deleted nothing: this is taken as a sale closed since the check above, and
    // the user is told so.
    if (!borrada) {
        m_abierta = false;
        services.messages->information(MensajeFolioCerrado(m_apertura.folio));
    }
    reabreLineas(std::nullopt);
    refrescaTotales();
}

// Prints the current line alone, not the whole sale. Table and order come from a fresh read of the
// sale, while the product data come from the record the grid stands on.
void TFConsumesa::ImprimeTicketBarra()
{
    if (!lineaActual())
        return;
    Pausa pausa(*this);
    std::unique_ptr<QPrinter> impresora = m_eligeImpresora(this);
    if (!impresora)
        return;
    const Services &services = m_datos.services();
    EjecutaAccion(services, u"No se pudo imprimir el ticket de barra"_s, [&] {
        const EstadoVenta venta = LeeEstadoVenta(*services.datosFIB, m_apertura.folio);
        LlenaTicketBarra(
            m_datos.General, m_datos.Datos, m_apertura.folio, venta, m_datos.QryPart_Ventas, services.clock->now());
        (void)ImprimeTicketEn(services, *impresora, TICKET_BARRA, m_datos.General, &m_datos.Datos, this);
    });
}

// Shows a grouped copy of the lines in a dialog for reading. The copy goes into m_datos.Datos, the
// table the bar ticket also fills, so it replaces what was there; the lines of the sale are not
// touched.
void TFConsumesa::AgruparProductos()
{
    if (!lineaActual())
        return;
    Pausa pausa(*this);
    LlenaAgrupado(m_datos.Datos, m_datos.QryPart_Ventas);
    QDialog dialogo(this);
    dialogo.setObjectName(u"TFAgrupa"_s);
    dialogo.setWindowTitle(windowTitle() + u" [Agrupar Productos]"_s);
    const auto importe = [this](const Fb::Value &v) { return m_datos.muestraImporte(v); };
    // Owned by the dialog, so the model goes with it while the table it reads stays in m_datos.
    auto *modelo = new Fb::TableModel(&m_datos.Datos, ColumnasPartidas(importe), &dialogo);
    auto *vista = new QTableView(&dialogo);
    vista->setObjectName(u"agrupadoGrid"_s);
    vista->setModel(modelo);
    vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vista->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vista->verticalHeader()->hide();
    auto *aceptar = new QPushButton(u"&Aceptar"_s, &dialogo);
    aceptar->setObjectName(u"aceptarButton"_s);
    connect(aceptar, &QPushButton::clicked, &dialogo, &QDialog::accept);
    auto *todo = new QVBoxLayout(&dialogo);
    todo->addWidget(vista);
    todo->addWidget(aceptar, 0, Qt::AlignRight);
    dialogo.resize(640, 360);
    AlturaParaFilas(vista);
    abre(dialogo);
}

// Asks, closes the sale and, if this station closed it, starts the charge before the window ends.
// Leaving early, by a refusal, a "no" or a failed write, ends the pause and the clock goes on with
// the sale still open.
void TFConsumesa::Cerrar()
{
    const Services &services = m_datos.services();
    FinConsumo fin = FinConsumo::Abierta;
    {
        Pausa pausa(*this);
        // A billiard table asks the right of "Cerrar Tiempo" of the table screen; a bar table the
        // bar screen's own "Cerrar mesa", which asks none.
        if (esMesaBillar()
            && !autoriza(u"Habilitar menu abrir/cerrar mesas"_s, u"Usted no esta autorizado a cerrar mesas"_s))
            return;
        const QString pregunta = m_apertura.orden ? u"Desea cerrar el consumo "_s + m_apertura.nombreOrden
            : billar() ? u"Desea cerrar el tiempo de la mesa "_s + QString::number(m_apertura.mesa)
                       : u"Desea cerrar la mesa "_s + QString::number(m_apertura.mesa);
        if (services.messages->message(pregunta, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
            != Gui::Button::Ok)
            return;
        Cierre cierre = Cierre::YaCerrada;
        if (!EjecutaAccion(services, u"No se pudo cerrar la venta"_s, [&] {
                // The time service is handed over for a billiard table alone; with a null pointer
                // CierraVenta sets FLG and writes no time line.
                cierre = CierraVenta(*services.datosFIB, m_apertura.folio, esMesaBillar() ? m_tiempo.get() : nullptr,
                    m_apertura.mesa, m_tipo, services.clock->now());
            }))
            return;
        // Set before the pause ends, or its destructor would start the timers again on a closed
        // sale. It holds for both outcomes, since in either case the sale is no longer open.
        m_abierta = false;
        fin = cierre == Cierre::Cerrada ? FinConsumo::Cerrada : FinConsumo::YaCerrada;
        // The table's light stays on: only the table screen's own close switches it off.
        if (fin == FinConsumo::Cerrada && m_cobro) {
            // The charge runs over the hidden, disabled window; it closes once that ends.
            hide();
            setEnabled(false);
            m_cobro(m_apertura.folio);
        }
    }
    terminaCerrada(fin);
}

// The single way out once the sale is closed. m_fin is set first so that reanudaRelojes refuses
// from here on, and the window is enabled again because Cerrar disables it during the charge.
// Accepted means that this window made the close; a sale closed elsewhere gives Rejected.
void TFConsumesa::terminaCerrada(FinConsumo fin)
{
    m_fin = fin;
    m_reloj.stop();
    m_corte.stop();
    setEnabled(true);
    done(fin == FinConsumo::Cerrada ? QDialog::Accepted : QDialog::Rejected);
}

// Keeps the line by its CONSE and not by its row: if the current line is CONSE 5 on row 4 and
// another station deletes CONSE 2, the grid ends on row 3, still on CONSE 5.
void TFConsumesa::Refrescar()
{
    const std::optional<LineaActual> linea = lineaActual();
    reabreLineas(linea ? std::optional<int>(linea->conse) : std::nullopt);
    refrescaTotales();
}

void TFConsumesa::tickTiempo()
{
    if (!m_tiempo || !esMesaBillar())
        return;
    const Services &services = m_datos.services();
    // Should the reading fail and show a message, no further tick comes on top of it.
    Pausa pausa(*this);
    EjecutaAccion(services, u"No se pudo calcular el tiempo de la mesa"_s, [&] {
        const EstadoVenta e = LeeEstadoVenta(*services.datosFIB, m_apertura.folio);
        // With the sale closed or lacking a start time, the labels keep their last figures.
        if (!e.abierta || !e.fecHora.isValid())
            return;
        const ResultadoTiempo t = m_tiempo->CalculaTiempo(
            m_tipo, m_apertura.mesa, e.fecHora, e.fechaHora.isValid() ? e.fechaHora : e.fecHora);
        // Kept for muestraTotales, so that a product added between two ticks does not drop the
        // time from the total.
        m_importeTiempo = t.importe;
        m_tiempoLabel->setText(TextoTiempo(t.horas, t.minutosHora));
        m_importeTiempoLabel->setText(m_datos.muestraImporte(Fb::Value(t.importe)));
        m_consumoLabel->setText(m_datos.muestraImporte(Fb::Value(e.total)));
        m_totalLabel->setText(m_datos.muestraImporte(Fb::Value(e.total + t.importe)));
    });
}

void TFConsumesa::tickCorte()
{
    if (!m_tiempo || !esMesaBillar())
        return;
    const Services &services = m_datos.services();
    bool cerrada = false;
    {
        Pausa pausa(*this);
        EjecutaAccion(services, u"No se pudo cortar el tiempo de la mesa"_s, [&] {
            if (!LeeEstadoVenta(*services.datosFIB, m_apertura.folio).abierta) {
                // Just noted here: the message and the end of the window come after the database
                // work is over.
                cerrada = true;
                return;
            }
            // Read again so that the cut uses the present parameters and not those from when the
            // window was opened.
            m_tiempo->leeParametros();
            // A result above zero means that the lines changed, so the grid is read again.
            if (m_tiempo->CortaTiempoPendiente(m_apertura.folio, m_apertura.mesa, m_tipo, &m_datos.QryPart_Ventas) > 0)
                reabreLineas(std::nullopt);
        });
        if (cerrada) {
            m_abierta = false;
            services.messages->information(u"La mesa ha sido cerrada, verifique por favor"_s);
        }
    }
    // Done outside the block so that the pause has ended before the window finishes.
    if (cerrada)
        terminaCerrada(FinConsumo::YaCerrada);
}

namespace {

// Lines are only ever added after the last: the same count, the last number just before the new
// one and the same sum mean no other station added, deleted or repriced a line meanwhile.
bool MuestraLaVenta(const Fb::Dataset &lineas, const LineaEscrita &escrita, int conse)
{
    if (!lineas.isOpen() || lineas.isEditing() || lineas.recordCount() != escrita.lineasAntes)
        return false;
    if (lineas.recordCount() > 0 && lineas.valueAt(lineas.recordCount() - 1, u"CONSE"_s).toInt() != conse - 1)
        return false;
    Fb::Decimal suma = Fb::money(0);
    for (int fila = 0; fila < lineas.recordCount(); ++fila)
        suma = suma + lineas.valueAt(fila, u"TOTAL"_s).toMoneyOr(Fb::money(0));
    return suma == escrita.totalAntes;
}

} // namespace

// Looks the code up, writes the line and shows it, in that order, with a return at the first step
// that fails. The pause covers lookup and write; `escrita` is declared outside it because the grid
// is updated from it afterwards.
void TFConsumesa::codigoLeido(const QString &codigo)
{
    const Services &services = m_datos.services();
    LineaEscrita escrita;
    {
        Pausa pausa(*this);
        ResultadoEscaneo r;
        if (!EjecutaAccion(services, u"No se pudo buscar el código de barras"_s,
                [&] { r = LeeProductoEscaneado(*services.cataFIB, codigo, *services.clock); }))
            return;
        // The lookup worked but gave no product to sell; its own message says why.
        if (!r.producto) {
            services.messages->information(r.mensaje);
            return;
        }
        std::optional<int> conse;
        bool escrito = false;
        if (!EjecutaAccion(services, u"No se pudo añadir el producto"_s, [&] {
                conse = AgregaProductoEscaneado(*services.datosFIB, m_apertura.folio, *r.producto, escrita);
                escrito = true;
            }))
            return;
        // A write that ran without giving a line number means that the sale was no longer open.
        if (escrito && !conse) {
            m_abierta = false;
            services.messages->information(MensajeFolioCerrado(m_apertura.folio));
            return;
        }
    }
    // The row came back with the write: while the grid still shows the sale as the write found it,
    // the row joins the grid and the sale is not read again.
    Fb::Dataset &lineas = m_datos.QryPart_Ventas;
    const int conse = static_cast<int>(escrita.fila.value(0, u"CONSE"_s).toInt());
    if (MuestraLaVenta(lineas, escrita, conse)) {
        // Total and row both come from the same write, so grid and labels agree without another
        // query.
        lineas.appendRead(escrita.fila);
        m_grid->setCurrentIndex(m_modelo->index(lineas.recNo(), 0));
        muestraTotales(escrita.totalVenta);
        return;
    }
    // The grid was behind the sale: the lines are read again and the new one is found by its
    // number.
    reabreLineas(conse);
    refrescaTotales();
}
