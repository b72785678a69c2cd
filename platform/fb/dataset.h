#pragma once

#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/fb/rowset.h"

namespace Fb {

class Connection;
class Transaction;

/// A query a window works on: a select with ":O_X" parameters, and the insert, update, delete
/// and refresh statements that write it back. Holds every fetched row and a current record;
/// values are read and written by column name (without regard to case).
///
/// Write statements name the new values ":COL" and the values as they were read ":OLD_COL".
/// Each post or remove runs in its own transaction and commits, unless a Transaction is given.
/// After a post the record is read again through the refresh statement (":COL"/":OLD_COL" both
/// bound to the values just written) so that what the database keeps shows at once; without a
/// refresh statement the written values stay. Moving to another record (or appending, locating)
/// while editing posts the edit first. An UPDATE that changes no row throws Error(Changed): the
/// record was changed or deleted by another station and the edit stays open.
class Dataset : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dataset)

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    /// A column filled from another dataset: `field` of this dataset shows `resultField` of
    /// the row of `list` whose `listKeyField` equals this record's `keyField`.
    struct Lookup
    {
        QString field;
        Dataset *list = nullptr;
        QString keyField;
        QString listKeyField;
        QString resultField;
    };

    explicit Dataset(Connection &connection, QObject *parent = nullptr);
    ~Dataset() override;

    Connection &connection() const { return *m_connection; }

    void setSelectSql(const QString &sql);
    QString selectSql() const { return m_selectSql; }
    void setInsertSql(const QString &sql) { m_insertSql = sql; }
    void setUpdateSql(const QString &sql) { m_updateSql = sql; }
    void setDeleteSql(const QString &sql) { m_deleteSql = sql; }
    void setRefreshSql(const QString &sql) { m_refreshSql = sql; }
    QString insertSql() const { return m_insertSql; }
    QString updateSql() const { return m_updateSql; }
    QString deleteSql() const { return m_deleteSql; }
    QString refreshSql() const { return m_refreshSql; }

    /// Select parameters, kept across reopens. Name without the colon.
    void setParam(const QString &name, const Value &value);
    Value param(const QString &name) const;

    void open();
    void close();
    /// Closes and opens again; the first record is current.
    void reopen();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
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

    /// Moves to the first record whose columns (joined with ";") hold the values; texts compared
    /// without regard to case when asked. Leaves the current record unchanged when none matches.
    bool locate(const QString &columns, const std::vector<Value> &values, bool caseInsensitive = true);

    QStringList columnNames() const { return m_rows.columnNames(); }
    const std::vector<Column> &columns() const { return m_rows.columns(); }
    bool hasColumn(const QString &name) const { return m_rows.indexOf(name) >= 0; }
    /// Value of the current record (or of the edit buffer while editing). Throws Error(NoData).
    Value value(const QString &column) const;
    /// Value of the given row.
    Value valueAt(int row, const QString &column) const;
    /// Writes into the edit buffer; the dataset must be in Edit or Insert.
    void setValue(const QString &column, const Value &value);
    /// Value of the current record as it was read (before this edit).
    Value oldValue(const QString &column) const;

    /// Starts a new record (all NULL) at the end.
    void append();
    void edit();
    /// Applies the edit or insert (and commits it unless `transaction` is given).
    void post(Transaction *transaction = nullptr);
    void cancel();
    /// Deletes the current record through the delete statement.
    void remove(Transaction *transaction = nullptr);
    /// Reads the current record again (refresh statement, or the select located by key).
    void refreshRecord();

    /// New records get `field` from `generator` as they are started (append), before they are
    /// saved: a record abandoned before its insert leaves a gap in the numbers.
    void setGeneratorField(const QString &field, const QString &generator);

    void addLookup(const Lookup &lookup);
    const std::vector<Lookup> &lookups() const { return m_lookups; }

    /// Suspends the signals that bound controls follow (counted); the last enable emits reset().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

signals:
    /// The whole set of rows changed (open, close, reopen, controls enabled again).
    void reset();
    /// The current record moved.
    void currentChanged(int recNo);
    /// A row changed in place (post, refresh).
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(Fb::Dataset::State state);

private:
    Params bindRecord(const std::vector<Value> &now, const std::vector<Value> &old) const;
    void setCurrent(int index);
    void setState(State state);
    /// Moving, locating or starting another record posts a pending edit first.
    void checkBrowseMode();
    int columnIndex(const QString &column) const;
    const Lookup *lookupFor(const QString &field) const;
    Value lookedUp(const Lookup &lookup, const Value &key) const;
    /// The record as the refresh statement reads it; empty when the database has no such row.
    std::vector<Value> refreshed(const std::vector<Value> &record, Transaction *transaction) const;
    void removeCurrentRow();

    Connection *m_connection;
    QString m_selectSql;
    QString m_insertSql;
    QString m_updateSql;
    QString m_deleteSql;
    QString m_refreshSql;
    Params m_params;
    RowSet m_rows;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::vector<Value> m_buffer;
    std::vector<Lookup> m_lookups;
    QString m_generatorField;
    QString m_generator;
    int m_controlsDisabled = 0;
};

} // namespace Fb
