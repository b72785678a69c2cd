/*
 * Holds the database side of the consumption screen: it reads a sale's state, closes it under a
 * row lock, and copies its lines into the in-memory tables that the bar ticket and the grouped
 * view show. Reading takes no lock, so its answer may be out of date at once; the close therefore
 * tests FLG again inside its own transaction.
 */
#include "tables/consumo/consumo.h"

#include <vector>

#include "platform/fb/connection.h"
#include "platform/fb/recordset.h"
#include "platform/fb/rowset.h"
#include "platform/fb/transaction.h"
#include "platform/fb/memtable.h"
#include "tables/tiempo/serviciotiempo.h"
#include "tables/ticket/ticket.h"

using namespace Qt::Literals::StringLiterals;

EstadoVenta LeeEstadoVenta(Fb::Connection &datosFIB, int folio)
{
    const Fb::RowSet r = datosFIB.select(
        u"Select FLG, TOTAL, FEC_HORA, FECHA_HORA, MESA, ORDEN From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } });
    EstadoVenta e;
    if (r.isEmpty())
        return e;
    // A null FLG becomes -1 and so reads as not open, the same as a missing sale.
    e.abierta = r.value(0, u"FLG"_s).toIntOr(-1) == 0;
    e.total = r.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
    e.fecHora = r.value(0, u"FEC_HORA"_s).isNull() ? QDateTime() : r.value(0, u"FEC_HORA"_s).toDateTime();
    e.fechaHora = r.value(0, u"FECHA_HORA"_s).isNull() ? QDateTime() : r.value(0, u"FECHA_HORA"_s).toDateTime();
    if (!r.value(0, u"MESA"_s).isNull())
        e.mesa = static_cast<int>(r.value(0, u"MESA"_s).toInt());
    e.orden = r.value(0, u"ORDEN"_s).toString();
    return e;
}

Cierre CierraVenta(Fb::Connection &datosFIB, int folio, ServicioTiempo *tiempo, int mesa, QChar tipo,
    const QDateTime &ahora, const ReintentosBloqueo &reintentos)
{
    return ReintentaBloqueo(
        [&] {
            // The transaction is created inside the retried function, so a new attempt starts from
            // a fresh one and reads the sale and works out its time again.
            Fb::Transaction transaction(datosFIB);
            // Held until the commit: nobody charges, cancels or adds to the sale meanwhile.
            const Fb::RowSet venta = transaction.select(u"Select FEC_HORA, FECHA_HORA From Ventas "
                                                        u"Where FOLIO = :F And FLG = 0 With Lock"_s,
                { { u"F"_s, folio } });
            if (venta.isEmpty())
                return Cierre::YaCerrada;
            // Without a time service, or with no start time in the sale, the close just sets FLG.
            if (tiempo && !venta.value(0, u"FEC_HORA"_s).isNull()) {
                const QDateTime fecHora = venta.value(0, u"FEC_HORA"_s).toDateTime();
                // A sale without FECHA_HORA is calculated with FEC_HORA in both places.
                const QDateTime fechaHora
                    = venta.value(0, u"FECHA_HORA"_s).isNull() ? fecHora : venta.value(0, u"FECHA_HORA"_s).toDateTime();
                // The time line is inserted through this same transaction, so it and FLG = 1 are
                // committed together: a failure in between leaves neither a closed sale without
                // its time nor a time line on an open one.
                const ResultadoTiempo t = tiempo->CalculaTiempo(tipo, mesa, fecHora, fechaHora);
                (void)tiempo->InsertaLineaTiempo(
                    { folio, tipo, t.horas, t.minutosHora, t.precio, t.importe, fecHora, ahora }, &transaction);
            }
            transaction.execute(u"Update Ventas Set FLG = 1 Where FOLIO = :F And FLG = 0"_s, { { u"F"_s, folio } });
            transaction.commit();
            return Cierre::Cerrada;
        },
        reintentos);
}

void LlenaTicketBarra(Fb::MemTable &general, Fb::MemTable &datos, int folio, const EstadoVenta &venta,
    const Fb::RecordSet &lineas, const QDateTime &ahora)
{
    if (!general.isActive())
        general.open();
    // The table is shared between uses, so earlier rows are removed before the new one.
    general.clear();
    general.append();
    general.setValue(u"FOLIO"_s, folio);
    general.setValue(u"FEC_HORA"_s, ahora);
    general.setValue(u"MESA"_s, venta.mesa ? Fb::Value(*venta.mesa) : Fb::Value());
    general.setValue(u"ORDEN"_s, venta.orden);
    general.post();

    if (!datos.isActive())
        datos.open();
    datos.clear();
    datos.append();
    datos.setValue(u"CANTIDAD"_s, lineas.value(u"CANTIDAD"_s));
    datos.setValue(u"DES_PROD"_s, lineas.value(u"Des_Prod"_s).toString().left(20));
    datos.setValue(u"PRECIO"_s, lineas.value(u"PRECIO"_s));
    datos.post();
}

void LlenaAgrupado(Fb::MemTable &datos, const Fb::RecordSet &lineas)
{
    std::vector<LineaTicket> todas;
    for (int i = 0; i < lineas.recordCount(); ++i) {
        // Reads by row index, which leaves the current record of `lineas` where the screen has it.
        // A null number counts as 0 and a null date as an invalid QDateTime.
        auto decimal = [&](const QString &c) { return lineas.valueAt(i, c).toDecimalOr(Fb::money(0)); };
        auto momento = [&](const QString &c) {
            const Fb::Value v = lineas.valueAt(i, c);
            return v.isNull() ? QDateTime() : v.toDateTime();
        };
        todas.push_back({ lineas.valueAt(i, u"CVE_PROD"_s).toString(), lineas.valueAt(i, u"Des_Prod"_s).toString(),
            decimal(u"CANTIDAD"_s), decimal(u"PRECIO"_s), decimal(u"TOTAL"_s), decimal(u"DTOS"_s),
            decimal(u"PORC_DTOS"_s), momento(u"FEC_INI"_s), momento(u"FEC_FIN"_s) });
    }
    LlenaLineasTicket(datos, AgrupaLineas(todas, true));
}
