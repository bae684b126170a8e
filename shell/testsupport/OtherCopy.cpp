/*
 * Stands in for a second program copy: its own connection inserts plant lock rows carrying the key
 * holdCopy gives it, and end() closes that connection, then polls pg_stat_activity until the
 * server session is gone.
 */
#include "shell/testsupport/OtherCopy.h"

#include "shell/core/PlantLock.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace quendal::testsupport {

OtherCopy::OtherCopy(const db::ConnectionParams& params) : m_connection(params)
{
    m_connection.open();
}

void OtherCopy::lock(const QString& plant, const QString& workstation, const QString& state)
{
    m_connection.exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID,NOM_POSTE,ETAT,CLE_COPIE) VALUES (:S,:P,:E,:K)"),
                      {{QStringLiteral("S"), plant},
                       {QStringLiteral("P"), workstation},
                       {QStringLiteral("E"), state},
                       {QStringLiteral("K"), holdCopy(m_connection)}});
}

void OtherCopy::end()
{
    // The server pid of this session, read before closing, is what the watcher waits to see
    // disappear.
    const int pid = m_connection.backendPid();
    const db::ConnectionParams params = m_connection.params();
    m_connection.close();
    // The server ends the session shortly after the connection closes.
    db::Connection watcher(params);
    watcher.open();
    // At most 500 checks 10 ms apart, about five seconds, before the exception below.
    for (int tries = 0; tries < 500; ++tries) {
        if (watcher.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :PID"), {{QStringLiteral("PID"), pid}})
                .toInt()
            == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the ended copy's session stays on the server");
}

} // namespace quendal::testsupport
