#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include "core/services.h"
#include "platform/ui/focusreturn.h"
#include "tables/mesas/accionesmesas.h"
#include "tables/caja/ui/ayudascaja.h"

class DatosMesas;
namespace Fb {
class MemTable;
}
class QToolButton;

/// The parts the two table screens (billiard and bar) share; where they differ the side is a
/// parameter.

/// Disables the main window (the top-level window of `ventana`) for its lifetime and gives it back
/// its previous state on every path, an exception or an early return included. The screen that
/// asked (`ventana`'s sub-window) stays the active one and gets its focus back: disabling the main
/// window takes the focus away, and the window system would otherwise hand it to another screen.
class DeshabilitaPrincipal final
{
public:
    explicit DeshabilitaPrincipal(QWidget *ventana);
    ~DeshabilitaPrincipal();
    Q_DISABLE_COPY_MOVE(DeshabilitaPrincipal)

private:
    QPointer<QWidget> m_principal;
    Gui::FocusReturn m_frente;
    bool m_habilitada = true;
};

/// What a screen shows for an action whose window is not available yet.
void AccionNoDisponible(const Services &services, const QString &accion);

/// The cash-desk button bar: "Ventas x cobrar", "Retiro de dinero", "Gastos/Ingresos", "CxC",
/// "Dinero en caja". Each dialog is opened with a "nothing" key capture on top, so the screen's
/// shortcut sees none of its keys.
class BarraCaja final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarraCaja)

public:
    BarraCaja(QWidget *parent, const Services &services, OrigenCaja lado);
    QToolButton *boton(const QString &texto) const;

    void ventasPorCobrar();
    /// What "Ventas x cobrar" opens: the screen's sales-to-charge window, which needs its data.
    /// Until a screen sets it, the button says that it is not available.
    void setVentasPorCobrar(std::function<void()> abre) { m_ventasPorCobrar = std::move(abre); }
    void retiro();
    void gastosIngresos();
    void cxc();
    void dinero();

private:
    QToolButton *agrega(const QString &texto, QStyle::StandardPixmap icono, void (BarraCaja::*accion)());

    Services m_services;
    OrigenCaja m_lado;
    std::function<void()> m_ventasPorCobrar;
    std::vector<QToolButton *> m_botones;
};

/// The waiter selector: CLAVE shown as NOMBRE, ordered by name, from the screen's QryMeseros2.
class SelectorMesero final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectorMesero)

public:
    SelectorMesero(QWidget *parent, DatosMesas &datos);
    /// Reads the waiters again, keeping the one chosen when it is still there (else the first).
    void recarga();
    /// The waiter chosen; nullopt when none.
    std::optional<int> mesero() const;
    void eligeMesero(int clave);
    /// Opening the list reads the waiters again (one added meanwhile shows up).
    void showPopup() override;

private:
    DatosMesas &m_datos;
};

/// The named orders of one waiter: the list's items and the screen's `Ordenes` memory table
/// (Item = position in the list, Folio = the order's sale), kept equal.
class ListaOrdenes final : public QListWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListaOrdenes)

public:
    ListaOrdenes(QWidget *parent, Fb::MemTable &ordenes, const QIcon &icono);
    /// Shows `ordenes` (the chosen waiter's) instead of what was listed.
    void carga(const std::vector<VentaAbierta> &ordenes);
    /// Appends an order; returns its position.
    int agrega(int folio, const QString &nombre);
    /// The folio of the order at `posicion`; 0 when none.
    int folio(int posicion) const;
    /// Removes the order at `posicion`: its row of `Ordenes` and its item; the later rows move
    /// one position down, so positions stay equal to the list's indexes.
    void quita(int posicion);

private:
    Fb::MemTable &m_ordenes;
    QIcon m_icono;
};

/// The charge of a sale just closed (FLG 1): "Desea realizar el cobro del folio N", then the
/// discount offer for users with the rights (OfreceDescuento, TFDesc) and the charging dialog
/// (TFCobrar). A sale charged or cancelled meanwhile: "El folio N ya fue cobrado ó cancelado,
/// verifique por favor". Returns whether the sale was charged.
bool SecuenciaCobro(QWidget *parent, DatosMesas &datos, int folio);
