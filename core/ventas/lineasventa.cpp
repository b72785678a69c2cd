#include "core/ventas/lineasventa.h"

#include <algorithm>
#include <random>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The header row is taken before the number is read: a station holding it is adding, changing
// or deleting lines of this sale, and its lines become visible when it lets the row go. Its TOTAL
// and its count of lines read under the lock tell a window whether the lines it shows are still
// the sale's, and the total the trigger leaves once the new line is in.
const QString SQL_TOMA_VENTA = u"Select V.FOLIO, V.TOTAL, (Select Count(*) From Part_Ventas P Where P.FOLIO = V.FOLIO) "
                               u"As LINEAS From Ventas V Where V.FOLIO = :FOLIO"_s;
const QString SQL_CON_LOCK = u" With Lock"_s;
// Only while open; an express sale taken to be charged, put on a table or named meanwhile is no
// longer the counter's.
const QString SQL_ABIERTA = u" And V.FLG = 0"_s;
const QString SQL_EXPRESS = u" And (V.MESA Is Null Or V.MESA = 0) And (V.ORDEN Is Null Or Trim(V.ORDEN) = '')"_s;
// The number is taken in the insert itself (under the lock above) and the row comes back with it.
const QString SQL_INSERTA_LINEA
    = u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS, FEC_INI, "
      u"FEC_FIN, HORA_FELIZ) Values (:FOLIO, "
      u"(Select Coalesce(Max(P.CONSE), 0) + 1 From Part_Ventas P Where P.FOLIO = :FOLIO), "
      u":CVE_PROD, :CANTIDAD, :PRECIO, :TOTAL, :DTOS, :PORC_DTOS, :FEC_INI, :FEC_FIN, :HORA_FELIZ) "
      u"Returning FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS, FEC_INI, FEC_FIN, HORA_FELIZ"_s;

QString SqlTomaVenta(VentaLineas venta)
{
    switch (venta) {
    case VentaLineas::Abierta: return SQL_TOMA_VENTA + SQL_ABIERTA + SQL_CON_LOCK;
    case VentaLineas::Express: return SQL_TOMA_VENTA + SQL_ABIERTA + SQL_EXPRESS + SQL_CON_LOCK;
    case VentaLineas::Cualquiera: break;
    }
    return SQL_TOMA_VENTA + SQL_CON_LOCK;
}

Fb::Value valor(const std::optional<Fb::Decimal> &d)
{
    return d ? Fb::Value(*d) : Fb::Value();
}

Fb::Value valor(const QDateTime &t)
{
    return t.isValid() ? Fb::Value(t) : Fb::Value();
}

} // namespace

std::chrono::milliseconds PausaReintento(const ReintentosBloqueo &reintentos, int n)
{
    thread_local std::minstd_rand azar { std::random_device {}() };
    const std::chrono::milliseconds base = reintentos.pausa * (1 << std::min(n - 1, 4));
    std::uniform_int_distribution<std::int64_t> extra(0, base.count());
    return base + std::chrono::milliseconds(extra(azar));
}

std::optional<int> InsertaLineaVenta(Fb::Transaction &transaction, const LineaVenta &linea,
    const ReintentosBloqueo &reintentos, VentaLineas venta, LineaEscrita *escrita)
{
    const Fb::RowSet tomada = ReintentaBloqueo(
        [&] {
            return transaction.select(SqlTomaVenta(venta), { { u"FOLIO"_s, linea.folio } });
        },
        reintentos);
    if (tomada.isEmpty())
        return std::nullopt;

    Fb::RowSet fila = transaction.select(SQL_INSERTA_LINEA,
        {
            { u"FOLIO"_s, linea.folio },
            { u"CVE_PROD"_s, linea.cveProd },
            { u"CANTIDAD"_s, valor(linea.cantidad) },
            { u"PRECIO"_s, valor(linea.precio) },
            { u"TOTAL"_s, valor(linea.total) },
            { u"DTOS"_s, valor(linea.dtos) },
            { u"PORC_DTOS"_s, valor(linea.porcDtos) },
            { u"FEC_INI"_s, valor(linea.fecIni) },
            { u"FEC_FIN"_s, valor(linea.fecFin) },
            { u"HORA_FELIZ"_s, linea.horaFeliz },
        });
    const int conse = static_cast<int>(fila.value(0, u"CONSE"_s).toInt());
    if (escrita) {
        escrita->totalAntes = tomada.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        escrita->lineasAntes = static_cast<int>(tomada.value(0, u"LINEAS"_s).toInt());
        escrita->totalVenta = escrita->totalAntes + fila.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        escrita->fila = std::move(fila);
    }
    return conse;
}

std::optional<int> InsertaLineaVenta(
    Fb::Connection &datosFIB, const LineaVenta &linea, const ReintentosBloqueo &reintentos)
{
    Fb::Transaction transaction(datosFIB);
    const std::optional<int> conse = InsertaLineaVenta(transaction, linea, reintentos);
    if (conse)
        transaction.commit();
    return conse;
}
