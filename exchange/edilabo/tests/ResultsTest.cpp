// The import of laboratory results over PostgreSQL: the check chain, the
// values of a row, inserts and updates, samplers, refused rows, the plant
// locks, a failure that writes nothing, a file too large.

#include "exchange/edilabo/tests/ResultsTestSupport.h"
#include "shell/testsupport/OtherCopy.h"

#include "engine/results/CalculGlobal.h"
#include "engine/results/testsupport/CalcLogFolder.h"
#include "exchange/edilabo/core/ResultsChecks.h"
#include "exchange/edilabo/core/ResultsWriteBack.h"
#include "platform/db/Error.h"
#include "platform/system/HeldFile.h"
#include "plant/core/CardState.h"
#include "plant/testsupport/QuietCardHost.h"
#include "platform/xml/Document.h"
#include "shell/core/Globals.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace quendal;
using namespace quendal::edilabo;
using namespace quendal::edilabotest;

namespace {

class ResultsTest : public ResultsDbTest {
protected:
    static QStringList measures()
    {
        return rows(QStringLiteral("SELECT CODE_PTM,TO_CHAR(DATE_MESURE,'YYYY-MM-DD'),FINALITE,CODE_PARAM,F_ANALYSEE,"
                                   "VALEUR,CODE_U,PAR_CALCUL FROM T_MESURES_STEP ORDER BY 1,2,3,4,5"));
    }
    static QStringList locks() { return rows(QStringLiteral("SELECT S_ID,NOM_POSTE,ETAT FROM T_GEST_STEP ORDER BY 1,2")); }
    // A trigger that refuses the write-back's commit ("échec injecté"), and
    // its removal.
    static void refuseWriteBack()
    {
        exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION edilabo_echec() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'échec injecté'; "
            "END $$ LANGUAGE plpgsql;"
            "CREATE CONSTRAINT TRIGGER edilabo_echec AFTER INSERT OR UPDATE ON T_MESURES_STEP DEFERRABLE INITIALLY "
            "DEFERRED FOR EACH ROW EXECUTE FUNCTION edilabo_echec();"));
    }
    static void acceptWriteBack() { c().exec(QStringLiteral("DROP TRIGGER edilabo_echec ON T_MESURES_STEP")); }
    // The references of one sample's codes, read.
    static ResultsReferences referencesOf(const Prelevement& p)
    {
        Reponse_EDILABO r;
        r.samples << p;
        ResultsReferences references;
        references.load(c(), r);
        return references;
    }
    static Prelevement sample()
    {
        Prelevement p;
        p.CdPrelevement = QStringLiteral("P1");
        p.CdStationPrelevement = kPlant;
        p.CdLocalPrelevement = QStringLiteral("101");
        p.DatePrel = QStringLiteral("2024-03-20");
        Analyse a;
        a.CdParametre = QStringLiteral("1313");
        a.RqAna = QStringLiteral("1");
        a.CdFractionAnalysee = QStringLiteral("23");
        a.CdMethode = QStringLiteral("129");
        a.CdUniteReference = QStringLiteral("162");
        a.RsAna = QStringLiteral("12,5");
        p.analyses << a;
        return p;
    }
};

} // namespace

// Each case changes a fresh sample and names the one check that must fail, with its message;
// checkAnalysis must then return false, fill only that check's slot and leave every other slot
// empty, whether the slot comes before or after it in the chain.
TEST_F(ResultsTest, TheCheckChainStopsAtTheFirstFailure)
{
    // With these rows, the cases "another plant's point", "a collection-system point" and "a plant
    // of another type" use codes that are stored and must still be refused: point 201 belongs to
    // another plant, point 105 is on kPlant but with another TYPE_OUVRAGE_LOC, and plant
    // 033000000009 has S_TYPE 'RES'.
    exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM,PMO_CODE,PMO_LOC_GLOBALE,CODE_OUVRAGE,TYPE_OUVRAGE,"
                        "TYPE_OUVRAGE_LOC) VALUES (201,'E9','A3','033000000002','STEP','3'),"
                        "(105,'N1','A3','033000000001','STEP','2');"
                        "INSERT INTO T_STEP (S_ID,S_TYPE,S_NOM) VALUES ('033000000009','RES','Autre type');"));
    // failed holds the index of the check expected to fail, or CheckCount when every check passes,
    // and message is the text that slot must hold. A single '.' or ',' is accepted as the decimal
    // separator, but "1.234,5", which has both, fails Log_Valeur.
    const struct {
        const char* what;
        std::function<void(Prelevement&, Analyse&)> change;
        int failed; // CheckCount: none
        const char* message;
    } cases[] = {
        {"in order", [](Prelevement&, Analyse&) {}, CheckCount, ""},
        {"an empty value", [](Prelevement&, Analyse& a) { a.RsAna.clear(); }, Log_Valeur,
         "Résultat absent pour un code remarque 1 : donnée ignorée (prélèvement P1, paramètre 1313)."},
        {"a decimal point", [](Prelevement&, Analyse& a) { a.RsAna = QStringLiteral("12.5"); }, CheckCount, ""},
        {"an unknown plant", [](Prelevement& p, Analyse& a) {
             // The parameter is made unknown as well, yet only Log_Station is expected: the chain
             // stops at the plant, so the parameter check never writes its message.
             p.CdStationPrelevement = QStringLiteral("999");
             a.CdParametre = QStringLiteral("9999");
         },
         Log_Station, "La station d'épuration 999 n'existe pas, pour le prélèvement P1"},
        {"a plant of another type", [](Prelevement& p, Analyse&) { p.CdStationPrelevement = QStringLiteral("033000000009"); },
         Log_Station, "La station d'épuration 033000000009 n'existe pas, pour le prélèvement P1"},
        {"another plant's point", [](Prelevement& p, Analyse&) { p.CdLocalPrelevement = QStringLiteral("201"); },
         Log_Point, "Le point de mesure 201 n'existe pas, pour le prélèvement P1."},
        {"a collection-system point", [](Prelevement& p, Analyse&) { p.CdLocalPrelevement = QStringLiteral("105"); },
         Log_Point, "Le point de mesure 105 n'existe pas, pour le prélèvement P1."},
        {"a point written with letters", [](Prelevement& p, Analyse&) { p.CdLocalPrelevement = QStringLiteral("10a"); },
         Log_Point, "Le point de mesure 10a n'existe pas, pour le prélèvement P1."},
        {"a sampling date that does not read", [](Prelevement& p, Analyse&) { p.DatePrel = QStringLiteral("20/03/2024"); },
         Log_Date, "Date de prélèvement non-conforme ou absente 20/03/2024, pour le prélèvement P1"},
        {"no sampling date", [](Prelevement& p, Analyse&) { p.DatePrel.clear(); }, Log_Date,
         "Date de prélèvement non-conforme ou absente , pour le prélèvement P1"},
        {"an unknown parameter", [](Prelevement&, Analyse& a) { a.CdParametre = QStringLiteral("13'13"); },
         Log_Parametre, "Le paramètre 13'13 n'existe pas, pour le prélèvement P1"},
        {"no remark code", [](Prelevement&, Analyse& a) { a.RqAna.clear(); }, Log_Remarque,
         "Le code remarque  n'existe pas, pour le prélèvement P1"},
        {"an unknown fraction", [](Prelevement&, Analyse& a) { a.CdFractionAnalysee = QStringLiteral("4"); },
         Log_Fraction, "La fraction analysée 4 n'existe pas, pour le prélèvement P1"},
        {"an unknown method", [](Prelevement&, Analyse& a) { a.CdMethode = QStringLiteral("1"); }, Log_Methode,
         "La méthode 1 n'existe pas, pour le prélèvement P1"},
        {"an unknown unit", [](Prelevement&, Analyse& a) { a.CdUniteReference = QStringLiteral("X"); }, Log_Unite,
         "L'unité X n'existe pas, pour le prélèvement P1"},
        {"two decimal separators", [](Prelevement&, Analyse& a) { a.RsAna = QStringLiteral("1.234,5"); }, Log_Valeur,
         "Valeur non-conforme ou absente 1.234,5, pour le prélèvement P1"},
    };
    // Each case builds its own sample and references, so no change carries over into the next
    // case.
    for (const auto& k : cases) {
        Prelevement p = sample();
        k.change(p, p.analyses[0]);
        const ResultsReferences references = referencesOf(p);
        CheckMessages messages;
        // Every slot is prefilled with "avant". Expecting empty slots afterwards shows that
        // checkAnalysis clears each slot it does not fill, including the slots of checks it never
        // reached.
        messages.fill(QStringLiteral("avant"));
        // The return value is true exactly when no check failed, that is when failed equals
        // CheckCount.
        EXPECT_EQ(checkAnalysis(references, p, p.analyses[0], messages), k.failed == CheckCount) << k.what;
        for (int check = 0; check < CheckCount; ++check)
            EXPECT_EQ(messages[check], check == k.failed ? QString::fromUtf8(k.message) : QString())
                << k.what << " check " << check;
    }
}

