#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>

namespace Fb {

class Dataset;
class Value;

/// Shows a dataset in a Qt view, read-only. Runs no SQL of its own: it follows the dataset.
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
    };

    /// With no column specs every column of the dataset is shown under its own name.
    explicit TableModel(Dataset *dataset, std::vector<ColumnSpec> columns = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Dataset *dataset() const { return m_dataset; }

private:
    /// Row count and (when not given) columns as the dataset has them now.
    void takeShape();
    /// The dataset's row for a model row while an insert or removal is being announced.
    int datasetRow(int row) const;

    Dataset *m_dataset;
    std::vector<ColumnSpec> m_columns;
    bool m_ownColumns;
    int m_rowCount = 0;
    int m_pendingInsert = -1;
    int m_pendingRemove = -1;
};

} // namespace Fb
