/*
 * Runs the program's startup, with each stage able to stop it by returning false. The stages, in
 * order, are: read the switches, check the screen size, derive the INI path and executable folder,
 * then load the INI and connect until connected or the user gives up. Once connected, the database
 * is checked in order: not newer than the program, tables present (initialising when wanted),
 * schema version (upgrading through the host's version chain), default rows, recalculations moved
 * out of the INI, configuration and laboratory rows, then the office suite, the workstation and a
 * held copy. StartupHost supplies the dialogs as callbacks, and a callback left unset counts as a
 * refusal. Operations that erase or upgrade data run inside an ExclusiveScope and are refused when
 * other connections are present.
 */
#include "shell/core/Startup.h"

#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OfficeSuite.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Patches.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/TextFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quendal {

namespace {

// Switches are matched exactly, so case matters: "initbase" is reported as unknown.
const QString kNoCheckScreen = QStringLiteral("NOCHECKSCREEN");
const QString kInitBase = QStringLiteral("INITBASE");
const QString kResetBase = QStringLiteral("RESETBASE");
const QString kLineBreak = QStringLiteral("\r\n");

void warn(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

ui::Answer question(const QStringList& lines, const QString& yes, const QString& no)
{
    ui::Question q;
    // The question lines are joined with CRLF into one text.
    q.text = lines.join(kLineBreak);
    q.yesCaption = yes;
    q.noCaption = no;
    return ui::prompts().ask(q);
}

// A notice: the question dialog with its "Ok" button alone.
void notice(const QString& text)
{
    ui::prompts().beep();
    question({text}, QStringLiteral("Ok"), QString());
}

// Exclusive use for a scope: the connection marked, then the program's
// connections counted (enterExclusive). When the program is alone the mark
// stays until the scope ends; otherwise it is given back at once.
class ExclusiveScope {
public:
    // Whether the program is alone is decided once, at construction.
    ExclusiveScope() : m_alone(enterExclusive() == ExclusiveState::Alone) {}
    ~ExclusiveScope()
    {
        // When the program was not alone, there is nothing left to release here.
        if (!m_alone)
            return;
        // A destructor must not let an exception escape, since that would terminate the program
        // during unwinding, so a failed release is dropped.
        try {
            SetExclusiveMode(false);
        } catch (const db::DbError&) {
        }
    }
    // Copying is deleted so the exclusive mark is released at most once.
    ExclusiveScope(const ExclusiveScope&) = delete;
    ExclusiveScope& operator=(const ExclusiveScope&) = delete;

    bool alone() const { return m_alone; }

private:
    bool m_alone;
};

// The names of the tables the base schema creates.
QStringList systemTables()
{
    // Computed once, on the first call. Names are lowercased to compare with pg_tables, where
    // unquoted PostgreSQL names are stored in lower case.
    static const QStringList names = [] {
        QStringList out;
        const QRegularExpression create(QStringLiteral("CREATE TABLE\\s+([a-z0-9_]+)"), QRegularExpression::CaseInsensitiveOption);
        auto it = create.globalMatch(schema::baseSchemaScript());
        while (it.hasNext())
            out.append(it.next().captured(1).toLower());
        return out;
    }();
    return names;
}

bool runBaseScript()
{
    return FicheModuleDonnees->RunScript();
}

} // namespace

StartupSwitches readSwitches(const QStringList& arguments)
{
    StartupSwitches s;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool known = a == kNoCheckScreen || a == kInitBase || a == kResetBase;
        if (!known) {
            s.unknown.append(a);
            continue;
        }
        // A known switch at index 3 or later is neither applied nor reported as unknown. For
        // example, RESETBASE at index 3 is silently ignored.
        if (i >= 3)
            continue;
        if (a == kNoCheckScreen)
            s.noCheckScreen = true;
        else if (a == kInitBase)
            s.initBase = true;
        else
            s.resetBase = true;
    }
    return s;
}

