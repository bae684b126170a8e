#include "shell/core/PlantLock.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"

#include <QScopeGuard>

#include <algorithm>

namespace quendal {

namespace {

// Serialises, across workstations, the check-then-write of one plant's lock
// rows: held until the end of the transaction.
void lockPlantRows(db::Connection& c, const QString& plantCode)
{
    c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:KEY))"),
           {{QStringLiteral("KEY"), QStringLiteral("T_GEST_STEP/") + plantCode}});
}

// The advisory locks that hold workstations: keys of their own (two
// integers), apart from the one-number keys of the other advisory locks.
constexpr int kWorkstationLocks = 0x51504F53; // "QPOS"

db::Params workstationKey(const QString& workstation)
{
    return {{QStringLiteral("SPACE"), kWorkstationLocks}, {QStringLiteral("POSTE"), workstation}};
}

void warn(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

} // namespace

PlantLockResult acquirePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation)
{
    PlantLockResult result;
    db::Transaction tx(c);
    lockPlantRows(c, plantCode);
    // When a plant has several rows, this workstation's own row speaks
    // first, then an import's, then the others by name.
    db::Query q(c, QStringLiteral("SELECT NOM_POSTE,ETAT FROM T_GEST_STEP WHERE (S_ID = :S_ID)"
                                  " ORDER BY (NOM_POSTE = :POSTE) DESC, (COALESCE(ETAT, '') <> 'C') DESC, NOM_POSTE"));
    q.bind(QStringLiteral("S_ID"), plantCode).bind(QStringLiteral("POSTE"), workstation);
    q.open();
    if (!q.isEmpty()) {
        result.holder = q[QStringLiteral("NOM_POSTE")].toString();
        const QString state = q[QStringLiteral("ETAT")].toString();
        if (result.holder == workstation)
            result.opening = PlantOpening::RefusedOwnLock;
        else if (state != QLatin1String("C"))
            result.opening = PlantOpening::RefusedImport;
        else
            result.opening = PlantOpening::ReadOnly;
        tx.commit();
        return result;
    }
    result.opening = PlantOpening::ReadWrite;
    // A failed insertion: the card opens all the same, without a row to
    // remove afterwards.
    result.holdsLock = db::trySavepoint(c, [&] {
        c.exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID,NOM_POSTE) VALUES (:S_ID,:NOM_POSTE)"),
               {{QStringLiteral("S_ID"), plantCode}, {QStringLiteral("NOM_POSTE"), workstation}});
    });
    tx.commit();
    return result;
}

void releasePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation)
{
    db::trySavepoint(c, [&] {
        c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND (NOM_POSTE = :NOM_POSTE) AND (ETAT = 'C')"),
               {{QStringLiteral("S_ID"), plantCode}, {QStringLiteral("NOM_POSTE"), workstation}});
    });
}

bool startOnWorkstation(db::Connection& c, const QString& workstation)
{
    const db::Params key = workstationKey(workstation);
    bool removed = false;
    try {
        // Alone on the workstation (or the first of copies starting at
        // once): the rows left are those of copies no longer running. The
        // exclusive hold makes a copy starting meanwhile wait for its own
        // hold until the rows are gone, and keeps its rows if it already
        // runs.
        if (c.scalar(QStringLiteral("SELECT pg_try_advisory_lock(CAST(:SPACE AS integer), hashtext(:POSTE))"), key)
                .toBool()) {
            removed = db::trySavepoint(c, [&] {
                c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (NOM_POSTE = :NOM_POSTE)"),
                       {{QStringLiteral("NOM_POSTE"), workstation}});
            });
            holdWorkstation(c, workstation);
            c.scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(:SPACE AS integer), hashtext(:POSTE))"), key);
        } else {
            holdWorkstation(c, workstation);
        }
    } catch (const db::DbError&) {
        // The start goes on: the rows stay until a later start, or the
        // unlocking of every plant.
    }
    return removed;
}

void holdWorkstation(db::Connection& c, const QString& workstation)
{
    try {
        // Waits only for a copy in the middle of its start (above).
        c.scalar(QStringLiteral("SELECT pg_advisory_lock_shared(CAST(:SPACE AS integer), hashtext(:POSTE))"),
                 workstationKey(workstation));
        // A machine switched off says nothing: the server probes the
        // connection after a minute of silence and lets go of the hold
        // within two or three minutes, not after the system's two hours.
        c.scalar(QStringLiteral("SELECT set_config('tcp_keepalives_idle', '60', false),"
                                " set_config('tcp_keepalives_interval', '10', false),"
                                " set_config('tcp_keepalives_count', '6', false)"));
    } catch (const db::DbError&) {
    }
}

bool isPlantLocked(db::Connection& c, const QString& plantCode)
{
    return !c.scalar(QStringLiteral("SELECT S_ID FROM T_GEST_STEP WHERE (S_ID = :S_ID) LIMIT 1"),
                     {{QStringLiteral("S_ID"), plantCode}})
                .isNull();
}

std::optional<QString> plantLockHolder(db::Connection& c, const QString& plantCode, const QString& importingWorkstation)
{
    lockPlantRows(c, plantCode);
    const QVariant holder =
        c.scalar(QStringLiteral("SELECT NOM_POSTE FROM T_GEST_STEP WHERE (S_ID = :S_ID)"
                                " AND NOT (:OWN AND COALESCE(NOM_POSTE = :POSTE, FALSE) AND COALESCE(ETAT, '') = 'I')"
                                " ORDER BY NOM_POSTE LIMIT 1"),
                 {{QStringLiteral("S_ID"), plantCode},
                  {QStringLiteral("OWN"), !importingWorkstation.isEmpty()},
                  {QStringLiteral("POSTE"), importingWorkstation}});
    if (holder.isNull())
        return std::nullopt;
    return holder.toString();
}

