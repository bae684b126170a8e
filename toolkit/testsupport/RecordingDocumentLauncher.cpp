#include "toolkit/testsupport/RecordingDocumentLauncher.h"

namespace quendal {

bool RecordingDocumentLauncher::open(const QString& path, QString* error)
{
    opened << path;
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

office::OfficeJob RecordingDocumentLauncher::printJob(const QString& path)
{
    printed << path;
    office::OfficeJob job;
    job.program = QStringLiteral("/bin/sh");
    job.ownProfile = false;
    // The reason, when there is one, is what the "suite" says as it fails.
    job.arguments = failure.isEmpty()
                        ? QStringList{QStringLiteral("-c"), QStringLiteral("exit 0")}
                        : QStringList{QStringLiteral("-c"), QStringLiteral("printf '%s' \"$0\" >&2; exit 1"), failure};
    return job;
}

} // namespace quendal
