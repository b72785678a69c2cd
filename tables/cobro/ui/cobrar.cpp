/*
 * Runs the modal charge of one waiting sale, from reading it to printing its tickets. The
 * constructor reads the sale and the lists, then choosing a customer fills the screen's FP with
 * one row per form of payment. A change of tip or of customer ends in evaluaCobro, which refreshes
 * the figures and enables the charge button when the payments match what is due. cobrar copies the
 * screen into a Cobro, hands it to Cobra and acts on the outcome. FP and the queries belong to the
 * DatosMesas shared with the calling screen, so the destructor drops the callbacks registered
 * there and closes FP.
 */
#include "tables/cobro/ui/cobrar.h"

#include <algorithm>

#include <QDateTime>
#include <QHeaderView>
#include <QStandardItemModel>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/error.h"
#include "platform/fb/tablemodel.h"
#include "platform/sys/clock.h"
#include "platform/text/moneyformat.h"
#include "platform/ui/combobusqueda.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "tables/cobro/ui/cobrar_p.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/cobro/descuento.h"
#include "tables/ticket/ui/imprimeticket.h"

#include "ui_cobrar.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// These positions must follow the column list given to Fb::TableModel in the constructor;
// PagosProxy and the focus on a refused payment rely on them.
constexpr int COL_FORMA = 0;
constexpr int COL_IMPORTE = 1;
constexpr int COL_OBS = 2;

const QString FORMAS_TODAS = u"Select * From Formas_Pago Order By Forma_De_Pago"_s;
// Used for a customer whose DIAS_CREDITO is below 1: the form with key 3 is then never read, so no
// payment row is made for it.
const QString FORMAS_SIN_CREDITO = u"Select * From Formas_Pago Where Clave <> 3 Order By Forma_De_Pago"_s;

// Falls back to 2 places when the services carry no station values.
int numDecimales(const Services &services)
{
    return services.values ? services.values->gNumDecimales : 2;
}

// The station's own mask wins. Without one, a mask is built from the system locale, with "S" when
// amounts have decimals and "N" when the station uses 0 places.
QString formatoMoneda(const Services &services)
{
    if (services.values && !services.values->gFormatoMoneda.isEmpty())
        return services.values->gFormatoMoneda;
    return MascaraMoneda(numDecimales(services) > 0 ? u"S"_s : u"N"_s, LocaleFormat::system());
}

/// Clears the screen's gAlta however the filling of the payment rows ends.
class LiberaAlta
{
public:
    explicit LiberaAlta(DatosMesas &datos)
        : m_datos(datos)
    {
    }
    // Runs on a normal return and on an exception alike, so a failed read or post cannot leave
    // gAlta set for the rest of the screen.
    ~LiberaAlta() { m_datos.gAlta = false; }
    // A copy would clear gAlta when it died, while the filling was still going on.
    LiberaAlta(const LiberaAlta &) = delete;
    LiberaAlta &operator=(const LiberaAlta &) = delete;

private:
    DatosMesas &m_datos;
};

} // namespace

VistaPagos::VistaPagos(QWidget *parent)
    : QTableView(parent)
{
}

// cobrar calls this first because the button can be triggered with a cell editor still open, and
// the text in that editor has not reached FP yet. It lives in a subclass because state(),
// commitData() and closeEditor() are protected in the view.
bool VistaPagos::confirmaEdicion()
{
    if (state() != QAbstractItemView::EditingState)
        return false;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return false;
    // The commit must come before the close: it sends the editor's text through
    // PagosProxy::setData, and closing alone would drop it. NoHint keeps the view from opening an
    // editor on a neighbouring cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

PagosProxy::PagosProxy(int columnaImporte, int columnaObs, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_importe(columnaImporte)
    , m_obs(columnaObs)
{
}

// Takes the edit flag off the observation cell of a row whose form does not ask for one. With
// pideObs unset the source model's flags pass unchanged.
Qt::ItemFlags PagosProxy::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.column() == m_obs && pideObs && !pideObs(index.row()))
        f &= ~Qt::ItemIsEditable;
    return f;
}

