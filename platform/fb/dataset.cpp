#include "dataset.h"

#include <algorithm>
#include <optional>

#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

bool isPlain(const QString &sql, const QString &verb)
{
    const QRegularExpression plain(uR"(^\s*)"_s + verb + uR"(\s)"_s, QRegularExpression::CaseInsensitiveOption);
    return plain.match(sql).hasMatch();
}

/// The select's own column list and table for a read of one row by key: "SELECT <list> FROM
/// <table> [alias] ..." over one table, without sub-selects, FIRST or DISTINCT; nullopt otherwise.
struct OneTable
{
    QString list;
    QString table; ///< with its alias, as written
    QString prefix; ///< the alias and a dot, or empty
};

std::optional<OneTable> oneTable(const QString &select)
{
    static const QRegularExpression shape(
        uR"(^\s*SELECT\s+(.+?)\s+FROM\s+("?[A-Za-z_$][\w$]*"?)(?:\s+(?:AS\s+)?(?!WHERE\b|ORDER\b|GROUP\b|PLAN\b|ROWS\b)([A-Za-z_][\w$]*))?\s*(?:WHERE\b.*|ORDER\b.*|PLAN\b.*)?$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression notSimple(
        uR"(\(|^\s*(FIRST|SKIP|DISTINCT)\b)"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(select);
    if (!m.hasMatch() || notSimple.match(m.captured(1)).hasMatch())
        return std::nullopt;
    const QString alias = m.captured(3);
    return OneTable { m.captured(1), alias.isEmpty() ? m.captured(2) : m.captured(2) + u' ' + alias,
        alias.isEmpty() ? QString() : alias + u'.' };
}

} // namespace

Dataset::Dataset(Connection &connection, QObject *parent)
    : RecordSet(parent)
    , m_connection(&connection)
{
}

Dataset::~Dataset() = default;

void Dataset::setChangedOnlyUpdate(
    const QString &table, const QStringList &keys, const QStringList &writable, const QStringList &guards)
{
    m_changedTable = table;
    m_changedKeys = keys;
    m_changedWritable = writable;
    m_changedGuards = guards;
}

QString Dataset::updateStatement(const std::vector<Value> &now, const std::vector<Value> &old) const
{
    if (m_changedTable.isEmpty())
        return m_updateSql;
    QStringList sets;
    QStringList where;
    for (const QString &key : m_changedKeys)
        where << key + u" = :OLD_"_s + key;
    for (const QString &guard : m_changedGuards)
        where << guard + u" Is Not Distinct From :OLD_"_s + guard;
    for (const QString &column : m_changedWritable) {
        const int c = columnIndex(column);
        if (now.at(static_cast<size_t>(c)) == old.at(static_cast<size_t>(c)))
            continue;
        sets << column + u" = :"_s + column;
        // What it overwrites must still be what was read.
        if (!m_changedKeys.contains(column, Qt::CaseInsensitive)
            && !m_changedGuards.contains(column, Qt::CaseInsensitive))
            where << column + u" Is Not Distinct From :OLD_"_s + column;
    }
    if (sets.isEmpty())
        return {};
    return u"Update "_s + m_changedTable + u" Set "_s + sets.join(u", "_s) + u" Where "_s + where.join(u" And "_s);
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
    setRows(m_connection->select(m_selectSql, m_params));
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

void Dataset::setGeneratorField(const QString &field, const QString &generator)
{
    m_generatorField = field;
    m_generator = generator;
}

std::vector<Value> Dataset::newRecord()
{
    std::vector<Value> record = RecordSet::newRecord();
    if (!m_generator.isEmpty())
        record.at(static_cast<size_t>(columnIndex(m_generatorField))) = connection().nextValue(m_generator);
    return record;
}

Params Dataset::bindRecord(const std::vector<Value> &now, const std::vector<Value> &old) const
{
    Params params;
    const std::vector<Column> &cols = columns();
    params.reserve(cols.size() * 2 + m_params.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        params.emplace_back(cols[i].name, now[i]);
        params.emplace_back(u"OLD_"_s + cols[i].name, old[i]);
    }
    // The select's own parameters are there too (":O_X" in a write that needs the master key).
    params.insert(params.end(), m_params.begin(), m_params.end());
    return params;
}

std::vector<Value> Dataset::refreshed(const std::vector<Value> &record, Transaction &transaction) const
{
    const RowSet fresh = transaction.select(m_refreshSql, bindRecord(record, record));
    if (fresh.isEmpty())
        return {};
    std::vector<Value> row = record;
    const std::vector<Column> &cols = columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        const int c = fresh.indexOf(cols[i].name);
        if (c >= 0)
            row[i] = fresh.row(0)[static_cast<size_t>(c)];
    }
    return row;
}

