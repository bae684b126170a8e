/*
 * Turns the DATA rows of a table element into field texts and then into typed values, and builds
 * the messages that end a load. readRows calls readRow for each DATA child. readRow seeds every
 * field with its start text and the row's line, then overwrites them from the recognised children.
 * convertRow converts each text by its field's kind. writeValues keeps only the written fields, in
 * the same order as the WriteSpec columns. Every step relies on the field positions fixed by the
 * TableSpec constructor.
 */
#include "exchange/parametrisation/core/Rows.h"

namespace quendal::parametrisation {

LoadError LoadError::malformed(const QString& table, int line, const QString& element, const QString& text,
                               ValueKind kind)
{
    return LoadError(QStringLiteral("%1, ligne %2, %3 : « %4 » n'est pas %5")
                         .arg(table)
                         .arg(line)
                         .arg(element, text, kindName(kind)));
}

LoadError LoadError::notAValue(const QString& table, int line, const QString& element)
{
    return LoadError(QStringLiteral("%1, ligne %2, %3 : l'élément contient d'autres éléments au lieu d'une valeur")
                         .arg(table)
                         .arg(line)
                         .arg(element));
}

// A field's position in m_fields is its index everywhere; a second field with the same element
// replaces the first in m_index. Fields with a column and a use other than Read become write
// columns in field order, and m_writeFields keeps their positions so writeValues lines up with
// m_write.columns.
TableSpec::TableSpec(const QString& table, std::vector<Field> fields) : m_table(table), m_fields(std::move(fields))
{
    m_write.table = table;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const Field& f = m_fields[size_t(i)];
        m_index.insert(QByteArray(f.element), i);
        if (f.column && f.use != Use::Read) {
            m_write.columns.append({QString::fromLatin1(f.column), f.kind, f.use});
            m_writeFields.append(i);
        }
    }
}

int TableSpec::indexOf(const xml::Element& element) const
{
    const QByteArrayView name = element.unprefixedName();
    if (name.isEmpty())
        return -1; // a prefixed name is no field's
    return m_index.value(QByteArray::fromRawData(name.data(), name.size()), -1);
}

int TableSpec::indexOf(const char* element) const
{
    return m_index.value(QByteArray(element), -1);
}

QVariantList TableSpec::writeValues(const QVariantList& converted) const
{
    QVariantList values;
    values.reserve(m_writeFields.size());
    // `converted` must come from convertRow on this same spec, one value per field position.
    for (int i : m_writeFields)
        values.append(converted[i]);
    return values;
}

QString valueText(const xml::Element& element, const QString& table)
{
    try {
        return element.text();
    } catch (const xml::XmlError&) {
        // Any XmlError from text() becomes a LoadError that names the table, line and element.
        throw LoadError::notAValue(table, element.line(), element.name());
    }
}

FileRow readRow(const xml::Element& data, const TableSpec& spec,
                const std::function<void(const xml::Element&)>& other)
{
    const std::vector<Field>& fields = spec.fields();
    FileRow row;
    row.line = data.line();
    row.texts.reserve(qsizetype(fields.size()));
    row.lines.reserve(qsizetype(fields.size()));
    for (const Field& f : fields) {
        row.texts.append(QString::fromUtf8(f.start));
        row.lines.append(row.line);
    }
    // Children are taken in document order, so the last element of a given name wins.
    for (xml::Element child = data.firstChild(); child; child = child.nextSibling()) {
        const int i = spec.indexOf(child);
        if (i < 0) {
            if (other)
                other(child);
            continue;
        }
        // Every element recognised is read, also one whose value is not used.
        const QString text = valueText(child, spec.table());
        // A fixed field is still read, so a nested element still raises, but it keeps its start
        // text.
        if (fields[size_t(i)].fixed)
            continue;
        row.texts[i] = text;
        row.lines[i] = child.line();
    }
    return row;
}

std::vector<FileRow> readRows(const xml::Element& table, const TableSpec& spec)
{
    std::vector<FileRow> rows;
    for (xml::Element data = table.firstChild(); data; data = data.nextSibling())
        if (data.hasName("DATA"))
            rows.push_back(readRow(data, spec));
    return rows;
}

QVariantList convertRow(const FileRow& row, const TableSpec& spec)
{
    const std::vector<Field>& fields = spec.fields();
    QVariantList values;
    values.reserve(qsizetype(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const QString& text = row.texts[qsizetype(i)];
        // Only a Read field without a column passes its text through unconverted; a Read field
        // with a column is still checked.
        if (f.use == Use::Read && !f.column) {
            values.append(text);
            continue;
        }
        // nullopt means malformed. The error gives the element's line, or the row's line when the
        // field kept its start text.
        std::optional<QVariant> v = readValue(f.kind, text, f.use == Use::Key);
        if (!v)
            throw LoadError::malformed(spec.table(), row.lines[qsizetype(i)], QString::fromLatin1(f.element), text,
                                       f.kind);
        values.append(std::move(*v));
    }
    return values;
}

} // namespace quendal::parametrisation