// Builds single rows without running an import, comparing the columns that depend on the sample's
// finality, the unit, the limits, the accreditation, the laboratory and the dates.
TEST_F(ResultsTest, TheValuesOfARow)
{
    // Organisation 7 lets the laboratory cases set CdIntervenant = 7 to a code that is stored.
    exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT,CODE_SIRET,NOM) VALUES (7,'77777777777777','Labo')"));
    // Columns: 4 VALEUR, 6 CODE_U, 11 ACCREANA, 13 DHANALYSE, 15 LABORATOIRE,
    // 16 LDANA, 17 LQANA, 18 LSANA, 25 DHRECHANT, 26 DHPRLVT.
    const struct {
        // expected lists VALEUR, CODE_U, the three limits, ACCREANA and LABORATOIRE in the order
        // in which got below picks them out of the 29 columns.
        const char* what;
        std::function<void(Prelevement&, Analyse&)> change;
        QVariantList expected; // VALEUR, CODE_U, LDANA, LQANA, LSANA, ACCREANA, LABORATOIRE
    } cases[] = {
        {"a micropollutant in a campaign", [](Prelevement& p, Analyse& a) {
             // Finality 11 with parameter 1388 in unit 302 scales the value and its limits by 1000
             // into unit 133: 0,25 gives 250 and the quantification limit 0.1 gives 100. The next
             // three cases show that nothing is scaled without finality 11, with parameter 1313,
             // or with unit 133.
             p.FinalitePrel = QStringLiteral("11");
             a.CdParametre = QStringLiteral("1388");
             a.CdUniteReference = QStringLiteral("302");
             a.RsAna = QStringLiteral("0,25");
             a.LqAna = QStringLiteral("0.1");
         },
         {250.0, QStringLiteral("133"), 0.0, 100.0, 0.0, QStringLiteral("1"), 2}},
        {"the same in self-monitoring", [](Prelevement&, Analyse& a) {
             a.CdParametre = QStringLiteral("1388");
             a.CdUniteReference = QStringLiteral("302");
             a.RsAna = QStringLiteral("0,25");
             a.LqAna = QStringLiteral("0.1");
         },
         {0.25, QStringLiteral("302"), 0.0, 0.1, 0.0, QStringLiteral("1"), 2}},
        {"a parameter that is no substance", [](Prelevement& p, Analyse& a) {
             p.FinalitePrel = QStringLiteral("11");
             a.CdUniteReference = QStringLiteral("302");
             a.RsAna = QStringLiteral("0,25");
         },
         {0.25, QStringLiteral("302"), 0.0, 0.0, 0.0, QStringLiteral("1"), 2}},
        {"a unit out of the list", [](Prelevement& p, Analyse& a) {
             p.FinalitePrel = QStringLiteral("11");
             a.CdParametre = QStringLiteral("1388");
             a.CdUniteReference = QStringLiteral("133");
             a.RsAna = QStringLiteral("0,25");
         },
         {0.25, QStringLiteral("133"), 0.0, 0.0, 0.0, QStringLiteral("1"), 2}},
        {"no value; limits of blanks", [](Prelevement&, Analyse& a) {
             // An absent value is stored as 0 and a limit made only of blanks as 0, while a limit
             // written with a comma, 9,5, becomes 9.5.
             a.RsAna.clear();
             a.LdAna = QStringLiteral(" \t");
             a.LsAna = QStringLiteral("9,5");
         },
         {0.0, QStringLiteral("162"), 0.0, 0.0, 9.5, QStringLiteral("1"), 2}},
        {"accreditation 2", [](Prelevement&, Analyse& a) { a.AccreAna = QStringLiteral("2"); },
         {12.5, QStringLiteral("162"), 0.0, 0.0, 0.0, QStringLiteral("2"), 2}},
        {"accreditation 0", [](Prelevement&, Analyse& a) { a.AccreAna = QStringLiteral("0"); },
         {12.5, QStringLiteral("162"), 0.0, 0.0, 0.0, QStringLiteral("0"), 2}},
        {"accreditation X", [](Prelevement&, Analyse& a) { a.AccreAna = QStringLiteral("X"); },
         {12.5, QStringLiteral("162"), 0.0, 0.0, 0.0, QStringLiteral("1"), 2}},
        {"accreditation empty", [](Prelevement&, Analyse& a) { a.AccreAna.clear(); },
         {12.5, QStringLiteral("162"), 0.0, 0.0, 0.0, QStringLiteral("1"), 2}},
        {"the analysis's laboratory in self-monitoring", [](Prelevement&, Analyse& a) { a.CdIntervenant = 7; },
         {12.5, QStringLiteral("162"), 0.0, 0.0, 0.0, QStringLiteral("1"), 2}},
        {"the analysis's laboratory in a campaign", [](Prelevement& p, Analyse& a) {
             // The analysis's own laboratory replaces the response's laboratory only under
             // finality 11. Accreditation codes 0, 1 and 2 are kept, and any other text, X or
             // empty, is stored as 1.
             p.FinalitePrel = QStringLiteral("11");
             a.CdIntervenant = 7;
         },
         {12.5, QStringLiteral("162"), 0.0, 0.0, 0.0, QStringLiteral("1"), 7}},
    };
    for (const auto& k : cases) {
        Prelevement p = sample();
        // LABO_REP is set to kLaboratory in every case, and the expectations show it stored as 2
        // in LABORATOIRE.
        p.LABO_REP = kLaboratory;
        k.change(p, p.analyses[0]);
        // rowValues builds the 29 values of one T_MESURES_STEP row from the references, the sample
        // and one of its analyses, with an empty QVariant as the last argument.
        const QVariantList row = rowValues(referencesOf(p), p, p.analyses[0], QVariant());
        // ASSERT stops the case before the fixed indices below could go out of range.
        ASSERT_EQ(row.size(), 29);
        const QVariantList got{row[4], row[6], row[16], row[17], row[18], row[11], row[15]};
        // The value is compared exactly: 0.25 is exact in binary, so 0.25 × 1000 gives exactly
        // 250.
        EXPECT_EQ(got[0].toDouble(), k.expected[0].toDouble()) << k.what;
        EXPECT_EQ(got[1].toString(), k.expected[1].toString()) << k.what;
        // The limits use EXPECT_DOUBLE_EQ because 0.1 has no exact binary form, so 0.1 × 1000 may
        // land a few units in the last place away from 100.
        for (int i = 2; i <= 4; ++i)
            EXPECT_DOUBLE_EQ(got[i].toDouble(), k.expected[i].toDouble()) << k.what << " limit " << i;
        EXPECT_EQ(got[5].toString(), k.expected[5].toString()) << k.what;
        EXPECT_EQ(got[6].toInt(), k.expected[6].toInt()) << k.what;
    }

    // The dates: the analysis and reception dates with their times; one that
    // does not read takes the sampling day, never 29/12/1899.
    const struct {
        // A date that reads, with a time, gives that moment; a date without a time gives its
        // midnight; a date that does not read, or no date at all, gives the sampling day at
        // midnight and ignores the time.
        const char* date;
        const char* time;
        QDateTime expected;
    } dates[] = {
        {"2024-03-22", "10:15", QDateTime(QDate(2024, 3, 22), QTime(10, 15), Qt::UTC)},
        {"2024-03-22", "", QDateTime(QDate(2024, 3, 22), QTime(0, 0), Qt::UTC)},
        {"22/03/2024", "10:15", QDateTime(QDate(2024, 3, 20), QTime(0, 0), Qt::UTC)},
        {"", "10:15", QDateTime(QDate(2024, 3, 20), QTime(0, 0), Qt::UTC)},
        {"", "", QDateTime(QDate(2024, 3, 20), QTime(0, 0), Qt::UTC)},
    };
    // The analysis and the reception get the same date and time, so columns 13 and 25 share one
    // expectation. The sampling columns must not move: column 1 holds the sampling day at midnight
    // and column 26 that day at HeurePrel.
    for (const auto& d : dates) {
        Prelevement p = sample();
        // HeurePrel is set so that column 26 shows the sampling time, 08:30, while column 1 stays
        // at midnight.
        p.HeurePrel = QStringLiteral("08:30:00");
        p.analyses[0].DateAnalyse = QString::fromUtf8(d.date);
        p.analyses[0].HeureAnalyse = QString::fromUtf8(d.time);
        p.DateReceptionEchantillon = QString::fromUtf8(d.date);
        p.HeureReceptionEchantillon = QString::fromUtf8(d.time);
        const QVariantList row = rowValues(referencesOf(p), p, p.analyses[0], QVariant());
        EXPECT_EQ(row[13].toDateTime(), d.expected) << d.date << " " << d.time;
        EXPECT_EQ(row[25].toDateTime(), d.expected) << d.date << " " << d.time;
        EXPECT_EQ(row[1].toDateTime(), QDateTime(QDate(2024, 3, 20), QTime(0, 0), Qt::UTC));
        EXPECT_EQ(row[26].toDateTime(), QDateTime(QDate(2024, 3, 20), QTime(8, 30), Qt::UTC));
    }
}

