/*
 * Runs the dialog that adds a product line to a sale or changes an existing one, and supplies its
 * default rights prompt. Choosing a product looks up its promotion and fixes m_precio, the unit
 * price from which the labels and the written line are both computed. Edits to product, quantity
 * or discount end in recalcula, which only refreshes the labels. The accept button runs escribe,
 * which checks the input, writes the line and leaves the result for conseEscrito and ventaCerrada.
 * The combo box mirrors QryProductos2 row by row, so that dataset has to be open before
 * construction and keep its order while the dialog lives.
 */
#include "tables/consumo/ui/lineaconsumo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/rutinas/cantidades.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "platform/ui/combobusqueda.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "tables/mesas/datosmesas.h"

using namespace Qt::Literals::StringLiterals;

Autorizacion AutorizacionDe(const Services &services)
{
    // Services is captured by copy, so the returned function keeps no reference to the argument.
    return [services](
               const QStringList &derechos, QWidget *parent) { return AutorizaUsuario(services, derechos, parent); };
}

namespace {

// Needs both the parent right and the named one. With no rights tree the answer is false, which
// sends escribe to the supervisor prompt.
bool Tiene(const Services &services, const QString &derecho)
{
    return services.treeUsu && TieneAcceso(*services.treeUsu, u"Especiales"_s)
        && TieneAcceso(*services.treeUsu, derecho);
}

/// Enter in the product box with something typed in it (a reader's code, a name) settles the
/// product and goes to the quantity instead of pressing the default button with no quantity.
class EnterACantidad final : public QObject
{
public:
    // Parented to the combo box, which therefore deletes the filter with itself; the caller's bare
    // new needs no owner.
    EnterACantidad(QComboBox *producto, QWidget *cantidad)
        : QObject(producto)
        , m_producto(producto)
        , m_cantidad(cantidad)
    {
        producto->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_producto || event->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // Enter in an empty box is let through as usual, so it can still reach the default button,
        // and escribe then asks for a product.
        if ((tecla != Qt::Key_Return && tecla != Qt::Key_Enter) || m_producto->currentText().trimmed().isEmpty())
            return false;
        // Leaving the box settles the product it names.
        m_cantidad->setFocus(Qt::TabFocusReason);
        // Swallowing the key keeps it from going on to the dialog, where it would press the
        // default button.
        return true;
    }

private:
    QComboBox *m_producto;
    QWidget *m_cantidad;
};

} // namespace

