/*
 * Splits part of an open sale into a separate account, by product quantities and, for a timed
 * billiard table, by playing time. The constructor loads the sale's lines into the screen's shared
 * Datos table and switches it to separation mode through gAlta; edits in the grid then come back
 * as a sum through the callback given to setSeparacion. A one-second timer refreshes the elapsed
 * time, which limits and prices the time being separated. separar gathers both parts and hands
 * them to Separa, which reports how it went. The destructor must undo the mode and the callback,
 * because Datos belongs to the screen and outlives the dialog.
 */
#include "tables/mesas/ui/separacta.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/rutinas/rutinas.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "platform/fb/connection.h"
#include "platform/fb/tablemodel.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "tables/mesas/datosmesas.h"
#include "tables/mesas/separacion.h"
#include "tables/tiempo/serviciotiempo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel *etiqueta(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    return l;
}

// Turns a null field into an empty text, so callers can trim and compare it without a separate
// check.
QString textoDe(const Fb::Value &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

TFSeparacta::TFSeparacta(QWidget *parent, DatosMesas &datos, int folio)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_folio(folio)
    , m_grid(new QTableView(this))
    , m_tiempoSep(new Gui::MoneyEdit(this))
    , m_transcurrido(etiqueta(this, "Label10"))
    , m_importeTranscurrido(etiqueta(this, "Label12"))
    , m_consumo(etiqueta(this, "Label14"))
    , m_total(etiqueta(this, "Label16"))
    , m_importeTiempoSep(etiqueta(this, "Label2"))
    , m_consumoSep(etiqueta(this, "Label5"))
    , m_totalSep(etiqueta(this, "Label7"))
    , m_timer(new QTimer(this))
{
    setObjectName(datos.lado() == DatosMesas::Lado::Bar ? u"TFSeparactabar"_s : u"TFSeparacta"_s);
    m_tiempoSep->setObjectName(u"CurrencyEdit1"_s);
    m_grid->setObjectName(u"DBGrid4"_s);
    auto *separar = new QPushButton(u"&Separar"_s, this);
    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    separar->setDefault(true);
    separar->setAutoDefault(false);
    cancelar->setAutoDefault(false);

    // The sale as it is now, and its lines into the screen's Datos.
    EjecutaAccion(m_services, u"No se pudieron leer los consumos de la venta"_s, [this] {
        const Fb::RowSet v
            = m_services.datosFIB->select(u"Select MESA, ORDEN, MESA_ZORVEL, FEC_HORA, FECHA_HORA, TOTAL "
                                          u"From VENTAS Where FOLIO = :FOLIO And FLG = 0"_s,
                { { u"FOLIO"_s, m_folio } });
        // Leaves m_abierta false, which makes separa return without running the dialog.
        if (v.isEmpty())
            return;
        m_mesa = static_cast<int>(v.value(0, u"MESA"_s).toIntOr(0));
        m_orden = textoDe(v.value(0, u"ORDEN"_s)).trimmed();
        if (!v.value(0, u"FEC_HORA"_s).isNull())
            m_fecHora = v.value(0, u"FEC_HORA"_s).toDateTime();
        if (!v.value(0, u"FECHA_HORA"_s).isNull())
            m_fechaHora = v.value(0, u"FECHA_HORA"_s).toDateTime();
        m_gVta = v.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        // Time can be split only if all four conditions hold: billiard side, no order name,
        // MESA_ZORVEL equal to S and a valid opening. Otherwise the dialog works on products alone
        // and needs no time service or timer.
        m_conTiempo = m_datos.lado() == DatosMesas::Lado::Billar && m_orden.isEmpty()
            && textoDe(v.value(0, u"MESA_ZORVEL"_s)).trimmed() == u"S"_s && m_fecHora.isValid();

        const Fb::RowSet partes = m_services.datosFIB->select(u"Select CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, "
                                                              u"PORC_DTOS From PART_VENTAS Where FOLIO = :FOLIO "
                                                              u"Order By CONSE"_s,
            { { u"FOLIO"_s, m_folio } });
        // Separation mode must be off while the lines are loaded, since in that mode Datos refuses
        // new rows.
        m_datos.gAlta = false;
        if (!m_datos.Datos.isOpen())
            m_datos.Datos.open();
        m_datos.Datos.clear();
        for (int i = 0; i < partes.size(); ++i) {
            const QString clave = textoDe(partes.value(i, u"CVE_PROD"_s));
            // Descriptions are read through cataFIB while the lines come from datosFIB, so each
            // line needs its own lookup instead of a join. A null description becomes an empty
            // text.
            const Fb::Value descripcion = m_services.cataFIB->selectValue(
                u"Select DESCRIPCION From PRODUCTOS Where CLAVE = :CLAVE"_s, { { u"CLAVE"_s, clave } });
            m_datos.Datos.append();
            m_datos.Datos.setValue(u"Cve_Prod"_s, clave);
            m_datos.Datos.setValue(u"Des_Prod"_s, textoDe(descripcion).left(20));
            for (const auto &[campo, columna] :
                { std::pair { u"Cantidad"_s, u"CANTIDAD"_s }, std::pair { u"Precio"_s, u"PRECIO"_s },
                    std::pair { u"Total"_s, u"TOTAL"_s }, std::pair { u"Dtos"_s, u"DTOS"_s },
                    std::pair { u"Porc_Dtos"_s, u"PORC_DTOS"_s }, std::pair { u"Conse"_s, u"CONSE"_s } })
                m_datos.Datos.setValue(campo, partes.value(i, columna));
            m_datos.Datos.post();
        }
        // Set last, so an exception partway through the loading leaves the sale marked as not
        // open.
        m_abierta = true;
    });
    if (m_datos.Datos.isOpen() && m_datos.Datos.recordCount() > 0)
        m_datos.Datos.first();
    // From here to the close the screen's Datos computes separated amounts and refuses new rows.
    m_datos.gAlta = m_abierta;
    // Called with the new sum of separated products. It captures this dialog, so it must not stay
    // registered after the dialog is gone.
    m_datos.setSeparacion([this](const Fb::Decimal &suma) {
        m_productosSep = suma;
        muestraTotales();
    });

    setWindowTitle(m_orden.isEmpty() ? u"Consumo De La Mesa "_s + QString::number(m_mesa) + u" [Cuentas Separadas]"_s
                                     : u"Consumo De La Orden "_s + m_orden + u" [Cuentas Separadas]"_s);

    auto importeColumna = [this](const Fb::Value &v) { return m_datos.muestraImporte(v); };
    // Rounds to two decimals with ties going to the even digit: 1.125 shows as 1.12 and 1.135 as
    // 1.14. A null stays blank instead of showing as zero.
    auto numero = [](const Fb::Value &v) {
        return v.isNull() ? QString() : v.toDecimal().rescaled(2, Fb::Rounding::HalfEven).toString();
    };
    const Qt::Alignment derecha = Qt::AlignRight | Qt::AlignVCenter;
    m_modelo = new Fb::TableModel(&m_datos.Datos,
        { { u"Des_Prod"_s, u"Producto"_s }, { u"Cantidad"_s, u"Cantidad"_s, numero, derecha },
            { u"Precio"_s, u"Precio"_s, importeColumna, derecha }, { u"Total"_s, u"Total"_s, importeColumna, derecha },
            { u"Porc_Dtos"_s, u"% Desc."_s, numero, derecha }, { u"Dtos"_s, u"Descuento"_s, importeColumna, derecha },
            { u"Cant_Sep"_s, u"Cant. Sep."_s, numero, derecha, true },
            { u"Tot_Sep"_s, u"Total Separado"_s, importeColumna, derecha } },
        this);
    m_grid->setModel(m_modelo);
    // A refused quantity to separate: said, and the cell keeps what it had.
    connect(m_modelo, &Fb::TableModel::writeFailed, this,
        [this](const QString &mensaje) { m_services.messages->information(mensaje); });
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->setMinimumWidth(880);
    AlturaParaFilas(m_grid);
    // Column 6, counted from 0, is Cant_Sep, where the user types. The number must follow any
    // change in the order of the columns above.
    if (m_modelo->rowCount() > 0)
        m_grid->setCurrentIndex(m_modelo->index(0, 6));

    m_tiempoSep->setDecimals(2);
    m_tiempoSep->setDisplayFormat(MascaraMoneda(u"S"_s, LocaleFormat::system()));
    m_tiempoSep->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *cifras = new QGridLayout;
    // Each logical row takes two grid rows, the title above its figure: f = 1 fills rows 2 and 3.
    // The title is returned so that it can be hidden together with its figure.
    auto fila = [&](int f, int c, const QString &titulo, QWidget *w) {
        auto *t = new QLabel(titulo, this);
        cifras->addWidget(t, f * 2, c);
        cifras->addWidget(w, f * 2 + 1, c);
        return t;
    };
    QLabel *tTrans = fila(0, 0, u"Tiempo transcurrido"_s, m_transcurrido);
    QLabel *tImpTrans = fila(0, 1, u"Importe tiempo transcurrido"_s, m_importeTranscurrido);
    fila(0, 2, u"Consumo de productos"_s, m_consumo);
    QLabel *tTotal = fila(0, 3, u"Total"_s, m_total);
    QLabel *tSep = fila(1, 0, u"Tiempo separado"_s, m_tiempoSep);
    QLabel *tImpSep = fila(1, 1, u"Importe tiempo separado"_s, m_importeTiempoSep);
    fila(1, 2, u"Consumo de prod. sep."_s, m_consumoSep);
    QLabel *tTotalSep = fila(1, 3, u"Total separado"_s, m_totalSep);
    for (int c = 0; c < 4; ++c)
        cifras->setColumnStretch(c, 1);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(separar);
    botones->addWidget(cancelar);
    auto *capas = new QVBoxLayout(this);
    capas->addWidget(m_grid);
    capas->addLayout(cifras);
    capas->addLayout(botones);

    m_consumo->setText(importe(m_gVta));
    if (!m_conTiempo) {
        // An order, and the bar: no time part.
        for (QWidget *w : std::initializer_list<QWidget *> { tTrans, m_transcurrido, tImpTrans, m_importeTranscurrido,
                 tSep, m_tiempoSep, tImpSep, m_importeTiempoSep })
            w->hide();
        // The bar also hides both totals: without time they would only repeat the two product
        // amounts that stay visible.
        if (m_datos.lado() == DatosMesas::Lado::Bar)
            for (QWidget *w : std::initializer_list<QWidget *> { tTotal, m_total, tTotalSep, m_totalSep })
                w->hide();
        // Without time the total is just the sale's products. Nothing updates it later, as the
        // timer is not started in this branch.
        m_total->setText(importe(m_gVta));
    } else {
        m_servicioTiempo
            = std::make_unique<ServicioTiempo>(*m_services.cataFIB, *m_services.datosFIB, *m_services.clock);
        // The table's type is read once here and reused at each tick; only the elapsed time is
        // computed again.
        EjecutaAccion(m_services, u"No se pudieron leer los parámetros"_s, [this] {
            m_servicioTiempo->leeParametros();
            m_tipo = m_servicioTiempo->TipoMesa(m_mesa);
        });
        connect(m_timer, &QTimer::timeout, this, &TFSeparacta::actualizaTiempo);
        connect(m_tiempoSep, &QLineEdit::textChanged, this, &TFSeparacta::tiempoCambio);
        m_timer->start(1000);
        // Fills the labels and sets the maximum at once instead of leaving them blank until the
        // first tick.
        actualizaTiempo();
    }
    muestraTotales();

    connect(separar, &QPushButton::clicked, this, &TFSeparacta::separar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    m_grid->setFocus();
}

TFSeparacta::~TFSeparacta()
{
    m_timer->stop();
    // Removes the callback that points to this dialog; a later change in Datos would otherwise
    // call into a destroyed object.
    m_datos.setSeparacion({});
    m_datos.gAlta = false;
}

CuentaSeparada TFSeparacta::separa(QWidget *parent, DatosMesas &datos, int folio)
{
    TFSeparacta d(parent, datos, folio);
    // The constructor has already tried to read the sale. Both early returns destroy the dialog
    // too, so its destructor restores the screen's Datos mode on these paths as well.
    if (!d.abierta())
        return { false, std::nullopt };
    if (d.modo() && d.lineas() == 0) {
        datos.services().messages->information(
            u"No existen consumos en la orden "_s + d.m_orden + u", no es posible separar cuentas"_s);
        return {};
    }
    d.exec();
    // The first value says that the dialog was run, not that something was separated; only the
    // folio tells that, and it stays empty after a cancel.
    return { true, d.folioNuevo() };
}

int TFSeparacta::lineas() const
{
    return m_datos.Datos.isOpen() ? m_datos.Datos.recordCount() : 0;
}

QString TFSeparacta::importe(const Fb::Decimal &valor) const
{
    return m_datos.muestraImporte(Fb::Value(valor));
}

// Looks a label up by its object name, such as Label16 for the total, and gives an empty text when
// there is none.
QString TFSeparacta::texto(const char *nombre) const
{
    const auto *l = findChild<QLabel *>(QString::fromLatin1(nombre));
    return l ? l->text() : QString();
}

void TFSeparacta::actualizaTiempo()
{
    if (!m_conTiempo || !m_servicioTiempo)
        return;
    // A failed reading is said once, not every second; the time shown stays as last computed.
    if (!EjecutaAccion(m_services, u"No se pudo calcular el tiempo de la mesa"_s,
            [this] { m_tiempo = m_servicioTiempo->CalculaTiempo(m_tipo, m_mesa, m_fecHora, m_fechaHora); }))
        m_timer->stop();
    // Negative hours mean there is no time to show, so the label is left blank. Minutes are padded
    // to two digits: 1 hour and 5 minutes reads 1:05.
    m_transcurrido->setText(m_tiempo.horas < 0
            ? QString()
            : QString::number(m_tiempo.horas) + u':' + QString::number(m_tiempo.minutosHora).rightJustified(2, u'0'));
    m_importeTranscurrido->setText(importe(m_tiempo.importe));
    m_total->setText(importe(m_tiempo.importe + m_gVta));
    // No more time can be separated than has elapsed.
    m_tiempoSep->setMaximum(m_tiempo.cantidad());
    // Called even if the typed time is the same, because the elapsed minutes and the price behind
    // its amount may have changed since the last tick.
    tiempoCambio();
}

void TFSeparacta::tiempoCambio()
{
    if (!m_conTiempo)
        return;
    // The decimals are read as minutes, not as a fraction of an hour. MinutosDeCantidad may
    // correct the value through the pointer, so the typed one is kept for comparison: 1.75 comes
    // back as 1.59.
    Fb::Decimal valor = m_tiempoSep->value();
    const Fb::Decimal tecleado = valor;
    std::int64_t s = MinutosDeCantidad(&valor);
    // Writing the field fires textChanged and enters this method again. The nested call finds a
    // value that needs no correction, so it does not write and the recursion ends there.
    if (valor != tecleado)
        m_tiempoSep->setValue(valor); // .60 and above are held to .59
    // Keeps the minutes between 0 and the elapsed time: 90 requested with 75 elapsed gives 75, and
    // a negative result gives 0.
    s = std::min(s, m_tiempo.minutos);
    m_minutosSep = std::max<std::int64_t>(0, s);
    // The amount depends on the separated minutes, the elapsed minutes and the price, so it has to
    // be worked out again whenever one of them changes. Without a time service the rounding flag
    // is false.
    m_importeSep = ImporteTiempoSeparado(m_minutosSep, m_tiempo.minutos, m_tiempo.precio,
        m_servicioTiempo && m_servicioTiempo->parametros().redondeoAlza);
    m_importeTiempoSep->setText(importe(m_importeSep));
    muestraTotales();
}

void TFSeparacta::muestraTotales()
{
    m_consumoSep->setText(importe(m_productosSep));
    // Time counts only when the sale has it: 45.00 of time and 30.00 of products give 75.00, while
    // an order shows 30.00.
    m_totalSep->setText(importe((m_conTiempo ? m_importeSep : Fb::money(0)) + m_productosSep));
}

void TFSeparacta::separar()
{
    // A quantity still in the grid's editor counts.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != m_grid && m_grid->isAncestorOf(editor))
        emit m_grid->itemDelegate()->commitData(editor);
    // The row being edited must be posted before LineasSeparadas goes through the table, or its
    // last change would still be pending.
    if (m_datos.Datos.isOpen() && m_datos.Datos.state() != Fb::RecordSet::State::Browse)
        m_datos.Datos.post();

    Separacion sep;
    sep.folio = m_folio;
    sep.mesa = m_mesa;
    sep.orden = m_orden;
    // The opening as read by the constructor, not a fresh one, so it describes the sale the user
    // was looking at.
    sep.fecHora = m_fecHora;
    // Minutes, price and amount come from the same last calculation, so what is sent matches what
    // the labels show. For a sale without time this part is left unset.
    if (m_conTiempo)
        sep.tiempo = TiempoSeparado { m_tipo, m_minutosSep, m_tiempo.minutos, m_tiempo.precio, m_importeSep };
    sep.lineas = LineasSeparadas(m_datos.Datos);
    SeparacionHecha hecha;
    // A failure leaves the dialog open with the quantities as typed, so the user can try again or
    // cancel.
    if (!EjecutaAccion(m_services, u"No se pudo separar la cuenta"_s, [&] { hecha = Separa(m_services, sep); }))
        return;
    m_services.messages->information(MensajeSeparacion(hecha, m_folio));
    // Nothing was chosen to separate, so the dialog stays open for the user to enter a quantity or
    // a time.
    if (hecha.resultado == ResultadoSeparacion::NadaQueSeparar)
        return;
    // Only a completed separation yields a new folio. Any other result that gets here closes the
    // dialog too, and separa then returns no folio.
    if (hecha.resultado == ResultadoSeparacion::Separado)
        m_folioNuevo = hecha.folioNuevo;
    accept();
}