std::vector<Value> Dataset::write(
    const std::vector<Value> &now, const std::vector<Value> &old, bool inserting, Transaction *transaction)
{
    const QString sql = inserting ? m_insertSql : updateStatement(now, old);
    if (sql.isEmpty()) {
        if (inserting || m_changedTable.isEmpty())
            throw Error(Error::Kind::Other,
                inserting ? u"No insert statement for %1"_s.arg(objectName())
                          : u"No update statement for %1"_s.arg(objectName()));
        return now; // nothing changed: nothing to write
    }
    std::optional<Transaction> own;
    Transaction &t = transaction ? *transaction : own.emplace(*m_connection);
    const int changed = t.execute(sql, bindRecord(now, old));
    if (!inserting && changed == 0 && isPlain(sql, u"UPDATE"_s))
        throw Error(Error::Kind::ChangedElsewhere, u"Otra estación cambió o borró este registro; no se guardó nada"_s);
    std::vector<Value> row = now;
    if (!m_refreshSql.isEmpty()) {
        std::vector<Value> fresh = refreshed(now, t);
        if (!fresh.empty())
            row = std::move(fresh);
    }
    if (own)
        own->commit();
    return row;
}

void Dataset::erase(const std::vector<Value> &row, Transaction *transaction)
{
    if (m_deleteSql.isEmpty())
        throw Error(Error::Kind::Other, u"No delete statement for %1"_s.arg(objectName()));
    std::optional<Transaction> own;
    Transaction &t = transaction ? *transaction : own.emplace(*m_connection);
    const int changed = t.execute(m_deleteSql, bindRecord(row, row));
    if (changed == 0 && isPlain(m_deleteSql, u"DELETE"_s))
        throw Error(Error::Kind::ChangedElsewhere, u"Otra estación cambió o borró este registro; no se borró nada"_s);
    if (own)
        own->commit();
}

void Dataset::refreshRecord()
{
    if (recNo() < 0)
        throw Error(Error::Kind::NoData, u"No current record to refresh"_s);
    requireBrowse("releerlo");
    const std::vector<Value> &mine = rowValues(recNo());
    std::vector<Value> fresh;
    if (!m_refreshSql.isEmpty()) {
        Transaction t(*m_connection);
        fresh = refreshed(mine, t);
        t.commit();
    } else {
        // No refresh statement: run the select again and find the record by its table's key.
        const QString table = columns().empty() ? QString() : columns().front().relation;
        const QStringList key = table.isEmpty() ? QStringList() : m_connection->primaryKey(table);
        std::vector<int> keyColumns;
        const QStringList names = columnNames();
        for (const QString &k : key) {
            int found = -1;
            for (qsizetype c = 0; c < names.size() && found < 0; ++c)
                found = names.at(c).compare(k, Qt::CaseInsensitive) == 0 ? static_cast<int>(c) : -1;
            keyColumns.push_back(found);
        }
        if (key.isEmpty() || std::find(keyColumns.begin(), keyColumns.end(), -1) != keyColumns.end())
            throw Error(Error::Kind::Other,
                u"Cannot refresh %1: no refresh statement and no key in the select"_s.arg(objectName()));
        if (const std::optional<OneTable> one = oneTable(m_selectSql)) {
            // One statement by key, never the whole list again.
            QStringList where;
            Params keyParams;
            for (size_t i = 0; i < keyColumns.size(); ++i) {
                const QString param = u"K_"_s + QString::number(i);
                where << one->prefix + u'"' + key.at(qsizetype(i)) + u"\" = :"_s + param;
                keyParams.push_back({ param, mine[static_cast<size_t>(keyColumns[i])] });
            }
            const RowSet row = m_connection->select(
                u"SELECT "_s + one->list + u" FROM "_s + one->table + u" WHERE "_s + where.join(u" AND "_s), keyParams);
            if (row.size() > 0) {
                fresh = mine;
                const std::vector<Column> &cols = columns();
                for (size_t i = 0; i < cols.size(); ++i) {
                    const int c = row.indexOf(cols[i].name);
                    if (c >= 0)
                        fresh[i] = row.row(0)[static_cast<size_t>(c)];
                }
            }
            if (fresh.empty())
                removeRowAt(recNo());
            else
                replaceRow(recNo(), std::move(fresh));
            return;
        }
        const RowSet all = m_connection->select(m_selectSql, m_params);
        for (int r = 0; r < all.size() && fresh.empty(); ++r) {
            bool match = true;
            for (int c : keyColumns)
                match = match && all.row(r)[static_cast<size_t>(c)] == mine[static_cast<size_t>(c)];
            if (match)
                fresh = all.row(r);
        }
    }
    if (fresh.empty())
        removeRowAt(recNo());
    else
        replaceRow(recNo(), std::move(fresh));
}

} // namespace Fb