// New keys are inserted, stored ones updated (their PAR_CALCUL and the
// columns not written kept); a key met twice is written once; a refused
// analysis and a row the database refuses cost only themselves.
TEST_F(ResultsTest, InsertsUpdatesAndRefusals)
{
    // A stored row for parameter 1314 with PAR_CALCUL 'O' and POUR_CALCULS 'N'. The import writes
    // neither column, so the update below must keep both.
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE,VALEUR,"
                        "PAR_CALCUL,POUR_CALCULS) VALUES (101,'2024-03-20','1','1314','23',1,'O','N')"));
    // P1 holds a new key (1313), the stored key (1314, value 30), 1313 a second time with 99, and
    // 1305 under remark code X, which the checks refuse. P2's one row is the one the database
    // refuses, as the log line naming point A&B and parameter 1305 shows. P3's row is new, in
    // fraction 31 and unit 302.
    const QByteArray file = laboDest({
        prelevement("P1", "101", "2024-03-20", "AS",
                    {analyse(), analyse("1314", "30"), analyse("1313", "99"), analyse("1305", "4", "X")},
                    "<HeurePrel>08:00:00</HeurePrel><DureePrel>24:00:00</DureePrel>"),
        prelevement("P2", "102", "2024-03-21", "AS", {analyse("1305", "7,5")},
                    "<DureePrel>1 jour et 2 heures</DureePrel>"),
        prelevement("P3", "103", "2024-03-19", "AS", {analyse("1305", "120", "1", "31", "129", "302")}),
    });
    // 2 inserted (P1's first 1313 and P3's 1305), 1 updated (1314), 1 refused by the checks
    // (remark X) and 1 rejected by the database (P2).
    const ResultsReport report = run(file);
    EXPECT_EQ(report.outcome, ResultsOutcome::Imported);
    EXPECT_EQ(report.inserted, 2);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.refused, 1);
    EXPECT_EQ(report.rejected, 1);
    // P1's second 1313 leaves 12.5 in place, so the first occurrence of a key wins. The 1314 row
    // takes the value 30 and keeps PAR_CALCUL 'O'.
    EXPECT_EQ(measures(), (QStringList{QStringLiteral("101|2024-03-20|1|1313|23|12.5|162|N"),
                                       QStringLiteral("101|2024-03-20|1|1314|23|30|162|O"),
                                       QStringLiteral("103|2024-03-19|1|1305|31|120|302|N")}));
    // The other columns of the updated row: POUR_CALCULS keeps its 'N', and DUREEPRLVT and the
    // hour of DHPRLVT come from P1's DureePrel and HeurePrel. PRELEVEUR is null because P1 has no
    // Preleveur, and row() shows that null as ∅.
    EXPECT_EQ(row(QStringLiteral("SELECT POUR_CALCULS,QUALIF,STATUT,DUREEPRLVT,TO_CHAR(DHPRLVT,'HH24:MI') AS H,"
                                 "SUPPORT,LABORATOIRE,PRELEVEUR,INSITUANALYSE,AGREANA,CONFORMPRLVT,ACCREPRLVT,PRODUCTEUR "
                                 "FROM T_MESURES_STEP WHERE CODE_PARAM = '1314'")),
              (QMap<QString, QString>{{QStringLiteral("POUR_CALCULS"), QStringLiteral("N")},
                                      {QStringLiteral("QUALIF"), QStringLiteral("4")},
                                      {QStringLiteral("STATUT"), QStringLiteral("A")},
                                      {QStringLiteral("DUREEPRLVT"), QStringLiteral("24:00:00")},
                                      {QStringLiteral("H"), QStringLiteral("08:00")},
                                      {QStringLiteral("SUPPORT"), QStringLiteral("3")},
                                      {QStringLiteral("LABORATOIRE"), QStringLiteral("0")},
                                      {QStringLiteral("PRELEVEUR"), QStringLiteral("∅")},
                                      {QStringLiteral("INSITUANALYSE"), QStringLiteral("2")},
                                      {QStringLiteral("AGREANA"), QStringLiteral("1")},
                                      {QStringLiteral("CONFORMPRLVT"), QStringLiteral("1")},
                                      {QStringLiteral("ACCREPRLVT"), QStringLiteral("1")},
                                      {QStringLiteral("PRODUCTEUR"), QStringLiteral("0")}}));
    const QStringList log = logLines();
    // The block opens with three banner lines, an empty line, the path of the real file and
    // another empty line.
    EXPECT_EQ(log.mid(0, 6), (QStringList{QStringLiteral("************************************"),
                                          QStringLiteral("* VANTOREL - IMPORTATION EDILABO *"),
                                          QStringLiteral("************************************"), QString(),
                                          QStringLiteral("FICHIER : ") + dir.filePath(QStringLiteral("LABO_0415.XML")),
                                          QString()}));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Ajout le 20/03/2024 pour la station 033000000001, le point E1, le paramètre 1313, la finalité 1.")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Mise à jour le 20/03/2024 pour la station 033000000001, le point E1, le paramètre 1314, la finalité 1.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Le code remarque X n'existe pas, pour le prélèvement P1")));
    // Only one log line names 1313 although the file holds it twice, because the second occurrence
    // is passed over without a line.
    EXPECT_EQ(log.filter(QStringLiteral("paramètre 1313")).size(), 1) << "a key met again is passed over";
    // A refused row's line starts with the table, the kind of batch and a counter, carries the
    // database's message in brackets, and ends with the plant, point, parameter, finality and day.
    const QStringList refused = log.filter(QStringLiteral("T_MESURES_STEP : Erreur lors du batch insert 1 ["));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].endsWith(QStringLiteral(
        "] pour la station 033000000001, le point A&B, le paramètre 1305, la finalité 1, le 21/03/2024.")))
        << refused[0].toStdString();
    // The last eight lines are the totals and the closing banner. "Analyses refusées" counts both
    // kinds of refusal, 1 by the checks plus 1 by the database, and the line after it gives the
    // database's share.
    EXPECT_EQ(log.mid(log.size() - 8), (QStringList{QString(), QStringLiteral("Mesures ajoutées : 2"),
                                                    QStringLiteral("Mesures mises à jour : 1"),
                                                    QStringLiteral("Analyses refusées : 2"),
                                                    QStringLiteral("dont refusées par la base de données : 1"), QString(),
                                                    QStringLiteral("* VANTOREL - FIN IMPORTATION EDILABO *"),
                                                    QStringLiteral("****************************************")}));
    // Per plant and finality, over the span of its rows.
    EXPECT_EQ(computations, (QStringList{QStringLiteral("regulatory|033000000001|1|2024-03-19|2024-03-21"),
                                         QStringLiteral("calcul|033000000001|1|2024-03-19|2024-03-21")}));
    // One question, whether to show the log, is asked at the end; the log is not opened by this
    // run, as the empty launcher.opened shows.
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Afficher le journal ?")});
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("La base de données a refusé 1 résultat de ce fichier : il n'est pas enregistré, "
                                         "les autres le sont. Il est indiqué dans le journal d'importation %1.")
                              .arg(dir.filePath(QStringLiteral("LABO_0415.log")))});
    EXPECT_TRUE(launcher.opened.isEmpty());
    // The plant's lock is gone once the run ends.
    EXPECT_TRUE(locks().isEmpty());

    // Again: every accepted key is stored now, the refused row's too, so
    // that it fails as an update; "NON" logs no row.
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE,VALEUR) "
                        "VALUES (102,'2024-03-21','1','1305','23',1)"));
    // xmin is the PostgreSQL id of the transaction that last wrote a row version. Taken before the
    // second run, an unchanged list proves that no row was rewritten, not even the rows counted as
    // updated.
    const QStringList versions = rows(QStringLiteral("SELECT xmin::text FROM T_MESURES_STEP ORDER BY CODE_PTM,CODE_PARAM"));
    prompts.clear();
    computations.clear();
    // With true as the third argument, the log is opened after the run, as launcher.opened shows
    // below.
    const ResultsReport again = run(file, QStringLiteral("NON"), true);
    EXPECT_EQ(rows(QStringLiteral("SELECT xmin::text FROM T_MESURES_STEP ORDER BY CODE_PTM,CODE_PARAM")), versions)
        << "rows that already hold the values are not written again";
    EXPECT_EQ(again.inserted, 0);
    // The three accepted keys count as updates although their values are unchanged and their rows
    // are not rewritten. P2's key, now stored, fails as an update.
    EXPECT_EQ(again.updated, 3);
    EXPECT_EQ(again.rejected, 1);
    EXPECT_EQ(again.outcome, ResultsOutcome::Imported) << "rows left unchanged are no refusal";
    // The log file now holds both runs' blocks.
    EXPECT_EQ(logBlocks().size(), 2);
    EXPECT_TRUE(lastBlock().filter(QStringLiteral("Ajout le")).isEmpty());
    EXPECT_TRUE(lastBlock().filter(QStringLiteral("Mise à jour le")).isEmpty());
    EXPECT_EQ(lastBlock().filter(QStringLiteral("T_MESURES_STEP : Erreur lors du batch update 1 [")).size(), 1);
    // The refused update leaves the value inserted just before this run, 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE CODE_PTM = 102")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(launcher.opened, QStringList{dir.filePath(QStringLiteral("LABO_0415.log"))});
    // Both recomputations, regulatory and calcul, run again although no value changed.
    EXPECT_EQ(computations.size(), 2);
}

