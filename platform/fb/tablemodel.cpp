#include "tablemodel.h"

#include "platform/fb/dataset.h"
#include "platform/fb/value.h"

namespace Fb {

TableModel::TableModel(Dataset *dataset, std::vector<ColumnSpec> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
    , m_columns(std::move(columns))
    , m_ownColumns(m_columns.empty())
{
    takeShape();
    connect(m_dataset, &Dataset::reset, this, [this] {
        beginResetModel();
        takeShape();
        endResetModel();
    });
    // The dataset has already changed when it tells; until the matching end call the old row
    // numbers are mapped onto the new ones so that the view sees a consistent model.
    connect(m_dataset, &Dataset::rowInserted, this, [this](int row) {
        m_pendingInsert = row;
        beginInsertRows({}, row, row);
        m_pendingInsert = -1;
        ++m_rowCount;
        endInsertRows();
    });
    connect(m_dataset, &Dataset::rowRemoved, this, [this](int row) {
        m_pendingRemove = row;
        beginRemoveRows({}, row, row);
        m_pendingRemove = -1;
        --m_rowCount;
        endRemoveRows();
    });
    connect(m_dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rowCount && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void TableModel::takeShape()
{
    m_rowCount = m_dataset->isOpen() ? m_dataset->recordCount() : 0;
    if (m_ownColumns) {
        m_columns.clear();
        for (const QString &name : m_dataset->columnNames())
            m_columns.push_back(ColumnSpec { name, name });
    }
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

int TableModel::datasetRow(int row) const
{
    if (m_pendingInsert >= 0 && row >= m_pendingInsert)
        return row + 1;
    if (m_pendingRemove >= 0 && row >= m_pendingRemove)
        return row == m_pendingRemove ? -1 : row - 1;
    return row;
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ColumnSpec &spec = m_columns[static_cast<size_t>(index.column())];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(spec.alignment);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int row = datasetRow(index.row());
    if (row < 0 || row >= m_dataset->recordCount())
        return {};
    const Value value = m_dataset->valueAt(row, spec.field);
    if (role == Qt::EditRole)
        return value.toVariant();
    return spec.format ? spec.format(value) : value.toString();
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnSpec &spec = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return spec.title.isEmpty() ? spec.field : spec.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(spec.alignment);
    return {};
}

} // namespace Fb
