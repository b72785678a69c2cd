#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "platform/fb/decimal.h"

namespace Fb {
class Connection;
class Dataset;
} // namespace Fb

// Stock without widgets: stock rows and their movements and the initial stock, and the refusals
// the physical inventories (invfisico.h) share; the reports are in reportesinventario.h. Stock
// values are read from INV_SALDOS (entries, exits and balance of one moment); every write that
// depends on a state shown is guarded in its own statement, and every action of several writes is
// one transaction.

/// Makes `lista` the stock rows (CLAVE, SALDO, ENTRADAS, SALIDAS) read a page at a time in key
/// order, each page's balances computed for its own keys only; with `hastaUmbral` only those
/// whose balance is at most the parameter O_UMBRAL. The descriptions are in the catalog.
void ListaSaldos(Fb::Dataset &lista, bool hastaUmbral);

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
struct ResultadoEscaneoInventario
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
    ResultadoEscaneoInventario escaneaInicial(const QString &concepto, const QString &codigo, const QDate &fecha);

private:
    Fb::Connection &m_cata;
    Fb::Connection &m_datos;
};
