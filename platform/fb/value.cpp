/*
 * Turns one database value, held as a variant, into the type a caller asks for, and compares and
 * hashes values. toMoney, and toInt for decimals and texts, go through toDecimal and so share its
 * reading of text and its errors. Number conversions report failure by throwing Error, whereas
 * toDateTime, toDate and toTime return an invalid value. Timestamps read from text pass through
 * dateTimeFromText and come out as wall-clock times tagged UTC. operator== and qHash must change
 * together, since values that compare equal have to hash alike.
 */
#include "value.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <QLocale>
#include <QRegularExpression>

#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

// Joins several lambdas into one visitor for std::visit. A lambda naming the exact kind wins over
// a generic "const auto &" one, so the generic one catches just the kinds left over.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

QDateTime wallClock(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// Wall-clock texts as the database prints them ("2024-01-05 10:20:30.123", ISO with 'T'); a zone
// the text names is ignored, the figures are the wall clock. Read field by field, so that no
// local-time rule can refuse an hour.
QDateTime dateTimeFromText(const QString &text)
{
    // Group 1 is the date and group 2 the optional time; the zone is matched but not captured.
    // "2024-01-05T10:20:30,1234-03:00" gives "2024-01-05" and "10:20:30,1234".
    static const QRegularExpression pattern(
        uR"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?))?\s*(?:Z|[+-]\d{2}(?::?\d{2})?)?$)"_s);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    QTime time(0, 0);
    // A text with a date alone keeps the midnight set above.
    if (m.hasCaptured(2)) {
        QString t = m.captured(2);
        t.replace(u',', u'.');
        const qsizetype point = t.indexOf(u'.');
        // "10:20:30.1234" has its point at 8, so the first 12 characters stay: "10:20:30.123". A
        // shorter fraction is left as it is.
        if (point >= 0)
            t = t.left(point + 4); // milliseconds are all a timestamp keeps
        time = QTime::fromString(t, Qt::ISODateWithMs);
    }
    // The pattern checks only the shape: "2024-02-30" or an hour of 25 gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        return {};
    return wallClock(date, time);
}

Error notANumber(const Value &value, const char *target)
{
    // isNull() also holds for an empty text, so that is reported as NULL and not as a pair of
    // empty quotes.
    if (value.isNull())
        return Error(Error::Kind::Other, u"NULL where %1 is expected"_s.arg(QLatin1StringView(target)));
    return Error(Error::Kind::Other, u"\"%1\" is not %2"_s.arg(value.toString().left(60), QLatin1StringView(target)));
}

Error outOfRange(const Value &value, const char *target)
{
    return Error(Error::Kind::Other, u"%1 does not fit %2"_s.arg(value.toString().left(60), QLatin1StringView(target)));
}

} // namespace

bool Value::isNull() const
{
    if (std::holds_alternative<std::monostate>(m_v))
        return true;
    // Only a text counts as NULL when empty; an empty QByteArray is a value.
    if (const auto *text = std::get_if<QString>(&m_v))
        return text->isEmpty();
    return false;
}

QString Value::toString() const
{
    // Doubles get the fewest digits that read back as the same number, and milliseconds appear
    // only when they are not zero.
    return std::visit(Overloaded {
                          [](std::monostate) { return QString(); },
                          [](std::int64_t v) { return QString::number(v); },
                          [](const Decimal &v) { return v.toString(); },
                          [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); },
                          [](const QString &v) { return v; },
                          [](QDate v) { return v.toString(Qt::ISODate); },
                          [](QTime v) { return v.toString(v.msec() ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s); },
                          [](const QDateTime &v) {
                              return v.toString(
                                  v.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz"_s : u"yyyy-MM-dd HH:mm:ss"_s);
                          },
                          [](const QByteArray &v) { return QString::fromUtf8(v); },
                          [](bool v) { return v ? u"true"_s : u"false"_s; },
                      },
        m_v);
}

// 10:00 at +03:00 becomes 10:00 UTC, not 07:00. An invalid value is stored untouched.
Value::Value(const QDateTime &v)
    : m_v(v.isValid() && v.timeSpec() != Qt::UTC ? wallClock(v.date(), v.time()) : v)
{
}

