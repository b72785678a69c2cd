/*
 * Turns a report job into SQL text, period limits, formatted cells and row sources. RenglonesDe
 * runs the full statement from ComponeConsulta, while ExistenRenglones uses the one from
 * ConsultaExisten to learn whether there is anything to print; both share the same filter,
 * conditions and parameters. TextosDinero formats stored amounts with a money mask and computed
 * ones with a number of decimals.
 */
#include "marcoreporte.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

QString ComponeConsulta(const ConsultaReporte &consulta, const QStringList &condiciones)
{
    // The pieces are joined by line breaks alone, so the filter and conditions must bring their
    // own Where and And. SQL needs them before the grouping, and the order last.
    QStringList lineas { consulta.seleccion, consulta.filtro };
    lineas += condiciones;
    if (!consulta.agrupa.isEmpty())
        lineas << consulta.agrupa;
    lineas << consulta.orden;
    return lineas.join(u'\n');
}

QString ConsultaExisten(const ConsultaReporte &consulta, const QStringList &condiciones)
{
    // A grouped statement has a row when a row before grouping passes the filters: asking that
    // needs no sums (an aggregate without its groups would always give one row).
    QString seleccion = consulta.seleccion;
    // "Select A, Sum(B) From T" becomes "Select 1 From T". The cut is at the first From with a
    // blank on each side, so the column list must not contain one.
    if (!consulta.agrupa.isEmpty())
        seleccion = u"Select 1"_s + seleccion.mid(seleccion.indexOf(u" From "_s, 0, Qt::CaseInsensitive));
    QStringList lineas { u"Select 1 From RDB$DATABASE Where Exists ("_s, seleccion, consulta.filtro };
    lineas += condiciones;
    lineas << u")"_s;
    return lineas.join(u'\n');
}

LimitesPeriodo LimitesDias(const QDate &inicial, const QTime &horaInicial, const QDate &final, const QTime &horaFinal)
{
    const QTime desde = horaInicial <= HORA_INICIAL_VISIBLE
        ? QTime(0, 0)
        : QTime(horaInicial.hour(), horaInicial.minute(), horaInicial.second());
    const QTime hasta(horaFinal.hour(), horaFinal.minute(), horaFinal.second());
    // The end is the first instant after the chosen second: 23:59:59 gives 00:00:00 of the next
    // day. UTC has no daylight-saving jumps, so the added second is exact.
    return { QDateTime(inicial, desde, Qt::UTC), QDateTime(final, hasta, Qt::UTC).addSecs(1) };
}

LimitesPeriodo LimitesDias(const QDate &inicial, const QDate &final)
{
    return LimitesDias(inicial, HORA_INICIAL_VISIBLE, final, HORA_FINAL_VISIBLE);
}

QString TextoFechaReporte(const QDateTime &momento, bool conHora, const QLocale &locale)
{
    const QString fecha = locale.toString(momento.date(), QLocale::ShortFormat);
    // Midnight counts as a day without a time, even when the time was asked for.
    if (!conHora || momento.time() == QTime(0, 0))
        return fecha;
    // The long time without its zone: report times are wall-clock readings of no zone.
    static const QRegularExpression zona(u"\\s*\\(?t+\\)?"_s);
    QString formato = locale.timeFormat(QLocale::LongFormat);
    // "HH:mm:ss (tttt)" becomes "HH:mm:ss".
    formato.remove(zona);
    return fecha + u' ' + locale.toString(momento.time(), formato);
}

TextosDinero::TextosDinero(const QString &gDecimales, int gNumDecimales, const LocaleFormat &locale)
    : m_mascara(MascaraMoneda(gDecimales, locale))
    , m_numDecimales(gNumDecimales)
    , m_locale(locale)
{
}

QString TextosDinero::campo(const Fb::Value &valor) const
{
    return MuestraImporte(valor.isNull() ? std::nullopt : std::optional(valor.toDecimal()), m_mascara, m_locale);
}

QString TextosDinero::calculado(const Fb::Decimal &importe) const
{
    return FormatoImporte(importe, m_numDecimales, m_locale);
}

Print::Cell TextosDinero::celdaCampo(int columna, const Fb::Value &valor) const
{
    // A null gives an empty text cell rather than a zero amount.
    if (valor.isNull())
        return Print::textCell(columna, QString());
    return Print::numberCell(columna, campo(valor), valor.toDecimal(), Print::NumberKind::Money);
}

Print::Cell TextosDinero::celdaCalculada(int columna, const Fb::Decimal &importe) const
{
    return Print::numberCell(columna, calculado(importe), importe, Print::NumberKind::Money);
}

Print::RowSource RenglonesDe(const TrabajoReporte &trabajo)
{
    // The source copies the statement and parameters, so it may outlive `trabajo`, but not the
    // connection it points to.
    Fb::Connection *base = trabajo.base;
    const QString sql = ComponeConsulta(trabajo.consulta, trabajo.condiciones);
    const Fb::Params parametros = trabajo.parametros;
    return [base, sql, parametros](const Fb::RowCallback &callback) { base->forEachRow(sql, parametros, callback); };
}

bool ExistenRenglones(const TrabajoReporte &trabajo)
{
    // RDB$DATABASE has exactly one row, so the answer is one row or none.
    return !trabajo.base->select(ConsultaExisten(trabajo.consulta, trabajo.condiciones), trabajo.parametros).isEmpty();
}

Print::RowSource RenglonesDeLista(const Fb::RecordSet &lista)
{
    // Held by reference: the list must outlive the returned source.
    return [&lista](const Fb::RowCallback &callback) { lista.forEachListedRow(callback); };
}
