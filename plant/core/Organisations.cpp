/*
 * Reads, checks, saves and deletes one organisation row of L_INTERVENANT as its card edits it.
 * readOrganisationRecord fills an OrganisationRecord from the columns of organisationTextColumns,
 * plus both forms of each date and the accreditation item. checkOrganisation judges the card
 * without touching the database. saveOrganisation turns the record back into parameters, using the
 * same column list, and either updates the row or inserts one. deleteOrganisation first probes
 * every use that organisationUses lists and only deletes when none matches.
 */
#include "plant/core/Organisations.h"

#include "plant/core/PlantGeneral.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/Services.h"

#include <algorithm>
#include <stdexcept>

namespace quendal::plant {

namespace {

// Used both to show a stored date and to recognise an untouched box in dateValue, so the two must
// stay the same format.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

QString dateText(const std::optional<QDateTime>& d)
{
    // An absent date shows as an empty box, which dateValue reads back as NULL.
    return d ? d->date().toString(kDateFormat) : QString();
}

// The date a box holds: NULL when empty; the stored value when the box
// still shows it; otherwise the typed day.
QVariant dateValue(const QString& text, const std::optional<QDateTime>& stored, const char* label)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return db::nullOf(db::FieldType::DateTime);
    // Comparing with the stored date's own text keeps its time of day. For example, a stored date
    // of 5 March 2021 at 14:30 shows as "05/03/2021" and is written back unchanged. Retyped as
    // "5/3/2021", it no longer matches and takes the parsed day.
    if (stored && t == dateText(stored))
        return *stored;
    // The single-letter pattern accepts both "5/3/2021" and "05/03/2021".
    const QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    // The error names the date with the caller's label and the trimmed text. saveOrganisation
    // calls this before any SQL, so the error leaves the row untouched.
    if (!d.isValid())
        throw std::runtime_error(QStringLiteral("La date de %1 « %2 » n'est pas une date valide")
                                     .arg(QString::fromUtf8(label), t)
                                     .toStdString());
    return db::naiveDateTime(d);
}

} // namespace

const QList<OrganisationColumn>& organisationTextColumns()
{
    // The order here is the order of the SELECT reading, of the UPDATE's SET list and of the
    // INSERT's columns.
    static const QList<OrganisationColumn> columns{
        {"CODE_SAND", 17},   {"CODE_SIRET", 14}, {"NOM", 115},       {"MNEMONIQUE", 35},
        {"CONTACT", 50},     {"DOMAINE", 250},   {"BOITE_L_P", 35},  {"IMMEUBLE", 35},
        {"RUE", 35},         {"LIEU_DIT", 35},   {"CODE_POSTAL", 9}, {"VILLE", 35},
        {"DEP_OU_PAYS", 50}, {"FONCTION_CONTACT", 35}, {"TEL", 20},  {"FAX", 20},
        {"EMAIL", 50},       {"COMMENTAIRE", 0},
    };
    return columns;
}

int accreditationItem(const QVariant& stored)
{
    // NULL and an invalid variant both give -1, the item that leaves the box unchosen.
    if (stored.isNull() || !stored.isValid())
        return -1;
    const QString s = db::toText(stored);
    if (s == QLatin1String("0"))
        return 0;
    if (s == QLatin1String("1"))
        return 1;
    // Any other non-null text, "2" or otherwise, falls on item 2.
    return 2;
}

QVariant accreditationValue(int item)
{
    switch (item) {
    case 0: return QStringLiteral("0");
    case 1: return QStringLiteral("1");
    case 2: return QStringLiteral("2");
    // Item -1, or any number outside 0 to 2, is stored as a NULL text.
    default: return db::nullOf(db::FieldType::Text);
    }
}

bool laboratoryMayBeChosen(const QVariant& accreditation)
{
    // Only the exact text "0" excludes a laboratory.
    return db::toText(accreditation) != QLatin1String("0");
}

