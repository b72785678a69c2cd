#include "dataset.h"

#include <algorithm>

#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

bool sameValue(const Value &a, const Value &b, bool caseInsensitive)
{
    const auto *ta = std::get_if<QString>(&a.variant());
    const auto *tb = std::get_if<QString>(&b.variant());
    if (caseInsensitive && ta && tb)
        return ta->compare(*tb, Qt::CaseInsensitive) == 0;
    return a == b;
}

bool isPlainUpdate(const QString &sql)
{
    static const QRegularExpression update(uR"(^\s*UPDATE\s)"_s, QRegularExpression::CaseInsensitiveOption);
    return update.match(sql).hasMatch();
}

} // namespace

Dataset::Dataset(Connection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(&connection)
{
}

Dataset::~Dataset() = default;

void Dataset::setSelectSql(const QString &sql)
{
    m_selectSql = sql;
}

void Dataset::setParam(const QString &name, const Value &value)
{
    for (auto &[key, v] : m_params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    m_params.emplace_back(name, value);
}

Value Dataset::param(const QString &name) const
{
    for (const auto &[key, v] : m_params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

void Dataset::open()
{
    if (isOpen())
        return;
    m_rows = m_connection->select(m_selectSql, m_params);
    m_buffer.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setState(State::Browse);
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

void Dataset::close()
{
    if (!isOpen())
        return;
    m_rows = RowSet();
    m_buffer.clear();
    m_current = -1;
    m_bof = true;
    m_eof = true;
    setState(State::Inactive);
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

void Dataset::reopen()
{
    // One reset for the views instead of an empty flash in between.
    disableControls();
    try {
        close();
        open();
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

void Dataset::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Dataset::setRecNo(int index)
{
    if (!isOpen() || m_rows.isEmpty())
        return;
    checkBrowseMode();
    setCurrent(std::clamp(index, 0, recordCount() - 1));
    m_bof = false;
    m_eof = false;
}

void Dataset::first()
{
    setRecNo(0);
    m_bof = true;
}

void Dataset::last()
{
    setRecNo(recordCount() - 1);
    m_eof = true;
}

void Dataset::next()
{
    moveBy(1);
}

void Dataset::prior()
{
    moveBy(-1);
}

int Dataset::moveBy(int n)
{
    if (!isOpen())
        return 0;
    checkBrowseMode();
    if (m_rows.isEmpty()) {
        m_bof = m_eof = true;
        return 0;
    }
    const int target
        = std::clamp(static_cast<long long>(m_current) + n, 0LL, static_cast<long long>(recordCount() - 1));
    const int moved = target - m_current;
    m_bof = n < 0 && moved != n;
    m_eof = n > 0 && moved != n;
    if (moved != 0)
        setCurrent(target);
    return moved;
}

bool Dataset::locate(const QString &columns, const std::vector<Value> &values, bool caseInsensitive)
{
    const QStringList names = columns.split(u';', Qt::SkipEmptyParts);
    if (names.size() != static_cast<qsizetype>(values.size()))
        throw Error(Error::Kind::Other, u"Locate on %1 got %2 values"_s.arg(columns).arg(values.size()));
    std::vector<int> indexes;
    for (const QString &name : names) {
        const int c = m_rows.indexOf(name.trimmed());
        if (c < 0)
            throw Error(Error::Kind::NoData, u"No column %1 in %2"_s.arg(name.trimmed(), objectName()));
        indexes.push_back(c);
    }
    if (!isOpen())
        return false;
    checkBrowseMode();
    for (int r = 0; r < recordCount(); ++r) {
        const std::vector<Value> &row = m_rows.row(r);
        bool match = true;
        for (size_t i = 0; i < indexes.size() && match; ++i)
            match = sameValue(row[static_cast<size_t>(indexes[i])], values[i], caseInsensitive);
        if (match) {
            m_bof = m_eof = false;
            setCurrent(r);
            return true;
        }
    }
    return false;
}

int Dataset::columnIndex(const QString &column) const
{
    const int c = m_rows.indexOf(column);
    if (c < 0)
        throw Error(Error::Kind::NoData, u"No column %1 in %2"_s.arg(column, objectName()));
    return c;
}

const Dataset::Lookup *Dataset::lookupFor(const QString &field) const
{
    for (const Lookup &l : m_lookups) {
        if (l.field.compare(field, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

Value Dataset::lookedUp(const Lookup &lookup, const Value &key) const
{
    if (!lookup.list || key.isNull())
        return {};
    const int keyColumn = lookup.list->m_rows.indexOf(lookup.listKeyField);
    if (keyColumn < 0)
        throw Error(Error::Kind::NoData, u"No column %1 in the lookup list"_s.arg(lookup.listKeyField));
    for (int r = 0; r < lookup.list->recordCount(); ++r) {
        if (lookup.list->m_rows.row(r)[static_cast<size_t>(keyColumn)] == key)
            return lookup.list->valueAt(r, lookup.resultField);
    }
    return {};
}

Value Dataset::value(const QString &column) const
{
    if (m_rows.indexOf(column) < 0) {
        if (const Lookup *lookup = lookupFor(column))
            return lookedUp(*lookup, value(lookup->keyField));
    }
    const int c = columnIndex(column);
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[static_cast<size_t>(c)];
    if (m_current < 0)
        throw Error(Error::Kind::NoData, u"No current record for %1"_s.arg(column));
    return m_rows.row(m_current)[static_cast<size_t>(c)];
}

Value Dataset::valueAt(int row, const QString &column) const
{
    if (m_rows.indexOf(column) < 0) {
        if (const Lookup *lookup = lookupFor(column))
            return lookedUp(*lookup, valueAt(row, lookup->keyField));
    }
    // The row being edited shows what is typed.
    if ((m_state == State::Edit || m_state == State::Insert) && row == m_current)
        return m_buffer[static_cast<size_t>(columnIndex(column))];
    return m_rows.value(row, column);
}

void Dataset::setValue(const QString &column, const Value &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(Error::Kind::Other, u"Cannot set %1: the record is not being edited"_s.arg(column));
    m_buffer[static_cast<size_t>(columnIndex(column))] = value;
    if (!controlsDisabled())
        emit rowChanged(m_current);
}

Value Dataset::oldValue(const QString &column) const
{
    const int c = columnIndex(column);
    if (m_state == State::Insert || m_current < 0)
        return {};
    return m_rows.row(m_current)[static_cast<size_t>(c)];
}

void Dataset::append()
{
    if (!isOpen())
        throw Error(Error::Kind::Other, u"Cannot add a record to a closed dataset"_s);
    checkBrowseMode();
    m_buffer.assign(m_rows.columns().size(), Value());
    if (!m_generator.isEmpty())
        m_buffer.at(static_cast<size_t>(columnIndex(m_generatorField))) = connection().nextValue(m_generator);
    m_rows.append(m_buffer);
    m_current = recordCount() - 1;
    m_bof = m_eof = false;
    setState(State::Insert);
    if (!controlsDisabled()) {
        emit rowInserted(m_current);
        emit currentChanged(m_current);
    }
}

void Dataset::setGeneratorField(const QString &field, const QString &generator)
{
    m_generatorField = field;
    m_generator = generator;
}

void Dataset::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw Error(Error::Kind::NoData, u"No current record to edit"_s);
    m_buffer = m_rows.row(m_current);
    setState(State::Edit);
}

Params Dataset::bindRecord(const std::vector<Value> &now, const std::vector<Value> &old) const
{
    Params params;
    const std::vector<Column> &columns = m_rows.columns();
    params.reserve(columns.size() * 2 + m_params.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        params.emplace_back(columns[i].name, now[i]);
        params.emplace_back(u"OLD_"_s + columns[i].name, old[i]);
    }
    // The select's own parameters are there too (":O_X" in a write that needs the master key).
    params.insert(params.end(), m_params.begin(), m_params.end());
    return params;
}

std::vector<Value> Dataset::refreshed(const std::vector<Value> &record, Transaction *transaction) const
{
    const Params params = bindRecord(record, record);
    const RowSet fresh
        = transaction ? transaction->select(m_refreshSql, params) : m_connection->select(m_refreshSql, params);
    if (fresh.isEmpty())
        return {};
    std::vector<Value> row = record;
    const std::vector<Column> &columns = m_rows.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int c = fresh.indexOf(columns[i].name);
        if (c >= 0)
            row[i] = fresh.row(0)[static_cast<size_t>(c)];
    }
    return row;
}

void Dataset::post(Transaction *transaction)
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;
    const QString &sql = inserting ? m_insertSql : m_updateSql;
    if (sql.isEmpty())
        throw Error(Error::Kind::Other,
            inserting ? u"No insert statement for %1"_s.arg(objectName())
                      : u"No update statement for %1"_s.arg(objectName()));
    const std::vector<Value> old = inserting ? std::vector<Value>(m_buffer.size()) : m_rows.row(m_current);
    const Params params = bindRecord(m_buffer, old);
    const int changed = transaction ? transaction->execute(sql, params) : m_connection->execute(sql, params);
    if (!inserting && changed == 0 && isPlainUpdate(sql))
        throw Error(Error::Kind::Changed, u"The record was changed or deleted by another station; nothing was saved"_s);

    std::vector<Value> row = m_buffer;
    if (!m_refreshSql.isEmpty()) {
        std::vector<Value> fresh = refreshed(m_buffer, transaction);
        if (!fresh.empty())
            row = std::move(fresh);
    }
    m_rows.row(m_current) = std::move(row);
    m_buffer.clear();
    setState(State::Browse);
    if (!controlsDisabled())
        emit rowChanged(m_current);
}

void Dataset::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_current;
        m_rows.remove(row);
        m_buffer.clear();
        m_current = std::min(row, recordCount() - 1);
        m_bof = m_eof = m_rows.isEmpty();
        setState(State::Browse);
        if (!controlsDisabled()) {
            emit rowRemoved(row);
            emit currentChanged(m_current);
        }
    } else if (m_state == State::Edit) {
        m_buffer.clear();
        setState(State::Browse);
        if (!controlsDisabled())
            emit rowChanged(m_current);
    }
}

void Dataset::removeCurrentRow()
{
    const int row = m_current;
    m_rows.remove(row);
    m_current = std::min(row, recordCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    if (!controlsDisabled()) {
        emit rowRemoved(row);
        emit currentChanged(m_current);
    }
}

void Dataset::remove(Transaction *transaction)
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw Error(Error::Kind::NoData, u"No current record to delete"_s);
    if (m_deleteSql.isEmpty())
        throw Error(Error::Kind::Other, u"No delete statement for %1"_s.arg(objectName()));
    const std::vector<Value> &row = m_rows.row(m_current);
    const Params params = bindRecord(row, row);
    if (transaction)
        transaction->execute(m_deleteSql, params);
    else
        m_connection->execute(m_deleteSql, params);
    // A row someone else deleted already is gone either way.
    removeCurrentRow();
}

void Dataset::refreshRecord()
{
    if (m_current < 0)
        throw Error(Error::Kind::NoData, u"No current record to refresh"_s);
    checkBrowseMode();
    std::vector<Value> fresh;
    if (!m_refreshSql.isEmpty()) {
        fresh = refreshed(m_rows.row(m_current), nullptr);
    } else {
        // No refresh statement: run the select again and find the record by its table's key.
        const QString table = m_rows.columns().empty() ? QString() : m_rows.columns().front().relation;
        const QStringList key = table.isEmpty() ? QStringList() : m_connection->primaryKey(table);
        std::vector<int> keyColumns;
        for (const QString &k : key)
            keyColumns.push_back(m_rows.indexOf(k));
        if (key.isEmpty() || std::find(keyColumns.begin(), keyColumns.end(), -1) != keyColumns.end())
            throw Error(Error::Kind::Other,
                u"Cannot refresh %1: no refresh statement and no key in the select"_s.arg(objectName()));
        const RowSet all = m_connection->select(m_selectSql, m_params);
        const std::vector<Value> &mine = m_rows.row(m_current);
        for (int r = 0; r < all.size() && fresh.empty(); ++r) {
            bool match = true;
            for (int c : keyColumns)
                match = match && all.row(r)[static_cast<size_t>(c)] == mine[static_cast<size_t>(c)];
            if (match)
                fresh = all.row(r);
        }
    }
    if (fresh.empty()) {
        removeCurrentRow();
        return;
    }
    m_rows.row(m_current) = std::move(fresh);
    if (!controlsDisabled())
        emit rowChanged(m_current);
}

void Dataset::addLookup(const Lookup &lookup)
{
    m_lookups.push_back(lookup);
}

void Dataset::disableControls()
{
    ++m_controlsDisabled;
}

void Dataset::enableControls()
{
    if (m_controlsDisabled == 0)
        return;
    if (--m_controlsDisabled == 0) {
        emit reset();
        emit currentChanged(m_current);
        emit stateChanged(m_state);
    }
}

void Dataset::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    if (!controlsDisabled())
        emit currentChanged(m_current);
}

void Dataset::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (!controlsDisabled())
        emit stateChanged(m_state);
}

} // namespace Fb
