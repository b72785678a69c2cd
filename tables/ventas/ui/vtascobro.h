#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "core/services.h"
#include "tables/mesas/datosmesas.h"

class QLabel;
class QTableView;

/// What the sales-to-charge window needs of the table screen that opens it, besides its data.
struct PantallaVentas
{
    /// The waiter the screen's combo shows (key); nullopt when it shows none.
    std::function<std::optional<int>()> mesero;
    /// Puts the focus on the screen's waiter combo.
    std::function<void()> enfocaMesero;
    /// A sale re-opened as named order `orden`: the screen adds the entry to its list of orders
    /// (the order map `Ordenes` already has its row).
    std::function<void(int folio, const QString &orden)> ordenAgregada;
    /// The charging dialog's "+" (the catalog window as a dialog); may be empty.
    std::function<void()> muestraCatalogos;
};

/// "Mesas/Consumos [Ventas x cobrar]": the sales waiting to be charged (the screen's QryVentas2)
/// with "Cobrar", "Imprimir Ticket", "Re-Abrir Folio", "Aplicar Descuento", "Propina" and
/// "Juntar Ventas". TFVtascobro and TFVtascobrobar are this one class; the side is the one of the
/// `DatosMesas` given. Every action re-checks the sale first and its write is guarded again.
class TFVtascobro final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFVtascobro)

public:
    TFVtascobro(QWidget *parent, DatosMesas &datos, PantallaVentas pantalla = {});
    ~TFVtascobro() override;

    /// What the table screens' "Ventas x cobrar" button calls: opens the list of sales to charge;
    /// "No existen ventas para cobrar" and nothing more when it is empty, otherwise the dialog,
    /// modal; the list is closed afterwards.
    static void muestra(QWidget *parent, DatosMesas &datos, PantallaVentas pantalla = {});

    QTableView *vista() const { return m_vista; }
    /// The folio of the current sale; 0 when the list is empty.
    int folioActual() const;

    void cobrar();
    void imprimeTicket();
    void reabre();
    void aplicaDescuento();
    void propina();
    void juntar();
    /// Reads the list again on its row; when it is then empty, "No existen ventas para cobrar" and
    /// the dialog closes.
    void refresca();

    /// Replaces the supervisor's approval (AutorizaUsuario) for tests.
    void setAutorizacion(std::function<bool(const QStringList &)> autoriza) { m_autoriza = std::move(autoriza); }

private:
    /// The current sale, when it still waits; otherwise the message and the refresh.
    std::optional<int> venta();
    bool tieneDerechos(const QStringList &derechos, const QString &negado);

    DatosMesas &m_datos;
    Services m_services;
    PantallaVentas m_pantalla;
    std::function<bool(const QStringList &)> m_autoriza;
    QTableView *m_vista;
};

/// The grid of a list of sales: Folio, Mesa, [Personas], Orden, Sub-Total, Propina, Total (the
/// sale's TOTAL + PROPINA); refreshed when touched.
QTableView *VistaVentas(QWidget *parent, DatosMesas &datos, DatosMesas::Ventas lista, bool personas);
