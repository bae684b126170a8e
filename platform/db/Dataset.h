#pragma once

#include "platform/db/Error.h"
#include "platform/db/Value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace quendal::db {

// Description of a column of a dataset, with what grids need to show it.
struct FieldInfo {
    QString name;             // as the source returned it (lower case for PostgreSQL)
    FieldType type = FieldType::Unknown;
    unsigned typeOid = 0;     // PostgreSQL type, 0 for other sources
    int size = 0;             // maximum characters of a bounded text column, else 0
    // Display attributes, kept by name across reopenings of the dataset.
    QString displayLabel;     // title of the column; the name in capitals by default
    QString displayFormat;    // format of numbers and dates in grids, empty = default
    int displayWidth = 0;     // in characters, 0 = fitted by the grid
    bool visible = true;
};

class Dataset;

// A value of the current row (or of a given row) of a dataset, read by name.
// Conversions never throw: NULL reads as 0, an empty text or an invalid date.
class Field {
public:
    Field(const Dataset* ds, int row, int column) : m_ds(ds), m_row(row), m_col(column) {}

    const FieldInfo& info() const;
    QString name() const { return info().name; }
    QVariant value() const;
    bool isNull() const;
    qint64 toLongLong() const { return toInteger(value()); }
    int toInt() const { return int(toInteger(value())); }
    double toDouble() const { return db::toDouble(value()); }
    QString toString() const { return toText(value()); }
    QDate toDate() const { return db::toDate(value()); }
    QDateTime toDateTime() const { return db::toDateTime(value()); }
    bool toBool() const { return toBoolean(value()); }
    // "No date" as an empty optional.
    std::optional<QDateTime> toOptionalDateTime() const;

private:
    const Dataset* m_ds;
    int m_row;
    int m_col;
};

// A row of a dataset, for reading by name without moving the cursor.
class Record {
public:
    Record(const Dataset* ds, int row) : m_ds(ds), m_row(row) {}
    Field field(const QString& name) const;
    Field operator[](const QString& name) const { return field(name); }
    Field operator[](const char* name) const;
    QVariant value(const QString& name) const;
    int row() const { return m_row; }

private:
    const Dataset* m_ds;
    int m_row;
};

namespace detail {
class RowStore;
}

// A set of rows held in memory, with a cursor, as grids and routines use
// them: opened, walked from first to last, searched, closed, reopened.
// Subclasses say where the rows come from (a query, an in-memory SQL query,
// rows built by code).
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // Opening runs the source; errors raise DbError and leave the dataset closed.
    void open();
    void close();
    // Close and open again; the cursor goes to the first row.
    void refresh();
    bool isOpen() const { return m_open; }

    // Fields.
    int fieldCount() const { return int(m_fields.size()); }
    const QList<FieldInfo>& fields() const { return m_fields; }
    // Index of a field by name, without regard to case; -1 when absent.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    const FieldInfo& fieldInfo(int index) const { return m_fields.at(index); }
    // Display attributes by field name (kept across reopenings).
    void setDisplayLabel(const QString& field, const QString& label);
    void setDisplayFormat(const QString& field, const QString& format);
    void setDisplayWidth(const QString& field, int width);
    void setVisible(const QString& field, bool visible);

    // Rows and cursor.
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    // Index of the current row, -1 when there is none.
    int currentRow() const { return m_current; }
    void first();
    void last();
    void next();
    void prior();
    // True past the last row (and on an empty or closed dataset).
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moves to the given row (clamped to the rows); returns false when empty.
    bool moveTo(int row);

    // Values of the current row.
    Field field(const QString& name) const;
    Field field(int column) const { return Field(this, m_current, column); }
    Field operator[](const QString& name) const { return field(name); }
    // The same for a name written in the code, without building a string.
    Field operator[](const char* name) const { return field(checkedField(name)); }
    Record record(int row) const { return Record(this, row); }

    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& name) const;
    bool isNull(int row, int column) const;

    // Moves to the first row whose given fields equal the values (exact
    // comparison of their text forms, or case-insensitive / prefix when asked).
    // Returns false and stays in place when no row matches.
    struct LocateOptions {
        bool caseInsensitive = false;
        bool partialKey = false;
    };
    bool locate(const QStringList& fieldNames, const QVariantList& values, LocateOptions options);
    bool locate(const QStringList& fieldNames, const QVariantList& values)
    {
        return locate(fieldNames, values, LocateOptions{});
    }
    // Index of the first matching row, or -1; the cursor does not move.
    int find(const QStringList& fieldNames, const QVariantList& values, LocateOptions options) const;

    // Editing of the rows held in memory (the source is not written).
    void setValue(int row, int column, const QVariant& value);
    int appendRow(const QVariantList& values);
    void removeRow(int row);

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);
    void valueChanged(int row, int column);
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    // A display attribute (label, format, width, visibility) of the field
    // was set; grids showing the dataset lay their columns out again.
    void displayChanged(const QString& field);

protected:
    struct Content {
        QList<FieldInfo> fields;
        std::unique_ptr<detail::RowStore> rows;
    };
    // Produces the fields and rows of a new opening.
    virtual Content fetch() = 0;

    static std::unique_ptr<detail::RowStore> memoryRows(std::vector<QVariantList> rows);

    // Sets the fields and rows directly (for datasets built by code).
    void setContent(Content content);

private:
    void applyDisplay(QList<FieldInfo>& fields) const;
    void setCurrent(int row);
    int checkedField(const QString& name) const;
    int checkedField(const char* name) const;
    friend class Field;
    friend class Record;

    bool m_open = false;
    QList<FieldInfo> m_fields;
    // The index of each spelling of a field name asked for: rows are read by
    // name in loops, and each spelling is looked for once.
    mutable std::vector<std::pair<QString, int>> m_spellings;
    QList<FieldInfo> m_display; // display attributes set by the windows
    std::unique_ptr<detail::RowStore> m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};

// A dataset whose fields and rows are built by code.
class MemoryDataset : public Dataset {
    Q_OBJECT
public:
    explicit MemoryDataset(QObject* parent = nullptr);
    MemoryDataset(QList<FieldInfo> fields, QObject* parent = nullptr);
    // Defines the fields; the dataset is emptied and stays as open as it was.
    void setFields(QList<FieldInfo> fields);

protected:
    Content fetch() override;

private:
    QList<FieldInfo> m_definition;
};

// A field definition, for datasets built by code.
FieldInfo makeField(const QString& name, FieldType type, int size = 0);

} // namespace quendal::db
