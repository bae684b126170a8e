#pragma once

// The yearly follow-up of self-monitoring, for every plant or every
// collection system of the database: in which months of a year
// measurements exist, and two flags the user keeps, "Rapport annuel" (the
// annual report was made) and "Transmission complète" (the data were
// transmitted completely), stored in T_SYNTHESE_ANNUELLE ("Oui" / "Non")
// while at least one of them is "Oui".

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

enum class FollowUpKind {
    Plants,   // the plants of T_STEP, by S_ID
    Networks, // the collection systems, by SY_SANDRE
};

// The window's caption: "Suivi des mesures - Station" or
// "Suivi des mesures - Système de collecte".
QString followUpCaption(FollowUpKind kind);

// The years with measurements (of the plants, or of the collection
// systems' points), most recent first, as four-digit texts; the current
// year alone when there is none.
QStringList followUpYears(db::Connection& connection, FollowUpKind kind, const QDate& today);

// A row of the grid.
struct FollowUpRow {
    QString code;                 // S_ID or SY_SANDRE
    QString name;                 // S_NOM, or SY_LIBELLE ("Pas de nom (<code>)" when blank)
    std::array<bool, 12> months{}; // measurements in that month of the year
    bool rapport = false;         // "Rapport annuel"
    bool complete = false;        // "Transmission complète"
    bool operator==(const FollowUpRow&) const = default;
};

// The rows of a year: every plant, or every distinct pair of a collection
// system's code and label (a system whose plants carry different labels
// has one row per label), by name; flags stored in another letter case
// read as "Oui".
std::vector<FollowUpRow> loadFollowUp(db::Connection& connection, FollowUpKind kind, int year);

// Stores the flags of the year in one transaction: a work whose two flags
// are "Non" loses its row, any other gets its row inserted or updated.
// Raises the database's error, nothing written.
void saveFollowUp(db::Connection& connection, const std::vector<FollowUpRow>& rows, int year);

// "Oui" or "Non".
QString yesNo(bool flag);

// The texts of a row after its name, as the grid shows them: the twelve
// months ("X" or empty), the two flags ("Oui" or "Non") and the last
// letter, always "Sans objet".
QStringList followUpCells(const FollowUpRow& row);

} // namespace quendal::consultation
