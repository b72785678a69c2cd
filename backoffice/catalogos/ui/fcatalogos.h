#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "core/catalogos/llaves.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "core/services.h"
#include "backoffice/catalogos/catalogos.h"
#include "backoffice/catalogos/datoscatalogos.h"
#include "backoffice/reportes/ui/presentareporte.h"

class PanelCatalogo;
class QTabWidget;
class MapaLucesSet;

namespace Fb {
class Dataset;
class RecordSet;
} // namespace Fb

/// "Catálogos": one tab per catalog (products with their raw materials and promotions,
/// waiters, cashiers, payment forms, customers, hourly rate bands and the three kinds of light
/// controllers). The datasets the dialogs edit are its DatosCatalogos; only one window exists at
/// a time.
class TFCatalogos final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCatalogos)

public:
    enum class Catalogo
    {
        Productos,
        Materias,
        Promociones,
        Meseros,
        Cajeros,
        FormasPago,
        Clientes,
        PrecioHora,
        Arduino,
        Sainsmart,
        Wifi
    };

    TFCatalogos(QWidget *parent, const Services &services);
    ~TFCatalogos() override;

    const Services &services() const { return m_services; }
    GestionCatalogos &gestion() { return *m_gestion; }
    QTabWidget *pestanas() const { return m_pestanas; }
    PanelCatalogo *panel(Catalogo catalogo) const { return m_paneles.at(std::size_t(catalogo)); }
    /// Makes a catalog's tab current (the product sub-tabs included).
    void muestra(Catalogo catalogo);

    Fb::Dataset &QryProductos() const { return m_datos->QryProductos(); }
    Fb::Dataset &QryMat_Prod() const { return m_datos->QryMat_Prod(); }
    Fb::Dataset &QryPromociones() const { return m_datos->QryPromociones(); }
    Fb::Dataset &QryMeseros() const { return m_datos->QryMeseros(); }
    Fb::Dataset &QryCajeros() const { return m_datos->QryCajeros(); }
    Fb::Dataset &QryFormas_Pago() const { return m_datos->QryFormas_Pago(); }
    Fb::Dataset &QryClientes() const { return m_datos->QryClientes(); }
    Fb::Dataset &QryClientes2() const { return m_datos->QryClientes2(); }
    Fb::Dataset &QryPrecio_Hora() const { return m_datos->QryPrecio_Hora(); }
    Fb::Dataset &QrySainsmart() const { return m_datos->QrySainsmart(); }
    Fb::Dataset &QryCtrl_luces() const { return m_datos->QryCtrl_luces(); }
    /// The serial light map as the tab shows it.
    std::vector<EntradaLuz> mapaLuces() const;
    MapaLucesSet &ControLuz() const { return m_datos->ControLuz(); }
    /// Writes the serial map back to the settings; false (after telling why) when it could not.
    bool guardaMapaLuces();

    /// PARAMETROS.MESAS, read when a dialog needs the table numbers (0 when unreadable).
    int mesas();

    /// "Imprimir" of a tab: the catalog's list report, previewed (nothing when the list is empty).
    void imprimir(Catalogo catalogo);
    /// How a catalog report is shown; the preview window unless a test puts its own.
    void setPresentacion(PresentaReporte presentacion) { m_presentacion = std::move(presentacion); }

    /// The add or modify dialog of a catalog over its current row, not run (tests drive it).
    std::unique_ptr<DialogoCatalogo> creaDialogo(Catalogo catalogo, bool modificar);
    void anadir(Catalogo catalogo);
    void modificar(Catalogo catalogo);
    void borrar(Catalogo catalogo);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void abre();
    /// The catalog of a tab of the window.
    static Catalogo catalogoDePestana(int pestana);
    /// Reads a catalog's list unless it is open: each tab's the first time it shows (or an
    /// action needs it), never all of them on opening.
    void aseguraLista(Catalogo catalogo);
    /// Reads the materials or the promotions of the current product unless read for it already.
    void aseguraDetalle(Catalogo detalle);
    /// When the product changed, reads its shown detail; the other one when its tab shows.
    void cambioProducto();
    PanelCatalogo *creaPanel(Catalogo catalogo, Fb::RecordSet *datos, std::vector<Fb::TableModel::ColumnSpec> columnas,
        std::optional<BusquedaCatalogo> busqueda, bool imprimir, const QString &queFalla);
    /// The delete question with its title; true on "&Borrar".
    bool confirmaBorrado(const QString &titulo, const QString &pregunta);
    void reabre(Fb::Dataset &datos);

    Services m_services;
    std::unique_ptr<GestionCatalogos> m_gestion;
    QTabWidget *m_pestanas = nullptr;
    QTabWidget *m_detalle = nullptr;
    std::vector<PanelCatalogo *> m_paneles;
    /// The catalogs' datasets, defined without widgets; the window's child.
    DatosCatalogos *m_datos = nullptr;
    LlaveAnt m_gRegprod;
    /// Whether the materials / the promotions were read for the current product.
    bool m_materiasAlDia = false;
    bool m_promocionesAlDia = false;
    PresentaReporte m_presentacion;
};