// Each remark code is paired with each way of leaving the result out. Each pair gets a day of its
// own, with a stored 1305 row and a sample holding the result-less 1305 analysis beside a complete
// 1313 analysis.
TEST_F(ResultsTest, AResultLeftOutUnderARemarkCodeThatAnnouncesOneRefusesItsAnalysisAlone)
{
    // Every remark code of the list; `made` when it announces a result (all
    // but an analysis not made, "0", and an uncountable one, "5").
    exec(QStringLiteral("INSERT INTO L_REMARQUE (CODE_REMARQUE,LIBELLE) VALUES ('0','Analyse non faite'),"
                        "('3','Supérieur au seuil'),('4','Présence ou absence'),('5','Incomptable'),('7','Traces'),"
                        "('8','Dénombrement > valeur'),('9','Dénombrement < valeur'),('11','Echelle absente')"));
    // made is false only for codes 0 and 5.
    const struct {
        const char* code;
        bool made;
    } remarks[] = {{"0", false}, {"1", true}, {"2", true}, {"3", true},  {"4", true}, {"5", false},
                   {"7", true},  {"8", true}, {"9", true}, {"10", true}, {"11", true}};
    // The result missing, empty, blank (a blank text is none).
    const char* const results[] = {nullptr, "", " \t "};
    QList<QByteArray> samples;
    QStringList log, stored;
    // updated counts the pairs whose stored row is overwritten: codes 0 and 5 with three results
    // each, 6 in all.
    int updated = 0;
    // Each pair takes the day after the previous one, so 11 codes × 3 results give 33 samples on
    // 33 distinct keys.
    QDate day(2024, 4, 1);
    for (const auto& r : remarks) {
        for (const char* result : results) {
            // A value is stored for the analysis without its result; the
            // sample holds another analysis with its result.
            exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE,VALEUR,"
                                "CODE_REM) VALUES (101,'%1','1','1305','23',42,'1')")
                     .arg(day.toString(Qt::ISODate)));
            // Sample codes run from P1 to P33 in build order, which is also the order of the
            // expected log lines.
            const QByteArray code = "P" + QByteArray::number(samples.size() + 1);
            // analyse writes an empty RsAna element for an empty result, and for the null entry
            // that element is then cut out of the text.
            QByteArray without = analyse("1305", result ? QByteArray(result) : QByteArray(), r.code);
            if (!result)
                without.replace("<RsAna></RsAna>", "");
            // Besides the result-less 1305 analysis, each sample holds the default 1313 analysis,
            // which is inserted in every case.
            samples << prelevement(code, "101", day.toString(Qt::ISODate).toLatin1(), "AS", {without, analyse()});
            const QString date = day.toString(Qt::ISODate);
            // When the code announces a result, only that analysis is refused: its line is logged
            // and the stored 42 with code 1 is left in place.
            if (r.made) {
                log << QStringLiteral("Résultat absent pour un code remarque %1 : donnée ignorée (prélèvement %2, "
                                      "paramètre 1305).")
                           .arg(r.code && *r.code ? QString::fromLatin1(r.code) : QStringLiteral("vide"), QLatin1String(code));
                stored << date + QStringLiteral("|42|1");
            } else {
                // An analysis not made or uncountable has no result.
                stored << date + QStringLiteral("|0|") + QLatin1String(r.code);
                // For codes 0 and 5, the code and a value of 0 replace the stored row.
                ++updated;
            }
            day = day.addDays(1);
        }
    }
    // With "NON", added and updated rows get no log lines, so the lines after the header are the
    // refusals alone.
    const ResultsReport report = run(laboDest(samples), QStringLiteral("NON"));
    EXPECT_EQ(report.outcome, ResultsOutcome::Imported);
    // Every sample's 1313 analysis is new, giving 33 inserts, against 6 updates and 27 refusals,
    // one for each pair whose code announces a result.
    EXPECT_EQ(report.inserted, samples.size());
    EXPECT_EQ(report.updated, updated);
    EXPECT_EQ(report.refused, samples.size() - updated);
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_CHAR(DATE_MESURE,'YYYY-MM-DD'),VALEUR,CODE_REM FROM T_MESURES_STEP "
                                  "WHERE CODE_PARAM = '1305' ORDER BY 1")),
              stored);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP WHERE (CODE_PARAM = '1313') AND (VALEUR = 12.5)")),
              QStringList{QString::number(samples.size())});
    const QStringList lines = logLines();
    // The header's six lines come first, then the refusal lines in sample order, then an empty
    // line.
    ASSERT_GE(lines.size(), 6 + log.size());
    EXPECT_EQ(lines.mid(6, log.size()), log) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[6 + log.size()], QString());
}

// Recomputation is grouped by plant and finality, each group spanning the days of its stored rows;
// a file whose rows are all refused recomputes nothing.
TEST_F(ResultsTest, PlantsAndFinalitiesRecomputedApart)
{
    // P2, built with "R" where the others have "AS", is stored under finality 11, as the FINALITE
    // query below shows. P4's parameter 9999 and P5's plant 999 are refused by the checks.
    const QByteArray file = laboDest({
        prelevement("P1", "101", "2024-03-20", "AS", {analyse()}),
        prelevement("P2", "101", "2024-03-22", "R", {analyse("1388", "0,5", "1", "23", "129", "162")}),
        prelevement("P3", "102", "2024-03-18", "AS", {analyse()}),
        prelevement("P4", "101", "2024-03-25", "AS", {analyse("9999")}),
        prelevement("P5", "999", "2024-03-25", "AS", {analyse()}, {}, "999"),
    });
    const ResultsReport report = run(file);
    // Three rows are inserted: P1, P2 and P3.
    EXPECT_EQ(report.inserted, 3);
    // Finality 1 is recomputed from P3's day to P1's. P4's later day is left out because the
    // checks refused its row, unlike the database-refused row of the previous test, whose day
    // stayed in the span. Finality 11 covers P2's day alone. Each finality gets its regulatory
    // step before its calcul.
    EXPECT_EQ(computations, (QStringList{QStringLiteral("regulatory|033000000001|1|2024-03-18|2024-03-20"),
                                         QStringLiteral("calcul|033000000001|1|2024-03-18|2024-03-20"),
                                         QStringLiteral("regulatory|033000000001|11|2024-03-22|2024-03-22"),
                                         QStringLiteral("calcul|033000000001|11|2024-03-22|2024-03-22")}));
    // P2's 0,5 of parameter 1388 in unit 162, under finality 11, is stored as 0.5 × 1000 = 500 in
    // unit 133.
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR,CODE_U FROM T_MESURES_STEP WHERE FINALITE = '11'")),
              QStringList{QStringLiteral("500|133")});

    // All refused: nothing written nor recomputed, the log and the question all the same.
    prompts.clear();
    computations.clear();
    // The file's single analysis is refused by the checks.
    const ResultsReport none = run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse("9999")})}));
    EXPECT_EQ(none.outcome, ResultsOutcome::Imported);
    EXPECT_EQ(none.refused, 1);
    // With nothing stored no recomputation runs, yet the log block and the question come as usual.
    EXPECT_TRUE(computations.isEmpty());
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Afficher le journal ?")});
    EXPECT_TRUE(lastBlock().contains(QStringLiteral("Le paramètre 9999 n'existe pas, pour le prélèvement P1")));
}

// Resolves each sample's Preleveur to an organisation code in PRELEVEUR, adding an organisation
// only when its SIRET is unknown and it comes with a name that fits.
TEST_F(ResultsTest, Samplers)
{
    // A 130-character name, which the test expects not to fit the organisations' table.
    const QByteArray longName(130, 'n');
    // P1 names a stored organisation by SIRET, P2 an unknown SIRET with a name, P3 the same SIRET
    // without a name, P4 no sampler, P5 an unknown SIRET with the overlong name over two analyses,
    // and P6 a code under the SANDRE scheme.
    const QByteArray file = laboDest({
        prelevement("P1", "101", "2024-03-20", "AS", {analyse()},
                    "<Preleveur><CdIntervenant schemeAgencyID=\"SIRET\">44306184100047</CdIntervenant></Preleveur>"),
        prelevement("P2", "101", "2024-03-21", "AS", {analyse()},
                    "<Preleveur><CdIntervenant>99999999999999</CdIntervenant><NomIntervenant>Préleveur d'Aquitaine"
                    "</NomIntervenant></Preleveur>"),
        prelevement("P3", "101", "2024-03-22", "AS", {analyse()},
                    "<Preleveur><CdIntervenant>99999999999999</CdIntervenant></Preleveur>"),
        prelevement("P4", "101", "2024-03-23", "AS", {analyse()}),
        prelevement("P5", "101", "2024-03-24", "AS", {analyse(), analyse("1314")},
                    "<Preleveur><CdIntervenant>88888888888888</CdIntervenant><NomIntervenant>" + longName
                        + "</NomIntervenant></Preleveur>"),
        prelevement("P6", "101", "2024-03-25", "AS", {analyse()},
                    "<Preleveur><CdIntervenant schemeAgencyID=\"SANDRE\">LAB33</CdIntervenant></Preleveur>"),
    });
    const ResultsReport report = run(file);
    // Seven rows: one for each sample, plus P5's second analysis.
    EXPECT_EQ(report.inserted, 7);
    // The code given to the organisation that P2 added.
    const QString added = rows(QStringLiteral("SELECT CODE_INTERVENANT FROM L_INTERVENANT WHERE CODE_SIRET = "
                                              "'99999999999999'"))
                              .value(0);
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM FROM L_INTERVENANT WHERE CODE_SIRET = '99999999999999'")),
              QStringList{QStringLiteral("Préleveur d'Aquitaine")});
    // P1 and P6 resolve to the stored organisations 4 and 2. P2 and P3 share the one added, P3
    // finding it by SIRET alone. P4 and both of P5's rows have no sampler, shown as '-'.
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_CHAR(DATE_MESURE,'DD'),COALESCE(PRELEVEUR::text,'-') FROM T_MESURES_STEP "
                                  "ORDER BY DATE_MESURE,CODE_PARAM")),
              (QStringList{QStringLiteral("20|4"), QStringLiteral("21|") + added, QStringLiteral("22|") + added,
                           QStringLiteral("23|-"), QStringLiteral("24|-"), QStringLiteral("24|-"),
                           QStringLiteral("25|2")}));
    // The table held four organisations before the run and only P2's is added, so 4 + 1 = 5.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT")), QStringList{QStringLiteral("5")})
        << "no nameless organisation, no sampler too long for its table";
    // P5's sampler is logged once although two of its analyses name it.
    EXPECT_EQ(logLines().filter(QStringLiteral("Le préleveur 88888888888888")).size(), 1);
}

