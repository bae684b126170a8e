/*
 * Reads the tables of an Access file through libmdb behind the TableSource and TableCursor
 * interfaces. MdbSource opens the file and reads its catalog, and openTable finds a table by name
 * and hands its definition to an MdbCursor, which then owns it. The cursor binds every column to a
 * buffer of its own. Each next() fetches one row, then converts each column from the bound text or
 * from the bytes of the page libmdb has just read. Every cursor shares its source's MdbHandle and
 * that page buffer, so it is used only while its source lives, and values are taken right after
 * each fetch.
 */
#include "platform/mdb/MdbFile.h"

#include "platform/mdb/MdbValues.h"

#include <QFileInfo>

#include <mdbtools.h>

#include <vector>

namespace quendal::mdb {

namespace {

// Room for the text form of one value: a memo of Access's 65,535 characters
// takes up to three bytes per character once converted to UTF-8.
constexpr size_t kBindSize = 200 * 1024;

// Columns of any unlisted type, texts and memos included, are read as Text.
db::FieldType fieldTypeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return db::FieldType::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return db::FieldType::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: return db::FieldType::Double;
    case MDB_DATETIME: return db::FieldType::DateTime;
    case MDB_BINARY:
    case MDB_OLE: return db::FieldType::Bytes;
    default: return db::FieldType::Text;
    }
}

QString tableName(const MdbTableDef* table)
{
    return QString::fromUtf8(table->name);
}

class MdbCursor final : public TableCursor {
public:
    MdbCursor(MdbHandle* mdb, MdbTableDef* table) : m_mdb(mdb), m_table(table)
    {
        // A constructor that throws runs no destructor, so the table definition is freed here
        // before the error leaves.
        if (!mdb_read_columns(m_table)) {
            mdb_free_tabledef(m_table);
            throw SourceError(QStringLiteral("Les colonnes de la table %1 ne peuvent pas être lues.")
                                  .arg(tableName(table)));
        }
        // Moves to the table's first row, so the first fetch reads it.
        mdb_rewind_table(m_table);
        const unsigned count = m_table->num_cols;
        m_buffers.resize(count);
        // Both vectors keep this size from now on. libmdb keeps the pointers handed to
        // mdb_bind_column, and growing either vector afterwards would move the memory they point
        // to.
        m_lengths.assign(count, 0);
        for (unsigned i = 0; i < count; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
            m_fields.append({QString::fromUtf8(col->name), fieldTypeOf(col->col_type)});
            // Every column is bound so that libmdb converts texts and memos;
            // numbers and dates are then read from the row's bytes directly,
            // at full precision.
            m_buffers[i].assign(kBindSize, '\0');
            // libmdb numbers columns from 1, so column i is bound as i + 1.
            mdb_bind_column(m_table, int(i + 1), m_buffers[i].data(), &m_lengths[i]);
        }
    }

    ~MdbCursor() override { mdb_free_tabledef(m_table); }

    const QList<SourceField>& fields() const override { return m_fields; }
    qint64 recordCount() const override { return m_table->num_rows; }

