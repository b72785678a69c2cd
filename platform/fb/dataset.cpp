/*
 * Reads a list of records through SQL, whole or by pages, finds rows that are not in memory yet,
 * and writes changes back. The rows go to the base class, which holds them. When reading by pages,
 * the key values of the last row read become the condition for the next page, and tookPage has to
 * note that key before the rows are handed over. Inserts, updates and deletes bind their values
 * through bindRecord and run in the caller's transaction, or in one opened and committed here.
 * Shared between these paths are the select's parameters, the page keys, the last key and the flag
 * for more rows.
 */
#include "dataset.h"

#include <algorithm>
#include <optional>

#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/readscope.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

// True when the statement begins with `verb` as a whole word, in any letter case. The callers use
// it to decide whether a count of zero changed rows means a lost record; a procedure call does not
// match, so its count is ignored.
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
    // The lookahead keeps a clause word from being taken for an alias. "SELECT A.X FROM ITEMS AS A
    // WHERE A.K = 1" gives the list "A.X", the table "ITEMS A" and the prefix "A."; without an
    // alias the prefix is empty.
    static const QRegularExpression shape(
        uR"(^\s*SELECT\s+(.+?)\s+FROM\s+("?[A-Za-z_$][\w$]*"?)(?:\s+(?:AS\s+)?(?!WHERE\b|ORDER\b|GROUP\b|PLAN\b|ROWS\b)([A-Za-z_][\w$]*))?\s*(?:WHERE\b.*|ORDER\b.*|PLAN\b.*)?$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Any opening parenthesis in the column list rules the select out, so function calls are
    // refused along with sub-selects and the caller runs the full select instead.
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

// Keeps only the connection's address, so the connection has to outlive the dataset.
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

// With table T, key K, guard G and only column A changed, the result is "Update T Set A = :A Where
// K = :OLD_K And G Is Not Distinct From :OLD_G And A Is Not Distinct From :OLD_A". Without a table
// set, the fixed update statement is returned as it is.
QString Dataset::updateStatement(const std::vector<Value> &now, const std::vector<Value> &old) const
{
    if (m_changedTable.isEmpty())
        return m_updateSql;
    QStringList sets;
    QStringList where;
    for (const QString &key : m_changedKeys)
        where << key + u" = :OLD_"_s + key;
    // Two NULLs count as equal here, so a guard that was read as NULL still matches; a plain "="
    // would match no row then.
    for (const QString &guard : m_changedGuards)
        where << guard + u" Is Not Distinct From :OLD_"_s + guard;
    for (const QString &column : m_changedWritable) {
        // One index serves both records, so `now` and `old` must follow the order of the select's
        // columns.
        const int c = columnIndex(column);
        if (now.at(static_cast<size_t>(c)) == old.at(static_cast<size_t>(c)))
            continue;
        sets << column + u" = :"_s + column;
        // What it overwrites must still be what was read.
        if (!m_changedKeys.contains(column, Qt::CaseInsensitive)
            && !m_changedGuards.contains(column, Qt::CaseInsensitive))
            where << column + u" Is Not Distinct From :OLD_"_s + column;
    }
    // An empty text tells write() that there is nothing to run; a Set clause without columns would
    // not be valid SQL.
    if (sets.isEmpty())
        return {};
    return u"Update "_s + m_changedTable + u" Set "_s + sets.join(u", "_s) + u" Where "_s + where.join(u" And "_s);
}

// Names match without regard to case, so "o_x" replaces the value of "O_X" instead of adding a
// second entry. Rows already in memory are not read again: changing a value while a paged list is
// open would make later pages belong to another selection, so call reopen afterwards.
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

// A name that was never set gives a default-constructed Value, not an error.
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
    // Calling this on an open dataset reads nothing, so new parameters or statements need reopen.
    if (isOpen())
        return;
    if (!isPaged()) {
        setRows(m_connection->select(m_selectSql, m_params));
        return;
    }
    RowSet rows = m_connection->select(pageStatement({}, m_pageSize), m_params);
    m_startsLater = false;
    // tookPage leaves the last key alone when a page is empty, so a key from an earlier reading
    // has to be dropped here.
    m_lastKey.clear();
    // Known before the views hear of the rows: they may ask for more at once.
    tookPage(rows, m_pageSize);
    setRows(std::move(rows));
}

