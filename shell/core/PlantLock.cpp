#include "shell/core/PlantLock.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace quendal {

namespace {

// Serialises, across workstations, the check-then-write of one plant's lock
// rows: held until the end of the transaction.
void lockPlantRows(db::Connection& c, const QString& plantCode)
{
    c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:KEY))"),
           {{QStringLiteral("KEY"), QStringLiteral("T_GEST_STEP/") + plantCode}});
}

// The advisory locks that running copies hold on their keys: keys of their
// own (two integers, this one first), apart from the one-number keys of the
// other advisory locks.
constexpr int kCopyLocks = 0x51434F50; // "QCOP"

// The keys of the copies running on this database.
const QString kRunningCopies = QStringLiteral(
    "SELECT objid FROM pg_locks WHERE (locktype = 'advisory') AND (classid = CAST(:SPACE AS oid)) AND (objsubid = 2)"
    " AND granted AND (database = (SELECT oid FROM pg_database WHERE datname = current_database()))");

// The condition of a lock row written by a copy still running; a row that
// names no copy is not.
QString live()
{
    return QStringLiteral("COALESCE(CAST(CLE_COPIE AS oid) IN (%1), FALSE)").arg(kRunningCopies);
}

db::Params withSpace(db::Params params)
{
    params.insert(QStringLiteral("SPACE"), kCopyLocks);
    return params;
}

// The key this connection's copy holds; 0 when it holds none.
int heldCopy(db::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT CAST(MIN(objid) AS bigint) FROM pg_locks WHERE (locktype = 'advisory')"
                                   " AND (classid = CAST(:SPACE AS oid)) AND (objsubid = 2) AND granted"
                                   " AND (pid = pg_backend_pid())"),
                    withSpace({}))
        .toInt();
}

// Removes the plant's rows whose copies no longer run.
qint64 removeDeadRows(db::Connection& c, const QString& plantCode)
{
    return c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND NOT %1").arg(live()),
                  withSpace({{QStringLiteral("S_ID"), plantCode}}));
}

void warn(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

} // namespace

int holdCopy(db::Connection& c, int wanted)
{
    if (const int held = heldCopy(c))
        return held;
    const auto take = [&c](int key) {
        return c.scalar(QStringLiteral("SELECT pg_try_advisory_lock(CAST(:SPACE AS integer), CAST(:KEY AS integer))"),
                        withSpace({{QStringLiteral("KEY"), key}}))
            .toBool();
    };
    int key = 0;
    // The key wanted is the one of this copy's former connection, which the
    // server lets go of shortly after the connection closed.
    for (int tries = 0; wanted > 0 && key == 0 && tries < 150; ++tries) {
        if (take(wanted))
            key = wanted;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A key another running copy holds is refused by the server: the next
    // one is drawn. Keys are drawn at random rather than counted, so that
    // the rows of a copy that died do not meet a new copy's key.
    for (int attempt = 0; key == 0 && attempt < 32; ++attempt) {
        const int drawn = int(QRandomGenerator::global()->bounded(1, std::numeric_limits<int>::max()));
        if (take(drawn))
            key = drawn;
    }
    if (key == 0)
        throw db::DbError(QStringLiteral("Impossible d'obtenir une clé de verrouillage pour cette copie du programme."));
    // A machine switched off says nothing: the server probes the connection
    // after a minute of silence and lets go of the key within two or three
    // minutes, not after the system's two hours. Best effort: ignored over a
    // Unix socket.
    db::trySavepoint(c, [&] {
        c.scalar(QStringLiteral("SELECT set_config('tcp_keepalives_idle', '60', false),"
                                " set_config('tcp_keepalives_interval', '10', false),"
                                " set_config('tcp_keepalives_count', '6', false)"));
    });
    return key;
}

PlantLockResult acquirePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation)
{
    PlantLockResult result;
    // Before the transaction: the key outlives it whatever its end.
    const int copy = holdCopy(c);
    db::Transaction tx(c);
    lockPlantRows(c, plantCode);
    removeDeadRows(c, plantCode);
    // When a plant has several rows, this workstation's own rows speak
    // first, an import's before a card's, then the others by name.
    db::Query q(c, QStringLiteral("SELECT NOM_POSTE,ETAT FROM T_GEST_STEP WHERE (S_ID = :S_ID)"
                                  " ORDER BY (NOM_POSTE = :POSTE) DESC, (COALESCE(ETAT, '') <> 'C') DESC, NOM_POSTE"));
    q.bind(QStringLiteral("S_ID"), plantCode).bind(QStringLiteral("POSTE"), workstation);
    q.open();
    if (!q.isEmpty()) {
        result.holder = q[QStringLiteral("NOM_POSTE")].toString();
        const QString state = q[QStringLiteral("ETAT")].toString();
        // An import says so, even one of another copy of this workstation.
        if (state != QLatin1String("C"))
            result.opening = PlantOpening::RefusedImport;
        else if (result.holder == workstation)
            result.opening = PlantOpening::RefusedOwnLock;
        else
            result.opening = PlantOpening::ReadOnly;
        tx.commit();
        return result;
    }
    result.opening = PlantOpening::ReadWrite;
    // A failed insertion: the card opens all the same, without a row to
    // remove afterwards.
    result.holdsLock = db::trySavepoint(c, [&] {
        c.exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID,NOM_POSTE,CLE_COPIE) VALUES (:S_ID,:NOM_POSTE,:CLE_COPIE)"),
               {{QStringLiteral("S_ID"), plantCode},
                {QStringLiteral("NOM_POSTE"), workstation},
                {QStringLiteral("CLE_COPIE"), copy}});
    });
    tx.commit();
    return result;
}

void releasePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation)
{
    db::trySavepoint(c, [&] {
        c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND (NOM_POSTE = :NOM_POSTE) AND (ETAT = 'C')"
                              " AND (CLE_COPIE = :CLE_COPIE)"),
               {{QStringLiteral("S_ID"), plantCode},
                {QStringLiteral("NOM_POSTE"), workstation},
                {QStringLiteral("CLE_COPIE"), heldCopy(c)}});
    });
}

bool startOnWorkstation(db::Connection& c, const QString& workstation)
{
    try {
        holdCopy(c);
        // Two starts at once: the second waits on the rows the first
        // deletes, then finds them gone.
        qint64 removed = 0;
        db::trySavepoint(c, [&] {
            removed = c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (NOM_POSTE = :NOM_POSTE) AND NOT %1").arg(live()),
                             withSpace({{QStringLiteral("NOM_POSTE"), workstation}}));
        });
        return removed > 0;
    } catch (const db::DbError&) {
        // The start goes on: the rows lock nothing once their copies are gone.
        return false;
    }
}

bool isPlantLocked(db::Connection& c, const QString& plantCode)
{
    return !c.scalar(QStringLiteral("SELECT S_ID FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND %1 LIMIT 1").arg(live()),
                     withSpace({{QStringLiteral("S_ID"), plantCode}}))
                .isNull();
}

