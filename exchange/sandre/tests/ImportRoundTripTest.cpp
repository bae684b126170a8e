// The round trip: the golden fixture database exported (version 4, plants
// and collection systems, 2023), the document imported into a new database
// holding the starter data (its collection system left out until the new
// plants carry it, then imported again), and the key tables of both
// compared. They are equal but for the differences listed here, each with
// its reason.

#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/core/ImportXml.h"
#include "exchange/sandre/testsupport/SandreTestSupport.h"
#include "platform/db/Query.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/core/Dump.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

// The key tables by their natural keys (organisations by their codes, not
// by their numbers), over the year exported.
const QList<QPair<QString, QString>>& keyTables()
{
    // Each pair is the label that starts a difference line and the query whose rows are compared.
    // Dates are cast to text, and the three analysis limits go through COALESCE(…, 0), so a limit
    // stored as NULL on one side and 0 on the other gives the same row. Dated tables keep only
    // 2023: comments keep any span that overlaps the year, and reuse keeps ANNEE 2023. Plants,
    // points and organisations are compared whole.
    static const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("plants"),
         QStringLiteral("SELECT S.S_ID, S.S_NOM, S.S_C_INSEE, MO.CODE_SIRET, MO.CODE_SAND, EX.CODE_SIRET, EX.CODE_SAND "
                        "FROM T_STEP S LEFT JOIN L_INTERVENANT MO ON MO.CODE_INTERVENANT = S.S_CODE_INTERVENANT_MO "
                        "LEFT JOIN L_INTERVENANT EX ON EX.CODE_INTERVENANT = S.S_CODE_INTERVENANT_EX")},
        {QStringLiteral("points"),
         QStringLiteral("SELECT CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE, "
                        "PMO_COMMENTAIRE FROM T_PT_MESURE")},
        {QStringLiteral("measurements"),
         QStringLiteral("SELECT P.CODE_OUVRAGE, P.PMO_CODE, M.DATE_MESURE::text, M.FINALITE, M.CODE_PARAM, M.F_ANALYSEE, "
                        "M.VALEUR, M.CODE_REM, M.CODE_U, M.STATUT, M.QUALIF, M.METHODE, COALESCE(M.LDANA, 0), "
                        "COALESCE(M.LQANA, 0), COALESCE(M.LSANA, 0), "
                        "M.COMANA, LA.CODE_SAND, PR.CODE_SAND FROM T_MESURES_STEP M JOIN T_PT_MESURE P ON "
                        "P.CODE_PTM = M.CODE_PTM LEFT JOIN L_INTERVENANT LA ON LA.CODE_INTERVENANT = M.LABORATOIRE "
                        "LEFT JOIN L_INTERVENANT PR ON PR.CODE_INTERVENANT = M.PRODUCTEUR "
                        "WHERE M.DATE_MESURE >= '2023-01-01' AND M.DATE_MESURE < '2024-01-01'")},
        {QStringLiteral("events"),
         QStringLiteral("SELECT CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV::text, TYPE_EV, FINALITE, COM_EV FROM "
                        "T_EVENEMENT WHERE DATE_EV >= '2023-01-01' AND DATE_EV < '2024-01-01'")},
        {QStringLiteral("point events"),
         QStringLiteral("SELECT P.CODE_OUVRAGE, P.PMO_CODE, E.DATE_EV::text, E.TYPE_EV, E.FINALITE, E.COM_EV FROM "
                        "T_EVT_PTM E JOIN T_PT_MESURE P ON P.CODE_PTM = E.CODE_PTM "
                        "WHERE E.DATE_EV >= '2023-01-01' AND E.DATE_EV < '2024-01-01'")},
        {QStringLiteral("comments"),
         QStringLiteral("SELECT CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT::text, DATE_FIN::text, "
                        "FINALITE, COMMENTAIRE FROM T_COMMENTAIRE WHERE DATE_FIN >= '2023-01-01' AND "
                        "DATE_DEBUT < '2024-01-01'")},
        {QStringLiteral("sludge"),
         QStringLiteral("SELECT C.CODE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AVAL, C.CODE_OUVRAGE_AVAL, "
                        "B.DATE_DEBUT::text, B.PERIODE, B.VOLUME, B.MASSE, B.MS FROM T_DEST_BOUES B JOIN T_CONNEXION C "
                        "ON C.CODE_CONNEXION = B.CODE_CONNEXION WHERE B.DATE_DEBUT >= '2023-01-01' AND "
                        "B.DATE_DEBUT < '2024-01-01'")},
        {QStringLiteral("by-products"),
         QStringLiteral("SELECT C.CODE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AVAL, C.CODE_OUVRAGE_AVAL, "
                        "C.NATURE_FLUX, S.CODE_PARAM, S.DATE_DEBUT::text, S.PERIODE, S.VAL_CARACT FROM T_SOUS_PRODUITS S "
                        "JOIN T_CONNEXION C ON C.CODE_CONNEXION = S.CODE_CONNEXION WHERE S.DATE_DEBUT >= '2023-01-01' "
                        "AND S.DATE_DEBUT < '2024-01-01'")},
        {QStringLiteral("reuse"),
         QStringLiteral("SELECT S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT FROM T_REUT "
                        "WHERE ANNEE = 2023")},
        {QStringLiteral("organisations"),
         QStringLiteral("SELECT CODE_SIRET, CODE_SAND, NOM FROM L_INTERVENANT")},
    };
    return tables;
}