PlantCardLock::PlantCardLock(db::Connection& c, const QString& plantCode, const QString& workstation)
    : m_connection(c)
    , m_plantCode(plantCode)
    , m_workstation(workstation)
    , m_result(acquirePlantLock(c, plantCode, workstation))
{
}

PlantCardLock::~PlantCardLock()
{
    try {
        release();
    } catch (...) {
        // Nothing may leave a destructor; the row then stays until this
        // workstation's next start, as after a stop with a card open.
    }
}

void PlantCardLock::release()
{
    if (!m_result.holdsLock)
        return;
    m_result.holdsLock = false;
    releasePlantLock(m_connection, m_plantCode, m_workstation);
}

std::optional<QString> lockPlantsForImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation)
{
    QStringList codes;
    for (const QString& code : plantCodes)
        if (!codes.contains(code))
            codes.append(code);
    QStringList ordered = codes;
    std::sort(ordered.begin(), ordered.end()); // one order for every workstation: no deadlock

    db::Transaction tx(c);
    for (const QString& code : ordered)
        lockPlantRows(c, code);
    for (const QString& code : codes) {
        const qint64 nb = c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_GEST_STEP WHERE (S_ID = :S_ID)"),
                                   {{QStringLiteral("S_ID"), code}})
                              .toLongLong();
        if (nb == 0)
            continue;
        // A code that names no plant yet (one an import is creating) is
        // named by itself, with its holder all the same.
        db::Query q(c, QStringLiteral("SELECT B.S_ID,B.S_NOM,A.NOM_POSTE FROM T_GEST_STEP A"
                                      " LEFT JOIN T_STEP B ON (B.S_ID = A.S_ID) WHERE (A.S_ID = :S_ID) ORDER BY A.NOM_POSTE"));
        q.bind(QStringLiteral("S_ID"), code);
        q.open();
        const QString name =
            q.isEmpty() || q[QStringLiteral("S_ID")].isNull() ? code : q[QStringLiteral("S_NOM")].toString();
        const QString holder = q.isEmpty() ? QString() : q[QStringLiteral("NOM_POSTE")].toString();
        return QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP %1. "
                              "Elle est actuellement utilisée par le poste %2. L'importation n'est donc pas possible.")
            .arg(name, holder);
    }
    for (const QString& code : codes)
        c.exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID,NOM_POSTE,ETAT) VALUES (:S_ID,:NOM_POSTE,:ETAT)"),
               {{QStringLiteral("S_ID"), code},
                {QStringLiteral("NOM_POSTE"), workstation},
                {QStringLiteral("ETAT"), QStringLiteral("I")}});
    tx.commit();
    return std::nullopt;
}

void unlockImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation)
{
    // No other import holds these plants: lockPlantsForImport refused any
    // plant with a row, this workstation's own included.
    db::trySavepoint(c, [&] {
        for (const QString& code : plantCodes)
            c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND (NOM_POSTE = :NOM_POSTE) AND (ETAT = 'I')"),
                   {{QStringLiteral("S_ID"), code}, {QStringLiteral("NOM_POSTE"), workstation}});
    });
}

void ShowStation(const QString& aStation, int Page, const std::function<void(const QString&, int)>& openCard,
                 const std::function<void(const QString&)>& reopenList)
{
    db::Connection& c = dataConnection();
    Globals& g = globals();
    if (c.scalar(QStringLiteral("SELECT S_ID FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), aStation}})
            .isNull()) {
        if (reopenList)
            reopenList(QString());
        return;
    }
    // The lock this opening takes goes with the guard, and administrator
    // mode comes back, however the card ends.
    PlantCardLock cardLock(c, aStation, _GetComputerName());
    const auto restoreAdmin = qScopeGuard([&g] {
        if (g.AdministratorMode)
            g._Admin = true;
    });
    const PlantLockResult& lock = cardLock.result();
    bool open = true;
    switch (lock.opening) {
    case PlantOpening::RefusedOwnLock:
        warn(QStringLiteral("Cette station d'épuration est déjà ouverte sur le même poste de travail."));
        g._Admin2 = false;
        open = false;
        break;
    case PlantOpening::RefusedImport:
        warn(QStringLiteral("Cette station d'épuration est verrouillée pour l'instant car elle est en train d'être "
                            "importée. Veuillez réessayer plus tard."));
        g._Admin2 = false;
        open = false;
        break;
    case PlantOpening::ReadOnly:
        warn(QStringLiteral("Cette station d'épuration est déjà ouverte sur un autre poste de travail %1, elle sera "
                            "ouverte en lecture seule.")
                 .arg(lock.holder));
        g._Admin2 = false;
        g._Admin = false;
        break;
    case PlantOpening::ReadWrite: g._Admin2 = true; break;
    }
    if (open) {
        if (openCard)
            openCard(aStation, Page);
        if (reopenList)
            reopenList(aStation);
    }
    cardLock.release();
}

void unlockAllPlants(const std::function<bool()>& accessGranted)
{
    if (accessGranted && !accessGranted())
        return;
    if (!ui::prompts().confirm(QStringLiteral("Débloquer toutes les stations ?")))
        return;
    db::Connection& c = dataConnection();
    db::trySavepoint(c, [&] { c.exec(QStringLiteral("DELETE FROM T_GEST_STEP")); });
    ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Déblocage terminé."));
}

} // namespace quendal
