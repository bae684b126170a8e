/*
 * Keeps the plants' data in the database. It checks a new code, creates a plant with its default
 * rows, deletes a plant with every row tied to it (and to its collection system when no other
 * plant shares it), moves a plant to a new code across its tables and its reports folder, erases a
 * period of its entered data, and copies yearly rows from one year to the next. Every function
 * works on dataConnection(). Deletion and code change first open a Cascade, then ask
 * plantLockHolder inside it, and write only when no live lock row names the plant. plantFolder
 * ties a code to the reports folder that deletion removes and code change renames.
 */
#include "shell/core/PlantMaintenance.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Cascade.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantLock.h"
#include "shell/core/Services.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quendal {

namespace {

// The bind names C and N: plantPoints(kC) and the templates below build ":C" and ":N", so the
// params passed with them must use the keys "C" and "N". createPlant also writes kN as a column
// value.
const QString kC = QStringLiteral("C");
const QString kN = QStringLiteral("N");

// Points of the plant (kind "STEP", "3") or of a collection system (not
// "STEP", "2"), as a subquery over the bound code.
QString plantPoints(const QString& param)
{
    // The name is spliced in as ":" + param, so plantPoints(kC) reads ":C". Statements that select
    // through this subquery must run before T_PT_MESURE loses the plant's points, or they would
    // match nothing.
    return QStringLiteral("(SELECT CODE_PTM FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :%1) AND (TYPE_OUVRAGE = 'STEP')"
                          " AND (TYPE_OUVRAGE_LOC = '3'))").arg(param);
}

// The same subquery for the collection system's points, keyed by its own code and kinds.
QString networkPoints(const QString& param)
{
    return QStringLiteral("(SELECT CODE_PTM FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :%1) AND (TYPE_OUVRAGE <> 'STEP')"
                          " AND (TYPE_OUVRAGE_LOC = '2'))").arg(param);
}

// ORDER BY S_TYPE decides whose value is read when several T_STEP rows carry the code. An empty
// result makes deletePlantRows leave the system's rows alone.
QString collectionSystemOf(db::Connection& c, const QString& plant)
{
    return c.scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID) ORDER BY S_TYPE"),
                    {{QStringLiteral("S_ID"), plant}})
        .toString();
}

// Deletes every file of a folder, then the folder; what cannot be deleted stays.
void removeFolder(const QString& path)
{
    // Only files at the top level go, so rmdir fails while a subfolder remains; removePlantFolder
    // therefore empties Courriers first.
    QDir dir(path);
    if (!dir.exists())
        return;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(f.absoluteFilePath());
    dir.rmdir(path);
}

// Destinations of a work: its connections of the given kind with their
// sludge and by-product rows.
void deleteDestinations(Cascade& cascade, const QString& code, const char* kind)
{
    const db::Params p{{QStringLiteral("CODE"), code}, {QStringLiteral("KIND"), QString::fromLatin1(kind)}};
    // A probe with LIMIT 1: when the work has no connection of this kind, none of the three
    // deletions runs.
    const bool any = !cascade.connection()
                          .scalar(QStringLiteral("SELECT CODE_CONNEXION FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = :CODE)"
                                                 " AND (TYPE_OUVRAGE_AMONT = :KIND) LIMIT 1"),
                                  p)
                          .isNull();
    if (!any)
        return;
    // The sludge and by-product rows are found through this subquery over T_CONNEXION, so they go
    // before the connections; in the other order the subquery would be empty and those rows would
    // stay.
    const QString connections = QStringLiteral("(SELECT CODE_CONNEXION FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = :CODE)"
                                               " AND (TYPE_OUVRAGE_AMONT = :KIND))");
    cascade.run(QStringLiteral("DELETE FROM T_DEST_BOUES WHERE (CODE_CONNEXION IN %1)").arg(connections), p);
    cascade.run(QStringLiteral("DELETE FROM T_SOUS_PRODUITS WHERE (CODE_CONNEXION IN %1)").arg(connections), p);
    cascade.run(QStringLiteral("DELETE FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = :CODE)"),
                {{QStringLiteral("CODE"), code}});
}

