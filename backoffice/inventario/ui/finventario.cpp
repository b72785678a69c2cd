/*
 * Runs the stock window: a list of balances per product, the entries and exits of the current
 * product below it, and the dialogs that change them. The panels' callbacks lead to the public
 * methods, which ask GestionInventario for the change and then read again what it touched. A move
 * in the stock list reaches cambioRenglon(), which loads both movement queries; m_gReginv holds
 * the product they were loaded for and is cleared to force a new load. A refusal comes back as a
 * Rechazo and keeps the dialog open, while a failed action is reported through EjecutaAccion.
 */
#include "backoffice/inventario/ui/finventario.h"

#include <algorithm>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/sys/clock.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/usuarios/ui/accusu.h"
#include "core/derechos/rightstree.h"
#include "core/catalogos/llaves.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "core/catalogos/ui/combolookup.h"
#include "backoffice/inventario/ui/alprodinvini.h"
#include "backoffice/inventario/ui/repoinv.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The rights that removing a product from stock needs (both, or a supervisor who has them).
const QStringList DERECHO_BORRAR_INVENTARIO { u"Especiales"_s, u"Cancelar Ventas"_s };

QString texto(const Fb::RecordSet &d, const QString &campo)
{
    return d.value(campo).toString();
}

} // namespace