// A plant locked by another copy refuses the whole file, with a log block and a warning, and
// leaves that lock in place. A run that is not refused holds its own lock only while it writes.
TEST_F(ResultsTest, LockedPlantsRefuseTheFile)
{
    const QByteArray file = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})});
    // refusals counts the blocks the log must hold after each run.
    int refusals = 0;
    // Once with another workstation holding the lock, and once with this workstation's own name
    // held by another copy.
    for (const QString& holder : {QStringLiteral("POSTE-B"), workstation}) {
        prompts.clear();
        // Each pass starts with no lock, before the other copy takes its own.
        c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
        testsupport::OtherCopy copy(c().params());
        copy.lock(kPlant, holder);
        const ResultsReport report = run(file);
        // The lock refuses the file before any row is written.
        EXPECT_EQ(report.outcome, ResultsOutcome::Refused);
        // Another copy of the program on this workstation is said to be
        // on it.
        const QString use = holder == workstation ? QStringLiteral("utilisée sur ce poste")
                                                  : QStringLiteral("utilisée par le poste %1").arg(holder);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la "
                                             "STEP Station de Fargue & Clos. Elle est actuellement %1. L'importation "
                                             "n'est donc pas possible.")
                                  .arg(use)});
        EXPECT_TRUE(measures().isEmpty());
        // The refusal's block in the log, after the former one.
        EXPECT_EQ(logBlocks().size(), ++refusals);
        // The block is the header for the real file, the warning as shown, and the closing lines.
        EXPECT_EQ(lastBlock(), blockHeader(dir.filePath(QStringLiteral("LABO_0415.XML")))
                                   + QStringList{prompts.messages(ui::MessageKind::Warning).value(0)} + blockEnd());
        EXPECT_EQ(report.logPath, dir.filePath(QStringLiteral("LABO_0415.log")));
        // The other copy's lock is left as it was, in state C.
        EXPECT_EQ(locks(), QStringList{kPlant + QLatin1Char('|') + holder + QStringLiteral("|C")});
        EXPECT_TRUE(computations.isEmpty());
    }

    // While the run writes, the plant is locked for this workstation.
    c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
    QStringList held;
    // The progress hook fires at each stage; at the writing stage it reads the lock table, which
    // then holds this workstation's lock in state I.
    hooks.progress = [&](const QString& stage) {
        if (stage == QStringLiteral("Importation des données..."))
            held = rows(QStringLiteral("SELECT S_ID,NOM_POSTE,ETAT FROM T_GEST_STEP"));
    };
    // Every prompt of the run is shown with no transaction open on the connection.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { EXPECT_FALSE(c().inTransaction()); };
    prompts.clear();
    run(file);
    EXPECT_EQ(held, QStringList{kPlant + QLatin1Char('|') + workstation + QStringLiteral("|I")});
    // After the run this workstation's lock is gone.
    EXPECT_TRUE(locks().isEmpty());
}

// Two runs of one results file's name at once: the second, begun while the
// first recomputes, writes a log of its own beside the first's, which keeps
// every line it writes, as when it ran alone.
TEST_F(ResultsTest, ARunBegunWhileAnotherWritesItsLogWritesALogOfItsOwn)
{
    const QByteArray file = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})});
    prompts.clear();
    // A first run alone records the lines a block holds when nothing else is running.
    ASSERT_EQ(run(file).outcome, ResultsOutcome::Imported);
    const QStringList alone = logLines();
    ASSERT_EQ(alone.filter(QStringLiteral("FIN IMPORTATION")).size(), 1);
    // Emptying the measures lets the next run insert the same row again, so that its block matches
    // alone line for line.
    c().exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));

    // The second run goes through another copy's connection.
    testsupport::OtherCopy other(c().params());
    std::optional<ResultsReport> second;
    ResultsSteps steps;
    // The second run starts inside the first run's regulatory step, while the first still holds
    // its log. The check on second keeps it to a single start should the step be called again.
    steps.regulatory = [&](db::Connection&, const Recomputation&) {
        if (second)
            return;
        ResultsRequest request;
        // The second run reads an empty response from its own copy of the file but names the same
        // real file, so its usual log is the same path as the first's.
        request.aTempFileName = writeFile(QStringLiteral("copie2/LABO_0415.XML"), laboDest({}));
        request.aRealFileName = dir.filePath(QStringLiteral("LABO_0415.XML"));
        request.workstation = workstation;
        request.logFolder = dir.path();
        prompts.replyConfirm(false);
        second = edilabo::ImportXML(other.connection(), request);
    };
    // calculGlobal succeeds, so the first run ends as Imported.
    steps.calculGlobal = [](db::Connection&, const Recomputation&) { return true; };
    const ResultsStepsScope scope(steps);
    prompts.clear();
    const ResultsReport first = run(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(first.outcome, ResultsOutcome::Imported);
    // The first run keeps its usual log.
    EXPECT_EQ(first.logPath, dir.filePath(QStringLiteral("LABO_0415.log")));
    // The first run's block, then this one's, the same lines.
    EXPECT_EQ(logLines(), alone + QStringList{QString()} + alone);
    // Finding that log held, the second run writes to LABO_0415_2.log, and its report names that
    // file.
    EXPECT_EQ(second->logPath, dir.filePath(QStringLiteral("LABO_0415_2.log")));
    const QStringList own = logLines(QStringLiteral("LABO_0415_2.log"));
    // Its own log opens with the banner and closes exactly once.
    EXPECT_EQ(own.value(0), QStringLiteral("************************************"));
    EXPECT_EQ(own.filter(QStringLiteral("FIN IMPORTATION")).size(), 1);
}

// Another copy of the program on this workstation has a card open: the
// import's end, however it ends, removes the rows of the file's plants only.
TEST_F(ResultsTest, AnImportsEndLeavesTheWorkstationsOtherRows)
{
    const QByteArray file = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})});
    // One pass ends well and the other has its commit refused.
    for (const bool fails : {false, true}) {
        prompts.clear();
        // Both tables are emptied, so each pass starts with no measure and no lock.
        exec(QStringLiteral("DELETE FROM T_MESURES_STEP; DELETE FROM T_GEST_STEP;"));
        testsupport::OtherCopy copy1(c().params());
        testsupport::OtherCopy elsewhere(c().params());
        // This workstation holds a lock on another plant through another copy, and POSTE-B holds
        // one on a third plant.
        copy1.lock(QStringLiteral("AUTRE-STEP"), workstation);
        elsewhere.lock(QStringLiteral("AUTRE-STEP2"), QStringLiteral("POSTE-B"));
        // The trigger is removed right after the run, so the next pass and later tests write
        // normally.
        if (fails)
            refuseWriteBack();
        QStringList held;
        hooks.progress = [&](const QString& stage) {
            if (stage == QStringLiteral("Importation des données..."))
                held = locks();
        };
        const ResultsReport report = run(file);
        if (fails)
            acceptWriteBack();
        EXPECT_EQ(report.outcome, fails ? ResultsOutcome::Failed : ResultsOutcome::Imported);
        EXPECT_EQ(held, (QStringList{kPlant + QLatin1Char('|') + workstation + QStringLiteral("|I"),
                                     QStringLiteral("AUTRE-STEP|") + workstation + QStringLiteral("|C"),
                                     QStringLiteral("AUTRE-STEP2|POSTE-B|C")}))
            << fails;
        // At the end only kPlant's row is removed, in both passes; the lock that this same
        // workstation holds on AUTRE-STEP stays.
        EXPECT_EQ(locks(), (QStringList{QStringLiteral("AUTRE-STEP|") + workstation + QStringLiteral("|C"),
                                        QStringLiteral("AUTRE-STEP2|POSTE-B|C")}))
            << fails;
    }
}

// A commit that fails leaves nothing of the file: no measure, no organisation, no lock, no
// recomputation. It is told in a warning and in the log.
TEST_F(ResultsTest, AFailedWriteBackWritesNothing)
{
    refuseWriteBack();
    // Two analyses and a sampler not yet stored, so the failure must undo an organisation insert
    // as well as the measures.
    const QByteArray file = laboDest({prelevement(
        "P1", "101", "2024-03-20", "AS", {analyse(), analyse("1314")},
        "<Preleveur><CdIntervenant>99999999999999</CdIntervenant><NomIntervenant>Nouveau</NomIntervenant></Preleveur>")});
    const ResultsReport report = run(file);
    acceptWriteBack();
    EXPECT_EQ(report.outcome, ResultsOutcome::Failed);
    // The report carries the database's message exactly as the trigger raised it.
    EXPECT_EQ(report.error, QStringLiteral("échec injecté"));
    EXPECT_TRUE(measures().isEmpty());
    // L_INTERVENANT still holds its four organisations, because the sampler's insert was rolled
    // back with the rest.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT")), QStringList{QStringLiteral("4")});
    EXPECT_TRUE(locks().isEmpty());
    EXPECT_TRUE(computations.isEmpty());
    // The warning gives the cause, then says that nothing of the file was stored.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Erreur lors de l'enregistrement des résultats (échec injecté)\n"
                                         "Aucune donnée de ce fichier n'a été enregistrée.")});
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Erreur lors de l'enregistrement des résultats (échec injecté)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée.")));
    // The totals are still written, with zero rows added.
    EXPECT_TRUE(log.contains(QStringLiteral("Mesures ajoutées : 0")));
    // No transaction is left open on the fixture's connection.
    EXPECT_FALSE(c().inTransaction());
}

// A file over the size limits is refused with its own message and log block, before the run takes
// any lock or writes any row.
TEST_F(ResultsTest, TooLargeFilesAreRefusedBeforeAnyLock)
{
    // A lock elsewhere: the size is told, not the lock.
    testsupport::OtherCopy elsewhere(c().params());
    // POSTE-B locks kPlant before the run, so a run that reached the lock step would be refused by
    // that lock.
    elsewhere.lock(kPlant, QStringLiteral("POSTE-B"));
    QList<QByteArray> samples;
    // 101 samples with no analysis, one over the limit of 100 samples.
    for (int i = 0; i < 101; ++i)
        samples << prelevement("P" + QByteArray::number(i), "101", "2024-03-20", "AS", {});
    QList<QByteArray> many;
    // 1001 analyses in one sample, one over the limit of 1000 analyses per sample.
    for (int i = 0; i < 1001; ++i)
        many << analyse();
    int refusals = 0;
    // Each of the two files is run in turn, and both are refused on size.
    for (const QByteArray& file : {laboDest(samples), laboDest({prelevement("P1", "101", "2024-03-20", "AS", many)})}) {
        prompts.clear();
        const ResultsReport report = run(file);
        EXPECT_EQ(report.outcome, ResultsOutcome::TooLarge);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{QStringLiteral("Le fichier dépasse 100 prélèvements ou 1000 analyses par prélèvement.")});
        // The one lock left is the other copy's, so the run took none.
        EXPECT_EQ(locks().size(), 1);
        EXPECT_TRUE(measures().isEmpty());
        // The refusal's block in the log, after the former one.
        EXPECT_EQ(logBlocks().size(), ++refusals);
        // The block is the header, the size message and the closing lines.
        EXPECT_EQ(lastBlock(), blockHeader(dir.filePath(QStringLiteral("LABO_0415.XML")))
                                   + QStringList{QStringLiteral("Le fichier dépasse 100 prélèvements ou 1000 analyses par "
                                                                "prélèvement.")}
                                   + blockEnd());
    }
}