// Gives the cell editor a plain number in place of the display text, so that what setData later
// parses holds no currency symbol. Other roles and columns come from the source model.
QVariant PagosProxy::data(const QModelIndex &index, int role) const
{
    if (role == Qt::EditRole && index.column() == m_importe && importe) {
        // The amount as typed: the station's decimal point, no symbol and no grouping.
        return Text::formatMask(
            importe(index.row()), Text::maskWithPlaces(QString(), decimales), LocaleFormat::system());
    }
    return QIdentityProxyModel::data(index, role);
}

// Turns the typed text into a number before the source model sees it. An emptied cell counts as 0,
// so clearing an amount is a valid edit; text that is not a number returns false and the row keeps
// its amount.
bool PagosProxy::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && index.column() == m_importe) {
        const QString texto = value.toString().trimmed();
        const std::optional<Fb::Decimal> numero
            = texto.isEmpty() ? Fb::money(0) : TextoANumero(texto, true, LocaleFormat::system());
        if (!numero)
            return false;
        if (!QIdentityProxyModel::setData(index, numero->toString(), role))
            return false;
        // Told after the source model has accepted the amount, so a refused entry does not count
        // as typed by the cashier.
        if (tecleado)
            tecleado(index.row());
        return true;
    }
    return QIdentityProxyModel::setData(index, value, role);
}

