#pragma once

#include <QObject>

namespace Fb {
class Connection;
class Dataset;
} // namespace Fb

class MapaLucesSet;

/// The datasets of the catalog window over the catalog database: each catalog's list (its select
/// and order; products read by pages) and how it writes (an insert, a column-only guarded update
/// and a delete by its old key; the plugs' statements fixed), and the serial light map. Nothing
/// is read here: the window opens each list as it shows it.
class DatosCatalogos final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatosCatalogos)

public:
    explicit DatosCatalogos(Fb::Connection &cata, QObject *parent = nullptr);
    ~DatosCatalogos() override;

    Fb::Dataset &QryProductos() const { return *m_qryProductos; }
    Fb::Dataset &QryMat_Prod() const { return *m_qryMatProd; }
    Fb::Dataset &QryPromociones() const { return *m_qryPromociones; }
    Fb::Dataset &QryMeseros() const { return *m_qryMeseros; }
    Fb::Dataset &QryCajeros() const { return *m_qryCajeros; }
    Fb::Dataset &QryFormas_Pago() const { return *m_qryFormasPago; }
    Fb::Dataset &QryClientes() const { return *m_qryClientes; }
    /// Keys and names of every customer: the hosts' names of QryClientes.
    Fb::Dataset &QryClientes2() const { return *m_qryClientes2; }
    Fb::Dataset &QryPrecio_Hora() const { return *m_qryPrecioHora; }
    Fb::Dataset &QrySainsmart() const { return *m_qrySainsmart; }
    Fb::Dataset &QryCtrl_luces() const { return *m_qryCtrlLuces; }
    /// The serial light map; it lives in the settings and is loaded by whoever shows it.
    MapaLucesSet &ControLuz() const { return *m_controLuz; }

private:
    Fb::Dataset *m_qryProductos = nullptr;
    Fb::Dataset *m_qryMatProd = nullptr;
    Fb::Dataset *m_qryPromociones = nullptr;
    Fb::Dataset *m_qryMeseros = nullptr;
    Fb::Dataset *m_qryCajeros = nullptr;
    Fb::Dataset *m_qryFormasPago = nullptr;
    Fb::Dataset *m_qryClientes = nullptr;
    Fb::Dataset *m_qryClientes2 = nullptr;
    Fb::Dataset *m_qryPrecioHora = nullptr;
    Fb::Dataset *m_qrySainsmart = nullptr;
    Fb::Dataset *m_qryCtrlLuces = nullptr;
    MapaLucesSet *m_controLuz = nullptr;
};
