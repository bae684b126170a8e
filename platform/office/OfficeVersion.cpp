/*
 * Reports which office suites are present: Microsoft Office is always reported absent, and
 * LibreOffice is found by locating soffice and asking the package database for its version.
 */
#include "platform/office/OfficeVersion.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

namespace quendal {

int GetOfficeVersion(QString* description)
{
    // On every call the description is cleared and -1 is returned.
    if (description)
        description->clear();
    return -1;
}

QString GetLibreOfficeVersion()
{
    QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // When soffice is not on the search path, a fixed install path is tried.
    if (soffice.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice")))
        soffice = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    if (soffice.isEmpty())
        return QString();
    // The bitness comes from this program's build architecture, and any architecture name
    // containing "64" counts as 64 bits.
    const QString bits = QSysInfo::buildCpuArchitecture().contains(QLatin1String("64")) ? QStringLiteral("(64 Bits)")
                                                                                         : QStringLiteral("(32 Bits)");
    // The package database answers at once, where the suite itself takes
    // seconds to start.
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Version}"),
                                              QStringLiteral("libreoffice-core")});
    QString version;
    if (dpkg.waitForFinished(5000) && dpkg.exitCode() == 0) {
        // The first two or three dot-separated numbers are taken, so a package version such as
        // "1:7.4.7-1" gives "7.4.7".
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(\\d+\\.\\d+(\\.\\d+)?)")).match(QString::fromLatin1(dpkg.readAllStandardOutput()));
        if (m.hasMatch())
            version = m.captured(1);
    }
    // Without a version (dpkg failing or slower than 5 s), only the bitness is returned, so the
    // result is never empty once soffice is found.
    return version.isEmpty() ? bits : version + QLatin1Char(' ') + bits;
}

} // namespace quendal
