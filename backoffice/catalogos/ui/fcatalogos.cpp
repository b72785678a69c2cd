/*
 * Runs the tabbed window where the catalogs are listed, edited, deleted and printed. creaPanel
 * builds a panel for each catalog and ties its buttons to anadir, modificar, borrar and imprimir,
 * which receive the catalog as their argument. Lists open on first need through aseguraLista,
 * while cambioProducto points the materials and promotions at the current product and marks them
 * stale for aseguraDetalle to read. Arduino's light map is the exception: it is loaded from the
 * settings at opening and saved there by guardaMapaLuces.
 */
#include "backoffice/catalogos/ui/fcatalogos.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/principal/caja.h"
#include "core/rutinas/mesastipo.h"
#include "core/rutinas/rutinas.h"
#include "backoffice/cargaexcel/ui/cargaexcel.h"
#include "backoffice/catalogos/datoscatalogos.h"
#include "backoffice/catalogos/ui/dialogoarduino.h"
#include "backoffice/catalogos/ui/dialogocliente.h"
#include "backoffice/catalogos/ui/dialogoformapago.h"
#include "backoffice/catalogos/ui/dialogomateria.h"
#include "backoffice/catalogos/ui/dialogopersona.h"
#include "backoffice/catalogos/ui/dialogopreciohora.h"
#include "backoffice/catalogos/ui/dialogoproducto.h"
#include "backoffice/catalogos/ui/dialogopromocion.h"
#include "backoffice/catalogos/ui/dialogosainsmart.h"
#include "backoffice/catalogos/ui/dialogowifi.h"
#include "backoffice/reportes/marcoreporte.h"
#include "backoffice/reportes/reportescatalogos.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A null gives an empty cell while a stored zero gives a formatted amount, so a missing price can
// be told from a price of zero. The percentage and quantity formatters below keep the same rule.
QString dinero(const Fb::Value &v)
{
    return v.isNull() ? QString()
                      : FormateaMascara(v.toDecimalOr(Fb::Decimal::fromInt(0)), u",0.00"_s, LocaleFormat::system());
}

QString porciento(const Fb::Value &v)
{
    return v.isNull() ? QString()
                      : FormateaMascara(v.toDecimalOr(Fb::Decimal::fromInt(0)), u"0.00 %"_s, LocaleFormat::system());
}

QString cantidad(const Fb::Value &v)
{
    return v.isNull() ? QString()
                      : FormateaMascara(v.toDecimalOr(Fb::Decimal::fromInt(0)), u",0.0000"_s, LocaleFormat::system());
}

// Midnight is stored as 0, so the null test must come first: without it, a row with no hour would
// read as midnight.
QString hora(const Fb::Value &v)
{
    return v.isNull() ? QString() : Hhmm(int(v.toIntOr(0)));
}

constexpr Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;

/// The columns of the waiters and cashiers lists.
std::vector<Fb::TableModel::ColumnSpec> columnasPersonas()
{
    return { { u"CLAVE"_s, u"Clave"_s, {}, DERECHA }, { u"NOMBRE"_s, u"Nombre"_s }, { u"CALLE"_s, u"Calle"_s },
        { u"CIUDAD"_s, u"Ciudad"_s }, { u"CP"_s, u"C.P."_s }, { u"RFC"_s, u"R.F.C."_s }, { u"CURP"_s, u"Curp"_s },
        { u"TEL"_s, u"Telefono"_s }, { u"FAX"_s, u"Fax"_s }, { u"CORREO"_s, u"E-Mail"_s } };
}

} // namespace