void Dataset::setPaging(std::vector<PageKey> keys, int pageSize)
{
    for (PageKey &key : keys) {
        if (key.expression.isEmpty())
            key.expression = key.column;
    }
    m_pageKeys = std::move(keys);
    // Zero is what isPaged takes as "not by pages", so no keys turns paging off, while any keys
    // force a size of at least 1.
    m_pageSize = m_pageKeys.empty() ? 0 : std::max(pageSize, 1);
}

// Paging waits while a record is being edited, and ends once a page has come back short.
bool Dataset::canFetchMore() const
{
    return isPaged() && isOpen() && m_moreRows && !isEditing();
}

void Dataset::fetchMore()
{
    if (!canFetchMore())
        return;
    // A copy, so that the bound key values do not stay among the select's own parameters.
    Params params = m_params;
    const QString after = keyCondition(m_lastKey, false, false, u"PG_A"_s, params);
    const RowSet rows = m_connection->select(pageStatement({ after }, m_pageSize), params);
    // Same order as in open: the new last key must stand before the rows are announced, or a view
    // asking for more at once would get this page again.
    tookPage(rows, m_pageSize);
    appendRows(rows);
}

bool Dataset::locateWhere(const QString &condition, const Params &params)
{
    if (!isOpen())
        return false;
    if (!isPaged())
        throw Error(Error::Kind::Other, u"%1 is not read by pages"_s.arg(objectName()));
    // Must come before bringIn, which may add to the rows in memory or replace them.
    requireBrowse("buscar");
    const int row = bringIn(condition, params);
    if (row < 0)
        return false;
    setRecNo(row);
    return true;
}

// Builds an equality condition for the server: fields A and B with the values 5 and NULL give "A =
// :PG_L0 And B Is Null". Returns -1 without a query when the list is not paged or a field does not
// come from a table column.
int Dataset::locateBeyond(const QStringList &fields, const std::vector<Value> &values)
{
    if (!isPaged())
        return -1;
    QStringList conditions;
    Params params;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int c = hasColumn(fields.at(i)) ? columnIndex(fields.at(i)) : -1;
        // Expressions and lookups are not there for the server to filter on.
        if (c < 0 || columns().at(static_cast<size_t>(c)).relation.isEmpty())
            return -1;
        // The select's column name serves as the filter unless a page key gives an expression for
        // that column.
        QString expression = columns().at(static_cast<size_t>(c)).name;
        for (const PageKey &key : m_pageKeys) {
            if (key.column.compare(expression, Qt::CaseInsensitive) == 0)
                expression = key.expression;
        }
        const Value &value = values.at(static_cast<size_t>(i));
        if (value.isNull()) {
            conditions << expression + u" Is Null"_s;
        } else {
            const QString name = u"PG_L"_s + QString::number(i);
            conditions << expression + u" = :"_s + name;
            params.emplace_back(name, value);
        }
    }
    return bringIn(conditions.join(u" And "_s), params);
}

