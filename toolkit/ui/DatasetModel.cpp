/*
 * Adapts a db::Dataset to a Qt table model whose row and column counts are cached in m_rows and
 * m_columns. Those counts change only between the begin and end notifications, so views never see
 * counts other than the ones they were told. setDataset cuts the former dataset's connections and
 * wires the new one: opening, closing or destruction triggers a full reset, row insertions and
 * removals adjust the cached row count, and value and display changes emit dataChanged or
 * headerDataChanged. data and headerData read the dataset through fieldInfo. Alignments are kept
 * by upper-cased field name, so they outlast reopenings and a change of dataset.
 */
#include "toolkit/ui/DatasetModel.h"

#include "toolkit/core/FrenchFormat.h"

namespace quendal {

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(db::Dataset* dataset)
{
    // The former dataset's connections are cut first, so its late signals cannot change the counts
    // of a model that now shows another dataset.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections << connect(dataset, &db::Dataset::opened, this, &DatasetModel::reset)
                      << connect(dataset, &db::Dataset::closed, this, &DatasetModel::reset)
                      << connect(dataset, &db::Dataset::destroyed, this, &DatasetModel::reset)
                      << connect(dataset, &db::Dataset::valueChanged, this,
                                 [this](int row, int column) {
                                     // Edits outside the counts the views know are dropped: an
                                     // index for them would not exist yet.
                                     if (row < m_rows && column < m_columns)
                                         emit dataChanged(index(row, column), index(row, column));
                                 })
                      << connect(dataset, &db::Dataset::rowsInserted, this,
                                 [this](int first, int last) {
                                     // The dataset has already inserted the rows; the model adds
                                     // last - first + 1 to its count between begin and end, e.g.
                                     // first 3 and last 5 add 3 rows.
                                     beginInsertRows({}, first, last);
                                     m_rows += last - first + 1;
                                     endInsertRows();
                                 })
                      << connect(dataset, &db::Dataset::rowsRemoved, this,
                                 [this](int first, int last) {
                                     beginRemoveRows({}, first, last);
                                     m_rows -= last - first + 1;
                                     endRemoveRows();
                                 })
                      << connect(dataset, &db::Dataset::displayChanged, this, [this](const QString& field) {
                             // A label, format, width or visibility change may alter every title
                             // and every displayed text, so the whole header and, when there are
                             // rows, the whole table are marked changed.
                             if (m_columns > 0) {
                                 emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
                                 if (m_rows > 0)
                                     emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
                             }
                             emit fieldDisplayChanged(field);
                         });
    }
    // Also runs for nullptr, so the views drop every row and column of the former dataset.
    reset();
}

void DatasetModel::reset()
{
    beginResetModel();
    // A closed dataset counts as empty: both counts drop to 0, and data returns nothing until it
    // opens again.
    m_rows = showing() ? m_dataset->rowCount() : 0;
    m_columns = showing() ? m_dataset->fieldCount() : 0;
    endResetModel();
    // Emitted after endResetModel, so a listener such as the grid lays out its columns on the new
    // counts.
    emit datasetReset();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

const db::FieldInfo* DatasetModel::fieldInfo(int column) const
{
    // Both bounds are checked: m_columns is what the views know, fieldCount is what the dataset
    // has now, and the two can differ until the next reset.
    if (!m_dataset || column < 0 || column >= m_columns || column >= m_dataset->fieldCount())
        return nullptr;
    return &m_dataset->fieldInfo(column);
}

QString DatasetModel::fieldName(int column) const
{
    const db::FieldInfo* f = fieldInfo(column);
    return f ? f->name : QString();
}

int DatasetModel::columnOfField(const QString& field) const
{
    if (!m_dataset)
        return -1;
    // The name is trimmed; an index that is not below the column count known to the views is
    // reported as -1.
    const int c = m_dataset->fieldIndex(field.trimmed());
    return c < m_columns ? c : -1;
}

void DatasetModel::setAlignment(const QString& field, Qt::Alignment alignment)
{
    // Stored under the upper-cased name so lookups ignore case; an alignment set before the
    // dataset opens applies once a column of that field appears.
    m_alignments.insert(field.trimmed().toUpper(), alignment);
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1), {Qt::TextAlignmentRole});
}

Qt::Alignment DatasetModel::alignment(int column) const
{
    const db::FieldInfo* f = fieldInfo(column);
    if (!f)
        return Qt::AlignLeft | Qt::AlignVCenter;
    const auto it = m_alignments.constFind(f->name.toUpper());
    if (it != m_alignments.constEnd())
        return *it;
    // Without a set alignment, Integer and Double fields are right-aligned and every other type
    // left-aligned, all centred vertically.
    const bool number = f->type == db::FieldType::Integer || f->type == db::FieldType::Double;
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

void DatasetModel::setTitleAlignment(const QString& field, Qt::Alignment alignment)
{
    m_titleAlignments.insert(field.trimmed().toUpper(), alignment);
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

Qt::Alignment DatasetModel::titleAlignment(int column) const
{
    const db::FieldInfo* f = fieldInfo(column);
    if (!f)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return m_titleAlignments.value(f->name.toUpper(), Qt::AlignLeft | Qt::AlignVCenter);
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // Checked against the cached counts, not the dataset's, so an index from before a pending
    // change reads nothing instead of a row that is gone.
    if (!index.isValid() || !showing() || index.row() >= m_rows || index.column() >= m_columns)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const db::FieldInfo* f = fieldInfo(index.column());
        // DisplayRole passes the raw value through displayText with the column's field info;
        // EditRole returns the raw value unchanged.
        return f ? displayText(*f, m_dataset->value(index.row(), index.column())) : QString();
    }
    case Qt::EditRole:
        return m_dataset->value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical titles fall back to the base class; the grid hides its vertical header.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const db::FieldInfo* f = fieldInfo(section);
    if (!f)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return f->displayLabel;
    case Qt::TextAlignmentRole: return QVariant::fromValue(titleAlignment(section));
    default: return QVariant();
    }
}

} // namespace quendal