// A file that cannot be read throws xml::XmlError out of run, before any lock or row; a
// well-formed response with no sample still completes.
TEST_F(ResultsTest, AFileThatCannotBeReadGoesToTheWindow)
{
    // A document left unclosed.
    EXPECT_THROW(run("<LABO_DEST><Demande>"), xml::XmlError);
    // A DureePrel that holds an element rather than text.
    EXPECT_THROW(run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {}, "<DureePrel><x/></DureePrel>")})),
                 xml::XmlError);
    // A document type that declares an external entity also throws XmlError.
    EXPECT_THROW(run("<!DOCTYPE LABO_DEST [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><LABO_DEST>&e;</LABO_DEST>"),
                 xml::XmlError);
    // None of the throws leaves a lock or a measure.
    EXPECT_TRUE(locks().isEmpty());
    EXPECT_TRUE(measures().isEmpty());

    // A file with no sample: its log and its question.
    prompts.clear();
    // A response with no sample still runs to its end: outcome Imported, a full log block of 14
    // lines, and the question.
    const ResultsReport empty = run(laboDest({}));
    EXPECT_EQ(empty.outcome, ResultsOutcome::Imported);
    EXPECT_EQ(logLines().size(), 14);
}

// Each plant receiving results is owed its recalculation from before the
// commit until its recomputation has succeeded: a recomputation that fails
// leaves it owed (to its card's next opening or the general recalculation),
// and a mark the plant had before stays unless one of the import's
// recomputations covered it.
TEST_F(ResultsTest, APlantIsOwedItsRecalculationUntilItIsRecomputed)
{
    // P1 under finality 1 and P2 under finality 11 two days later, so the file spans from P1's day
    // to P2's.
    const QByteArray file = laboDest({
        prelevement("P1", "101", "2024-03-20", "AS", {analyse()}),
        prelevement("P2", "101", "2024-03-22", "R", {analyse("1388", "0,5", "1", "23", "129", "162")}),
    });
    // whole is that span with regulatory points to recompute (its third field). It is what stays
    // owed whenever a recomputation fails or a former mark is left uncovered.
    const OwedRecalculation whole{QDate(2024, 3, 20), QDate(2024, 3, 22), true, false};
    // failing names the finality whose calcul throws, and is empty when none does, since the
    // file's finalities are 1 and 11.
    struct Case {
        const char* name;
        QString failing; // the finality whose computation fails
        std::optional<OwedRecalculation> before;
        std::optional<OwedRecalculation> after;
    };
    // In the third case a former mark on P2's day lies inside finality 11's span and is cleared
    // with it. In the fourth, a mark on the day between the two samples is covered by neither
    // finality's span, so the plant stays owed over the whole span it was marked for.
    const QList<Case> cases{
        {"recomputed", {}, std::nullopt, std::nullopt},
        {"one finality failing", QStringLiteral("11"), std::nullopt, whole},
        {"owed before, within one finality's span", {}, OwedRecalculation{QDate(2024, 3, 22), QDate(2024, 3, 22), true, false},
         std::nullopt},
        {"owed before, between the spans", {}, OwedRecalculation{QDate(2024, 3, 21), QDate(2024, 3, 21), false, false},
         whole},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        c().exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
        c().exec(QStringLiteral("DELETE FROM T_RECALCUL_DU"));
        // A former mark, written by POSTE2 before the run.
        if (t.before)
            oweRecalculation(c(), kPlant, *t.before, QStringLiteral("POSTE2"));
        QList<std::optional<OwedRecalculation>> owedWhileRecomputing;
        ResultsSteps steps;
        // Called once for each finality, it records the mark the database holds while that
        // finality is recomputed.
        steps.regulatory = [&](db::Connection&, const Recomputation&) {
            owedWhileRecomputing << owedRecalculation(c(), kPlant);
        };
        // Throwing DbError for the failing finality makes that finality's recomputation fail while
        // the other one succeeds.
        steps.calculGlobal = [&](db::Connection&, const Recomputation& r) {
            if (r.finalite == t.failing)
                throw db::DbError(QStringLiteral("recalcul impossible"));
            return true;
        };
        const ResultsStepsScope scope(steps);
        prompts.clear();
        const ResultsReport report = run(file);
        // A failed recomputation does not change the outcome, and the rows stay stored.
        ASSERT_EQ(report.outcome, ResultsOutcome::Imported);
        ASSERT_EQ(report.inserted, 2);
        // Marked before the commit, over the file's whole span.
        ASSERT_EQ(owedWhileRecomputing.size(), 2);
        // Each mark seen during the run covers at least the whole span, with regulatory points,
        // even when the former mark was narrower.
        for (const auto& owed : owedWhileRecomputing) {
            ASSERT_TRUE(owed.has_value());
            EXPECT_LE(owed->first, whole.first);
            EXPECT_GE(owed->last, whole.last);
            EXPECT_TRUE(owed->regulatoryPoints);
        }
        // After the run, the mark is either cleared or equal to the expected one.
        EXPECT_EQ(owedRecalculation(c(), kPlant), t.after);
        EXPECT_EQ(plantsOwedRecalculation(c()).size(), t.after ? 1 : 0);
        // The line saying the plant will be recalculated later appears only when a recomputation
        // failed.
        EXPECT_EQ(lastBlock().contains(QStringLiteral("La station %1 sera recalculée à la prochaine ouverture de sa "
                                                      "fiche ou par le recalcul général.")
                                           .arg(kPlant)),
                  !t.failing.isEmpty())
            << lastBlock().join(QLatin1Char('\n')).toStdString();
    }
}

// Workstation A imports results and the recomputation fails: the mark is in
// the database, and the plant's card opened with write access on workstation
// B (another INI file) recomputes the owed span, regulatory points first, and
// clears the mark.
TEST_F(ResultsTest, ARecalculationLeftOwedByAnImportIsRunByACardOnAnotherWorkstation)
{
    // The INI file names workstation A for the import.
    globals()._Ini = dir.filePath(QStringLiteral("PosteA.ini"));
    {
        // Every calcul throws, so the plant is left owed.
        ResultsSteps steps;
        steps.calculGlobal = [](db::Connection&, const Recomputation&) -> bool {
            throw db::DbError(QStringLiteral("recalcul impossible"));
        };
        const ResultsStepsScope scope(steps);
        ASSERT_EQ(run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()}),
                                prelevement("P2", "101", "2024-03-22", "AS", {analyse("1314", "30")})}))
                      .outcome,
                  ResultsOutcome::Imported);
    }
    // The mark in the database holds the plant, the span of both samples, CALC_PT_STEP 'O' for
    // regulatory points, and the name of the workstation that ran the import.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID,TO_CHAR(DATE_DEBUT,'YYYY-MM-DD'),TO_CHAR(DATE_FIN,'YYYY-MM-DD'),CALC_PT_STEP,"
                                  "NOM_POSTE FROM T_RECALCUL_DU")),
              QStringList{QStringLiteral("033000000001|2024-03-20|2024-03-22|O|POSTE-LABO")});

    // Switching the INI file makes the card open as workstation B.
    globals()._Ini = dir.filePath(QStringLiteral("PosteB.ini"));
    QStringList computed;
    plant::CardComputations card;
    // Both card computations record their calls, so that the order and span the card uses can be
    // compared.
    card.regulatoryPoints = [&](const QString& step, const QDateTime& from, const QDateTime& to) {
        computed << QStringLiteral("points %1 %2 %3").arg(step, from.date().toString(Qt::ISODate), to.date().toString(Qt::ISODate));
    };
    card.calculGlobal = [&](const QString& step, const QDateTime& from, const QDateTime& to) {
        computed << QStringLiteral("calcul %1 %2 %3").arg(step, from.date().toString(Qt::ISODate), to.date().toString(Qt::ISODate));
        return true;
    };
    planttest::QuietCardHost host;
    // Opened with write access (true), the card runs the owed recalculation and reports success.
    EXPECT_TRUE(plant::CardState(kPlant, true, host, card).runOwedRecalculation());
    // Regulatory points come first and the calcul second, both over the owed span.
    EXPECT_EQ(computed, (QStringList{QStringLiteral("points 033000000001 2024-03-20 2024-03-22"),
                                     QStringLiteral("calcul 033000000001 2024-03-20 2024-03-22")}));
    // The mark is gone after the card's success.
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
}

