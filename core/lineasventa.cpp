/*
 * Adds a line to a sale under the next free line number. The sale's header row is locked first,
 * with retries while another station holds it, and only then is the highest number read and the
 * new line written. One overload works inside the caller's transaction, the other opens and
 * commits its own.
 */
#include "core/lineasventa.h"

#include <algorithm>
#include <random>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The header row is taken before the number is read: a station holding it is adding, changing
// or deleting lines of this sale, and its lines become visible when it lets the row go.
const QString SQL_TOMA_VENTA = u"Select FOLIO From Ventas Where FOLIO = :FOLIO With Lock"_s;
// A sale without lines yields 0 instead of null, so its first line gets number 1.
const QString SQL_ULTIMA_LINEA = u"Select Coalesce(Max(CONSE), 0) From Part_Ventas Where FOLIO = :FOLIO"_s;
const QString SQL_INSERTA_LINEA
    = u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS, FEC_INI, "
      u"FEC_FIN, HORA_FELIZ) Values (:FOLIO, :CONSE, :CVE_PROD, :CANTIDAD, :PRECIO, :TOTAL, :DTOS, :PORC_DTOS, "
      u":FEC_INI, :FEC_FIN, :HORA_FELIZ)"_s;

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
    // The wait doubles per attempt up to 16 times the base, and a random extra of up to the same
    // length keeps stations from retrying in step. With a pause of 100 ms, attempt 3 waits 400 to
    // 800 ms. Attempts count from 1.
    const std::chrono::milliseconds base = reintentos.pausa * (1 << std::min(n - 1, 4));
    std::uniform_int_distribution<std::int64_t> extra(0, base.count());
    return base + std::chrono::milliseconds(extra(azar));
}

std::optional<int> InsertaLineaVenta(
    Fb::Transaction &transaction, const LineaVenta &linea, const ReintentosBloqueo &reintentos)
{
    const Fb::Params folio { { u"FOLIO"_s, linea.folio } };
    const bool existe
        = ReintentaBloqueo([&] { return !transaction.select(SQL_TOMA_VENTA, folio).isEmpty(); }, reintentos);
    // Without a header row nothing was locked, so no number may be taken.
    if (!existe)
        return std::nullopt;

    const int conse = static_cast<int>(transaction.selectValue(SQL_ULTIMA_LINEA, folio).toInt()) + 1;
    transaction.execute(SQL_INSERTA_LINEA,
        {
            { u"FOLIO"_s, linea.folio },
            { u"CONSE"_s, conse },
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
    return conse;
}

std::optional<int> InsertaLineaVenta(
    Fb::Connection &datosFIB, const LineaVenta &linea, const ReintentosBloqueo &reintentos)
{
    Fb::Transaction transaction(datosFIB);
    const std::optional<int> conse = InsertaLineaVenta(transaction, linea, reintentos);
    // Committing also releases the header row to other stations.
    if (conse)
        transaction.commit();
    return conse;
}
