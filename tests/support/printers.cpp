/*
 * Turns database values and Qt types into readable text for GoogleTest, which finds a PrintTo
 * overload by argument-dependent lookup. That is why the overloads for Decimal and Value stand in
 * namespace Fb and those for Qt's types in the global namespace, each beside the type it prints. A
 * null string and an invalid date, time or variant are put in words, so a failure does not show
 * them as empty text.
 */
#include "tests/support/printers.h"

#include <ostream>
#include <variant>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include "platform/fb/decimal.h"
#include "platform/fb/value.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

void PrintTo(const Decimal &value, std::ostream *out)
{
    // The scale shows too: 1.5 and 1.50 compare equal but are stored differently.
    *out << value.toString().toStdString() << " (scale " << value.scale() << ')';
}

void PrintTo(const Value &value, std::ostream *out)
{
    // std::visit needs an overload for each alternative of the variant, so a new alternative that
    // converts to none of these stops the build.
    struct Kind
    {
        const char *operator()(std::monostate) const { return "NULL"; }
        const char *operator()(std::int64_t) const { return "integer"; }
        const char *operator()(const Decimal &) const { return "decimal"; }
        const char *operator()(double) const { return "double"; }
        const char *operator()(const QString &) const { return "text"; }
        const char *operator()(const QDate &) const { return "date"; }
        const char *operator()(const QTime &) const { return "time"; }
        const char *operator()(const QDateTime &) const { return "timestamp"; }
        const char *operator()(const QByteArray &) const { return "bytes"; }
        const char *operator()(bool) const { return "bool"; }
    };
    const char *kind = std::visit(Kind {}, value.variant());
    if (std::holds_alternative<std::monostate>(value.variant())) {
        *out << kind;
        return;
    }
    // Bytes need not be readable text, so they go out as hex: 0x01 0xAB prints as bytes "01ab".
    QString text;
    if (const auto *d = std::get_if<QDateTime>(&value.variant()))
        text = d->toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    else if (const auto *b = std::get_if<QByteArray>(&value.variant()))
        text = QString::fromLatin1(b->toHex());
    else
        text = value.toVariant().toString();
    *out << kind << " \"" << text.toStdString() << '"';
}

} // namespace Fb

void PrintTo(const QString &value, std::ostream *out)
{
    // A null QString and an empty one compare equal in Qt, yet they print differently here.
    if (value.isNull())
        *out << "null QString";
    else
        *out << '"' << value.toStdString() << '"';
}

void PrintTo(const QDate &value, std::ostream *out)
{
    *out << (value.isValid() ? value.toString(Qt::ISODate).toStdString() : std::string("invalid date"));
}

void PrintTo(const QTime &value, std::ostream *out)
{
    *out << (value.isValid() ? value.toString(u"HH:mm:ss.zzz"_s).toStdString() : std::string("invalid time"));
}

// Only UTC is marked; a value in another time zone prints its own clock time without a suffix.
void PrintTo(const QDateTime &value, std::ostream *out)
{
    if (!value.isValid()) {
        *out << "invalid date-time";
        return;
    }
    *out << value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s).toStdString() << (value.timeSpec() == Qt::UTC ? " (UTC)" : "");
}

void PrintTo(const QByteArray &value, std::ostream *out)
{
    *out << "bytes " << value.toHex(' ').toStdString();
}

void PrintTo(const QVariant &value, std::ostream *out)
{
    // An invalid variant has no type to name, so it is caught before typeName() is called. The
    // type in front tells int 1 from QString 1.
    if (!value.isValid())
        *out << "invalid QVariant";
    else
        *out << value.typeName() << ' ' << value.toString().toStdString();
}
