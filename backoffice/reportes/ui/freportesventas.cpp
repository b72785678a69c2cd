/*
 * Builds the filter dialogs of the sales reports and packs their controls into the filter
 * structures that the report builders take. The initialiser lists create the controls, Forma()
 * supplies the layout, and the constructor bodies add the rows and register the controls with the
 * base dialog. On printing, the base calls trabajo(), which copies the current values into a
 * filter and returns the job built from it. The waiter and customer dialogs share one class and
 * differ in their texts, their list query and the builder they call.
 */
#include "freportesventas.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>

#include "platform/ui/edicionfecha.h"
#include "core/catalogos/ui/combolookup.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The dialog's form beside its small picture, with "&Imprimir" under it.
QFormLayout *Forma(QDialog *dialogo, QPushButton *imprimir)
{
    // Installs the dialog's top-level layout, so it can be called once per dialog. The button must
    // exist already; it gets its caption and object name here, while its click is connected by
    // usaImprimir().
    auto *principal = new QVBoxLayout(dialogo);
    auto *fila = new QHBoxLayout;
    auto *forma = new QFormLayout;
    auto *imagen = new QLabel(dialogo);
    imagen->setPixmap(dialogo->style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    imagen->setAlignment(Qt::AlignTop);
    fila->addWidget(imagen);
    fila->addLayout(forma);
    principal->addLayout(fila);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    imprimir->setText(u"&Imprimir"_s);
    imprimir->setObjectName(u"imprimirButton"_s);
    botones->addWidget(imprimir);
    principal->addLayout(botones);
    return forma;
}

QDateEdit *Fecha(QWidget *parent, const QString &nombre)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(nombre);
    Gui::preparaEdicionFecha(edit);
    return edit;
}

QTimeEdit *Hora(QWidget *parent, const QString &nombre)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(nombre);
    Gui::preparaEdicionFecha(edit, QString::fromUtf16(Gui::FORMATO_HORA_SEGUNDOS));
    return edit;
}

PeriodoReporte Periodo(QDateEdit *fi, QTimeEdit *hi, QDateEdit *ff, QTimeEdit *hf)
{
    // Filled by position, so the order must stay that of PeriodoReporte: start date, start time,
    // end date, end time. The parameters follow the same order, and their alternating types let
    // the compiler catch a date and a time that are swapped.
    return { fi->date(), hi->time(), ff->date(), hf->time() };
}

} // namespace

TFReporte::TFReporte(QWidget *parent, const Services &services)
    : TFFiltroReporte(parent, services, FamiliaReporte::Ventas)
    , fechaInicial(Fecha(this, u"fechaInicialEdit"_s))
    , fechaFinal(Fecha(this, u"fechaFinalEdit"_s))
    , horaInicial(Hora(this, u"horaInicialEdit"_s))
    , horaFinal(Hora(this, u"horaFinalEdit"_s))
    , producto(new ComboLookup(this))
    , detalle(new QCheckBox(u"Detalle"_s, this))
    , imprimir(new QPushButton(this))
    , m_productos(*services.cataFIB)
{
    setWindowTitle(u"Reporte de ventas"_s);
    producto->setObjectName(u"productoCombo"_s);
    detalle->setObjectName(u"detalleCheck"_s);
    // The caption on the left of the box.
    detalle->setLayoutDirection(Qt::RightToLeft);
    detalle->setChecked(true);
    QFormLayout *forma = Forma(this, imprimir);
    forma->addRow(u"Fecha inicial"_s, fechaInicial);
    forma->addRow(u"Fecha final"_s, fechaFinal);
    forma->addRow(u"Hora inicial"_s, horaInicial);
    forma->addRow(u"Hora final"_s, horaFinal);
    forma->addRow(u"Producto"_s, producto);
    forma->addRow(detalle);
    producto->setMinimumContentsLength(30);
    // Not run yet: the base opens the list on the first show. The two column names given to
    // setLista() must be among those selected here.
    m_productos.setSelectSql(u"Select CLAVE, DESCRIPCION From Productos Order By Descripcion"_s);
    producto->setLista(&m_productos, u"CLAVE"_s, u"DESCRIPCION"_s);
    usaFechas(fechaInicial, fechaFinal);
    usaHoras(horaInicial, horaFinal);
    usaCombo(producto);
    usaImprimir(imprimir);
    // A product chosen always prints its lines; only emptying the combo gives the choice back.
    connect(producto, &ComboLookup::claveCambiada, this, [this] {
        // A text of blanks alone counts as no product, even if the combo still reports a key.
        const bool hayProducto = !producto->vacio() && !producto->currentText().trimmed().isEmpty();
        if (hayProducto)
            detalle->setChecked(true);
        // Emptying the combo enables the box but does not restore its earlier state: if the user
        // had cleared it before choosing a product, it is found checked afterwards.
        detalle->setEnabled(!hayProducto);
    });
}