// The deletion's statements, inside its transaction. The collection system
// is the plant's own when no other plant shares it, as read here, inside the
// transaction. True when the plant row itself was deleted.
bool deletePlantRows(Cascade& cascade, const QString& aStep)
{
    db::Connection& c = cascade.connection();
    const QString network = collectionSystemOf(c, aStep);
    // own is true only when exactly one T_STEP row carries the system code: with two plants on
    // system "S1" the count is 2, and the system's points, comments, events and destinations stay
    // for the other plant.
    const bool own = !network.isEmpty()
        && c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_STEP WHERE (SY_SANDRE = :N)"),
                    {{QStringLiteral("N"), network}})
                .toLongLong() == 1;
    const db::Params plant{{QStringLiteral("C"), aStep}};
    const db::Params net{{QStringLiteral("N"), network}};

    // These tables hang on measurement points picked through T_PT_MESURE; the points themselves go
    // further down, after every statement that selects through them.
    for (const char* table : {"T_MESURES_STEP", "T_EVT_PTM", "J_PMO_PARAM"}) {
        cascade.run(QStringLiteral("DELETE FROM %1 WHERE (CODE_PTM IN %2)").arg(QLatin1String(table), plantPoints(kC)), plant);
        if (own)
            cascade.run(QStringLiteral("DELETE FROM %1 WHERE (CODE_PTM IN %2)").arg(QLatin1String(table), networkPoints(kN)), net);
    }
    cascade.run(QStringLiteral("DELETE FROM T_COMMENTAIRE WHERE (CODE_OUVRAGE = :C)"), plant);
    if (own)
        cascade.run(QStringLiteral("DELETE FROM T_COMMENTAIRE WHERE (CODE_OUVRAGE = :N)"), net);
    // The plant is upstream kind "4", its collection system kind "3".
    deleteDestinations(cascade, aStep, "4");
    if (own)
        deleteDestinations(cascade, network, "3");
    cascade.run(QStringLiteral("DELETE FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = :C)"), plant);
    cascade.run(QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :C)"), plant);
    if (own)
        cascade.run(QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :N)"), net);
    cascade.run(QStringLiteral("DELETE FROM T_REUT WHERE (S_ID = :C)"), plant);
    for (const char* table : {"T_OBLIG_E", "T_OBLIG_E_M", "T_OBLIG_L"})
        cascade.run(QStringLiteral("DELETE FROM %1 WHERE (CODE_STEP = :C)").arg(QLatin1String(table)), plant);
    for (const char* table : {"T_OBLIG_L_CP", "T_HIST_STEP"})
        cascade.run(QStringLiteral("DELETE FROM %1 WHERE (S_ID = :C)").arg(QLatin1String(table)), plant);
    cascade.run(QStringLiteral("DELETE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :C)"), plant);
    if (own) {
        // The network's measurements go through networkPoints while its points still exist, and
        // only then the points.
        cascade.run(QStringLiteral("DELETE FROM T_MESURES_RESEAU WHERE (CODE_PTM IN %1)").arg(networkPoints(kN)), net);
        cascade.run(QStringLiteral("DELETE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :N)"), net);
    }
    for (const char* table : {"T_REJET", "L_J_PARAM_REJET", "T_RSDE_J", "T_RSDE_A"})
        cascade.run(QStringLiteral("DELETE FROM %1 WHERE (S_ID = :C)").arg(QLatin1String(table)), plant);
    for (const char* table : {"T_RESULT_J", "T_DEVERS_J", "T_RESULT_M", "T_RESULT_A", "T_CONFORM_A"})
        cascade.run(QStringLiteral("DELETE FROM %1 WHERE (CODE_OUVR = :C)").arg(QLatin1String(table)), plant);
    for (const char* table : {"T_CONF_RES_A", "T_AUTRE_PARAM", "T_PLUVIO_STEP", "T_SYNTHESE_ANNUELLE", "T_RECALCUL_DU"})
        cascade.run(QStringLiteral("DELETE FROM %1 WHERE (S_ID = :C)").arg(QLatin1String(table)), plant);
    // False when no T_STEP row matched, as when the plant was already gone; SupprimeStation then
    // keeps the folder.
    return cascade.run(QStringLiteral("DELETE FROM T_STEP WHERE (S_ID = :C)"), plant) > 0;
}

} // namespace

