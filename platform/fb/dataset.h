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

    void setSelectSql(const QString &sql) { m_selectSql = sql; }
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

private:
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
    QString m_generatorField;
    QString m_generator;
};

} // namespace Fb