// Builds the screen in a fixed order: widgets and models, then connections, then the sale. The
// reading comes last because it sets values whose signals must already reach propinaCambio and the
// other handlers. A failure leaves m_valido false, and cobra then never shows the dialog.
TFCobrar::TFCobrar(QWidget *parent, DatosMesas &datos, int folio, std::function<void()> muestraCatalogos)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFCobrar>())
    , m_datos(datos)
    , m_services(datos.services())
    , m_folio(folio)
    , m_muestraCatalogos(muestraCatalogos ? std::move(muestraCatalogos) : datos.services().muestraCatalogos)
    , m_clientes(new QStandardItemModel(this))
    , m_meseros(new QStandardItemModel(this))
{
    m_ui->setupUi(this);
    // Key and name. The columns must exist before the name column is chosen: the list's view
    // ignores a column its model lacks, stays on the key and opens as an empty sliver.
    m_clientes->setColumnCount(2);
    m_meseros->setColumnCount(2);
    m_ui->clienteComboBox->setModel(m_clientes);
    m_ui->clienteComboBox->setModelColumn(1);
    m_ui->clienteComboBox->setMaxVisibleItems(7);
    m_ui->meseroComboBox->setModel(m_meseros);
    m_ui->meseroComboBox->setModelColumn(1);
    m_ui->meseroComboBox->setMaxVisibleItems(7);
    // Both are searched by name as typed; the list opens on at most 7 names.
    Gui::preparaBusqueda(m_ui->clienteComboBox);
    Gui::preparaBusqueda(m_ui->meseroComboBox);
    // Stays off until evaluaCobro finds that the payments match.
    m_ui->cobrarButton->setEnabled(false);
    m_ui->catalogosButton->setVisible(static_cast<bool>(m_muestraCatalogos));

    for (Gui::MoneyEdit *e : { m_ui->propinaEdit, m_ui->efectivoEdit }) {
        e->setDecimals(numDecimales(m_services));
        e->setDisplayFormat(formatoMoneda(m_services));
    }
    m_ui->porcentajeEdit->setDecimals(2);
    m_ui->porcentajeEdit->setDisplayFormat(u",0.00 %"_s);
    m_ui->porcentajeEdit->setMaximum(Fb::Decimal::fromInt(100));
    m_ui->porcentajeEdit->setAllowNegative(false);
    m_ui->propinaEdit->setAllowNegative(false);

    const auto importe = [this](const Fb::Value &v) { return m_datos.muestraImporte(v); };
    m_pagos = new Fb::TableModel(&m_datos.FP,
        { { u"Des_FP"_s, u"Forma de pago"_s },
            { u"Importe"_s, u"Importe"_s, importe, Qt::AlignRight | Qt::AlignVCenter, true },
            { u"Obs"_s, u"Observación"_s, {}, Qt::AlignLeft | Qt::AlignVCenter, true } },
        this);
    auto *proxy = new PagosProxy(COL_IMPORTE, COL_OBS, this);
    // The row is checked against recordCount because FP is closed and refilled while this model is
    // alive; a row outside it asks for no observation, and the amount below reads as 0.
    proxy->pideObs = [this](int fila) {
        return fila >= 0 && fila < m_datos.FP.recordCount() && m_datos.FP.valueAt(fila, u"Req_Obs"_s).isFlagSet();
    };
    proxy->importe = [this](int fila) {
        return fila >= 0 && fila < m_datos.FP.recordCount()
            ? m_datos.FP.valueAt(fila, u"Importe"_s).toDecimalOr(Fb::money(0))
            : Fb::money(0);
    };
    proxy->decimales = numDecimales(m_services);
    // Typing in the cash row ends its automatic following of the amount due, see
    // sigueFilaEfectivo. Amounts typed in other rows do not set the flag.
    proxy->tecleado = [this](int fila) {
        if (m_datos.FP.valueAt(fila, u"FP"_s).toIntOr(0) == FP_EFECTIVO)
            m_filaEfectivoTecleada = true;
    };
    proxy->setSourceModel(m_pagos);
    m_ui->pagosTableView->setModel(proxy);
    m_ui->pagosTableView->setColumnWidth(COL_FORMA, 180);
    m_ui->pagosTableView->horizontalHeader()->setStretchLastSection(true);
    m_ui->pagosTableView->verticalHeader()->hide();
    connect(m_pagos, &Fb::TableModel::writeFailed, this,
        [this](const QString &mensaje) { m_services.messages->information(mensaje); });

    // The lists are read again after the catalog dialog returns, so a customer or waiter just
    // added there can be chosen at once.
    connect(m_ui->catalogosButton, &QToolButton::clicked, this, [this] {
        if (m_muestraCatalogos)
            m_muestraCatalogos();
        EjecutaAccion(m_services, u"No se pudieron leer los clientes y meseros"_s, [this] { leeListas(); });
    });
    // Refilling the list or choosing by key blocks this signal, so the payment rows are not
    // touched midway through either.
    connect(m_ui->clienteComboBox, &QComboBox::currentIndexChanged, this, [this] {
        EjecutaAccion(m_services, u"No se pudieron leer las formas de pago"_s, [this] { clienteElegido(); });
    });
    // textEdited reacts to the cashier's keys alone, while the tip below uses textChanged, so a
    // tip computed from the percentage also runs propinaCambio.
    connect(m_ui->porcentajeEdit, &QLineEdit::textEdited, this, [this] { porcentajeCambio(); });
    connect(m_ui->propinaEdit, &QLineEdit::textChanged, this, [this] { propinaCambio(); });
    connect(m_ui->efectivoEdit, &QLineEdit::textChanged, this, [this] { efectivoCambio(); });
    // From the cashier's first key on, the amount handed over is theirs, not the cash part due.
    connect(m_ui->efectivoEdit, &QLineEdit::textEdited, this, [this] { m_efectivoTecleado = true; });
    connect(m_ui->cobrarButton, &QPushButton::clicked, this, &TFCobrar::cobrar);
    connect(m_ui->noCobrarButton, &QPushButton::clicked, this, &QDialog::reject);

    // A sale that is no longer waiting ends the lambda with a plain return, which EjecutaAccion
    // counts as success. This flag carries that case out, so that the message is shown and
    // m_valido put back to false afterwards.
    bool noEsta = false;
    m_valido = EjecutaAccion(m_services, u"No se pudo leer la venta por cobrar"_s, [&] {
        Fb::Dataset &ventas = m_datos.QryVentas2;
        // The sale as it is now, not as the caller's list read it: the charge is guarded on it.
        if (!ventas.isOpen())
            ventas.open();
        else if (m_datos.tieneVenta(m_folio, DatosMesas::Ventas::PorCobrar))
            m_datos.refrescaVenta(m_folio, DatosMesas::Ventas::PorCobrar);
        else
            ventas.reopen();
        if (!m_datos.tieneVenta(m_folio, DatosMesas::Ventas::PorCobrar)
            || m_datos.venta(m_folio, u"FLG"_s, DatosMesas::Ventas::PorCobrar).toIntOr(0) != 1) {
            noEsta = true;
            return;
        }
        if (!m_datos.QryParametros.isOpen())
            m_datos.QryParametros.open();
        // Registered before any payment row is filled, so the screen's data can ask for the
        // current tip and have the charge evaluated again while it handles FP. Both callbacks
        // capture this and are removed in the destructor.
        m_datos.setCobro(
            m_folio, [this] { return propina(); }, [this](bool) { evaluaCobro(); });
        m_total = m_datos.venta(m_folio, u"TOTAL"_s, DatosMesas::Ventas::PorCobrar).toMoneyOr(Fb::money(0));
        const Fb::Decimal propinaVenta
            = m_datos.venta(m_folio, u"PROPINA"_s, DatosMesas::Ventas::PorCobrar).toMoneyOr(Fb::money(0));
        leeListas();
        // A waiter already on the sale stays; otherwise the first of the list, to be changed.
        const int mesero
            = static_cast<int>(m_datos.venta(m_folio, u"MESERO"_s, DatosMesas::Ventas::PorCobrar).toIntOr(0));
        // Starts on row 0, or -1 for an empty list. For a sale with waiter 7 and the keys 3, 7, 9
        // the loop ends on row 1; for a sale with waiter 0 the loop does not run and row 0 stays.
        int filaMesero = m_meseros->rowCount() > 0 ? 0 : -1;
        for (int i = 0; mesero >= 1 && i < m_meseros->rowCount(); ++i) {
            if (clave(m_meseros, i) == mesero)
                filaMesero = i;
        }
        m_ui->meseroComboBox->setCurrentIndex(filaMesero);
        m_ui->meseroComboBox->setEnabled(mesero < 1);
        m_ui->subtotalLabel->setText(m_datos.muestraImporte(m_total));
        m_ui->propinaEdit->setValue(propinaVenta);
        m_ui->personasSpinBox->setValue(
            static_cast<int>(m_datos.venta(m_folio, u"PERSONAS"_s, DatosMesas::Ventas::PorCobrar).toIntOr(0)));
        // Closing FP sends clienteElegido down its first-fill branch, so rows left from an earlier
        // sale are not reused. m_total and the tip must be set by now, since the cash row starts
        // from their sum.
        m_datos.FP.close();
        eligeCliente(0);
        // Called directly because a tip equal to what the edit already held changes no text and
        // sends no signal, which would leave the total label unfilled.
        propinaCambio();
    });
    if (noEsta) {
        // Charged, cancelled or joined at another station since the caller looked.
        m_services.messages->information(MensajeFolioCobrado(m_folio));
        m_valido = false;
    }
}