// The presence of conse decides between modifying and adding, here and again in escribe. An empty
// autoriza is replaced by the station's own prompt, so m_autoriza can be called without a test.
TFAlconsumo::TFAlconsumo(QWidget *parent, DatosMesas &datos, int folio, std::optional<int> conse, Autorizacion autoriza)
    : QDialog(parent)
    , m_datos(datos)
    , m_folio(folio)
    , m_conse(conse)
    , m_autoriza(autoriza ? std::move(autoriza) : AutorizacionDe(datos.services()))
{
    const bool modifica = conse.has_value();
    const bool bar = datos.lado() == DatosMesas::Lado::Bar;
    setWindowTitle(modifica ? u"Consumo [Modificar]"_s : u"Consumo [Añadir]"_s);
    setObjectName(modifica ? u"TFMoconsumo"_s : u"TFAlconsumo"_s);

    m_producto = new QComboBox(this);
    m_producto->setObjectName(u"productoCombo"_s);
    m_producto->setMaxVisibleItems(7);
    Fb::Dataset &productos = m_datos.QryProductos2;
    // Combo row i has to stay dataset row i: the search below returns a dataset row as a combo
    // index, and productoElegido uses the index as record number. Sorting or filtering the items
    // would price the wrong product. A closed dataset just leaves the list empty.
    for (int i = 0; productos.isOpen() && i < productos.recordCount(); ++i)
        m_producto->addItem(
            productos.valueAt(i, u"DESCRIPCION"_s).toString(), productos.valueAt(i, u"CLAVE"_s).toString());
    // Typed or read by a reader into the box: its description, its key or its bar code.
    Gui::preparaBusqueda(m_producto, [this](const QString &texto) {
        // The key matches in either case, the bar code only exactly. The first matching row wins,
        // and -1 means that neither matched.
        const Fb::Dataset &lista = m_datos.QryProductos2;
        for (int i = 0; lista.isOpen() && i < lista.recordCount(); ++i) {
            if (lista.valueAt(i, u"CLAVE"_s).toString().trimmed().compare(texto, Qt::CaseInsensitive) == 0
                || lista.valueAt(i, u"CODIGO"_s).toString().trimmed() == texto)
                return i;
        }
        return -1;
    });
    // Adding items to an empty combo box selects the first one; clearing that makes the user
    // choose, since escribe refuses index -1.
    m_producto->setCurrentIndex(-1);

    const LocaleFormat locale = LocaleFormat::system();
    m_cantidad = new Gui::MoneyEdit(this);
    m_cantidad->setObjectName(u"cantidadEdit"_s);
    m_cantidad->setDecimals(decimales());
    m_cantidad->setDisplayFormat(decimales() > 0 ? u",0.00"_s : u",0"_s);
    auto *arriba = new QToolButton(this);
    arriba->setArrowType(Qt::UpArrow);
    arriba->setObjectName(u"masButton"_s);
    auto *abajo = new QToolButton(this);
    abajo->setArrowType(Qt::DownArrow);
    abajo->setObjectName(u"menosButton"_s);
    // The arrows are for the mouse: Tab goes from the quantity to the discount.
    arriba->setFocusPolicy(Qt::NoFocus);
    abajo->setFocusPolicy(Qt::NoFocus);
    m_descuento = new Gui::MoneyEdit(this);
    m_descuento->setObjectName(u"descuentoEdit"_s);
    m_descuento->setDecimals(2);
    m_descuento->setDisplayFormat(u",0.00 %"_s);
    m_descuento->setMaximum(Fb::Decimal::fromInt(100));
    m_precioLabel = new QLabel(this);
    m_precioLabel->setObjectName(u"precioLabel"_s);
    m_totalLabel = new QLabel(this);
    m_totalLabel->setObjectName(u"totalLabel"_s);
    m_dtosLabel = new QLabel(this);
    m_dtosLabel->setObjectName(u"dtosLabel"_s);

    auto *cantidadFila = new QHBoxLayout;
    cantidadFila->addWidget(m_cantidad);
    cantidadFila->addWidget(arriba);
    cantidadFila->addWidget(abajo);
    auto *forma = new QFormLayout;
    forma->addRow(u"Producto"_s, m_producto);
    forma->addRow(u"Cantidad"_s, cantidadFila);
    forma->addRow(u"Precio"_s, m_precioLabel);
    forma->addRow(u"Descuento"_s, m_descuento);
    forma->addRow(u"Total"_s, m_totalLabel);
    forma->addRow(QString(), m_dtosLabel);

    m_acepta = new QPushButton(modifica ? u"&Modificar"_s : u"&Añadir"_s, this);
    m_acepta->setObjectName(u"aceptaButton"_s);
    m_acepta->setDefault(true);
    auto *cancela = new QPushButton(modifica ? u"&Cancelar"_s : (bar ? u"&Salir"_s : u"Cancelar"_s), this);
    cancela->setObjectName(u"cancelaButton"_s);
    // Without this the button would become the default one on taking focus, and Enter would
    // cancel.
    cancela->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_acepta);
    botones->addWidget(cancela);
    auto *todo = new QVBoxLayout(this);
    todo->addLayout(forma);
    todo->addLayout(botones);

    new EnterACantidad(m_producto, m_cantidad);
    // Connected once the list is filled and the fields exist, because productoElegido uses
    // m_descuento, but before the line is loaded below, whose setCurrentIndex relies on this
    // signal to get its price.
    connect(m_producto, &QComboBox::currentIndexChanged, this, [this] { productoElegido(); });
    connect(m_cantidad, &QLineEdit::textChanged, this, [this] { recalcula(); });
    connect(m_descuento, &QLineEdit::textChanged, this, [this] { recalcula(); });
    connect(arriba, &QToolButton::clicked, this,
        [this] { m_cantidad->setValue(m_cantidad->value() + Fb::Decimal::fromInt(1)); });
    connect(abajo, &QToolButton::clicked, this, [this] {
        // The arrow never takes the quantity below zero: 1.5 goes to 0.5 and stays there, 1 goes
        // to 0.
        if (m_cantidad->value() >= Fb::Decimal::fromInt(1))
            m_cantidad->setValue(m_cantidad->value() - Fb::Decimal::fromInt(1));
    });
    connect(m_acepta, &QPushButton::clicked, this, [this] { escribe(); });
    connect(cancela, &QPushButton::clicked, this, &QDialog::reject);

    if (modifica) {
        // The line is priced again now; its old discount is not carried over.
        const Fb::RowSet linea = m_datos.services().datosFIB->select(
            u"Select CVE_PROD, CANTIDAD From Part_Ventas Where FOLIO = :F And CONSE = :C"_s,
            { { u"F"_s, folio }, { u"C"_s, *conse } });
        if (!linea.isEmpty()) {
            // A product no longer in the list gives -1, which leaves the box without a selection,
            // and escribe then asks for one.
            m_producto->setCurrentIndex(m_producto->findData(linea.value(0, u"CVE_PROD"_s).toString()));
            m_cantidad->setValue(linea.value(0, u"CANTIDAD"_s).toDecimalOr(Fb::money(0)));
        }
    }
    // Fills the labels when no signal has done so, as when adding, where nothing has been selected
    // yet.
    recalcula();
}

TFAlconsumo::~TFAlconsumo() = default;

