/*
 * Shows the notes that have a balance and charges one payment to the selected ones. AbrePagoNotas
 * opens the two datasets, runs the dialog on them and returns whether something was written.
 * Inside the dialog the grid's current row drives the dataset's record, so that refrescaNota
 * re-reads the note the user is on. The cobrar method gathers the fields into a PagoNotas, has it
 * checked, hands it to AplicaPagoNotas and reports each skipped note. The m_sincronizando flag
 * keeps row changes and re-reads from calling each other in a circle.
 */
#include "core/cobranza/ui/pagonotas.h"

#include <algorithm>

#include <QButtonGroup>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/tablemodel.h"
#include "platform/input/keylistener.h"
#include "platform/sys/clock.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "core/rutinas/rutinas.h"
#include "core/utilerias/ui/ayudasventanas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Falls back to two decimals when the services carry no values.
int numDecimales(const Services &services)
{
    return services.values ? services.values->gNumDecimales : 2;
}

QString mascaraLista(const Services &services)
{
    return MascaraMoneda(services.values ? services.values->gDecimales : u"S"_s, LocaleFormat::system());
}

QString importe(const Services &services, const Fb::Decimal &valor)
{
    return FormatoImporte(valor, numDecimales(services), LocaleFormat::system());
}

} // namespace

