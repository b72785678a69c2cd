#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "platform/fb/rowset.h"
#include "platform/fb/value.h"

namespace Fb {

/// One row of a forward-only read, valid only while the callback that receives it runs: the
/// reader reuses its storage for the next row.
class RowView
{
public:
    RowView(const std::vector<Column> &columns, const std::vector<Value> &values)
        : m_columns(&columns)
        , m_values(&values)
    {
    }

    const std::vector<Column> &columns() const { return *m_columns; }
    const std::vector<Value> &values() const { return *m_values; }
    int size() const { return static_cast<int>(m_values->size()); }
    const Value &at(int i) const { return m_values->at(static_cast<size_t>(i)); }
    /// Index of a column by name, without regard to case; -1 when there is none.
    int indexOf(const QString &name) const;
    /// Throws Error(NoData) for an unknown column.
    const Value &value(const QString &name) const;

private:
    const std::vector<Column> *m_columns;
    const std::vector<Value> *m_values;
};

/// Receives the rows of Connection::forEachRow one at a time; returning false stops the read.
using RowCallback = std::function<bool(const RowView &)>;

} // namespace Fb