std::optional<QString> plantLockHolder(db::Connection& c, const QString& plantCode, const QString& importingWorkstation)
{
    lockPlantRows(c, plantCode);
    const int own = importingWorkstation.isEmpty() ? 0 : heldCopy(c);
    const QVariant holder = c.scalar(
        QStringLiteral("SELECT NOM_POSTE FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND %1"
                       " AND NOT (:OWN AND COALESCE(NOM_POSTE = :POSTE, FALSE) AND COALESCE(ETAT, '') = 'I'"
                       " AND COALESCE(CLE_COPIE = :CLE_COPIE, FALSE))"
                       " ORDER BY NOM_POSTE LIMIT 1")
            .arg(live()),
        withSpace({{QStringLiteral("S_ID"), plantCode},
                   {QStringLiteral("OWN"), own != 0},
                   {QStringLiteral("POSTE"), importingWorkstation},
                   {QStringLiteral("CLE_COPIE"), own}}));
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
        // Nothing may leave a destructor; the row then locks nothing once
        // this copy is gone, as after a stop with a card open.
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

    const int copy = codes.isEmpty() ? 0 : holdCopy(c);
    db::Transaction tx(c);
    for (const QString& code : ordered) {
        lockPlantRows(c, code);
        removeDeadRows(c, code);
    }
    for (const QString& code : codes) {
        const qint64 nb = c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_GEST_STEP WHERE (S_ID = :S_ID)"),
                                   {{QStringLiteral("S_ID"), code}})
                              .toLongLong();
        if (nb == 0)
            continue;
        // A code that names no plant yet (one an import is creating) is
        // named by itself, with its holder all the same.
        db::Query q(c, QStringLiteral("SELECT B.S_ID,B.S_NOM,A.NOM_POSTE,A.ETAT FROM T_GEST_STEP A"
                                      " LEFT JOIN T_STEP B ON (B.S_ID = A.S_ID) WHERE (A.S_ID = :S_ID)"
                                      " ORDER BY A.NOM_POSTE,A.ETAT"));
        q.bind(QStringLiteral("S_ID"), code);
        q.open();
        const QString name =
            q.isEmpty() || q[QStringLiteral("S_ID")].isNull() ? code : q[QStringLiteral("S_NOM")].toString();
        const QString holder = q.isEmpty() ? QString() : q[QStringLiteral("NOM_POSTE")].toString();
        const bool imported = !q.isEmpty() && q[QStringLiteral("ETAT")].toString() != QLatin1String("C");
        // The rows of copies no longer running go all the same.
        tx.commit();
        // An import holds it, or a card: said as such, and of this
        // workstation as "ce poste" (another copy of the program running on
        // it).
        const bool here = holder == workstation;
        const QString use = !imported ? (here ? QStringLiteral("utilisée sur ce poste")
                                              : QStringLiteral("utilisée par le poste %1").arg(holder))
                                      : (here ? QStringLiteral("en cours d'importation sur ce poste")
                                              : QStringLiteral("en cours d'importation sur le poste %1").arg(holder));
        return QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP %1. "
                              "Elle est actuellement %2. L'importation n'est donc pas possible.")
            .arg(name, use);
    }
    for (const QString& code : codes)
        c.exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID,NOM_POSTE,ETAT,CLE_COPIE) VALUES (:S_ID,:NOM_POSTE,:ETAT,:CLE_COPIE)"),
               {{QStringLiteral("S_ID"), code},
                {QStringLiteral("NOM_POSTE"), workstation},
                {QStringLiteral("ETAT"), QStringLiteral("I")},
                {QStringLiteral("CLE_COPIE"), copy}});
    tx.commit();
    return std::nullopt;
}

std::optional<QString> workstationHoldingLock(db::Connection& c, qint64 key)
{
    // A one-number key is split in two halves; the copy's key is held by
    // the same server process, and the copy's rows carry it.
    const QVariant holder = c.scalar(
        QStringLiteral("SELECT G.NOM_POSTE FROM pg_locks L"
                       " JOIN pg_locks K ON (K.pid = L.pid) AND (K.locktype = 'advisory') AND (K.classid = CAST(:SPACE AS oid))"
                       " AND (K.objsubid = 2) AND K.granted"
                       " JOIN T_GEST_STEP G ON (G.CLE_COPIE = CAST(K.objid AS bigint))"
                       " WHERE (L.locktype = 'advisory') AND (L.objsubid = 1) AND L.granted"
                       " AND (L.classid = CAST(:HIGH AS oid)) AND (L.objid = CAST(:LOW AS oid))"
                       " AND (L.database = (SELECT oid FROM pg_database WHERE datname = current_database()))"
                       " AND (G.NOM_POSTE IS NOT NULL)"
                       " ORDER BY G.NOM_POSTE LIMIT 1"),
        withSpace({{QStringLiteral("HIGH"), qint64(quint64(key) >> 32)},
                   {QStringLiteral("LOW"), qint64(quint64(key) & 0xFFFFFFFFu)}}));
    if (holder.isNull())
        return std::nullopt;
    return holder.toString();
}

void unlockImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation)
{
    db::trySavepoint(c, [&] {
        const int copy = heldCopy(c);
        for (const QString& code : plantCodes)
            c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND (NOM_POSTE = :NOM_POSTE) AND (ETAT = 'I')"
                                  " AND (CLE_COPIE = :CLE_COPIE)"),
                   {{QStringLiteral("S_ID"), code},
                    {QStringLiteral("NOM_POSTE"), workstation},
                    {QStringLiteral("CLE_COPIE"), copy}});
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

namespace {

// A live lock row, as the unlocking names it and then removes it. The row
// itself is known by the transaction that wrote it with its values: a row
// its copy removes and writes again while the question is up has the same
// values but another writer, and was never named; a rewrite of the table
// (VACUUM FULL, CLUSTER) moves a row but keeps its writer.
struct LiveRow {
    QString plant;
    QString name;
    QString workstation;
    QString state;
    QVariant copy;  // CLE_COPIE
    QString writer; // xmin
};

// The condition that finds a named row, and its parameters.
const QString kNamedRow = QStringLiteral("(xmin = CAST(:WRITER AS xid)) AND (S_ID = :S_ID) AND (NOM_POSTE = :NOM_POSTE)"
                                         " AND (ETAT IS NOT DISTINCT FROM :ETAT) AND (CLE_COPIE = :CLE_COPIE)");

db::Params namedRow(const LiveRow& r)
{
    return withSpace({{QStringLiteral("WRITER"), r.writer},
                      {QStringLiteral("S_ID"), r.plant},
                      {QStringLiteral("NOM_POSTE"), r.workstation},
                      {QStringLiteral("ETAT"), r.state.isNull() ? db::nullOf(db::FieldType::Text) : QVariant(r.state)},
                      {QStringLiteral("CLE_COPIE"), r.copy}});
}

QList<LiveRow> liveRows(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT A.S_ID,B.S_NOM,A.NOM_POSTE,A.ETAT,A.CLE_COPIE,"
                                  "CAST(A.xmin AS text) AS WRITER FROM T_GEST_STEP A"
                                  " LEFT JOIN T_STEP B ON (B.S_ID = A.S_ID) WHERE %1"
                                  " ORDER BY A.S_ID,A.NOM_POSTE,A.ETAT")
                       .arg(live()));
    q.bind(QStringLiteral("SPACE"), kCopyLocks);
    q.open();
    QList<LiveRow> rows;
    for (; !q.eof(); q.next())
        rows.append(LiveRow{q[QStringLiteral("S_ID")].toString(), q[QStringLiteral("S_NOM")].toString(),
                            q[QStringLiteral("NOM_POSTE")].toString(), q[QStringLiteral("ETAT")].toString(),
                            q[QStringLiteral("CLE_COPIE")].value(), q[QStringLiteral("WRITER")].toString()});
    return rows;
}

// "- <plant> <name> : fiche ouverte sur le poste X", or "importation en
// cours".
QString rowLine(const LiveRow& r)
{
    const QString plant = r.name.isEmpty() ? r.plant : r.plant + QLatin1Char(' ') + r.name;
    return r.state == QLatin1String("C") ? QStringLiteral("- %1 : fiche ouverte sur le poste %2").arg(plant, r.workstation)
                                         : QStringLiteral("- %1 : importation en cours sur le poste %2").arg(plant, r.workstation);
}

// The question of the unlocking when copies still running hold plants.
QString unlockQuestion(const QList<LiveRow>& rows)
{
    constexpr int kShown = 10;
    QStringList lines;
    bool cards = false;
    bool imports = false;
    for (const LiveRow& r : rows)
        (r.state == QLatin1String("C") ? cards : imports) = true;
    for (int i = 0; i < rows.size() && i < kShown; ++i)
        lines << rowLine(rows.at(i));
    if (rows.size() > kShown)
        lines << QStringLiteral("- et %1 autre(s)").arg(rows.size() - kShown);
    // What goes on once they are freed: the cards listed, the imports
    // listed, or both.
    const QString goesOn = cards && imports ? QStringLiteral("ces fiches restent ouvertes et ces importations se poursuivent")
                           : cards          ? QStringLiteral("ces fiches restent ouvertes")
                                            : QStringLiteral("ces importations se poursuivent");
    return QStringLiteral("Débloquer toutes les stations ?\n\n"
                          "Ces stations sont utilisées par un programme toujours en cours sur un poste :\n%1\n\n"
                          "Si vous les débloquez, %2 : "
                          "les stations pourront alors être ouvertes en modification sur un autre poste et modifiées "
                          "deux fois, les dernières modifications enregistrées remplaçant les autres.\n\n"
                          "Oui : les débloquer aussi. Non : les laisser verrouillées.")
        .arg(lines.join(QLatin1Char('\n')), goesOn);
}

} // namespace