TFInventario::TFInventario(QWidget *parent, const Services &services)
    : QWidget(parent)
    , m_services(services)
    , m_gestion(std::make_unique<GestionInventario>(*services.cataFIB, *services.datosFIB))
{
    setObjectName(u"FInventario"_s);
    setWindowTitle(u"Inventario de productos"_s);
    m_presentacion = PresentacionPreview(this, services);
    // Just whether someone approved is kept; who it was is dropped by has_value().
    m_autoriza
        = [this](const QStringList &derechos) { return AutorizaUsuario(m_services, derechos, this).has_value(); };
    Fb::Connection &cata = *services.cataFIB;
    Fb::Connection &datos = *services.datosFIB;

    m_qryProductos2 = NuevasConsultasProductos(this, cata).almacenables;
    // Entries, exits and balance of one moment per product, a page at a time; the descriptions
    // of the rows read only.
    m_qryInventario = new Fb::Dataset(datos, this);
    m_qryInventario->setObjectName(u"QryInventario"_s);
    ListaSaldos(*m_qryInventario, false);
    m_descripciones
        = DescripcionesDeLista(*this, services, *m_qryInventario, u"Des_Producto"_s, [this] { reabreInventario(); });
    // The two movement queries differ in their MOV code alone: 1 for entries, 2 for exits. Each
    // tuple carries the address of the member to fill, so the loop sets m_qryEnt and m_qrySal
    // themselves. The refresh statement finds its row by CLAVE, MOV and CONCEPTO, so the code
    // counts on a concept naming one movement within a product and kind.
    for (auto [d, mov, nombre] :
        { std::tuple { &m_qryEnt, u"1"_s, u"QryEntArt"_s }, { &m_qrySal, u"2"_s, u"QrySalArt"_s } }) {
        *d = NuevaConsulta(this, datos, nombre,
            u"Select * From MOV_INVENTARIO Where Clave = :O_Clave And Mov = '"_s + mov + u"' Order By Fecha Desc"_s);
        (*d)->setRefreshSql(
            u"Select * From MOV_INVENTARIO Where CLAVE = :CLAVE And MOV = :MOV And CONCEPTO = :CONCEPTO"_s);
        (*d)->setParam(u"O_Clave"_s, QString());
    }

    const auto q4 = FormatoCantidad(u",0.0000"_s);
    PanelCatalogo::Opciones opciones;
    opciones.datos = m_qryInventario;
    opciones.columnas
        = { { u"CLAVE"_s, u"Clave"_s }, { u"Des_Producto"_s, u"Producto"_s }, { u"SALDO"_s, u"Saldo"_s, q4, DERECHA },
              { u"ENTRADAS"_s, u"Entradas"_s, q4, DERECHA }, { u"SALIDAS"_s, u"Salidas"_s, q4, DERECHA } };
    opciones.busqueda = BusquedaCatalogo { u"Inventario De Productos [Buscar]"_s,
        u"Introduzca La Clave Del Producto A Buscar"_s, { { u"Clave"_s, u"CLAVE"_s } } };
    opciones.imprimir = true;
    opciones.queFallaLeer = u"No se pudo leer el inventario"_s;
    opciones.anchosDeLoVisible = true;
    m_panel = new PanelCatalogo(this, services, opciones);
    m_panel->setObjectName(u"panelInventario"_s);
    // This panel gets no modify callback. The figures of a stock row change through the movements
    // on the tabs below.
    m_panel->modificarButton()->hide();
    m_inicial = new QPushButton(u"Inventario Inicial"_s, m_panel);
    m_inicial->setObjectName(u"inicialButton"_s);
    m_panel->agregaBoton(m_inicial);
    m_panel->alAnadir = [this] { anadirProducto(); };
    m_panel->alBorrar = [this] { borrarProducto(); };
    m_panel->alRefrescar = [this] { reabreInventario(); };
    m_panel->alImprimir = [this] { imprimir(); };
    connect(m_inicial, &QPushButton::clicked, this, &TFInventario::inventarioInicial);

    m_pestanas = new QTabWidget(this);
    // Both movement panels are built alike. The callbacks capture tipo by value, since the loop
    // variable is gone by the time a button is pressed.
    for (TipoMovimiento tipo : { TipoMovimiento::Entrada, TipoMovimiento::Salida }) {
        PanelCatalogo::Opciones o;
        // Needs m_qryEnt and m_qrySal to exist already, as QryMovimientos() dereferences them.
        o.datos = &QryMovimientos(tipo);
        o.columnas = { { u"FECHA"_s, u"Fecha"_s,
                           [](const Fb::Value &v) { return v.isNull() ? QString() : Gui::textoFecha(v.toDate()); } }, { u"CONCEPTO"_s, u"Concepto"_s },
            { u"CANTIDAD"_s, u"Cantidad"_s, q4, DERECHA } };
        o.busqueda = BusquedaCatalogo { TextosDe(tipo).tituloBuscar, u"Introduzca el concepto a buscar"_s,
            { { u"Concepto"_s, u"CONCEPTO"_s } } };
        o.queFallaLeer = u"No se pudieron leer los movimientos"_s;
        auto *p = new PanelCatalogo(m_pestanas, services, o);
        p->alAnadir = [this, tipo] { anadirMovimiento(tipo); };
        p->alModificar = [this, tipo] { modificarMovimiento(tipo); };
        p->alBorrar = [this, tipo] { borrarMovimiento(tipo); };
        // The stock row is read again along with the movements, so that its balance and the rows
        // below it do not drift apart when another user has added a movement.
        p->alRefrescar = [this, tipo] {
            ReconsultaPosiciona(QryMovimientos(tipo));
            refrescaRenglon();
        };
        (tipo == TipoMovimiento::Entrada ? m_panelEnt : m_panelSal) = p;
        m_pestanas->addTab(p, tipo == TipoMovimiento::Entrada ? u"&Entradas"_s : u"&Salidas"_s);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel, 3);
    layout->addWidget(m_pestanas, 2);

    // Connected before the first open(). The direct call to cambioRenglon() after it covers a list
    // that opens without announcing a current row; if the signal has already loaded the movements,
    // that second call returns at once.
    connect(m_qryInventario, &Fb::RecordSet::currentChanged, this, [this] { cambioRenglon(); });
    EjecutaAccion(m_services, u"No se pudo leer el inventario"_s, [this] {
        m_qryInventario->open();
        cambioRenglon();
    });
}

TFInventario::~TFInventario() = default;

// Loads the entries and exits of the current stock product. It runs on each change of current row,
// so it does nothing while the product stays the same.
void TFInventario::cambioRenglon()
{
    // An absent value stands for no current row, which keeps it apart from a row whose key is
    // empty.
    const std::optional<QString> clave
        = m_qryInventario->recNo() >= 0 ? std::optional(texto(*m_qryInventario, u"CLAVE"_s)) : std::nullopt;
    // On the first call over an empty list both sides are absent and compare equal; the isOpen()
    // test is what still lets the movement queries open.
    if (clave == m_gReginv && m_qryEnt->isOpen())
        return;
    m_gReginv = clave;
    EjecutaAccion(m_services, u"No se pudieron leer los movimientos"_s, [&] {
        for (Fb::Dataset *d : { m_qryEnt, m_qrySal }) {
            // The parameter is changed between close() and open(), so the rows shown belong to the
            // key just set.
            d->close();
            d->setParam(u"O_Clave"_s, clave.value_or(QString()));
            d->open();
        }
    });
}

