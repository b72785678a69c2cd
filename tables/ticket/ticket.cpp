/*
 * Builds the data that ticket layouts print. For a customer ticket, ConstruyeTicketCliente reads
 * the sale and its lines, fills the one header row, and passes the lines through AgrupaLineas to
 * LlenaLineasTicket. PreparaTicket loads a layout and turns filled record sets into ticket tables
 * through TablaTicket, adding the context for writing values. ImpresoraTicketEntre just picks a
 * printer name; the printing itself happens elsewhere. Quantities of time lines are H.MM numbers,
 * so they are added through minutes and not as decimals.
 */
#include "tables/ticket/ticket.h"

#include <exception>

#include "core/rutinas/rutinas.h"
#include "core/ventas/reglaslinea.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/recordset.h"
#include "platform/fb/transaction.h"
#include "platform/print/ticketlayout.h"
#include "platform/settings/store.h"
#include "tables/tiempo/calculatiempo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Used both as the width of Des_Prod and as the cut in AgrupaLineas, so a grouped description fits
// its field.
constexpr int LARGO_DESCRIPCION = 20;

// Numbers, texts, dates and flags keep their type instead of becoming text here, so they can still
// be formatted by the context's mask and locale.
Print::TicketValue valorTicket(const Fb::Value &valor)
{
    const Fb::Value::Variant &v = valor.variant();
    if (const auto *n = std::get_if<std::int64_t>(&v))
        return *n;
    if (const auto *d = std::get_if<Fb::Decimal>(&v))
        return *d;
    if (const auto *t = std::get_if<QString>(&v))
        return *t;
    if (const auto *m = std::get_if<QDateTime>(&v))
        return *m;
    // A plain date becomes midnight UTC, as the ticket value has to carry a date with a time.
    if (const auto *f = std::get_if<QDate>(&v))
        return QDateTime(*f, QTime(0, 0), Qt::UTC);
    if (const auto *b = std::get_if<bool>(&v))
        return *b;
    // A null stays an empty value and does not turn into text.
    if (std::holds_alternative<std::monostate>(v))
        return std::monostate {};
    // Doubles, times of day and blobs: as the value writes itself.
    return valor.toString();
}

Print::TicketContext contexto(const Services &services)
{
    Print::TicketContext c;
    c.locale = LocaleFormat::system();
    // Without the shared values the money mask is built from "S".
    c.moneyMask = MascaraMoneda(services.values ? services.values->gDecimales : u"S"_s, c.locale);
    if (services.cataFIB) {
        // The company name is decoration: a failed read prints the ticket without it.
        try {
            const Fb::RowSet p = services.cataFIB->select(u"Select EMPRESA_SIS From PARAMETROS"_s);
            if (p.size() > 0)
                c.company = p.value(0, u"EMPRESA_SIS"_s).toString();
        } catch (const std::exception &e) {
            qCWarning(Print::lcTicket) << "no se leyó el nombre de la empresa:" << e.what();
        }
    }
    return c;
}

// Reads H.MM as minutes: 1.45 has raw value 145 at two decimals, giving 145 / 100 * 60 + 45 = 105.
std::int64_t minutosDeHHMM(const Fb::Decimal &cantidad)
{
    const std::int64_t raw = cantidad.rescaled(2, Fb::Rounding::HalfEven).raw();
    return raw / 100 * 60 + raw % 100;
}

// The inverse of minutosDeHHMM: 105 minutes give 1 * 100 + 45 = 145, which at two decimals is
// 1.45.
Fb::Decimal hhmmDeMinutos(std::int64_t minutos)
{
    return Fb::Decimal((minutos / 60) * 100 + minutos % 60, 2);
}

// Uses the printing code's own test for emptiness, so grouping and printing agree on which starts
// count as missing.
bool tieneInicio(const QDateTime &momento)
{
    return !Print::isEmptyValue(Print::TicketValue(momento));
}

