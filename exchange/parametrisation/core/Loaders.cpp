/*
 * Loads the table elements of a parametrisation file one at a time: load dispatches each element
 * by name to the loader for plain tables, plants, points or point parameters. Each loader converts
 * its rows at once and queues them; pending counts what waits, and more than 50000 rows trigger
 * flush, which writes plain tables, then plants, then points, then parameters. Every row carries
 * an order made of its element index and its row index, so finish can sort the refusals into file
 * order before reporting them. Points track what each work already stores, to enforce the
 * one-point-per-location rule and to flush early when a row depends on one still waiting.
 * SupprimeParam deletes a plant's descriptive rows table by table.
 */
#include "exchange/parametrisation/core/Loaders.h"

#include "exchange/parametrisation/core/Tables.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <array>

namespace quendal::parametrisation {

namespace {

const QChar kSeparator(0x1F);

// Rows waiting before they are written, whatever their tables: beyond this,
// everything waiting is written at once.
constexpr qsizetype kMaxPendingRows = 50000;

// Every part is followed by the separator, so {"STEP","3"} gives "STEP\x1F3\x1F", and appending a
// point code after a work key still keeps the parts apart.
QString joinKey(std::initializer_list<QString> parts)
{
    QString key;
    for (const QString& p : parts) {
        key += p;
        key += kSeparator;
    }
    return key;
}

// A missing column throws logic_error carrying its name; this signals a spec that does not match
// the code, not a faulty file.
int columnIndex(const WriteSpec& spec, const char* name)
{
    for (int i = 0; i < spec.columns.size(); ++i)
        if (spec.columns[i].name == QLatin1String(name))
            return i;
    throw std::logic_error(name);
}

// Text arrays for "(a,b,...) IN (SELECT * FROM unnest(...))", each tuple
// once.
struct TextColumns {
    explicit TextColumns(int n) : lists(n) {}
    // add skips a tuple already seen; append does not check, so its callers must remove duplicates
    // themselves.
    void add(const QStringList& values)
    {
        if (!seen.contains(values.join(kSeparator)))
            append(values);
    }
    void append(const QStringList& values)
    {
        seen.insert(values.join(kSeparator));
        for (int i = 0; i < lists.size(); ++i)
            lists[i].append(values[i]);
    }
    bool isEmpty() const { return lists.isEmpty() || lists[0].isEmpty(); }
    // Binds each list as A0, A1, … and returns ":A0::text[],:A1::text[],…", ready to go inside
    // unnest(...).
    QString bind(db::Query& q) const
    {
        QStringList parts;
        for (int i = 0; i < lists.size(); ++i) {
            const QString name = QStringLiteral("A%1").arg(i);
            q.bind(name, lists[i]);
            parts.append(QStringLiteral(":%1::text[]").arg(name));
        }
        return parts.join(QLatin1Char(','));
    }
    QList<QStringList> lists;
    QSet<QString> seen;
};

// The plant table's columns, followed by one integer column per role in kRoles order, which is the
// order DoT_STEP appends the organisation codes in.
WriteSpec plantWrite()
{
    WriteSpec write = plantTable().writeSpec();
    for (const char* role : kRoles)
        write.columns.append({QString::fromLatin1(role), ValueKind::Integer, Use::Value});
    return write;
}

const WriteSpec& pointWrite()
{
    return pointTable().writeSpec();
}

// The positions of the point columns the loader reads.
struct PointColumns {
    // Positions are resolved once, when pointColumns first builds its static instance; a missing
    // column throws logic_error at that point.
    int work = columnIndex(pointWrite(), "CODE_OUVRAGE");
    int type = columnIndex(pointWrite(), "TYPE_OUVRAGE");
    int location = columnIndex(pointWrite(), "TYPE_OUVRAGE_LOC");
    int code = columnIndex(pointWrite(), "PMO_CODE");
    int place = columnIndex(pointWrite(), "PMO_LOC_GLOBALE");

