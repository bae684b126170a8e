/*
 * Holds the data module and reaches the database through it. It lists the instances in the INI
 * file's PATH sections and loads the chosen one into the globals. An older scrambled password is
 * moved out of the file. It opens the connection and runs the exclusive mode. Exclusive mode works
 * through the connection's application name: ConnectDatabase connects under kApplicationName, and
 * SetExclusiveMode switches to kExclusiveApplicationName. Counting this database's
 * PG_STAT_ACTIVITY rows under either name tells whether this session is the only one.
 * dataConnection() needs FicheModuleDonnees to be set, and ConnectDatabase() reads the globals
 * that readInstance fills.
 */
#include "shell/core/ModuleDonnees.h"

#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/PlantLock.h"
#include "shell/core/Secrets.h"
#include "shell/schema/BaseSchema.h"
#include "toolkit/core/TextFile.h"

#include <QSysInfo>

namespace quendal {

// Null until the data module is created; dataConnection() raises DbError while it is null.
TFicheModuleDonnees* FicheModuleDonnees = nullptr;

db::Connection& dataConnection()
{
    if (!FicheModuleDonnees)
        throw db::DbError(QStringLiteral("Le module de données n'est pas créé."));
    return FicheModuleDonnees->Connection;
}

QString TFicheModuleDonnees::Script()
{
    return schema::baseSchemaScript();
}

bool TFicheModuleDonnees::RunScript()
{
    // Cleared first, so a run that raises does not leave an earlier run's flag set.
    globals().BaseScriptError = false;
    const schema::BaseScriptRun run = schema::RunBaseSchemaScript(Connection);
    globals().BaseScriptError = run.BaseScriptError;
    return run.ok();
}

namespace {

// The message of the last failed ConnectDatabase; cleared when a connection opens.
QString g_lastConnectionError;

} // namespace

QStringList instanceChoices(const QString& iniPath)
{
    const IniFile ini(iniPath);
    QStringList lines;
    const QStringList sections = ini.sections();
    for (int i = 0; i < sections.size(); ++i) {
        // The match is case-sensitive. Each kept section gives a line "[server].[database]", with
        // a numbered notice in place of a missing value.
        if (!sections[i].contains(QLatin1String("PATH")))
            continue;
        const QString section = i == 0 ? QStringLiteral("PATH") : QStringLiteral("PATH%1").arg(i);
        QString server = ini.readString(section, QStringLiteral("SERVER"));
        QString database = ini.readString(section, QStringLiteral("DATABASE"));
        if (server.isEmpty())
            server = QStringLiteral("Pas de nom de serveur (n°%1)").arg(i);
        if (database.isEmpty())
            database = QStringLiteral("Pas de nom de base de données (n°%1)").arg(i);
        lines.append(QStringLiteral("[%1].[%2]").arg(server, database));
    }
    return lines;
}

void readInstance(const QString& iniPath, int index)
{
    Globals& g = globals();
    g.Index = index;
    const QString section = g.instanceSection();
    IniFile ini(iniPath);
    g.aServer = ini.readString(section, QStringLiteral("SERVER"));
    g.aPort = ini.readString(section, QStringLiteral("PORT"), QStringLiteral("5432"));
    g.aUserName = ini.readString(section, QStringLiteral("USERNAME"));
    g.aDatabase = ini.readString(section, QStringLiteral("DATABASE"));
    g.aPassword.clear();
    // The key is read under the name PASSOWRD, as it is spelled here and in
    // saveConnectionSettings.
    const QString scrambled = ini.readString(section, QStringLiteral("PASSOWRD"));
    if (!scrambled.isEmpty()) {
        // An older file: the password moves to the PostgreSQL password file.
        g.aPassword = Decrypt(scrambled);
        // The key is deleted only after the password was stored, so a FileError from either step
        // leaves it in the file.
        try {
            storeDatabasePassword(g.aServer, g.aPort, g.aDatabase, g.aUserName, g.aPassword);
            ini.deleteKey(section, QStringLiteral("PASSOWRD"));
        } catch (const FileError&) {
            // Kept where it was; the connection still gets it from memory.
        }
    }
    g.Suite = ini.readString(section, QStringLiteral("OFFICE")).trimmed();
    g.DoSandre = true;
    // Only "O", after trimming, turns the check on; a missing key reads as "N".
    g.DoTestExp = ini.readString(section, QStringLiteral("TESTEXP"), QStringLiteral("N")).trimmed() == QLatin1String("O");
    g.Patch0 = ini.readString(section, QStringLiteral("PATCH0"), QStringLiteral("ALL"));
}

bool LoadIni(const std::function<std::optional<int>(const QStringList& lines)>& choose)
{
    Globals& g = globals();
    const IniFile ini(g._Ini);
    int count = 0;
    for (const QString& s : ini.sections())
        if (s.contains(QLatin1String("PATH")))
            ++count;
    // With zero or one PATH section there is no question, and instance 0 is read. With no section
    // at all, every key reads as its default.
    const int last = std::max(0, count - 1);
    if (last == 0) {
        readInstance(g._Ini, 0);
        return true;
    }
    // With no chooser, or when the choice is cancelled, the globals are left as they were and the
    // result is false.
    const std::optional<int> chosen = choose ? choose(instanceChoices(g._Ini)) : std::nullopt;
    if (!chosen)
        return false;
    readInstance(g._Ini, *chosen);
    return true;
}

void saveConnectionSettings()
{
    const Globals& g = globals();
    const QString section = g.instanceSection();
    // The password first: the INI file never names a database whose
    // password could not be stored. Then the settings in one write: the file
    // gets all of them or none.
    storeDatabasePassword(g.aServer, g.aPort, g.aDatabase, g.aUserName, g.aPassword);
    // PASSOWRD is removed in the same write as the four settings.
    IniFile(g._Ini).writeStrings(section,
                                 {{QStringLiteral("SERVER"), g.aServer},
                                  {QStringLiteral("PORT"), g.aPort},
                                  {QStringLiteral("USERNAME"), g.aUserName},
                                  {QStringLiteral("DATABASE"), g.aDatabase}},
                                 {QStringLiteral("PASSOWRD")});
}

bool ConnectDatabase()
{
    const Globals& g = globals();
    if (g.aDatabase.isEmpty())
        return false;
    db::Connection& c = dataConnection();
    // The connection is closed before the port is checked, so a bad port also leaves it closed.
    c.close();
    bool portOk = false;
    // Blanks around the port are allowed: " 5433 " gives 5433, while "abc" fails before any
    // connection attempt.
    const int port = g.aPort.trimmed().toInt(&portOk);
    if (!portOk) {
        g_lastConnectionError = QStringLiteral("Numéro de port incorrect : %1").arg(g.aPort);
        return false;
    }
    db::ConnectionParams p;
    p.server = g.aServer;
    p.port = port;
    p.user = g.aUserName;
    p.password = g.aPassword; // empty: libpq reads the password file
    p.database = g.aDatabase;
    p.applicationName = QString::fromLatin1(kApplicationName);
    c.setParams(p);
    try {
        c.open();
    } catch (const db::DbError& e) {
        g_lastConnectionError = e.message();
        return false;
    }
    g_lastConnectionError.clear();
    // A nonzero HeldCopy is taken again through holdCopy on the new connection; on a DbError the
    // old value stays.
    if (FicheModuleDonnees->HeldCopy != 0) {
        try {
            FicheModuleDonnees->HeldCopy = holdCopy(c, FicheModuleDonnees->HeldCopy);
        } catch (const db::DbError&) {
            // The copy goes on without a key: its next lock takes one.
        }
    }
    return c.isOpen();
}

QString lastConnectionError()
{
    return g_lastConnectionError;
}

QString _GetComputerName()
{
    // For example, a host named "poste-de-saisie-01" gives "POSTE-DE-SAISIE".
    return QSysInfo::machineHostName().toUpper().left(15);
}

std::function<void()>& beforeConnectionCount()
{
    // Empty by default; when set, exclusiveState calls it before each count.
    static std::function<void()> hook;
    return hook;
}

ExclusiveState exclusiveState(QString* error)
{
    if (const std::function<void()>& hook = beforeConnectionCount())
        hook();
    try {
        const qint64 nb = dataConnection()
                              .scalar(QStringLiteral(
                                  "SELECT COUNT(*) AS NB FROM PG_STAT_ACTIVITY WHERE (DATNAME = current_database())"
                                  " AND (APPLICATION_NAME IN (:NORMAL, :EXCLUSIVE))"),
                                      {{QStringLiteral("NORMAL"), QString::fromLatin1(kApplicationName)},
                                       {QStringLiteral("EXCLUSIVE"), QString::fromLatin1(kExclusiveApplicationName)}})
                              .toLongLong();
        // Exactly one session means this one is alone. Zero or more than one both count as Shared.
        return nb == 1 ? ExclusiveState::Alone : ExclusiveState::Shared;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return ExclusiveState::Unknown;
    }
}

bool IsExclusive()
{
    // True whenever this session is not alone, and also when the count failed.
    return exclusiveState() != ExclusiveState::Alone;
}

ExclusiveState enterExclusive(QString* error)
{
    // The mark first: a copy that connects after it is refused by it, one
    // that connected before is counted.
    try {
        SetExclusiveMode(true);
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return ExclusiveState::Unknown;
    }
    // The mark is set before counting and taken off again unless this session is alone, so a
    // refused attempt does not leave it set.
    const ExclusiveState state = exclusiveState(error);
    if (state != ExclusiveState::Alone) {
        try {
            SetExclusiveMode(false);
        } catch (const db::DbError&) {
            // The mark goes with the connection.
        }
    }
    return state;
}

bool IsOnlyExclusive()
{
    qint64 nb = 0;
    try {
        nb = dataConnection()
                 .scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM PG_STAT_ACTIVITY WHERE (DATNAME = current_database())"
                                        " AND (APPLICATION_NAME = :EXCLUSIVE)"),
                         {{QStringLiteral("EXCLUSIVE"), QString::fromLatin1(kExclusiveApplicationName)}})
                 .toLongLong();
    } catch (const db::DbError&) {
        // A failed count is read as no exclusive session, and no notice is shown.
        nb = 0;
    }
    // This copy's own session is counted too when it is in exclusive mode.
    if (nb == 0)
        return false;
    // A notice with the single button "Fermer"; its answer is not used.
    ui::Question notice;
    notice.title = QString();
    notice.text = QStringLiteral("La base de données [%1] est verrouillée pour un usage exclusif par un autre utilisateur !")
                      .arg(globals().aDatabase);
    notice.yesCaption = QStringLiteral("Fermer");
    notice.noCaption = QString();
    ui::prompts().ask(notice);
    return true;
}

void SetExclusiveMode(bool exclusive)
{
    dataConnection().setApplicationName(
        QString::fromLatin1(exclusive ? kExclusiveApplicationName : kApplicationName));
}

bool RunExclusive(const QString& refusalMessage, const std::function<void()>& operation)
{
    QString error;
    switch (enterExclusive(&error)) {
    case ExclusiveState::Alone: break;
    case ExclusiveState::Shared:
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, refusalMessage);
        return false;
    case ExclusiveState::Unknown:
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("Impossible de vérifier l'accès exclusif à la base de données (%1) : "
                                             "l'opération n'est pas lancée.")
                                  .arg(error));
        return false;
    }
    // The destructor takes the mark off after the operation, also when the operation throws; its
    // own DbError is swallowed so the destructor never throws.
    struct Restore {
        ~Restore()
        {
            try {
                SetExclusiveMode(false);
            } catch (const db::DbError&) {
            }
        }
    } restore;
    operation();
    return true;
}

} // namespace quendal
