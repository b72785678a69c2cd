#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QDateTime>
#include <QString>

#include "platform/fb/decimal.h"
#include "backoffice/inventario/inventario.h"

namespace Fb {
class Connection;
}

/// A physical inventory's states.
enum EstadoInvFisico
{
    INV_ALTA = 1,
    INV_CANCELADO = 2,
    INV_REALIZADO = 3
};
/// "Alta", "Cancelado", "Realizado", empty for anything else.
QString TextoEstadoInvFisico(int flg);

/// Physical inventories: headers, counted lines, cancellation and realization.
class GestionInvFisico
{
public:
    GestionInvFisico(Fb::Connection &cata, Fb::Connection &datos);

    /// A new inventory in state 1; returns its number or the refusal (empty responsible person).
    /// The number is the highest plus one; one taken meanwhile by another station is skipped.
    std::variant<int, Rechazo> nuevo(const QString &responsable, const QDateTime &fechaHora);
    /// The refusal of changing an inventory shown in `flg` (cancelled or realized).
    static std::optional<Rechazo> rechazoModificar(int conse, int flg);
    /// Changes the responsible person of an inventory shown in state `flg`.
    std::optional<Rechazo> cambiaResponsable(int conse, int flg, const QString &responsable);
    /// The refusal of cancelling an inventory shown in `flg` (already cancelled or realized).
    static std::optional<Rechazo> rechazoCancelar(int conse, int flg);
    /// Cancels an inventory shown in state 1 (guarded on it); the lines stay.
    void cancela(int conse);

    /// Adds a counted line (refusals: no product, quantity 0, product already counted); only while
    /// the inventory is in state 1 (otherwise ChangedElsewhere).
    std::optional<Rechazo> agregaLinea(int conse, const QString &clave, const Fb::Decimal &cantidad);
    std::optional<Rechazo> revisaLinea(int conse, const QString &clave);
    /// Changes the line read as `claveAnterior`.
    std::optional<Rechazo> modificaLinea(
        int conse, const QString &claveAnterior, const QString &clave, const Fb::Decimal &cantidad);
    void borraLinea(int conse, const QString &clave);
    /// A scanned code: one more of the storable product on the inventory (a new line with 1).
    ResultadoEscaneoInventario escanea(int conse, const QString &codigo);

    /// Realizes an inventory shown in state 1, in one transaction: the header is locked first (so
    /// no line changes meanwhile), each line gets the stock balance of that moment and the
    /// difference (balance - count), the stock is left as it is (no movement is written), and the
    /// header's state 3 and time come last. `avance(hechos, total)` runs after each line. A failure leaves everything
    /// as it was. Returns the refusal of an inventory without lines.
    std::optional<Rechazo> realiza(
        int conse, const QDateTime &ahora, const std::function<void(int, int)> &avance = nullptr);

private:
    void exigeAlta(int conse);

    Fb::Connection &m_cata;
    Fb::Connection &m_datos;
};
