#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "platform/fb/decimal.h"
#include "platform/fb/rowset.h"
#include "platform/print/report.h"

namespace Fb {
class Connection;
}

// Stock without widgets: stock rows and their movements, the initial stock, the low-stock list and
// physical inventories, with their reports. Stock values are read from INV_SALDOS (entries, exits
// and balance of one moment); every write that depends on a state shown is guarded in its own
// statement, and every action of several writes is one transaction.

/// A movement's kind: MOV '1' entry, '2' exit.
enum class TipoMovimiento
{
    Entrada,
    Salida
};

/// The stored MOV of a kind.
QString ClaveMovimiento(TipoMovimiento tipo);

/// The texts that differ between entries and exits.
struct TextosMovimiento
{
    QString titulo; ///< "Entradas de productos"
    QString conceptoVacio; ///< "Introduzca el concepto de la entrada"
    QString yaExiste; ///< "Ya existe una entrada de producto con concepto " (+ concept)
    QString tituloBorrar; ///< "Entradas [Borrar]"
    QString preguntaBorrar; ///< "Desea borrar la entrada con concepto " (+ concept)
    QString tituloBuscar; ///< "Entradas [Buscar]"
};
const TextosMovimiento &TextosDe(TipoMovimiento tipo);

/// The field a refused check points at.
enum class Campo
{
    Ninguno,
    Concepto,
    Producto,
    Cantidad,
    Responsable
};

/// A refused check: what to say and where the focus goes.
struct Rechazo
{
    QString mensaje;
    Campo campo = Campo::Ninguno;
    friend bool operator==(const Rechazo &, const Rechazo &) = default;
};

/// Entries, exits and balance of a product from one computation.
struct SaldoProducto
{
    QString clave;
    Fb::Decimal entradas;
    Fb::Decimal salidas;
    Fb::Decimal saldo;
};

/// What a scanned code did.
struct ResultadoEscaneo
{
    QString mensaje; ///< empty when written
    Campo foco = Campo::Producto;
    QString clave; ///< the product written
};

/// Stock rows and movements (operations database), products (catalog).
class GestionInventario
{
public:
    GestionInventario(Fb::Connection &cata, Fb::Connection &datos);

    /// The stock values of one product; nullopt when it has no stock row.
    std::optional<SaldoProducto> saldo(const QString &clave);

    /// Adds a product's stock row. Refusals: none chosen, already in stock.
    std::optional<Rechazo> agregaProducto(const QString &clave);

    /// Removes a product from stock: every movement it has (also those written meanwhile by another
    /// station) and its stock row, by key, in one transaction. Returns the movements removed.
    int borraProducto(const QString &clave);

    /// The checks before writing a movement of `clave` (the concept checked for a free key unless
    /// it is the row's own, `conceptoAnterior`, when modifying).
    std::optional<Rechazo> revisaConcepto(const QString &clave, TipoMovimiento tipo, const QString &concepto,
        const std::optional<QString> &conceptoAnterior = std::nullopt);
    /// Adds a movement: empty concept, quantity 0 and a used concept are refused.
    std::optional<Rechazo> agregaMovimiento(const QString &clave, TipoMovimiento tipo, const QString &concepto,
        const QDate &fecha, const Fb::Decimal &cantidad);
    /// Changes the movement read as `conceptoAnterior`: its concept (when another free one),
    /// date and quantity. Throws ChangedElsewhere when the row is gone.
    std::optional<Rechazo> modificaMovimiento(const QString &clave, TipoMovimiento tipo,
        const QString &conceptoAnterior, const QString &concepto, const QDate &fecha, const Fb::Decimal &cantidad);
    /// Deletes one movement; throws ChangedElsewhere when it was already gone.
    void borraMovimiento(const QString &clave, TipoMovimiento tipo, const QString &concepto);

    /// The initial-stock checks on entering the quantity: concept, product, used concept.
    std::optional<Rechazo> revisaInicial(const QString &concepto, const QString &clave);
    /// The initial stock typed by hand: a product without a stock row is refused.
    std::optional<Rechazo> registraInicial(
        const QString &concepto, const QString &clave, const QDate &fecha, const Fb::Decimal &cantidad);
    /// A scanned code under a concept: a storable product only; its stock row is made when missing
    /// and its entry of the concept grows by one (or is made with 1), in one transaction.
    ResultadoEscaneo escaneaInicial(const QString &concepto, const QString &codigo, const QDate &fecha);

private:
    Fb::Connection &m_cata;
    Fb::Connection &m_datos;
};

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
    ResultadoEscaneo escanea(int conse, const QString &codigo);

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

/// The stock report of a key range and day range: one row per stock row with its description,
/// the real balance (movements and sales), and the entries, exits and balance of the range from
/// movements alone, followed by the range's entries beside its exits.
struct ReporteInventario
{
    std::unique_ptr<Print::Report> reporte;
    Print::RowSource renglones;
};
/// nullopt with `mensaje` set when no stock row is in the key range.
std::optional<ReporteInventario> ReporteInventarioProductos(Fb::Connection &cata, Fb::Connection &datos,
    const QString &primero, const QString &ultimo, const QDate &fechaInicial, const QDate &fechaFinal,
    QString *mensaje);

/// The low-stock list: stock rows whose balance is at or below `umbral`, by key, with the
/// product's description. Columns CLAVE, DESCRIPCION, SALDO, ENTRADAS, SALIDAS.
Fb::RowSet ExistenciasHasta(Fb::Connection &cata, Fb::Connection &datos, const Fb::Decimal &umbral);
/// Its report over the rows shown.
std::unique_ptr<Print::Report> ReporteExistencias(const Fb::Decimal &umbral);

/// The report of one physical inventory: its header in the title band, then its lines.
std::unique_ptr<Print::Report> ReporteInvFisico(Fb::Connection &datos, int conse);
/// The lines of an inventory with their descriptions (CLAVE, DESCRIPCION, CANTIDAD, INVENTARIO, SALDO).
Fb::RowSet LineasInvFisico(Fb::Connection &cata, Fb::Connection &datos, int conse);