// The callbacks hold this dialog, so they are removed before its widgets are destroyed. The list
// of forms gets its full query back, since the last customer may have left it without the credit
// form.
TFCobrar::~TFCobrar()
{
    m_datos.setCobro(0, {}, {});
    m_datos.gAlta = false;
    m_datos.FP.close();
    m_datos.QryMeseros.close();
    m_datos.QryClientes.close();
    m_datos.QryFormas_Pago.close();
    m_datos.QryFormas_Pago.setSelectSql(FORMAS_TODAS);
}

// Blocks until the dialog closes. An invalid dialog has already told the user why in its
// constructor, so it returns false without another message. alCobrar can be set after construction
// because no charge happens before exec.
bool TFCobrar::cobra(QWidget *parent, DatosMesas &datos, int folio, std::function<void()> muestraCatalogos,
    std::function<void()> alCobrar)
{
    TFCobrar dialogo(parent, datos, folio, std::move(muestraCatalogos));
    if (!dialogo.valido())
        return false;
    dialogo.setAlCobrar(std::move(alCobrar));
    dialogo.exec();
    return dialogo.cobrado();
}

// Returns -1 for "no row", so an empty selection never matches a list key that is zero or higher.
int TFCobrar::clave(const QStandardItemModel *modelo, int fila) const
{
    return fila < 0 ? -1 : modelo->item(fila, 0)->text().toInt();
}

