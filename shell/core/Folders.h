#pragma once

// The five working folders the administrator sets for every workstation
// (exports, templates, schema files, laboratory exchange files, reports),
// kept in C_CHEMIN and read back by the folder getters (Services.h).

#include <QString>

#include <optional>

namespace quendal {

struct WorkingFolders {
    QString exports;    // "EXPORT"
    QString templates;  // "MODELE"
    QString schemas;    // "XSD"
    QString laboratory; // "EDILABO"
    QString reports;    // "ETAT"
    bool operator==(const WorkingFolders&) const = default;
};

// The folders the getters give now (stored, or the defaults beside the
// executable, created when missing).
WorkingFolders currentWorkingFolders();

// The longest path a row of C_CHEMIN holds.
inline constexpr int kMaxFolderPathLength = 255;

// Rewrites the five rows of C_CHEMIN in one transaction; other rows stay. An
// empty folder takes its getter's default. A path longer than 255 characters
// is refused before anything is written: the result is then the message to
// show ("Le chemin %s dépasse 255 caractères."). Raises DbError, nothing
// changed, when the rows cannot be written.
std::optional<QString> saveWorkingFolders(const WorkingFolders& folders);

// A folder chosen in the folder dialog as it is stored: with one final "/".
QString chosenFolderPath(const QString& folder);

} // namespace quendal