// Keeps a reference to `notas` but a copy of `services`: the dataset belongs to the caller and
// must outlive the dialog.
TFPagofact::TFPagofact(QWidget *parent, const Services &services, UsoPagoNotas uso, Fb::Dataset &notas)
    : QDialog(parent)
    , m_services(services)
    , m_uso(uso)
    , m_notas(notas)
{
    // The two table screens share a window title, so the object name is what tells them apart.
    setObjectName(
        uso == UsoPagoNotas::Cobranza ? u"TFPagofact"_s : (uso == UsoPagoNotas::Mesas ? u"TFCxc"_s : u"TFCxcbar"_s));
    setWindowTitle(uso == UsoPagoNotas::Cobranza ? u"Pagos globales [Cobranza]"_s : u"Mesas/Ordenes [CxC]"_s);

    const QString mascara = mascaraLista(services);
    // DES_CLI is not a column of the select but the lookup field that AbrePagoNotas adds. The
    // SALDO formatter captures the mask by value because it runs long after the constructor's
    // local is gone.
    m_modelo = new Fb::TableModel(&m_notas,
        { { u"FOLIO"_s, u"Folio"_s },
            { u"FECHA"_s, u"Fecha"_s,
                [](const Fb::Value &v) { return v.isNull() ? QString() : Gui::textoFecha(v.toDate()); } },
            { u"DES_CLI"_s, u"Cliente"_s },
            { u"SALDO"_s, u"Saldo"_s,
                [mascara](const Fb::Value &v) {
                    return MuestraImporte(
                        v.isNull() ? std::nullopt : std::optional(v.toMoney()), mascara, LocaleFormat::system());
                },
                Qt::AlignRight | Qt::AlignVCenter } },
        this);
    m_vista = new QTableView(this);
    m_vista->setObjectName(u"notasView"_s);
    m_vista->setModel(m_modelo);
    m_vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows have to be selected, since selectedRows() in filasElegidas returns only rows
    // selected in all their columns.
    m_vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the grid for the next field instead of walking through the cells.
    m_vista->setTabKeyNavigation(false);
    m_vista->verticalHeader()->hide();
    m_vista->horizontalHeader()->setStretchLastSection(true);
    m_vista->setColumnWidth(2, 260);
    m_vista->installEventFilter(this);

    auto *grupo = new QGroupBox(u"Movimientos"_s, this);
    grupo->setObjectName(u"movimientosGroup"_s);
    auto *grupoLayout = new QGridLayout(grupo);
    m_movimientos = new QButtonGroup(this);
    // Each button's id is its movement number, which is what lets movimiento() return checkedId()
    // directly. The buttons fill a grid of two rows column by column: 5 goes to (0,0), 6 to (1,0),
    // 7 to (0,1) and 8 to (1,1).
    for (int mov = MOV_PRIMER_ABONO; mov <= MOV_ULTIMO; ++mov) {
        auto *opcion = new QRadioButton(OpcionMovimiento(mov), grupo);
        opcion->setObjectName(u"movimiento%1Radio"_s.arg(mov));
        m_movimientos->addButton(opcion, mov);
        const int i = mov - MOV_PRIMER_ABONO;
        grupoLayout->addWidget(opcion, i % 2, i / 2);
    }
    // The group is exclusive, so once one button is checked there is always a checked one and
    // checkedId() cannot return -1.
    m_movimientos->button(MOV_PRIMER_ABONO)->setChecked(true);

    m_documento = new QLineEdit(this);
    m_documento->setObjectName(u"documentoEdit"_s);
    m_documento->setMaxLength(15);
    m_fecha = new QDateEdit(this);
    m_fecha->setObjectName(u"fechaEdit"_s);
    m_fecha->setCalendarPopup(true);
    Gui::preparaEdicionFecha(m_fecha);
    m_importe = new Gui::MoneyEdit(this);
    m_importe->setObjectName(u"importeEdit"_s);
    m_importe->setDecimals(numDecimales(services));
    // The configured currency format wins; without one the mask is chosen by whether amounts have
    // decimals.
    m_importe->setDisplayFormat(services.values && !services.values->gFormatoMoneda.isEmpty()
            ? services.values->gFormatoMoneda
            : MascaraMoneda(numDecimales(services) > 0 ? u"S"_s : u"N"_s, LocaleFormat::system()));
    m_importe->setValue(Fb::money(0));

    auto *campos = new QFormLayout;
    campos->addRow(u"Documento"_s, m_documento);
    campos->addRow(u"Fecha"_s, m_fecha);
    campos->addRow(u"Importe para cada nota"_s, m_importe);

    auto *total = new QPushButton(u"&Importe Total"_s, this);
    total->setObjectName(u"importeTotalButton"_s);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // press one of them.
    total->setAutoDefault(false);
    auto *cobrar = new QPushButton(u"&Cobrar"_s, this);
    cobrar->setObjectName(u"cobrarButton"_s);
    cobrar->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(total);
    botones->addWidget(cobrar);

    auto *abajo = new QHBoxLayout;
    abajo->addWidget(grupo);
    abajo->addLayout(campos);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_vista, 1);
    layout->addLayout(abajo);
    layout->addLayout(botones);
    resize(620, 440);

    // Each call places its second widget right after its first, so the calls must follow the chain
    // from grid to button.
    setTabOrder(m_vista, m_movimientos->button(MOV_PRIMER_ABONO));
    setTabOrder(m_movimientos->button(MOV_PRIMER_ABONO), m_documento);
    setTabOrder(m_documento, m_fecha);
    setTabOrder(m_fecha, m_importe);
    setTabOrder(m_importe, total);
    setTabOrder(total, cobrar);

    connect(total, &QPushButton::clicked, this, &TFPagofact::importeTotal);
    connect(cobrar, &QPushButton::clicked, this, &TFPagofact::cobrar);
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would stay silent.
    connect(
        m_vista->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
            // Leaves when the change comes from the synchronisation itself, when there is no
            // current row, or when the dataset already stands on it.
            if (m_sincronizando || !current.isValid() || current.row() == m_notas.recNo())
                return;
            m_sincronizando = true;
            m_notas.setRecNo(current.row());
            m_sincronizando = false;
        });
    // The row becomes current on the press and clicked comes on the release, so the dataset is
    // already on the clicked note when it is re-read.
    connect(m_vista, &QAbstractItemView::clicked, this, &TFPagofact::refrescaNota);
    connect(m_vista, &QAbstractItemView::doubleClicked, this, &TFPagofact::refrescaNota);
}