    bool next(QVariantList& values) override
    {
        // After the last row nothing is fetched, and `values` keeps what it held.
        if (!mdb_fetch_row(m_table))
            return false;
        values.clear();
        values.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            values.append(valueOf(i));
        return true;
    }

private:
    QVariant valueOf(int i) const
    {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(m_table->columns, i));
        const db::FieldType type = m_fields[i].type;
        // The source sets booleans to be written as numbers, so the bound text is compared with
        // libmdb's text for true.
        if (col->col_type == MDB_BOOL) {
            // A boolean is never null in Access: its value is the null bit.
            return QVariant(qstrcmp(m_buffers[size_t(i)].data(), m_mdb->boolean_true_value) == 0);
        }
        // libmdb marks a null (and an empty text) by a value of no length.
        if (col->cur_value_len <= 0)
            return db::nullOf(type);
        // pg_buf holds the page of the row just fetched, and cur_value_start is the column's
        // offset in it. These reads are therefore only good until the next fetch.
        void* page = m_mdb->pg_buf;
        const int start = col->cur_value_start;
        switch (col->col_type) {
        case MDB_BYTE: return QVariant(qint64(mdb_get_byte(page, start)));
        // The casts read the bytes as signed, so a stored -1 stays -1 rather than becoming 65535
        // or 4294967295.
        case MDB_INT: return QVariant(qint64(static_cast<qint16>(mdb_get_int16(page, start))));
        case MDB_LONGINT: return QVariant(qint64(static_cast<qint32>(mdb_get_int32(page, start))));
        case MDB_FLOAT: return QVariant(double(mdb_get_single(page, start)));
        case MDB_DOUBLE: return QVariant(mdb_get_double(page, start));
        // Access stores dates as a double count of days, which accessDateTime turns into a naive
        // timestamp.
        case MDB_DATETIME: return accessDateTime(mdb_get_double(page, start));
        case MDB_MONEY:
        // Money and numeric values are taken from the text libmdb wrote, using exactly the length
        // it reported.
        case MDB_NUMERIC: return accessDecimal(QByteArray(m_buffers[size_t(i)].data(), m_lengths[size_t(i)]));
        case MDB_BINARY:
        case MDB_OLE:
            // A binary column stops the read of the whole row: no value is made for it.
            throw SourceError(QStringLiteral("La colonne %1 de la table %2 est binaire : elle ne peut pas être copiée.")
                                  .arg(m_fields[i].name, tableName(m_table)));
        // Texts, memos and any other type are decoded from the bound bytes, as UTF-8 when valid
        // and as Windows-1252 otherwise.
        default: return decodeAccessText(m_buffers[size_t(i)].data(), m_lengths[size_t(i)]);
        }
    }

    MdbHandle* m_mdb;
    MdbTableDef* m_table;
    QList<SourceField> m_fields;
    // One kBindSize buffer per column, for libmdb's text form of that column's value.
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_lengths;
};

class MdbSource final : public TableSource {
public:
    // The existence check comes first so that a missing file gets its own message. A handle whose
    // catalog cannot be read is closed before throwing, since no destructor will run.
    explicit MdbSource(const QString& path)
    {
        if (!QFileInfo(path).isFile())
            throw SourceError(QStringLiteral("Le fichier %1 n'existe pas.").arg(path));
        m_mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!m_mdb)
            throw SourceError(QStringLiteral("Le fichier %1 n'est pas une base de données Access.").arg(path));
        if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
            mdb_close(m_mdb);
            throw SourceError(QStringLiteral("Le catalogue de la base de données %1 ne peut pas être lu.").arg(path));
        }
        // Tells libmdb the size of the buffers each cursor binds, so its text conversions fit
        // them.
        mdb_set_bind_size(m_mdb, kBindSize);
        mdb_set_boolean_fmt_numbers(m_mdb);
    }

    ~MdbSource() override { mdb_close(m_mdb); }

    std::unique_ptr<TableCursor> openTable(const QString& name) override
    {
        // Entries that are not tables are skipped, and the first table whose name matches without
        // regard to case is opened.
        for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type != MDB_TABLE
                || QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            MdbTableDef* table = mdb_read_table(entry);
            // A definition that cannot be read ends in the same "no such table" error.
            if (!table)
                break;
            // The cursor takes ownership of `table` and shares the source's handle.
            return std::make_unique<MdbCursor>(m_mdb, table);
        }
        throw SourceError(QStringLiteral("La table %1 n'existe pas dans la base de données Access.").arg(name));
    }

private:
    MdbHandle* m_mdb = nullptr;
};

} // namespace

std::unique_ptr<TableSource> openMdbFile(const QString& path)
{
    return std::make_unique<MdbSource>(path);
}

} // namespace quendal::mdb
