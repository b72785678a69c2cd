#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "platform/fb/recordset.h"

namespace Fb {

class Connection;
class Transaction;

/// A query a window works on: a select with ":O_X" parameters, and the insert, update, delete
/// and refresh statements that write it back (the rows, current record and edit are
/// RecordSet's).
///
/// Write statements name the new values ":COL" and the values as they were read ":OLD_COL",
/// plus the select's own parameters. Each post or remove runs in its own transaction and
/// commits, unless a Transaction is given. After a post the record is read again through the
/// refresh statement (":COL"/":OLD_COL" both bound to the values just written, inside the same
/// transaction) so that what the database keeps shows at once; without a refresh statement the
/// written values stay. An UPDATE or DELETE statement (not a procedure call) that changes no row
/// throws Error(ChangedElsewhere): the record was changed or deleted by another station, nothing
/// was written, the rows stay as read (and the edit stays open).
class Dataset : public RecordSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dataset)

public:
    explicit Dataset(Connection &connection, QObject *parent = nullptr);
    ~Dataset() override;

    Connection &connection() const { return *m_connection; }

    /// One column of the order a list is read by pages in: `column` as the select names it,
    /// `expression` as the statement may filter and sort by it (the column itself when empty).
    struct PageKey
    {
        QString column;
        QString expression = {};
        bool descending = false;
        /// NULLs allowed: they sort first ascending and last descending, as the server does.
        bool nullable = false;
    };

    void setSelectSql(const QString &sql) { m_selectSql = sql; }
    /// Reads the select (without an order of its own) a page of `pageSize` rows at a time in the
    /// order of `keys`, which together must be unique: the first page on opening, the next one
    /// after the last row read (`fetchMore`), never the whole list. A located row not read yet
    /// is found by a statement: the rows up to it are read when they are few, otherwise the
    /// list starts again at that row (`startsLater`). Reopening starts from the top.
    void setPaging(std::vector<PageKey> keys, int pageSize);
    bool isPaged() const { return m_pageSize > 0; }
    int pageSize() const { return m_pageSize; }
    /// The rows in memory begin at a located row, not at the top of the list.
    bool startsLater() const { return m_startsLater; }
    bool canFetchMore() const override;
    void fetchMore() override;
    /// Moves to the first row, in the list's order, that `condition` (SQL over the select's
    /// columns, with `params`) holds for; a row not read yet is brought in as locate does.
    /// Leaves the current record when none holds. Only for a list read by pages.
    bool locateWhere(const QString &condition, const Params &params);

    QString selectSql() const { return m_selectSql; }
    void setInsertSql(const QString &sql) { m_insertSql = sql; }
    void setUpdateSql(const QString &sql) { m_updateSql = sql; }
    void setDeleteSql(const QString &sql) { m_deleteSql = sql; }
    void setRefreshSql(const QString &sql) { m_refreshSql = sql; }
    QString insertSql() const { return m_insertSql; }
    QString updateSql() const { return m_updateSql; }
    QString deleteSql() const { return m_deleteSql; }
    QString refreshSql() const { return m_refreshSql; }

    /// Instead of a fixed update statement, each post writes only the columns of `writable` whose
    /// value differs from the one read, guarded on what it read:
    /// `UPDATE table SET <changed> WHERE <key = :OLD_key> AND <each guard and each changed
    /// column IS NOT DISTINCT FROM :OLD_col>`. A post that changed nothing runs no statement.
    /// The names are the program's own identifiers, never outside input.
    void setChangedOnlyUpdate(
        const QString &table, const QStringList &keys, const QStringList &writable, const QStringList &guards = {});
    /// The update statement a post of `now` over `old` runs; empty when nothing changed.
    QString updateStatement(const std::vector<Value> &now, const std::vector<Value> &old) const;

    /// Select parameters, kept across reopens. Name without the colon.
    void setParam(const QString &name, const Value &value);
    Value param(const QString &name) const;

    void open() override;
    /// Closes and opens again; the first record is current.
    void reopen();

    /// Saves the edit or insert, inside `transaction` when given (the caller commits; the rows in
    /// memory change when it does).
    void post(Transaction *transaction = nullptr) { postThrough(transaction); }
    /// Deletes the current record through the delete statement (see post for the transaction).
    bool remove(Transaction *transaction = nullptr) { return removeThrough(transaction); }
    /// Reads the current record again (refresh statement, or the select located by key); a
    /// record the database no longer has leaves the list.
    void refreshRecord();

    /// New records get `field` from `generator` as they are started (append), before they are
    /// saved: a record abandoned before its insert leaves a gap in the numbers.
    void setGeneratorField(const QString &field, const QString &generator);

protected:
    std::vector<Value> newRecord() override;
    std::vector<Value> write(const std::vector<Value> &now, const std::vector<Value> &old, bool inserting,
        Transaction *transaction) override;
    void erase(const std::vector<Value> &row, Transaction *transaction) override;
    int locateBeyond(const QStringList &fields, const std::vector<Value> &values) override;
    /// A list read by pages is read again whole, in its order, a row at a time.
    void forEachStoredRow(const RowCallback &callback) const override;

private:
    /// The select with `conditions` added, in the list's order, at most `rows` rows (all when 0).
    QString pageStatement(const QStringList &conditions, int rows) const;
    /// The rows after (or from, `inclusive`) the key values `key` in the list's order, bound
    /// into `params`; `upTo` turns it into the rows up to and including them.
    QString keyCondition(
        const std::vector<Value> &key, bool inclusive, bool upTo, const QString &prefix, Params &params) const;
    /// Brings the first row that `condition` holds for into memory; its index, or -1.
    int bringIn(const QString &condition, const Params &params);
    std::vector<Value> keyOf(const std::vector<Value> &row) const;
    /// Takes the page just read: remembers its last key and whether more may follow.
    void tookPage(const RowSet &rows, int asked);
    /// Index of the row in memory whose key values are `key`; -1 when none.
    int rowOfKey(const std::vector<Value> &key) const;

    Params bindRecord(const std::vector<Value> &now, const std::vector<Value> &old) const;
    /// The record as the refresh statement reads it; empty when the database has no such row.
    std::vector<Value> refreshed(const std::vector<Value> &record, Transaction &transaction) const;

    Connection *m_connection;
    QString m_selectSql;
    QString m_insertSql;
    QString m_updateSql;
    QString m_deleteSql;
    QString m_refreshSql;
    QString m_changedTable;
    QStringList m_changedKeys;
    QStringList m_changedWritable;
    QStringList m_changedGuards;
    Params m_params;
    std::vector<PageKey> m_pageKeys;
    int m_pageSize = 0;
    std::vector<Value> m_lastKey;
    bool m_moreRows = false;
    bool m_startsLater = false;
    QString m_generatorField;
    QString m_generator;
};

} // namespace Fb
