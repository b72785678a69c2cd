/*
 * Runs the physical inventory window: a list of inventories, the product lines of the current one,
 * and a code reader that records scans as lines. A change of row reaches cambioRenglon(), which
 * loads the lines of its CONSE and remembers that number in m_gReginv. Changes go through
 * GestionInvFisico and are followed by a reread of the rows concerned. The FLG of the current
 * inventory rules what may be done: lines, scans and the realization need INV_ALTA, while
 * modifying and cancelling ask GestionInvFisico for a refusal first.
 */
#include "backoffice/inventario/ui/finvfisico.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/catalogos/llaves.h"
#include "core/rutinas/rutinas.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "core/catalogos/ui/combolookup.h"
#include "backoffice/inventario/reportesinventario.h"
#include "backoffice/inventario/ui/ocupado.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A null gives an empty cell. In the format MM is the month and mm the minutes, so 5 March 2024 at
// 14:07:09 reads 05/03/2024 14:07:09.
QString fechaHora(const Fb::Value &v)
{
    return v.isNull() ? QString() : v.toDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

} // namespace

TFInvfisico::TFInvfisico(QWidget *parent, const Services &services, std::unique_ptr<Input::BufferTimer> timer)
    : QWidget(parent)
    , m_services(services)
    , m_gestion(std::make_unique<GestionInvFisico>(*services.cataFIB, *services.datosFIB))
{
    setObjectName(u"FInvfisico"_s);
    setWindowTitle(u"Inventario fisico de productos"_s);
    m_presentacion = PresentacionPreview(this, services);
    Fb::Connection &cata = *services.cataFIB;
    Fb::Connection &datos = *services.datosFIB;
    m_qryProductos2 = NuevasConsultasProductos(this, cata).almacenables;
    // Descending, so the highest number comes first.
    m_qryInvFisico = NuevaConsulta(this, datos, u"QryInv_Fisico"_s, u"Select * From Inv_Fisico Order By Conse Desc"_s);
    m_qryInvFisico->setRefreshSql(u"Select * From INV_FISICO Where CONSE = :CONSE"_s);
    m_qryPart = NuevaConsulta(
        this, datos, u"QryPart_Inv_Fisico"_s, u"Select * From Part_Inv_Fisico Where Conse = :O_Conse Order By Clave"_s);
    m_qryPart->setRefreshSql(u"Select * From PART_INV_FISICO Where CONSE = :CONSE And CLAVE = :CLAVE"_s);
    // Zero is also what cambioRenglon() uses when there is no current inventory.
    m_qryPart->setParam(u"O_Conse"_s, 0);
    // The descriptions of the inventory's lines only, read with them, not the whole catalog.
    m_descripciones
        = DescripcionesDeLista(*this, services, *m_qryPart, u"Des_Producto"_s, [this] { reabreLineas(); });

    const auto q3 = FormatoCantidad(u",0.000"_s);
    PanelCatalogo::Opciones o;
    o.datos = m_qryInvFisico;
    // FLG is stored as a number and shown as text; a null is treated as 0, as flg() does.
    o.columnas = { { u"CONSE"_s, u"Consecutivo"_s, {}, DERECHA }, { u"FECHA_HORA"_s, u"Fecha/Hora"_s, fechaHora },
        { u"RESPONSABLE"_s, u"Responsable"_s }, { u"CANTIDAD"_s, u"Cantidad"_s, q3, DERECHA },
        { u"INVENTARIO"_s, u"Inventario"_s, q3, DERECHA }, { u"SALDO"_s, u"Saldo"_s, q3, DERECHA },
        { u"FLG"_s, u"Estado"_s, [](const Fb::Value &v) { return TextoEstadoInvFisico(int(v.toIntOr(0))); } } };
    o.busqueda = BusquedaCatalogo { u"Inventario fisico de productos [Buscar]"_s,
        u"Introduzca el consecutivo ó el responsable del inventario fisico a buscar"_s,
        { { u"Buscar x consecutivo"_s, u"CONSE"_s, true }, { u"Buscar x responsable"_s, u"RESPONSABLE"_s } } };
    o.imprimir = true;
    o.queFallaLeer = u"No se pudieron leer los inventarios fisicos"_s;
    m_panel = new PanelCatalogo(this, services, o);
    m_panel->setObjectName(u"panelInventarios"_s);
    // Inventories are cancelled here rather than deleted, so the panel's delete button gives way
    // to the two added below.
    m_panel->borrarButton()->hide();
    m_cancelar = new QPushButton(u"Cancelar"_s, m_panel);
    m_cancelar->setObjectName(u"cancelarInventarioButton"_s);
    m_realizar = new QPushButton(u"Realizar"_s, m_panel);
    m_realizar->setObjectName(u"realizarButton"_s);
    m_panel->agregaBoton(m_cancelar);
    m_panel->agregaBoton(m_realizar);
    m_panel->alAnadir = [this] { anadir(); };
    m_panel->alModificar = [this] { modificar(); };
    m_panel->alRefrescar = [this] { reabre(); };
    connect(m_cancelar, &QPushButton::clicked, this, &TFInvfisico::cancelar);
    connect(m_realizar, &QPushButton::clicked, this, &TFInvfisico::realizar);
    m_panel->alImprimir = [this] { imprimir(); };

    PanelCatalogo::Opciones l;
    l.datos = m_qryPart;
    l.columnas = { { u"CLAVE"_s, u"Clave"_s }, { u"Des_Producto"_s, u"Producto"_s },
        { u"CANTIDAD"_s, u"Cantidad"_s, q3, DERECHA }, { u"INVENTARIO"_s, u"Inventario"_s, q3, DERECHA },
        { u"SALDO"_s, u"Saldo"_s, q3, DERECHA } };
    l.busqueda = BusquedaCatalogo { u"Productos de inventario fisico [Buscar]"_s,
        u"Introduzca la clave ó el producto a buscar"_s,
        { { u"Buscar x clave"_s, u"CLAVE"_s }, { u"Buscar x producto"_s, u"Des_Producto"_s } } };
    l.queFallaLeer = u"No se pudieron leer los productos del inventario fisico"_s;
    m_panelLineas = new PanelCatalogo(this, services, l);
    m_panelLineas->setObjectName(u"panelLineas"_s);
    m_panelLineas->alAnadir = [this] { anadirLinea(); };
    m_panelLineas->alModificar = [this] { modificarLinea(); };
    m_panelLineas->alBorrar = [this] { borrarLinea(); };
    // The inventory's row carries its own CANTIDAD, INVENTARIO and SALDO, so it is read again
    // together with the lines.
    m_panelLineas->alRefrescar = [this] {
        ReconsultaPosiciona(*m_qryPart);
        if (m_qryInvFisico->recNo() >= 0)
            m_qryInvFisico->refreshRecord();
    };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel, 1);
    layout->addWidget(m_panelLineas, 1);

    connect(m_qryInvFisico, &Fb::RecordSet::currentChanged, this, [this] { cambioRenglon(); });
    // A refreshed row stays current but may come back with another FLG, and the state of the
    // realize button depends on it.
    connect(m_qryInvFisico, &Fb::RecordSet::rowChanged, this, [this] { cambioRenglon(); });
    EjecutaAccion(m_services, u"No se pudieron leer los inventarios fisicos"_s, [this] {
        m_qryInvFisico->open();
        // Loads the lines even if open() announced no current row; when they are already loaded it
        // returns early.
        cambioRenglon();
    });

    // Only keys typed into this window: another child window of the program may be in front.
    m_lector = std::make_unique<LectorCodigos>(
        services.teclado, std::move(timer), this,
        [this] {
            // There is no focus widget while another program is in front. The window itself is
            // tested apart because isAncestorOf() is false for the widget itself; it is also false
            // across windows, so keys typed in a dialog opened from here don't count.
            const QWidget *foco = QApplication::focusWidget();
            return foco != nullptr && (foco == this || isAncestorOf(foco));
        },
        [this](const QString &codigo) { codigoLeido(codigo); });
    // After the panels' own filters, so it sees the keys first.
    m_panel->grid()->installEventFilter(this);
    m_panelLineas->grid()->installEventFilter(this);
}