    QString workOf(const PreparedRow& r) const
    {
        return joinKey({r.values[work].toString(), r.values[type].toString(), r.values[location].toString()});
    }
};

const PointColumns& pointColumns()
{
    static const PointColumns columns;
    return columns;
}

} // namespace

TableLoader::TableLoader(db::Connection& connection, std::function<void(const QString&)> report)
    : m_connection(connection), m_report(std::move(report)), m_organisations(connection)
{
}

void TableLoader::load(const xml::Element& element)
{
    // m_element starts at -1, so the first child gets index 0. Every child is counted, tables or
    // not, so each element's orders fall in a range of their own.
    ++m_element;
    const QByteArrayView name = element.unprefixedName();
    // Plain tables are matched first; of the rest, only three names are loaded, and any other
    // element is ignored.
    if (const TableSpec* spec = plainTable(name))
        loadPlain(*spec, element);
    else if (name == "T_STEP")
        DoT_STEP(element);
    else if (name == "T_PT_MESURE")
        DoT_PT_MESURE(element);
    else if (name == "J_PMO_PARAM")
        DoJ_PMO_PARAM(element);
}

// The count covers every queue together: 50001 rows waiting across any tables trigger a full
// flush.
void TableLoader::pending(qsizetype rows)
{
    m_pendingRows += rows;
    if (m_pendingRows > kMaxPendingRows)
        flush();
}

void TableLoader::finish()
{
    // Flushing first makes sure the refusals of the last writes are included; std::exchange
    // empties the list, so a second call reports nothing twice.
    flush();
    sortRefusals(m_refusals);
    const QList<Refusal> refusals = std::exchange(m_refusals, {});
    for (const Refusal& r : refusals)
        m_report(r.message);
}

void TableLoader::flush()
{
    // std::map runs through the plain tables in name order; each table gets its own writer and
    // upserts its rows.
    for (auto& [table, rows] : m_plain) {
        TableWriter writer(m_connection, plainTable(table.toLatin1())->writeSpec());
        m_refusals += writer.upsert(rows);
    }
    m_plain.clear();
    writePlants();
    flushPoints();
    TableWriter parameters(m_connection, pointParameterWrite());
    m_refusals += parameters.upsert(m_parameters);
    m_parameters.clear();
    m_pendingRows = 0;
}

void TableLoader::loadPlain(const TableSpec& spec, const xml::Element& table)
{
    const std::vector<FileRow> rows = readRows(table, spec);
    QList<PreparedRow>& waiting = m_plain[spec.table()];
    for (size_t i = 0; i < rows.size(); ++i)
        waiting.append({order(int(i)), spec.writeValues(convertRow(rows[i], spec))});
    pending(qsizetype(rows.size()));
}

// --- The plant row ---------------------------------------------------------

void TableLoader::DoT_STEP(const xml::Element& table)
{
    const TableSpec& spec = plantTable();
    int row = 0;
    for (xml::Element data = table.firstChild(); data; data = data.nextSibling()) {
        if (!data.hasName("DATA"))
            continue;
        // One record per role; roleOf returns a 1-based role, or 0 for a child that is no role,
        // which is therefore never read as one.
        std::array<OrganisationRecord, kRoles.size()> records;
        const FileRow read = readRow(data, spec, [&](const xml::Element& child) {
            if (const int role = roleOf(child))
                ReadIntervenant(child, records[size_t(role - 1)]);
        });
        QVariantList values = spec.writeValues(convertRow(read, spec));
        // The organisations are found or created at once: a later row finds
        // the ones an earlier row created.
        for (const OrganisationRecord& record : records) {
            const std::optional<int> code = m_organisations.AffectIntervenant(record, order(row), m_refusals);
            // A missing or refused organisation leaves that role column NULL.
            values.append(code ? QVariant(*code) : QVariant());
        }
        m_plants.append({order(row++), values});
    }
    // Only DATA children are counted, since row is only advanced for them.
    pending(row);
}

void TableLoader::writePlants()
{
    if (m_plants.isEmpty())
        return;
    // A plant is one row per code: a row whose code is stored under another
    // type is refused, never added as a second plant.
    const WriteSpec write = plantWrite();
    TableWriter writer(m_connection, write);
    const int idColumn = columnIndex(write, "S_ID");
    const int typeColumn = columnIndex(write, "S_TYPE");
    // Each round's ids are queried only after the previous round has been written, so a round sees
    // the plants the rounds before it inserted.
    const auto byRound = TableWriter::rounds(m_plants, [&](const PreparedRow& r) { return r.values[idColumn].toString(); });
    for (const QList<const PreparedRow*>& round : byRound) {
        QStringList ids;
        for (const PreparedRow* row : round)
            ids.append(row->values[idColumn].toString());
        db::Query q(m_connection, QStringLiteral("SELECT S_ID,S_TYPE FROM T_STEP WHERE (S_ID = ANY(:IDS))"));
        q.bind(QStringLiteral("IDS"), ids);
        q.open();
        // One id can be stored under more than one type, so every stored type is collected.
        QHash<QString, QStringList> types;
        for (int r = 0; r < q.rowCount(); ++r)
            types[q.value(r, 0).toString()].append(q.value(r, 1).toString());
        QList<const PreparedRow*> toInsert, toUpdate;
        for (const PreparedRow* row : round) {
            const QString id = row->values[idColumn].toString();
            const QStringList stored = types.value(id);
            // With no stored type the row is inserted; if its type is among those stored it
            // updates that plant. Otherwise it is refused: a file row ("S1","STEP") against a
            // stored "COLL" is refused, not added.
            if (stored.isEmpty())
                toInsert.append(row);
            else if (stored.contains(row->values[typeColumn].toString()))
                toUpdate.append(row);
            else
                m_refusals.append({row->order, tableError(write.table, QStringLiteral("la station %1 existe déjà avec le type %2")
                                                                            .arg(id, stored.join(QStringLiteral(", "))))});
        }
        m_refusals += writer.insert(toInsert);
        m_refusals += writer.update(toUpdate);
    }
    m_plants.clear();
}

// --- Measurement points ------------------------------------------------------

// The stored points of the works not met yet.
void TableLoader::knowWorks(const QList<QStringList>& works)
{
    TextColumns unknown(3);
    for (const QStringList& w : works) {
        const QString key = joinKey({w[0], w[1], w[2]});
        // A work gets its entry before the query runs, so a work with no stored point is still not
        // queried a second time.
        if (!m_points.contains(key)) {
            m_points.insert(key, {});
            unknown.append(w);
        }
    }
    if (!unknown.isEmpty()) {
        db::Query q(m_connection);
        const QString arrays = unknown.bind(q);
        q.setSql(QStringLiteral("SELECT CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_CODE,PMO_LOC_GLOBALE FROM T_PT_MESURE"
                                " WHERE (CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC) IN (SELECT * FROM unnest(%1))")
                     .arg(arrays));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            StoredPoint p;
            // A NULL code or location stays nullopt, which never equals a file value and so never
            // matches or blocks a row.
            if (!q.isNull(r, 3))
                p.code = q.value(r, 3).toString();
            if (!q.isNull(r, 4))
                p.location = q.value(r, 4).toString();
            m_points[joinKey({q.value(r, 0).toString(), q.value(r, 1).toString(), q.value(r, 2).toString()})].append(p);
        }
    }
    // The set of one-point-per-work locations is read once per loader, when the first point
    // element arrives.
    if (!m_onePerWork) {
        m_onePerWork.emplace();
        db::Query q(m_connection, QStringLiteral("SELECT CODE FROM L_TYPE_LOCPT WHERE (UNICITE = 'O')"));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            m_onePerWork->insert(q.value(r, 0).toString());
    }
}

