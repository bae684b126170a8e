#pragma once

// The organisations of L_INTERVENANT (owners, operators, services, agencies,
// laboratories, samplers, the installation's own organisation): one
// organisation read and written as its card shows it, the checks of its
// card, and its deletion when nothing uses it.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The text columns of an organisation's card with their widths, in the
// card's order.
struct OrganisationColumn {
    const char* column;
    int width;
};
const QList<OrganisationColumn>& organisationTextColumns();

// Accreditation of a laboratory: the card's items 0 "Inconnu" ("0"),
// 1 "Oui" ("1"), 2 "Non" (any other stored text); -1 no item, for NULL.
int accreditationItem(const QVariant& stored);
// The stored value of an item: "0", "1", "2", NULL for -1.
QVariant accreditationValue(int item);

struct OrganisationRecord {
    // The text columns by upper-cased name ("NOM", "CODE_SIRET"...).
    QMap<QString, QString> texts;
    // The dates as "dd/mm/yyyy" (empty for none) and as stored, so that an
    // unchanged date keeps its time of day.
    QString dateCreation;
    QString dateMaj;
    std::optional<QDateTime> storedCreation;
    std::optional<QDateTime> storedMaj;
    int accreditation = -1;

    QString text(const char* column) const { return texts.value(QString::fromLatin1(column)); }
};

// The organisation of this code, or nothing.
std::optional<OrganisationRecord> readOrganisationRecord(db::Connection& c, int code);

// Why the card cannot be saved, and the field to go back to ("NOM",
// "CODE_SIRET", "MNEMONIQUE", "ACCREANA"). The name, a SIRET of 14 digits
// passing the Luhn check and, for a laboratory or a sampler, a mnemonic and
// a known accreditation (or none chosen) are required.
struct OrganisationRefusal {
    QString message;
    QString field;
};
std::optional<OrganisationRefusal> checkOrganisation(const OrganisationRecord& r, bool laboratory);

// Writes the organisation: its row when `code` is given, a new row
// otherwise. Returns the organisation's code (a new one from the table's
// sequence). A date that cannot be read, or a database failure, raises.
int saveOrganisation(db::Connection& c, const OrganisationRecord& r, std::optional<int> code);

// A table and column whose rows name an organisation and keep it from being
// deleted, with how the refusal names that use.
struct OrganisationUse {
    QString table;
    QString column;
    QString label;
};
// Every use, in the order they are checked (the optional laboratory columns
// of T_STEP only when the table has them).
QList<OrganisationUse> organisationUses(db::Connection& c);

// Deletes the organisation and its remembered quantification limits
// (L_J_LQANA_LABO) in one transaction, unless it is the reserved code 0 or
// something still uses it: the refusal's text is returned then and nothing
// changes. A database failure raises, nothing deleted.
std::optional<QString> deleteOrganisation(db::Connection& c, int code);

// True when an organisation of this accreditation may be returned by the
// picker in laboratory mode (anything but "0", NULL included).
bool laboratoryMayBeChosen(const QVariant& accreditation);

} // namespace quendal::plant
