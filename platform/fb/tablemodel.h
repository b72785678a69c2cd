#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>

#include "platform/fb/error.h"

namespace Fb {

class RecordSet;
class Value;

/// Shows a record set (a dataset or a memory table) in a Qt view. Runs no SQL of its own: it
/// follows the record set's signals. Cells of editable columns write through the record set:
/// a cell typed while the set browses is one edit, set and post of its row; while the set is
/// already editing that row (a record being inserted) the value goes into the edit buffer and
/// the caller posts. A cell of another row than the one being edited is refused, and so is a
/// value the set refuses to post (the set stays as it was; writeFailed tells why).
class TableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableModel)

public:
    struct ColumnSpec
    {
        QString field;
        QString title;
        /// Optional display format of the value (e.g. money); empty shows Value::toString().
        std::function<QString(const Value &)> format = {};
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool editable = false;
    };

    /// With no column specs every column of the record set is shown under its own name.
    explicit TableModel(RecordSet *records, std::vector<ColumnSpec> columns = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// A record set read by pages: the view asks for the next page as it scrolls to the end. After
    /// a page that could not be read none is asked for until the record set is read again (reset):
    /// the view would otherwise ask again, and fail again, at each step of the scroll.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    RecordSet *records() const { return m_records; }

signals:
    /// A typed value was not saved; the message says why (for the window to show).
    void writeFailed(const QString &message);
    /// The next page could not be read; the error says why (for the window to tell the user, never
    /// the server's own text).
    void fetchFailed(const Fb::Error &error);

private:
    /// Row count and (when not given) columns as the record set has them now.
    void takeShape();
    /// The record set's row for a model row while an insert or removal is being announced.
    int recordRow(int row) const;

    RecordSet *m_records;
    std::vector<ColumnSpec> m_columns;
    bool m_ownColumns;
    int m_rowCount = 0;
    int m_pendingInsert = -1;
    int m_pendingRemove = -1;
    bool m_changing = false;
    bool m_fetchFailed = false;
};

} // namespace Fb
