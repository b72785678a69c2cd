#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/fb/rowset.h"
#include "platform/fb/value.h"

namespace Fb {
class Connection;
class Dataset;
class Transaction;
} // namespace Fb
namespace Settings {
class Store;
}

// The catalogs' rules without widgets: overlaps of bands and promotions, weekday texts, the
// serial light map, addresses and plug identifiers, proposed keys, and the writes that span
// several rows or both databases (product rename and delete, guarded deletes).

/// Time of day hhmm as "hh:nn" (930 -> "09:30").
QString Hhmm(int hhmm);

/// A time window of the day (hhmm, both ends included) and, for promotions, its weekday digits
/// ("1" Monday ... "7" Sunday); empty days means every day (rate bands have none).
struct Intervalo
{
    int ini = 0;
    int fin = 0;
    QString dias;
};

/// Whether two windows share a moment: their hours meet (ends included) and, when both carry
/// weekdays, they share one. Enclosing and lying inside count, not only an end falling inside.
bool SeTraslapan(const Intervalo &a, const Intervalo &b);

/// The first of `existentes` that overlaps `nuevo`.
std::optional<Intervalo> Traslape(const std::vector<Intervalo> &existentes, const Intervalo &nuevo);

/// The weekday names of the digits anywhere in `dias`, in the order Lu..Do, joined by ",".
QString DescripcionDias(const QString &dias);

/// The digits of the ticked days (Monday first in `marcas`) in the stored order 7,1,...,6.
QString DiasDeMarcas(const std::array<bool, 7> &marcas);

/// "Si" for 'S', else `otro` ("No", or empty for the factor column).
QString DescripcionSiNo(const Fb::Value &valor, const QString &otro = QStringLiteral("No"));

/// One entry of the serial light map ("ControlLuces").
struct EntradaLuz
{
    int mesa = 0;
    QString puerto;
    int pin = 0;

    friend bool operator==(const EntradaLuz &, const EntradaLuz &) = default;
};

/// The settings value name of the serial light map.
inline constexpr char16_t VALOR_CONTROL_LUCES[] = u"ControlLuces";

/// Reads the map: groups of table, port, pin separated by "|". Reading stops at the first empty
/// field; a group left incomplete there, or whose table or pin is not a number, is left out.
std::vector<EntradaLuz> LeeMapaLuces(const QString &valor);
/// Writes the map back ("3|COM3|2|5|COM3|4|").
QString EscribeMapaLuces(const std::vector<EntradaLuz> &entradas);
/// Whether a port name can stand in the map: not blank, no "|" and no surrounding blanks (an
/// entry without its port would end the map and hide the entries after it).
bool PuertoValido(const QString &puerto);
/// The map as the settings store keeps it, and writing it back whole (false when the store
/// could not be written; its errorString() says why).
std::vector<EntradaLuz> CargaMapaLuces(const Settings::Store &settings);
[[nodiscard]] bool GuardaMapaLuces(Settings::Store &settings, const std::vector<EntradaLuz> &entradas);

/// The ports a serial board may be on: "Com1".."Com32" that have a device on this machine
/// (Sys::serialDevice), in their own spelling.
QStringList PuertosSeriales(const Settings::Store &settings);

/// Whether a plug's ID or key is safe in the light flow file: letters, digits, '-' and '_'.
bool TextoSeguroFlujo(const QString &texto);
/// One mask character per character.
QString EnmascaraClave(const QString &clave);

/// The products whose key is built in: never modified nor deleted.
bool ProductoBloqueado(const QString &clave);
/// Materials and promotions cannot be added to these time-line products.
bool SinDetalleProducto(const QString &clave);

/// The catalogs whose key other rows point at.
enum class CatalogoClave
{
    Productos,
    Meseros,
    Cajeros,
    FormasPago,
    Clientes
};

/// The catalogs' writes and checks over both databases.
class GestionCatalogos
{
public:
    GestionCatalogos(Fb::Connection &cata, Fb::Connection &datos);

    enum class Borrado
    {
        Hecho,
        CajaAbierta, ///< a waiter while the cash is open, or the cashier of the open cash
        EnUso, ///< a payment form used by payments; a product with history or in another's recipe
        ConSaldo, ///< a customer with an open receivable
        Anfitrion, ///< a customer that is another customer's host
        NoExiste ///< another station deleted it first
    };

    /// A use of a key that stops its delete or its change: what a delete answers, and the
    /// sentence that says where the key is used ("No es posible cambiar la clave del cliente 10,
    /// tiene cuentas por cobrar con saldo (folio 7)").
    struct UsoClave
    {
        Borrado borrado = Borrado::EnUso;
        QString motivo;
    };
    /// The first use of `clave` of `catalogo` that stops a delete (`borrar`) or a change of the
    /// key, read in `t` (over both databases). A key change is stopped by every row that keeps
    /// the key (the history included: it would point at a key no longer there, or later at
    /// another record); a delete only by the uses the catalog forbids it for. nullopt: none.
    std::optional<UsoClave> usoClave(Fb::Transaction &t, CatalogoClave catalogo, const Fb::Value &clave, bool borrar);

