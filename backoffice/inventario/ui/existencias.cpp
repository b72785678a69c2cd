#include "backoffice/inventario/ui/existencias.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/fb/recordset.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/reportes/marcoreporte.h"
#include "backoffice/inventario/reportesinventario.h"

using namespace Qt::Literals::StringLiterals;

/// The rows of the low-stock list as read.
class MemLista final : public Fb::RecordSet
{
public:
    void open() override { }
    void pon(Fb::RowSet filas) { setRows(std::move(filas)); }
};

TFExistencias::TFExistencias(QWidget *parent, const Services &services)
    : QWidget(parent)
    , m_services(services)
    , m_lista(std::make_unique<MemLista>())
{
    setObjectName(u"FExistencias"_s);
    setWindowTitle(u"Existencias de productos"_s);
    m_presentacion = PresentacionPreview(this, services);
    const auto q3 = FormatoCantidad(u",0.000"_s);
    PanelCatalogo::Opciones o;
    o.datos = m_lista.get();
    o.columnas
        = { { u"CLAVE"_s, u"Clave"_s }, { u"DESCRIPCION"_s, u"Producto"_s }, { u"SALDO"_s, u"Saldo"_s, q3, DERECHA },
              { u"ENTRADAS"_s, u"Entradas"_s, q3, DERECHA }, { u"SALIDAS"_s, u"Salidas"_s, q3, DERECHA } };
    o.busqueda = BusquedaCatalogo { u"Existencias de productos [Buscar]"_s,
        u"Introduzca la clave del producto a buscar"_s, { { u"Clave"_s, u"CLAVE"_s } } };
    o.imprimir = true;
    o.queFallaLeer = u"No se pudieron leer las existencias"_s;
    m_panel = new PanelCatalogo(this, services, o);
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
    connect(m_umbral, &Gui::MoneyEdit::textChanged, this,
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
    const QString clave = m_lista->recNo() >= 0 ? m_lista->value(u"CLAVE"_s).toString() : QString();
    m_lista->pon(ExistenciasHasta(*m_services.cataFIB, *m_services.datosFIB, m_umbral->value()));
    if (!clave.isEmpty())
        m_lista->locate(u"CLAVE"_s, { clave }, false);
}

void TFExistencias::imprimir()
{
    if (m_lista->recordCount() == 0)
        return;
    EjecutaAccion(m_services, u"No se pudo imprimir el reporte de existencias"_s, [this] {
        std::unique_ptr<Print::Report> r = ReporteExistencias(m_umbral->value());
        PresentaConEmpresa(m_services, m_presentacion, *r, RenglonesDeLista(*m_lista));
    });
}
