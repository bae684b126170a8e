#pragma once

// The column layouts of the consultation window's grids, as the user left
// them, one file per grid ("AS_List_MB.dat"...) in the user's configuration
// folder. A file is replaced whole or not at all; a missing or unreadable
// file leaves the grid with its design columns.

#include <QString>

#include <functional>
#include <optional>

namespace quendal::consultation {

// Where the files go: the program keeps the user's configuration folder;
// tests point it at a folder of their own.
std::function<QString()>& layoutFolder();

// The layout text of a file, nothing when it is missing or unreadable.
std::optional<QString> readLayout(const QString& fileName);
// Writes it whole; false (the former file kept) when it cannot.
bool writeLayout(const QString& fileName, const QString& layout);

} // namespace quendal::consultation