// Reads customers and waiters again while keeping the choice by key, not by row: if key 5 was on
// row 2 and a new name now sorts before it, the choice moves to row 3. A key that is gone leaves
// the box with no choice, and cobrar then asks for one.
void TFCobrar::leeListas()
{
    const auto llena = [](QStandardItemModel *modelo, Fb::Dataset &ds, QComboBox *combo) {
        const int elegido = combo->currentIndex() >= 0 ? modelo->item(combo->currentIndex(), 0)->text().toInt() : -1;
        // Emptying and refilling the box would otherwise report index changes and run
        // clienteElegido on a half-filled list.
        const QSignalBlocker quieto(combo);
        ds.isOpen() ? ds.reopen() : ds.open();
        // Rows only: the two columns stay, so an open list never sees a model without columns.
        modelo->setRowCount(0);
        int posicion = -1;
        for (int i = 0; i < ds.recordCount(); ++i) {
            const int k = static_cast<int>(ds.valueAt(i, u"CLAVE"_s).toInt());
            modelo->appendRow(
                { new QStandardItem(QString::number(k)), new QStandardItem(ds.valueAt(i, u"NOMBRE"_s).toString()) });
            if (k == elegido)
                posicion = i;
        }
        combo->setCurrentIndex(posicion);
    };
    llena(m_clientes, m_datos.QryClientes, m_ui->clienteComboBox);
    llena(m_meseros, m_datos.QryMeseros, m_ui->meseroComboBox);
}

// The signal is blocked and clienteElegido called by hand, so it runs exactly once even when the
// customer was already the current one. An unknown key leaves the choice as it was.
void TFCobrar::eligeCliente(int claveCliente)
{
    for (int i = 0; i < m_clientes->rowCount(); ++i) {
        if (clave(m_clientes, i) == claveCliente) {
            const QSignalBlocker quieto(m_ui->clienteComboBox);
            m_ui->clienteComboBox->setCurrentIndex(i);
        }
    }
    EjecutaAccion(m_services, u"No se pudieron leer las formas de pago"_s, [this] { clienteElegido(); });
}

// Adapts the points label, the forms of payment and the FP rows to the chosen customer. The first
// call creates the rows; later ones touch the credit row alone, so amounts already typed for other
// forms survive a change of customer.
void TFCobrar::clienteElegido()
{
    const int fila = m_ui->clienteComboBox->currentIndex();
    if (fila < 0)
        return;
    Fb::Dataset &clientes = m_datos.QryClientes;
    // Relies on leeListas adding the names in the query's record order, so that the row in the box
    // is also the record number.
    clientes.setRecNo(fila);
    m_ui->puntosLabel->setText(clientes.value(u"PUNTOS"_s).toMoneyOr(Fb::money(0)).rescaled(2).toString());
    const bool credito = clientes.value(u"DIAS_CREDITO"_s).toIntOr(0) >= 1;
    Fb::Dataset &formas = m_datos.QryFormas_Pago;
    formas.setSelectSql(credito ? FORMAS_TODAS : FORMAS_SIN_CREDITO);
    formas.isOpen() ? formas.reopen() : formas.open();

    Fb::MemTable &fp = m_datos.FP;
    // gAlta marks that rows are being filled by code. The guard clears it when the function ends,
    // which is after the evaluaCobro call below.
    m_datos.gAlta = true;
    const LiberaAlta alta(m_datos);
    if (fp.isActive()) {
        // Goes from the last row to the first, as removing a row shifts the ones after it. The
        // credit row is then added afresh at 0 when the customer has credit, so an amount typed on
        // credit for the previous customer is not carried over.
        for (int i = fp.recordCount() - 1; i >= 0; --i) {
            if (fp.valueAt(i, u"FP"_s).toIntOr(0) == FP_CREDITO) {
                fp.setRecNo(i);
                fp.remove();
            }
        }
        if (credito) {
            fp.append();
            fp.setValue(u"FP"_s, FP_CREDITO);
            fp.setValue(u"Importe"_s, Fb::money(0));
            fp.post();
        }
    } else {
        fp.open();
        const Fb::Decimal debido = m_total + propina();
        for (int i = 0; i < formas.recordCount(); ++i) {
            const int forma = static_cast<int>(formas.valueAt(i, u"CLAVE"_s).toInt());
            fp.append();
            fp.setValue(u"FP"_s, forma);
            // Puts the whole amount due in cash and 0 in the rest: a total of 250 with a tip of 25
            // starts as cash 275, card 0. Nothing due, or less, starts cash at 0.
            fp.setValue(u"Importe"_s, forma == FP_EFECTIVO && debido > Fb::money(0) ? debido : Fb::money(0));
            fp.post();
        }
        if (!fp.isEmpty())
            fp.first();
    }
    evaluaCobro();
}

