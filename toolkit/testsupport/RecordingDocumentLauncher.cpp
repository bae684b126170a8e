#include "toolkit/testsupport/RecordingDocumentLauncher.h"

namespace quendal {

bool RecordingDocumentLauncher::open(const QString& path, QString* error)
{
    opened << path;
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

bool RecordingDocumentLauncher::print(const QString& path, QString* error)
{
    printed << path;
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

} // namespace quendal
