#pragma once

// A db::Dataset as a table model: one column per field (titles from the
// display labels), one row per dataset row, values shown in French through
// the fields' display formats. The model follows the dataset: openings and
// closings reset it, edits of the rows held in memory update it.

#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace quendal {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr);

    // The dataset shown (not owned); nullptr shows nothing.
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Field of a column (as the dataset names it) and column of a field
    // (any case); -1 when absent.
    QString fieldName(int column) const;
    int columnOfField(const QString& field) const;
    const db::FieldInfo* fieldInfo(int column) const;

    // Alignment of the values and of the title of a field's column. By
    // default numbers are right-aligned, everything else left-aligned, and
    // titles left-aligned.
    void setAlignment(const QString& field, Qt::Alignment alignment);
    Qt::Alignment alignment(int column) const;
    void setTitleAlignment(const QString& field, Qt::Alignment alignment);
    Qt::Alignment titleAlignment(int column) const;

signals:
    // The model was reset on a new opening of the dataset (or its closing).
    void datasetReset();
    // A display attribute of a field changed (label, format, width, visibility).
    void fieldDisplayChanged(const QString& field);

private:
    void reset();
    bool showing() const { return m_dataset && m_dataset->isOpen(); }

    QPointer<db::Dataset> m_dataset;
    // Counts as the views know them: the dataset signals its changes after
    // making them, the model tells the views in the proper order.
    int m_rows = 0;
    int m_columns = 0;
    QList<QMetaObject::Connection> m_connections;
    QHash<QString, Qt::Alignment> m_alignments;      // by upper-cased field name
    QHash<QString, Qt::Alignment> m_titleAlignments; // by upper-cased field name
};

} // namespace quendal
