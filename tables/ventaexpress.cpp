/*
 * Moves an express sale through its FLG states on the operations database: inserted at 0, handed
 * to the charge at 1 under a fixed order name, taken back to 0, or set to 2 when it closes without
 * lines. The two hand-over updates carry the expected state in their Where clause, while the close
 * reads the row under a lock and then decides. The result tells the caller whether the sale was
 * still in that state.
 */
#include "tables/ventaexpress.h"

#include "core/lineasventa.h"
#include "platform/fb/connection.h"
#include "platform/fb/rowset.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Each Or pair has its own parentheses, so the text can follow an And without changing what the
// rest of the condition means.
const QString SIN_MESA_NI_ORDEN = u"(MESA Is Null Or MESA = 0) And (ORDEN Is Null Or Trim(ORDEN) = '')"_s;
}

int AbreVentaExpress(const Services &services)
{
    const int folio = static_cast<int>(services.datosFIB->nextValue(u"FOLIO_VTA"_s));
    services.datosFIB->execute(u"Insert Into Ventas (FOLIO, FLG, FEC_HORA) Values (:F, 0, :H)"_s,
        { { u"F"_s, folio }, { u"H"_s, services.clock->now() } });
    return folio;
}

bool PasaACobro(const Services &services, int folio)
{
    // One changed row means the hand-over took place; zero means the guard did not match, which
    // comes back as false and not as an error.
    return ReintentaBloqueo([&] {
        return services.datosFIB->execute(
                   u"Update Ventas Set FLG = 1, ORDEN = :O Where FOLIO = :F And FLG = 0 And "_s + SIN_MESA_NI_ORDEN,
                   { { u"O"_s, QString::fromUtf16(ORDEN_VENTA_EXPRESS) }, { u"F"_s, folio } })
            == 1;
    });
}

bool RegresaDeCobro(const Services &services, int folio)
{
    return ReintentaBloqueo([&] {
        return services.datosFIB->execute(u"Update Ventas Set FLG = 0, ORDEN = Null Where FOLIO = :F And FLG = 1 "
                                          u"And ORDEN = :O And (MESA Is Null Or MESA = 0)"_s,
                   { { u"O"_s, QString::fromUtf16(ORDEN_VENTA_EXPRESS) }, { u"F"_s, folio } })
            == 1;
    });
}

CierreExpress CierraVentaExpress(const Services &services, int folio)
{
    return ReintentaBloqueo([&] {
        Fb::Transaction t(*services.datosFIB);
        // Locked: a charge or a line of another station waits for this close, or this close sees it.
        const Fb::RowSet venta
            = t.select(u"Select FLG, MESA, ORDEN From Ventas Where FOLIO = :F With Lock"_s, { { u"F"_s, folio } });
        if (venta.isEmpty())
            return CierreExpress::YaNoEsPropia;
        // A null FLG reads as -1, which matches neither state below, so such a sale counts as no
        // longer the counter's.
        const std::int64_t flg = venta.value(0, u"FLG"_s).toIntOr(-1);
        const bool sinMesa = venta.value(0, u"MESA"_s).toIntOr(0) == 0;
        const QString orden = venta.value(0, u"ORDEN"_s).toString().trimmed();
        const bool propia = sinMesa
            && ((flg == 0 && orden.isEmpty()) || (flg == 1 && orden == QString::fromUtf16(ORDEN_VENTA_EXPRESS)));
        if (!propia)
            return CierreExpress::YaNoEsPropia;
        if (t.selectValue(u"Select Count(*) From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt() > 0)
            return CierreExpress::TieneLineas;
        // This is the one path that writes and commits.
        t.execute(u"Update Ventas Set FLG = 2 Where FOLIO = :F And FLG = :G"_s, { { u"F"_s, folio }, { u"G"_s, flg } });
        t.commit();
        return CierreExpress::Cancelada;
    });
}