std::optional<OrganisationRecord> readOrganisationRecord(db::Connection& c, int code)
{
    db::Query q(c, QStringLiteral("SELECT * FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE)"));
    q.bind(QStringLiteral("CODE"), code);
    q.open();
    // No row for the code gives nothing, not an empty record.
    if (q.isEmpty())
        return std::nullopt;
    OrganisationRecord r;
    // Each text column is read by its name from a SELECT *, so the table must keep these column
    // names.
    for (const OrganisationColumn& col : organisationTextColumns()) {
        const QString name = QString::fromLatin1(col.column);
        r.texts.insert(name, q[name].toString());
    }
    r.storedCreation = q[QStringLiteral("DATE_CREAT")].toOptionalDateTime();
    r.storedMaj = q[QStringLiteral("DATE_MAJ")].toOptionalDateTime();
    r.dateCreation = dateText(r.storedCreation);
    r.dateMaj = dateText(r.storedMaj);
    // The accreditation is kept as a card item, not as the stored text; saveOrganisation maps it
    // back with accreditationValue.
    r.accreditation = accreditationItem(q[QStringLiteral("ACCREANA")].value());
    return r;
}

std::optional<OrganisationRefusal> checkOrganisation(const OrganisationRecord& r, bool laboratory)
{
    // The checks run in card order and stop at the first failure, whose field is where the card
    // returns.
    if (r.text("NOM").isEmpty())
        return OrganisationRefusal{QStringLiteral("Veuillez saisir un nom pour pouvoir valider"), QStringLiteral("NOM")};
    const QString siret = r.text("CODE_SIRET");
    if (siret.isEmpty())
        return OrganisationRefusal{QStringLiteral("Veuillez saisir un CODE SIRET pour pouvoir valider"),
                                   QStringLiteral("CODE_SIRET")};
    // Fourteen digits: the Luhn check alone would take fourteen blanks.
    const bool digits = std::all_of(siret.begin(), siret.end(), [](QChar ch) { return ch.isDigit(); });
    if (siret.size() != 14 || !digits || !Luhn_Verif(siret))
        return OrganisationRefusal{
            QStringLiteral("Le code SIRET '%1' est erroné au regard du contrôle de la formule de Luhn").arg(siret),
            QStringLiteral("CODE_SIRET")};
    // Only in laboratory mode are the mnemonic and accreditation required. Item 0 is refused, but
    // -1 (none chosen) passes.
    if (laboratory && r.text("MNEMONIQUE").isEmpty())
        return OrganisationRefusal{QStringLiteral("Veuillez saisir un mnémonique pour pouvoir valider"),
                                   QStringLiteral("MNEMONIQUE")};
    if (laboratory && r.accreditation == 0)
        return OrganisationRefusal{
            QStringLiteral("Veuillez définir l'accréditation du laboratoire pour pouvoir valider"),
            QStringLiteral("ACCREANA")};
    return std::nullopt;
}

int saveOrganisation(db::Connection& c, const OrganisationRecord& r, std::optional<int> code)
{
    db::Params params;
    QStringList columns;
    // A column missing from the texts map is written as an empty string, because texts.value
    // returns a default QString.
    for (const OrganisationColumn& col : organisationTextColumns()) {
        const QString name = QString::fromLatin1(col.column);
        columns.append(name);
        params.insert(name, r.texts.value(name));
    }
    params.insert(QStringLiteral("DATE_CREAT"), dateValue(r.dateCreation, r.storedCreation, "création"));
    params.insert(QStringLiteral("DATE_MAJ"), dateValue(r.dateMaj, r.storedMaj, "mise à jour"));
    params.insert(QStringLiteral("ACCREANA"), accreditationValue(r.accreditation));
    // This gives 21 columns in all: 18 text columns, then the two dates and the accreditation.
    // Each column gets a parameter of the same name.
    columns << QStringLiteral("DATE_CREAT") << QStringLiteral("DATE_MAJ") << QStringLiteral("ACCREANA");

    if (code) {
        QStringList sets;
        for (const QString& col : columns)
            sets.append(col + QStringLiteral(" = :") + col);
        params.insert(QStringLiteral("CODE_INTERVENANT"), *code);
        c.execOne(QStringLiteral("UPDATE L_INTERVENANT SET %1 WHERE (CODE_INTERVENANT = :CODE_INTERVENANT)")
                   .arg(sets.join(QLatin1Char(','))),
               params);
        // An update returns the caller's code unchanged.
        return *code;
    }
    QStringList values;
    for (const QString& col : columns)
        values.append(QLatin1Char(':') + col);
    // The new code comes back through RETURNING and is narrowed from 64 bits to int.
    return int(c.scalar(QStringLiteral("INSERT INTO L_INTERVENANT (%1) VALUES (%2) RETURNING CODE_INTERVENANT")
                            .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                        params)
                   .toLongLong());
}