// Decides whether two lines share a ticket row. Keys are compared without outer blanks or case, so
// "a1 " equals "A1", but the same product at 0 and at 10 percent discount stays in two rows. Price
// takes no part in the comparison.
bool mismaClave(const LineaTicket &a, const LineaTicket &b)
{
    if (a.cveProd.trimmed().compare(b.cveProd.trimmed(), Qt::CaseInsensitive) != 0 || a.porcDtos != b.porcDtos)
        return false;
    if (isTimeKey(a.cveProd)) {
        // Each time line is its own stretch of play: one start, one row. Without a start nothing
        // says two lines are the same stretch.
        return tieneInicio(a.fecIni) && tieneInicio(b.fecIni) && a.fecIni == b.fecIni;
    }
    // Product lines carry no start; a missing start counts as the zero date.
    const bool conA = tieneInicio(a.fecIni);
    const bool conB = tieneInicio(b.fecIni);
    // Two product lines match when both lack a start or both have the same one; a line with a
    // start never joins one without.
    return conA == conB && (!conA || a.fecIni == b.fecIni);
}

} // namespace

// One header table serves several printouts, so each fills just its part: ConstruyeTicketCliente
// leaves Inicial, Gastos or Conteo unset. Fields are addressed by name in text, so a rename here
// must be repeated in the setValue calls.
std::vector<Fb::MemTable::Campo> CamposGeneral()
{
    using T = Fb::MemTable::Tipo;
    return {
        { u"Folio"_s, T::Entero },
        { u"Fec_hora"_s, T::FechaHora },
        { u"Mesa"_s, T::Entero },
        { u"Orden"_s, T::Texto, 15 },
        { u"Dtos"_s, T::Numero },
        { u"Total"_s, T::Numero },
        { u"Propina"_s, T::Numero },
        { u"Sub_total"_s, T::Numero },
        { u"Cant_letra"_s, T::Texto, 250 },
        { u"Puntos"_s, T::Numero },
        { u"Obs"_s, T::Memo },
        { u"Cajero"_s, T::Texto, 120 },
        { u"Tipo"_s, T::Texto, 7 },
        { u"Entrega"_s, T::Texto, 75 },
        { u"Fec_hora_sal"_s, T::FechaHora },
        { u"Personas"_s, T::Entero },
        { u"Inicial"_s, T::Numero },
        { u"Vendido"_s, T::Numero },
        { u"Propinas"_s, T::Numero },
        { u"Cortes_z"_s, T::Numero },
        { u"Gastos"_s, T::Numero },
        { u"Ingresos"_s, T::Numero },
        { u"Conteo"_s, T::Numero },
    };
}

// LlenaLineasTicket writes these fields except Cant_Sep, Tot_Sep and Conse, which it leaves unset.
std::vector<Fb::MemTable::Campo> CamposDatos()
{
    using T = Fb::MemTable::Tipo;
    return {
        { u"Cantidad"_s, T::Numero },
        { u"Des_Prod"_s, T::Texto, LARGO_DESCRIPCION },
        { u"Total"_s, T::Numero },
        { u"Precio"_s, T::Numero },
        { u"Dtos"_s, T::Numero },
        { u"Porc_Dtos"_s, T::Numero },
        { u"Cve_Prod"_s, T::Texto, 15 },
        { u"Fec_Ini"_s, T::FechaHora },
        { u"Fec_Fin"_s, T::FechaHora },
        { u"Cant_Sep"_s, T::Numero },
        { u"Tot_Sep"_s, T::Numero },
        { u"Conse"_s, T::Entero },
        { u"Importe"_s, T::Numero },
    };
}

std::optional<QString> ImpresoraTicketEntre(const Services &services, const std::function<QStringList()> &nombres)
{
    if (!services.settings)
        return std::nullopt;
    const int posicion = services.settings->readInteger(QString::fromUtf16(SETTINGS_SECTION), u"Imp_Win"_s, -1);
    // A missing setting reads as -1 and ends here, before the printer list is asked for.
    if (posicion < 0)
        return std::nullopt;
    const QStringList lista = nombres();
    // Positions count from 0: with three printers, 0 to 2 give a name and 3 is logged and refused.
    // The setting stores a place in the list and not a name, so the list must come in the same
    // order as when it was chosen.
    if (posicion >= lista.size()) {
        qCWarning(Print::lcTicket).noquote() << "Imp_Win =" << posicion << "y la estación tiene" << lista.size()
                                             << "impresoras: no hay impresora de ticket";
        return std::nullopt;
    }
    return lista.at(posicion);
}

