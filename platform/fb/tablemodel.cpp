/*
 * Presents a record set as a flat Qt table. The model stores no cell values, only column specs and
 * a row count: reads go to the record set when a view asks, and the record set's signals make the
 * model announce changes. Edits and page fetches go the other way, and an Error they raise comes
 * out as a signal. The row count is kept apart from the record set's own because views must see
 * the old count until a begin call has returned.
 */
#include "tablemodel.h"

#include <QScopedValueRollback>

#include "platform/fb/error.h"
#include "platform/fb/recordset.h"
#include "platform/fb/value.h"

namespace Fb {

namespace {

/// What a view's editor hands back, as a record-set value (the set makes it its column's kind).
Value fromVariant(const QVariant &v)
{
    // An invalid variant becomes a default Value. Types without a case here, ULongLong among them,
    // are passed on as text.
    switch (v.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Value(static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::QByteArray: return Value(v.toByteArray());
    default: return Value(v.toString());
    }
}

} // namespace

// The record set must not be null and must outlive its use here: the model keeps the bare pointer
// and does not delete it. m_ownColumns is worked out from m_columns after the move, so the two
// members must stay declared in that order.
TableModel::TableModel(RecordSet *records, std::vector<ColumnSpec> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_records(records)
    , m_columns(std::move(columns))
    , m_ownColumns(m_columns.empty())
{
    takeShape();
    connect(m_records, &RecordSet::reset, this, [this] {
        // The helper puts the previous value back on leaving the handler, so fetchMore() is
        // refused for the whole announcement, even if a view's slot calls it.
        const QScopedValueRollback busy(m_changing, true);
        beginResetModel();
        takeShape();
        m_fetchFailed = false;
        endResetModel();
    });
    // The record set has already changed when it tells; until the matching end call the old row
    // numbers are mapped onto the new ones so that the view sees a consistent model.
    connect(m_records, &RecordSet::rowInserted, this, [this](int row) {
        const QScopedValueRollback busy(m_changing, true);
        // While beginInsertRows() runs, the model still has the old count but the record set
        // already holds the new row, so recordRow() must shift. The shift is switched off before
        // the count grows, because from then on both number their rows alike.
        m_pendingInsert = row;
        beginInsertRows({}, row, row);
        m_pendingInsert = -1;
        ++m_rowCount;
        endInsertRows();
    });
    connect(m_records, &RecordSet::rowsAppended, this, [this](int first, int last) {
        const QScopedValueRollback busy(m_changing, true);
        // Rows added at the end move no earlier row, so no mapping is needed. The range is
        // inclusive: first 100 and last 149 add 50 rows.
        beginInsertRows({}, first, last);
        m_rowCount += last - first + 1;
        endInsertRows();
    });
    connect(m_records, &RecordSet::rowRemoved, this, [this](int row) {
        const QScopedValueRollback busy(m_changing, true);
        m_pendingRemove = row;
        beginRemoveRows({}, row, row);
        m_pendingRemove = -1;
        --m_rowCount;
        endRemoveRows();
    });
    connect(m_records, &RecordSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rowCount && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// A closed set counts as having no rows. Specs given to the constructor are left alone; otherwise
// the columns are rebuilt each time, since a reset may bring different ones.
void TableModel::takeShape()
{
    m_rowCount = m_records->isOpen() ? m_records->recordCount() : 0;
    if (m_ownColumns) {
        m_columns.clear();
        for (const QString &name : m_records->columnNames())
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

int TableModel::recordRow(int row) const
{
    // With an insert at 2 pending, model row 1 stays 1 and row 2 reads record 3. With a removal at
    // 2 pending, row 2 gives -1 because its record is gone, and row 3 reads record 2.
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
    const int row = recordRow(index.row());
    // A row whose record has just been removed arrives as -1 and shows blank.
    if (row < 0 || row >= m_records->recordCount())
        return {};
    const Value value = m_records->valueAt(row, spec.field);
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

// setData() asks this method whether a cell may be written, so the rule for editable cells is kept
// in one place.
Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return flags;
    const ColumnSpec &spec = m_columns[static_cast<size_t>(index.column())];
    // Lookups and expressions shown beside the columns are never typed into.
    if (spec.editable && m_records->hasColumn(spec.field))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fetchFailed && m_records->canFetchMore();
}

void TableModel::fetchMore(const QModelIndex &parent)
{
    // Not from a slot of a change being announced: the view asks again once it has settled.
    if (parent.isValid() || m_changing)
        return;
    // Called from the view's layout: a failure is told, never thrown through Qt.
    try {
        // The row count is not touched here; it grows in the rowsAppended handler.
        m_records->fetchMore();
    } catch (const Error &error) {
        // Makes canFetchMore() answer no until the reset handler clears it.
        m_fetchFailed = true;
        emit fetchFailed(error);
    }
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    if (row >= m_records->recordCount())
        return false;
    const bool ownEdit = !m_records->isEditing();
    if (!ownEdit && row != m_records->recNo())
        return false;
    const QString &field = m_columns[static_cast<size_t>(index.column())].field;
    try {
        if (ownEdit) {
            // The row has to be made current first, since edit() is given no row number.
            m_records->setRecNo(row);
            m_records->edit();
        }
        m_records->setValue(field, fromVariant(value));
        if (ownEdit)
            m_records->post();
        return true;
    } catch (const Error &error) {
        // The error may have come from setRecNo() or edit(), before any edit was open, hence the
        // second check. An edit that the caller began is left open for the caller to post or
        // cancel.
        if (ownEdit && m_records->isEditing())
            m_records->cancel();
        emit writeFailed(error.message());
        return false;
    }
}

} // namespace Fb