// Finds the key of the first matching row, then tries three ways in turn: the row is already in
// memory, the gap up to it is short enough to append, or the list is replaced by a page that
// starts at it. Returns -1 and leaves the rows as they are when nothing matches.
int Dataset::bringIn(const QString &condition, const Params &params)
{
    // The row found and the rows up to it (or the page from it) in one read transaction.
    const ReadScope reads(*m_connection);
    // The caller's parameters belong only to this first statement; the later ones work from the
    // key found and start again from the select's own parameters.
    Params all = m_params;
    all.insert(all.end(), params.begin(), params.end());
    const RowSet found = m_connection->select(pageStatement({ condition }, 1), all);
    if (found.isEmpty())
        return -1;
    const std::vector<Value> key = keyOf(found.row(0));
    if (const int row = rowOfKey(key); row >= 0)
        return row;
    // Few rows between the last one read and the one found: read them, the list stays whole.
    if (!m_startsLater && m_moreRows && !m_lastKey.empty()) {
        // Only tried when the list begins at its top. In a list that starts later, the row found
        // may lie before the first one in memory, and appending could not reach it.
        Params range = m_params;
        const QString after = keyCondition(m_lastKey, false, false, u"PG_A"_s, range);
        const QString upTo = keyCondition(key, true, true, u"PG_B"_s, range);
        // Five pages is the limit, and one row more is asked for to notice when it is passed: with
        // pages of 50, a result of 251 rows means the gap is too long.
        const int most = m_pageSize * 5;
        const RowSet rows = m_connection->select(pageStatement({ after, upTo }, most + 1), range);
        // The last row must be the one found, otherwise the range did not reach it and the list is
        // started again below.
        if (rows.size() <= most && !rows.isEmpty() && keyOf(rows.row(rows.size() - 1)) == key) {
            // The flag for more rows stays true, since nothing has been read beyond this row yet.
            m_lastKey = key;
            appendRows(rows);
            return rowOfKey(key);
        }
    }
    // Far away: the list starts again at the row found.
    Params from = m_params;
    // Inclusive, so that the row found opens the new page.
    const QString start = keyCondition(key, true, false, u"PG_A"_s, from);
    RowSet rows = m_connection->select(pageStatement({ start }, m_pageSize), from);
    if (rows.isEmpty())
        return -1;
    m_startsLater = true;
    tookPage(rows, m_pageSize);
    // Holds the views back while the rows are exchanged.
    disableControls();
    setRows(std::move(rows));
    enableControls();
    return rowOfKey(key);
}

// The clauses go at the end of the select text, so the select has to end where a condition and an
// order may follow. With the condition "A > :PG_A0", key A and 50 rows, "Select A From T" becomes
// "Select A From T Where (A > :PG_A0) Order By A Rows 50".
QString Dataset::pageStatement(const QStringList &conditions, int rows) const
{
    QString sql = m_selectSql;
    if (!conditions.isEmpty()) {
        static const QRegularExpression where(uR"(\swhere\s)"_s, QRegularExpression::CaseInsensitiveOption);
        // Joins with And when the text already has a Where. The parentheses keep an Or inside one
        // condition from spilling over into the others.
        sql += (where.match(sql).hasMatch() ? u" And ("_s : u" Where ("_s) + conditions.join(u") And ("_s) + u")"_s;
    }
    QStringList order;
    for (const PageKey &key : m_pageKeys)
        order << key.expression + (key.descending ? u" Desc"_s : QString());
    sql += u" Order By "_s + order.join(u", "_s);
    return rows > 0 ? sql + u" Rows "_s + QString::number(rows) : sql;
}

// Without paging the rows in memory are the whole list, so the base class walks them; otherwise a
// statement without a row limit reads from the top, and the memory and paging state stay
// untouched.
void Dataset::forEachStoredRow(const RowCallback &callback) const
{
    if (!isPaged() || !isOpen()) {
        RecordSet::forEachStoredRow(callback);
        return;
    }
    // The rows in memory are only the pages read so far, or start at a located row.
    m_connection->forEachRow(pageStatement({}, 0), m_params, callback);
}