void TableLoader::DoT_PT_MESURE(const xml::Element& table)
{
    const TableSpec& spec = pointTable();
    const PointColumns& col = pointColumns();
    const std::vector<FileRow> rows = readRows(table, spec);
    QList<PreparedRow> prepared;
    prepared.reserve(qsizetype(rows.size()));
    QList<QStringList> works;
    for (size_t i = 0; i < rows.size(); ++i) {
        prepared.append({order(int(i)), spec.writeValues(convertRow(rows[i], spec))});
        const QVariantList& v = prepared.last().values;
        works.append({v[col.work].toString(), v[col.type].toString(), v[col.location].toString()});
    }
    // An empty element queries nothing and adds nothing to the pending count.
    if (prepared.isEmpty())
        return;
    knowWorks(works);

    for (PreparedRow& row : prepared) {
        const QString work = col.workOf(row);
        const QString code = row.values[col.code].toString();
        const QString place = row.values[col.place].toString();
        const bool single = m_onePerWork->contains(place);
        // A row that depends on a row still waiting is decided once that one
        // is written.
        if (m_pendingKeys.contains(work + code) || (single && m_pendingPlaces.contains(work + place)))
            flushPoints();
        const QList<StoredPoint>& stored = m_points[work];
        bool exists = false;
        bool heldByAnother = false;
        // exists means the same code is already stored; heldByAnother means a different point
        // already sits in this single location.
        for (const StoredPoint& p : stored) {
            if (p.code == code)
                exists = true;
            else if (single && p.location == place)
                heldByAnother = true;
        }
        if (heldByAnother) {
            m_refusals.append(
                {row.order, QStringLiteral("Point %1 non importé : emplacement %2 déjà occupé").arg(code, place)});
            continue;
        }
        if (exists) {
            // Positions are stored rather than pointers, because m_pointRows keeps growing until
            // the next flush.
            m_toUpdate.append(m_pointRows.size());
            // The point's current single location is marked pending too, since the update may free
            // it for a later row.
            for (const StoredPoint& p : stored)
                if (p.code == code && p.location)
                    m_pendingPlaces.insert(work + *p.location);
        } else {
            m_toInsert.append(m_pointRows.size());
        }
        m_pendingKeys.insert(work + code);
        m_pendingPlaces.insert(work + place);
        m_pointRows.append(std::move(row));
    }
    pending(qsizetype(rows.size()));
}