bool CheckResolution(const QList<QSize>& screens)
{
    // One large enough screen is enough. Width and height are not swapped, so a 1024 x 1280 screen
    // fails, and an empty list fails.
    for (const QSize& s : screens)
        if (s.height() >= 1024 && s.width() >= 1280)
            return true;
    return false;
}

bool CheckNotNewerDatabase()
{
    db::Connection& c = dataConnection();
    int id = 0;
    QString version;
    try {
        // Only the row with the highest ID is read, and only its ID is compared; the version text
        // serves for the message.
        db::Query q(c, QStringLiteral("SELECT ID, BASE_VERSION FROM BASE_STATUT ORDER BY ID DESC LIMIT 1"));
        q.open();
        // An empty status table is not newer, so startup goes on.
        if (q.isEmpty())
            return true;
        id = q[QStringLiteral("ID")].toInt();
        version = q[QStringLiteral("BASE_VERSION")].toString().trimmed();
    } catch (const db::DbError&) {
        // No version table: the schema check says what the database lacks.
        return true;
    }
    if (id <= schema::kCurrentVersion)
        return true;
    const Globals& g = globals();
    // The program named as its main window shows it, beside the version of
    // database it uses.
    warn(QStringLiteral("La base de données [Serveur : %1 - Base : %2] est en version %3, plus récente que ce programme "
                        "(Programme : %4, pour une base en version %5) : ce programme ne peut pas l'utiliser.\nMettez à "
                        "jour le programme sur ce poste de travail, puis relancez-le.")
             .arg(g.aServer, g.aDatabase, version.isEmpty() ? QString::number(id) : version, GetVersionExe(),
                  schema::versionOf(schema::kCurrentVersion)));
    return false;
}

bool CheckQuendalTables(const StartupSwitches& switches)
{
    db::Connection& c = dataConnection();
    if (!switches.initBase) {
        // When the probe passes, no question is asked at all.
        if (schema::ProbeQuendalTables(c))
            return true;
        // A lost connection is not an empty database.
        try {
            // Without this probe, a dropped connection would look like a database to initialise.
            c.scalar(QStringLiteral("SELECT 1"));
        } catch (const db::DbError& e) {
            warn(QStringLiteral("La base de données ne répond pas (%1).").arg(e.message()));
            return false;
        }
        // Some of the system's tables are there: initialising would lose them.
        const qint64 present = c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema()"
                                                       " AND tablename = ANY(:NAMES)"),
                                        {{QStringLiteral("NAMES"), systemTables()}})
                                   .toLongLong();
        QStringList lines{QStringLiteral("Cette base de données ne semble pas initialisée correctement pour Quendal."),
                          QStringLiteral("Faut-il l'initialiser ?")};
        // The erasure warning goes between the two lines only when at least one of the schema's
        // tables already exists.
        if (present > 0)
            lines.insert(1, QStringLiteral("Attention cette opération va effacer toutes les données de l'application !"));
        if (question(lines, QStringLiteral("Initialiser"), QStringLiteral("Annuler")) != ui::Answer::Yes)
            return false;
        return runBaseScript();
    }

    // Reinitialising by switch needs sole use; when other connections are present, nothing is
    // erased and startup stops.
    ExclusiveScope exclusive;
    if (!exclusive.alone()) {
        warn(kExclusiveRefusal);
        return false;
    }
    if (question({QStringLiteral("Relancer une initialisation de la base de données pour Quendal."),
                  QStringLiteral("Attention cette opération va effacer toutes les données de l'application !"),
                  QStringLiteral("Êtes-vous sûr ?")},
                 QStringLiteral("Initialiser"), QStringLiteral("Annuler"))
        != ui::Answer::Yes)
        return false;
    const bool ok = runBaseScript();
    if (!ok)
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("Erreur lors de l'execution du script de création de la base"));
    return ok;
}

