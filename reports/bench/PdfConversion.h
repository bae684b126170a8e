#pragma once

// What the reports' benchmark drivers time as their floor: LibreOffice
// converting a document to PDF, as the reports have it done. Header only.

#include "platform/office/OfficeRun.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace quendal::reportsbench {

// The milliseconds LibreOffice took to convert `file` to PDF into `folder`;
// `ok` false (the reason on the error output) when it failed.
inline double convertToPdf(const QString& file, const QString& folder, bool* ok)
{
    QElapsedTimer t;
    t.start();
    office::OfficeRun run(office::OfficeJob::convert(file, QStringLiteral("pdf"), folder));
    run.start();
    run.wait();
    *ok = run.outcome().ok();
    if (!*ok)
        std::fprintf(stderr, "conversion : %s\n", qPrintable(run.outcome().message));
    return t.nsecsElapsed() / 1e6;
}

} // namespace quendal::reportsbench