void TableLoader::flushPoints()
{
    if (m_pointRows.isEmpty())
        return;
    const PointColumns& col = pointColumns();
    TableWriter writer(m_connection, pointWrite());
    QList<const PreparedRow*> toInsert, toUpdate;
    for (qsizetype i : m_toInsert)
        toInsert.append(&m_pointRows[i]);
    for (qsizetype i : m_toUpdate)
        toUpdate.append(&m_pointRows[i]);
    // Inserts run before updates, and the refusals of both are matched to rows by their order.
    const QList<Refusal> refused = writer.insert(toInsert) + writer.update(toUpdate);
    QSet<qint64> rejected;
    for (const Refusal& r : refused)
        rejected.insert(r.order);
    // What the database took changes the points known.
    for (const PreparedRow* row : toInsert)
        if (!rejected.contains(row->order))
            m_points[col.workOf(*row)].append({row->values[col.code].toString(), row->values[col.place].toString()});
    for (const PreparedRow* row : toUpdate)
        if (!rejected.contains(row->order))
            for (StoredPoint& p : m_points[col.workOf(*row)])
                if (p.code == row->values[col.code].toString())
                    p.location = row->values[col.place].toString();
    m_refusals += refused;
    // Everything waiting is cleared, the dependency sets included, so the next row starts with
    // nothing pending.
    m_pointRows.clear();
    m_toInsert.clear();
    m_toUpdate.clear();
    m_pendingKeys.clear();
    m_pendingPlaces.clear();
}

// --- Point parameters --------------------------------------------------------

void TableLoader::DoJ_PMO_PARAM(const xml::Element& table)
{
    const TableSpec& spec = pointParameterTable();
    const int fWork = spec.indexOf("code_ouvrage");
    const int fType = spec.indexOf("type_ouvrage");
    const int fLoc = spec.indexOf("type_ouvrage_loc");
    const int fCode = spec.indexOf("pmo_code");
    const int fParam = spec.indexOf("code_param");
    const int fState = spec.indexOf("etat");

    const std::vector<FileRow> rows = readRows(table, spec);
    if (rows.empty())
        return;
    // The points of the elements before this one are looked up written.
    flushPoints();
    // Each row's point, found by its work and code (the lowest number when
    // two points of a work share a code).
    TextColumns keys(4);
    for (const FileRow& row : rows)
        keys.add({row.texts[fWork], row.texts[fType], row.texts[fLoc], row.texts[fCode]});
    QHash<QString, qint64> numbers;
    {
        db::Query q(m_connection);
        const QString arrays = keys.bind(q);
        q.setSql(QStringLiteral("SELECT CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_CODE,MIN(CODE_PTM) FROM T_PT_MESURE"
                                " WHERE (CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_CODE) IN (SELECT * FROM unnest(%1))"
                                " GROUP BY CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_CODE")
                     .arg(arrays));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            numbers.insert(joinKey({q.value(r, 0).toString(), q.value(r, 1).toString(), q.value(r, 2).toString(),
                                    q.value(r, 3).toString()}),
                           q.value(r, 4).toLongLong());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& t = rows[i].texts;
        const auto it = numbers.constFind(joinKey({t[fWork], t[fType], t[fLoc], t[fCode]}));
        // A parameter whose point cannot be found is refused under its own row order and is never
        // queued.
        if (it == numbers.constEnd()) {
            m_refusals.append({order(int(i)), QStringLiteral("Paramètre %1 non importé : point %2 introuvable")
                                                  .arg(t[fParam], t[fCode])});
            continue;
        }
        m_parameters.append({order(int(i)), {QVariant(*it), QVariant(t[fParam]), QVariant(t[fState])}});
    }
    // Refused rows count toward the pending total as well.
    pending(qsizetype(rows.size()));
}

// --- Descriptive rows --------------------------------------------------------

void SupprimeParam(db::Connection& connection, const QString& plant, const std::function<void(const QString&)>& report)
{
    // T_STEP comes last, after the tables keyed on the plant's code.
    static const struct {
        const char* table;
        const char* column;
    } tables[] = {
        {"T_HIST_STEP", "S_ID"},     {"T_OBLIG_E", "CODE_STEP"}, {"T_OBLIG_E_M", "CODE_STEP"},
        {"T_OBLIG_L", "CODE_STEP"},  {"T_OBLIG_L_CP", "S_ID"},   {"T_AUTRE_PARAM", "S_ID"},
        {"L_J_PARAM_REJET", "S_ID"}, {"T_REJET", "S_ID"},        {"T_STEP", "S_ID"},
    };
    for (const auto& t : tables) {
        const QString sql =
            QStringLiteral("DELETE FROM %1 WHERE (%2 = :CODE)").arg(QLatin1String(t.table), QLatin1String(t.column));
        QString error;
        // A failing DELETE rolls back only its own savepoint; the error, tagged with its table, is
        // reported, and the loop goes on to the next table.
        if (!db::trySavepoint(connection, [&] { connection.exec(sql, {{QStringLiteral("CODE"), plant}}); }, &error))
            report(tableError(QLatin1String(t.table), error));
    }
}

} // namespace quendal::parametrisation