void unlockAllPlants(const std::function<bool()>& accessGranted)
{
    if (accessGranted && !accessGranted())
        return;
    db::Connection& c = dataConnection();
    const auto removeDead = [&c] {
        c.exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE NOT %1").arg(live()), withSpace({}));
    };
    // The rows of copies no longer running lock nothing: they go unasked.
    db::trySavepoint(c, removeDead);
    const QList<LiveRow> rows = liveRows(c);
    if (!ui::prompts().confirm(rows.isEmpty() ? QStringLiteral("Débloquer toutes les stations ?") : unlockQuestion(rows)))
        return;
    // The very rows named, and those whose copies have ended since; a row
    // written meanwhile was not named, and stays, even one of the same
    // plant, workstation, state and copy. A named row found is freed by
    // this unlocking, whether its copy still ran or ended during the
    // question; one not found was freed by its copy itself.
    qint64 freed = 0;
    qint64 ended = 0; // of those freed, the rows whose copies had ended
    QString error;
    const bool done = db::trySavepoint(
        c,
        [&] {
            for (const LiveRow& r : rows) {
                // Nothing when the row is gone; else whether its copy still ran.
                const QVariant running = c.scalar(
                    QStringLiteral("DELETE FROM T_GEST_STEP WHERE %1 RETURNING %2").arg(kNamedRow, live()), namedRow(r));
                if (running.isNull())
                    continue;
                ++freed;
                if (!running.toBool())
                    ++ended;
            }
            removeDead();
        },
        &error);
    if (!done) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("Le déblocage a échoué : aucune station n'a été débloquée.\n\n%1").arg(error));
        return;
    }
    // What the unlocking leaves held of what it named: a named row still
    // there, or the same plant held again the same way while the question
    // was up.
    QStringList held;
    QString checkError;
    const bool checked = rows.isEmpty() || db::trySavepoint(
        c,
        [&] {
            for (const LiveRow& r : rows) {
                // Nothing when the plant is no longer held that way; else
                // whether the holding row is the very row named.
                const QVariant same = c.scalar(
                    QStringLiteral("SELECT BOOL_OR(%1) FROM T_GEST_STEP WHERE (S_ID = :S_ID) AND (NOM_POSTE = :NOM_POSTE)"
                                   " AND (ETAT IS NOT DISTINCT FROM :ETAT) AND %2")
                        .arg(kNamedRow, live()),
                    namedRow(r));
                if (!same.isNull())
                    held << rowLine(r)
                            + (same.toBool() ? QStringLiteral(" (non libérée)")
                                             : QStringLiteral(" (verrouillée de nouveau pendant la question)"));
            }
        },
        &checkError);
    if (!checked) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("Le déblocage est fait, mais ce qu'il a libéré ne peut pas être vérifié.\n\n%1")
                                  .arg(checkError));
        return;
    }
    if (!held.isEmpty()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning,
                              (freed > 0 ? QStringLiteral("Déblocage terminé, sauf pour ces stations, toujours verrouillées :")
                                         : QStringLiteral("Aucune station n'a été débloquée ; ces stations sont "
                                                          "toujours verrouillées :"))
                                  + QLatin1Char('\n') + held.join(QLatin1Char('\n')));
        return;
    }
    if (!rows.isEmpty() && freed == 0) {
        ui::prompts().message(ui::MessageKind::Information,
                              QStringLiteral("Aucune station n'a été débloquée : celles qui étaient verrouillées ont été "
                                             "libérées entre-temps par le programme qui les tenait."));
        return;
    }
    if (ended > 0 && ended == freed) {
        // Every row this unlocking freed was that of a copy that ended
        // during the question; the other rows named, if any, their copies
        // freed themselves.
        ui::prompts().message(ui::MessageKind::Information,
                              freed == rows.size()
                                  ? QStringLiteral("Déblocage terminé : les programmes qui tenaient ces stations se "
                                                   "sont arrêtés pendant la question.")
                                  : QStringLiteral("Déblocage terminé : les programmes qui tenaient ces stations se "
                                                   "sont arrêtés pendant la question, ou les ont libérées entre-temps."));
        return;
    }
    ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Déblocage terminé."));
}

} // namespace quendal
