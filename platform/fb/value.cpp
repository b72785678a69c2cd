#include "value.h"

#include <cmath>
#include <stdexcept>

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

// Wall-clock texts as the database prints them.
QDateTime dateTimeFromText(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (dt.isValid() && dt.timeSpec() != Qt::LocalTime)
        dt = QDateTime(dt.date(), dt.time()); // plain wall clock, whatever zone the text named
    return dt;
}

} // namespace

bool Value::isNull() const
{
    if (std::holds_alternative<std::monostate>(m_v))
        return true;
    if (const auto *text = std::get_if<QString>(&m_v))
        return text->isEmpty();
    return false;
}

QString Value::toString() const
{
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

std::int64_t Value::toInt() const
{
    if (const auto *v = std::get_if<std::int64_t>(&m_v))
        return *v;
    if (const auto *b = std::get_if<bool>(&m_v))
        return *b ? 1 : 0;
    if (const auto *d = std::get_if<double>(&m_v))
        return std::isfinite(*d) ? std::llround(*d) : 0;
    try {
        return toDecimal().rescaled(0, Rounding::HalfUp).raw();
    } catch (const std::overflow_error &) {
        return 0;
    }
}

Decimal Value::toDecimal() const
{
    try {
        return std::visit(
            Overloaded {
                [](std::int64_t v) { return Decimal::fromInt(v); },
                [](const Decimal &v) { return v; },
                [](double v) { return Decimal::fromDouble(v, 6); },
                [](const QString &v) { return Decimal::parse(v).value_or(Decimal()); },
                [](const QByteArray &v) { return Decimal::parse(QString::fromUtf8(v)).value_or(Decimal()); },
                [](bool v) { return Decimal::fromInt(v ? 1 : 0); },
                [](const auto &) { return Decimal(); },
            },
            m_v);
    } catch (const std::overflow_error &) {
        return Decimal();
    }
}

double Value::toDouble() const
{
    return std::visit(Overloaded {
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](const Decimal &v) { return v.toDouble(); },
                          [](double v) { return v; },
                          [](const QString &v) { return v.trimmed().toDouble(); },
                          [](const QByteArray &v) { return v.trimmed().toDouble(); },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](const auto &) { return 0.0; },
                      },
        m_v);
}

QDateTime Value::toDateTime() const
{
    if (const auto *v = std::get_if<QDateTime>(&m_v))
        return *v;
    if (const auto *d = std::get_if<QDate>(&m_v))
        return d->isValid() ? QDateTime(*d, QTime(0, 0)) : QDateTime();
    if (const auto *t = std::get_if<QString>(&m_v))
        return dateTimeFromText(*t);
    return {};
}

QDate Value::toDate() const
{
    if (const auto *v = std::get_if<QDate>(&m_v))
        return *v;
    return toDateTime().date();
}

QTime Value::toTime() const
{
    if (const auto *v = std::get_if<QTime>(&m_v))
        return *v;
    if (const auto *t = std::get_if<QString>(&m_v)) {
        const QTime time = QTime::fromString(t->trimmed(), Qt::ISODateWithMs);
        if (time.isValid())
            return time;
    }
    if (std::holds_alternative<QDateTime>(m_v) || std::holds_alternative<QString>(m_v))
        return toDateTime().time();
    return {};
}

QByteArray Value::toBytes() const
{
    if (const auto *v = std::get_if<QByteArray>(&m_v))
        return *v;
    return toString().toUtf8();
}

QVariant Value::toVariant() const
{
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
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto isExact = [](const Value &v) {
        return std::holds_alternative<std::int64_t>(v.m_v) || std::holds_alternative<Decimal>(v.m_v);
    };
    // Numbers compare by value across their kinds: 2 == 2.00.
    if (isExact(a) && isExact(b))
        return a.toDecimal() == b.toDecimal();
    if (std::holds_alternative<double>(a.m_v) || std::holds_alternative<double>(b.m_v)) {
        if ((isExact(a) || std::holds_alternative<double>(a.m_v))
            && (isExact(b) || std::holds_alternative<double>(b.m_v)))
            return a.toDouble() == b.toDouble();
        return false;
    }
    return a.m_v == b.m_v;
}

} // namespace Fb
