#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/fb/rowset.h"
#include "platform/fb/rowview.h"

namespace Fb {

class Transaction;

/// Rows in memory with a current row, a state (browse, edit, insert) and an edit buffer: what a
/// window's grid and fields work on. Values are read and written by column name, without regard
/// to case. Subclasses say where the rows come from and where a saved record goes (Dataset: SQL
/// statements; a memory table: nowhere, with typed fields and events).
///
/// Posting is explicit. Moving the current row (setRecNo, first, next, locate...) or starting
/// another record while a record is edited or inserted is refused with Error(Other): post or
/// cancel first. Closing discards an open edit.
///
/// The rows in memory change only once a write has committed: a post or remove that fails
/// leaves them (and the open edit) as they were; one run inside a caller's Transaction changes
/// them when that transaction commits and never when it rolls back.
class RecordSet : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordSet)

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    /// A column filled from another record set: `field` of this set shows `resultField` of the
    /// row of `list` whose `listKeyField` equals this record's `keyField`. Read-only.
    struct Lookup
    {
        QString field;
        RecordSet *list = nullptr;
        QString keyField;
        QString listKeyField;
        QString resultField;
        /// Instead of a list: the value for a key (a cache of the names of the keys read).
        std::function<Value(const Value &)> resolve = {};
    };

    ~RecordSet() override;

    virtual void open() = 0;
    virtual void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return m_rows.size(); }

    /// 0-based index of the current record; -1 when empty or closed.
    int recNo() const { return m_current; }
    void setRecNo(int index);
    void first();
    void last();
    void next();
    void prior();
    /// Moves by n records (negative: back) and returns how many it actually moved (signed).
    int moveBy(int n);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    /// Moves to the first record whose columns (joined with ";", lookups allowed) hold the
    /// values; texts compared without regard to case when asked. Leaves the current record
    /// unchanged when none matches.
    bool locate(const QString &columns, const std::vector<Value> &values, bool caseInsensitive = true);

    /// A set that reads its rows a page at a time has more rows to read after the last one
    /// fetched (never while a record is edited or inserted).
    virtual bool canFetchMore() const { return false; }
    /// Reads the next page and appends it (rowsAppended).
    virtual void fetchMore() { }

    QStringList columnNames() const { return m_rows.columnNames(); }
    const std::vector<Column> &columns() const { return m_rows.columns(); }
    /// A stored column (lookups are not columns).
    bool hasColumn(const QString &name) const { return m_rows.indexOf(name) >= 0; }
    /// Value of the current record (of the edit buffer while editing). Throws Error(NoData).
    Value value(const QString &column) const;
    /// Value of the given row (the edit buffer for the row being edited).
    Value valueAt(int row, const QString &column) const;
    /// Writes into the edit buffer; the record must be edited or inserted.
    void setValue(const QString &column, const Value &value);
    /// Value of the current record as it was read (before this edit).
    Value oldValue(const QString &column) const;

    /// Starts a new record at the end; false when the set refused it (see canInsert()).
    bool append();
    /// Starts editing the current record (nothing when already editing).
    void edit();
    /// Saves the edit or insert; throws and stays editing when the save fails.
    void post();
    void cancel();
    /// Removes the current record; false when there is none or the set refused it. A record
    /// being inserted is only cancelled.
    bool remove();

    /// Adds row `row` of `rows` at the end, as if it had been read with the others, and makes it
    /// current: a row the caller has just written and read back in the same statement (its
    /// columns found by name; every column of this set must be there). Refused while editing.
    void appendRead(const RowSet &rows, int row = 0);

    void addLookup(const Lookup &lookup);
    const std::vector<Lookup> &lookups() const { return m_lookups; }

    /// Every row the list holds, in its order, whatever has been read into memory so far: its
    /// columns, then its lookup fields resolved as the list shows them. What prints, exports,
    /// sums or counts a list reads it through here. Stops when `callback` returns false.
    void forEachListedRow(const RowCallback &callback) const;

    /// Suspends the signals that bound controls follow (counted); the last enable emits reset().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

