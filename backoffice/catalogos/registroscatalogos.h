#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "platform/fb/decimal.h"
#include "backoffice/catalogos/catalogos.h"

namespace Fb {
class Dataset;
}

// What the catalog dialogs edit, as values: the checks a record must pass before anything is
// read from the databases, and how it is written into the dataset row being added or modified.

/// A text as the column keeps it: empty is NULL.
Fb::Value ValorTexto(const QString &t);

/// A refused record: what to tell the user and the field to put the focus on (the object name
/// the dialog gives that field).
struct RechazoCatalogo
{
    QString mensaje;
    QString campo;

    friend bool operator==(const RechazoCatalogo &, const RechazoCatalogo &) = default;
};

struct RegistroProducto
{
    QString clave;
    QString codigo;
    QString descripcion;
    Fb::Decimal precio;
    bool almacenable = true;
    bool venta = true;
};
/// Key and description required; a product on sale needs a price.
std::optional<RechazoCatalogo> RevisaProducto(const RegistroProducto &p);
/// The columns of the product row; an off-sale product added keeps VENTA empty, as always.
void EscribeProducto(Fb::Dataset &q, const RegistroProducto &p, bool modifica);

struct RegistroMateria
{
    QString producto;
    QString materia;
    Fb::Decimal cantidad;
    bool factor = false;
};
/// The raw material must be chosen.
std::optional<RechazoCatalogo> RevisaMateria(const RegistroMateria &m);
/// The quantity divides when the factor is used: it must be above zero.
std::optional<RechazoCatalogo> RevisaCantidadMateria(const RegistroMateria &m);
void EscribeMateria(Fb::Dataset &q, const RegistroMateria &m, bool modifica);

struct RegistroPromocion
{
    QString producto;
    Intervalo periodo;
    Fb::Decimal precio;
    Fb::Decimal descuento;
};
/// A price or a discount, at least one weekday, and the end after the start.
std::optional<RechazoCatalogo> RevisaPromocion(const RegistroPromocion &p);
void EscribePromocion(Fb::Dataset &q, const RegistroPromocion &p, bool modifica);

struct RegistroBanda
{
    QString tipo; ///< "1".."4"
    int mesa = 0; ///< 0: every table of the kind
    Intervalo periodo;
    Fb::Decimal precio;
};
/// A price, and the end after the start.
std::optional<RechazoCatalogo> RevisaBanda(const RegistroBanda &b);
void EscribeBanda(Fb::Dataset &q, const RegistroBanda &b, bool modifica);

/// A waiter's or a cashier's data; customers share it.
struct RegistroPersona
{
    std::int64_t clave = 0;
    QString nombre;
    QString calle;
    QString cp;
    QString ciudad;
    QString rfc;
    QString curp;
    QString tel;
    QString fax;
    QString correo;
};
/// The waiter or cashier row (empty texts as NULL).
void EscribePersona(Fb::Dataset &q, const RegistroPersona &p, bool modifica);

struct RegistroCliente
{
    RegistroPersona persona;
    QString contacto;
    Fb::Decimal comision;
    int diasCredito = 0;
    Fb::Decimal puntos;
    QString idPuntos;
    std::optional<std::int64_t> anfitrion;
};
void EscribeCliente(Fb::Dataset &q, const RegistroCliente &c, bool modifica);

struct RegistroFormaPago
{
    std::int64_t clave = 0;
    QString nombre;
    bool observacion = false;
    bool devolucion = false;
};
/// The payment form needs its name.
std::optional<RechazoCatalogo> RevisaFormaPago(const RegistroFormaPago &f);
void EscribeFormaPago(Fb::Dataset &q, const RegistroFormaPago &f, bool modifica);

/// A relay board light control (TIPO 'S'), its address already normalised.
struct RegistroSainsmart
{
    int mesa = 0;
    QString ip;
    int pin = 0;
    int canales = 16;
};
void EscribeSainsmart(Fb::Dataset &q, const RegistroSainsmart &r, bool modifica);

/// A wifi plug light control (TIPO 'W').
struct RegistroWifi
{
    int mesa = 0;
    QString id;
    QString key;
};
void EscribeWifi(Fb::Dataset &q, const RegistroWifi &r, bool modifica);

/// The sentence of a window that collides with another one already stored.
QString MensajeTraslape(const Intervalo &choca);

/// The points ID of a customer and its confirmation: a typed ID must be confirmed, and both
/// must say the same (compared trimmed).
std::optional<RechazoCatalogo> RevisaIdPuntos(const QString &id, const QString &confirmacion);

/// The sentence of a table that already has its light controller.
QString MensajeMesaConControl(int mesa);

/// A plug's ID and key: both required, and only characters safe in the light flow file.
std::optional<RechazoCatalogo> RevisaContactoWifi(const QString &id, const QString &key);

/// The table of a serial light entry is free in `mapa` (leaving out the row `propia` being
/// modified).
std::optional<RechazoCatalogo> RevisaMesaArduino(
    int mesa, const std::vector<EntradaLuz> &mapa, std::optional<std::size_t> propia);
/// A serial light entry: a port that can stand in the map, a free table, and a port and pin
/// (port compared in any case) no other table uses.
std::optional<RechazoCatalogo> RevisaEntradaArduino(
    const EntradaLuz &entrada, const std::vector<EntradaLuz> &mapa, std::optional<std::size_t> propia);
