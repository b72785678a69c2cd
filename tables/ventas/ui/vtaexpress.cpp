/*
 * Runs the express sale window, from finding an open cash register and offering sales left pending
 * to adding, deleting and charging lines. Products come in through the two fields or through the
 * bar code capture, and each write reports whether the sale is still the counter's; if not,
 * yaNoEsPropia ends the window. The grid keeps each line's CONSE as item data, which deletion and
 * the quick append after a scan depend on. m_cobrada means that closing has nothing more to write,
 * whether the sale was charged, cancelled or lost to another station.
 */
#include "tables/ventas/ui/vtaexpress.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/principal/caja.h"
#include "core/ventas/codigobarras.h"
#include "core/ventas/reglaslinea.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "platform/sys/clock.h"
#include "platform/ui/combobusqueda.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/cobro/ui/cobrar.h"
#include "tables/mesas/datosmesas.h"
#include "tables/ventas/ventaexpress.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The empty quantity as the station writes it ("0,00" where the comma is the decimal separator).
QString cantidadCero()
{
    return FormateaMascara(Fb::Decimal(0, 2), u"0.00"_s, LocaleFormat::system());
}

} // namespace

// Stops at the first step that fails: the register must be open, no pending sale may have been
// resumed, and the new sale must have been inserted. The window then receives a folio that already
// exists in the database.
void TFVtaexpress::abre(QWidget *parent, DatosMesas &datos)
{
    const Services &services = datos.services();
    Input::CaptureGuard nada(services.teclado);
    bool abierta = false;
    // An answer without a value counts as closed, so no sale is started unless the register is
    // known to be open.
    if (!EjecutaAccion(
            services, u"No se pudo leer la caja"_s, [&] { abierta = CajaAbierta(*services.cataFIB).value_or(false); }))
        return;
    if (!abierta) {
        services.messages->information(MensajeCajaCerrada());
        return;
    }
    // One this station left open comes first: resumed, there is no new one to open.
    if (ofrecePendientes(parent, datos))
        return;
    int folio = 0;
    if (!EjecutaAccion(services, u"No se pudo abrir la venta express"_s, [&] { folio = AbreVentaExpress(services); }))
        return;
    TFVtaexpress ventana(parent, datos, folio);
    ventana.exec();
}

// Offers the pending sales one at a time. Yes resumes that sale and ends the round with true, No
// cancels it, and Cancel leaves it pending. With folios 10, 11 and 12 answered No, Cancel and Yes,
// 10 is cancelled, 11 stays open and 12 is resumed.
bool TFVtaexpress::ofrecePendientes(QWidget *parent, DatosMesas &datos)
{
    const Services &services = datos.services();
    Input::CaptureGuard nada(services.teclado);
    std::vector<VentaExpressPendiente> pendientes;
    // A failed read returns false like an empty list, so abre goes on to open a new sale.
    if (!EjecutaAccion(services, u"No se pudieron leer las ventas express abiertas"_s,
            [&] { pendientes = VentasExpressPendientes(services, NombreEstacion()); }))
        return false;
    // The station's settings may be absent, in which case the money scale decides the decimals.
    const int decimales = services.values ? services.values->gNumDecimales : Fb::MONEY_SCALE;
    for (const VentaExpressPendiente &venta : pendientes) {
        services.messages->setTitle(u"Mesas/Consumos [Venta express]"_s);
        const Gui::Button respuesta
            = services.messages->message(PreguntaVentaPendiente(venta, decimales, LocaleFormat::system()),
                Gui::Icon::Confirmation, { Gui::Button::Yes, Gui::Button::No, Gui::Button::Cancel });
        services.messages->clearTitle();
        if (respuesta == Gui::Button::Yes) {
            TFVtaexpress ventana(parent, datos, venta.folio);
            ventana.exec();
            return true;
        }
        if (respuesta != Gui::Button::No)
            continue;
        bool cancelada = false;
        // The message is for a cancellation that ran but found the sale in another state; a failed
        // action does not reach it.
        if (EjecutaAccion(services, u"No se pudo cancelar la venta express"_s,
                [&] { cancelada = CancelaVentaExpress(services, venta.folio); })
            && !cancelada)
            services.messages->information(MensajeFolioCerrado(venta.folio));
    }
    return false;
}