Fb::Decimal TFCobrar::propina() const
{
    return m_ui->propinaEdit->value();
}

// Setting the tip fires its textChanged, which runs propinaCambio. For a total of 333.33 and 15 %
// the product is 49.9995, so the tip becomes 50.00.
void TFCobrar::porcentajeCambio()
{
    m_ui->propinaEdit->setValue(PropinaDePorcentaje(m_total, m_ui->porcentajeEdit->value()));
}

// The cash row is brought up to date before the evaluation, which would otherwise compare the new
// amount due with the old payments.
void TFCobrar::propinaCambio()
{
    m_ui->totalLabel->setText(m_datos.muestraImporte(m_total + propina()));
    sigueFilaEfectivo();
    evaluaCobro();
}

// Example: total 200 and a tip raised from 20 to 30 move the cash row from 220 to 230. Once
// another form holds an amount, or the cash row was typed, the split is the cashier's and nothing
// changes. A row still in edit is left alone too, so this post does not cut into it.
void TFCobrar::sigueFilaEfectivo()
{
    // Where cash is the one form of payment, its row is the amount due until the cashier types
    // into it, as the cash edit is: one cash amount on the screen.
    Fb::MemTable &fp = m_datos.FP;
    if (m_filaEfectivoTecleada || !fp.isActive() || fp.isEditing())
        return;
    int fila = -1;
    for (int i = 0; i < fp.recordCount(); ++i) {
        if (fp.valueAt(i, u"FP"_s).toIntOr(0) == FP_EFECTIVO)
            fila = i;
        else if (!fp.valueAt(i, u"Importe"_s).toDecimalOr(Fb::money(0)).isZero())
            return;
    }
    // An amount due below zero is written as 0. An equal amount is not posted again.
    const Fb::Decimal debido = std::max(m_total + propina(), Fb::money(0));
    if (fila < 0 || fp.valueAt(fila, u"Importe"_s).toDecimalOr(Fb::money(0)) == debido)
        return;
    // Writing needs the cash row as current record; the cashier's own row is restored afterwards.
    const int actual = fp.recNo();
    fp.setRecNo(fila);
    fp.setValue(u"Importe"_s, debido);
    fp.post();
    if (actual >= 0 && actual < fp.recordCount())
        fp.setRecNo(actual);
}

// With FP closed the payments count as an empty list, which lets the cash figures be worked out
// before the rows exist.
Fb::Decimal TFCobrar::efectivoDebido() const
{
    const std::vector<PagoCobro> pagos = m_datos.FP.isActive() ? PagosDe(m_datos.FP) : std::vector<PagoCobro>();
    return EfectivoDebido(m_total, propina(), pagos, m_datos.conDecimales());
}

void TFCobrar::efectivoCambio()
{
    m_ui->cambioLabel->setText(m_datos.muestraImporte(Cambio(m_ui->efectivoEdit->value(), efectivoDebido())));
}