// Both connections in services are dereferenced at once, so they must exist before the window is
// created. The panels come first, then the signals of the products list, then the first read, and
// the tab signals last.
TFCatalogos::TFCatalogos(QWidget *parent, const Services &services)
    : QWidget(parent)
    , m_services(services)
    , m_gestion(std::make_unique<GestionCatalogos>(*services.cataFIB, *services.datosFIB))
    , m_presentacion(PresentacionPreview(this, services))
{
    setObjectName(u"FCatalogos"_s);
    setWindowTitle(u"Catálogos"_s);
    // The catalogs' datasets, defined without widgets; the window's child, so they live as long as it.
    m_datos = new DatosCatalogos(*services.cataFIB, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_pestanas = new QTabWidget(this);
    m_pestanas->setObjectName(u"pestanas"_s);
    layout->addWidget(m_pestanas);
    // One slot for each Catalogo value, filled by creaPanel through at(), which throws when the
    // index is out of range. Another catalog needs a larger size here.
    m_paneles.resize(11, nullptr);

    // Products, with their materials and promotions below.
    auto *productos = new QWidget(this);
    auto *lp = new QVBoxLayout(productos);
    lp->setContentsMargins(0, 0, 0, 0);
    PanelCatalogo *pp = creaPanel(Catalogo::Productos, &QryProductos(),
        { { u"CLAVE"_s, u"Clave"_s }, { u"CODIGO"_s, u"Codigo De Barras"_s }, { u"DESCRIPCION"_s, u"Descripción"_s },
            { u"PRECIO"_s, u"Precio"_s, dinero, DERECHA },
            { u"ALMACENABLE"_s, u"Almacenable"_s, [](const Fb::Value &v) { return DescripcionSiNo(v); } },
            { u"VENTA"_s, u"A La Venta"_s, [](const Fb::Value &v) { return DescripcionSiNo(v); } } },
        BusquedaCatalogo { u"Catálogo de productos [Buscar]"_s,
            u"Introduzca la descripción ó la clave del producto a buscar"_s,
            { { u"Buscar x descripción"_s, u"DESCRIPCION"_s }, { u"Buscar x clave"_s, u"CLAVE"_s } } },
        true, u"No se pudo leer el catálogo de productos"_s);
    // Refreshing products takes more than rereading them: the row is found again through the
    // remembered key, and cambioProducto then brings the materials and promotions into step with
    // it.
    pp->alRefrescar = [this] {
        ReconsultaPosicionaData(QryProductos(), m_gRegprod);
        cambioProducto();
    };
    auto *cargaExcel = new QPushButton(u"Carga Excel"_s, pp);
    cargaExcel->setObjectName(u"cargaExcelButton"_s);
    pp->agregaBoton(cargaExcel);
    // The import dialog receives the reread as a callback, so the list can follow the import while
    // the dialog is still open. exec() is modal and the dialog is local, so the captured window
    // outlives the callback.
    connect(cargaExcel, &QPushButton::clicked, this, [this] {
        TFCargaexcel dialogo(this, m_services, [this] {
            ReconsultaPosicionaData(QryProductos(), m_gRegprod);
            cambioProducto();
        });
        dialogo.exec();
    });
    lp->addWidget(pp, 3);
    // The order of these two tabs matters: elsewhere index 1 means promotions and any other index
    // means materials.
    m_detalle = new QTabWidget(productos);
    m_detalle->setObjectName(u"detalleProductos"_s);
    m_detalle->addTab(creaPanel(Catalogo::Materias, &QryMat_Prod(),
                          { { u"CLAVE_PROD"_s, u"Clave"_s }, { u"Des_Prod"_s, u"Descripción"_s },
                              { u"CANTIDAD"_s, u"Cantidad"_s, cantidad, DERECHA },
                              { u"FACTOR"_s, u"Usar factor (1/Cantidad)"_s,
                                  [](const Fb::Value &v) { return DescripcionSiNo(v, QString()); } } },
                          std::nullopt, false, u"No se pudo leer la materia prima del producto"_s),
        u"Materia prima"_s);
    m_detalle->addTab(
        creaPanel(Catalogo::Promociones, &QryPromociones(),
            { { u"HORA_INI"_s, u"Hora inicial"_s, hora }, { u"HORA_FIN"_s, u"Hora final"_s, hora },
                { u"DIAS_APLICA"_s, u"Días de aplicación"_s,
                    [](const Fb::Value &v) { return DescripcionDias(v.toString()); } },
                { u"PRECIO"_s, u"Precio"_s, dinero, DERECHA }, { u"DESCUENTO"_s, u"Descuento"_s, porciento, DERECHA } },
            std::nullopt, false, u"No se pudieron leer las promociones del producto"_s),
        u"Promociones"_s);
    lp->addWidget(m_detalle, 2);
    m_pestanas->addTab(productos, u"Productos"_s);

    // From here on the tabs must be added in the order of the Catalogo values, because
    // catalogoDePestana and muestra convert between tab and catalog by a fixed difference of 2.
    m_pestanas->addTab(creaPanel(Catalogo::Meseros, &QryMeseros(), columnasPersonas(),
                           BusquedaCatalogo { u"Catálogo de meseros [Buscar]"_s,
                               u"Introduzca el nombre ó la clave del mesero a buscar"_s,
                               { { u"Buscar x nombre"_s, u"NOMBRE"_s }, { u"Buscar x clave"_s, u"CLAVE"_s, true } } },
                           true, u"No se pudo leer el catálogo de meseros"_s),
        u"Meseros"_s);
    m_pestanas->addTab(creaPanel(Catalogo::Cajeros, &QryCajeros(), columnasPersonas(),
                           BusquedaCatalogo { u"Catálogo de cajeros [Buscar]"_s,
                               u"Introduzca el nombre ó la clave del cajero a buscar"_s,
                               { { u"Buscar x nombre"_s, u"NOMBRE"_s }, { u"Buscar x clave"_s, u"CLAVE"_s, true } } },
                           true, u"No se pudo leer el catálogo de cajeros"_s),
        u"Cajeros"_s);
    m_pestanas->addTab(
        creaPanel(Catalogo::FormasPago, &QryFormas_Pago(),
            { { u"CLAVE"_s, u"Clave"_s, {}, DERECHA }, { u"FORMA_DE_PAGO"_s, u"Forma De Pago"_s },
                { u"DEVO"_s, u"Permitir Devolución"_s, [](const Fb::Value &v) { return DescripcionSiNo(v); } },
                { u"OBS"_s, u"Requiere Observación"_s, [](const Fb::Value &v) { return DescripcionSiNo(v); } } },
            BusquedaCatalogo { u"Catálogo de formas de pago [Buscar]"_s,
                u"Introduzca la forma de pago ó la clave de la forma de pago a buscar"_s,
                { { u"Buscar x forma de pago"_s, u"FORMA_DE_PAGO"_s }, { u"Buscar x clave"_s, u"CLAVE"_s, true } } },
            true, u"No se pudo leer el catálogo de formas de pago"_s),
        u"Formas de pago"_s);
    m_pestanas->addTab(creaPanel(Catalogo::Clientes, &QryClientes(),
                           { { u"CLAVE"_s, u"Clave"_s, {}, DERECHA }, { u"NOMBRE"_s, u"Nombre"_s },
                               { u"CALLE"_s, u"Calle"_s }, { u"CIUDAD"_s, u"Ciudad"_s },
                               { u"CODIGO_POSTAL"_s, u"C.P."_s }, { u"RFC"_s, u"R.F.C."_s }, { u"CURP"_s, u"Curp"_s },
                               { u"CONTACTO"_s, u"Contacto"_s }, { u"TEL"_s, u"Telefono"_s }, { u"FAX"_s, u"Fax"_s },
                               { u"CORREO"_s, u"E-Mail"_s }, { u"DIAS_CREDITO"_s, u"Dias De Credito"_s, {}, DERECHA },
                               { u"COMISION"_s, u"Comision"_s, porciento, DERECHA }, { u"ID_PUNTOS"_s, u"ID Puntos"_s },
                               { u"PUNTOS"_s, u"Puntos"_s, dinero, DERECHA }, { u"Des_Anfitrion"_s, u"Anfitrion"_s } },
                           BusquedaCatalogo { u"Catalogo De Clientes [Buscar]"_s,
                               u"Introduzca El Nombre ó La Clave Del Cliente A Buscar"_s,
                               { { u"Buscar x Nombre"_s, u"NOMBRE"_s }, { u"Buscar x Clave"_s, u"CLAVE"_s, true },
                                   { u"Buscar x ID Puntos"_s, u"ID_PUNTOS"_s } } },
                           true, u"No se pudo leer el catálogo de clientes"_s),
        u"Clientes"_s);
    m_pestanas->addTab(
        creaPanel(Catalogo::PrecioHora, &QryPrecio_Hora(),
            { { u"TIPO_MESA"_s, u"Tipo De Mesa"_s, [](const Fb::Value &v) { return DescripcionTipo(v.toString()); } },
                { u"MESA"_s, u"Mesa No."_s, {}, DERECHA }, { u"HORA_INI"_s, u"Hora Inicial"_s, hora },
                { u"HORA_FIN"_s, u"Hora Final"_s, hora }, { u"PRECIO"_s, u"Precio"_s, dinero, DERECHA } },
            std::nullopt, false, u"No se pudo leer el catálogo de precio x hora"_s),
        u"Precio x hora (Mesas)"_s);
    PanelCatalogo *arduino = creaPanel(Catalogo::Arduino, &ControLuz(),
        { { u"MESA"_s, u"Mesa No."_s, {}, DERECHA }, { u"PUERTO"_s, u"Puerto serial"_s },
            { u"PIN"_s, u"Pin"_s, {}, DERECHA } },
        std::nullopt, false, u"No se pudo leer el control de luces"_s);
    m_pestanas->addTab(arduino, u"Control de luces automatico (Arduino)"_s);
    m_pestanas->addTab(creaPanel(Catalogo::Sainsmart, &QrySainsmart(),
                           { { u"MESA"_s, u"Mesa No."_s, {}, DERECHA }, { u"IP"_s, u"Dirección IP"_s },
                               { u"PIN"_s, u"Pin"_s, {}, DERECHA }, { u"CANALES"_s, u"Canales"_s, {}, DERECHA } },
                           std::nullopt, false, u"No se pudo leer el control de luces"_s),
        u"Control de luces automatico (SainSmart)"_s);
    // The grid shows the plug's key through EnmascaraClave, so the stored text does not appear in
    // the cells.
    m_pestanas->addTab(
        creaPanel(Catalogo::Wifi, &QryCtrl_luces(),
            { { u"MESA"_s, u"Mesa No."_s, {}, DERECHA }, { u"ID"_s, u"ID Contacto wifi"_s },
                { u"KEY"_s, u"KEY Contacto wifi"_s, [](const Fb::Value &v) { return EnmascaraClave(v.toString()); } } },
            std::nullopt, false, u"No se pudo leer el control de luces"_s),
        u"Control de luces automatico (Contacto wifi)"_s);

    // Moving to another row and reloading the list can both change the current product, so both
    // signals lead to the same slot. They are connected before abre() so that the first load is
    // followed as well.
    connect(&QryProductos(), &Fb::RecordSet::currentChanged, this, &TFCatalogos::cambioProducto);
    connect(&QryProductos(), &Fb::RecordSet::reset, this, &TFCatalogos::cambioProducto);

    abre();
    m_pestanas->setCurrentIndex(0);
    m_detalle->setCurrentIndex(0);
    // The other lists are read as their tabs first show (by mouse or keyboard).
    connect(m_pestanas, &QTabWidget::currentChanged, this, [this](int pestana) {
        // The index is -1 when the tab widget has no current page, and catalogoDePestana would
        // turn that into the products.
        if (pestana >= 0)
            aseguraLista(catalogoDePestana(pestana));
    });
    connect(m_detalle, &QTabWidget::currentChanged, this,
        [this](int pestana) { aseguraDetalle(pestana == 1 ? Catalogo::Promociones : Catalogo::Materias); });
}

// Defaulted here, where the classes held by unique pointers are complete: deleting them requires
// it.
TFCatalogos::~TFCatalogos() = default;

// Gathers the options, creates the panel and records it under its catalog. The button callbacks
// capture the catalog by value, since they run long after this call has returned, and the window,
// which is the panel's parent and so outlives it.
PanelCatalogo *TFCatalogos::creaPanel(Catalogo catalogo, Fb::RecordSet *datos,
    std::vector<Fb::TableModel::ColumnSpec> columnas, std::optional<BusquedaCatalogo> busqueda, bool imprimir,
    const QString &queFalla)
{
    PanelCatalogo::Opciones opciones;
    opciones.datos = datos;
    opciones.columnas = std::move(columnas);
    opciones.busqueda = std::move(busqueda);
    opciones.imprimir = imprimir;
    // The serial map has no query behind it to run again, so its panel offers no refresh.
    opciones.refrescar = catalogo != Catalogo::Arduino;
    opciones.queFallaLeer = queFalla;
    // The header alone sizes the columns: a second pass of its own over the cells on each
    // reload cost as much as the header's.
    opciones.anchosDeLoVisible = true;
    auto *panel = new PanelCatalogo(this, m_services, std::move(opciones));
    panel->setObjectName(u"panel%1"_s.arg(int(catalogo)));
    panel->alAnadir = [this, catalogo] { anadir(catalogo); };
    panel->alModificar = [this, catalogo] { modificar(catalogo); };
    panel->alBorrar = [this, catalogo] { borrar(catalogo); };
    // The explicit this-> is needed: the bool parameter of the same name hides the method inside
    // this function.
    panel->alImprimir = [this, catalogo] { this->imprimir(catalogo); };
    m_paneles.at(std::size_t(catalogo)) = panel;
    return panel;
}

// Prints the catalogs that have a report; for the others the default case returns before anything
// is read. Each case sets the report and the list together, so both are valid once the switch is
// passed.
void TFCatalogos::imprimir(Catalogo catalogo)
{
    std::optional<ReporteCatalogo> cual;
    Fb::Dataset *lista = nullptr;
    switch (catalogo) {
    case Catalogo::Productos: cual = ReporteCatalogo::Productos, lista = &QryProductos(); break;
    case Catalogo::Meseros: cual = ReporteCatalogo::Meseros, lista = &QryMeseros(); break;
    case Catalogo::Cajeros: cual = ReporteCatalogo::Cajeros, lista = &QryCajeros(); break;
    case Catalogo::FormasPago: cual = ReporteCatalogo::FormasPago, lista = &QryFormas_Pago(); break;
    case Catalogo::Clientes: cual = ReporteCatalogo::Clientes, lista = &QryClientes(); break;
    default: return;
    }
    aseguraLista(catalogo);
    // A failed read leaves the list closed, and aseguraLista has already run it through
    // EjecutaAccion, so there is nothing more to say here. An empty list prints no report.
    if (!lista->isOpen() || lista->recordCount() == 0)
        return;
    EjecutaAccion(m_services, u"No se pudo imprimir el catálogo"_s, [&] {
        // Created anew for each printing and destroyed when the action ends, so no report state
        // carries over to the next one.
        std::unique_ptr<Print::Report> reporte
            = CreaReporteCatalogo(*cual, *m_services.cataFIB, LocaleFormat::system());
        // The rows the window lists, in its order; the grid's current row never moves.
        PresentaConEmpresa(m_services, m_presentacion, *reporte, RenglonesDeLista(*lista));
    });
}

void TFCatalogos::abre()
{
    // The serial map lives in the settings, not in the database.
    ControLuz().carga(CargaMapaLuces(*m_services.settings));
    // When the load leaves the map closed, an empty one takes its place, so the panel still has a
    // list to work on.
    if (!ControLuz().isOpen())
        ControLuz().carga({});
    // Of the database lists only the products are requested at opening, which keeps the start
    // short; the rest wait for their tab or for an action that needs them.
    aseguraLista(Catalogo::Productos);
}

// Materials and promotions take up two Catalogo values but no main tab, hence the 2: tab 1 becomes
// value 3, the waiters. Tab 0 and negative indexes give the products.
TFCatalogos::Catalogo TFCatalogos::catalogoDePestana(int pestana)
{
    // The first tab holds the products with their materials and promotions.
    return pestana <= 0 ? Catalogo::Productos : Catalogo(pestana + 2);
}

// Makes sure the lists behind a catalog are open. One already open is left as it is, so this is
// cheap to call before each action but does not pick up changes made elsewhere. A failure returns
// nothing: callers that depend on the rows must look at isOpen().
void TFCatalogos::aseguraLista(Catalogo catalogo)
{
    std::vector<Fb::Dataset *> listas;
    switch (catalogo) {
    case Catalogo::Productos: listas = { &QryProductos() }; break;
    case Catalogo::Materias:
    // Being open is not enough for these two, as they may still hold another product's rows;
    // aseguraDetalle also looks at their flags.
    case Catalogo::Promociones: aseguraDetalle(catalogo); return;
    case Catalogo::Meseros: listas = { &QryMeseros() }; break;
    case Catalogo::Cajeros: listas = { &QryCajeros() }; break;
    case Catalogo::FormasPago: listas = { &QryFormas_Pago() }; break;
    // The hosts' names come from the second list: it is read first.
    case Catalogo::Clientes: listas = { &QryClientes2(), &QryClientes() }; break;
    case Catalogo::PrecioHora: listas = { &QryPrecio_Hora() }; break;
    // Already loaded by abre() from the settings.
    case Catalogo::Arduino: return;
    case Catalogo::Sainsmart: listas = { &QrySainsmart() }; break;
    case Catalogo::Wifi: listas = { &QryCtrl_luces() }; break;
    }
    // The lists open in the order given and the first failure ends the loop: if the hosts' list
    // cannot be read, the clients stay closed and the next call tries both again.
    for (Fb::Dataset *lista : listas) {
        if (!lista->isOpen() && !EjecutaAccion(m_services, panel(catalogo)->queFallaLeer(), [lista] { lista->open(); }))
            return;
    }
}

// Rereads the materials or the promotions when they are stale or closed. The query's product
// parameter must already be set, which is the work of cambioProducto.
void TFCatalogos::aseguraDetalle(Catalogo detalle)
{
    const bool materias = detalle == Catalogo::Materias;
    Fb::Dataset &lista = materias ? QryMat_Prod() : QryPromociones();
    // A reference, not a copy: setting it below updates the member flag of the chosen list.
    bool &alDia = materias ? m_materiasAlDia : m_promocionesAlDia;
    if (alDia && lista.isOpen())
        return;
    // Its grid is reset once, for the rows read, not also for the list closed before.
    lista.disableControls();
    // A guard rather than a plain call at the end, so the controls come back on however the
    // function is left; otherwise a failed read could leave the grid frozen.
    const auto reactiva = qScopeGuard([&lista] { lista.enableControls(); });
    EjecutaAccion(m_services, panel(detalle)->queFallaLeer(), [&] {
        lista.reopen();
        // Set only after the reread succeeds. If reopen() throws, the flag stays false and the
        // next call reads again.
        alDia = true;
    });
}

// Keeps the two detail lists on the current product. It sets their parameters and marks them
// stale, then reads just the visible one, so moving through the products costs one detail query
// instead of two.
void TFCatalogos::cambioProducto()
{
    // With its controls disabled the list may be passing through rows on the way to another, and
    // reading details for each would be wasted work. Code that repositions the list calls this
    // method itself afterwards, as reabre does.
    if (QryProductos().controlsDisabled() || !QryProductos().isOpen())
        return;
    const bool leido = EjecutaAccion(m_services, u"No se pudo leer el detalle del producto"_s, [this] {
        // Without products the remembered key is dropped, and the details are marked stale so that
        // the rows of the last product do not stay on screen.
        if (QryProductos().isEmpty()) {
            m_gRegprod.reset();
            QryMat_Prod().setParam(u"O_Clave"_s, QString());
            QryPromociones().setParam(u"O_Clave"_s, QString());
            m_materiasAlDia = m_promocionesAlDia = false;
        } else if (!MismaLlave(QryProductos(), m_gRegprod)) {
            // Reached only when the row is not the remembered product. A reload that ends on the
            // same one skips this and keeps the details already read.
            const Fb::Value clave = QryProductos().value(u"CLAVE"_s);
            QryMat_Prod().setParam(u"O_Clave"_s, clave);
            QryPromociones().setParam(u"O_Clave"_s, clave);
            m_materiasAlDia = m_promocionesAlDia = false;
        }
    });
    // Skipped if the parameters could not be set, since the details would then be read for the
    // wrong product. The list not read here keeps its false flag until its tab is shown.
    if (leido)
        aseguraDetalle(m_detalle->currentIndex() == 1 ? Catalogo::Promociones : Catalogo::Materias);
}

// Brings a catalog's tab to the front, the reverse of catalogoDePestana: the waiters, value 3, are
// on tab 1. Materials and promotions need two moves, the products tab and then their own. The
// reading is left to the tab signals.
void TFCatalogos::muestra(Catalogo catalogo)
{
    switch (catalogo) {
    case Catalogo::Productos: m_pestanas->setCurrentIndex(0); break;
    case Catalogo::Materias:
        m_pestanas->setCurrentIndex(0);
        m_detalle->setCurrentIndex(0);
        break;
    case Catalogo::Promociones:
        m_pestanas->setCurrentIndex(0);
        m_detalle->setCurrentIndex(1);
        break;
    default: m_pestanas->setCurrentIndex(int(catalogo) - 2); break;
    }
}

std::vector<EntradaLuz> TFCatalogos::mapaLuces() const
{
    return ControLuz().entradas();
}

// Writes the whole map to the settings, not just the changed entry. An error is shown here, so a
// caller that gets false only has to put its own rows back.
bool TFCatalogos::guardaMapaLuces()
{
    if (GuardaMapaLuces(*m_services.settings, ControLuz().entradas()))
        return true;
    MuestraError(m_services, u"No se pudo guardar el control de luces: "_s + m_services.settings->errorString());
    return false;
}

// Gives the table count that limits the light dialogs. It is 0 when the value is null or cannot be
// read, so callers must cope with 0.
int TFCatalogos::mesas()
{
    int n = 0;
    EjecutaAccion(m_services, u"No se pudieron leer los parámetros"_s,
        [&] { n = int(m_services.cataFIB->selectValue(u"Select First 1 MESAS From PARAMETROS"_s).toIntOr(0)); });
    return n;
}

void TFCatalogos::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, as in every catalog.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Rereads a list and returns to its row. Products take their own path because their position is
// remembered in m_gRegprod and their details have to follow.
void TFCatalogos::reabre(Fb::Dataset &datos)
{
    if (&datos == &QryProductos()) {
        ReabrePosicionaData(datos, m_gRegprod);
        cambioProducto();
    } else {
        ReabrePosiciona(datos);
    }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<DialogoCatalogo> TFCatalogos::creaDialogo(Catalogo catalogo, bool modificar)
{
    // The dialog works on the catalog's rows; a product's dialog also on its materials.
    aseguraLista(catalogo);
    if (catalogo == Catalogo::Productos)
        aseguraDetalle(Catalogo::Materias);
    // Copied before any dialog opens: new materials and promotions are tied to this product. It is
    // read after aseguraLista.
    const QString producto = QryProductos().value(u"CLAVE"_s).toString();
    switch (catalogo) {
    case Catalogo::Productos: {
        auto d
            = std::make_unique<DialogoProducto>(this, m_services, *m_gestion, QryProductos(), QryMat_Prod(), modificar);
        connect(d.get(), &DialogoProducto::guardado, this, [this] {
            // The list on the saved product, its materials and promotions as the save left them
            // (a new key carries them along).
            reabre(QryProductos());
            // reabre has read only the visible detail, if any. These calls bring both up to date,
            // and one that already is returns at once.
            aseguraDetalle(Catalogo::Materias);
            aseguraDetalle(Catalogo::Promociones);
        });
        return d;
    }
    case Catalogo::Materias:
        return std::make_unique<DialogoMateria>(this, m_services, QryMat_Prod(), producto, modificar);
    case Catalogo::Promociones:
        return std::make_unique<DialogoPromocion>(this, m_services, *m_gestion, QryPromociones(), producto, modificar);
    case Catalogo::Meseros:
        return std::make_unique<DialogoPersona>(
            this, m_services, *m_gestion, QryMeseros(), CatalogoClave::Meseros, modificar);
    case Catalogo::Cajeros:
        return std::make_unique<DialogoPersona>(
            this, m_services, *m_gestion, QryCajeros(), CatalogoClave::Cajeros, modificar);
    case Catalogo::FormasPago:
        return std::make_unique<DialogoFormaPago>(this, m_services, *m_gestion, QryFormas_Pago(), modificar);
    case Catalogo::Clientes: {
        auto d = std::make_unique<DialogoCliente>(this, m_services, *m_gestion, QryClientes(), modificar);
        // The second clients list supplies the hosts' names, so a client added or renamed must
        // reach it too.
        connect(d.get(), &DialogoCliente::guardado, this, [this] { ReabrePosiciona(QryClientes2()); });
        return d;
    }
    case Catalogo::PrecioHora:
        return std::make_unique<DialogoPrecioHora>(this, m_services, *m_gestion, QryPrecio_Hora(), modificar);
    case Catalogo::Arduino:
        // The map is held in memory, so the dialog receives the function that saves it to the
        // settings and can learn from its result whether the save worked.
        return std::make_unique<DialogoArduino>(
            this, m_services, ControLuz(), mesas(), [this] { return guardaMapaLuces(); }, modificar);
    case Catalogo::Sainsmart:
        return std::make_unique<DialogoSainsmart>(this, m_services, *m_gestion, QrySainsmart(), mesas(), modificar);
    case Catalogo::Wifi:
        return std::make_unique<DialogoWifi>(this, m_services, *m_gestion, QryCtrl_luces(), mesas(), modificar);
    }
    return nullptr;
}

// Opens the dialog empty for a new row. It does nothing, without a message, where the catalog
// cannot take one.
void TFCatalogos::anadir(Catalogo catalogo)
{
    aseguraLista(catalogo);
    // A material or a promotion needs a product to belong to, so an empty products list stops
    // here, as does a product for which SinDetalleProducto holds.
    if ((catalogo == Catalogo::Materias || catalogo == Catalogo::Promociones)
        && (QryProductos().isEmpty() || SinDetalleProducto(QryProductos().value(u"CLAVE"_s).toString())))
        return;
    if (auto d = creaDialogo(catalogo, false))
        d->exec();
}

// Opens the dialog on the current row, unless the row is one that must stay as it is; those are
// passed over without a message.
void TFCatalogos::modificar(Catalogo catalogo)
{
    aseguraLista(catalogo);
    switch (catalogo) {
    case Catalogo::Productos:
        if (ProductoBloqueado(QryProductos().value(u"CLAVE"_s).toString()))
            return;
        break;
    case Catalogo::FormasPago:
        // Payment methods 1 to 3 cannot be modified. A missing key counts as 0, so a list without
        // a current row ends here too. borrar keeps the same limit.
        if (QryFormas_Pago().value(u"CLAVE"_s).toIntOr(0) < 4)
            return;
        break;
    case Catalogo::Clientes:
        // Client 0 is neither modified nor deleted, and a missing key reads as 0 as well.
        if (QryClientes().value(u"CLAVE"_s).toIntOr(0) == 0)
            return;
        break;
    default: break;
    }
    if (auto d = creaDialogo(catalogo, true))
        d->exec();
}

// Asks before a deletion. The button that confirms is Abort, not Cancel, and any other answer
// means no, so a caller that compares with another button would turn the question around.
bool TFCatalogos::confirmaBorrado(const QString &titulo, const QString &pregunta)
{
    m_services.messages->setTitle(titulo);
    const Gui::Button respuesta
        = m_services.messages->message(pregunta, Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    // The message service is shared by the program, so the title is cleared before returning; left
    // in place, it would head the next unrelated message.
    m_services.messages->clearTitle();
    return respuesta == Gui::Button::Abort;
}

// Deletes the current row of a catalog after asking. Products, people, payment methods and clients
// go through m_gestion, which can refuse and say why; the remaining database lists remove the row
// directly. A return inside one of the lambdas ends only that action, and nothing follows it but
// the return of its case.
void TFCatalogos::borrar(Catalogo catalogo)
{
    aseguraLista(catalogo);
    Gui::MessageService &msg = *m_services.messages;
    // Turns the outcome of a deletion into a message. Success stays silent, because the reread
    // list already shows it. An open till is worded by catalog: it protects the waiters in
    // general, but only the cashier who has it open.
    const auto informa = [&](GestionCatalogos::Borrado r, const QString &queEs) {
        switch (r) {
        case GestionCatalogos::Borrado::Hecho: break;
        case GestionCatalogos::Borrado::CajaAbierta:
            msg.information(catalogo == Catalogo::Meseros
                    ? u"No es posible borrar un mesero cuando la caja esta abierta"_s
                    : u"No es posible borrar el cajero de la caja abierta"_s);
            break;
        case GestionCatalogos::Borrado::EnUso:
            msg.information(u"No es posible borrar la forma de pago, hay pagos registrados con ella"_s);
            break;
        case GestionCatalogos::Borrado::ConSaldo:
            msg.information(u"No es posible borrar el cliente, tiene cuentas por cobrar con saldo"_s);
            break;
        case GestionCatalogos::Borrado::Anfitrion:
            msg.information(u"No es posible borrar el cliente, es anfitrión de otros clientes"_s);
            break;
        case GestionCatalogos::Borrado::NoExiste: msg.information(u"Otra estación ya borró "_s + queEs); break;
        }
    };
    switch (catalogo) {
    case Catalogo::Productos: {
        // Taken before the question, so the product checked against the block is the very one
        // deleted after the answer.
        const QString clave = QryProductos().value(u"CLAVE"_s).toString();
        if (ProductoBloqueado(clave))
            return;
        EjecutaAccion(m_services, u"No se pudo borrar el producto"_s, [&] {
            if (!confirmaBorrado(u"Catálogo de productos [Borrar]"_s,
                    u"Desea borrar el producto "_s + QryProductos().value(u"DESCRIPCION"_s).toString()))
                return;
            // A value here is the reason for a refusal and is shown as it comes; empty means the
            // product was deleted. The list is reread in both cases, as the refusal may come from
            // data newer than the rows shown.
            if (const std::optional<QString> motivo = m_gestion->borraProducto(clave))
                msg.information(*motivo);
            reabre(QryProductos());
        });
        return;
    }
    case Catalogo::Materias:
        EjecutaAccion(m_services, u"No se pudo borrar la materia prima"_s, [&] {
            if (confirmaBorrado(u"Materia prima de producto [Borrar]"_s,
                    u"Desea borrar la materia prima "_s + QryMat_Prod().value(u"Des_Prod"_s).toString()))
                QryMat_Prod().remove();
        });
        return;
    case Catalogo::Promociones:
        EjecutaAccion(m_services, u"No se pudo borrar la promoción"_s, [&] {
            // The hour identifies the promotion in the question because, within a product, the
            // start hour is its key.
            if (confirmaBorrado(u"Promociones de producto [Borrar]"_s,
                    u"Desea borrar la promoción con hora inicial "_s + hora(QryPromociones().value(u"HORA_INI"_s))))
                QryPromociones().remove();
        });
        return;
    case Catalogo::Meseros:
    case Catalogo::Cajeros: {
        const bool mesero = catalogo == Catalogo::Meseros;
        Fb::Dataset &d = mesero ? QryMeseros() : QryCajeros();
        EjecutaAccion(m_services, mesero ? u"No se pudo borrar el mesero"_s : u"No se pudo borrar el cajero"_s, [&] {
            // Tested before asking, to spare the user a question that leads nowhere. A state that
            // cannot be told counts as closed here, and the deletion itself can still answer
            // CajaAbierta.
            if (mesero && CajaAbierta(*m_services.cataFIB).value_or(false)) {
                msg.information(u"No es posible borrar un mesero cuando la caja esta abierta"_s);
                return;
            }
            // Copied now because the message after the deletion still needs it.
            const QString nombre = d.value(u"NOMBRE"_s).toString();
            if (!confirmaBorrado(mesero ? u"Catálogo de meseros [Borrar]"_s : u"Catálogo de cajeros [Borrar]"_s,
                    (mesero ? u"Desea borrar el mesero "_s : u"Desea borrar el cajero "_s) + nombre))
                return;
            const std::int64_t clave = d.value(u"CLAVE"_s).toInt();
            informa(mesero ? m_gestion->borraMesero(clave) : m_gestion->borraCajero(clave),
                (mesero ? u"el mesero "_s : u"el cajero "_s) + nombre);
            // Reread even after a refusal: if another station had already deleted the row, this
            // takes it off the list.
            ReabrePosiciona(d);
        });
        return;
    }
    case Catalogo::FormasPago: {
        // The same three fixed payment methods that modificar leaves alone; a missing key, read as
        // 0, also stops here.
        if (QryFormas_Pago().value(u"CLAVE"_s).toIntOr(0) <= 3)
            return;
        EjecutaAccion(m_services, u"No se pudo borrar la forma de pago"_s, [&] {
            const QString nombre = QryFormas_Pago().value(u"FORMA_DE_PAGO"_s).toString();
            if (!confirmaBorrado(
                    u"Catálogo de formas de pago [Borrar]"_s, u"Desea borrar la forma de pago "_s + nombre))
                return;
            informa(
                m_gestion->borraFormaPago(QryFormas_Pago().value(u"CLAVE"_s).toInt()), u"la forma de pago "_s + nombre);
            ReabrePosiciona(QryFormas_Pago());
        });
        return;
    }
    case Catalogo::Clientes: {
        // As in modificar, 0 stands both for the client that must stay and for no current row.
        const std::int64_t clave = QryClientes().value(u"CLAVE"_s).toIntOr(0);
        if (clave == 0)
            return;
        EjecutaAccion(m_services, u"No se pudo borrar el cliente"_s, [&] {
            if (!confirmaBorrado(
                    u"Catálogo de clientes [Borrar]"_s, u"Desea borrar el cliente "_s + QString::number(clave)))
                return;
            informa(m_gestion->borraCliente(clave), u"el cliente "_s + QString::number(clave));
            ReabrePosiciona(QryClientes());
            // The hosts' list is reread too, or the deleted client would remain in it.
            ReabrePosiciona(QryClientes2());
        });
        return;
    }
    case Catalogo::PrecioHora:
        EjecutaAccion(m_services, u"No se pudo borrar el precio x hora"_s, [&] {
            Fb::Dataset &d = QryPrecio_Hora();
            // A table number of 0 or less, or none, means the price is not for one numbered table,
            // and the question then names just the type. With 5 it says table No. 5 and then the
            // type.
            const int mesa = int(d.value(u"MESA"_s).toIntOr(0));
            const QString tipo = DescripcionTipo(d.value(u"TIPO_MESA"_s).toString());
            const QString deMesa = mesa <= 0
                ? QString(u" de la mesa "_s + tipo)
                : QString(u" de la mesa No. "_s + QString::number(mesa) + u" de "_s + tipo);
            if (confirmaBorrado(u"Catálogo de precio x hora (Mesas) [Borrar]"_s,
                    u"Desea borrar el precio x hora de las "_s + hora(d.value(u"HORA_INI"_s)) + u" a las "_s
                        + hora(d.value(u"HORA_FIN"_s)) + deMesa))
                d.remove();
        });
        return;
    case Catalogo::Arduino: {
        const QString mesa = ControLuz().value(u"MESA"_s).toString();
        // No EjecutaAccion here: the row is removed from the map in memory, and guardaMapaLuces
        // shows its own error.
        if (confirmaBorrado(u"Catálogo de control de luces automatico (Arduino) [Borrar]"_s,
                u"Desea borrar el control de luces automatico de la mesa "_s + mesa)) {
            // The entries are copied before the removal. If the settings cannot be written, the
            // copy is loaded again, so the grid keeps agreeing with what is stored.
            const std::vector<EntradaLuz> antes = ControLuz().entradas();
            ControLuz().remove();
            if (!guardaMapaLuces())
                ControLuz().carga(antes);
        }
        return;
    }
    case Catalogo::Sainsmart:
    case Catalogo::Wifi: {
        // Both light catalogs keep the table number in MESA and remove the row the same way, so
        // they differ only in the list and the title.
        Fb::Dataset &d = catalogo == Catalogo::Sainsmart ? QrySainsmart() : QryCtrl_luces();
        EjecutaAccion(m_services, u"No se pudo borrar el control de luces"_s, [&] {
            if (confirmaBorrado(catalogo == Catalogo::Sainsmart
                        ? u"Catálogo de control de luces automatico (SainSamrt) [Borrar]"_s
                        : u"Catálogo de control de luces automatico (Contacto wifi) [Borrar]"_s,
                    u"Desea borrar el control de luces automatico de la mesa "_s + d.value(u"MESA"_s).toString()))
                d.remove();
        });
        return;
    }
    }
}
