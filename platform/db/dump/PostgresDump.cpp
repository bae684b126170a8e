/*
 * Ties the dump writer and restorer to a connection and to files. A backup runs writeDump inside a
 * read-only repeatable-read transaction it opens itself, unless the caller already has one open,
 * and turns database errors into DumpError. The file form writes through a SaveFile that is
 * committed only after the whole dump succeeds. A restore hands the device, its name and the
 * restore handler to restoreDump, then copies its totals into Stats.
 */
#include "platform/db/dump/PostgresDump.h"

#include "platform/db/dump/DumpRestorer.h"
#include "platform/db/dump/DumpWriter.h"

#include "platform/system/SaveFile.h"

#include <QFile>

namespace quendal::db {

PostgresDump::Stats PostgresDump::backup(QIODevice& out)
{
    try {
        // One snapshot for every table; other workstations go on working.
        const bool own = !m_connection.inTransaction();
        if (own)
            m_connection.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        try {
            const dump::WriterResult written = dump::writeDump(m_connection, out, {m_onBackup, m_orderRows});
            if (own)
                m_connection.exec(QStringLiteral("COMMIT"));
            Stats stats;
            stats.tables = int(written.totals.tables);
            stats.rows = written.totals.rows;
            stats.bytes = written.bytes;
            return stats;
        } catch (...) {
            if (own) {
                try {
                    m_connection.exec(QStringLiteral("ROLLBACK"));
                } catch (const DbError&) {
                }
            }
            throw;
        }
    } catch (const DbError& e) {
        throw DumpError(e.message());
    }
}

PostgresDump::Stats PostgresDump::backup(const QString& fileName)
{
    // Written beside the file and put in its place only once whole.
    system::SaveFile file(fileName);
    if (!file.open())
        throw DumpError(QStringLiteral("Le fichier %1 ne peut pas être créé : %2").arg(fileName, file.errorString()));
    // If this throws, commit is never reached, so the file in place stays as it was.
    const Stats stats = backup(static_cast<QIODevice&>(file));
    if (!file.commit())
        throw DumpError(QStringLiteral("Écriture impossible : %1").arg(file.errorString()));
    return stats;
}

PostgresDump::Stats PostgresDump::restore(QIODevice& in, const QString& name)
{
    const dump::RestoreResult r = dump::restoreDump(m_connection, in, name, m_onRestore);
    Stats stats;
    stats.tables = int(r.totals.tables);
    stats.rows = r.totals.rows;
    stats.statements = r.statements;
    stats.bytes = r.bytes;
    return stats;
}

PostgresDump::Stats PostgresDump::restore(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DumpError(QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(fileName, file.errorString()));
    return restore(file, fileName);
}

} // namespace quendal::db
