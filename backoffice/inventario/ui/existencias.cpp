/*
 * Lists the products whose balance is at or below the threshold typed, and prints them. Typing
 * starts a single-shot timer whose timeout runs consulta(), which hands the threshold to the query
 * and reopens it; the panel's refresh and the retry after a failed description read end in the
 * same method. Printing takes the threshold from the same box but does its own read of the rows,
 * so it does not depend on how far the list has been scrolled.
 */
#include "backoffice/inventario/ui/existencias.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/fb/dataset.h"
#include "platform/fb/rowview.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/reportes/marcoreporte.h"
#include "backoffice/inventario/inventario.h"
#include "backoffice/inventario/reportesinventario.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Typing pauses shorter than this are one threshold.
constexpr int ESPERA_UMBRAL_MS = 400;

} // namespace

TFExistencias::TFExistencias(QWidget *parent, const Services &services)
    : QWidget(parent)
    , m_services(services)
    , m_lista(new Fb::Dataset(*services.datosFIB, this))
    , m_espera(new QTimer(this))
{
    setObjectName(u"FExistencias"_s);
    setWindowTitle(u"Existencias de productos"_s);
    m_presentacion = PresentacionPreview(this, services);
    m_lista->setObjectName(u"QryExistencias"_s);
    ListaSaldos(*m_lista, true);
    // Added before the first consulta(): the panel's DESCRIPCION column is this lookup field,
    // filled from the catalog connection, while the balances come from the data connection.
    m_descripciones = DescripcionesDeLista(*this, services, *m_lista, u"DESCRIPCION"_s, [this] { consulta(); });
    const auto q3 = FormatoCantidad(u",0.000"_s);
    PanelCatalogo::Opciones o;
    o.datos = m_lista;
    o.columnas
        = { { u"CLAVE"_s, u"Clave"_s }, { u"DESCRIPCION"_s, u"Producto"_s }, { u"SALDO"_s, u"Saldo"_s, q3, DERECHA },
              { u"ENTRADAS"_s, u"Entradas"_s, q3, DERECHA }, { u"SALIDAS"_s, u"Salidas"_s, q3, DERECHA } };
    o.busqueda = BusquedaCatalogo { u"Existencias de productos [Buscar]"_s,
        u"Introduzca la clave del producto a buscar"_s, { { u"Clave"_s, u"CLAVE"_s } } };
    o.imprimir = true;
    o.queFallaLeer = u"No se pudieron leer las existencias"_s;
    o.anchosDeLoVisible = true;
    m_panel = new PanelCatalogo(this, services, o);
    // No add, modify or delete callback is set on this panel, so their buttons are hidden.
    m_panel->anadirButton()->hide();
    m_panel->modificarButton()->hide();
    m_panel->borrarButton()->hide();
    m_panel->alRefrescar = [this] { consulta(); };
    m_umbral = new Gui::MoneyEdit(this);
    m_umbral->setObjectName(u"umbral"_s);
    m_umbral->setDecimals(3);
    m_umbral->setDisplayFormat(u",0.000"_s);
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(u"Saldo menor o igual a"_s, this));
    fila->addWidget(m_umbral);
    fila->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fila);
    layout->addWidget(m_panel);
    m_panel->alImprimir = [this] { imprimir(); };
    // Each keystroke restarts the wait: the list is read once for the threshold typed.
    m_espera->setSingleShot(true);
    // With keystrokes at 0, 200 and 350 ms the timeout comes once, at 750 ms.
    m_espera->setInterval(ESPERA_UMBRAL_MS);
    connect(m_umbral, &Gui::MoneyEdit::textChanged, m_espera, qOverload<>(&QTimer::start));
    connect(m_espera, &QTimer::timeout, this,
        [this] { EjecutaAccion(m_services, u"No se pudieron leer las existencias"_s, [this] { consulta(); }); });
    EjecutaAccion(m_services, u"No se pudieron leer las existencias"_s, [this] { consulta(); });
}

TFExistencias::~TFExistencias() = default;

Fb::RecordSet &TFExistencias::lista()
{
    return *m_lista;
}

void TFExistencias::consulta()
{
    // A refresh during the typing wait already uses the value typed; the pending timeout would
    // only repeat the read.
    m_espera->stop();
    // The key is taken before reopen(), which gives up the position. If the threshold drops from
    // 10 to 5, a product with a balance of 8 is no longer in the list and locate() finds nothing.
    const QString clave = m_lista->recNo() >= 0 ? m_lista->value(u"CLAVE"_s).toString() : QString();
    m_lista->setParam(u"O_UMBRAL"_s, m_umbral->value());
    m_lista->reopen();
    if (!clave.isEmpty())
        m_lista->locate(u"CLAVE"_s, { clave }, false);
}

void TFExistencias::imprimir()
{
    if (m_lista->recordCount() == 0)
        return;
    EjecutaAccion(m_services, u"No se pudo imprimir el reporte de existencias"_s, [this] {
        // The report holds every product under the threshold, not the pages read so far.
        const Fb::Decimal umbral = m_umbral->value();
        // One value picks the rows and goes to the report, so the two agree even if the box
        // changes.
        const Fb::RowSet filas = ExistenciasHasta(*m_services.cataFIB, *m_services.datosFIB, umbral);
        std::unique_ptr<Print::Report> r = ReporteExistencias(umbral);
        // The rows are captured by reference and live until this block ends, so the presentation
        // must draw them before it returns.
        PresentaConEmpresa(m_services, m_presentacion, *r, [&filas](const Fb::RowCallback &renglon) {
            for (int i = 0; i < filas.size(); ++i) {
                // A false from the callback stops the delivery: if it comes at the third of ten
                // rows, the other seven are not sent.
                if (!renglon(Fb::RowView(filas.columns(), filas.row(i))))
                    return;
            }
        });
    });
}
