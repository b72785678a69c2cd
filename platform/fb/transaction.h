#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/fb/rowset.h"

namespace Fb {

class Connection;
struct TransactionPrivate;

/// A transaction that stands or falls as a whole. Rolls back when destroyed uncommitted.
///
/// One database: write, nowait, rec_version, read_committed (or a snapshot, or read only). Two databases:
/// one distributed transaction over both (two-phase commit).
class Transaction
{
public:
    enum class Isolation
    {
        ReadCommitted,
        Snapshot,
        /// Read committed and read only: for reads; any write in it fails.
        ReadOnly
    };

    explicit Transaction(Connection &connection, Isolation isolation = Isolation::ReadCommitted);
    /// One transaction over two databases; statements name the connection they run on.
    Transaction(Connection &first, Connection &second);
    /// The same, each database with its own isolation (e.g. sums and the writes that stamp the
    /// summed rows in one snapshot, a flag on the other database read committed).
    Transaction(Connection &first, Isolation firstIsolation, Connection &second, Isolation secondIsolation);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// On the only (or first) connection.
    int execute(const QString &sql, const Params &params = {});
    RowSet select(const QString &sql, const Params &params = {});
    Value selectValue(const QString &sql, const Params &params = {});
    /// On the given connection, which must take part in this transaction.
    int execute(Connection &on, const QString &sql, const Params &params = {});
    RowSet select(Connection &on, const QString &sql, const Params &params = {});
    Value selectValue(Connection &on, const QString &sql, const Params &params = {});

    void commit();
    void rollback();
    bool isActive() const;

    /// Runs `action(true)` once the transaction has committed, or `action(false)` when it ends
    /// otherwise (rolled back, destroyed uncommitted). Record sets keep their rows in memory as
    /// they were until then. Actions run in the order given and must not throw.
    void whenEnded(std::function<void(bool committed)> action);

    /// For the data layer itself.
    TransactionPrivate *d() const { return m_d.get(); }

private:
    void ended(bool committed) noexcept;
    /// What each prepared part of a two-database transaction keeps for the limbo recovery.
    std::vector<unsigned char> description() const;
    void commitBoth();

    std::unique_ptr<TransactionPrivate> m_d;
    std::vector<std::function<void(bool)>> m_whenEnded;
};

} // namespace Fb
