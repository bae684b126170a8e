#pragma once

// The calculation log of a test in a folder of the test's, with a fixed
// clock; the folder can be made unwritable (a plain file in its place) and
// writable again, to see what a run does when its log cannot be written.

#include "engine/results/CalcLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

namespace quendal::testsupport {

class CalcLogFolder {
public:
    // The day files in `folder`, the sections first written in `temporary`.
    CalcLogFolder(const QString& folder, const QString& temporary, const QDateTime& now)
        : m_folder(folder)
        , m_scope(results::CalcLogSettings{[folder] { return folder + QLatin1Char('/'); },
                                           [temporary] { return temporary + QLatin1Char('/'); },
                                           [now] { return now; }})
    {
    }

    // A plain file in the folder's place: no day file can be written there.
    // False when it cannot be made.
    bool block()
    {
        QDir(m_folder).removeRecursively();
        QFile blocker(m_folder);
        return blocker.open(QIODevice::WriteOnly);
    }

    // The folder again, empty.
    bool unblock()
    {
        QFile::remove(m_folder);
        return QDir().mkpath(m_folder);
    }

private:
    QString m_folder;
    results::CalcLogSettingsScope m_scope;
};

} // namespace quendal::testsupport
