#pragma once

#include <memory>

namespace Fb {

class Connection;
class Transaction;

/// Reads that belong together (a window's lists read again, a row looked for) in one read-only,
/// read-committed transaction: while a scope lives, the connection's plain selects run in it
/// instead of each starting and committing its own, two round trips fewer per statement. Each
/// statement still sees what is committed when it runs. The transaction starts at the first read
/// and commits when the scope ends, within the call that made it; scopes on one connection nest
/// (the outermost owns the transaction). Writes, and selects that lock, keep their own
/// transactions. A connection closed or reopened meanwhile gets a fresh transaction at its next
/// read. A read that fails ends the transaction there (nothing stays open while the failure is
/// shown) and the scope's next read starts another. The scope must not outlive its connection.
class ReadScope
{
public:
    explicit ReadScope(Connection &connection);
    ~ReadScope();
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

    /// The transaction the scope's reads run in, started now when there is none (for the data
    /// layer: Connection::select asks the outermost scope).
    Transaction &transaction();
    /// Ends the transaction after a failed read, rolled back; the next read starts another.
    void abandon() noexcept;

private:
    Connection &m_connection;
    /// Null for a scope inside another one on the same connection.
    std::unique_ptr<Transaction> m_transaction;
    bool m_outermost;
};

} // namespace Fb