signals:
    /// The whole set of rows changed (open, close, reopen, controls enabled again).
    void reset();
    /// The current record moved.
    void currentChanged(int recNo);
    /// A row changed in place (post, refresh, a value typed into the buffer).
    void rowChanged(int row);
    void rowInserted(int row);
    /// Rows first..last were read and added at the end (a page of a list read by pages).
    void rowsAppended(int first, int last);
    void rowRemoved(int row);
    void stateChanged(Fb::RecordSet::State state);

protected:
    explicit RecordSet(QObject *parent = nullptr);

    /// Replaces every row (and the columns) and enters Browse with the first record current.
    void setRows(RowSet rows);
    /// Forgets the rows (and the columns unless kept) and becomes inactive.
    void clearRows(bool keepColumns = false);
    /// Removes every row, keeping the columns, without asking the subclass.
    void removeAllRows();
    /// Adds rows read later (same columns) at the end, the current record staying where it is.
    void appendRows(const RowSet &rows);
    /// Called by locate when no row in memory matches: a set read by pages may bring the first
    /// matching row in and return its index; -1 when there is none.
    virtual int locateBeyond(const QStringList &fields, const std::vector<Value> &values);
    int columnIndex(const QString &column) const;
    const std::vector<Value> &rowValues(int row) const { return m_rows.row(row); }
    void replaceRow(int row, std::vector<Value> values);
    void removeRowAt(int row);

    /// The stored columns of every row of the list, in its order: the rows in memory (the edited
    /// one as typed), unless a set that reads by pages reads them again.
    virtual void forEachStoredRow(const RowCallback &callback) const;

    /// Refuses (Error) while a record is edited or inserted: moving never posts or drops it.
    void requireBrowse(const char *what) const;

    /// Posts and removes; `transaction` (may be null) is handed to write()/erase().
    void postThrough(Transaction *transaction);
    bool removeThrough(Transaction *transaction);

    /// What a started record holds (all NULL unless a subclass fills something in).
    virtual std::vector<Value> newRecord();
    /// Events: refusing an insert or a removal aborts it silently.
    virtual bool canInsert() { return true; }
    virtual bool canRemove() { return true; }
    virtual void aboutToPost() { }
    virtual void posted() { }
    /// A value as the column keeps it (a memory table cuts texts, makes numbers exact).
    virtual Value normalized(int column, const Value &value) const;
    /// Saves a record and returns it as it should show (what the database keeps). Without a
    /// transaction the write is committed when this returns; with one it runs inside it.
    virtual std::vector<Value> write(
        const std::vector<Value> &now, const std::vector<Value> &old, bool inserting, Transaction *transaction);
    /// Deletes a record from wherever it is kept.
    virtual void erase(const std::vector<Value> &row, Transaction *transaction);

    /// A memory table reads NULL from an empty set and opens an edit on setValue().
    bool m_nullWhenEmpty = false;
    bool m_editOnWrite = false;

private:
    void setCurrent(int index);
    void setState(State state);
    const Lookup *lookupFor(const QString &field) const;
    Value lookedUp(const Lookup &lookup, const Value &key) const;
    /// The first row whose `column` equals `key` (-1: none), through an index kept per column.
    int firstRowWith(int column, const Value &key) const;
    int rowOfId(std::uint64_t id) const;
    void insertRow(int at, std::vector<Value> values);
    /// Applies a committed post or removal to the row known by `id`.
    void commitPost(std::uint64_t id, std::vector<Value> values);
    void commitRemove(std::uint64_t id);
    void dropInserted(std::uint64_t id);

    RowSet m_rows;
    /// One id per row, so that a write committed later finds its row after others moved.
    std::vector<std::uint64_t> m_ids;
    std::uint64_t m_nextId = 1;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::vector<Value> m_buffer;
    std::vector<Lookup> m_lookups;
    int m_controlsDisabled = 0;

    /// Rows by the hash of one column's values, valid while `revision` is that of the rows.
    struct KeyIndex
    {
        bool built = false;
        std::uint64_t revision = 0;
        std::unordered_map<size_t, std::vector<int>> rows;
    };
    /// Counts every change of the rows, so an index knows it is stale.
    std::uint64_t m_revision = 0;
    mutable std::unordered_map<int, KeyIndex> m_keyIndexes;
};

} // namespace Fb
