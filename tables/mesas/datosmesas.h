#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "core/services.h"
#include "platform/fb/dataset.h"
#include "platform/fb/memtable.h"

/// The data of one table screen: its datasets on both databases and its memory tables. Each
/// screen (billiard or bar) owns one and hands it to every dialog it opens, together with the
/// folio of the sale the dialog works on: a list's current record is the screen's own (its
/// grid), never "the sale in hand"; dialogs read and write a sale through the accessors by folio.
/// Statements follow the house conventions: ":O_X" select parameters, writes by the key as read
/// (":OLD_X"), every write committed at once unless a transaction is given. Updates write only the
/// columns that changed, guarded on what was read (sales also on their FLG), so a station never
/// puts back a FEC_HORA or a state another station has moved on.
class DatosMesas final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatosMesas)

public:
    enum class Lado
    {
        Billar,
        Bar
    };

    DatosMesas(const Services &services, Lado lado, QObject *parent = nullptr);
    ~DatosMesas() override;

    Lado lado() const { return m_lado; }
    const Services &services() const { return m_services; }

    // Catalog database.
    Fb::Dataset QryParametros;
    Fb::Dataset QryProductos;
    Fb::Dataset QryProductos2;
    Fb::Dataset QryProductos3;
    Fb::Dataset QryPromociones;
    Fb::Dataset QryMat_Prod;
    Fb::Dataset QryMeseros;
    Fb::Dataset QryMeseros2;
    Fb::Dataset QryClientes;
    Fb::Dataset QryClientes2;
    Fb::Dataset QryClientes3;
    Fb::Dataset QryFormas_Pago;
    Fb::Dataset QryCajeros;
    Fb::Dataset QryCtrl_luces;
    /// Billiard set only: the band statements (the time rule itself is ServicioTiempo).
    Fb::Dataset QryPrecio_Hora;
    Fb::Dataset QryPrecio_Hora2;
    Fb::Dataset QryPrecio_Hora3;

    // Operations database.
    Fb::Dataset QryVentas;
    Fb::Dataset QryPart_Ventas;
    Fb::Dataset QryInventario2;
    Fb::Dataset QryMov_Inventario;
    Fb::Dataset QryVentas2;
    Fb::Dataset QryVentas4;
    Fb::Dataset QryPart_Ventas2;
    Fb::Dataset QryFp_Ventas;
    Fb::Dataset QryCxc;
    Fb::Dataset QryCobranza;
    Fb::Dataset QryCxc2;
    Fb::Dataset QryCortes_Z;
    Fb::Dataset QryFP_Cortes_Z;
    Fb::Dataset QryVentas3;
    Fb::Dataset QryVentas5;
    Fb::Dataset QryGastos;
    Fb::Dataset QryIng;
    Fb::Dataset QryGastos_ing;

    // Memory tables.
    Fb::MemTable Mesas; ///< Mesa, Tipo: the non-billiard tables and their kinds
    Fb::MemTable Ordenes; ///< Item, Folio: the orders of the lower list
    Fb::MemTable ControLuz; ///< Mesa, Puerto, Pin: the serial light map
    Fb::MemTable General; ///< ticket header
    Fb::MemTable Datos; ///< ticket lines and the lines of the split account
    Fb::MemTable FP; ///< payment rows of the charging dialog

    /// The second line of QryVentas2's select, narrowed by the charging paths to one folio.
    static const QString VENTAS2_POR_COBRAR;
    static const QString VENTAS2_UN_FOLIO;

    /// Set while code adds or prunes payment rows and while the split account is open.
    bool gAlta = false;

    /// The lists of sales: open sales (QryVentas), the sale being charged (QryVentas2), the other
    /// sales that may be charged with it (QryVentas4).
    enum class Ventas
    {
        Abiertas,
        PorCobrar,
        Otras
    };
    Fb::Dataset &ventas(Ventas lista);
    const Fb::Dataset &ventas(Ventas lista) const;

    /// Whether the list, as read, holds sale `folio`.
    bool tieneVenta(int folio, Ventas lista = Ventas::Abiertas) const;
    /// A column of sale `folio` as the list read it; Fb::Error(NoData) when it does not hold it.
    Fb::Value venta(int folio, const QString &columna, Ventas lista = Ventas::Abiertas) const;
    /// `Tot`: TOTAL + PROPINA of sale `folio`.
    Fb::Decimal Tot(int folio, Ventas lista = Ventas::PorCobrar) const;
    /// Writes `cambios` (column, new value) into sale `folio`: only the columns whose value
    /// differs from the one read, and only while the sale still has the FLG and those columns as
    /// read; inside `transaction` when given (the list changes when it commits). When another
    /// station got there first: Fb::Error(ChangedElsewhere), nothing written, the list as read.
    /// The list's current record does not move; the list must not be editing another record.
    void cambiaVenta(
        int folio, const Fb::Params &cambios, Ventas lista = Ventas::Abiertas, Fb::Transaction *transaction = nullptr);
    /// Reads sale `folio` of the list again (gone from the list when the database no longer has
    /// it in that state).
    void refrescaVenta(int folio, Ventas lista = Ventas::Abiertas);

    /// True when the money fields carry decimals (PARAMETROS.DECIMALES = "S").
    bool conDecimales() const;
    /// A money field as shown: the ",0" or ",0.00" mask with the currency symbol; NULL shows nothing.
    QString muestraImporte(const Fb::Value &valor) const;

    /// Wiring of the charging dialog of sale `folio` (in QryVentas2): the tip it shows, and what
    /// to do when the payment rows add up (or stop adding up) to the sale's total plus that tip.
    void setCobro(int folio, std::function<Fb::Decimal()> propina, std::function<void(bool)> cuadra);
    /// Wiring of the split-account dialog: told the sum of the separated amounts after each row.
    void setSeparacion(std::function<void(const Fb::Decimal &)> totalSeparado);
    /// Whether the observation of the current payment row may be typed (its form asks for one).
    bool obsEditable() const;

private:
    void configuraDatasets();
    void configuraMemoria();
    void datosBeforePost();
    void datosAfterPost();
    void fpAfterPost();
    /// Row of sale `folio` in the list; -1 when it does not hold it.
    int filaVenta(int folio, Ventas lista) const;

    Services m_services;
    Lado m_lado;
    int m_folioCobro = 0;
    std::function<Fb::Decimal()> m_propina;
    std::function<void(bool)> m_cuadra;
    std::function<void(const Fb::Decimal &)> m_totalSeparado;
};

/// The payment rows of the charging dialog pay the sale's total plus tip, as the charge checks
/// it (PagadoCuadra).
bool PagosCuadran(const Fb::MemTable &fp, const Fb::Decimal &total, const Fb::Decimal &propina, bool conDecimales);