bool CheckVersion(const StartupSwitches& switches, StartupHost& host)
{
    db::Connection& c = dataConnection();
    // This value stays when RESETBASE is refused, not confirmed, or its deletion fails; being
    // above any version, it skips the upgrade and lets startup continue.
    int id = 100000;
    QString version;
    bool result = true;
    if (!switches.resetBase) {
        // Every row is fetched, but only the first, the highest ID, is read.
        db::Query q(c, QStringLiteral("SELECT * FROM BASE_STATUT ORDER BY ID DESC"));
        q.open();
        if (!q.isEmpty()) {
            id = q[QStringLiteral("ID")].toInt();
            version = q[QStringLiteral("BASE_VERSION")].toString();
        } else {
            // An empty status table counts as version 0, so the full upgrade is offered.
            id = 0;
            version = QStringLiteral("0.0.0");
        }
    } else if (ExclusiveScope exclusive; !exclusive.alone()) {
        // Only a notice is shown; id keeps its high value, so startup continues without a reset.
        notice(kExclusiveRefusal);
    } else {
        if (question({QStringLiteral("Relancer une mise à jour depuis une base Access ?"),
                      QStringLiteral("Attention cette opération va effacer toutes les données de l'application !"),
                      QStringLiteral("Êtes-vous sûr ?")},
                     QStringLiteral("Effacer"), QStringLiteral("Annuler"))
            == ui::Answer::Yes) {
            try {
                // Clearing the status table makes the version chain below start from version 0.
                c.exec(QStringLiteral("DELETE FROM BASE_STATUT"));
                id = 0;
                version = QStringLiteral("0.0.0");
            } catch (const db::DbError&) {
            }
        }
    }

    // An upgrade needs sole use; when other connections are present, startup stops.
    if (id < schema::kCurrentVersion) {
        ExclusiveScope exclusive;
        if (!exclusive.alone()) {
            notice(kExclusiveRefusal);
            return false;
        }
        const Globals& g = globals();
        result = question({QStringLiteral("La base de données %1 [Serveur : %2 - Base : %3] nécessite une mise à jour")
                               .arg(version, g.aServer, g.aDatabase),
                           QStringLiteral("Voulez-vous continuer ?")},
                          QStringLiteral("Mise à jour"), QStringLiteral("Annuler"))
            == ui::Answer::Yes;
        if (result) {
            schema::VersionChain chain(c, host.firstFill);
            // Without a runVersionChain callback, the upgrade counts as refused.
            result = host.runVersionChain ? host.runVersionChain(chain) : false;
        }
    }
    return result;
}

void EnsureDefaultRows(db::Connection& c)
{
    // Without a SIRET number or a SANDRE code: no exchange file names it, and
    // no organisation of a file is taken for it.
    c.exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, ACCREANA) "
                          "VALUES (0, 'Non renseigné', '0') ON CONFLICT DO NOTHING"));
    // ON CONFLICT DO NOTHING keeps both inserts harmless on every start once the rows exist.
    c.exec(QStringLiteral("INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('A', 'Non renseigné') "
                          "ON CONFLICT DO NOTHING"));
}

void MoveOwedRecalculations()
{
    const QString ini = globals()._Ini;
    try {
        // Each failure below is only a warning; startup goes on in every case.
        const IniOwedMove move = moveIniOwedRecalculations(dataConnection(), ini);
        // Codes matching no station are dropped and named in the warning, which uses the singular
        // or plural form by their count.
        if (!move.dropped.isEmpty())
            warn(QStringLiteral("Les recalculs restant à faire notés dans le fichier %1 pour %2 ne sont pas repris : "
                                "aucune station de la base de données ne porte %3, il n'y a rien à recalculer.")
                     .arg(ini, move.dropped.join(QStringLiteral(", ")),
                          move.dropped.size() > 1 ? QStringLiteral("ces codes") : QStringLiteral("ce code")));
    } catch (const db::DbError& e) {
        warn(QStringLiteral("Les recalculs restant à faire notés dans le fichier %1 n'ont pas pu être enregistrés dans "
                            "la base de données (%2) : ils le seront au prochain démarrage.")
                 .arg(ini, e.message()));
    } catch (const FileError& e) {
        warn(QStringLiteral("Les recalculs restant à faire notés dans le fichier %1 sont enregistrés dans la base de "
                            "données, mais ils n'ont pas pu être retirés du fichier (%2).")
                 .arg(ini, e.message()));
    }
}

