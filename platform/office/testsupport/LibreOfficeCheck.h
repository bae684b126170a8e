#pragma once

// LibreOffice reading back what the program wrote: one run of the suite
// converting a set of documents at once (values to CSV or text, or a
// re-save in the same format), for the tests that check an output the way
// a user's suite opens it.

#include "platform/office/OfficeRun.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quendal::office::check {

// The CSV export of every sheet of a spreadsheet, one file per sheet named
// "<document>-<sheet>.csv": comma separated, UTF-8, values as stored (not as
// formatted).
QString csvEverySheet();
// The plain text export of a text document, UTF-8.
QString plainText();

// Converts every document to `format` into `folder` in one run of the suite
// with the profile folder `profile` (kept by the caller for the suite's
// runs). The run's outcome.
OfficeOutcome convertAll(const QStringList& documents, const QString& format, const QString& folder,
                         const QString& profile);

// The rows of a CSV file (quoted fields, doubled quotes, line feeds inside
// quotes); empty when the file cannot be read.
QList<QStringList> readCsv(const QString& path);
// The lines of a text file without its byte order mark.
QStringList readLines(const QString& path);

} // namespace quendal::office::check
