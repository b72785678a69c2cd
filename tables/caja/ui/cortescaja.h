#pragma once

#include <optional>

#include <QDateTime>
#include <QDialog>
#include <QWidget>

#include "core/services.h"
#include "platform/fb/dataset.h"
#include "platform/fb/memtable.h"

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableView;

/// "Cortes de caja": every final cut (newest first) with what it took (sales folios, counted
/// money, withdrawals and their lines, sums by payment form), and the actions of the open shift:
/// "Corte", "Retiro de dinero", "Dinero en caja"; "Imprimir" prepares the cut ticket. Child window
/// of the main menu.
class TFCortescaja final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCortescaja)

public:
    TFCortescaja(QWidget *parent, const Services &services);
    ~TFCortescaja() override;

    // Operations database.
    Fb::Dataset QryCortes;
    Fb::Dataset QryFp_Cortes;
    Fb::Dataset QryVentas3;
    Fb::Dataset QryCortes_Z2;
    Fb::Dataset QryFp_Cortes_Z;
    Fb::Dataset QryFp_Ventas;
    // Catalog database.
    Fb::Dataset QryCajeros;
    Fb::Dataset QryMeseros;
    Fb::Dataset QryFormas_Pago;
    /// The cut ticket's header (GENERALES); its lines (PARTIDAS) are QryFp_Ventas of the cut.
    Fb::MemTable General;

    QTableView *vistaCortes() const { return m_vistaCortes; }
    QTabWidget *pestanas() const { return m_pestanas; }

    void corte();
    void retiro();
    void dinero();
    void imprime();
    /// "Buscar" of "Folios De Venta".
    void buscaFolio();
    /// Reads the cuts again and stays on `llave` (the current cut without it); details reload.
    void recarga(std::optional<QDateTime> llave = std::nullopt);

    /// Fills the cut ticket's data of the current cut: General (first folio the lowest, last
    /// the highest) and its lines in QryFp_Ventas. "Ticket_corte.rep" prints from these.
    void llenaDatosTicket(bool impFp);

private:
    void cargaDetalle();
    void cargaLineasRetiro();
    bool cajaAbierta();

    Services m_services;
    std::optional<QDateTime> m_corteCargado;
    std::optional<QDateTime> m_retiroCargado;
    QTableView *m_vistaCortes;
    QTabWidget *m_pestanas;
};

/// "Cortes De Caja [Imprimir]": what the cut ticket carries.
class TFImpcortes final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFImpcortes)

public:
    TFImpcortes(TFCortescaja *cortes, const Services &services);
    ~TFImpcortes() override;

    QCheckBox *formasPago() const { return m_formasPago; }
    /// "&Imprimir".
    void imprime();

private:
    TFCortescaja *m_cortes;
    Services m_services;
    QCheckBox *m_formasPago;
    QCheckBox *m_detalleRetiro;
};
