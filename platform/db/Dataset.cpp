/*
 * Holds the rows of a dataset in a RowStore behind a cursor, read by field name through Field and
 * Record. Rows come either from a libpq result, decoded cell by cell on demand from the column
 * types, or from memory. Any edit first copies every row into a memory store, so the result is
 * never written. open() asks the subclass's fetch() for fields and rows; setContent() installs
 * them, reapplies the display attributes kept by field name across openings, and puts the cursor
 * on the first row. Field names are matched without regard to case, and each spelling asked for is
 * remembered.
 */
#include "platform/db/Dataset.h"

#include "platform/db/RowStore.h"
#include "platform/db/Wire.h"

#include <libpq-fe.h>

namespace quendal::db {

// ---------------------------------------------------------------- row stores

namespace detail {

// Column type OIDs are read once, so value() decodes without asking the result for them on every
// cell.
ResultRowStore::ResultRowStore(ResultPtr result)
    : m_result(std::move(result))
    , m_rowCount(PQntuples(m_result.get()))
{
    const int n = PQnfields(m_result.get());
    m_oids.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_oids[size_t(i)] = PQftype(m_result.get(), i);
}

QVariant ResultRowStore::value(int row, int column) const
{
    // A NULL cell reads as the null of the column's field type rather than as an empty QVariant.
    if (PQgetisnull(m_result.get(), row, column))
        return nullOf(wire::fieldTypeOf(m_oids[size_t(column)]));
    return wire::decode(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column),
                        m_oids[size_t(column)]);
}

bool ResultRowStore::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column);
}

