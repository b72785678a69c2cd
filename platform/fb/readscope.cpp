#include "readscope.h"

#include "fbclient_p.h"
#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"

namespace Fb {

ReadScope::ReadScope(Connection &connection)
    : m_connection(connection)
    , m_outermost(connection.d()->readScope == nullptr)
{
    if (m_outermost)
        connection.d()->readScope = this;
}

ReadScope::~ReadScope()
{
    if (!m_outermost)
        return;
    m_connection.d()->readScope = nullptr;
    if (m_transaction && m_transaction->isActive()) {
        try {
            m_transaction->commit();
        } catch (...) {
            // Nothing was written: the reads already have their rows, and the handle goes with
            // the transaction's destructor.
        }
    }
}

Transaction &ReadScope::transaction()
{
    // A closed or reopened connection took the old transaction with it.
    if (!m_transaction || !m_transaction->isActive()) {
        m_transaction.reset();
        m_transaction = std::make_unique<Transaction>(m_connection, Transaction::Isolation::ReadOnly);
    }
    return *m_transaction;
}

void ReadScope::abandon() noexcept
{
    if (!m_transaction)
        return;
    try {
        if (m_transaction->isActive())
            m_transaction->rollback();
    } catch (...) {
        // A lost connection took it already; the handle goes with the object.
    }
    m_transaction.reset();
}

} // namespace Fb