// "-" a row of the fixture the imported database lacks, "+" a row it has
// that the fixture does not.
QStringList differences(db::Connection& source, db::Connection& target)
{
    // Runs every key query on both connections through rowsOn, which gives one string per row with
    // its columns joined by '|' and NULL shown as '∅', the form the expected lines below use. Rows
    // are compared as strings, so a single differing column makes the whole row differ, but the
    // order of rows does not matter.
    QStringList out;
    for (const auto& [name, sql] : keyTables()) {
        const QStringList a = rowsOn(source, sql);
        const QStringList b = rowsOn(target, sql);
        // The sets only serve lookups, and lines are still produced by walking the lists. A row
        // held twice by the fixture and absent from the target gives two '-' lines. A row present
        // on both sides gives none, whatever its count on each.
        const QSet<QString> inA(a.begin(), a.end()), inB(b.begin(), b.end());
        QStringList lines;
        for (const QString& row : a)
            if (!inB.contains(row))
                lines << QStringLiteral("%1 - %2").arg(name, row);
        for (const QString& row : b)
            if (!inA.contains(row))
                lines << QStringLiteral("%1 + %2").arg(name, row);
        // Sorting is done per table, and the tables stay in keyTables order. Within a table the
        // '+' lines sort before the '-' lines because '+' precedes '-' in character order, so a
        // changed row shows its new form first.
        lines.sort();
        out << lines;
    }
    return out;
}

// Adds nothing, so the test runs with SandreDbTest's set-up and tear-down under a suite name of
// its own.
class ImportRoundTripTest : public SandreDbTest {};

} // namespace