// A calculation log that cannot be written cuts the recomputation short:
// the results are stored, the plant stays owed its recalculation and the
// import log says so, as after any failed recomputation; a run with the log
// writable again clears the mark.
TEST_F(ResultsTest, ARecomputationCutShortLeavesThePlantOwed)
{
    // CalcLogFolder is given the calculation folder, the test directory and a fixed moment;
    // block() makes the calculation log unwritable until unblock().
    testsupport::CalcLogFolder calcLog(dir.filePath(QStringLiteral("calcul")), dir.path(),
                                       QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    ASSERT_TRUE(calcLog.block());
    // The real CalculGlobal for one plant and span, shared by the import step and the card below
    // so that both run the same computation.
    const auto calculGlobal = [](db::Connection& connection, const QString& plant, const QDateTime& from,
                                 const QDateTime& to) {
        return results::CalculGlobal(connection, {plant}, {}, QString(), from, to, false, true);
    };
    {
        ResultsSteps steps;
        steps.calculGlobal = [&](db::Connection& connection, const Recomputation& r) {
            return calculGlobal(connection, r.plant, r.from, r.to);
        };
        const ResultsStepsScope scope(steps);
        // The import still succeeds, because the cut-short calcul does not undo the stored rows.
        ASSERT_EQ(run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})})).outcome,
                  ResultsOutcome::Imported);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2024-03-20'")),
              QStringList{QStringLiteral("12.5")});
    // The plant is owed for P1's day alone, with regulatory points.
    EXPECT_EQ(owedRecalculation(c(), kPlant), (OwedRecalculation{QDate(2024, 3, 20), QDate(2024, 3, 20), true, false}));
    // The message names the plant and the finality, says the calcul stopped before its end and
    // that the imported results are stored, and goes both to the log and to a box.
    const QString failure = QStringLiteral("Erreur lors du recalcul de la station %1, finalité 1 (le calcul s'est arrêté "
                                           "avant sa fin) : les résultats importés sont enregistrés.")
                                .arg(kPlant);
    EXPECT_TRUE(logLines().contains(failure)) << logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logLines().contains(QStringLiteral("La station %1 sera recalculée à la prochaine ouverture de sa fiche "
                                                   "ou par le recalcul général.")
                                        .arg(kPlant)));
    EXPECT_TRUE(prompts.messages().contains(failure)) << prompts.messages().join(QLatin1Char('\n')).toStdString();

    // The log writable again: the card's recalculation reaches its end and
    // clears the mark.
    ASSERT_TRUE(calcLog.unblock());
    plant::CardComputations card;
    // The card runs the same CalculGlobal on the fixture's connection.
    card.calculGlobal = [&](const QString& step, const QDateTime& from, const QDateTime& to) {
        return calculGlobal(c(), step, from, to);
    };
    planttest::QuietCardHost host;
    // With the log writable again, the card's recalculation completes and clears the mark.
    EXPECT_TRUE(plant::CardState(kPlant, true, host, card).runOwedRecalculation());
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
}

// The mark is written in the write-back's transaction: when the database
// refuses it, the write-back fails whole and says so, and nothing is
// recomputed.
TEST_F(ResultsTest, AMarkTheDatabaseRefusesFailsTheWriteBack)
{
    // A BEFORE trigger that refuses every write to the marks table.
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                            " $$ BEGIN RAISE EXCEPTION 'marque refusée'; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON T_RECALCUL_DU FOR EACH ROW "
                            "EXECUTE FUNCTION refuse()"));
    // The guard drops the trigger when the test ends, whatever its expectations found, so that
    // later tests can write marks.
    const auto dropTrigger = qScopeGuard([&] { c().exec(QStringLiteral("DROP TRIGGER refuse ON T_RECALCUL_DU")); });
    const ResultsReport report = run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})}));
    // Refusing the mark fails the whole write-back.
    EXPECT_EQ(report.outcome, ResultsOutcome::Failed);
    EXPECT_TRUE(report.error.contains(QStringLiteral("marque refusée"))) << report.error.toStdString();
    EXPECT_TRUE(logLines().contains(QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée.")))
        << logLines().join(QLatin1Char('\n')).toStdString();
    // The measures are rolled back together with the mark.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(computations.isEmpty()) << computations.join(QLatin1Char('\n')).toStdString();
    // No mark is left either.
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
}

// A file's log holds every run of that file in order: each run's block
// follows what the log holds, an empty line between, the former blocks
// left byte for byte.
TEST_F(ResultsTest, ALogHoldsEveryRunOfItsFileInOrder)
{
    // The usual log of LABO_0415.XML, in the test directory.
    const QString path = dir.filePath(QStringLiteral("LABO_0415.log"));
    ASSERT_EQ(run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})})).outcome,
              ResultsOutcome::Imported);
    const QByteArray first = readBytes(path);
    // Lines end with CRLF; the block opens with the banner and closes with the closing banner.
    ASSERT_TRUE(first.startsWith("************************************\r\n")) << first.constData();
    ASSERT_TRUE(first.endsWith("****************************************\r\n"));

    prompts.clear();
    // The same key again plus a new one, giving one update and one add in the second block.
    const ResultsReport again = run(laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse(), analyse("1314")})}));
    EXPECT_EQ(again.logPath, path);
    const QByteArray both = readBytes(path);
    // The first block is left byte for byte.
    EXPECT_EQ(both.left(first.size()), first);
    // The new block begins with an empty CRLF line, then the banner.
    EXPECT_TRUE(both.mid(first.size()).startsWith("\r\n************************************\r\n* VANTOREL - IMPORTATION "
                                                  "EDILABO *\r\n"))
        << both.mid(first.size()).left(80).constData();
    const QList<QStringList> blocks = logBlocks();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[1].filter(QStringLiteral("Mise à jour le")).size(), 1);
    EXPECT_EQ(blocks[1].filter(QStringLiteral("Ajout le")).size(), 1);
    // The three closing lines of blockEnd end the second block too.
    EXPECT_EQ(blocks[1].mid(blocks[1].size() - 3), blockEnd());
}

// While a run holds "LABO_0415.log", another run of that file writes its
// block to "LABO_0415_2.log", which its report names; later runs of the
// files whose usual log that is ("LABO_0415_2.XML") write after it, and so
// does a run of "LABO_0415 (2).XML", whose own log is another.
TEST_F(ResultsTest, ALogApartIsWrittenAfterNeverOver)
{
    const QByteArray file = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})});
    const QString usual = dir.filePath(QStringLiteral("LABO_0415.log"));
    const QString apart = dir.filePath(QStringLiteral("LABO_0415_2.log"));
    // HeldFile claims the usual log, as another run holding it would.
    system::HeldFile holder;
    ASSERT_EQ(holder.claim(usual), system::HeldFile::Claim::Held);
    // The run goes on while the log is held and writes its block apart.
    const ResultsReport held = run(file, QStringLiteral("OUI"), true);
    holder.release();
    EXPECT_EQ(held.outcome, ResultsOutcome::Imported);
    EXPECT_EQ(held.logPath, apart);
    EXPECT_EQ(launcher.opened, QStringList{apart}) << "the log shown is the one written";
    EXPECT_EQ(readBytes(usual), QByteArray()) << "nothing written into the held log";
    const QByteArray apartBytes = readBytes(apart);
    // The apart log holds one block, with the added row.
    ASSERT_EQ(logBlocks(QStringLiteral("LABO_0415_2.log")).size(), 1);
    ASSERT_TRUE(apartBytes.contains("Ajout le 20/03/2024"));

    // before keeps the apart log's bytes, to check that later runs only append to it.
    QByteArray before = apartBytes;
    // The usual log of LABO_0415_2.XML is the apart file. LABO_0415 (2).XML has a log of another
    // name, so for that run the apart file must stay as it is.
    for (const QString& name : {QStringLiteral("LABO_0415_2.XML"), QStringLiteral("LABO_0415 (2).XML")}) {
        SCOPED_TRACE(name.toStdString());
        prompts.clear();
        // The fourth argument names the real file the run reports.
        const ResultsReport later = run(file, QStringLiteral("OUI"), false, name);
        EXPECT_EQ(later.outcome, ResultsOutcome::Imported);
        const QByteArray now = readBytes(apart);
        EXPECT_EQ(now.left(before.size()), before) << "the apart log's lines stay in place";
        // Wherever its log is, the run's own block opens with the header for its own real file
        // name.
        const QStringList own = lastBlock(QFileInfo(later.logPath).fileName());
        EXPECT_EQ(own.mid(0, 6), blockHeader(dir.filePath(name)));
        // Each later run updates the key the first run stored.
        EXPECT_EQ(own.filter(QStringLiteral("Mise à jour le 20/03/2024")).size(), 1);
        before = now;
    }
    // The apart file holds two blocks: the held run's and the LABO_0415_2.XML run's.
    EXPECT_EQ(logBlocks(QStringLiteral("LABO_0415_2.log")).size(), 2);
    // The held log stays empty through all three runs.
    EXPECT_EQ(readBytes(usual), QByteArray());
}

