#pragma once

// The rows of a parametrisation file: a table element holds one DATA
// element per row, a DATA element one child element per column, named after
// the column in lower case. A table's loader is described by the fields it
// recognises: for each, the element, the column it feeds, the kind of its
// value, its part in the key and in the INSERT and UPDATE, and the text it
// starts from when the row has no such element.

#include "exchange/parametrisation/core/Values.h"
#include "platform/xml/Document.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace quendal::parametrisation {

// What ends the load of a file: a value that is not of its column's form, an
// element holding elements where a value is expected, a failed query. The
// message goes into "Erreur de lecture du fichier XML (%s)".
class LoadError : public std::runtime_error {
public:
    explicit LoadError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    // "T_HIST_STEP, ligne 42, s_debit_n : « 1250.5 » n'est pas un nombre décimal"
    static LoadError malformed(const QString& table, int line, const QString& element, const QString& text,
                               ValueKind kind);
    // "T_HIST_STEP, ligne 42, s_debit_n : l'élément contient d'autres éléments ..."
    static LoadError notAValue(const QString& table, int line, const QString& element);

private:
    QString m_message;
};

enum class Use {
    Key,        // identifies the row: INSERT value, look-up and UPDATE condition
    Value,      // written by the INSERT and the UPDATE
    InsertOnly, // written when the row is created, never changed afterwards
    Read,       // read, written nowhere (or used by the loader itself)
};

struct Field {
    const char* element;
    const char* column; // nullptr for a field written nowhere
    ValueKind kind;
    Use use;
    const char* start = ""; // the text when the row has no such element
    bool fixed = false;     // the start text always, whatever the file holds
};

// A column written by a loader, in the order of its statements.
struct WriteColumn {
    QString name;
    ValueKind kind;
    Use use;
};

struct WriteSpec {
    QString table;
    QList<WriteColumn> columns;
};

class TableSpec {
public:
    TableSpec(const QString& table, std::vector<Field> fields);

    const QString& table() const { return m_table; }
    const std::vector<Field>& fields() const { return m_fields; }
    // The field of a child element of a DATA row (its name as written,
    // compared exactly), or -1.
    int indexOf(const xml::Element& element) const;
    int indexOf(const char* element) const;
    // The columns written, and a converted row's values for them.
    const WriteSpec& writeSpec() const { return m_write; }
    QVariantList writeValues(const QVariantList& converted) const;

private:
    QString m_table;
    std::vector<Field> m_fields;
    QHash<QByteArray, int> m_index;
    WriteSpec m_write;
    QList<int> m_writeFields;
};

// One DATA row as read: the text of every field (its start text when the row
// lacks the element; the last element of a name wins) and the line of the
// element that gave it (the row's own line when none did).
struct FileRow {
    int line = 0;
    QStringList texts;
    QList<int> lines;
};

// Reads a DATA row. Children that name no field of the table go to `other`
// when given and are passed over otherwise. Raises LoadError for a field's
// element holding elements.
FileRow readRow(const xml::Element& data, const TableSpec& spec,
                const std::function<void(const xml::Element&)>& other = {});

// Every DATA child of a table element, read, in order.
std::vector<FileRow> readRows(const xml::Element& table, const TableSpec& spec);

// The values of a row, one per field: texts as read, numbers and dates
// converted (NULL when empty). Raises LoadError for a malformed value.
QVariantList convertRow(const FileRow& row, const TableSpec& spec);

// The text of a value element, a LoadError naming the table when it holds
// elements.
QString valueText(const xml::Element& element, const QString& table);

} // namespace quendal::parametrisation