TEST_F(ImportRoundTripTest, TheExportedFixtureComesBackIntoANewDatabase)
{
    // The fixture database, c(), is loaded before the export reads it. It is also the source side
    // of the comparison at the end.
    loadGoldenFixture();
    // Exports in version 4. The run must report done before anything is imported, and only the
    // first document it produced is taken.
    const ExportResult exported = runExport(c(), goldenRequest(4));
    ASSERT_TRUE(exported.done);
    const QString document = exported.documents.first().xml;

    // A database of its own, so the import writes into tables that hold only the starter reference
    // data and the rows copied below, never the fixture's data.
    testsupport::TestDatabase database(QStringLiteral("qt_sandre_round_trip"));
    const auto target = database.connect();
    // Starter reference data come first, so the copies that follow add only what it lacks.
    LoadStarterReference(*target);
    // The fixture's own reference rows that the starter data lacks: its
    // parameters, point locations and the supports of its flow natures.
    for (const QString& row : rowsOn(c(), QStringLiteral("SELECT CODE, NOM, INSITUANALYSE FROM L_PARAM_AS"))) {
        // rowsOn's '|'-joined text is split back into columns in select order: v[0] is CODE, v[1]
        // is NOM and v[2] is INSITUANALYSE. The NOT EXISTS guard leaves any code the starter data
        // already holds as it is, so only the fixture's extra parameters are added. The ::varchar
        // cast gives the bound code one type in both places it is used.
        const QStringList v = row.split(QLatin1Char('|'));
        target->exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, NOM, INSITUANALYSE) SELECT :C::varchar, :N, :I WHERE "
                                    "NOT EXISTS (SELECT 1 FROM L_PARAM_AS WHERE CODE = :C::varchar)"),
                     {{QStringLiteral("C"), v[0]}, {QStringLiteral("N"), v[1]}, {QStringLiteral("I"), v[2]}});
    }
    for (const QString& row : rowsOn(c(), QStringLiteral("SELECT CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE FROM "
                                                          "L_TYPE_LOCPT"))) {
        const QStringList v = row.split(QLatin1Char('|'));
        // Same copy for point locations. TYPE_OUVRAGE comes out of the split as text and is cast
        // to smallint to fit its column.
        target->exec(QStringLiteral("INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE) SELECT "
                                    ":C::varchar, :L, :T::smallint, :K, :F WHERE NOT EXISTS (SELECT 1 FROM L_TYPE_LOCPT "
                                    "WHERE CODE = :C::varchar)"),
                     {{QStringLiteral("C"), v[0]}, {QStringLiteral("L"), v[1]}, {QStringLiteral("T"), v[2]},
                      {QStringLiteral("K"), v[3]}, {QStringLiteral("F"), v[4]}});
    }
    // These are updates, not inserts, so flow natures 2, 3 and 7 must already exist in the starter
    // data. A code absent there would make its statement change nothing, with no error to show it.
    target->exec(QStringLiteral("UPDATE L_TYPE_FLUX SET SUPPORT = '6' WHERE CODE_FLUX = '2'"));
    target->exec(QStringLiteral("UPDATE L_TYPE_FLUX SET SUPPORT = '10' WHERE CODE_FLUX = '3'"));
    target->exec(QStringLiteral("UPDATE L_TYPE_FLUX SET SUPPORT = '3' WHERE CODE_FLUX = '7'"));

    ImportRequest request;
    request.aFileName = document;
    request.chosenFile = document;
    // Folder mode asks no question. The first run comes out REMPLACER because no work of the file
    // exists yet in the new database, whatever RorC holds.
    request.folderMode = true;
    request.workstation = QStringLiteral("POSTE1");
    // Both runs use this folder on the same day, so they share one log file; the second run's
    // block is cut out of it further down.
    request.logFolder = dir.path();
    const ImportReport report = ImportXML(*target, request);
    // ASSERT, not EXPECT, because everything after this reads what this import wrote.
    ASSERT_EQ(report.outcome, ImportOutcome::Imported);
    EXPECT_EQ(report.ImportState, QStringLiteral("REMPLACER"));
    {
        // No plant of the new database carries the collection system yet:
        // none of its elements is staged, and the import says so.
        QFile log(report.logPath);
        // The report only gives the log's path. The test reads the log back from disk, so the file
        // must exist and open.
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(log.readAll());
        // The whole log is printed on failure so the offending line can be seen.
        EXPECT_FALSE(logText.contains(QStringLiteral("Erreur"))) << logText.toStdString();
        EXPECT_TRUE(logText.contains(QStringLiteral("Le système de collecte SC0001 - Réseau de Fargue doit être créé "
                                                    "dans l'application avant de pouvoir être importé.")));
        // The collection system itself is still staged, once, in P_ODP_SCL with TYPE_OUVR_1 '2'.
        // What the refusal holds back are its elements, which are counted next.
        EXPECT_EQ(rowsOn(*target, QStringLiteral("SELECT S_ID FROM P_ODP_SCL WHERE TYPE_OUVR_1 = '2'")),
                  QStringList{QStringLiteral("SC0001")});
        // One query adds up the SC0001 rows of seven staging tables so that a single comparison
        // covers them all. A nonzero total does not say which table holds rows, so each count has
        // to be run on its own to find out.
        EXPECT_EQ(rowsOn(*target, QStringLiteral(
                                      "SELECT (SELECT COUNT(*) FROM P_MESURES_STEP WHERE CODE_OUVRAGE = 'SC0001') + "
                                      "(SELECT COUNT(*) FROM P_PT_MESURE WHERE CODE_OUVRAGE = 'SC0001') + "
                                      "(SELECT COUNT(*) FROM P_EVT_PTM WHERE S_ID = 'SC0001') + "
                                      "(SELECT COUNT(*) FROM P_EVENEMENT WHERE CODE_OUVR = 'SC0001') + "
                                      "(SELECT COUNT(*) FROM P_COMMENTAIRE WHERE CODE_OUVRAGE = 'SC0001') + "
                                      "(SELECT COUNT(*) FROM P_VLC WHERE CODE_OUVRAGE_AMONT = 'SC0001') + "
                                      "(SELECT COUNT(*) FROM P_INTERVENANT WHERE S_ID = 'SC0001')")),
                  QStringList{QStringLiteral("0")});
    }

    // Once its plants carry it, the collection system comes in with them.
    target->exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = 'SC0001' WHERE S_ID IN ('033000000001', '033000000002')"));
    // Once the works are known and dated, folder mode takes the mode from RorC: "R" gives
    // REMPLACER and any other value gives COMPLETER.
    request.RorC = QStringLiteral("R");
    // Same request, document, log folder and day as the first run; only RorC and the plants'
    // SY_SANDRE differ.
    const ImportReport again = ImportXML(*target, request);
    ASSERT_EQ(again.outcome, ImportOutcome::Imported);
    EXPECT_EQ(again.ImportState, QStringLiteral("REMPLACER"));
    QFile log(again.logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log of the day holds both runs: this one's block is the last.
    const QString wholeLog = QString::fromUtf8(log.readAll());
    // The header line opens each run's block, so the last one found is this run's. The checks
    // below then cannot be met or failed by the first run's lines, such as its "doit être créé"
    // refusal.
    const QString logText =
        wholeLog.mid(wholeLog.lastIndexOf(QStringLiteral("* QUENDAL - IMPORTATION DE FICHIER AU FORMAT XML *")));
    EXPECT_FALSE(logText.contains(QStringLiteral("Erreur"))) << logText.toStdString();
    EXPECT_FALSE(logText.contains(QStringLiteral("doit être créé"))) << logText.toStdString();

    // Every difference is listed, with its reason; a line of the list is the
    // start of the differences it stands for.
    struct Expected {
        // Printed only when one of the entry's prefixes matches no difference, to say which
        // expectation went stale.
        const char* reason;
        // These are prefixes, not whole lines. "plants - 033000000003|" stands for that plant's
        // whole row, and the closing '|' keeps it from matching a longer code that starts the same
        // way.
        QStringList lines;
    };
    // Worked values from the reasons: a fixture value of 0.0123 in g/L comes back as 12.3, and
    // 4000 kg comes back as 4. A sludge dry matter of 2.5 comes back as 0.0025, divided by 1000
    // when read. 0.3333333333333333 comes back as 0.3333333333333, the 15 characters the file
    // allows.
    const Expected expected[] = {
        {"plants the export leaves out (no commune, no data), with their points and data",
         {"plants - 033000000003|", "plants - 033000000004|", "points - 033000000003|",
          "measurements - 033000000003|"}},
        {"physical points and the events of plant points are never exported",
         {"points - 033000000001|STEP|3|7|", "measurements - 033000000001|7|",
          "point events - 033000000001|1|2023-03-05", "points - SC0001|COLL|2|R3|Regard|P1|",
          "measurements - SC0001|R3|"}},
        {"the commune of the plant is not a commune of the starter data: \"00000\"",
         {"plants - 033000000002|Station du Clos|33999|", "plants + 033000000002|Station du Clos|00000|"}},
        {"organisations are added with the one code the file carries (a blank SIRET number is not carried); "
         "those the file does not name are not added",
         {"plants - 033000000001|Station de Fargue & Co|33063|35600000000048|∅|   |EXPL0001",
          "plants + 033000000001|Station de Fargue & Co|33063|35600000000048|∅|∅|EXPL0001",
          "organisations -    |EXPL0001|", "organisations + ∅|EXPL0001|", "organisations - 12345678901234|LAB33|",
          "organisations + ∅|LAB33|", "organisations - 73282932000074|EMT01|", "organisations + 73282932000074|∅|",
          "organisations - 12345678901234|∅|Producteur sans code"}},
        {"analyses the export rules leave out (E4.11, E4.13, E4.14, E4.16, E4.17, E4.18, E4.21, E4.25, E4.30, "
         "E4.34) and the micropollutant campaign, not exported with self-monitoring alone",
         {"measurements - 033000000001|2|2023-03-05 00:00:00|1|1553|", "measurements - 033000000001|2|2023-03-07 00:00:00|1|1305|",
          "measurements - 033000000001|2|2023-03-07 00:00:00|1|1313|", "measurements - 033000000001|2|2023-03-08 00:00:00|1|1305|",
          "measurements - 033000000001|2|2023-03-08 00:00:00|1|1313|", "measurements - 033000000001|2|2023-03-08 00:00:00|1|1449|",
          "measurements - 033000000001|2|2023-03-09 00:00:00|1|1552|", "measurements - 033000000001|2|2023-03-09 00:00:00|1|5440|23|",
          "measurements - 033000000001|2|2023-03-11 00:00:00|11|", "measurements - 033000000001|3|2023-04-02 00:00:00|1|1313|",
          "measurements - 033000000001|4|2023-05-01 00:00:00|1|1099|", "measurements - 033000000001|4|2023-05-02 00:00:00|1|1799|",
          "measurements - 033000000001|6|2023-05-04 00:00:00|1|1305|", "events - 033000000001|STEP|3|2023-03-01 00:00:00|12|11|"}},
        {"values exported in their reference unit (g/L as mg/L, kg as t), and the limits a rule leaves out (E4.9)",
         {"measurements - 033000000001|2|2023-03-06 00:00:00|1|1305|23|0.0123|",
          "measurements + 033000000001|2|2023-03-06 00:00:00|1|1305|23|12.3|1|162|A|1|0|0|0|5000|",
          "measurements - 033000000001|2|2023-03-09 00:00:00|1|1305|23|0.003|",
          "measurements + 033000000001|2|2023-03-09 00:00:00|1|1305|23|3|10|162|",
          "measurements - 033000000001|4|2023-05-02 00:00:00|1|1099|23|4000|", "measurements + 033000000001|4|2023-05-02 00:00:00|1|1099|23|4|1|8|",
          "measurements - 033000000001|5|2023-05-03 00:00:00|1|1305|23|0.001|", "measurements + 033000000001|5|2023-05-03 00:00:00|1|1305|23|1|1|162|",
          "measurements - SC0001|R1|2023-06-02 00:00:00|1|1305|23|0.011|1|163|", "measurements + SC0001|R1|2023-06-02 00:00:00|1|1305|23|11|1|162|",
          "measurements - SC0001|R2|2023-07-01 00:00:00|1|1305|23|0.005|1|163|", "measurements + SC0001|R2|2023-07-01 00:00:00|1|1305|23|5|1|162|"}},
        {"the analysis of the volume at A6 is exported as a characteristic value, not as an analysis",
         {"measurements - 033000000001|5|2023-05-03 00:00:00|1|1098|"}},
        {"numbers are written with at most 15 characters in the file",
         {"measurements - 033000000001|1|2023-03-05 00:00:00|1|1552|23|0.3333333333333333|",
          "measurements + 033000000001|1|2023-03-05 00:00:00|1|1552|23|0.3333333333333|"}},
        {"an analysis without result comes back as 0",
         {"measurements - 033000000001|2|2023-03-06 00:00:00|1|1313|3|∅|", "measurements + 033000000001|2|2023-03-06 00:00:00|1|1313|3|0|"}},
        {"measurements and events are dated by their day in the file: two samples of one day keep the first",
         {"measurements - 033000000001|2|2023-03-10 08:00:00|", "measurements - 033000000001|2|2023-03-10 14:00:00|",
          "measurements + 033000000001|2|2023-03-10 00:00:00|1|1305|23|20|", "measurements - 033000000001|2|2023-12-31 10:00:00|",
          "measurements + 033000000001|2|2023-12-31 00:00:00|", "events - 033000000001|STEP|3|2023-12-31 10:00:00|",
          "events + 033000000001|STEP|3|2023-12-31 00:00:00|", "point events - SC0001|R1|2023-12-31 10:00:00|D2|",
          "point events + SC0001|R1|2023-12-31 00:00:00|D2|"}},
        {"destinations the export rules leave out (E4.29, E4.41, E4.42, a frozen destination type, nothing but zeros)",
         {"sludge - 033000000001|4|4|", "sludge - 033000000001|4|OLD|", "sludge - 033000000001|4|U|000000000000|2023-04-30",
          "sludge - 033000000001|4|U|000000000000|2023-06-30", "sludge - 033000000001|4|U|000000000000|2023-07-31"}},
        {"quantities of zero are not exported (NULL once imported), and the dry matter and masses, exported in t, "
         "are divided by 1000 when read",
         {"sludge - 033000000001|4|U|000000000000|2023-03-31 00:00:00|1|10|0|2.5",
          "sludge + 033000000001|4|U|000000000000|2023-03-31 00:00:00|1|10|∅|0.0025",
          "sludge - 033000000001|4|U|000000000000|2023-12-31 00:00:00|365|0|80000|100",
          "sludge + 033000000001|4|U|000000000000|2023-12-31 00:00:00|365|∅|0.08|0.1",
          "sludge - SC0001|3|U|000000000000|2023-09-30 00:00:00|1|0|0|3",
          "sludge + SC0001|3|U|000000000000|2023-09-30 00:00:00|1|∅|∅|0.003",
          "by-products - 033000000001|4|I|INC001|3|1099|2023-08-31 00:00:00|1|1250",
          "by-products + 033000000001|4|I|INC001|3|1099|2023-08-31 00:00:00|1|0.00125"}},
    };
    // The source is the fixture and the target is the new database. So "-" lines are rows the
    // import did not bring back, and "+" lines are rows it wrote in another form or added.
    const QStringList found = differences(c(), *target);
    QSet<QString> used;
    // Every found line must start with at least one listed prefix. The inner loops keep running
    // after a match, so each prefix a line matches is marked used, not only the first one.
    for (const QString& line : found) {
        bool listed = false;
        for (const Expected& e : expected)
            for (const QString& start : e.lines)
                if (line.startsWith(start)) {
                    listed = true;
                    used.insert(start);
                }
        EXPECT_TRUE(listed) << "unexpected difference: " << line.toStdString();
    }
    // The reverse check: a prefix that no difference starts with fails with its reason. An
    // expected difference that disappears is therefore reported, just as a new one is.
    for (const Expected& e : expected)
        for (const QString& start : e.lines)
            EXPECT_TRUE(used.contains(start)) << "listed but not found (" << e.reason << "): " << start.toStdString();
    // Every analysis of the plants (16) and of the collection system (7)
    // the file carries is stored once.
    EXPECT_EQ(rowsOn(*target, QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")), QStringList{QStringLiteral("23")});
}