// The one place that decides whether the charge button is on: FP must be open, its amounts must
// match total plus tip, and no charge may be running or done.
void TFCobrar::evaluaCobro()
{
    Fb::Decimal pagado = Fb::money(0);
    for (const PagoCobro &p : PagosDe(m_datos.FP))
        pagado += p.importe;
    m_ui->pagadoLabel->setText(m_datos.muestraImporte(pagado));
    // Until the cashier types the cash handed over, it is the cash part due, so the change
    // shown is 0 and never the part paid by card or on credit.
    if (!m_efectivoTecleado)
        m_ui->efectivoEdit->setValue(efectivoDebido());
    // Needed besides the edit's own signal: when the cashier typed the cash, the part due can
    // change while that edit stays the same, and the change label must still follow.
    efectivoCambio();
    const bool cuadra = m_datos.FP.isActive() && PagosCuadran(m_datos.FP, m_total, propina(), m_datos.conDecimales());
    m_ui->cobrarButton->setEnabled(cuadra && !m_cobrando && !m_cobrado);
}

// Charges in stages: pending edits, customer and waiter, then the write. A click that finds an
// unfinished amount just posts it and stops, so the cashier sees the new figures before charging.
// The flags m_cobrando and m_cobrado keep a second call from charging twice.
void TFCobrar::cobrar()
{
    if (m_cobrando || m_cobrado)
        return;
    Gui::MessageService &mensajes = *m_services.messages;
    Fb::MemTable &fp = m_datos.FP;
    if (m_ui->pagosTableView->confirmaEdicion()) {
        // An amount was still in the grid's editor: it is posted, and its post decides whether
        // the next click charges.
        return;
    }
    if (fp.isEditing()) {
        // A pending amount is posted first; its post decides whether the next click charges.
        fp.post();
        return;
    }
    if (m_ui->clienteComboBox->currentIndex() < 0 || m_ui->clienteComboBox->currentText().isEmpty()) {
        mensajes.information(u"Seleccione el cliente"_s);
        m_ui->clienteComboBox->setFocus();
        return;
    }
    if (m_ui->meseroComboBox->currentIndex() < 0 || m_ui->meseroComboBox->currentText().isEmpty()) {
        mensajes.information(u"Seleccione el mesero"_s);
        // The box is disabled when the sale came with a waiter, and a disabled widget cannot take
        // the focus.
        if (m_ui->meseroComboBox->isEnabled())
            m_ui->meseroComboBox->setFocus();
        return;
    }
    Cobro cobro;
    cobro.folio = m_folio;
    // The total the cashier saw travels with the charge; when the sale no longer has it, the
    // outcome is TotalCambiado and the new total comes back in hecho.
    cobro.totalMostrado = m_total;
    cobro.cliente = clave(m_clientes, m_ui->clienteComboBox->currentIndex());
    cobro.mesero = clave(m_meseros, m_ui->meseroComboBox->currentIndex());
    cobro.propina = propina();
    cobro.personas = m_ui->personasSpinBox->value();
    cobro.pagos = PagosDe(fp);

    m_cobrando = true;
    m_ui->cobrarButton->setEnabled(false);
    CobroHecho hecho;
    const bool corrio
        = EjecutaAccion(m_services, u"No se pudo cobrar la venta"_s, [&] { hecho = Cobra(m_services, cobro); });
    // Cleared before any evaluaCobro call, which keeps the button off while this flag is set.
    m_cobrando = false;
    if (!corrio) {
        evaluaCobro();
        return;
    }
    switch (hecho.resultado) {
    case ResultadoCobro::Cobrado: break;
    case ResultadoCobro::TotalCambiado:
        // The sale is shown again with the total it has now; the payments are to be checked.
        mensajes.information(MensajeCobro(cobro, hecho));
        EjecutaAccion(m_services, u"No se pudo leer la venta por cobrar"_s,
            [this] { m_datos.refrescaVenta(m_folio, DatosMesas::Ventas::PorCobrar); });
        // m_total must change before propinaCambio, which recomputes the total label, the cash row
        // and the button from it. The dialog stays open, so the cashier confirms the new amount
        // with another click.
        m_total = hecho.totalActual;
        m_ui->subtotalLabel->setText(m_datos.muestraImporte(m_total));
        m_ui->efectivoEdit->setValue(m_total + propina());
        propinaCambio();
        return;
    case ResultadoCobro::YaCobrado:
        mensajes.information(MensajeCobro(cobro, hecho));
        EjecutaAccion(m_services, u"No se pudo leer la venta por cobrar"_s, [this] { m_datos.QryVentas2.reopen(); });
        // Nothing is left to charge here, so the dialog closes and cobra returns false.
        reject();
        return;
    default: {
        mensajes.information(MensajeCobro(cobro, hecho));
        // A row number of 0 or more names the payment at fault, so its amount is selected for
        // correction; a negative one means no single row is concerned.
        if (hecho.fila >= 0) {
            m_ui->pagosTableView->setCurrentIndex(m_ui->pagosTableView->model()->index(hecho.fila, COL_IMPORTE));
            m_ui->pagosTableView->setFocus();
        }
        evaluaCobro();
        return;
    }
    }
    // Set as soon as the charge is written, ahead of the list, the callback and the printing, so
    // trouble in any of those cannot reopen the button or make cobra report an uncharged sale.
    m_cobrado = true;
    m_ui->cobrarButton->setEnabled(false);
    // The charged sale leaves the screen's list of sales to charge.
    EjecutaAccion(m_services, u"No se pudo leer la venta por cobrar"_s, [this] { m_datos.QryVentas2.reopen(); });
    if (m_alCobrar)
        m_alCobrar();
    imprime(m_total, cobro.propina, cobro.personas);
    accept();
}