    /// Saves the waiter, cashier, payment form or customer being inserted or edited in `q` (the
    /// caller wrote every field) in one transaction with the check of where its old key is used:
    /// a changed key that other rows use is refused with usoClave's sentence and nothing is
    /// written (the edit stays open for the caller to cancel).
    std::optional<QString> guardaRegistro(Fb::Dataset &q, CatalogoClave catalogo);

    /// The highest CLAVE of `tabla` plus one (1 for an empty table). `tabla` is one of the
    /// program's own table names.
    std::int64_t claveSiguiente(const QString &tabla);

    /// Saves the product being inserted or edited in `qryProductos` (the caller wrote every
    /// field) in one transaction over both databases: a changed key moves its materials (also
    /// where it is another product's material) and promotions with it, and a storable product
    /// gets its stock row when it has none. Returns the refusal (a key change of a product with
    /// stock, movements or sales) and writes nothing then.
    std::optional<QString> guardaProducto(Fb::Dataset &qryProductos);

    /// Deletes a product, its materials and its promotions in one transaction. Refused (the
    /// sentence returned, nothing deleted) when it has history or is another product's raw
    /// material: taking it out of that recipe silently would change what the other product
    /// consumes.
    std::optional<QString> borraProducto(const QString &clave);

    Borrado borraMesero(std::int64_t clave);
    Borrado borraCajero(std::int64_t clave);
    Borrado borraFormaPago(std::int64_t clave);
    Borrado borraCliente(std::int64_t clave);

    /// Whether another customer than `excepto` has the points ID (compared trimmed).
    bool existeIdPuntos(const QString &id, std::int64_t excepto);

    /// The overlapping rate band of the same kind and table, leaving out the band with the
    /// start `sinHoraIni` (the one being modified, when its kind and table are these).
    std::optional<Intervalo> traslapeBanda(
        const QString &tipo, int mesa, const Intervalo &nuevo, std::optional<int> sinHoraIni = {});
    /// The overlapping promotion of the same product on a shared weekday, leaving out the one
    /// that starts at `sinHoraIni`.
    std::optional<Intervalo> traslapePromocion(
        const QString &producto, const Intervalo &nuevo, std::optional<int> sinHoraIni = {});

    /// Posts the band or promotion being inserted or edited in `q` only when it still overlaps
    /// nothing: the parameter row is locked and the overlap read again in the same transaction,
    /// so two stations cannot both write colliding windows. Returns the window it collides
    /// with (nothing written, the edit left open) or nullopt when it was saved.
    std::optional<Intervalo> guardaBanda(
        Fb::Dataset &q, const QString &tipo, int mesa, const Intervalo &nuevo, std::optional<int> sinHoraIni);
    std::optional<Intervalo> guardaPromocion(
        Fb::Dataset &q, const QString &producto, const Intervalo &nuevo, std::optional<int> sinHoraIni);

    /// Whether another relay board than table `excepto` has the address (compared normalised)
    /// and pin.
    bool existeIpPin(const QString &ip, int pin, std::optional<int> excepto);
    /// Whether another plug than table `excepto` has the ID and key (compared trimmed).
    bool existeIdKey(const QString &id, const QString &key, std::optional<int> excepto);

private:
    /// A delete by `sqlBorra` (key :C) unless usoClave stops it, in one transaction.
    Borrado borra(CatalogoClave catalogo, const QString &sqlBorra, std::int64_t clave);
    using Lectura = std::function<Fb::RowSet(const QString &sql, const Fb::Params &params)>;
    static std::optional<Intervalo> traslapeBanda(
        const Lectura &lee, const QString &tipo, int mesa, const Intervalo &nuevo, std::optional<int> sinHoraIni);
    static std::optional<Intervalo> traslapePromocion(
        const Lectura &lee, const QString &producto, const Intervalo &nuevo, std::optional<int> sinHoraIni);

    Fb::Connection &m_cata;
    Fb::Connection &m_datos;
};

#include "platform/fb/recordset.h"

/// The serial light map as a record set (columns MESA, PUERTO, PIN) for the catalog's grid;
/// nothing is written anywhere until the window stores it back (entradas()).
class MapaLucesSet final : public Fb::RecordSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapaLucesSet)

public:
    explicit MapaLucesSet(QObject *parent = nullptr);
    /// The rows become `entradas`, the first one current.
    void carga(const std::vector<EntradaLuz> &entradas);
    std::vector<EntradaLuz> entradas() const;
    void open() override;
};
