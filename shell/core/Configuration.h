#pragma once

// The installation's own organisation (with its signature) and its default
// laboratory, kept in T_CONFIGURATION as one row of each kind.

#include <QString>

#include <optional>

namespace quendal {

// An organisation of L_INTERVENANT as the configuration dialogs show it.
struct Organisation {
    int code = -1;
    QString nom;
    QString boitePostale;
    QString immeuble;
    QString rue;
    QString lieuDit;
    QString codePostal;
    QString ville;
};

// The organisation of L_INTERVENANT with this code, or nothing.
std::optional<Organisation> readOrganisation(int code);

struct OwnOrganisation {
    int code = -1;
    QString signature;
};
// The row of kind "S", or nothing.
std::optional<OwnOrganisation> readOwnOrganisation();
// The code of the row of kind "L", or nothing.
std::optional<int> readDefaultLaboratory();

// Replaces the row of kind "S" in one transaction: on failure nothing
// changes and DbError is raised.
void saveOwnOrganisation(int code, const QString& signature);
// Replaces the row of kind "L" in one transaction.
void saveDefaultLaboratory(int code);
// Makes the laboratory the one of every plant, all plants or none: on
// failure no plant changes and DbError is raised.
void applyLaboratoryToEveryPlant(int code);

} // namespace quendal