// For ascending keys A and B that allow no NULLs and the values 5 and 7, "after" gives "A >=
// :PG_A0 And (A > :PG_A0 Or (A = :PG_A0 And B > :PG_A1))", with 5 and 7 added to `params`.
// `prefix` keeps the names of two conditions in one statement apart, as bringIn needs for its
// range.
QString Dataset::keyCondition(
    const std::vector<Value> &key, bool inclusive, bool upTo, const QString &prefix, Params &params) const
{
    // Rows after the key in the list's order: equal on the first columns, after on the next one.
    // `upTo` asks for the rows before it instead (and the key's own row).
    QStringList alternatives;
    // Grows by one equality per column, so column i is compared only among rows that tie on the
    // columns before it.
    QStringList equal;
    QString bound;
    for (size_t i = 0; i < m_pageKeys.size(); ++i) {
        const PageKey &k = m_pageKeys[i];
        const Value &v = key.at(i);
        const QString name = prefix + QString::number(i);
        // Ascending "after" and descending "up to" both look for greater values; the other two
        // cases look for smaller ones.
        const bool forward = k.descending == upTo; // "after" reads as "greater" ascending
        QString beyond;
        QString same;
        if (v.isNull()) {
            // NULLs sort first ascending, last descending.
            const bool nullsBefore = !k.descending;
            same = k.expression + u" Is Null"_s;
            // Rows with a value lie beyond a NULL only when NULLs come on the near side: after it
            // when ascending, before it when descending. Otherwise nothing lies beyond, and this
            // column adds no alternative.
            if (nullsBefore != upTo)
                beyond = k.expression + u" Is Not Null"_s;
        } else {
            params.emplace_back(name, v);
            same = k.expression + u" = :"_s + name;
            beyond = k.expression + (forward ? u" > :"_s : u" < :"_s) + name;
            // NULLs lie beyond a real value when going after it in descending order or before it
            // in ascending order. A comparison with NULL is never true, so those rows must be
            // asked for by name or they would be skipped.
            const bool nullsBeyond = k.descending != upTo;
            if (k.nullable && nullsBeyond)
                beyond = u"("_s + beyond + u" Or "_s + k.expression + u" Is Null)"_s;
            // A bound on the first column lets the server start the index walk there.
            if (i == 0 && !upTo && !(k.nullable && nullsBeyond))
                bound = k.expression + (forward ? u" >= :"_s : u" <= :"_s) + name;
        }
        if (!beyond.isEmpty())
            alternatives << (equal.isEmpty() ? beyond : u"("_s + equal.join(u" And "_s) + u" And "_s + beyond + u")"_s);
        equal << same;
    }
    // `upTo` takes in the key's own row whatever `inclusive` says.
    if (inclusive || upTo)
        alternatives << u"("_s + equal.join(u" And "_s) + u")"_s;
    // Nothing can follow a NULL in a single descending key, for example. The false condition keeps
    // the statement valid and gives no rows.
    QString condition = alternatives.isEmpty() ? u"1 = 0"_s : alternatives.join(u" Or "_s);
    if (!bound.isEmpty() && m_pageKeys.size() > 1)
        condition = bound + u" And ("_s + condition + u")"_s;
    return condition;
}

// Looks the columns up in the dataset, so `row` must have the select's column order.
std::vector<Value> Dataset::keyOf(const std::vector<Value> &row) const
{
    std::vector<Value> key;
    for (const PageKey &k : m_pageKeys)
        key.push_back(row.at(static_cast<size_t>(columnIndex(k.column))));
    return key;
}

int Dataset::rowOfKey(const std::vector<Value> &key) const
{
    for (int r = 0; r < recordCount(); ++r) {
        if (keyOf(rowValues(r)) == key)
            return r;
    }
    return -1;
}

// Uses the page's own column lookup rather than keyOf, because open calls this before the rows are
// set.
void Dataset::tookPage(const RowSet &rows, int asked)
{
    if (!rows.isEmpty()) {
        std::vector<Value> key;
        for (const PageKey &k : m_pageKeys)
            key.push_back(rows.row(rows.size() - 1).at(static_cast<size_t>(rows.indexOf(k.column))));
        m_lastKey = std::move(key);
    }
    // A short page proves the end. A full one may be the last as well: 100 rows in pages of 50
    // need a third, empty read to clear the flag, and that read keeps the last key.
    m_moreRows = rows.size() >= asked;
}

