#pragma once

// Small services shared by the windows and computations: working folders,
// the SIRET check, the correction of a typed date, file helpers.

#include <QDate>
#include <QString>

namespace quendal {

// The Luhn check of a SIRET number: true for an empty or blank text; false as
// soon as a character is not a digit.
bool Luhn_Verif(const QString& Numero);

// The folder stored in C_CHEMIN under `PathType` when it exists on disk, else
// `DefaultPath`; the result is created when missing. Never fails.
QString GetaPath(const QString& DefaultPath, const QString& PathType);

// Working folders, each ending with "/" and created when missing.
QString GetEtatPath();      // reports, one folder per plant
QString GetJournauxPath();  // logs
QString GetModelePath();    // report templates
QString GetPdfPath();       // reference documents
QString GetExportPath();    // SANDRE exchange files written
QString GetXSDPath();       // SANDRE schema and rule files
QString GetEDILABOPath();   // laboratory exchange schema and rule files

// The text a date edit keeps when it is left: empty stays empty; a year
// "2024" becomes "01/01/2024"; a date is rewritten "dd/MM/yyyy"; anything
// unreadable or outside 1900..2100 becomes the first of January of `today`'s
// year.
QString CorrectDateText(const QString& text, const QDate& today = QDate::currentDate());

// Sets or clears the write protection of an existing file.
void SetReadOnly(const QString& Filename, bool bReadOnly);

// Opens the file with the desktop's associated program; the outcome is not
// checked.
void ShellOpen(const QString& aFilename, const QString& Param = {});

// True when another program holds the file: an exclusive lock cannot be
// taken on it, it cannot be opened for writing, or an office suite's lock
// file stands beside it. A missing file is not in use.
bool IsFileInUseSilent(const QString& FileName);
// The same test; when in use, beeps and shows `ErrorMessage` as a warning.
bool IsFileInUse(const QString& FileName, const QString& ErrorMessage);

// The decimal separator of the program's number formatting (French).
QString SeparateurDecimal();

} // namespace quendal
