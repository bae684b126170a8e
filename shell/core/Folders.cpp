/*
 * Reads and stores the five working folders in C_CHEMIN. The stored paths are checked against
 * kMaxFolderPathLength twice: once as given, and once after the empty ones take their defaults.
 * The delete, the default lookups and the inserts all run inside one transaction, so a refusal or
 * a database error leaves the old rows in place.
 */
#include "shell/core/Folders.h"

#include "platform/db/Transaction.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QList>

namespace quendal {

WorkingFolders currentWorkingFolders()
{
    WorkingFolders f;
    f.exports = GetExportPath();
    f.templates = GetModelePath();
    f.schemas = GetXSDPath();
    f.laboratory = GetEDILABOPath();
    f.reports = GetEtatPath();
    return f;
}

namespace {

// Gives the message for the first of the five paths, in field order, that is longer than 255
// characters; a path of exactly 255 passes.
std::optional<QString> tooLong(const WorkingFolders& f)
{
    for (const QString* path : {&f.exports, &f.templates, &f.schemas, &f.laboratory, &f.reports})
        if (path->size() > kMaxFolderPathLength)
            return QStringLiteral("Le chemin %1 dépasse %2 caractères.").arg(*path).arg(kMaxFolderPathLength);
    return std::nullopt;
}

} // namespace

std::optional<QString> saveWorkingFolders(const WorkingFolders& folders)
{
    // This check runs before the transaction opens, so a path that is too long as given deletes
    // nothing.
    if (auto refusal = tooLong(folders))
        return refusal;
    db::Connection& c = dataConnection();
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM C_CHEMIN WHERE (ID IN ('EXPORT','XSD','EDILABO','ETAT','MODELE'))"));
    // With the rows gone, a getter gives its default folder.
    WorkingFolders f = folders;
    if (f.exports.isEmpty())
        f.exports = GetExportPath();
    if (f.templates.isEmpty())
        f.templates = GetModelePath();
    if (f.schemas.isEmpty())
        f.schemas = GetXSDPath();
    if (f.laboratory.isEmpty())
        f.laboratory = GetEDILABOPath();
    if (f.reports.isEmpty())
        f.reports = GetEtatPath();
    // Checked again because a default filled in above can itself be longer than the limit.
    if (auto refusal = tooLong(f))
        return refusal; // the deletion is rolled back with the guard
    const QList<std::pair<const char*, const QString*>> rows{
        {"EXPORT", &f.exports}, {"MODELE", &f.templates}, {"ETAT", &f.reports},
        {"XSD", &f.schemas},    {"EDILABO", &f.laboratory},
    };
    for (const auto& [id, path] : rows)
        c.exec(QStringLiteral("INSERT INTO C_CHEMIN (ID,CHEMIN) VALUES (:ID,:CHEMIN)"),
               {{QStringLiteral("ID"), QString::fromLatin1(id)}, {QStringLiteral("CHEMIN"), *path}});
    // The guard rolls back anything not committed, so an exception from any insert undoes the
    // deletion too.
    tx.commit();
    return std::nullopt;
}

QString chosenFolderPath(const QString& folder)
{
    QString path = folder;
    return AddFinalSlash(path);
}

} // namespace quendal
