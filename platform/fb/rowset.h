#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/fb/value.h"

namespace Fb {

/// Named statement parameters, in any order: {"O_CLAVE", 5}. Names go without the colon.
using Params = std::vector<std::pair<QString, Value>>;

/// One output column of a statement.
struct Column
{
    QString name; ///< alias as the statement names it (upper case unless quoted)
    QString relation; ///< table it comes from, empty for expressions
    int sqlType = 0; ///< SQL_* type without the nullable bit
    int scale = 0; ///< decimal places of NUMERIC/DECIMAL columns (positive)
    int charLength = 0; ///< declared length of text columns, in characters
    bool isText() const;
    bool isTimestamp() const;
    bool isTime() const;
    bool isDate() const;
};

/// Rows fetched from a statement, all in memory.
class RowSet
{
public:
    RowSet() = default;
    RowSet(std::vector<Column> columns, std::vector<std::vector<Value>> rows);

    const std::vector<Column> &columns() const { return m_columns; }
    QStringList columnNames() const;
    /// Index of a column by name, without regard to case; -1 when there is none.
    int indexOf(const QString &name) const;
    int size() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const std::vector<Value> &row(int i) const { return m_rows.at(static_cast<size_t>(i)); }
    std::vector<Value> &row(int i) { return m_rows.at(static_cast<size_t>(i)); }
    /// Throws Error(NoData) for an unknown column.
    const Value &value(int row, const QString &column) const;

    void append(std::vector<Value> row) { m_rows.push_back(std::move(row)); }
    void insert(int at, std::vector<Value> row);
    void remove(int at);

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<Value>> m_rows;
};

} // namespace Fb
