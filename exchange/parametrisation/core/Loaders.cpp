#include "exchange/parametrisation/core/Loaders.h"

#include "exchange/parametrisation/core/Tables.h"
#include "exchange/parametrisation/core/TableWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QSet>

#include <array>

namespace quendal::parametrisation {

namespace {

const QChar kSeparator(0x1F);

QString joinKey(std::initializer_list<QString> parts)
{
    QString key;
    for (const QString& p : parts) {
        key += p;
        key += kSeparator;
    }
    return key;
}

int columnIndex(const WriteSpec& spec, const char* name)
{
    for (int i = 0; i < spec.columns.size(); ++i)
        if (spec.columns[i].name == QLatin1String(name))
            return i;
    throw std::logic_error(name);
}

void reportAll(LoadContext& context, QList<Refusal>& refusals)
{
    sortRefusals(refusals);
    for (const Refusal& r : refusals)
        context.report(r.message);
}

// Three (or four) text arrays for a "(a,b,c) IN (SELECT * FROM unnest(...))".
struct TextColumns {
    explicit TextColumns(int n) : lists(n) {}
    void add(std::initializer_list<QString> values)
    {
        const QString key = joinKey(values);
        if (seen.contains(key))
            return;
        seen.insert(key);
        int i = 0;
        for (const QString& v : values)
            lists[i++].append(v);
    }
    QString arrays(db::Query& q) const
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

} // namespace

bool isTableElement(const xml::Element& element)
{
    const QByteArrayView name = element.unprefixedName();
    return plainTable(name) || name == "T_STEP" || name == "T_PT_MESURE" || name == "J_PMO_PARAM";
}

void loadTableElement(LoadContext& context, const xml::Element& table)
{
    const QByteArrayView name = table.unprefixedName();
    if (const TableSpec* spec = plainTable(name))
        loadPlainTable(context, *spec, table);
    else if (name == "T_STEP")
        DoT_STEP(context, table);
    else if (name == "T_PT_MESURE")
        DoT_PT_MESURE(context, table);
    else if (name == "J_PMO_PARAM")
        DoJ_PMO_PARAM(context, table);
}

void loadPlainTable(LoadContext& context, const TableSpec& spec, const xml::Element& table)
{
    const std::vector<FileRow> rows = readRows(table, spec);
    QList<PreparedRow> prepared;
    prepared.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        prepared.append({int(i), spec.writeValues(convertRow(rows[i], spec))});
    TableWriter writer(context.connection, spec.writeSpec());
    QList<Refusal> refusals = writer.upsert(prepared);
    reportAll(context, refusals);
}

// --- The plant row ---------------------------------------------------------

void DoT_STEP(LoadContext& context, const xml::Element& table)
{
    const TableSpec& spec = plantTable();
    WriteSpec write = spec.writeSpec();
    for (const char* role : kRoles)
        write.columns.append({QString::fromLatin1(role), ValueKind::Integer, Use::Value});

    QList<PreparedRow> prepared;
    QList<Refusal> refusals;
    int order = 0;
    for (xml::Element data = table.firstChild(); data; data = data.nextSibling()) {
        if (!data.hasName("DATA"))
            continue;
        std::array<OrganisationRecord, kRoles.size()> records;
        const FileRow row = readRow(data, spec, [&](const xml::Element& child) {
            if (const int role = roleOf(child))
                ReadIntervenant(child, records[size_t(role - 1)]);
        });
        QVariantList values = spec.writeValues(convertRow(row, spec));
        for (const OrganisationRecord& record : records) {
            const std::optional<int> code = context.organisations.AffectIntervenant(record, order, refusals);
            values.append(code ? QVariant(*code) : QVariant());
        }
        prepared.append({order++, values});
    }

    // A plant is one row per code: a row whose code is stored under another
    // type is refused, never added as a second plant.
    TableWriter writer(context.connection, write);
    const int idColumn = columnIndex(write, "S_ID");
    const int typeColumn = columnIndex(write, "S_TYPE");
    const auto byRound = TableWriter::rounds(prepared, [&](const PreparedRow& r) { return r.values[idColumn].toString(); });
    for (const QList<const PreparedRow*>& round : byRound) {
        QStringList ids;
        for (const PreparedRow* row : round)
            ids.append(row->values[idColumn].toString());
        db::Query q(context.connection, QStringLiteral("SELECT S_ID,S_TYPE FROM T_STEP WHERE (S_ID = ANY(:IDS))"));
        q.bind(QStringLiteral("IDS"), ids);
        q.open();
        QHash<QString, QStringList> types;
        for (int r = 0; r < q.rowCount(); ++r)
            types[q.value(r, 0).toString()].append(q.value(r, 1).toString());
        QList<const PreparedRow*> toInsert, toUpdate;
        for (const PreparedRow* row : round) {
            const QStringList stored = types.value(row->values[idColumn].toString());
            if (stored.isEmpty())
                toInsert.append(row);
            else if (stored.contains(row->values[typeColumn].toString()))
                toUpdate.append(row);
            else
                refusals.append({row->order,
                                 tableError(spec.table(), QStringLiteral("la station %1 existe déjà avec le type %2")
                                                              .arg(row->values[idColumn].toString(),
                                                                   stored.join(QStringLiteral(", "))))});
        }
        refusals += writer.insert(toInsert);
        refusals += writer.update(toUpdate);
    }
    reportAll(context, refusals);
}

// --- Measurement points ------------------------------------------------------

namespace {

// A stored point of a work, as far as the one-point-per-work rule needs it.
struct StoredPoint {
    std::optional<QString> code;
    std::optional<QString> location;
};

} // namespace

void DoT_PT_MESURE(LoadContext& context, const xml::Element& table)
{
    const TableSpec& spec = pointTable();
    const WriteSpec& write = spec.writeSpec();
    const int cWork = columnIndex(write, "CODE_OUVRAGE");
    const int cType = columnIndex(write, "TYPE_OUVRAGE");
    const int cLoc = columnIndex(write, "TYPE_OUVRAGE_LOC");
    const int cCode = columnIndex(write, "PMO_CODE");
    const int cPlace = columnIndex(write, "PMO_LOC_GLOBALE");

    const std::vector<FileRow> rows = readRows(table, spec);
    QList<PreparedRow> prepared;
    prepared.reserve(qsizetype(rows.size()));
    TextColumns works(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        prepared.append({int(i), spec.writeValues(convertRow(rows[i], spec))});
        const QVariantList& v = prepared.last().values;
        works.add({v[cWork].toString(), v[cType].toString(), v[cLoc].toString()});
    }
    if (prepared.isEmpty())
        return;

    // The points of the works the element names, and the locations that
    // admit one point per work.
    QHash<QString, QList<StoredPoint>> points;
    {
        db::Query q(context.connection);
        const QString arrays = works.arrays(q);
        q.setSql(QStringLiteral("SELECT CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_CODE,PMO_LOC_GLOBALE FROM T_PT_MESURE"
                                " WHERE (CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC) IN (SELECT * FROM unnest(%1))")
                     .arg(arrays));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            StoredPoint p;
            if (!q.isNull(r, 3))
                p.code = q.value(r, 3).toString();
            if (!q.isNull(r, 4))
                p.location = q.value(r, 4).toString();
            points[joinKey({q.value(r, 0).toString(), q.value(r, 1).toString(), q.value(r, 2).toString()})].append(p);
        }
    }
    QSet<QString> onePerWork;
    {
        db::Query q(context.connection, QStringLiteral("SELECT CODE FROM L_TYPE_LOCPT WHERE (UNICITE = 'O')"));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            onePerWork.insert(q.value(r, 0).toString());
    }

