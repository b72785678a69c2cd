/*
 * Holds rows in memory with a current row and runs edits through a separate buffer: append or edit
 * fills it, setValue writes into it, and post passes it to write before the rows take the result.
 * Each change of the rows raises m_revision, which tells the lookup indexes they are stale. m_ids
 * runs parallel to m_rows, so work waiting on a transaction finds its row after others have
 * shifted. Fields that are not stored are resolved through lookups.
 */
#include "recordset.h"

#include <algorithm>

#include <QPointer>

#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

// Case is ignored only when both sides hold text, so "ANA" equals "ana"; a text against a number
// falls through to the plain comparison.
bool sameValue(const Value &a, const Value &b, bool caseInsensitive)
{
    const auto *ta = std::get_if<QString>(&a.variant());
    const auto *tb = std::get_if<QString>(&b.variant());
    if (caseInsensitive && ta && tb)
        return ta->compare(*tb, Qt::CaseInsensitive) == 0;
    return a == b;
}

} // namespace

RecordSet::RecordSet(QObject *parent)
    : QObject(parent)
{
}

RecordSet::~RecordSet() = default;

void RecordSet::setRows(RowSet rows)
{
    m_rows = std::move(rows);
    ++m_revision;
    // Ids go on from m_nextId instead of starting again, so a transaction callback still holding
    // the id of a replaced row finds nothing, rather than a new row at the same position.
    m_ids.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_ids.push_back(m_nextId++);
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

void RecordSet::clearRows(bool keepColumns)
{
    m_rows = keepColumns ? RowSet(m_rows.columns(), {}) : RowSet();
    ++m_revision;
    m_ids.clear();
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

void RecordSet::removeAllRows()
{
    m_rows = RowSet(m_rows.columns(), {});
    ++m_revision;
    m_ids.clear();
    m_buffer.clear();
    m_current = -1;
    m_bof = true;
    m_eof = true;
    if (isOpen())
        setState(State::Browse);
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

void RecordSet::appendRows(const RowSet &rows)
{
    if (rows.isEmpty())
        return;
    const int first = recordCount();
    for (int r = 0; r < rows.size(); ++r)
        insertRow(recordCount(), rows.row(r));
    m_eof = false;
    if (!controlsDisabled())
        emit rowsAppended(first, recordCount() - 1);
    if (m_current < 0)
        setCurrent(0);
}

int RecordSet::locateBeyond(const QStringList &, const std::vector<Value> &)
{
    return -1;
}

void RecordSet::close()
{
    if (isOpen())
        clearRows();
}

void RecordSet::requireBrowse(const char *what) const
{
    if (isEditing())
        throw Error(Error::Kind::Other,
            u"El registro en edición debe guardarse o cancelarse antes de %1"_s.arg(QString::fromUtf8(what)));
}

// The index is clamped: in a set of 10 rows, 99 goes to 9 and -1 goes to 0. An open edit only
// blocks a move to a different row.
void RecordSet::setRecNo(int index)
{
    if (!isOpen() || m_rows.isEmpty())
        return;
    const int target = std::clamp(index, 0, recordCount() - 1);
    if (target != m_current)
        requireBrowse("moverse");
    setCurrent(target);
    m_bof = false;
    m_eof = false;
}

void RecordSet::first()
{
    setRecNo(0);
    // Set after setRecNo(), which clears both marks when it succeeds.
    m_bof = true;
}

void RecordSet::last()
{
    setRecNo(recordCount() - 1);
    m_eof = true;
}

void RecordSet::next()
{
    moveBy(1);
}

void RecordSet::prior()
{
    moveBy(-1);
}

// The marks tell whether the move was cut short, not whether the current row is the first or last.
// With 10 rows and row 8 current, moveBy(1) reaches 9 and leaves m_eof false; a second call moves
// 0 of 1 and sets it. A loop that calls next() until eof() therefore still visits the last row.
int RecordSet::moveBy(int n)
{
    if (!isOpen())
        return 0;
    if (n != 0)
        requireBrowse("moverse");
    if (m_rows.isEmpty()) {
        m_bof = m_eof = true;
        return 0;
    }
    // In range once clamped to the rows: the narrowing cannot lose anything.
    const int target = static_cast<int>(
        std::clamp(static_cast<long long>(m_current) + n, 0LL, static_cast<long long>(recordCount() - 1)));
    const int moved = target - m_current;
    m_bof = n < 0 && moved != n;
    m_eof = n > 0 && moved != n;
    if (moved != 0)
        setCurrent(target);
    return moved;
}

bool RecordSet::locate(const QString &columns, const std::vector<Value> &values, bool caseInsensitive)
{
    const QStringList names = columns.split(u';', Qt::SkipEmptyParts);
    if (names.size() != static_cast<qsizetype>(values.size()))
        throw Error(Error::Kind::Other, u"Locate on %1 got %2 values"_s.arg(columns).arg(values.size()));
    QStringList fields;
    // Names are checked before the open check and before any row is compared, so an unknown column
    // throws even when there are no rows. "A; B" gives the fields A and B because each part is
    // trimmed.
    for (const QString &name : names) {
        const QString field = name.trimmed();
        if (m_rows.indexOf(field) < 0 && !lookupFor(field))
            throw Error(Error::Kind::NoData, u"No column %1 in %2"_s.arg(field, objectName()));
        fields << field;
    }
    if (!isOpen())
        return false;
    requireBrowse("buscar");
    // The scan starts at the top, not at the current row, and valueAt() lets lookup fields match
    // by the value they resolve to.
    for (int r = 0; r < recordCount(); ++r) {
        bool match = true;
        for (qsizetype i = 0; i < fields.size() && match; ++i)
            match = sameValue(valueAt(r, fields.at(i)), values[static_cast<size_t>(i)], caseInsensitive);
        if (match) {
            m_bof = m_eof = false;
            setCurrent(r);
            return true;
        }
    }
    const int found = locateBeyond(fields, values);
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    setCurrent(found);
    return true;
}

int RecordSet::columnIndex(const QString &column) const
{
    const int c = m_rows.indexOf(column);
    if (c < 0)
        throw Error(Error::Kind::NoData, u"No column %1 in %2"_s.arg(column, objectName()));
    return c;
}

const RecordSet::Lookup *RecordSet::lookupFor(const QString &field) const
{
    for (const Lookup &l : m_lookups) {
        if (l.field.compare(field, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

// A resolve function takes precedence over a list. A NULL key, or a list that is missing or
// closed, gives NULL instead of an error; a wrong key column in an open list throws.
Value RecordSet::lookedUp(const Lookup &lookup, const Value &key) const
{
    if (lookup.resolve)
        return key.isNull() ? Value() : lookup.resolve(key);
    if (!lookup.list || !lookup.list->isOpen() || key.isNull())
        return {};
    const int keyColumn = lookup.list->m_rows.indexOf(lookup.listKeyField);
    if (keyColumn < 0)
        throw Error(Error::Kind::NoData, u"No column %1 in the lookup list"_s.arg(lookup.listKeyField));
    // The key is searched in the list's stored rows, while the result is read with valueAt(): it
    // may be a lookup of the list itself, and it shows what is typed if that row is being edited.
    const int row = lookup.list->firstRowWith(keyColumn, key);
    return row < 0 ? Value() : lookup.list->valueAt(row, lookup.resultField);
}

int RecordSet::firstRowWith(int column, const Value &key) const
{
    // A grid asks for every cell: scanning a list of thousands of rows for each one cost more
    // than reading the page. The rows of each hash, in order, are indexed once per change of
    // the rows; the first that compares equal is the one a scan would have found.
    KeyIndex &index = m_keyIndexes[column];
    // A change of the rows makes every column's index stale, but each is rebuilt only when its
    // column is next searched.
    if (!index.built || index.revision != m_revision) {
        index.rows.clear();
        for (int r = 0; r < recordCount(); ++r) {
            const Value &v = m_rows.row(r)[static_cast<size_t>(column)];
            // NULL cells are left out, so they never match a key.
            if (!v.isNull())
                index.rows[qHash(v)].push_back(r);
        }
        index.revision = m_revision;
        index.built = true;
    }
    const auto found = index.rows.find(qHash(key));
    if (found == index.rows.end())
        return -1;
    for (const int r : found->second) {
        if (m_rows.row(r)[static_cast<size_t>(column)] == key)
            return r;
    }
    return -1;
}

// A stored column hides a lookup of the same name. The key field is read through value() again, so
// it may itself be a lookup; such a chain has to end in a stored column, or the recursion would
// not stop.
Value RecordSet::value(const QString &column) const
{
    if (m_rows.indexOf(column) < 0) {
        if (const Lookup *lookup = lookupFor(column))
            return lookedUp(*lookup, value(lookup->keyField));
    }
    const int c = columnIndex(column);
    if (isEditing())
        return m_buffer[static_cast<size_t>(c)];
    if (m_current < 0) {
        if (m_nullWhenEmpty)
            return {};
        throw Error(Error::Kind::NoData, u"No current record for %1"_s.arg(column));
    }
    return m_rows.row(m_current)[static_cast<size_t>(c)];
}

void RecordSet::forEachStoredRow(const RowCallback &callback) const
{
    for (int r = 0; r < recordCount(); ++r) {
        if (!callback(RowView(m_rows.columns(), isEditing() && r == m_current ? m_buffer : m_rows.row(r))))
            return;
    }
}

void RecordSet::forEachListedRow(const RowCallback &callback) const
{
    std::vector<Column> columns;
    std::vector<Value> values;
    // One columns vector and one values vector serve all the rows, so a callback that wants to
    // keep values must copy them.
    forEachStoredRow([&](const RowView &row) {
        if (columns.empty()) {
            columns = row.columns();
            for (const Lookup &lookup : m_lookups) {
                Column column;
                column.name = lookup.field;
                columns.push_back(column);
            }
            values.resize(columns.size());
        }
        const size_t stored = static_cast<size_t>(row.size());
        for (size_t c = 0; c < stored; ++c)
            values[c] = row.at(static_cast<int>(c));
        for (size_t l = 0; l < m_lookups.size(); ++l) {
            // The key may be a stored column or a lookup resolved before this one.
            const Lookup &lookup = m_lookups[l];
            Value key;
            // Lookups fill the slots after the stored ones, in the order they were added. With 3
            // stored columns and 2 lookups, the second lookup (l = 1) searches slots 0 to 3, the
            // first lookup's result included. A key not found there stays NULL, and so does the
            // result.
            for (size_t c = 0; c < stored + l; ++c) {
                if (columns[c].name.compare(lookup.keyField, Qt::CaseInsensitive) == 0) {
                    key = values[c];
                    break;
                }
            }
            values[stored + l] = lookedUp(lookup, key);
        }
        return callback(RowView(columns, values));
    });
}

Value RecordSet::valueAt(int row, const QString &column) const
{
    if (m_rows.indexOf(column) < 0) {
        if (const Lookup *lookup = lookupFor(column))
            return lookedUp(*lookup, valueAt(row, lookup->keyField));
    }
    // The row being edited shows what is typed.
    if (isEditing() && row == m_current)
        return m_buffer[static_cast<size_t>(columnIndex(column))];
    return m_rows.value(row, column);
}

void RecordSet::setValue(const QString &column, const Value &value)
{
    if (!isOpen())
        throw Error(Error::Kind::NoData, u"Cannot set %1: %2 is not open"_s.arg(column, objectName()));
    // Resolving the column first means that an unknown name, or a lookup field, throws before
    // edit() can open an edit.
    const int c = columnIndex(column);
    if (!isEditing()) {
        if (!m_editOnWrite)
            throw Error(Error::Kind::Other, u"Cannot set %1: the record is not being edited"_s.arg(column));
        edit();
    }
    m_buffer[static_cast<size_t>(c)] = normalized(c, value);
    if (!controlsDisabled())
        emit rowChanged(m_current);
}

Value RecordSet::oldValue(const QString &column) const
{
    const int c = columnIndex(column);
    if (m_state == State::Insert || m_current < 0)
        return {};
    return m_rows.row(m_current)[static_cast<size_t>(c)];
}

Value RecordSet::normalized(int, const Value &value) const
{
    return value;
}

std::vector<Value> RecordSet::newRecord()
{
    return std::vector<Value>(m_rows.columns().size());
}

std::vector<Value> RecordSet::write(const std::vector<Value> &now, const std::vector<Value> &, bool, Transaction *)
{
    return now;
}

void RecordSet::erase(const std::vector<Value> &, Transaction *)
{
}

// m_rows and m_ids must grow at the same position, or ids would lead to the wrong rows. m_current
// is left to the caller.
void RecordSet::insertRow(int at, std::vector<Value> values)
{
    m_rows.insert(at, std::move(values));
    ++m_revision;
    m_ids.insert(m_ids.begin() + at, m_nextId++);
}

void RecordSet::replaceRow(int row, std::vector<Value> values)
{
    m_rows.row(row) = std::move(values);
    ++m_revision;
    if (!controlsDisabled())
        emit rowChanged(row);
}

// The current record stays the same when a row above it goes: with row 3 current, removing row 1
// makes it 2. When the current row itself goes, the next one takes its place, or the new last one
// if it was at the end; removing the only row gives min(0, -1) = -1.
void RecordSet::removeRowAt(int row)
{
    m_rows.remove(row);
    ++m_revision;
    m_ids.erase(m_ids.begin() + row);
    const bool wasCurrent = row == m_current;
    const int before = m_current;
    if (row < m_current)
        --m_current;
    else if (wasCurrent)
        m_current = std::min(row, recordCount() - 1);
    if (wasCurrent) {
        m_bof = m_current <= 0;
        m_eof = m_rows.isEmpty();
    }
    if (!controlsDisabled()) {
        emit rowRemoved(row);
        // After the current row is removed, a different record can sit at the same index, so the
        // signal is sent even when the number has not changed.
        if (wasCurrent || m_current != before)
            emit currentChanged(m_current);
    }
}

int RecordSet::rowOfId(std::uint64_t id) const
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

bool RecordSet::append()
{
    if (!isOpen())
        throw Error(Error::Kind::Other, u"Cannot add a record to %1: it is not open"_s.arg(objectName()));
    requireBrowse("agregar otro");
    if (!canInsert())
        return false;
    // The new row goes into m_rows at once, so it counts in recordCount(); until it is posted its
    // values are read from m_buffer, and cancel() takes the row out again.
    m_buffer = newRecord();
    insertRow(recordCount(), m_buffer);
    m_current = recordCount() - 1;
    m_bof = m_eof = false;
    setState(State::Insert);
    if (!controlsDisabled()) {
        emit rowInserted(m_current);
        emit currentChanged(m_current);
    }
    return true;
}

void RecordSet::appendRead(const RowSet &rows, int row)
{
    if (!isOpen())
        throw Error(Error::Kind::Other, u"Cannot add a record to %1: it is not open"_s.arg(objectName()));
    requireBrowse("agregar otro");
    // All values are collected before insertRow(), so a missing column throws with the set
    // unchanged. The source may hold its columns in another order or have extra ones.
    std::vector<Value> values;
    values.reserve(m_rows.columns().size());
    for (const Column &column : m_rows.columns()) {
        const int from = rows.indexOf(column.name);
        if (from < 0)
            throw Error(Error::Kind::NoData, u"No column %1 in the row added to %2"_s.arg(column.name, objectName()));
        values.push_back(rows.row(row)[static_cast<size_t>(from)]);
    }
    insertRow(recordCount(), std::move(values));
    m_current = recordCount() - 1;
    m_bof = m_eof = false;
    if (!controlsDisabled()) {
        emit rowInserted(m_current);
        emit currentChanged(m_current);
    }
}

void RecordSet::edit()
{
    if (isEditing())
        return;
    if (!isOpen())
        throw Error(Error::Kind::NoData, u"Cannot edit %1: it is not open"_s.arg(objectName()));
    if (m_current < 0)
        throw Error(Error::Kind::NoData, u"No current record to edit"_s);
    m_buffer = m_rows.row(m_current);
    setState(State::Edit);
}

void RecordSet::post()
{
    postThrough(nullptr);
}

void RecordSet::postThrough(Transaction *transaction)
{
    if (!isEditing())
        return;
    // Runs before the buffer is handed to write(), so values set here with setValue() are saved
    // too; if it throws, the edit stays open.
    aboutToPost();
    const bool inserting = m_state == State::Insert;
    const std::vector<Value> old = inserting ? std::vector<Value>(m_buffer.size()) : m_rows.row(m_current);
    // Throws with the rows and the edit as they were.
    std::vector<Value> saved = write(m_buffer, old, inserting, transaction);

    const int row = m_current;
    const std::uint64_t id = m_ids[static_cast<size_t>(row)];
    // Inside a caller's transaction an edited row keeps what was read until the commit; a new row
    // shows what was posted and goes again when the transaction does not commit.
    if (!transaction || inserting) {
        m_rows.row(row) = saved;
        ++m_revision;
    }
    if (transaction) {
        // The callback may run after this set has been destroyed or its rows have shifted, so it
        // holds a guarded pointer and the row's id, not an index.
        QPointer<RecordSet> self(this);
        transaction->whenEnded([self, id, inserting, saved = std::move(saved)](bool committed) mutable {
            if (!self)
                return;
            if (committed && !inserting)
                self->commitPost(id, std::move(saved));
            else if (!committed && inserting)
                self->dropInserted(id);
        });
    }
    m_buffer.clear();
    setState(State::Browse);
    if (!controlsDisabled())
        emit rowChanged(row);
    posted();
}

void RecordSet::commitPost(std::uint64_t id, std::vector<Value> values)
{
    const int row = rowOfId(id);
    if (row >= 0)
        replaceRow(row, std::move(values));
}

void RecordSet::commitRemove(std::uint64_t id)
{
    const int row = rowOfId(id);
    if (row < 0)
        return;
    // An edit open on this row is dropped first; otherwise the state would stay Edit with a buffer
    // for a row that no longer exists.
    if (m_state == State::Edit && row == m_current)
        cancel();
    removeRowAt(row);
}

void RecordSet::dropInserted(std::uint64_t id)
{
    commitRemove(id);
}

void RecordSet::cancel()
{
    if (m_state == State::Insert) {
        // append() put the new row at the end, so the previous last row becomes current, not the
        // one that was current before: with 3 rows, the new one is row 3 and cancelling leaves row
        // 2 current. An empty set ends at -1 with both marks set.
        const int row = m_current;
        m_buffer.clear();
        m_rows.remove(row);
        ++m_revision;
        m_ids.erase(m_ids.begin() + row);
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

bool RecordSet::remove()
{
    return removeThrough(nullptr);
}

bool RecordSet::removeThrough(Transaction *transaction)
{
    if (!isOpen() || m_current < 0)
        return false;
    if (!canRemove())
        return false;
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    const int row = m_current;
    // Throws with the row still there.
    erase(m_rows.row(row), transaction);
    if (!transaction) {
        removeRowAt(row);
        return true;
    }
    QPointer<RecordSet> self(this);
    // True is returned at once, while the row stays listed until the commit. The id is captured
    // because the row's index may change by then.
    transaction->whenEnded([self, id = m_ids[static_cast<size_t>(row)]](bool committed) {
        if (self && committed)
            self->commitRemove(id);
    });
    return true;
}

// Order matters to forEachListedRow(): a lookup whose key is another lookup's field has to be
// added after that one.
void RecordSet::addLookup(const Lookup &lookup)
{
    m_lookups.push_back(lookup);
}

void RecordSet::disableControls()
{
    ++m_controlsDisabled;
}

void RecordSet::enableControls()
{
    if (m_controlsDisabled == 0)
        return;
    // Only the call that balances the first disableControls() signals. Row signals held back
    // meanwhile are not replayed, so listeners must read everything again on reset().
    if (--m_controlsDisabled == 0) {
        emit reset();
        emit currentChanged(m_current);
        emit stateChanged(m_state);
    }
}

void RecordSet::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    if (!controlsDisabled())
        emit currentChanged(m_current);
}

void RecordSet::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (!controlsDisabled())
        emit stateChanged(m_state);
}

} // namespace Fb
