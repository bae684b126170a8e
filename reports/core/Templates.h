#pragma once

// The report templates the program ships, written as XML in the sources and
// packed by the build into the program: each is copied into the templates
// folder when that folder has no file of its name, never over a file that
// is there (a user's own template, of any version).

#include <QString>
#include <QStringList>

namespace quendal::reports {

// The file names of the templates shipped ("Modele_tableauT1_1.ods"...).
QStringList shippedTemplates();

// Copies the shipped template `fileName` into `folder` (which ends with
// "/") unless a file of that name is there. False when the program ships no
// such template or the copy failed (nothing is then written).
bool installShippedTemplate(const QString& folder, const QString& fileName);

} // namespace quendal::reports