void Dataset::reopen()
{
    // One reset for the views instead of an empty flash in between.
    disableControls();
    try {
        close();
        open();
    } catch (...) {
        // A failed read must not leave the views switched off; the error still goes on to the
        // caller.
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
    // The number is drawn when the record is started, so the generator's field has to be among the
    // select's columns.
    if (!m_generator.isEmpty())
        record.at(static_cast<size_t>(columnIndex(m_generatorField))) = connection().nextValue(m_generator);
    return record;
}

// A column X is bound twice, as "X" from `now` and "OLD_X" from `old`. Both records must hold a
// value for every column, in column order, as they are indexed without a check.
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
    // Starts from the record passed in, so columns that the refresh statement does not return keep
    // their values.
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
        // An empty statement means "nothing changed" only for an update built from changed
        // columns; in the other cases the statement was never set.
        if (inserting || m_changedTable.isEmpty())
            throw Error(Error::Kind::Other,
                inserting ? u"No insert statement for %1"_s.arg(objectName())
                          : u"No update statement for %1"_s.arg(objectName()));
        return now; // nothing changed: nothing to write
    }
    std::optional<Transaction> own;
    // `own` is filled only when the caller gave no transaction, and it alone decides about the
    // commit below.
    Transaction &t = transaction ? *transaction : own.emplace(*m_connection);
    const int changed = t.execute(sql, bindRecord(now, old));
    if (!inserting && changed == 0 && isPlain(sql, u"UPDATE"_s))
        throw Error(Error::Kind::ChangedElsewhere, u"Otra estación cambió o borró este registro; no se guardó nada"_s);
    std::vector<Value> row = now;
    // Read before the commit and in the same transaction, so it sees the row just written, with
    // what the database itself changed in it.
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
    // The row is bound as both the new and the old values, so the delete statement may use either
    // form of the names.
    const int changed = t.execute(m_deleteSql, bindRecord(row, row));
    // Thrown before the commit, so a delete that hit no row does not reach it.
    if (changed == 0 && isPlain(m_deleteSql, u"DELETE"_s))
        throw Error(Error::Kind::ChangedElsewhere, u"Otra estación cambió o borró este registro; no se borró nada"_s);
    if (own)
        own->commit();
}

// Tries the cheapest source available: the refresh statement, then the page keys, then the primary
// key in a statement of its own, and last the whole select. If `fresh` is still empty at the end,
// the record is gone and leaves the list.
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
    } else if (isPaged()) {
        // The row by its place in the list's order, never the whole list.
        Params params = m_params;
        QStringList same;
        const std::vector<Value> key = keyOf(mine);
        for (size_t i = 0; i < key.size(); ++i) {
            const QString name = u"PG_K"_s + QString::number(i);
            same << m_pageKeys[i].expression + (key[i].isNull() ? u" Is Null"_s : u" = :"_s + name);
            params.emplace_back(name, key[i]);
        }
        const RowSet found = m_connection->select(pageStatement({ same.join(u" And "_s) }, 1), params);
        if (!found.isEmpty())
            fresh = found.row(0);
    } else {
        // No refresh statement: run the select again and find the record by its table's key.
        const QString table = columns().empty() ? QString() : columns().front().relation;
        // The table of the first column decides whose primary key is used, so in a select over
        // several tables the order of the columns matters.
        const QStringList key = table.isEmpty() ? QStringList() : m_connection->primaryKey(table);
        std::vector<int> keyColumns;
        const QStringList names = columnNames();
        for (const QString &k : key) {
            // -1 marks a key column that the select does not return; one such column makes the
            // record impossible to identify.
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
            // The select's own Where is replaced by the key, so its parameters are not needed. A
            // record that no longer meets that Where is therefore still read and kept here, while
            // the full select below would drop it.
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
        // Stops at the first match. Comparing by position works because this is the select that
        // filled the rows, so the columns stand in the same order.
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