TicketListo PreparaTicket(
    const Services &services, const FormatoTicket &formato, const Fb::RecordSet &general, const Fb::RecordSet *partidas)
{
    // The file name is appended directly, so gRutaPrograma has to end in a separator. Without
    // shared values the folder is empty and the bare file name is used.
    const QString carpeta = services.values ? services.values->gRutaPrograma : QString();
    TicketListo listo { Print::TicketLayout::load(carpeta + QString::fromUtf16(formato.archivo)), {}, {} };
    // The header goes in as a single row, while PARTIDAS below takes every row.
    listo.datos.tables.push_back(TablaTicket(u"GENERALES"_s, general, true));
    if (partidas)
        listo.datos.tables.push_back(TablaTicket(u"PARTIDAS"_s, *partidas));
    listo.contexto = contexto(services);
    return listo;
}

Print::TicketTable TablaTicket(const QString &nombre, const Fb::RecordSet &datos, bool soloActual)
{
    Print::TicketTable tabla;
    tabla.name = nombre;
    // The column order set here, stored fields first and lookups after, is the order in which each
    // row's values are pushed below; the two must stay in step.
    tabla.fields = datos.columnNames();
    for (const Fb::RecordSet::Lookup &l : datos.lookups())
        tabla.fields << l.field;
    // A closed record set still gives its column names, with no rows.
    if (!datos.isOpen())
        return tabla;
    // A negative record number means there is no current row, so the first one is taken.
    const int actual = datos.recNo() >= 0 ? datos.recNo() : 0;
    const int desde = soloActual ? actual : 0;
    // The limit keeps an empty set from yielding a row: with 0 records the range runs from 0 to
    // min(1, 0) = 0.
    const int hasta = soloActual ? std::min(actual + 1, datos.recordCount()) : datos.recordCount();
    for (int fila = desde; fila < hasta; ++fila) {
        std::vector<Print::TicketValue> valores;
        valores.reserve(static_cast<size_t>(tabla.fields.size()));
        // as_const keeps the loop from detaching, and so copying, the shared string list on each
        // row.
        for (const QString &campo : std::as_const(tabla.fields))
            valores.push_back(valorTicket(datos.valueAt(fila, campo)));
        tabla.rows.push_back(std::move(valores));
    }
    return tabla;
}

// Compares each line with the rows built so far and adds it to the first match, so rows keep the
// order of first appearance: lines A, B, A give A, B with both A lines added up.
std::vector<LineaTicket> AgrupaLineas(const std::vector<LineaTicket> &lineas, bool agrupa)
{
    std::vector<LineaTicket> filas;
    for (const LineaTicket &linea : lineas) {
        LineaTicket *igual = nullptr;
        if (agrupa) {
            for (LineaTicket &f : filas) {
                if (mismaClave(f, linea)) {
                    igual = &f;
                    break;
                }
            }
        }
        if (!igual) {
            LineaTicket nueva = linea;
            // Cut only when the row is created; mismaClave does not look at descriptions, so the
            // cut cannot affect which lines merge.
            nueva.desProd = nueva.desProd.left(LARGO_DESCRIPCION);
            filas.push_back(std::move(nueva));
            continue;
        }
        // For 0.45 and 0.30 the minutes are 45 + 30 = 75, written back as 1.15.
        if (isTimeKey(linea.cveProd)) {
            // H.MM quantities: 0.45 and 0.30 are 1:15, not 0.75.
            igual->cantidad = hhmmDeMinutos(minutosDeHHMM(igual->cantidad) + minutosDeHHMM(linea.cantidad));
        } else
            igual->cantidad += linea.cantidad;
        igual->total += linea.total;
        igual->dtos += linea.dtos;
    }
    return filas;
}