// Zero, meaning whole quantities, unless the screen works with decimals and the program values are
// loaded.
int TFAlconsumo::decimales() const
{
    const ProgramValues *v = m_datos.services().values;
    return m_datos.conDecimales() && v ? v->gNumDecimales : 0;
}

// Sets the unit price from the catalogue price and the promotion in force. Losing the selection
// (index -1) keeps the last price, since escribe will not write without a product.
void TFAlconsumo::productoElegido()
{
    const int i = m_producto->currentIndex();
    if (i < 0)
        return;
    const QString clave = m_producto->itemData(i).toString();
    Fb::Dataset &productos = m_datos.QryProductos2;
    // Moves the current record of a dataset shared with the screen, so that value() below reads
    // the chosen row.
    productos.setRecNo(i);
    const Fb::Decimal catalogo = productos.value(u"PRECIO"_s).toMoneyOr(Fb::money(0));
    // A promotion of the product chosen before may have locked the field.
    m_descuento->setEnabled(true);
    EjecutaAccion(m_datos.services(), u"No se pudo consultar la promoción del producto"_s, [&] {
        const Promocion p = BuscaPromocion(*m_datos.services().cataFIB, clave, *m_datos.services().clock);
        m_precio = PrecioPromocion(catalogo, p);
        if (p.tipo == Promocion::Tipo::Descuento) {
            m_descuento->setValue(p.porcentaje);
            // The disabled state is also a signal to escribe: a discount set by a promotion needs
            // no right, one typed by the user does.
            m_descuento->setEnabled(false);
        }
    });
    recalcula();
}

PrecioLinea TFAlconsumo::precioActual() const
{
    return PrecioMostrado(m_precio, m_cantidad->value(), m_descuento->value(), decimales());
}

void TFAlconsumo::recalcula()
{
    const PrecioLinea l = precioActual();
    m_precioLabel->setText(m_datos.muestraImporte(Fb::Value(l.precio)));
    m_totalLabel->setText(m_datos.muestraImporte(Fb::Value(l.total)));
    m_dtosLabel->setText(m_datos.muestraImporte(Fb::Value(l.dtos)));
}

// The checks run in order, and the first to fail returns with the dialog open and nothing written.
// Only a completed write accepts; a closed sale rejects.
void TFAlconsumo::escribe()
{
    const Services &services = m_datos.services();
    Gui::MessageService &mensajes = *services.messages;
    // The supervisor prompt is the last operand, so it appears only for a discount above zero, in
    // an unlocked field, from a user without the right.
    if (m_descuento->value() > Fb::money(0) && m_descuento->isEnabled() && !Tiene(services, u"Aplicar Descuentos"_s)
        && !m_autoriza({ u"Especiales"_s, u"Aplicar Descuentos"_s }, this)) {
        mensajes.information(u"Usted no esta autorizado a aplicar descuentos"_s);
        m_descuento->setFocus();
        return;
    }
    if (m_producto->isEnabled() && (m_producto->currentIndex() < 0 || m_producto->currentText().trimmed().isEmpty())) {
        mensajes.information(u"Seleccione el producto"_s);
        m_producto->setFocus();
        return;
    }
    if (!NumerosTecleadosValidos(this, mensajes))
        return;
    const CantidadRevisada cantidad = RevisaCantidad(m_cantidad->value(),
        ReglaCantidadVenta(u"Introduzca la cantidad de producto"_s), LocaleFormat::system(), m_precio);
    if (!cantidad.aceptada()) {
        mensajes.information(cantidad.mensaje);
        m_cantidad->setFocus();
        return;
    }
    LineaProducto linea;
    linea.cveProd = m_producto->currentData().toString();
    linea.cantidad = cantidad.cantidad;
    // Priced on the reviewed quantity, the same one stored in the line, so that amount and
    // quantity agree.
    linea.precio = PrecioMostrado(m_precio, cantidad.cantidad, m_descuento->value(), decimales());
    const QDate hoy = services.clock->now().date();
    // Two flags tell two outcomes apart: corrio is false when the action itself failed, escrito is
    // false when it ran but wrote no line because the sale was closed.
    bool escrito = false;
    const bool corrio = EjecutaAccion(
        services, m_conse ? u"No se pudo modificar el consumo"_s : u"No se pudo añadir el consumo"_s, [&] {
            if (m_conse) {
                escrito = ModificaLineaProducto(*services.cataFIB, *services.datosFIB, m_folio, *m_conse, linea, hoy);
                if (escrito)
                    m_escrito = m_conse;
            } else {
                m_escrito = AgregaLineaProducto(*services.cataFIB, *services.datosFIB, m_folio, linea, hoy);
                escrito = m_escrito.has_value();
            }
        });
    // The dialog stays open with the input intact, so the user can try again.
    if (!corrio)
        return;
    if (!escrito) {
        // Set before reject so that the caller, which sees the same result as for a cancel, can
        // ask ventaCerrada which of the two happened.
        m_cerrada = true;
        mensajes.information(MensajeFolioCerrado(m_folio));
        reject();
        return;
    }
    accept();
}
