#pragma once

#include <functional>
#include <optional>

#include <QStringList>
#include <QWidget>

#include "core/catalogos/nombresporclave.h"
#include "core/services.h"
#include "platform/fb/dataset.h"
#include "platform/fb/memtable.h"

class QTabWidget;
class QTableView;

/// "Ventas": every sale (newest folio first) with its lines and payments; "Cancelar" cancels the
/// current sale with the return of its stock (tables/ventas.h CancelaVenta), "Imprimir Ticket"
/// reprints a charged sale's customer ticket. Maximized child window of the main menu.
class TFVentas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFVentas)

public:
    TFVentas(QWidget *parent, const Services &services);
    ~TFVentas() override;

    // Operations database.
    Fb::Dataset QryVentas;
    Fb::Dataset QryPart_Ventas;
    Fb::Dataset QryFp_Ventas;
    // Catalog database.
    Fb::Dataset QryProductos;
    Fb::Dataset QryFormas_Pago;
    /// The reprinted ticket's header and lines.
    Fb::MemTable General;
    Fb::MemTable Datos;

    QTableView *vistaVentas() const { return m_vistaVentas; }
    QTableView *vistaPartidas() const { return m_vistaPartidas; }
    QTabWidget *pestanas() const { return m_pestanas; }
    /// The names of the customers and waiters of the sales read.
    const NombresPorClave &clientes() const { return *m_clientes; }
    const NombresPorClave &meseros() const { return *m_meseros; }

    /// "Buscar" of the sales: the folio typed.
    void buscaFolio();
    /// "Buscar" of "Partidas": the first line whose product description begins with the text.
    void buscaProducto();
    /// "Cancelar".
    void cancela();
    /// "Imprimir Ticket".
    void imprimeTicket();
    /// Reads the sales again and stays on `folio` (the current sale without it).
    void recarga(std::optional<int> folio = std::nullopt);

    /// Replaces the supervisor's approval (AutorizaUsuario) for tests.
    void setAutorizacion(std::function<bool(const QStringList &)> autoriza) { m_autoriza = std::move(autoriza); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cargaDetalle();
    /// The current sale's payments and their names, read only while their tab shows.
    void cargaPagos();
    void releeDetalle(Fb::Dataset &detalle);
    /// The names of the current sale's products.
    void leeProductos();
    bool autorizado();

    Services m_services;
    NombresPorClave *m_clientes;
    NombresPorClave *m_meseros;
    std::function<bool(const QStringList &)> m_autoriza;
    std::optional<int> m_folioCargado;
    bool m_anchosMedidos = false;
    QTableView *m_vistaVentas;
    QTableView *m_vistaPartidas = nullptr;
    QTabWidget *m_pestanas;
    QWidget *m_pagos = nullptr;
};