void LlenaLineasTicket(Fb::MemTable &datos, const std::vector<LineaTicket> &lineas)
{
    // Opening comes first because the table has to be active before it is emptied and filled.
    // Earlier rows are dropped, so a second call replaces the lines and does not add to them.
    if (!datos.isActive())
        datos.open();
    datos.clear();
    for (const LineaTicket &l : lineas) {
        if (!datos.append())
            throw Fb::Error(Fb::Error::Kind::Other, u"La tabla de partidas no admite renglones ahora"_s);
        datos.setValue(u"CVE_PROD"_s, l.cveProd);
        datos.setValue(u"DES_PROD"_s, l.desProd);
        datos.setValue(u"CANTIDAD"_s, l.cantidad);
        datos.setValue(u"TOTAL"_s, l.total);
        // The line before its discount: printed with the discount under it, the column adds up
        // to the sale's total.
        datos.setValue(u"IMPORTE"_s, l.total + l.dtos);
        datos.setValue(u"PRECIO"_s, l.precio);
        datos.setValue(u"DTOS"_s, l.dtos);
        datos.setValue(u"PORC_DTOS"_s, l.porcDtos);
        // An invalid date is stored as null, which matches the empty QDateTime that
        // ConstruyeTicketCliente gives to lines without a start or end.
        datos.setValue(u"FEC_INI"_s, l.fecIni.isValid() ? Fb::Value(l.fecIni) : Fb::Value());
        datos.setValue(u"FEC_FIN"_s, l.fecFin.isValid() ? Fb::Value(l.fecFin) : Fb::Value());
        datos.post();
    }
}

QString CantidadEnLetra(const Fb::Decimal &importe)
{
    // Rounding to cents happens before the split, so a carry reaches the words: 9.995 becomes
    // 10.00 and reads as ten and 00/100, not nine.
    const Fb::Decimal dos = importe.rescaled(2, Fb::Rounding::HalfUp);
    // The sign is dropped: -12.30 gives the same words as 12.30.
    const std::int64_t raw = dos.raw() < 0 ? -dos.raw() : dos.raw();
    // Padded to two digits, so 5 cents print as 05/100.
    const QString centavos = QString::number(raw % 100).rightJustified(2, u'0');
    return (NumeroALetra(raw / 100) + u' ' + centavos + u"/100"_s).toUpper();
}