// Reads the whole stock list again and puts the cursor back on a product. The movements are then
// reloaded too, as the change that led here may have altered them.
void TFInventario::reabreInventario(const std::optional<QString> &clave)
{
    // Worked out before reopen(), which gives up the current row. A key passed in wins over the
    // current one; with neither, locate() is skipped.
    const QString buscada
        = clave.value_or(m_qryInventario->recNo() >= 0 ? texto(*m_qryInventario, u"CLAVE"_s) : QString());
    m_qryInventario->reopen();
    if (!buscada.isEmpty())
        m_qryInventario->locate(u"CLAVE"_s, { buscada }, false);
    // Without this, landing on the same product as before would make cambioRenglon() return early
    // and leave its old movements on screen.
    m_gReginv.reset();
    cambioRenglon();
}

// Reads one row instead of the list, so the position and the pages already read stay as they are.
// With no current row there is nothing to do.
void TFInventario::refrescaRenglon()
{
    if (m_qryInventario->recNo() >= 0)
        m_qryInventario->refreshRecord();
}

// Offers the stockable products in a dialog and adds the chosen one to stock. The lambdas capture
// locals by reference, which holds because the dialog runs and ends inside this method.
void TFInventario::anadirProducto()
{
    DialogoCatalogo d(this, m_services, u"Inventario de productos"_s, false);
    auto *combo = new ComboLookup(&d);
    combo->setObjectName(u"producto"_s);
    combo->setLista(m_qryProductos2, u"CLAVE"_s, u"DESCRIPCION"_s);
    // The button's callback reads the product list again and refills the combo, so changes made in
    // the catalog can be chosen without leaving the dialog.
    d.agrega(u"Producto"_s, combo, BotonCatalogos(&d, m_services, [this, combo] {
        EjecutaAccion(m_services, u"No se pudo leer la lista de productos"_s, [&] {
            m_qryProductos2->reopen();
            combo->llena();
        });
    }));
    std::optional<QString> agregado;
    // The result tells the dialog whether it may close. A refusal and a failed action both leave
    // cerrar false, so what was chosen stays there to be corrected.
    d.alAceptar = [&] {
        bool cerrar = false;
        EjecutaAccion(m_services, u"No se pudo añadir el producto al inventario"_s, [&] {
            // With nothing chosen the key goes on empty, and agregaProducto() decides on it like
            // on any other.
            const QString clave = combo->vacio() ? QString() : combo->keyValue().toString();
            if (const std::optional<Rechazo> r = m_gestion->agregaProducto(clave)) {
                d.rechaza(r->mensaje, combo);
                return;
            }
            // Set once the product has been accepted, so the reread below lands on it; after a
            // cancel it stays absent and the list returns to the row it was on.
            agregado = clave;
            cerrar = true;
        });
        return cerrar;
    };
    // The list is open just while the dialog needs it. If it can't be read, the dialog is not
    // shown at all.
    if (!EjecutaAccion(m_services, u"No se pudo leer la lista de productos"_s, [&] {
            m_qryProductos2->open();
            combo->llena();
        }))
        return;
    EjecutaSinCaptura(d, m_services);
    m_qryProductos2->close();
    EjecutaAccion(m_services, u"No se pudo leer el inventario"_s, [&] { reabreInventario(agregado); });
}

// Looks at the user's own rights first and asks for approval when they fall short. With no rights
// tree the user counts as lacking them, and with no approver set the answer is no.
bool TFInventario::autorizado(const QStringList &derechos)
{
    if (m_services.treeUsu
        && std::ranges::all_of(derechos, [this](const QString &d) { return TieneAcceso(*m_services.treeUsu, d); }))
        return true;
    return m_autoriza && m_autoriza(derechos);
}

