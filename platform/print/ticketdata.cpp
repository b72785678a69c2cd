/*
 * Looks up a ticket's tables and fields by name without regard to case, the first match winning,
 * and decides which values count as absent.
 */
#include "platform/print/ticketdata.h"

namespace Print {

Q_LOGGING_CATEGORY(lcTicket, "zorvel.print")

int TicketTable::field(const QString &fieldName) const
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const TicketTable *TicketData::table(const QString &tableName) const
{
    for (const TicketTable &t : tables) {
        if (t.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool isEmptyValue(const TicketValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return true;
    if (const auto *text = std::get_if<QString>(&value))
        return text->trimmed().isEmpty();
    if (const auto *number = std::get_if<std::int64_t>(&value))
        return *number == 0;
    if (const auto *amount = std::get_if<Fb::Decimal>(&value))
        return amount->isZero();
    // Date and time must both match: 30 December 1899 at 00:01 is a value, not an absent one.
    if (const auto *moment = std::get_if<QDateTime>(&value))
        return !moment->isValid() || (moment->date() == QDate(1899, 12, 30) && moment->time() == QTime(0, 0));
    // Only the flag is left here, so std::get cannot throw; a type added to TicketValue needs its
    // own test above.
    return !std::get<bool>(value);
}

} // namespace Print