std::optional<TrabajoReporte> TFReporte::trabajo()
{
    FiltroVentas f;
    f.periodo = Periodo(fechaInicial, horaInicial, fechaFinal, horaFinal);
    f.producto = producto->keyValue();
    f.textoProducto = producto->currentText();
    // A disabled box still reports its check, so the detail forced by choosing a product reaches
    // the filter.
    f.detalle = detalle->isChecked();
    return TrabajoRepovta(m_services, f);
}

TFRepocortes::TFRepocortes(QWidget *parent, const Services &services)
    : TFFiltroReporte(parent, services, FamiliaReporte::Ventas)
    , fechaInicial(Fecha(this, u"fechaInicialEdit"_s))
    , fechaFinal(Fecha(this, u"fechaFinalEdit"_s))
    , imprimir(new QPushButton(this))
{
    setWindowTitle(u"Reporte de cortes de caja"_s);
    QFormLayout *forma = Forma(this, imprimir);
    forma->addRow(u"Fecha inicial"_s, fechaInicial);
    forma->addRow(u"Fecha final"_s, fechaFinal);
    usaFechas(fechaInicial, fechaFinal);
    usaImprimir(imprimir);
}

std::optional<TrabajoReporte> TFRepocortes::trabajo()
{
    // Both fields of FiltroCortes are dates, so swapping them here would compile without complaint
    // and reverse the period.
    return TrabajoRepocortes(m_services, { fechaInicial->date(), fechaFinal->date() });
}

// Common dialog for a period plus one optional key. The query in lista must return the columns
// CLAVE and NOMBRE, because the combo is bound to those names; etiqueta is the caption of its row.
// A new report of this kind needs only its texts, its query and a trabajo() that passes filtro()
// to its builder.
TFRepoPorClave::TFRepoPorClave(
    QWidget *parent, const Services &services, const QString &titulo, const QString &etiqueta, const QString &lista)
    : TFFiltroReporte(parent, services, FamiliaReporte::Ventas)
    , fechaInicial(Fecha(this, u"fechaInicialEdit"_s))
    , fechaFinal(Fecha(this, u"fechaFinalEdit"_s))
    , horaInicial(Hora(this, u"horaInicialEdit"_s))
    , horaFinal(Hora(this, u"horaFinalEdit"_s))
    , clave(new ComboLookup(this))
    , imprimir(new QPushButton(this))
    , m_lista(*services.cataFIB)
{
    setWindowTitle(titulo);
    clave->setObjectName(u"claveCombo"_s);
    clave->setMinimumContentsLength(30);
    QFormLayout *forma = Forma(this, imprimir);
    forma->addRow(u"Fecha inicial"_s, fechaInicial);
    forma->addRow(u"Fecha final"_s, fechaFinal);
    forma->addRow(u"Hora inicial"_s, horaInicial);
    forma->addRow(u"Hora final"_s, horaFinal);
    forma->addRow(etiqueta, clave);
    m_lista.setSelectSql(lista);
    clave->setLista(&m_lista, u"CLAVE"_s, u"NOMBRE"_s);
    usaFechas(fechaInicial, fechaFinal);
    usaHoras(horaInicial, horaFinal);
    usaCombo(clave);
    usaImprimir(imprimir);
}

FiltroClave TFRepoPorClave::filtro() const
{
    // Takes the key and the shown name from the combo together, so the name used in the message
    // belongs to the same choice as the key.
    return { Periodo(fechaInicial, horaInicial, fechaFinal, horaFinal), clave->keyValue(), clave->currentText() };
}

TFRepomese::TFRepomese(QWidget *parent, const Services &services)
    : TFRepoPorClave(
        parent, services, u"Reporte x Mesero"_s, u"Mesero"_s, u"Select CLAVE, NOMBRE From Meseros Order By Nombre"_s)
{
}

std::optional<TrabajoReporte> TFRepomese::trabajo()
{
    // Reads the filter at the moment of printing, so a second try after an empty result uses the
    // values as they then stand.
    return TrabajoRepovtamese(m_services, filtro());
}

TFRepocli::TFRepocli(QWidget *parent, const Services &services)
    : TFRepoPorClave(parent, services, u"Reporte x cliente"_s, u"Cliente"_s,
        u"Select CLAVE, NOMBRE, COMISION From Clientes Order By Nombre"_s)
{
}

std::optional<TrabajoReporte> TFRepocli::trabajo()
{
    return TrabajoRepovtacli(m_services, filtro());
}
