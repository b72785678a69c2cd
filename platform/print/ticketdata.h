#pragma once

#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include "platform/fb/decimal.h"
#include "platform/text/moneyformat.h"

namespace Print {

/// Ticket printing and its failures: "zorvel.print".
Q_DECLARE_LOGGING_CATEGORY(lcTicket)

/// One value a ticket shows: nothing, a text, a whole number, an exact amount, a moment, a flag.
using TicketValue = std::variant<std::monostate, QString, std::int64_t, Fb::Decimal, QDateTime, bool>;

/// A table handed to a layout under a name ("GENERALES", "PARTIDAS"): field names and rows.
/// Names are compared without regard to case.
struct TicketTable
{
    QString name;
    QStringList fields;
    std::vector<std::vector<TicketValue>> rows;

    /// Index of a field; -1 when the table has none of that name.
    int field(const QString &fieldName) const;
};

/// The tables of one printout: the header row ("GENERALES") and, for printouts with lines, the
/// lines ("PARTIDAS").
struct TicketData
{
    std::vector<TicketTable> tables;

    /// The table of that name; nullptr when it was not given.
    const TicketTable *table(const QString &tableName) const;
};

/// What a ticket takes from the station rather than from its data.
struct TicketContext
{
    QString company; ///< PARAMETROS.EMPRESA_SIS, printed by the "empresa" line
    QString moneyMask = QStringLiteral("$,0.00"); ///< the format "moneda"
    Text::LocaleFormat locale;
};

/// A layout that cannot be read or does not fit its data, or a printer that failed. The text
/// names the file and line where there is one; it goes to the program's log.
class TicketError : public std::runtime_error
{
public:
    explicit TicketError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// True for a value a ticket treats as absent: nothing, a blank text, zero, false, and the zero
/// moment (30 December 1899, 00:00) some rows carry for "no time".
bool isEmptyValue(const TicketValue &value);

} // namespace Print
