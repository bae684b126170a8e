/*
 * Keeps what a patch run reports so tests can inspect it: each information text replaces the last,
 * detail lines pile up in order, and progress holds only the latest position and maximum.
 */
#pragma once

#include "shell/schema/VersionChain.h"

#include <QStringList>

namespace quendal::schema {

// A patch log kept in memory.
class RecordingPatchLog : public PatchLog {
public:
    void information(const QString& text) override { informationText = text; }
    void detail(const QString& line) override { lines.append(line); }
    void progress(int position, int maximum) override
    {
        progressPosition = position;
        progressMaximum = maximum;
    }

    QString informationText;
    QStringList lines;
    int progressPosition = 0;
    int progressMaximum = 0;
};

} // namespace quendal::schema