// Refuses a blank code, a code that trims to "." or "..", and any code holding a slash or
// backslash: " .. " is refused, "A.B" passes. The separator test looks at the untrimmed code.
std::optional<QString> plantCodeProblem(const QString& code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("Le code Sandre de la station d'épuration est obligatoire !");
    const QString t = code.trimmed();
    if (t == QLatin1String(".") || t == QLatin1String("..") || code.contains(QLatin1Char('/'))
        || code.contains(QLatin1Char('\\')))
        return QStringLiteral("Le code Sandre de la station d'épuration ne peut être ni « . » ni « .. » "
                              "et ne peut pas contenir « / » ou « \\ » !");
    return std::nullopt;
}

// The name is checked after trimming but used untrimmed, appended to GetEtatPath() with no
// separator added here. Nullopt when the cleaned name is blank, "." or "..", and callers then
// touch no folder.
std::optional<QString> plantFolder(const QString& code)
{
    const QString name = ReplaceSpecialInFilename(code);
    const QString t = name.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String(".."))
        return std::nullopt;
    return GetEtatPath() + name;
}

// Checks the code and the name before any database work, then inserts the plant row and its two
// default rows in one transaction. Returns nullopt on success, otherwise the refusal text.
std::optional<QString> createPlant(const QString& code, const QString& name)
{
    if (auto problem = plantCodeProblem(code))
        return problem;
    if (name.trimmed().isEmpty())
        return QStringLiteral("Le nom de la station d'épuration est obligatoire !");
    db::Connection& c = dataConnection();
    db::Transaction tx(c);
    QString error;
    // trySavepoint reports the INSERT's failure through its result and `error` rather than
    // raising. A failure is read as a duplicate code, and the function returns without committing
    // tx.
    const bool inserted = db::trySavepoint(
        c,
        [&] {
            c.exec(QStringLiteral("INSERT INTO T_STEP (S_ID,S_NOM,S_NATURE,S_CALC_CONF,S_CALC_VAL,S_A2,S_C_INSEE)"
                                  " VALUES (:S_ID,:S_NOM,:S_NATURE,:S_CALC_CONF,:S_CALC_VAL,:S_A2,:S_C_INSEE)"),
                   {{QStringLiteral("S_ID"), code},
                    {QStringLiteral("S_NOM"), name},
                    {QStringLiteral("S_NATURE"), QStringLiteral("1")},
                    {QStringLiteral("S_CALC_CONF"), QStringLiteral("V")},
                    {QStringLiteral("S_CALC_VAL"), kN},
                    {QStringLiteral("S_A2"), kN},
                    {QStringLiteral("S_C_INSEE"), QStringLiteral("00000")}});
        },
        &error);
    if (!inserted)
        return QStringLiteral("Impossible de créer cette station d'épuration, ce code Sandre existe déjà ! (%1)").arg(error);
    // The discharge and the extra parameters: a left-over row is no reason
    // to refuse the plant.
    Cascade rest(c);
    rest.run(QStringLiteral("INSERT INTO T_REJET (S_ID,ZS_ID,CLASSE,FLUX) VALUES (:S_ID,:ZS_ID,:CLASSE,:FLUX)"),
             {{QStringLiteral("S_ID"), code},
              {QStringLiteral("ZS_ID"), QStringLiteral("FR_HZS_00000")},
              {QStringLiteral("CLASSE"), 0},
              {QStringLiteral("FLUX"), 0.0}});
    rest.run(QStringLiteral("INSERT INTO T_AUTRE_PARAM (S_ID,TYPE_OUVRAGE_LOC) VALUES (:S_ID,:TYPE_OUVRAGE_LOC)"),
             {{QStringLiteral("S_ID"), code}, {QStringLiteral("TYPE_OUVRAGE_LOC"), QStringLiteral("3")}});
    // The cascade commits its part before the outer transaction commits the whole, plant row
    // included.
    rest.commit();
    tx.commit();
    return std::nullopt;
}

// With Verbose a confirmation comes first, and a no returns an empty result (deleted false, no
// refusal text) touching nothing. Without Verbose nothing is asked or shown.
PlantDeletion SupprimeStation(const QString& aStep, bool Verbose)
{
    PlantDeletion result;
    if (Verbose && !ui::prompts().confirm(QStringLiteral("Supprimer cette station d'épuration ?")))
        return result;
    result = deletePlantData(aStep);
    if (!result.refusal.isEmpty()) {
        // Told once the transaction is over: nobody waits on the message.
        if (Verbose) {
            ui::prompts().beep();
            ui::prompts().message(ui::MessageKind::Warning, result.refusal);
        }
        return result;
    }

    // The plant's folder goes once its row is gone for good: a plant that
    // stays keeps its reports.
    if (result.deleted)
        removePlantFolder(aStep);
    return result;
}

