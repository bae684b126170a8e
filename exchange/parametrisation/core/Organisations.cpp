/*
 * Finds or creates the organisation each role of a plant row names. ReadIntervenant fills a record
 * from the children of a role element. The first call to AffectIntervenant for a record with a
 * code loads every L_INTERVENANT row into three look-ups: by SIRET, by SANDRE code and by name,
 * each keeping the lowest code per key. It returns the first match in that order, or, when nothing
 * matches and the record has a name, inserts a new organisation. Each insertion is added to the
 * look-ups, so later rows of the file find it.
 */
#include "exchange/parametrisation/core/Organisations.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::parametrisation {

namespace {

// The fields of a record, in the order of the columns of the creation
// (the file's code first, which is never written).
constexpr std::array<const char*, OrganisationRecord::FieldCount> kFields{
    "code_intervenant", "code_sand", "nom", "date_creat", "date_maj", "mnemonique", "boite_l_p", "immeuble",
    "rue", "lieu_dit", "ville", "dep_ou_pays", "commentaire", "domaine", "contact", "code_postal",
    "type_intervenant", "fonction_contact", "tel", "fax", "email", "code_siret", "service", "accreana"};

// Positions in kFields: for example, 21 is "code_siret" and 1 is "code_sand".
enum : int { Code = 0, Sandre = 1, Name = 2, Created = 3, Updated = 4, Siret = 21 };

const QString kPlantTable = QStringLiteral("T_STEP");
const QString kTable = QStringLiteral("L_INTERVENANT");

// Returns -1 for a child whose name is no field, and ReadIntervenant skips such a child.
int fieldOf(const xml::Element& element)
{
    const QByteArrayView name = element.unprefixedName();
    for (int i = 0; i < OrganisationRecord::FieldCount; ++i)
        if (name == QByteArrayView(kFields[size_t(i)]))
            return i;
    return -1;
}

// Empty keys are never indexed. When a key repeats, the smallest code wins: the name "X" held by
// codes 7 and 3 leads to 3.
void keepLowest(QHash<QString, int>& index, const QString& key, int code)
{
    if (key.isEmpty())
        return;
    auto it = index.find(key);
    if (it == index.end() || code < *it)
        index.insert(key, code);
}

} // namespace

// Roles are 1-based, with 0 meaning no role, so a caller indexes its records with role - 1.
int roleOf(const xml::Element& element)
{
    const QByteArrayView name = element.unprefixedName();
    for (size_t i = 0; i < kRoles.size(); ++i)
        if (name == QByteArrayView(kRoles[i]))
            return int(i) + 1;
    return 0;
}

void ReadIntervenant(const xml::Element& role, OrganisationRecord& record)
{
    for (xml::Element child = role.firstChild(); child; child = child.nextSibling()) {
        const int i = fieldOf(child);
        if (i < 0)
            continue;
        record.fields[size_t(i)] = valueText(child, kPlantTable);
        // The line is kept so that a malformed date can be reported where it appears in the file.
        record.lines[size_t(i)] = child.line();
    }
}

void Organisations::load()
{
    // Every organisation once per file: the look-ups of the roles are then
    // made here, exact and case-sensitive like the database's "=".
    db::Query q(m_connection, QStringLiteral("SELECT CODE_INTERVENANT,CODE_SIRET,CODE_SAND,NOM FROM L_INTERVENANT"));
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        const int code = int(q.value(r, 0).toLongLong());
        // NULL columns are left out, so a NULL never matches a field from the file.
        if (!q.isNull(r, 1))
            keepLowest(m_bySiret, q.value(r, 1).toString(), code);
        if (!q.isNull(r, 2))
            keepLowest(m_bySandre, q.value(r, 2).toString(), code);
        if (!q.isNull(r, 3))
            keepLowest(m_byName, q.value(r, 3).toString(), code);
    }
    m_loaded = true;
}

std::optional<int> Organisations::AffectIntervenant(const OrganisationRecord& record, qint64 order,
                                                    QList<Refusal>& refusals)
{
    const auto& f = record.fields;
    // A role with no code yields no organisation and does not cause the look-ups to load.
    if (f[Code].isEmpty())
        return std::nullopt;
    if (!m_loaded)
        load();
    // The first non-empty field that matches decides the result, even when a later field would
    // lead to another organisation.
    for (const auto& [index, field] : {std::pair{&m_bySiret, Siret}, std::pair{&m_bySandre, Sandre},
                                       std::pair{&m_byName, Name}}) {
        if (f[size_t(field)].isEmpty())
            continue;
        const auto it = index->constFind(f[size_t(field)]);
        if (it != index->constEnd())
            return *it;
    }
    // With no match and no name, nothing is created and the role stays NULL.
    if (f[Name].isEmpty())
        return std::nullopt;
    return create(record, order, refusals);
}

std::optional<int> Organisations::create(const OrganisationRecord& record, qint64 order, QList<Refusal>& refusals)
{
    QStringList columns, placeholders;
    db::Params params;
    // The loop starts at 1 to skip the file's code; each column is named after its field, in upper
    // case.
    for (int i = 1; i < OrganisationRecord::FieldCount; ++i) {
        const QString column = QString::fromLatin1(kFields[size_t(i)]).toUpper();
        columns.append(column);
        placeholders.append(QLatin1Char(':') + column);
        const QString& text = record.fields[size_t(i)];
        if (i == Created || i == Updated) {
            // A date that cannot be read raises LoadError at its line; a date read as null is
            // bound as a typed NULL DateTime.
            const std::optional<QVariant> date = readValue(ValueKind::Date, text, false);
            if (!date)
                throw LoadError::malformed(kPlantTable, record.lines[size_t(i)], QString::fromLatin1(kFields[size_t(i)]),
                                           text, ValueKind::Date);
            params.insert(column, date->isNull() ? db::nullOf(db::FieldType::DateTime) : *date);
        } else {
            params.insert(column, text);
        }
    }
    const QString sql = QStringLiteral("INSERT INTO L_INTERVENANT (%1) VALUES (%2) RETURNING CODE_INTERVENANT")
                            .arg(columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    QVariant code;
    QString error;
    // The savepoint undoes only the failed insert, which is then refused under the plant row's
    // order.
    if (!db::trySavepoint(m_connection, [&] { code = m_connection.scalar(sql, params); }, &error)) {
        refusals.append({order, tableError(kTable, error)});
        return std::nullopt;
    }
    const int created = int(code.toLongLong());
    // The three keys were sought in vain: they now lead to this organisation.
    keepLowest(m_bySiret, record.fields[Siret], created);
    keepLowest(m_bySandre, record.fields[Sandre], created);
    keepLowest(m_byName, record.fields[Name], created);
    return created;
}

} // namespace quendal::parametrisation