TFPagofact::~TFPagofact() = default;

// The date is set on showing, not in the constructor, and comes from the services' clock, so
// showing the dialog again replaces a date typed earlier.
void TFPagofact::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_fecha->setDate(Sys::nowOf(m_services.clock).date());
    m_vista->setFocus();
}

bool TFPagofact::eventFilter(QObject *watched, QEvent *event)
{
    // A key released in the grid re-reads the note, as a click does.
    if (watched == m_vista && event->type() == QEvent::KeyRelease)
        refrescaNota();
    // The key is only observed; the event goes on to its normal handling.
    return QDialog::eventFilter(watched, event);
}

void TFPagofact::refrescaNota()
{
    if (m_sincronizando)
        return;
    EjecutaAccion(m_services, u"No se pudo leer la nota de venta"_s, [this] { RefrescaRegistro(m_notas); });
}

// selectedRows() promises no order, so the rows are sorted. As the list runs by descending folio,
// AplicaPagoNotas then locks the notes from the highest folio down.
std::vector<int> TFPagofact::filasElegidas() const
{
    std::vector<int> filas;
    for (const QModelIndex &i : m_vista->selectionModel()->selectedRows())
        filas.push_back(i.row());
    std::sort(filas.begin(), filas.end());
    return filas;
}

int TFPagofact::movimiento() const
{
    return m_movimientos->checkedId();
}

// Adds up the balances as the grid last read them, while the payment uses those read under the
// lock; with amount 0 the two totals can differ if another station has charged a note meanwhile.
void TFPagofact::importeTotal()
{
    std::vector<Fb::Decimal> saldos;
    for (const int fila : filasElegidas())
        saldos.push_back(m_notas.valueAt(fila, u"SALDO"_s).toMoneyOr(Fb::money(0)));
    const QString total = importe(m_services, ImporteTotalNotas(m_importe->value(), saldos));
    const QString cuantas = QString::number(saldos.size());
    m_services.messages->information(m_uso == UsoPagoNotas::Cobranza
            ? u"El importe total es de "_s + total + u", para "_s + cuantas + u" notas de venta"_s
            : u"El importe total es de "_s + total + u", Para "_s + cuantas + u" Notas De Venta"_s);
}

// Gives the text for a skipped note and an empty one for Registrado. The movement kind is read
// from the radio buttons, as it is not part of the result.
QString TFPagofact::mensajeNota(const ResultadoNota &r, const QString &documento) const
{
    const QString folio = QString::number(r.folio);
    using Estado = ResultadoNota::Estado;
    switch (r.estado) {
    case Estado::DocumentoExiste:
        return u"Ya existe un documento "_s + documento + u" con movimiento "_s + OpcionMovimiento(movimiento())
            + (m_uso == UsoPagoNotas::Cobranza ? u" En El Folio "_s : u" en el folio "_s) + folio;
    case Estado::ExcedeSaldo:
        return u"El importe de "_s + importe(m_services, r.importe) + u" es mayor al saldo de "_s
            + importe(m_services, r.saldo) + u" del folio "_s + folio + u", no se registró el cobro en ese folio"_s;
    case Estado::SinSaldo: return u"El folio "_s + folio + u" ya no tiene saldo por cobrar"_s;
    case Estado::NoExiste: return u"El folio "_s + folio + u" ya no existe en cuentas por cobrar"_s;
    case Estado::Registrado: break;
    }
    return {};
}