// The Cascade is made before plantLockHolder so the lock check runs inside its transaction: an
// opening or import elsewhere is waited for and held off until the commit. importingWorkstation
// lets an import delete a plant that carries its own "I" rows. A refusal returns before the
// commit.
PlantDeletion deletePlantData(const QString& aStep, const QString& importingWorkstation)
{
    PlantDeletion result;
    db::Connection& c = dataConnection();
    Cascade cascade(c);
    if (const auto holder = plantLockHolder(c, aStep, importingWorkstation)) {
        result.refusal = QStringLiteral("Cette station d'épuration ne peut pas être supprimée : elle est "
                                        "actuellement utilisée par le poste %1.")
                             .arg(*holder);
        return result;
    }
    result.deleted = deletePlantRows(cascade, aStep);
    cascade.commit();
    result.failures = cascade.failures();
    return result;
}

// Courriers goes first: removeFolder deletes files only, so the plant folder can go once that
// subfolder is gone. Nothing happens when plantFolder gives no folder.
void removePlantFolder(const QString& aStep)
{
    if (const auto folder = plantFolder(aStep)) {
        removeFolder(*folder + QStringLiteral("/Courriers"));
        removeFolder(*folder);
    }
}

// True only when the database and, where one existed, the reports folder both took the new code.
// An invalid code or a refusal sets *error (when given) and returns false.
bool changePlantCode(const QString& oldCode, const QString& newCode, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (const auto problem = plantCodeProblem(newCode))
        return fail(*problem);
    // An unchanged code returns false without setting *error.
    if (newCode == oldCode)
        return false;
    db::Connection& c = dataConnection();
    // Both folders are computed before any database work; a code whose cleaned name is blank or a
    // dot gives no folder, and then no folder moves.
    const auto oldFolder = plantFolder(oldCode);
    const auto newFolder = plantFolder(newCode);
    const db::Params p{{QStringLiteral("NEW"), newCode}, {QStringLiteral("OLD"), oldCode}};
    // Each table and column holding the plant code; T_STEP is left out here and updated last.
    static const struct {
        const char* table;
        const char* column;
    } columns[] = {
        {"T_COMMENTAIRE", "CODE_OUVRAGE"}, {"T_CONNEXION", "CODE_OUVRAGE_AMONT"}, {"T_EVENEMENT", "CODE_OUVR"},
        {"T_OBLIG_E", "CODE_STEP"},         {"T_OBLIG_E_M", "CODE_STEP"},          {"T_OBLIG_L", "CODE_STEP"},
        {"T_OBLIG_L_CP", "S_ID"},           {"T_HIST_STEP", "S_ID"},               {"T_PT_MESURE", "CODE_OUVRAGE"},
        {"T_REJET", "S_ID"},                {"L_J_PARAM_REJET", "S_ID"},           {"T_RSDE_J", "S_ID"},
        {"T_RSDE_A", "S_ID"},               {"T_DEVERS_J", "CODE_OUVR"},           {"T_RESULT_J", "CODE_OUVR"},
        {"T_RESULT_M", "CODE_OUVR"},        {"T_RESULT_A", "CODE_OUVR"},           {"T_CONFORM_A", "CODE_OUVR"},
        {"T_CONF_RES_A", "S_ID"},           {"T_AUTRE_PARAM", "S_ID"},             {"T_SYNTHESE_ANNUELLE", "S_ID"},
        {"T_PLUVIO_STEP", "S_ID"},          {"T_REUT", "S_ID"},                    {"T_RECALCUL_DU", "S_ID"},
    };
    Cascade cascade(c);
    // The cascade is opened just above, so this check, and its waiting, belongs to the transaction
    // that rewrites the code.
    if (const auto holder = plantLockHolder(c, oldCode))
        return fail(QStringLiteral("Le code de cette station d'épuration ne peut pas être changé : elle est "
                                   "actuellement utilisée par le poste %1.")
                        .arg(*holder));
    // A mark left under the new code names no plant (the code is free):
    // nothing is owed to it, and the plant's own mark takes its place.
    cascade.run(QStringLiteral("DELETE FROM T_RECALCUL_DU WHERE (S_ID = :NEW)"), {{QStringLiteral("NEW"), newCode}});
    for (const auto& col : columns) {
        QString sql = QStringLiteral("UPDATE %1 SET %2 = :NEW WHERE (%2 = :OLD)")
                          .arg(QLatin1String(col.table), QLatin1String(col.column));
        // T_PT_MESURE also holds collection-system points keyed by CODE_OUVRAGE; only the plant's
        // own points (kind STEP, location 3) take the new code.
        if (QLatin1String(col.table) == QLatin1String("T_PT_MESURE"))
            sql += QStringLiteral(" AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')");
        cascade.run(sql, p);
    }
    // Without the plant row under its new code the rows above would belong
    // to no plant: then nothing changes at all (the cascade rolls back).
    const qint64 rewritten = cascade.run(QStringLiteral("UPDATE T_STEP SET S_ID = :NEW WHERE (S_ID = :OLD)"), p);
    // Below zero the statement failed and lastError() gives the reason; zero means no T_STEP row
    // had the old code, as when the plant was deleted meanwhile. Either way nothing is committed.
    if (rewritten < 0)
        return fail(QStringLiteral("Le code de cette station d'épuration n'a pas pu être changé (%1).").arg(cascade.lastError()));
    if (rewritten == 0)
        return fail(QStringLiteral("La station d'épuration %1 n'existe plus : son code n'a pas été changé.").arg(oldCode));

    // The folder of reports moves before the commit: when it cannot move,
    // the database keeps the old code too, and both stay in step.
    bool moved = false;
    // The folder moves only when both paths exist as values, differ, and the old one is a folder;
    // a plant without a reports folder changes code with no file work and returns at the !moved
    // test.
    if (oldFolder && newFolder && *oldFolder != *newFolder && QFileInfo(*oldFolder).isDir()) {
        if (!QDir().rename(*oldFolder, *newFolder))
            return fail(QStringLiteral("Le dossier des états « %1 » ne peut pas devenir « %2 » (un fichier ou un dossier "
                                       "de ce nom existe déjà, ou le dossier est en cours d'utilisation) : le code de la "
                                       "station d'épuration n'a pas été changé.")
                            .arg(QDir::toNativeSeparators(*oldFolder), QDir::toNativeSeparators(*newFolder)));
        moved = true;
    }
    // If the commit raises, the folder takes its old name back before the error passes on, so the
    // folder and the database still agree.
    try {
        cascade.commit();
    } catch (...) {
        if (moved)
            QDir().rename(*newFolder, *oldFolder);
        throw;
    }
    if (!moved)
        return true;

    // The documents named after the old code; one that cannot be renamed
    // keeps its name.
    const QString oldName = ReplaceSpecialInFilename(oldCode);
    const QString newName = ReplaceSpecialInFilename(newCode);
    for (const QString& folder : {*newFolder, *newFolder + QStringLiteral("/Courriers")}) {
        QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            // contains is case-sensitive while the replace below is not: with old code ABC and new
            // XYZ, "Rapport_ABC.pdf" becomes "Rapport_XYZ.pdf", but an entry holding only "abc"
            // keeps its name.
            if (!entry.contains(oldName))
                continue;
            QString renamed = entry;
            renamed.replace(oldName, newName, Qt::CaseInsensitive);
            // A name that would become empty or a dot is skipped; a failed rename leaves the entry
            // under its old name.
            if (renamed.isEmpty() || renamed == QLatin1String(".") || renamed == QLatin1String(".."))
                continue;
            dir.rename(entry, renamed);
        }
    }
    return true;
}