void ConstruyeTicketCliente(
    const Services &services, TicketCliente variante, int folio, Fb::MemTable &general, Fb::MemTable &datos)
{
    // Both databases are needed: the sale and its lines come from datosFIB, the parameters and
    // product descriptions from cataFIB.
    if (!services.cataFIB || !services.datosFIB)
        throw Fb::Error(Fb::Error::Kind::Other, u"El ticket necesita las dos bases de datos"_s);
    // The sale and its lines as of one moment, so the header's total is the lines' sum.
    Fb::Transaction lectura(*services.datosFIB, Fb::Transaction::Isolation::Snapshot);
    const Fb::RowSet venta = lectura.select(
        u"Select FOLIO, FEC_HORA, MESA, ORDEN, DTOS, TOTAL, PROPINA, PUNTOS From VENTAS Where FOLIO = :FOLIO"_s,
        { { u"FOLIO"_s, folio } });
    if (venta.size() == 0)
        throw Fb::Error(Fb::Error::Kind::NoData, u"La venta %1 no existe"_s.arg(folio));
    // The order by CONSE decides which line comes first in a group, and that line gives the merged
    // row its price, description and end.
    const Fb::RowSet partes = lectura.select(u"Select CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS, FEC_INI, "
                                             u"FEC_FIN From PART_VENTAS Where FOLIO = :FOLIO Order By CONSE"_s,
        { { u"FOLIO"_s, folio } });
    // Both reads are complete in memory, so the snapshot is closed before the queries to the other
    // database.
    lectura.commit();

    const Fb::RowSet parametros = services.cataFIB->select(u"Select AGRUPA_TICKET From PARAMETROS"_s);
    // Without a PARAMETROS row the lines are not grouped.
    const bool agrupa = parametros.size() > 0 && parametros.value(0, u"AGRUPA_TICKET"_s).isFlagSet();

    std::vector<LineaTicket> lineas;
    QHash<QString, QString> descripciones;
    for (int i = 0; i < partes.size(); ++i) {
        LineaTicket l;
        l.cveProd = partes.value(i, u"CVE_PROD"_s).toString();
        // Each distinct key is looked up once per ticket. A product that is not found is
        // remembered with an empty description, so it is not queried again and its line still
        // prints.
        if (!descripciones.contains(l.cveProd)) {
            const Fb::RowSet p = services.cataFIB->select(
                u"Select DESCRIPCION From PRODUCTOS Where CLAVE = :CLAVE"_s, { { u"CLAVE"_s, l.cveProd } });
            descripciones.insert(l.cveProd, p.size() > 0 ? p.value(0, u"DESCRIPCION"_s).toString() : QString());
        }
        l.desProd = descripciones.value(l.cveProd);
        const Fb::Decimal cero = Fb::money(0);
        // Null amounts count as zero. The quantity is read as a plain decimal, unlike the price
        // and totals, which are read as money.
        l.cantidad = partes.value(i, u"CANTIDAD"_s).toDecimalOr(cero);
        l.precio = partes.value(i, u"PRECIO"_s).toMoneyOr(cero);
        l.total = partes.value(i, u"TOTAL"_s).toMoneyOr(cero);
        l.dtos = partes.value(i, u"DTOS"_s).toMoneyOr(cero);
        l.porcDtos = partes.value(i, u"PORC_DTOS"_s).toDecimalOr(cero);
        const Fb::Value ini = partes.value(i, u"FEC_INI"_s);
        const Fb::Value fin = partes.value(i, u"FEC_FIN"_s);
        l.fecIni = ini.isNull() ? QDateTime() : ini.toDateTime();
        l.fecFin = fin.isNull() ? QDateTime() : fin.toDateTime();
        lineas.push_back(std::move(l));
    }

    const Fb::Decimal total = venta.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
    const Fb::Decimal propina = venta.value(0, u"PROPINA"_s).toMoneyOr(Fb::money(0));
    // Precuenta is the one variant without the tip. All variants with the amount in words also
    // carry the tip, so the words, built from total plus tip, match the printed TOTAL.
    const bool conPropina = variante != TicketCliente::Precuenta;
    const bool conLetra = variante == TicketCliente::Cobro || variante == TicketCliente::Reimpresion
        || variante == TicketCliente::PrecuentaPorCobrarBar;

    if (!general.isActive())
        general.open();
    // Emptied first so the table ends with exactly one row, the one TablaTicket finds as current
    // for the header.
    general.clear();
    general.append();
    general.setValue(u"FOLIO"_s, venta.value(0, u"FOLIO"_s));
    general.setValue(u"FEC_HORA"_s, venta.value(0, u"FEC_HORA"_s));
    general.setValue(u"MESA"_s, venta.value(0, u"MESA"_s));
    general.setValue(u"ORDEN"_s, venta.value(0, u"ORDEN"_s));
    general.setValue(u"DTOS"_s, venta.value(0, u"DTOS"_s));
    // SUB_TOTAL is the sale without the tip in every variant. With a total of 500.00 and a tip of
    // 50.00, SUB_TOTAL is 500.00 and TOTAL is 550.00, or 500.00 in a Precuenta.
    general.setValue(u"SUB_TOTAL"_s, total);
    general.setValue(u"TOTAL"_s, conPropina ? total + propina : total);
    // For a Precuenta, PROPINA and PUNTOS stay unset instead of being written as zero.
    if (conPropina) {
        general.setValue(u"PROPINA"_s, propina);
        general.setValue(u"PUNTOS"_s, venta.value(0, u"PUNTOS"_s));
    }
    if (conLetra)
        general.setValue(u"CANT_LETRA"_s, CantidadEnLetra(total + propina));
    general.post();

    // Lines are written last, after the header is posted; if the table refuses a row, the
    // exception leaves the header already filled.
    LlenaLineasTicket(datos, AgrupaLineas(lineas, agrupa));
}