// Here datos lives on the stack. That is enough because a resumed sale runs modally inside
// ofrecePendientes and is gone before this method returns.
void TFVtaexpress::alArrancar(QWidget *parent, const Services &services)
{
    DatosMesas datos(services, DatosMesas::Lado::Billar);
    ofrecePendientes(parent, datos);
}

TFVtaexpress::TFVtaexpress(QWidget *parent, DatosMesas &datos, int folio)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_folio(folio)
    , m_producto(new QComboBox(this))
    , m_cantidad(new QLineEdit(this))
    , m_lineas(new QTableWidget(0, 6, this))
    , m_total(new QLabel(this))
{
    const bool bar = datos.lado() == DatosMesas::Lado::Bar;
    setObjectName(bar ? u"FVtaexpressbar"_s : u"FVtaexpress"_s);
    setWindowTitle(u"Mesas/Consumos [Venta express]"_s);

    m_producto->setObjectName(u"DBLookupComboBox1"_s);
    m_producto->setEditable(true);
    m_producto->setInsertPolicy(QComboBox::NoInsert);
    m_producto->setMinimumContentsLength(30);
    m_cantidad->setObjectName(u"CurrencyEdit1"_s);
    m_cantidad->setText(cantidadCero());
    auto *anadir = new QToolButton(this);
    anadir->setObjectName(u"TeSpeedButton1"_s);
    anadir->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    anadir->setToolTip(u"Agregar"_s);
    auto *borrar = new QPushButton(u"Borrar"_s, this);
    auto *cobrar = new QPushButton(u"Cobrar"_s, this);
    // A reader's Enter never presses a button: the buttons take no focus and are not defaults.
    for (QPushButton *b : { borrar, cobrar }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    anadir->setFocusPolicy(Qt::NoFocus);
    m_lineas->setObjectName(u"DBGrid4"_s);
    m_lineas->setHorizontalHeaderLabels(
        { u"Producto"_s, u"Cantidad"_s, u"Precio"_s, u"Total"_s, u"% Desc."_s, u"Descuento"_s });
    m_lineas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lineas->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lineas->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lineas->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    QFont grande = m_total->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.8);
    grande.setBold(true);
    m_total->setFont(grande);

    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(u"Producto"_s, this));
    fila->addWidget(m_producto, 1);
    fila->addWidget(new QLabel(u"Cantidad"_s, this));
    fila->addWidget(m_cantidad);
    fila->addWidget(anadir);
    auto *totales = new QVBoxLayout;
    totales->addWidget(new QLabel(u"Total"_s, this));
    totales->addWidget(m_total);
    fila->addLayout(totales);
    auto *botones = new QHBoxLayout;
    botones->addWidget(borrar);
    botones->addStretch();
    botones->addWidget(cobrar);
    auto *todo = new QVBoxLayout(this);
    todo->addLayout(fila);
    todo->addWidget(m_lineas, 1);
    todo->addLayout(botones);
    resize(760, 460);

    connect(anadir, &QToolButton::clicked, this, &TFVtaexpress::agrega);
    connect(borrar, &QPushButton::clicked, this, &TFVtaexpress::borra);
    connect(cobrar, &QPushButton::clicked, this, &TFVtaexpress::cobra);
    connect(&m_captura, &Input::BarcodeCapture::codeRead, this, &TFVtaexpress::codigoLeido);
    // Registered for as long as the window exists, unlike the short guards around messages. The
    // listener it installs filters keys by focus before they reach m_captura.
    if (m_services.teclado)
        m_guardaCaptura = std::make_unique<Input::CaptureGuard>(*m_services.teclado, m_capturaFuera);
    // Typed or read into the box: a description, a key or a bar code; Enter there or in the
    // quantity adds the line.
    Gui::preparaBusqueda(m_producto, [this](const QString &texto) {
        // Matches the typed text against the product key kept as item data, trimmed and without
        // regard to case; -1 reports that no key matches.
        for (int i = 0; i < m_producto->count(); ++i) {
            if (m_producto->itemData(i).toString().trimmed().compare(texto, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    });
    connect(m_producto->lineEdit(), &QLineEdit::returnPressed, this, &TFVtaexpress::agrega);
    connect(m_cantidad, &QLineEdit::returnPressed, this, &TFVtaexpress::agrega);

    // Products and lines are read as separate actions, so a failure in one does not keep the other
    // from being tried.
    EjecutaAccion(m_services, u"No se pudieron leer los productos"_s, [this] { leeProductos(); });
    EjecutaAccion(m_services, u"No se pudieron leer los productos de la venta"_s, [this] { leeLineas(); });
    m_producto->setFocus();
}

// Decides whether a key belongs to the capture or to a field. An editable combo box gives the
// focus to its inner line edit, so descendants are tested as well as the fields themselves;
// without that, text typed there would also be collected as a bar code. With no focused widget the
// key goes to the capture.
void TFVtaexpress::CapturaFueraDeCampos::keyReleased(const QKeyEvent &event)
{
    const QWidget *foco = QApplication::focusWidget();
    for (const QWidget *campo : { static_cast<const QWidget *>(m_v.m_producto), static_cast<const QWidget *>(m_v.m_cantidad) }) {
        if (foco && (foco == campo || campo->isAncestorOf(foco)))
            return;
    }
    m_v.m_captura.keyReleased(event);
}

TFVtaexpress::~TFVtaexpress()
{
    // Released before the members are destroyed, because the listener it registered refers to this
    // window's fields and capture.
    m_guardaCaptura.reset();
}

void TFVtaexpress::leeProductos()
{
    const Fb::RowSet productos = m_services.cataFIB->select(
        u"Select CLAVE, DESCRIPCION From Productos Where Venta = 'S' Order By Descripcion"_s);
    m_producto->clear();
    // The description is what the user sees and searches, while the key travels as item data and
    // is what agrega writes.
    for (int i = 0; i < productos.size(); ++i)
        m_producto->addItem(productos.value(i, u"DESCRIPCION"_s).toString(), productos.value(i, u"CLAVE"_s).toString());
    // Filling an empty combo box selects its first entry. Clearing that keeps Enter from adding a
    // product nobody chose.
    m_producto->setCurrentIndex(-1);
}

// Rebuilds the grid and the total from the database. With a conse it selects that line; without
// one it stays as close as it can to the row that was current.
void TFVtaexpress::leeLineas(std::optional<int> conse)
{
    const Fb::RowSet lineas = m_services.datosFIB->select(
        u"Select CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, PORC_DTOS, DTOS From Part_Ventas Where FOLIO = :F "
        u"Order By CONSE"_s,
        { { u"F"_s, m_folio } });
    // Taken before the row count changes, since shrinking the table can move the current row.
    const int actual = m_lineas->currentRow();
    m_lineas->setRowCount(lineas.size());
    // Deleting the last of four rows leaves current row 3 and three lines, so min(3, 2) selects
    // row 2, the new last one. With no current row the -1 is raised to 0 further down.
    int elegir = std::min(actual, lineas.size() - 1);
    for (int i = 0; i < lineas.size(); ++i) {
        const QString clave = lineas.value(i, u"CVE_PROD"_s).toString();
        // Products live in the catalog database and lines in the operations database, so the
        // description takes its own query and not a join. A product no longer in the catalog shows
        // its key.
        const Fb::RowSet prod = m_services.cataFIB->select(
            u"Select DESCRIPCION From Productos Where CLAVE = :C"_s, { { u"C"_s, clave } });
        ponFila(i, lineas, i, prod.isEmpty() ? clave : prod.value(0, u"DESCRIPCION"_s).toString());
        if (conse && lineas.value(i, u"CONSE"_s).toInt() == *conse)
            elegir = i;
    }
    if (lineas.size() > 0)
        m_lineas->setCurrentCell(std::max(elegir, 0), 0);
    // The total comes from the sale's stored value and is not summed from the rows. codigoLeido
    // later compares this text to detect changes made in between.
    m_total->setText(m_datos.muestraImporte(
        m_services.datosFIB->selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, m_folio } })));
}