void TFInventario::borrarProducto()
{
    // Kept in a local so that the question, the deletion and any error speak of the same product.
    const QString clave = texto(*m_qryInventario, u"CLAVE"_s);
    // Like the cash desk's cancellations: both rights, or a supervisor who has them.
    if (!autorizado(DERECHO_BORRAR_INVENTARIO)) {
        m_services.messages->information(u"Usted no esta autorizado a borrar productos del inventario"_s);
        return;
    }
    m_services.messages->setTitle(u"Inventario de productos [Borrar]"_s);
    const Gui::Button respuesta
        = m_services.messages->message(u"Desea borrar el producto "_s + clave + u" del inventario"_s,
            Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    m_services.messages->clearTitle();
    // Abort is the answer that deletes; any other leaves the stock alone.
    if (respuesta != Gui::Button::Abort)
        return;
    EjecutaAccion(
        m_services, u"No se pudo borrar el producto del inventario"_s, [&] { m_gestion->borraProducto(clave); },
        [this] { reabreInventario(); });
    // Runs after a failed deletion as well, so the list shows what the database holds.
    EjecutaAccion(m_services, u"No se pudo leer el inventario"_s, [this] { reabreInventario(); });
}

namespace {

/// The movement dialog of either kind, for adding or modifying.
struct CamposMovimiento
{
    // The dialog is the parent of these widgets, so the pointers are good as long as it lives.
    QLineEdit *concepto;
    QDateEdit *fecha;
    Gui::MoneyEdit *cantidad;
};

// Builds the fields for both uses. When adding, the concept is the dialog's key field, checked
// through setRevisaLlave(); when modifying it is an ordinary field, so a movement can be renamed.
CamposMovimiento camposMovimiento(DialogoCatalogo &d, bool modificar)
{
    CamposMovimiento c;
    c.concepto = new QLineEdit(&d);
    c.concepto->setObjectName(u"concepto"_s);
    c.concepto->setMaxLength(35);
    c.fecha = new QDateEdit(&d);
    c.fecha->setObjectName(u"fecha"_s);
    c.fecha->setCalendarPopup(true);
    Gui::preparaEdicionFecha(c.fecha);
    c.cantidad = new Gui::MoneyEdit(&d);
    c.cantidad->setObjectName(u"cantidad"_s);
    // Four decimals, like the quantity columns of this window's lists.
    c.cantidad->setDecimals(4);
    c.cantidad->setDisplayFormat(u",0.0000"_s);
    if (modificar)
        d.agrega(u"Concepto"_s, c.concepto);
    else
        d.agregaLlave(u"Concepto"_s, c.concepto);
    d.agrega(u"Fecha"_s, c.fecha);
    d.agrega(u"Cantidad"_s, c.cantidad);
    return c;
}

// Gives the widget a refusal points at: the quantity for Campo::Cantidad, the concept for every
// other value, the date included. The cast gives both branches of the conditional one type.
QWidget *campoDe(const CamposMovimiento &c, Campo campo)
{
    return campo == Campo::Cantidad ? static_cast<QWidget *>(c.cantidad) : c.concepto;
}

} // namespace

// Adds an entry or exit to the current product. The concept is checked when the key field is
// filled in and the whole movement again on accepting.
void TFInventario::anadirMovimiento(TipoMovimiento tipo)
{
    if (m_qryInventario->recNo() < 0)
        return;
    const QString clave = texto(*m_qryInventario, u"CLAVE"_s);
    DialogoCatalogo d(this, m_services, TextosDe(tipo).titulo, false);
    const CamposMovimiento c = camposMovimiento(d, false);
    // Today comes from the services' clock, the same source the program's other times use.
    c.fecha->setDate(m_services.clock->now().date());
    // True means the concept is free. A check that fails to run leaves libre false, so an
    // unchecked concept does not pass as a free one.
    d.setRevisaLlave([&] {
        bool libre = false;
        EjecutaAccion(m_services, u"No se pudo revisar el concepto"_s, [&] {
            if (const auto r = m_gestion->revisaConcepto(clave, tipo, c.concepto->text()))
                d.rechaza(r->mensaje, c.concepto);
            else
                libre = true;
        });
        return libre;
    });
    std::optional<QString> agregado;
    d.alAceptar = [&] {
        bool cerrar = false;
        EjecutaAccion(m_services, u"No se pudo añadir el movimiento"_s, [&] {
            if (const auto r
                = m_gestion->agregaMovimiento(clave, tipo, c.concepto->text(), c.fecha->date(), c.cantidad->value())) {
                d.rechaza(r->mensaje, campoDe(c, r->campo));
                return;
            }
            agregado = c.concepto->text();
            cerrar = true;
        });
        return cerrar;
    };
    EjecutaSinCaptura(d, m_services);
    // The dialog's result isn't looked at: after a cancel the movements are read again too, and
    // agregado alone decides whether to look for the new one. The stock row comes last, as its
    // totals depend on the movements.
    EjecutaAccion(m_services, u"No se pudieron leer los movimientos"_s, [&] {
        Fb::Dataset &q = QryMovimientos(tipo);
        q.reopen();
        if (agregado)
            q.locate(u"CONCEPTO"_s, { *agregado }, false);
        refrescaRenglon();
    });
}

// Changes a movement of the current product. The concept is part of its key and may itself be
// edited, so the old one is kept to find the row.
void TFInventario::modificarMovimiento(TipoMovimiento tipo)
{
    Fb::Dataset &q = QryMovimientos(tipo);
    if (q.recNo() < 0)
        return;
    const QString clave = texto(*m_qryInventario, u"CLAVE"_s);
    const QString anterior = texto(q, u"CONCEPTO"_s);
    DialogoCatalogo d(this, m_services, TextosDe(tipo).titulo, true);
    const CamposMovimiento c = camposMovimiento(d, true);
    c.concepto->setText(anterior);
    c.fecha->setDate(q.value(u"FECHA"_s).isNull() ? QDate() : q.value(u"FECHA"_s).toDate());
    // A null quantity is offered as zero with the field's four decimals.
    c.cantidad->setValue(q.value(u"CANTIDAD"_s).toDecimalOr(Fb::Decimal(0, 4)));
    d.alAceptar = [&] {
        bool cerrar = false;
        EjecutaAccion(m_services, u"No se pudo modificar el movimiento"_s, [&] {
            if (const auto r = m_gestion->modificaMovimiento(
                    clave, tipo, anterior, c.concepto->text(), c.fecha->date(), c.cantidad->value())) {
                d.rechaza(r->mensaje, campoDe(c, r->campo));
                return;
            }
            cerrar = true;
        });
        return cerrar;
    };
    // After a cancel nothing has changed, so the position is left untouched and nothing is read.
    if (EjecutaSinCaptura(d, m_services) != QDialog::Accepted)
        return;
    EjecutaAccion(m_services, u"No se pudieron leer los movimientos"_s, [&] {
        q.reopen();
        // Looks for the concept as now typed. If it was renamed from A to B, a search for A would
        // find nothing.
        q.locate(u"CONCEPTO"_s, { c.concepto->text() }, false);
        refrescaRenglon();
    });
}

void TFInventario::borrarMovimiento(TipoMovimiento tipo)
{
    Fb::Dataset &q = QryMovimientos(tipo);
    if (q.recNo() < 0)
        return;
    const QString clave = texto(*m_qryInventario, u"CLAVE"_s);
    // Copied before the question and the deletion, since the row it comes from is about to go.
    const QString concepto = texto(q, u"CONCEPTO"_s);
    m_services.messages->setTitle(TextosDe(tipo).tituloBorrar);
    const Gui::Button respuesta = m_services.messages->message(
        TextosDe(tipo).preguntaBorrar + concepto, Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    m_services.messages->clearTitle();
    if (respuesta != Gui::Button::Abort)
        return;
    EjecutaAccion(
        m_services, u"No se pudo borrar el movimiento"_s, [&] { m_gestion->borraMovimiento(clave, tipo, concepto); });
    // Done whether or not the deletion worked; the stock row follows because its totals take in
    // the movement.
    EjecutaAccion(m_services, u"No se pudieron leer los movimientos"_s, [&] {
        ReabrePosiciona(q);
        refrescaRenglon();
    });
}

// Opens the initial stock dialog over this window and then reads the list again whatever its
// outcome. With no products in stock there is nothing to set.
void TFInventario::inventarioInicial()
{
    if (m_qryInventario->recordCount() == 0)
        return;
    {
        // The inner block destroys the dialog before the stock list is read again.
        TFAlprodinvini d(*this);
        d.exec();
    }
    EjecutaAccion(m_services, u"No se pudo leer el inventario"_s, [this] { reabreInventario(); });
}

void TFInventario::imprimir()
{
    if (m_qryInventario->recordCount() == 0)
        return;
    // The report dialog is given the window itself, through whose accessors it can reach the
    // queries, the services and the presentation.
    TFRepoinv d(*this);
    EjecutaSinCaptura(d, m_services);
}