// Erases, between Debut and Fin, the rows of the plant and of its collection system that were not
// computed or entered by hand, then the connections left with no row. No lock is checked here.
void DeleteDatas(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin, bool Verbose)
{
    db::Connection& c = dataConnection();
    std::unique_ptr<ui::Progress> progress;
    const auto step = [&](const char* table, int position) {
        const QString text = QStringLiteral("Station : %1 - Effacement : %2").arg(aStep, QLatin1String(table));
        if (progress) {
            progress->setText(text);
            progress->setPosition(position);
        }
    };
    if (Verbose) {
        progress = ui::prompts().progress();
        progress->begin(QStringLiteral(" "), 12, QStringLiteral("Station : %1 - Effacement : T_MESURES_STEP").arg(aStep));
    }
    Cascade cascade(c);
    const QString network = collectionSystemOf(c, aStep);
    const db::Params plant{{QStringLiteral("C"), aStep}, {QStringLiteral("DEBUT"), Debut}, {QStringLiteral("FIN"), Fin}};
    const db::Params net{{QStringLiteral("N"), network}, {QStringLiteral("DEBUT"), Debut}, {QStringLiteral("FIN"), Fin}};

    // Only measurements not produced by calculation (PAR_CALCUL 'N') on points whose location type
    // has a category other than 'P'; %1 is the bind name, %2 the kind filter.
    const QString logical = QStringLiteral(
        "DELETE FROM T_MESURES_STEP WHERE (DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (PAR_CALCUL = 'N') AND (CODE_PTM IN"
        " (SELECT DISTINCT CODE_PTM FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE)"
        " AND (B.CATEGORIE <> 'P') AND (A.CODE_OUVRAGE = :%1) AND %2))");
    cascade.run(logical.arg(kC, QStringLiteral("(A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3')")), plant);
    cascade.run(logical.arg(kN, QStringLiteral("(A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2')")), net);

    // Reuse volumes are yearly: only the years the period covers whole go.
    step("T_REUT", 1);
    // Debut 2020-01-01 gives firstYear 2020, Debut 2020-03-15 gives 2021; Fin 2022-12-31 gives
    // lastYear 2022, Fin 2022-06-30 gives 2021. A period from 2020-03-15 to 2021-06-30 gives 2021
    // to 2020, so no reuse year is deleted.
    const int firstYear = Debut.date().dayOfYear() == 1 ? Debut.date().year() : Debut.date().year() + 1;
    const int lastYear = Fin.date().month() == 12 && Fin.date().day() == 31 ? Fin.date().year() : Fin.date().year() - 1;
    if (firstYear <= lastYear)
        cascade.run(QStringLiteral("DELETE FROM T_REUT WHERE (S_ID = :C) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')"
                                   " AND (ANNEE BETWEEN :A1 AND :A2)"),
                    {{QStringLiteral("C"), aStep}, {QStringLiteral("A1"), firstYear}, {QStringLiteral("A2"), lastYear}});

    step("T_EVENEMENT", 2);
    cascade.run(QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :C) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')"
                               " AND (DATE_EV BETWEEN :DEBUT AND :FIN)"),
                plant);
    cascade.run(QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :N) AND (TYPE_OUVRAGE <> 'STEP') AND (TYPE_OUVRAGE_LOC = '2')"
                               " AND (DATE_EV BETWEEN :DEBUT AND :FIN)"),
                net);

    step("T_EVT_PTM", 3);
    cascade.run(QStringLiteral("DELETE FROM T_EVT_PTM WHERE (CODE_PTM IN %1) AND (DATE_EV BETWEEN :DEBUT AND :FIN)").arg(plantPoints(kC)), plant);
    cascade.run(QStringLiteral("DELETE FROM T_EVT_PTM WHERE (CODE_PTM IN %1) AND (DATE_EV BETWEEN :DEBUT AND :FIN)").arg(networkPoints(kN)), net);

    step("T_DEST_BOUES", 4);
    // Only rows not entered by hand (SAISIE 'N') of sludge connections (NATURE_FLUX '2') starting
    // within the period; byProducts takes the other connections.
    const QString sludge = QStringLiteral(
        "DELETE FROM T_DEST_BOUES WHERE (SAISIE = 'N') AND (CODE_CONNEXION IN (SELECT CODE_CONNEXION FROM T_CONNEXION"
        " WHERE (NATURE_FLUX = '2') AND (CODE_OUVRAGE_AMONT = :%1))) AND (DATE_DEBUT BETWEEN :DEBUT AND :FIN)");
    cascade.run(sludge.arg(kC), plant);
    cascade.run(sludge.arg(kN), net);

    step("T_SOUS_PRODUITS", 5);
    const QString byProducts = QStringLiteral(
        "DELETE FROM T_SOUS_PRODUITS WHERE (SAISIE = 'N') AND (CODE_CONNEXION IN (SELECT CODE_CONNEXION FROM T_CONNEXION"
        " WHERE (NATURE_FLUX <> '2') AND (CODE_OUVRAGE_AMONT = :%1))) AND (DATE_DEBUT BETWEEN :DEBUT AND :FIN)");
    cascade.run(byProducts.arg(kC), plant);
    cascade.run(byProducts.arg(kN), net);

    step("T_CONNEXION (T_DEST_BOUES)", 6);
    // A connection of this work with no sludge row left anywhere is deleted. This must follow the
    // T_DEST_BOUES deletions, or connections that just lost their last rows would stay.
    const QString unusedSludge = QStringLiteral(
        "DELETE FROM T_CONNEXION WHERE (NATURE_FLUX = '2') AND (CODE_OUVRAGE_AMONT = :%1) AND (TYPE_OUVRAGE_AMONT = '%2')"
        " AND (CODE_CONNEXION NOT IN (SELECT DISTINCT CODE_CONNEXION FROM T_DEST_BOUES))");
    cascade.run(unusedSludge.arg(kC, QStringLiteral("4")), plant);
    cascade.run(unusedSludge.arg(kN, QStringLiteral("3")), net);

    step("T_CONNEXION (T_SOUS_PRODUITS)", 7);
    const QString unusedByProducts = QStringLiteral(
        "DELETE FROM T_CONNEXION WHERE (NATURE_FLUX <> '2') AND (CODE_OUVRAGE_AMONT = :%1) AND (TYPE_OUVRAGE_AMONT = '%2')"
        " AND (CODE_CONNEXION NOT IN (SELECT DISTINCT CODE_CONNEXION FROM T_SOUS_PRODUITS))");
    cascade.run(unusedByProducts.arg(kC, QStringLiteral("4")), plant);
    cascade.run(unusedByProducts.arg(kN, QStringLiteral("3")), net);

    cascade.commit();
    if (progress) {
        progress->setPosition(8);
        progress->end();
    }
}