// Prints the customer ticket and, for a sale with people counted, offers the exit ticket. Each
// early return skips whatever follows it, so declining the first ticket or having no printer for
// it also skips the second. The sale is already charged, and nothing here changes that.
void TFCobrar::imprime(const Fb::Decimal &total, const Fb::Decimal &propinaCobrada, int personas)
{
    Gui::MessageService &mensajes = *m_services.messages;
    bool preguntar = false;
    EjecutaAccion(m_services, u"No se pudieron leer los parámetros"_s, [&] {
        // Read again so that a change of SEL_IMP since the dialog opened counts. With no parameter
        // row the ticket is printed without asking.
        m_datos.QryParametros.isOpen() ? m_datos.QryParametros.reopen() : m_datos.QryParametros.open();
        preguntar = !m_datos.QryParametros.isEmpty() && m_datos.QryParametros.value(u"SEL_IMP"_s).isFlagSet();
    });
    if (preguntar
        && mensajes.message(
               u"Desea imprimir el ticket"_s, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
            != Gui::Button::Ok)
        return;
    if (!HayImpresoraTicket(m_services, TICKET_CLIENTE))
        return;
    const bool construido = EjecutaAccion(m_services, u"No se pudo preparar el ticket"_s,
        [&] { ConstruyeTicketCliente(m_services, TicketCliente::Cobro, m_folio, m_datos.General, m_datos.Datos); });
    if (!construido)
        return;
    ImprimeTicket(m_services, TICKET_CLIENTE, m_datos.General, &m_datos.Datos, this);
    if (personas <= 0)
        return;
    if (mensajes.message(
            u"Desea imprimir el ticket de salida"_s, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
        != Gui::Button::Ok)
        return;
    Fb::MemTable &g = m_datos.General;
    // These fields were filled for the customer ticket and are copied first, because clear()
    // empties the table that the exit ticket then reuses with a single row.
    const Fb::Value folio = g.value(u"FOLIO"_s);
    const Fb::Value fecHora = g.value(u"FEC_HORA"_s);
    const Fb::Value mesa = g.value(u"MESA"_s);
    const Fb::Value orden = g.value(u"ORDEN"_s);
    g.clear();
    g.append();
    g.setValue(u"FOLIO"_s, folio);
    g.setValue(u"FEC_HORA"_s, fecHora);
    g.setValue(u"MESA"_s, mesa);
    g.setValue(u"ORDEN"_s, orden);
    // The exit ticket shows what was paid in full: 250 of sale and 25 of tip print as 275.
    g.setValue(u"TOTAL"_s, total + propinaCobrada);
    g.setValue(u"FEC_HORA_SAL"_s, Sys::nowOf(m_services.clock));
    g.setValue(u"PERSONAS"_s, personas);
    g.post();
    ImprimeTicket(m_services, TICKET_SALIDA, g, &m_datos.Datos, this);
}
