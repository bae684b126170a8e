#pragma once

// The older Access database (".mdb", Jet 3 or Jet 4) read through libmdb.

#include "platform/mdb/TableSource.h"

#include <QString>

#include <memory>

namespace quendal::mdb {

// Opens the file read-only. Raises SourceError when it is missing or is not
// an Access database.
std::unique_ptr<TableSource> openMdbFile(const QString& path);

} // namespace quendal::mdb