bool CheckConfiguration(StartupHost& host)
{
    // At least one row of type 'S' is needed; otherwise the host's configuration dialog must
    // succeed.
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_CONFIGURATION WHERE (TYPE_CONFIG = 'S')"));
    q.open();
    if (!q.isEmpty())
        return true;
    // An unset dialog counts as failure, which stops startup.
    return host.configurationDialog && host.configurationDialog();
}

bool CheckLaboratoire(StartupHost& host)
{
    // The same rule applies to rows of type 'L', through the laboratory dialog.
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_CONFIGURATION WHERE (TYPE_CONFIG = 'L')"));
    q.open();
    if (!q.isEmpty())
        return true;
    return host.laboratoryDialog && host.laboratoryDialog();
}

bool runStartup(const QStringList& arguments, const QString& executablePath, StartupHost& host)
{
    const StartupSwitches switches = readSwitches(arguments);
    // Unknown arguments are reported but do not stop startup.
    for (const QString& a : switches.unknown)
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Paramètre : [%1] inconnu !").arg(a));

    if (!switches.noCheckScreen) {
        // Without a screens callback the list is empty, which fails the check unless NOCHECKSCREEN
        // is given.
        const QList<QSize> screens = host.screens ? host.screens() : QList<QSize>{};
        if (!CheckResolution(screens)) {
            // The message shows the first screen's size, or 0 x 0 when there are no screens.
            const QSize first = screens.isEmpty() ? QSize(0, 0) : screens.first();
            warn(QStringLiteral("La taille minimale de l'écran doit être de 1280 x 1024 [%1 x %2].")
                     .arg(first.width())
                     .arg(first.height()));
            return false;
        }
    }

    Globals& g = globals();
    const QFileInfo exe(executablePath);
    // The INI sits beside the executable and takes its name without the last suffix:
    // "/opt/q/quendal.bin" gives "/opt/q/quendal.ini".
    g._Ini = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
    g.ExeFolder = exe.absolutePath() + QLatin1Char('/');
    if (!CanWriteOnDirectory(g.ExeFolder))
        return false;

    bool connected = false;
    bool stop = false;
    // Each round reloads the INI, so parameters chosen in the dialog are used by the next
    // connection attempt. Declining, or a selection that fails or is unset, ends the loop
    // unconnected.
    while (!connected && !stop) {
        if (!LoadIni(host.chooseInstance)) {
            stop = true;
            break;
        }
        connected = ConnectDatabase();
        if (connected)
            break;
        if (ui::prompts().confirm(QStringLiteral("Connection à la base de données : [%1] impossible. Sélection des paramètres ?")
                                      .arg(g.aDatabase),
                                  QStringLiteral("Information")))
            stop = !(host.selectDatabaseParams && host.selectDatabaseParams());
        else
            stop = true;
    }
    if (!connected)
        return false;

    if (IsOnlyExclusive())
        return false;
    // Before anything is written, switches included.
    if (!CheckNotNewerDatabase())
        return false;
    if (!CheckQuendalTables(switches))
        return false;
    if (!CheckVersion(switches, host))
        return false;
    // This must follow initialisation and upgrade, which create the tables it fills.
    EnsureDefaultRows(dataConnection());
    MoveOwedRecalculations();
    if (!CheckConfiguration(host))
        return false;
    if (!CheckLaboratoire(host))
        return false;
    SelectSuite(host.chooseSuite);
    const QString workstation = _GetComputerName();
    // The workstation is named by its computer name.
    startOnWorkstation(dataConnection(), workstation);
    try {
        FicheModuleDonnees->HeldCopy = holdCopy(dataConnection());
    } catch (const db::DbError&) {
        // As for the start's removal: the first lock this copy takes tries again.
    }
    return true;
}

} // namespace quendal