namespace {

// The yearly tables and the column that holds the plant code.
std::optional<QString> renewedTable(const QString& table, const QString& field)
{
    static const struct {
        const char* table;
        const char* field;
    } tables[] = {{"T_OBLIG_L", "CODE_STEP"}, {"T_OBLIG_L_CP", "S_ID"}, {"T_HIST_STEP", "S_ID"},
                  {"T_OBLIG_E", "CODE_STEP"}, {"T_OBLIG_E_M", "CODE_STEP"}};
    for (const auto& t : tables)
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0
            && field.compare(QLatin1String(t.field), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(t.table);
    return std::nullopt;
}

} // namespace

// Copies the plant's rows of year FromA in a yearly table to year ToA. True when the source year
// has no row or at least one row was written; false when ToA already has rows or no INSERT
// succeeded. Raises db::DbError for a table outside renewedTable's list.
bool TaciteReconduction(const QString& aTableName, const QString& aStep, const QString& aField, int FromA, int ToA,
                        bool Verbose, QString* refusal)
{
    const auto table = renewedTable(aTableName, aField);
    if (!table)
        throw db::DbError(QStringLiteral("La table %1 n'est pas une table annuelle.").arg(aTableName));
    // Uppercased to match the list's spelling, which renewedTable has already checked without
    // regard to case.
    const QString field = aField.toUpper();
    db::Connection& c = dataConnection();
    db::Query source(c, QStringLiteral("SELECT * FROM %1 WHERE (ANNEE_VALIDITE = :ANNEE) AND (%2 = :CODE)").arg(*table, field));
    source.bind(QStringLiteral("ANNEE"), FromA).bind(QStringLiteral("CODE"), aStep);
    source.open();
    if (source.isEmpty())
        return true;
    const qint64 existing = c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM %1 WHERE (ANNEE_VALIDITE = :ANNEE) AND (%2 = :CODE)")
                                         .arg(*table, field),
                                     {{QStringLiteral("ANNEE"), ToA}, {QStringLiteral("CODE"), aStep}})
                                .toLongLong();
    // With Verbose and a refusal pointer the warning goes to the caller; with Verbose alone it is
    // shown; without Verbose nothing is said.
    if (existing != 0) {
        const QString warning = QStringLiteral("La copie est impossible : Il existe déjà des données sur l'année : %1 !").arg(ToA);
        if (Verbose && refusal) {
            *refusal = warning;
        } else if (Verbose) {
            ui::prompts().beep();
            ui::prompts().message(ui::MessageKind::Warning, warning);
        }
        return false;
    }