    TableWriter writer(context.connection, write);
    QList<Refusal> refusals;
    QList<const PreparedRow*> toInsert, toUpdate;
    QSet<QString> pendingKeys, pendingPlaces;
    const auto workOf = [&](const PreparedRow& r) {
        return joinKey({r.values[cWork].toString(), r.values[cType].toString(), r.values[cLoc].toString()});
    };
    // Writes what waits; what the database took changes the points known.
    const auto flush = [&] {
        QList<Refusal> inserted = writer.insert(toInsert);
        QList<Refusal> updated = writer.update(toUpdate);
        QSet<int> refused;
        for (const Refusal& r : inserted + updated)
            refused.insert(r.order);
        for (const PreparedRow* row : toInsert)
            if (!refused.contains(row->order))
                points[workOf(*row)].append({row->values[cCode].toString(), row->values[cPlace].toString()});
        for (const PreparedRow* row : toUpdate)
            if (!refused.contains(row->order))
                for (StoredPoint& p : points[workOf(*row)])
                    if (p.code == row->values[cCode].toString())
                        p.location = row->values[cPlace].toString();
        refusals += inserted + updated;
        toInsert.clear();
        toUpdate.clear();
        pendingKeys.clear();
        pendingPlaces.clear();
    };

    for (const PreparedRow& row : prepared) {
        const QString work = workOf(row);
        const QString code = row.values[cCode].toString();
        const QString place = row.values[cPlace].toString();
        const bool single = onePerWork.contains(place);
        // A row that depends on a row still waiting is decided once that one
        // is written.
        if (pendingKeys.contains(work + code) || (single && pendingPlaces.contains(work + place)))
            flush();
        QList<StoredPoint>& stored = points[work];
        bool exists = false;
        bool heldByAnother = false;
        for (const StoredPoint& p : stored) {
            if (p.code == code)
                exists = true;
            else if (single && p.location == place)
                heldByAnother = true;
        }
        if (heldByAnother) {
            refusals.append({row.order, QStringLiteral("Point %1 non importé : emplacement %2 déjà occupé").arg(code, place)});
            continue;
        }
        if (exists) {
            toUpdate.append(&row);
            for (const StoredPoint& p : stored)
                if (p.code == code && p.location)
                    pendingPlaces.insert(work + *p.location);
        } else {
            toInsert.append(&row);
        }
        pendingKeys.insert(work + code);
        pendingPlaces.insert(work + place);
    }
    flush();
    reportAll(context, refusals);
}

// --- Point parameters --------------------------------------------------------

void DoJ_PMO_PARAM(LoadContext& context, const xml::Element& table)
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
    // Each row's point, looked up by its work and code (the lowest number
    // when two points of a work share a code).
    TextColumns keys(4);
    for (const FileRow& row : rows)
        keys.add({row.texts[fWork], row.texts[fType], row.texts[fLoc], row.texts[fCode]});
    QHash<QString, qint64> numbers;
    {
        db::Query q(context.connection);
        const QString arrays = keys.arrays(q);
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

    QList<PreparedRow> prepared;
    QList<Refusal> refusals;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& t = rows[i].texts;
        const auto it = numbers.constFind(joinKey({t[fWork], t[fType], t[fLoc], t[fCode]}));
        if (it == numbers.constEnd()) {
            refusals.append({int(i), QStringLiteral("Paramètre %1 non importé : point %2 introuvable").arg(t[fParam], t[fCode])});
            continue;
        }
        prepared.append({int(i), {QVariant(*it), QVariant(t[fParam]), QVariant(t[fState])}});
    }
    TableWriter writer(context.connection, pointParameterWrite());
    refusals += writer.upsert(prepared);
    reportAll(context, refusals);
}

// --- Descriptive rows --------------------------------------------------------

void SupprimeParam(db::Connection& connection, const QString& plant, const std::function<void(const QString&)>& report)
{
    static const struct {
        const char* table;
        const char* column;
    } tables[] = {
        {"T_HIST_STEP", "S_ID"},  {"T_OBLIG_E", "CODE_STEP"},   {"T_OBLIG_E_M", "CODE_STEP"},
        {"T_OBLIG_L", "CODE_STEP"}, {"T_OBLIG_L_CP", "S_ID"},    {"T_AUTRE_PARAM", "S_ID"},
        {"L_J_PARAM_REJET", "S_ID"}, {"T_REJET", "S_ID"},        {"T_STEP", "S_ID"},
    };
    for (const auto& t : tables) {
        const QString sql =
            QStringLiteral("DELETE FROM %1 WHERE (%2 = :CODE)").arg(QLatin1String(t.table), QLatin1String(t.column));
        QString error;
        if (!db::trySavepoint(connection, [&] { connection.exec(sql, {{QStringLiteral("CODE"), plant}}); }, &error))
            report(tableError(QLatin1String(t.table), error));
    }
}

} // namespace quendal::parametrisation