void TFPagofact::cobrar()
{
    if (!NumerosTecleadosValidos(this, *m_services.messages))
        return;
    PagoNotas pago;
    pago.movimiento = movimiento();
    pago.documento = m_documento->text();
    pago.fecha = m_fecha->date();
    pago.importe = m_importe->value();
    const std::vector<int> filas = filasElegidas();
    // The grid's row numbers are also the dataset's record numbers, so a row leads straight to its
    // folio.
    for (const int fila : filas)
        pago.folios.push_back(static_cast<int>(m_notas.valueAt(fila, u"FOLIO"_s).toInt()));
    // AplicaPagoNotas makes the same check but throws; asking first turns the problem into a
    // message, puts the focus on the field at fault where there is one, and leaves the dialog open
    // for correction.
    if (const std::optional<FaltaPago> falta = RevisaPagoNotas(pago)) {
        switch (*falta) {
        case FaltaPago::Documento:
            m_services.messages->information(u"Introduzca el documento del cobro"_s);
            m_documento->setFocus();
            break;
        case FaltaPago::Notas: m_services.messages->information(u"Seleccione al menos una nota de venta"_s); break;
        case FaltaPago::ImporteNegativo:
            m_services.messages->information(u"El importe del cobro no puede ser negativo"_s);
            m_importe->setFocus();
            break;
        // Cannot come from this dialog, whose buttons carry only 5 to 8.
        case FaltaPago::Movimiento: break;
        }
        return;
    }
    std::vector<ResultadoNota> resultados;
    // On failure the dialog stays open with its entries intact, and nothing has been written
    // because the payment is a single transaction.
    if (!EjecutaAccion(m_services, u"No se pudo registrar el cobro"_s,
            [&] { resultados = AplicaPagoNotas(*m_services.datosFIB, pago); }))
        return;
    // The payment is already committed here, so these messages only inform. One written row is
    // enough to set m_registro.
    for (const ResultadoNota &r : resultados) {
        if (r.estado == ResultadoNota::Estado::Registrado)
            m_registro = true;
        else
            m_services.messages->information(mensajeNota(r, pago.documento));
    }
    // Closes even if every note was skipped, so acceptance alone does not mean that a payment
    // exists.
    accept();
}

bool AbrePagoNotas(const Services &services, UsoPagoNotas uso, QWidget *parent)
{
    // Declared before `notas`, which keeps its address for the lookup; being destroyed in reverse
    // order, `notas` goes first.
    Fb::Dataset clientes(*services.cataFIB);
    clientes.setSelectSql(u"Select CLAVE, NOMBRE From Clientes"_s);
    Fb::Dataset notas(*services.datosFIB);
    notas.setSelectSql(u"Select FOLIO, FECHA, CVE_CLI, TOTAL, SALDO, CARGOS, ABONOS From CXC"
                       " Where Saldo > 0 Order By Folio Desc"_s);
    // Unlike the list, the refresh has no condition on the balance: a note paid off elsewhere is
    // still found and shows its new balance.
    notas.setRefreshSql(u"Select FOLIO, FECHA, CVE_CLI, TOTAL, SALDO, CARGOS, ABONOS From CXC"
                        " Where FOLIO = :OLD_FOLIO"_s);
    // Fills DES_CLI with the NOMBRE of the customer whose CLAVE equals the note's CVE_CLI; the two
    // tables are read over different connections.
    notas.addLookup({ u"DES_CLI"_s, &clientes, u"CVE_CLI"_s, u"CLAVE"_s, u"NOMBRE"_s });
    const bool abiertas = EjecutaAccion(services, u"No se pudieron leer las notas de venta"_s, [&] {
        clientes.open();
        notas.open();
    });
    if (!abiertas)
        return false;
    if (notas.isEmpty()) {
        services.messages->information(u"No existen notas de venta con saldo disponible para cobrar"_s);
        return false;
    }
    // Keys typed into the dialog never reach the opener's capture (table numbers).
    const Input::CaptureGuard guarda(services.teclado);
    TFPagofact dialogo(parent, services, uso, notas);
    dialogo.exec();
    // Asks registro() and not the result of exec(), which is also accepted when every note was
    // skipped.
    return dialogo.registro();
}
