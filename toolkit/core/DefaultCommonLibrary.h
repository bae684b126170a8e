#pragma once

// Free routines used throughout the program: rounding, the splitting of a
// SELECT statement, dataset helpers, file and folder helpers, the program's
// version and the merging of text files that builds the calculation log.

#include "toolkit/core/TextFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quendal {

namespace db {
class Dataset;
}

// X rounded to N decimals: the scale 10^N is taken in single precision, the
// product X * scale is rounded to the nearest integer, ties to even, and
// divided back. 0.125 gives 0.12, 2.675 gives 2.68, 1.005 gives 1.0.
double Arrondi(double X, int N);

// Number of decimals (0 or more) that shows X with NS significant digits.
int GetNbDecim(double X, int NS);

// Appends to `list` four lines cut from a SELECT text: the select list, the
// FROM clause, the WHERE clause and the ORDER BY clause (each framed by
// blanks; the last two empty when absent). Keywords are found at their first
// occurrence anywhere in the upper-cased text. Callers pass an empty list.
void GetSQL(const QString& sql, QStringList& list);

// Upper-cased name of the first field whose display label is exactly `label`;
// empty when none.
QString GetFieldName(const db::Dataset& dataset, const QString& label);

// True when a file can be written in the folder of `path` and `path` itself
// is not write-protected. On false, beeps and shows a warning.
bool CanWriteOnDirectory(const QString& path);

// Closes the dataset and opens it again. An error while opening is swallowed:
// the dataset is then closed. The cursor is on the first row afterwards.
void RefreshUniDataSet(db::Dataset& dataset);
inline void RefreshVirtDataSet(db::Dataset& dataset)
{
    RefreshUniDataSet(dataset);
}

// Appends the path delimiter "/" unless the path ends with one; an empty
// path becomes "/". Returns the path.
QString& AddFinalSlash(QString& path);

// Reads the file version carried by a program file of this system. False when
// the file carries none.
bool ReadVersionInfo(const QString& path, std::uint16_t* major = nullptr, std::uint16_t* minor = nullptr,
                     std::uint16_t* release = nullptr, std::uint16_t* build = nullptr);
// "major.minor.release.build", or "0.0.0.0" when the file carries no version.
QString GetVersionExeName(const QString& path);
// The version of the running program.
QString GetVersionExe();

// The user's temporary folder, ending with "/".
QString _GetWindowsTemp();

// Copies a file, replacing the target; false on failure.
bool _CopyFile(const QString& source, const QString& target);

// The text with each of \ / : * ? " < > | [ ] replaced by "_".
QString ReplaceSpecialInFilename(const QString& text);

// When File2 exists, rewrites File1 as the lines of File2 followed by the
// former lines of File1 (created when missing), in File2's encoding, under
// the lock of File1's folder: two runs putting their lines on top of one
// file at once both keep theirs. Raises FileError when a file cannot be
// read or written.
void ConcatFile(const QString& File1, const QString& File2);

} // namespace quendal