    // Every column takes the source row's value; the names come from the
    // table itself and are quoted.
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < source.fieldCount(); ++i) {
        columns.append(db::quoteIdentifier(source.fieldInfo(i).name));
        marks.append(QStringLiteral(":P%1").arg(i));
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(*table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const int yearColumn = source.fieldIndex(QStringLiteral("ANNEE_VALIDITE"));
    // Outside T_HIST_STEP orderColumn is -1, which no column index equals, so the remapping below
    // never applies there.
    const int orderColumn = *table == QLatin1String("T_HIST_STEP") ? source.fieldIndex(QStringLiteral("S_AR_NAT")) : -1;
    Cascade cascade(c);
    int written = 0;
    for (source.first(); !source.eof(); source.next()) {
        db::Params p;
        for (int i = 0; i < source.fieldCount(); ++i) {
            QVariant v = source.value(source.currentRow(), i);
            // Each row is copied with ANNEE_VALIDITE set to ToA; in T_HIST_STEP an S_AR_NAT of "7"
            // becomes "9" and "8" becomes "10", other values unchanged.
            if (i == yearColumn)
                v = ToA;
            else if (i == orderColumn && v.toString() == QLatin1String("7"))
                v = QStringLiteral("9");
            else if (i == orderColumn && v.toString() == QLatin1String("8"))
                v = QStringLiteral("10");
            p.insert(QStringLiteral("P%1").arg(i), v);
        }
        // A failed row is not counted and does not stop the others.
        if (cascade.run(insert, p) >= 0)
            ++written;
    }
    cascade.commit();
    return written > 0;
}

// Copies S_CAP_EH from the plant's T_HIST_STEP row with the latest ANNEE_VALIDITE, the first after
// the descending sort, onto its T_STEP row; with no history row nothing changes.
void UpdateCapNEH(const QString& aStep)
{
    db::Connection& c = dataConnection();
    db::Query q(c, QStringLiteral("SELECT S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID) ORDER BY ANNEE_VALIDITE DESC"));
    q.bind(QStringLiteral("S_ID"), aStep);
    q.open();
    if (q.isEmpty())
        return;
    // A failure is ignored; inside the yearly renewal's transaction it must
    // not undo the plant's renewed year with it.
    db::trySavepoint(c, [&] {
        c.exec(QStringLiteral("UPDATE T_STEP SET S_CAP_EH = :S_CAP_EH WHERE (S_ID = :S_ID)"),
               {{QStringLiteral("S_CAP_EH"), q[QStringLiteral("S_CAP_EH")].toDouble()}, {QStringLiteral("S_ID"), aStep}});
    });
}

// Runs only when `year` has no T_OBLIG_L row while year - 1 has some: for 2025 with 2024 present
// it renews, and a later call for 2025 returns false. Each plant's five yearly tables are copied
// from year - 1 and its capacity refreshed, then calcul runs once with today's date. True when the
// renewal ran.
bool renewYearIfNeeded(int year, const std::function<void(const QDate& day)>& calcul)
{
    db::Connection& c = dataConnection();
    const auto count = [&](int y) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_L WHERE (ANNEE_VALIDITE = :A)"), {{QStringLiteral("A"), y}})
            .toLongLong();
    };
    if (count(year) != 0 || count(year - 1) == 0)
        return false;
    db::Query plants(c, QStringLiteral("SELECT DISTINCT S_ID FROM T_STEP ORDER BY S_ID"));
    plants.open();
    auto progress = ui::prompts().progress();
    progress->begin(QStringLiteral(" "), std::max(0, plants.rowCount() - 1),
                    QStringLiteral("Mise à jour des données pour l'année : %1").arg(year));
    static const struct {
        const char* table;
        const char* field;
    } tables[] = {{"T_OBLIG_L", "CODE_STEP"}, {"T_OBLIG_L_CP", "S_ID"}, {"T_HIST_STEP", "S_ID"},
                  {"T_OBLIG_E", "CODE_STEP"}, {"T_OBLIG_E_M", "CODE_STEP"}};
    int position = 0;
    for (plants.first(); !plants.eof(); plants.next()) {
        const QString code = plants[QStringLiteral("S_ID")].toString();
        // One plant's renewal commits whole.
        db::Transaction tx(c);
        for (const auto& t : tables)
            TaciteReconduction(QString::fromLatin1(t.table), code, QString::fromLatin1(t.field), year - 1, year, false);
        UpdateCapNEH(code);
        tx.commit();
        progress->setPosition(++position);
    }
    progress->end();
    if (calcul)
        calcul(QDate::currentDate());
    return true;
}

} // namespace quendal
