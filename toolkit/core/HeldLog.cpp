/*
 * Wraps a HeldFile so that every begin or write first claims the log. The lines are then turned
 * into UTF-8 bytes, each ended by CR LF. begin opens the run's block with startBlock, and write
 * calls append. Any failure is thrown through fail with the log's native path.
 */
#include "toolkit/core/HeldLog.h"

#include "toolkit/core/TextFile.h"

#include <QDir>

namespace quendal {

namespace {

QByteArray bytesOf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

HeldLog::HeldLog(const QString& usual, const QString& failure)
    : m_usual(usual)
    , m_path(usual)
    , m_failure(failure)
{
}

void HeldLog::fail(const QString& reason) const
{
    // Before anything has been claimed, the HeldFile has no path, and the message names m_path
    // instead.
    const QString& file = m_file.path().isEmpty() ? m_path : m_file.path();
    throw FileError(m_failure.arg(QDir::toNativeSeparators(file), reason));
}

void HeldLog::claim()
{
    if (m_file.isHeld())
        return;
    // Taken again after a release, it is the log this run took first; only
    // an import lets go of its log and writes again.
    const system::HeldFile::Claim got = m_claimed ? m_file.claim(m_path) : m_file.claimOrApart(m_usual);
    // Failed reports the file's own error text. The other outcome that is not Held means another
    // run is writing the log.
    if (got != system::HeldFile::Claim::Held)
        fail(got == system::HeldFile::Claim::Failed ? m_file.errorString()
                                                    : QStringLiteral("une autre importation l'écrit"));
    // m_path becomes the file actually taken, which can be a log apart from the usual one. apart()
    // compares against it.
    m_path = m_file.path();
    m_claimed = true;
}

void HeldLog::append(const QStringList& lines, bool first)
{
    claim();
    const QByteArray bytes = bytesOf(lines);
    if (!(first ? m_file.startBlock(bytes) : m_file.append(bytes)))
        fail(m_file.errorString());
}

void HeldLog::begin(const QStringList& lines)
{
    append(lines, true);
}

void HeldLog::write(const QString& line)
{
    append({line}, false);
}

void HeldLog::write(const QStringList& lines)
{
    append(lines, false);
}

} // namespace quendal
