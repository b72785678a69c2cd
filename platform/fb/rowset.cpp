/*
 * Classifies columns by their Firebird type code and stores fetched rows as vectors whose values
 * follow the order of the columns. Access by name goes through indexOf, which turns the name into
 * a position.
 */
#include "rowset.h"

#include <ibase.h>

#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

bool Column::isText() const
{
    return sqlType == SQL_TEXT || sqlType == SQL_VARYING;
}

bool Column::isTimestamp() const
{
    return sqlType == SQL_TIMESTAMP;
}

bool Column::isTime() const
{
    return sqlType == SQL_TYPE_TIME;
}

bool Column::isDate() const
{
    return sqlType == SQL_TYPE_DATE;
}

RowSet::RowSet(std::vector<Column> columns, std::vector<std::vector<Value>> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
{
}

QStringList RowSet::columnNames() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const Column &c : m_columns)
        names << c.name;
    return names;
}

// If two columns share a name, the first one is returned; the later one can only be reached by
// position.
int RowSet::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// The reference points into the stored row, so it must not be kept across an insert or a removal.
const Value &RowSet::value(int row, const QString &column) const
{
    const int c = indexOf(column);
    if (c < 0)
        throw Error(Error::Kind::NoData, u"No column %1 in the result"_s.arg(column));
    if (row < 0 || row >= size())
        throw Error(Error::Kind::NoData, u"No row %1 in the result (%2 rows)"_s.arg(row).arg(size()));
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(c)];
}

// Rows from `at` on move down by one; `at` equal to size() adds at the end.
void RowSet::insert(int at, std::vector<Value> row)
{
    m_rows.insert(m_rows.begin() + at, std::move(row));
}

void RowSet::remove(int at)
{
    m_rows.erase(m_rows.begin() + at);
}

} // namespace Fb