QList<OrganisationUse> organisationUses(db::Connection& c)
{
    const QString plant = QStringLiteral("une station d'épuration");
    // The uses are checked in this order, and the first one found names the refusal, so order
    // decides which use the message reports.
    QList<OrganisationUse> uses{
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_INTERVENANT_MO"), plant},
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_INTERVENANT_EX"), plant},
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_INSTRUCT"), plant},
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_AGENCE"), plant},
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_SATESE"), plant},
        {QStringLiteral("T_CONFIGURATION"), QStringLiteral("CODE_INTERVENANT"),
         QStringLiteral("une signature ou un laboration par défaut")},
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_LABO"), plant},
        {QStringLiteral("T_STEP"), QStringLiteral("S_CODE_LABO2"), plant},
        {QStringLiteral("T_MESURES_STEP"), QStringLiteral("LABORATOIRE"), QStringLiteral("un laboratoire")},
        {QStringLiteral("T_MESURES_STEP"), QStringLiteral("PRODUCTEUR"), QStringLiteral("un producteur")},
    };
    // The third and fourth laboratory columns are probed only when hasOptionalLaboratories reports
    // them, since querying absent columns would fail.
    if (hasOptionalLaboratories(c)) {
        uses.append({QStringLiteral("T_STEP"), QStringLiteral("S_CODE_LABO3"), plant});
        uses.append({QStringLiteral("T_STEP"), QStringLiteral("S_CODE_LABO4"), plant});
    }
    // Samplers are protected like the other roles.
    uses.append({QStringLiteral("T_STEP"), QStringLiteral("S_CODE_PRELEV"), plant});
    uses.append({QStringLiteral("T_MESURES_STEP"), QStringLiteral("PRELEVEUR"), QStringLiteral("un préleveur")});
    return uses;
}

std::optional<QString> deleteOrganisation(db::Connection& c, int code)
{
    // Code 0 is refused before any query.
    if (code == 0)
        return QStringLiteral("Cet enregistrement ne peut pas être supprimé !");
    const QList<OrganisationUse> uses = organisationUses(c);
    db::Transaction tx(c);
    for (const OrganisationUse& use : uses) {
        // Table and column are lower-cased and quoted before being spliced into the SQL. The code
        // treats a valid scalar as "a row exists".
        const bool used = c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE (%2 = :CODE) LIMIT 1")
                                       .arg(db::quoteIdentifier(use.table.toLower()),
                                            db::quoteIdentifier(use.column.toLower())),
                                   {{QStringLiteral("CODE"), code}})
                              .isValid();
        // Only SELECTs have run at this point, so a refusal returns with nothing written and no
        // commit.
        if (used)
            return QStringLiteral("Impossible de supprimer cet enregistrement car il est encore utilisé !\nPour %1.")
                .arg(use.label);
    }
    // Both deletes share the transaction and commit together, so the limits never outlive their
    // organisation alone.
    c.exec(QStringLiteral("DELETE FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE)"), {{QStringLiteral("CODE"), code}});
    c.exec(QStringLiteral("DELETE FROM L_J_LQANA_LABO WHERE (LABO = :CODE)"), {{QStringLiteral("CODE"), code}});
    tx.commit();
    return std::nullopt;
}

} // namespace quendal::plant