void TFVtaexpress::ponFila(int fila, const Fb::RowSet &lineas, int i, const QString &descripcion)
{
    // The order must match the header labels set in the constructor, six cells in both. A null
    // discount percentage shows as zero.
    const QStringList celdas = { descripcion, lineas.value(i, u"CANTIDAD"_s).toDecimal().toString(),
        m_datos.muestraImporte(lineas.value(i, u"PRECIO"_s)), m_datos.muestraImporte(lineas.value(i, u"TOTAL"_s)),
        lineas.value(i, u"PORC_DTOS"_s).toMoneyOr(Fb::money(0)).toString(),
        m_datos.muestraImporte(lineas.value(i, u"DTOS"_s)) };
    for (int c = 0; c < celdas.size(); ++c) {
        auto *item = new QTableWidgetItem(celdas[c]);
        // Stored in all the cells of the row, although the readers here use column 0. It ties a
        // row to its database line whatever the row's position.
        item->setData(Qt::UserRole, static_cast<int>(lineas.value(i, u"CONSE"_s).toInt()));
        if (c > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_lineas->setItem(fila, c, item);
    }
}

// Settles the product first, then leaves quantity and sale state to AgregaLineaExpress. Its result
// has three outcomes: a refusal text, a sale no longer the counter's, or the CONSE of the new
// line.
void TFVtaexpress::agrega()
{
    // The text as it stands names the product (Enter may come before the box settled it), else it
    // is a bar code read into the box.
    const QString texto = m_producto->currentText().trimmed();
    QString clave;
    if (const int i = Gui::entradaDe(m_producto, texto, [this](const QString &t) {
            // The fallback looks the text up as a product key; MatchFixedString compares the whole
            // key and ignores case.
            return m_producto->findData(t, Qt::UserRole, Qt::MatchFixedString);
        });
        i >= 0)
        clave = m_producto->itemData(i).toString();
    else if (!texto.isEmpty())
        EjecutaAccion(m_services, u"No se pudo buscar el código de barras"_s, [&] {
            // As the reader's capture reads codes: letters as capitals.
            const ResultadoCodigo r
                = BuscaCodigoBarras(*m_services.cataFIB, texto.toUpper(), BusquedaCodigo::CualquierProducto);
            if (r.producto)
                clave = r.producto->clave;
        });
    // Covers an empty box, an unknown code and a failed lookup alike; nothing has been written so
    // far.
    if (clave.isEmpty()) {
        Input::CaptureGuard nada(m_services.teclado);
        m_services.messages->information(u"Seleccione el producto"_s);
        m_producto->setFocus();
        return;
    }
    LineaExpress hecho;
    // The quantity goes in as typed, together with the system's number format, so that reading and
    // judging it happen in one place.
    if (!EjecutaAccion(m_services, u"No se pudo añadir el producto"_s, [&] {
            hecho = AgregaLineaExpress(m_services, m_folio, clave, m_cantidad->text(), LocaleFormat::system());
        }))
        return;
    if (!hecho.rechazo.isEmpty()) {
        Input::CaptureGuard nada(m_services.teclado);
        m_services.messages->information(hecho.rechazo);
        // The product stays chosen and the quantity is selected, so the user can overtype just the
        // value that was refused.
        m_cantidad->setFocus();
        m_cantidad->selectAll();
        return;
    }
    if (hecho.yaNoEsPropia) {
        yaNoEsPropia();
        return;
    }
    // The fields are emptied only after a successful write, and the focus returns to the product
    // for the next entry.
    m_cantidad->setText(cantidadCero());
    m_producto->setCurrentIndex(-1);
    m_producto->setFocus();
    EjecutaAccion(m_services, u"No se pudieron leer los productos de la venta"_s, [&] { leeLineas(hecho.conse); });
}

// Handles a code read outside the fields. The product is looked up and written in one go, and the
// grid then gains one row when it is still up to date, or is read again in full.
void TFVtaexpress::codigoLeido(const QString &codigo)
{
    // Filled by the write with the new row, the number of lines and total found before it, and the
    // total after it.
    LineaEscrita escrita;
    QString descripcion;
    {
        // The inner block ends this guard before the grid is updated, so it covers the lookup, the
        // write and their messages but not the refresh.
        Input::CaptureGuard nada(m_services.teclado);
        ResultadoEscaneo r;
        if (!EjecutaAccion(m_services, u"No se pudo buscar el código de barras"_s,
                [&] { r = LeeProductoEscaneado(*m_services.cataFIB, codigo, *m_services.clock); }))
            return;
        if (!r.producto) {
            m_services.messages->information(r.mensaje);
            return;
        }
        std::optional<int> conse;
        bool escrito = false;
        if (!EjecutaAccion(m_services, u"No se pudo añadir el producto"_s, [&] {
                conse = AgregaProductoEscaneado(
                    *m_services.datosFIB, m_folio, *r.producto, escrita, {}, VentaLineas::Express);
                escrito = true;
            }))
            return;
        // An action that ran without returning a CONSE means the sale was no longer in the express
        // state, so no line was added.
        if (escrito && !conse) {
            yaNoEsPropia();
            return;
        }
        descripcion = r.producto->descripcion;
    }
    // The row came back with the write: while the list still shows the sale as the write found it
    // (lines are only added after the last), the row joins the list and the sale is not read again.
    const int conse = static_cast<int>(escrita.fila.value(0, u"CONSE"_s).toInt());
    const int fila = m_lineas->rowCount();
    // Three signs must agree: row count, last CONSE and total before the write. With two rows
    // shown, the last at CONSE 5, and two lines before the write, a new CONSE 6 can join as row 2;
    // a new CONSE 7 forces a full read. An empty grid has no last row, so that test is skipped.
    const bool alDia = fila == escrita.lineasAntes
        && (fila == 0 || m_lineas->item(fila - 1, 0)->data(Qt::UserRole).toInt() == conse - 1)
        && m_total->text() == m_datos.muestraImporte(Fb::Value(escrita.totalAntes));
    if (!alDia) {
        EjecutaAccion(m_services, u"No se pudieron leer los productos de la venta"_s, [&] { leeLineas(conse); });
        return;
    }
    m_lineas->setRowCount(fila + 1);
    ponFila(fila, escrita.fila, 0, descripcion);
    m_lineas->setCurrentCell(fila, 0);
    m_total->setText(m_datos.muestraImporte(Fb::Value(escrita.totalVenta)));
}

// Asks first and deletes by the CONSE stored in the row, not by the row's position, which may
// differ from the database after changes elsewhere.
void TFVtaexpress::borra()
{
    const int fila = m_lineas->currentRow();
    if (m_lineas->rowCount() == 0 || fila < 0)
        return;
    const int conse = m_lineas->item(fila, 0)->data(Qt::UserRole).toInt();
    const QString producto = m_lineas->item(fila, 0)->text();
    Input::CaptureGuard nada(m_services.teclado);
    m_services.messages->setTitle(u"Consumo [Borrar]"_s);
    const Gui::Button respuesta = m_services.messages->message(u"Desea borrar el producto "_s + producto,
        Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    m_services.messages->clearTitle();
    // Abort is the answer that deletes. Cancel skips the write.
    if (respuesta == Gui::Button::Abort) {
        bool borrada = false;
        // Separates a write that failed from one that ran and found the sale no longer the
        // counter's. Only the second ends the window.
        bool escrito = false;
        EjecutaAccion(m_services, u"No se pudo borrar el producto"_s, [&] {
            borrada = BorraLineaProducto(
                *m_services.cataFIB, *m_services.datosFIB, m_folio, conse, {}, VentaLineas::Express);
            escrito = true;
        });
        if (escrito && !borrada) {
            yaNoEsPropia();
            return;
        }
    }
    // Runs after a refusal and a failed delete too, so the grid ends up matching the stored lines.
    EjecutaAccion(m_services, u"No se pudieron leer los productos de la venta"_s, [&] { leeLineas(); });
}

// Hands the sale over before the charge window opens, since the charge works on a sale at FLG 1.
// If the charge is left undone, the sale has to be taken back before more lines can be added.
void TFVtaexpress::cobra()
{
    if (m_lineas->rowCount() == 0)
        return;
    Input::CaptureGuard nada(m_services.teclado);
    bool entregada = false;
    if (!EjecutaAccion(
            m_services, u"No se pudo cobrar la venta express"_s, [&] { entregada = PasaACobro(m_services, m_folio); }))
        return;
    if (!entregada) {
        yaNoEsPropia();
        return;
    }
    // The callback is how the charge reports success; leaving that window without charging keeps
    // m_cobrada false.
    TFCobrar::cobra(this, m_datos, m_folio, {}, [this] { m_cobrada = true; });
    if (m_cobrada) {
        // done closes the dialog without passing through reject, so the closing check is not run.
        done(QDialog::Accepted);
        return;
    }
    // Not charged here: back to the counter, unless another station charged or re-opened it.
    bool devuelta = false;
    // If this fails the window stays open with the sale still at FLG 1 under its express order
    // name, a state CierraVentaExpress also accepts as the counter's own.
    if (!EjecutaAccion(m_services, u"No se pudo regresar la venta express"_s,
            [&] { devuelta = RegresaDeCobro(m_services, m_folio); }))
        return;
    if (!devuelta) {
        yaNoEsPropia();
        return;
    }
    // The lines and total are read again because the sale was out of this window's hands during
    // the charge.
    EjecutaAccion(m_services, u"No se pudieron leer los productos de la venta"_s, [&] { leeLineas(); });
}

// The common way out when a write finds the sale in another state. It tells the user, then closes
// without touching the sale.
void TFVtaexpress::yaNoEsPropia()
{
    Input::CaptureGuard nada(m_services.teclado);
    m_services.messages->information(MensajeFolioCerrado(m_folio));
    // Set although nothing was charged here: it makes a later puedeCerrar return true without
    // starting another close.
    m_cobrada = true;
    done(QDialog::Rejected);
}

// Tries to cancel the sale as part of closing, so a true answer may already have written FLG 2. It
// therefore belongs in the closing path and is no harmless query.
bool TFVtaexpress::puedeCerrar()
{
    if (m_cobrada)
        return true;
    std::optional<CierreExpress> cierre;
    EjecutaAccion(
        m_services, u"No se pudo cerrar la venta express"_s, [&] { cierre = CierraVentaExpress(m_services, m_folio); });
    // Empty when the action failed. The window stays open, as the sale may still be pending and
    // the user can try again.
    if (!cierre)
        return false;
    if (*cierre == CierreExpress::TieneLineas) {
        Input::CaptureGuard nada(m_services.teclado);
        m_services.messages->information(
            u"No es posible cerrar la ventana porque existen productos. para poder cerrar la ventana primero "
            u"deberá borrar los productos ó cobrar la venta"_s);
        return false;
    }
    m_cobrada = true; // cancelled here or no longer the counter's: nothing more to write
    return true;
}

// The close box and Escape come here (QDialog::closeEvent calls reject()).
void TFVtaexpress::reject()
{
    // A refused close simply returns, which leaves the dialog running.
    if (puedeCerrar())
        QDialog::reject();
}