std::int64_t Value::toInt() const
{
    if (const auto *v = std::get_if<std::int64_t>(&m_v))
        return *v;
    if (const auto *b = std::get_if<bool>(&m_v))
        return *b ? 1 : 0;
    if (const auto *d = std::get_if<double>(&m_v)) {
        if (!std::isfinite(*d))
            throw notANumber(*this, "a whole number");
        // Rounded before the range check, with halves going away from zero: 2.5 gives 3 and -2.5
        // gives -3. The check must precede the cast, which is undefined for a double outside the
        // range; -2^63 itself still fits.
        const double rounded = std::round(*d);
        // 2^63 is exact as a double; everything from it up does not fit.
        if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
            throw outOfRange(*this, "a 64-bit whole number");
        return static_cast<std::int64_t>(rounded);
    }
    // Decimals, texts and bytes arrive here, and so do kinds that toDecimal refuses. At scale 0
    // the raw figure is the whole number itself, so "2.5" gives 3.
    const Decimal d = toDecimal();
    try {
        return d.rescaled(0, Rounding::HalfUp).raw();
    } catch (const std::overflow_error &) {
        throw outOfRange(*this, "a 64-bit whole number");
    }
}

Decimal Value::toDecimal() const
{
    std::optional<Decimal> d;
    try {
        // An empty optional means "not a number" and becomes an Error below, while an overflow is
        // caught and reported as out of range. The last lambda takes NULL, dates and times.
        d = std::visit(Overloaded {
                           [](std::int64_t v) -> std::optional<Decimal> { return Decimal::fromInt(v); },
                           [](const Decimal &v) -> std::optional<Decimal> { return v; },
                           [](double v) -> std::optional<Decimal> {
                               // NaN and the infinities have no decimal form.
                               if (!std::isfinite(v))
                                   return std::nullopt;
                               return Decimal::fromDouble(v, 6);
                           },
                           [](const QString &v) { return Decimal::parse(v); },
                           [](const QByteArray &v) { return Decimal::parse(QString::fromUtf8(v)); },
                           [](bool v) -> std::optional<Decimal> { return Decimal::fromInt(v ? 1 : 0); },
                           [](const auto &) -> std::optional<Decimal> { return std::nullopt; },
                       },
            m_v);
    } catch (const std::overflow_error &) {
        throw outOfRange(*this, "a 64-bit decimal");
    }
    if (!d)
        throw notANumber(*this, "a number");
    return *d;
}

Decimal Value::toMoney() const
{
    // HalfEven sends a tie to the even digit: 2.345 gives 2.34 and 2.355 gives 2.36. A double has
    // already been rounded to 6 places by toDecimal.
    const Decimal d = toDecimal();
    try {
        return d.rescaled(MONEY_SCALE);
    } catch (const std::overflow_error &) {
        throw outOfRange(*this, "an amount");
    }
}

double Value::toDouble() const
{
    // Texts are read with a decimal point whatever the user's locale, so "1,5" is refused. A
    // stored double is returned as it is, NaN included.
    std::optional<double> d = std::visit(Overloaded {
                                             [](std::int64_t v) -> std::optional<double> { return double(v); },
                                             [](const Decimal &v) -> std::optional<double> { return v.toDouble(); },
                                             [](double v) -> std::optional<double> { return v; },
                                             [](const QString &v) -> std::optional<double> {
                                                 bool ok = false;
                                                 const double r = v.trimmed().toDouble(&ok);
                                                 return ok ? std::optional(r) : std::nullopt;
                                             },
                                             [](const QByteArray &v) -> std::optional<double> {
                                                 bool ok = false;
                                                 const double r = v.trimmed().toDouble(&ok);
                                                 return ok ? std::optional(r) : std::nullopt;
                                             },
                                             [](bool v) -> std::optional<double> { return v ? 1.0 : 0.0; },
                                             [](const auto &) -> std::optional<double> { return std::nullopt; },
                                         },
        m_v);
    if (!d)
        throw notANumber(*this, "a number");
    return *d;
}

