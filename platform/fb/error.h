#pragma once

#include <stdexcept>
#include <vector>

#include <QString>

namespace Fb {

/// Every failure of the server, the client library or the data layer.
class Error : public std::runtime_error
{
public:
    enum class Kind
    {
        Other,
        LockConflict, ///< another transaction holds the row (update conflict, deadlock, lock timeout)
        DuplicateKey, ///< primary key or unique constraint
        Login, ///< wrong or missing user name or password
        LoginUnreadable, ///< the station could not read the deployment's login file (message: which, why)
        Unavailable, ///< server not reachable, database file missing
        NoData, ///< the data layer was asked for a record or column that is not there
        InLimbo, ///< a row held by a prepared two-database transaction
        ChangedElsewhere ///< a guarded write found no row as read: another station changed or deleted it
    };

    Error(Kind kind, const QString &message, int sqlCode = 0, std::vector<long> codes = {});

    Kind kind() const { return m_kind; }
    /// The server's message lines, joined with "\n".
    QString message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    /// The isc_* codes of the status vector, in order.
    const std::vector<long> &codes() const { return m_codes; }
    bool isLockConflict() const { return m_kind == Kind::LockConflict; }
    bool isDuplicateKey() const { return m_kind == Kind::DuplicateKey; }
    bool isChangedElsewhere() const { return m_kind == Kind::ChangedElsewhere; }

private:
    Kind m_kind;
    QString m_message;
    int m_sqlCode;
    std::vector<long> m_codes;
};

} // namespace Fb