// Each box and question of a run's end comes once the run has let go of
// its log and of its plants: another workstation may lock them, another run
// may hold the log.
TEST_F(ResultsTest, NothingIsHeldWhileARunsEndIsShown)
{
    // Only the function is created here. Each case that refuses rows adds its own non-deferred
    // trigger, so single rows are refused as they are written, and drops it in after.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION edilabo_refus() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                        "'valeur refusée'; END $$ LANGUAGE plpgsql"));
    const QByteArray file = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse(), analyse("1314")})});
    const QString log = dir.filePath(QStringLiteral("LABO_0415.log"));
    // boxes counts every message and question the run shows.
    const struct {
        const char* what;
        std::function<void()> before, after;
        bool recomputationFails;
        ResultsOutcome outcome;
        int boxes; // messages and questions
    } cases[] = {
        {"imported", {}, {}, false, ResultsOutcome::Imported, 1},
        {"a recomputation failing", {}, {}, true, ResultsOutcome::Imported, 2},
        {"a row refused",
         [] {
             // Refuses only the 1314 row, before it is written.
             exec(QStringLiteral("CREATE TRIGGER edilabo_refus BEFORE INSERT OR UPDATE ON T_MESURES_STEP FOR EACH ROW "
                                 "WHEN (NEW.CODE_PARAM = '1314') EXECUTE FUNCTION edilabo_refus()"));
         },
         [] { exec(QStringLiteral("DROP TRIGGER edilabo_refus ON T_MESURES_STEP")); }, false, ResultsOutcome::Imported,
         2},
        {"every row refused",
         [] {
             // Refuses every row.
             exec(QStringLiteral("CREATE TRIGGER edilabo_refus BEFORE INSERT OR UPDATE ON T_MESURES_STEP FOR EACH ROW "
                                 "EXECUTE FUNCTION edilabo_refus()"));
         },
         [] { exec(QStringLiteral("DROP TRIGGER edilabo_refus ON T_MESURES_STEP")); }, false,
         ResultsOutcome::EveryRowRefused, 2},
        {"the write-back failing", [] { refuseWriteBack(); }, [] { acceptWriteBack(); }, false, ResultsOutcome::Failed,
         2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
        if (k.before)
            k.before();
        ResultsSteps steps;
        // calculGlobal throws in the failing case, so its warning joins the question.
        steps.calculGlobal = [&](db::Connection&, const Recomputation&) -> bool {
            if (k.recomputationFails)
                throw db::DbError(QStringLiteral("recalcul impossible"));
            return true;
        };
        const ResultsStepsScope scope(steps);
        // Another copy, whose connection tries the plant lock while a box is shown.
        testsupport::OtherCopy elsewhere(c().params());
        QStringList shown, refusals;
        // At each box, the other copy must obtain kPlant's lock and release it at once, and the
        // log must be claimable; any failure of either is recorded in refusals.
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& event) {
            shown << event.text;
            if (const std::optional<QString> refusal =
                    lockPlantsForImport(elsewhere.connection(), {kPlant}, QStringLiteral("POSTE-B")))
                refusals << QStringLiteral("verrou : ") + *refusal;
            else
                unlockImport(elsewhere.connection(), {kPlant}, QStringLiteral("POSTE-B"));
            // The claim fails while the run still holds the log, which is how a held log shows
            // here.
            system::HeldFile other;
            if (other.claim(log) != system::HeldFile::Claim::Held)
                refusals << QStringLiteral("journal tenu : ") + event.text;
        };
        prompts.clear();
        const ResultsReport report = run(file);
        // The hook is cleared before after() runs, so dropping the trigger happens without it.
        prompts.whileShown = nullptr;
        if (k.after)
            k.after();
        EXPECT_EQ(report.outcome, k.outcome);
        EXPECT_EQ(shown.size(), k.boxes) << shown.join(QLatin1Char('\n')).toStdString();
        // The question whether to show the log is always the last box.
        EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("Afficher le journal ?"));
        EXPECT_TRUE(refusals.isEmpty()) << refusals.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(locks().isEmpty());
        // The block still closes with its end lines, whatever the outcome.
        EXPECT_EQ(lastBlock().mid(lastBlock().size() - 3), blockEnd());
    }
}

// Rows the database refuses are told at the run's end, with their count;
// when it refuses every row sent, nothing of the file is stored: no row, no
// sampler added, no plant owed its recalculation, nothing recomputed.
TEST_F(ResultsTest, RowsTheDatabaseRefusesAreToldAtTheEnd)
{
    // Each case with a condition attaches this function through a non-deferred trigger whose WHEN
    // clause picks the refused rows.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION edilabo_refus() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                        "'valeur refusée'; END $$ LANGUAGE plpgsql"));
    const QString log = dir.filePath(QStringLiteral("LABO_0415.log"));
    // Three analyses, a new sampler, and one refused by the checks.
    const QByteArray file = laboDest({prelevement(
        "P1", "101", "2024-03-20", "AS", {analyse(), analyse("1314", "30"), analyse("1305", "4"), analyse("9999")},
        "<Preleveur><CdIntervenant>99999999999999</CdIntervenant><NomIntervenant>Nouveau</NomIntervenant></Preleveur>")});
    // single has one analysis, no sampler and nothing for the checks to refuse.
    const QByteArray single = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})});
    // Appended to the warning when nothing of the file is stored.
    const QString nothing = QStringLiteral("\nAucune donnée de ce fichier n'a été enregistrée.");
    // refused is the trigger's WHEN condition, or null for no trigger; stored lists the parameters
    // left in the table; rejected counts the rows the database refused; warning is the expected
    // box, or empty for none.
    const struct {
        const char* what;
        QByteArray file;
        const char* refused; // the trigger's condition; none: no trigger
        ResultsOutcome outcome;
        QStringList stored;  // parameters
        int rejected;
        QString warning;
    } cases[] = {
        {"one refused", file, "NEW.CODE_PARAM = '1314'", ResultsOutcome::Imported,
         {QStringLiteral("1305"), QStringLiteral("1313")}, 1,
         QStringLiteral("La base de données a refusé 1 résultat de ce fichier : il n'est pas enregistré, les autres le "
                        "sont. Il est indiqué dans le journal d'importation %1.")
             .arg(log)},
        {"two refused", file, "NEW.CODE_PARAM <> '1313'", ResultsOutcome::Imported, {QStringLiteral("1313")}, 2,
         QStringLiteral("La base de données a refusé 2 résultats de ce fichier : ils ne sont pas enregistrés, l'autre "
                        "l'est. Chacun est indiqué dans le journal d'importation %1.")
             .arg(log)},
        {"every one refused", file, "true", ResultsOutcome::EveryRowRefused, {}, 3,
         QStringLiteral("La base de données a refusé les 3 résultats de ce fichier à enregistrer : chacun est indiqué "
                        "dans le journal d'importation %1.")
                 .arg(log)
             + nothing},
        {"the only one refused", single, "true", ResultsOutcome::EveryRowRefused, {}, 1,
         QStringLiteral("La base de données a refusé le seul résultat de ce fichier à enregistrer : il est indiqué dans "
                        "le journal d'importation %1.")
                 .arg(log)
             + nothing},
        {"none refused", file, nullptr, ResultsOutcome::Imported,
         {QStringLiteral("1305"), QStringLiteral("1313"), QStringLiteral("1314")}, 0, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Organisations above code 4 are removed so that the sampler is new in each case, and each
        // case starts with no measure and no mark.
        exec(QStringLiteral("DELETE FROM T_MESURES_STEP; DELETE FROM T_RECALCUL_DU; DELETE FROM L_INTERVENANT WHERE "
                            "CODE_INTERVENANT > 4"));
        // The condition is pasted into the trigger's WHEN clause as text.
        if (k.refused)
            exec(QStringLiteral("CREATE TRIGGER edilabo_refus BEFORE INSERT OR UPDATE ON T_MESURES_STEP FOR EACH ROW "
                                "WHEN (%1) EXECUTE FUNCTION edilabo_refus()")
                     .arg(QLatin1String(k.refused)));
        QList<std::optional<OwedRecalculation>> owedWhileRecomputing;
        ResultsSteps steps;
        // The regulatory step records the plant and the mark it sees while recomputing.
        steps.regulatory = [&](db::Connection&, const Recomputation& r) {
            computations << r.plant;
            owedWhileRecomputing << owedRecalculation(c(), kPlant);
        };
        // calcul succeeds, so any mark seen during the run must be gone afterwards.
        steps.calculGlobal = [](db::Connection&, const Recomputation&) { return true; };
        const ResultsStepsScope scope(steps);
        computations.clear();
        prompts.clear();
        const ResultsReport report = run(k.file);
        if (k.refused)
            exec(QStringLiteral("DROP TRIGGER edilabo_refus ON T_MESURES_STEP"));
        // EveryRowRefused is the outcome in which nothing of the file is stored.
        const bool nothingStored = k.outcome == ResultsOutcome::EveryRowRefused;
        EXPECT_EQ(report.outcome, k.outcome);
        EXPECT_EQ(report.rejected, k.rejected);
        EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM FROM T_MESURES_STEP ORDER BY 1")), k.stored);
        // The sampler is added with the rows unless every row is refused; the single file has no
        // sampler.
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT WHERE CODE_SIRET = '99999999999999'")),
                  QStringList{nothingStored || k.file == single ? QStringLiteral("0") : QStringLiteral("1")});
        // No recomputation runs when nothing is stored.
        EXPECT_EQ(computations.isEmpty(), nothingStored);
        // Owed while recomputing, settled after.
        EXPECT_EQ(owedWhileRecomputing.size(), nothingStored ? 0 : 1);
        // No mark is left: it is settled after a successful recomputation and never written when
        // nothing is stored.
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_RECALCUL_DU")), QStringList{QStringLiteral("0")});
        // There is no warning when no row was refused.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), k.warning.isEmpty() ? QStringList() : QStringList{k.warning});
        // The warning, then the question.
        EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Afficher le journal ?")});
        const QList<ui::ScriptedPrompts::Event>& events = prompts.events();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.last().text, QStringLiteral("Afficher le journal ?"));
        const QStringList block = lastBlock();
        // Each refused row gets its own line, all starting alike, so the filter counts them.
        EXPECT_EQ(block.filter(QStringLiteral("T_MESURES_STEP : Erreur lors du batch insert 1 [")).size(), k.rejected);
        EXPECT_EQ(block.contains(QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée.")), nothingStored);
        // The file's 9999 analysis is refused by the checks; single has nothing for them to
        // refuse.
        const int checked = k.file == single ? 0 : 1;
        // Counted from the end: "Analyses refusées" sums the checks' and the database's refusals,
        // for example 1 + 2 = 3 in "two refused", and the next line gives the database's share.
        EXPECT_EQ(block.mid(block.size() - 5, 2),
                  (QStringList{QStringLiteral("Analyses refusées : %1").arg(checked + k.rejected),
                               QStringLiteral("dont refusées par la base de données : %1").arg(k.rejected)}));
        EXPECT_TRUE(locks().isEmpty());
        EXPECT_FALSE(c().inTransaction());
    }
}