// Copies every cell into lists, one list of `columns` values per row, for stores that are about to
// be edited.
std::vector<QVariantList> materialize(const RowStore& store, int columns)
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(store.rowCount()));
    for (int r = 0; r < store.rowCount(); ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(store.value(r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace detail

// -------------------------------------------------------------------- Field

const FieldInfo& Field::info() const
{
    return m_ds->m_fields.at(m_col);
}

QVariant Field::value() const
{
    // A field with no current row (-1), past the last row or on a closed dataset reads as a null
    // QVariant instead of failing.
    if (m_row < 0 || !m_ds->m_rows || m_row >= m_ds->rowCount())
        return QVariant();
    return m_ds->m_rows->value(m_row, m_col);
}

bool Field::isNull() const
{
    if (m_row < 0 || !m_ds->m_rows || m_row >= m_ds->rowCount())
        return true;
    return m_ds->m_rows->isNull(m_row, m_col);
}

std::optional<QDateTime> Field::toOptionalDateTime() const
{
    if (isNull())
        return std::nullopt;
    // A non-null value that does not convert to a valid date also counts as no date.
    const QDateTime dt = toDateTime();
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

Field Record::field(const QString& name) const
{
    return Field(m_ds, m_row, m_ds->checkedField(name));
}

Field Record::operator[](const char* name) const
{
    return Field(m_ds, m_row, m_ds->checkedField(name));
}

QVariant Record::value(const QString& name) const
{
    return field(name).value();
}

// ------------------------------------------------------------------ Dataset

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() = default;

void Dataset::open()
{
    if (m_open)
        return;
    // fetch() runs before anything changes, so a failing source leaves the dataset closed, as it
    // was.
    Content content = fetch();
    setContent(std::move(content));
}

void Dataset::setContent(Content content)
{
    m_fields = std::move(content.fields);
    // The cached spellings point into the old fields and are dropped with them.
    m_spellings.clear();
    applyDisplay(m_fields);
    m_rows = std::move(content.rows);
    if (!m_rows)
        m_rows = memoryRows({});
    m_open = true;
    setCurrent(m_rows->rowCount() > 0 ? 0 : -1);
    m_bof = true;
    m_eof = m_rows->rowCount() == 0;
    emit opened();
}

void Dataset::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.reset();
    m_current = -1;
    m_eof = m_bof = true;
    emit closed();
}

void Dataset::refresh()
{
    close();
    open();
}

std::unique_ptr<detail::RowStore> Dataset::memoryRows(std::vector<QVariantList> rows)
{
    return std::make_unique<detail::MemoryRowStore>(std::move(rows));
}

int Dataset::fieldIndex(const QString& name) const
{
    // A spelling asked for before returns its remembered index at once, -1 included.
    for (const auto& [spelling, index] : m_spellings)
        if (spelling == name)
            return index;
    int index = -1;
    // The first field that matches without regard to case wins, so "S_ID" and "s_id" both find the
    // field s_id, each as its own cached entry.
    for (int i = 0; i < m_fields.size() && index < 0; ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    m_spellings.emplace_back(name, index);
    return index;
}

int Dataset::checkedField(const char* name) const
{
    const QLatin1StringView spelled(name);
    // Compares the literal with the cached spellings without building a QString; only found
    // entries count, so a missing name goes on to the overload that raises.
    for (const auto& [spelling, index] : m_spellings)
        if (index >= 0 && spelling == spelled)
            return index;
    return checkedField(QString::fromUtf8(name));
}

int Dataset::checkedField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Champ '%1' non trouvé").arg(name));
    return i;
}

void Dataset::applyDisplay(QList<FieldInfo>& fields) const
{
    // The default label is the name in capitals; every display entry of the same name then
    // overrides it. In an entry, null strings and negative widths mean "not set" and leave the
    // field as it is, while visibility always applies.
    for (FieldInfo& f : fields) {
        if (f.displayLabel.isEmpty())
            f.displayLabel = f.name.toUpper();
        for (const FieldInfo& d : m_display) {
            if (d.name.compare(f.name, Qt::CaseInsensitive) != 0)
                continue;
            if (!d.displayLabel.isNull())
                f.displayLabel = d.displayLabel;
            if (!d.displayFormat.isNull())
                f.displayFormat = d.displayFormat;
            if (d.displayWidth >= 0)
                f.displayWidth = d.displayWidth;
            f.visible = d.visible;
        }
    }
}

namespace {

// Finds or creates the display entry of a field. A new entry starts with nothing set (null
// strings, width -1) and takes the field's current visibility, so setting one attribute does not
// reset the others.
FieldInfo& displayEntry(QList<FieldInfo>& display, const QList<FieldInfo>& fields, const QString& name)
{
    for (FieldInfo& d : display)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    FieldInfo d;
    d.name = name;
    d.displayLabel = QString();
    d.displayFormat = QString();
    d.displayWidth = -1;
    d.visible = true;
    for (const FieldInfo& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            d.visible = f.visible;
    display.append(d);
    return display.last();
}

} // namespace

void Dataset::setDisplayLabel(const QString& field, const QString& label)
{
    displayEntry(m_display, m_fields, field).displayLabel = label;
    // Reapplied at once, so the open dataset shows the change; the entry also stays for later
    // openings.
    applyDisplay(m_fields);
    emit displayChanged(field);
}

void Dataset::setDisplayFormat(const QString& field, const QString& format)
{
    displayEntry(m_display, m_fields, field).displayFormat = format;
    applyDisplay(m_fields);
    emit displayChanged(field);
}

void Dataset::setDisplayWidth(const QString& field, int width)
{
    displayEntry(m_display, m_fields, field).displayWidth = width;
    applyDisplay(m_fields);
    emit displayChanged(field);
}

void Dataset::setVisible(const QString& field, bool visible)
{
    displayEntry(m_display, m_fields, field).visible = visible;
    applyDisplay(m_fields);
    emit displayChanged(field);
}

int Dataset::rowCount() const
{
    return m_rows ? m_rows->rowCount() : 0;
}

void Dataset::setCurrent(int row)
{
    // Signals only on a real change of row.
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

void Dataset::first()
{
    const int n = rowCount();
    setCurrent(n > 0 ? 0 : -1);
    m_bof = true;
    m_eof = n == 0;
}

void Dataset::last()
{
    const int n = rowCount();
    // On an empty dataset the cursor goes to -1, with eof and bof both true.
    setCurrent(n - 1);
    m_eof = n == 0;
    m_bof = n == 0;
}

void Dataset::next()
{
    const int n = rowCount();
    m_bof = false;
    // Past the last row the cursor stays on it and only eof turns true.
    if (m_current + 1 < n)
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void Dataset::prior()
{
    m_eof = false;
    if (m_current > 0)
        setCurrent(m_current - 1);
    else
        m_bof = true;
}

bool Dataset::moveTo(int row)
{
    const int n = rowCount();
    if (n == 0) {
        first();
        return false;
    }
    // Clamped to the rows: with 5 rows, moveTo(9) goes to 4 and moveTo(-3) to 0.
    setCurrent(std::clamp(row, 0, n - 1));
    m_eof = m_bof = false;
    return true;
}

Field Dataset::field(const QString& name) const
{
    return Field(this, m_current, checkedField(name));
}

QVariant Dataset::value(int row, int column) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_fields.size())
        return QVariant();
    return m_rows->value(row, column);
}

QVariant Dataset::value(int row, const QString& name) const
{
    return value(row, checkedField(name));
}

bool Dataset::isNull(int row, int column) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_fields.size())
        return true;
    return m_rows->isNull(row, column);
}

int Dataset::find(const QStringList& fieldNames, const QVariantList& values, LocateOptions options) const
{
    // Empty name lists, lists of different lengths and unknown fields match no row.
    if (!m_rows || fieldNames.isEmpty() || fieldNames.size() != values.size())
        return -1;
    std::vector<int> cols;
    QStringList wanted;
    for (int i = 0; i < fieldNames.size(); ++i) {
        const int c = fieldIndex(fieldNames[i]);
        if (c < 0)
            return -1;
        cols.push_back(c);
        // Values are compared as text, so 42 and "42" match.
        wanted.append(toText(values[i]));
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int n = m_rows->rowCount();
    for (int r = 0; r < n; ++r) {
        bool match = true;
        for (size_t i = 0; i < cols.size() && match; ++i) {
            const QVariant v = m_rows->value(r, cols[i]);
            // A null value matches only a null cell, whatever its text.
            if (v.isNull() != values[int(i)].isNull()) {
                match = false;
                break;
            }
            const QString text = toText(v);
            // With partialKey, "Dup" matches "Dupont"; otherwise the whole text must match.
            match = options.partialKey ? text.startsWith(wanted[int(i)], cs)
                                       : text.compare(wanted[int(i)], cs) == 0;
        }
        if (match)
            return r;
    }
    return -1;
}

bool Dataset::locate(const QStringList& fieldNames, const QVariantList& values, LocateOptions options)
{
    const int r = find(fieldNames, values, options);
    if (r < 0)
        return false;
    moveTo(r);
    return true;
}

void Dataset::setValue(int row, int column, const QVariant& value)
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_fields.size())
        throw DbError(QStringLiteral("Ligne ou champ hors limites."));
    // The first edit moves a result-backed store into memory; later edits find it there already.
    if (!m_rows->isMemory())
        m_rows = memoryRows(detail::materialize(*m_rows, fieldCount()));
    static_cast<detail::MemoryRowStore&>(*m_rows).rows()[size_t(row)][column] = value;
    emit valueChanged(row, column);
}

int Dataset::appendRow(const QVariantList& values)
{
    if (!m_open)
        throw DbError(QStringLiteral("L'ensemble de données n'est pas ouvert."));
    if (!m_rows->isMemory())
        m_rows = memoryRows(detail::materialize(*m_rows, fieldCount()));
    QVariantList row = values;
    // Short value lists are padded with the typed nulls of the remaining fields and long ones cut:
    // with 3 fields, {a} becomes {a, null, null}.
    while (row.size() < m_fields.size())
        row.append(nullOf(m_fields[row.size()].type));
    row.resize(m_fields.size());
    auto& rows = static_cast<detail::MemoryRowStore&>(*m_rows).rows();
    rows.push_back(std::move(row));
    const int r = int(rows.size()) - 1;
    emit rowsInserted(r, r);
    moveTo(r);
    return r;
}

void Dataset::removeRow(int row)
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return;
    if (!m_rows->isMemory())
        m_rows = memoryRows(detail::materialize(*m_rows, fieldCount()));
    auto& rows = static_cast<detail::MemoryRowStore&>(*m_rows).rows();
    rows.erase(rows.begin() + row);
    // Later rows shift up by one: removing row 2 with the cursor on row 5 leaves it on row 4.
    const int current = m_current > row ? m_current - 1 : m_current;
    emit rowsRemoved(row, row);
    if (rows.empty())
        first();
    else
        moveTo(std::min(current, int(rows.size()) - 1));
}

// ------------------------------------------------------------ MemoryDataset

MemoryDataset::MemoryDataset(QObject* parent) : Dataset(parent) {}

MemoryDataset::MemoryDataset(QList<FieldInfo> fields, QObject* parent)
    : Dataset(parent)
    , m_definition(std::move(fields))
{
    // Opened at once, so the fields are there and rows can be appended without calling open().
    open();
}

void MemoryDataset::setFields(QList<FieldInfo> fields)
{
    m_definition = std::move(fields);
    // Read before close(), which clears the open state; the new fields take effect only through
    // the next opening.
    const bool wasOpen = isOpen();
    close();
    if (wasOpen)
        open();
}

Dataset::Content MemoryDataset::fetch()
{
    // Each opening starts with the defined fields and no rows.
    return Content{m_definition, memoryRows({})};
}

FieldInfo makeField(const QString& name, FieldType type, int size)
{
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

} // namespace quendal::db