QDateTime Value::toDateTime() const
{
    if (const auto *v = std::get_if<QDateTime>(&m_v))
        return *v;
    // A date alone stands for its midnight.
    if (const auto *d = std::get_if<QDate>(&m_v))
        return d->isValid() ? wallClock(*d, QTime(0, 0)) : QDateTime();
    if (const auto *t = std::get_if<QString>(&m_v))
        return dateTimeFromText(*t);
    return {};
}

QDate Value::toDate() const
{
    if (const auto *v = std::get_if<QDate>(&m_v))
        return *v;
    // Timestamps and texts lose their time part here; an invalid timestamp gives an invalid date.
    return toDateTime().date();
}

QTime Value::toTime() const
{
    if (const auto *v = std::get_if<QTime>(&m_v))
        return *v;
    // A bare time such as "10:20" is tried first, because dateTimeFromText demands a date. A text
    // that fails here may still be a full timestamp, which the next step reads.
    if (const auto *t = std::get_if<QString>(&m_v)) {
        const QTime time = QTime::fromString(t->trimmed(), Qt::ISODateWithMs);
        if (time.isValid())
            return time;
    }
    // A QDate is left out, so it gives an invalid time, whereas a text holding only a date gives
    // 00:00.
    if (std::holds_alternative<QDateTime>(m_v) || std::holds_alternative<QString>(m_v))
        return toDateTime().time();
    return {};
}

QByteArray Value::toBytes() const
{
    if (const auto *v = std::get_if<QByteArray>(&m_v))
        return *v;
    // Other kinds become the UTF-8 bytes of their printed form; NULL becomes an empty array.
    return toString().toUtf8();
}

QVariant Value::toVariant() const
{
    // An empty text gives an empty QVariant, in line with isNull(). Decimals travel as text
    // because a double could not hold each one exactly.
    return std::visit(Overloaded {
                          [](std::monostate) { return QVariant(); },
                          [](std::int64_t v) { return QVariant(qlonglong(v)); },
                          [](const Decimal &v) { return QVariant(v.toString()); },
                          [](double v) { return QVariant(v); },
                          [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); },
                          [](QDate v) { return QVariant(v); },
                          [](QTime v) { return QVariant(v); },
                          [](const QDateTime &v) { return QVariant(v); },
                          [](const QByteArray &v) { return QVariant(v); },
                          [](bool v) { return QVariant(v); },
                      },
        m_v);
}

bool operator==(const Value &a, const Value &b)
{
    // Unlike in SQL, NULL equals NULL, which lets values serve as keys. An empty text equals NULL
    // too.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto isExact = [](const Value &v) {
        return std::holds_alternative<std::int64_t>(v.m_v) || std::holds_alternative<Decimal>(v.m_v);
    };
    // Numbers compare by value across their kinds: 2 == 2.00.
    if (isExact(a) && isExact(b))
        return a.toDecimal() == b.toDecimal();
    // With a double on either side, both must be numbers and are compared as doubles; a double
    // never equals a text or a bool.
    if (std::holds_alternative<double>(a.m_v) || std::holds_alternative<double>(b.m_v)) {
        if ((isExact(a) || std::holds_alternative<double>(a.m_v))
            && (isExact(b) || std::holds_alternative<double>(b.m_v)))
            return a.toDouble() == b.toDouble();
        return false;
    }
    // The variant compares the kind first, so the text "2" differs from the number 2, and true
    // differs from 1.
    return a.m_v == b.m_v;
}

size_t qHash(const Value &value, size_t seed)
{
    if (value.isNull())
        return ::qHash(0, seed);
    // Adding 0.0 turns -0.0 into 0.0, since the two compare equal. Large whole numbers may share
    // one double and so one hash; operator== still tells them apart.
    return std::visit(Overloaded {
                          // Numbers of every kind compare by value (exact ones among themselves, a double
                          // by its double): the double each stands for is the one key they share.
                          [&](std::int64_t) { return ::qHash(value.toDouble() + 0.0, seed); },
                          [&](const Decimal &) { return ::qHash(value.toDouble() + 0.0, seed); },
                          [&](double v) { return ::qHash(v + 0.0, seed); },
                          [&](std::monostate) { return ::qHash(0, seed); },
                          [&](const auto &v) { return ::qHash(v, seed); },
                      },
        value.variant());
}

} // namespace Fb