// Watches the grids of both panels. With characters waiting in the reader's buffer, Return and the
// keypad's Enter stop here; other keys, and Enter with an empty buffer, go on to the grid.
bool TFInvfisico::eventFilter(QObject *watched, QEvent *event)
{
    // The Enter that ends a scan is the reader's, not the grid's "modify".
    if (event->type() == QEvent::KeyPress && m_lector && !m_lector->captura().buffer().isEmpty()) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

TFInvfisico::~TFInvfisico() = default;

// The number of the current inventory, or nothing when no row is current.
std::optional<int> TFInvfisico::conse() const
{
    if (m_qryInvFisico->recNo() < 0)
        return std::nullopt;
    return int(m_qryInvFisico->value(u"CONSE"_s).toIntOr(0));
}

// Gives 0 both for no current row and for a null FLG. The methods that change an inventory
// therefore test conse() before they rely on it.
int TFInvfisico::flg() const
{
    return m_qryInvFisico->recNo() < 0 ? 0 : int(m_qryInvFisico->value(u"FLG"_s).toIntOr(0));
}

// Brings the window into line with the current inventory. It serves both a move to another row and
// a refresh of the same one.
void TFInvfisico::cambioRenglon()
{
    // Comes before the early return: a refreshed inventory keeps its number, yet its state may
    // have changed.
    m_realizar->setEnabled(flg() == INV_ALTA);
    const std::optional<int> actual = conse();
    // Over an empty list the first call finds both numbers absent, hence equal; the lines are
    // still opened because their query isn't open yet.
    if (actual == m_gReginv && m_qryPart->isOpen())
        return;
    m_gReginv = actual;
    EjecutaAccion(m_services, u"No se pudieron leer los productos del inventario fisico"_s, [&] {
        m_qryPart->close();
        m_qryPart->setParam(u"O_Conse"_s, actual.value_or(0));
        m_qryPart->open();
    });
}

// Reads the inventories again and returns to the one given, or to the current one when none is.
void TFInvfisico::reabre(std::optional<int> numero)
{
    // Must happen before reopen(), after which the current row may be another.
    if (!numero)
        numero = conse();
    m_qryInvFisico->reopen();
    if (numero)
        m_qryInvFisico->locate(u"CONSE"_s, { *numero });
    // Forgetting the number makes cambioRenglon() read the lines again even when the same
    // inventory is current, as after a realization.
    m_gReginv.reset();
    cambioRenglon();
}

// Reads the lines of the current inventory again and moves to the product given, if there is one.
void TFInvfisico::reabreLineas(const std::optional<QString> &clave)
{
    // Reading the lines again reads their descriptions again: a product given to the catalog
    // after the window opened shows.
    m_qryPart->reopen();
    if (clave)
        m_qryPart->locate(u"CLAVE"_s, { *clave });
    // Changing lines changes the inventory's totals, which are in the upper list; one row is
    // enough.
    if (m_qryInvFisico->recNo() >= 0)
        m_qryInvFisico->refreshRecord();
    // The refreshed row may show that the inventory has meanwhile left INV_ALTA.
    m_realizar->setEnabled(flg() == INV_ALTA);
}

// Creates an inventory from a responsible person's name and the time. Its lines are added later
// from the lower panel or by scanning.
void TFInvfisico::anadir()
{
    DialogoCatalogo d(this, m_services, u"Inventario fisico de productos"_s, false);
    // The time is taken once, when the dialog opens. Opened at 10:00 and accepted at 10:05, the
    // inventory is created with 10:00, the time shown.
    const QDateTime abierto = m_services.clock->now();
    auto *momento = new QLabel(abierto.toString(u"dd/MM/yyyy HH:mm:ss"_s), &d);
    auto *responsable = new QLineEdit(&d);
    responsable->setObjectName(u"responsable"_s);
    responsable->setMaxLength(60);
    d.agrega(u"Fecha/hora"_s, momento);
    d.agrega(u"Responsable"_s, responsable);
    std::optional<int> nuevo;
    d.alAceptar = [&] {
        EjecutaAccion(m_services, u"No se pudo añadir el inventario fisico"_s, [&] {
            // The result holds either a refusal or the new number. get_if() gives null for a
            // number, so the std::get() below can't throw.
            const auto r = m_gestion->nuevo(responsable->text(), abierto);
            if (const auto *rechazo = std::get_if<Rechazo>(&r)) {
                d.rechaza(rechazo->mensaje, responsable);
                return;
            }
            nuevo = std::get<int>(r);
            m_services.messages->information(u"Su numero de inventario es "_s + QString::number(*nuevo));
        });
        // The number doubles as the sign of success: a refusal or a failure leaves it absent and
        // the dialog open.
        return nuevo.has_value();
    };
    EjecutaSinCaptura(d, m_services);
    EjecutaAccion(m_services, u"No se pudieron leer los inventarios fisicos"_s, [&] { reabre(nuevo); });
}

// Changes the responsible person of the current inventory; its date is shown as plain text and
// cannot be edited.
void TFInvfisico::modificar()
{
    const std::optional<int> n = conse();
    if (!n)
        return;
    // Asked before the dialog is built, so nobody fills in a change that would be turned down.
    if (const auto r = GestionInvFisico::rechazoModificar(*n, flg())) {
        m_services.messages->information(r->mensaje);
        return;
    }
    DialogoCatalogo d(this, m_services, u"Inventario fisico de productos"_s, true);
    d.agrega(u"Fecha/hora"_s, new QLabel(fechaHora(m_qryInvFisico->value(u"FECHA_HORA"_s)), &d));
    auto *responsable = new QLineEdit(&d);
    responsable->setObjectName(u"responsable"_s);
    responsable->setMaxLength(60);
    responsable->setText(m_qryInvFisico->value(u"RESPONSABLE"_s).toString());
    d.agrega(u"Responsable"_s, responsable);
    d.alAceptar = [&] {
        bool hecho = false;
        EjecutaAccion(m_services, u"No se pudo modificar el inventario fisico"_s, [&] {
            // Once it accepts, cambiaResponsable() gets the state again and may still refuse, with
            // the message shown at the field.
            if (const auto r = m_gestion->cambiaResponsable(*n, flg(), responsable->text())) {
                d.rechaza(r->mensaje, responsable);
                return;
            }
            hecho = true;
        });
        return hecho;
    };
    EjecutaSinCaptura(d, m_services);
    // The number does not change, so neither does the row's place in the list, and refreshing it
    // alone is enough.
    EjecutaAccion(
        m_services, u"No se pudieron leer los inventarios fisicos"_s, [&] { m_qryInvFisico->refreshRecord(); });
}

// Cancels the current inventory after a refusal check and a question. The row stays in the list
// and is found again by its number.
void TFInvfisico::cancelar()
{
    const std::optional<int> n = conse();
    if (!n)
        return;
    if (const auto r = GestionInvFisico::rechazoCancelar(*n, flg())) {
        m_services.messages->information(r->mensaje);
        return;
    }
    m_services.messages->setTitle(u"Inventario fisico de productos [Cancelar]"_s);
    const Gui::Button respuesta
        = m_services.messages->message(u"Desea cancelar el inventario fisico de productos "_s + QString::number(*n),
            Gui::Icon::Confirmation, { Gui::Button::No, Gui::Button::Cancel });
    m_services.messages->clearTitle();
    // Here Cancel is the answer that goes ahead and No the one that backs out, unlike the deletion
    // questions, where Cancel backs out.
    if (respuesta != Gui::Button::Cancel)
        return;
    EjecutaAccion(m_services, u"No se pudo cancelar el inventario fisico"_s, [&] { m_gestion->cancela(*n); });
    EjecutaAccion(m_services, u"No se pudieron leer los inventarios fisicos"_s, [&] { reabre(n); });
}

// Prints the current inventory. The report and its lines are read from the database by number, not
// taken from the lists on screen.
void TFInvfisico::imprimir()
{
    const std::optional<int> n = conse();
    if (!n)
        return;
    EjecutaAccion(m_services, u"No se pudo imprimir el inventario fisico"_s, [&] {
        std::unique_ptr<Print::Report> r = ReporteInvFisico(*m_services.datosFIB, *n);
        const Fb::RowSet lineas = LineasInvFisico(*m_services.cataFIB, *m_services.datosFIB, *n);
        const QString empresa = m_services.cataFIB->selectValue(u"Select EMPRESA_SIS From Parametros"_s).toString();
        // The lambda is stored inside the report, so it keeps a plain pointer to it: the report is
        // alive whenever its header is printed, and r remains the sole owner. The company name is
        // copied in.
        r->pageHeader.beforePrint = [p = r.get(), empresa](Print::BandContext &) { p->company = empresa; };
        r->printedAt = m_services.clock->now();
        // The lines are passed by reference and go away with this block, so they must be consumed
        // during the call. A false from the callback ends the delivery.
        m_presentacion(*r, [&lineas](const Fb::RowCallback &cb) {
            for (int i = 0; i < lineas.size(); ++i)
                if (!cb(Fb::RowView(lineas.columns(), lineas.row(i))))
                    return;
        });
    });
}

// Realizes the current inventory and tells how it went. The state is tested here too, although the
// button is disabled outside INV_ALTA.
void TFInvfisico::realizar()
{
    const std::optional<int> n = conse();
    if (!n || flg() != INV_ALTA)
        return;
    // Kept outside the action so that a refusal, which is a normal result, can be told apart from
    // a failure.
    std::optional<Rechazo> rechazo;
    const bool hecho = EjecutaAccion(m_services, u"No se pudo realizar el inventario fisico"_s, [&] {
        // No input reaches the program until the realization has committed or rolled back.
        Ocupado ocupado(this);
        // The progress figures are ignored; each report of progress is used to call
        // Ocupado::deja().
        rechazo = m_gestion->realiza(*n, m_services.clock->now(), [](int, int) { Ocupado::deja(); });
    });
    // There are three outcomes: a refusal shows its message, a completed run shows the success
    // text, and with hecho false nothing is added here, as EjecutaAccion has handled the failure.
    if (hecho && rechazo)
        m_services.messages->information(rechazo->mensaje);
    else if (hecho)
        m_services.messages->information(
            u"La realización del inventario fisico de productos "_s + QString::number(*n) + u" fue exitoso"_s);
    // Read again in all three cases. A changed FLG then reaches the list and disables the realize
    // button.
    EjecutaAccion(m_services, u"No se pudieron leer los inventarios fisicos"_s, [&] { reabre(n); });
}

namespace {

// The widgets belong to the dialog, so these pointers must not be used after it is gone.
struct CamposLinea
{
    ComboLookup *producto;
    Gui::MoneyEdit *cantidad;
};

// Builds the product and quantity fields for adding and modifying a line. The combo stays empty
// until the caller opens the list and calls llena(). When adding, the product is the dialog's key
// and gets checked; when modifying it is an ordinary field.
CamposLinea camposLinea(DialogoCatalogo &d, Fb::Dataset &lista, bool modificar)
{
    CamposLinea c;
    c.producto = new ComboLookup(&d);
    c.producto->setObjectName(u"producto"_s);
    c.producto->setLista(&lista, u"CLAVE"_s, u"DESCRIPCION"_s);
    c.cantidad = new Gui::MoneyEdit(&d);
    c.cantidad->setObjectName(u"cantidad"_s);
    // Three decimals, like the quantity columns of this window.
    c.cantidad->setDecimals(3);
    c.cantidad->setDisplayFormat(u",0.000"_s);
    // The combo's pointer is copied because c is a local that ends with this function, while the
    // button is pressed later. The dialog and the list are captured by reference and have to
    // outlive the button.
    QToolButton *catalogos = BotonCatalogos(&d, d.services(), [&lista, combo = c.producto, &d] {
        EjecutaAccion(d.services(), u"No se pudo leer la lista de productos"_s, [&] {
            lista.reopen();
            combo->llena();
        });
    });
    if (modificar)
        d.agrega(u"Articulo"_s, c.producto, catalogos);
    else
        d.agregaLlave(u"Producto"_s, c.producto, catalogos);
    d.agrega(u"Cantidad"_s, c.cantidad);
    return c;
}

} // namespace

// Adds a product line to the current inventory, checking the product as soon as the key field is
// filled in and the whole line on accepting.
void TFInvfisico::anadirLinea()
{
    const std::optional<int> n = conse();
    if (!n || flg() != INV_ALTA)
        return;
    DialogoCatalogo d(this, m_services, u"Productos de inventario fisico"_s, false);
    const CamposLinea c = camposLinea(d, *m_qryProductos2, false);
    // Asks the combo anew on each call, so the key check and the acceptance both see the product
    // chosen at that moment.
    const auto clave = [&] { return c.producto->vacio() ? QString() : c.producto->keyValue().toString(); };
    d.setRevisaLlave([&] {
        bool libre = false;
        EjecutaAccion(m_services, u"No se pudo revisar el producto"_s, [&] {
            // If the check can't be run, libre stays false and the product is not taken as free.
            if (const auto r = m_gestion->revisaLinea(*n, clave()))
                d.rechaza(r->mensaje, c.producto);
            else
                libre = true;
        });
        return libre;
    });
    std::optional<QString> agregado;
    d.alAceptar = [&] {
        EjecutaAccion(m_services, u"No se pudo añadir el producto al inventario fisico"_s, [&] {
            if (const auto r = m_gestion->agregaLinea(*n, clave(), c.cantidad->value())) {
                // A refusal about the quantity points at that field and any other at the product.
                d.rechaza(r->mensaje, r->campo == Campo::Cantidad ? static_cast<QWidget *>(c.cantidad) : c.producto);
                return;
            }
            agregado = clave();
        });
        return agregado.has_value();
    };
    // The products are read before the dialog appears. On failure the method ends without showing
    // it.
    if (!EjecutaAccion(m_services, u"No se pudo leer la lista de productos"_s, [&] {
            m_qryProductos2->open();
            c.producto->llena();
        }))
        return;
    EjecutaSinCaptura(d, m_services);
    m_qryProductos2->close();
    // After a cancel agregado is absent: the lines are read again, but no product is looked for.
    EjecutaAccion(
        m_services, u"No se pudieron leer los productos del inventario fisico"_s, [&] { reabreLineas(agregado); });
}

// Changes the product, the quantity or both in the current line. It needs a current line besides
// an inventory in INV_ALTA.
void TFInvfisico::modificarLinea()
{
    const std::optional<int> n = conse();
    if (!n || flg() != INV_ALTA || m_qryPart->recNo() < 0)
        return;
    // The line is found by its old product, since the combo may hold a different one by the time
    // the dialog is accepted.
    const QString anterior = m_qryPart->value(u"CLAVE"_s).toString();
    DialogoCatalogo d(this, m_services, u"Productos de inventario fisico"_s, true);
    const CamposLinea c = camposLinea(d, *m_qryProductos2, true);
    std::optional<QString> nueva;
    d.alAceptar = [&] {
        EjecutaAccion(m_services, u"No se pudo modificar el producto del inventario fisico"_s, [&] {
            const QString clave = c.producto->vacio() ? QString() : c.producto->keyValue().toString();
            if (const auto r = m_gestion->modificaLinea(*n, anterior, clave, c.cantidad->value())) {
                d.rechaza(r->mensaje, r->campo == Campo::Cantidad ? static_cast<QWidget *>(c.cantidad) : c.producto);
                return;
            }
            nueva = clave;
        });
        return nueva.has_value();
    };
    if (!EjecutaAccion(m_services, u"No se pudo leer la lista de productos"_s, [&] {
            m_qryProductos2->open();
            c.producto->llena();
            // Set after llena(), once the combo holds the products among which the key is to be
            // shown.
            c.producto->setKeyValue(anterior);
            // A null quantity is offered as zero with three decimals.
            c.cantidad->setValue(m_qryPart->value(u"CANTIDAD"_s).toDecimalOr(Fb::Decimal(0, 3)));
        }))
        return;
    EjecutaSinCaptura(d, m_services);
    m_qryProductos2->close();
    EjecutaAccion(
        m_services, u"No se pudieron leer los productos del inventario fisico"_s, [&] { reabreLineas(nueva); });
}

void TFInvfisico::borrarLinea()
{
    const std::optional<int> n = conse();
    if (!n || flg() != INV_ALTA || m_qryPart->recNo() < 0)
        return;
    // The question shows the product's description, but the deletion goes by the key, copied here
    // while the line is still current.
    const QString clave = m_qryPart->value(u"CLAVE"_s).toString();
    m_services.messages->setTitle(u"Productos de inventario fisico [Borrar]"_s);
    const Gui::Button respuesta
        = m_services.messages->message(u"Desea borrar el producto "_s + m_qryPart->value(u"Des_Producto"_s).toString(),
            Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    m_services.messages->clearTitle();
    if (respuesta != Gui::Button::Abort)
        return;
    EjecutaAccion(m_services, u"No se pudo borrar el producto del inventario fisico"_s,
        [&] { m_gestion->borraLinea(*n, clave); });
    // Reads the lines and the inventory's totals again, after a failed deletion too. No key is
    // passed because the product's line should be gone.
    EjecutaAccion(m_services, u"No se pudieron leer los productos del inventario fisico"_s, [&] { reabreLineas(); });
}

// Receives each code the reader completes and records it in the current inventory through
// escanea(), with no dialog in between.
void TFInvfisico::codigoLeido(const QString &codigo)
{
    const std::optional<int> n = conse();
    // A cancelled or realized inventory takes no scans.
    if (!n || flg() != INV_ALTA)
        return;
    std::optional<QString> clave;
    EjecutaAccion(m_services, u"No se pudo registrar el código leído"_s, [&] {
        const ResultadoEscaneoInventario r = m_gestion->escanea(*n, codigo);
        // A message means the scan is only reported: clave stays absent and the lines are not read
        // again.
        if (!r.mensaje.isEmpty()) {
            m_services.messages->information(r.mensaje);
            return;
        }
        clave = r.clave;
    });
    // Moves to the scanned product's line, so whoever is counting sees the row the scan went to.
    if (clave)
        EjecutaAccion(
            m_services, u"No se pudieron leer los productos del inventario fisico"_s, [&] { reabreLineas(clave); });
}
