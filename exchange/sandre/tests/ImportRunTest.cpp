// The import of one file over PostgreSQL: the mode, the transfers into the
// plant tables in Replace and Complete mode, the Replace deletion, the
// refusals, a failure rolling the whole file back, hostile files.

#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/testsupport/CalcLogFolder.h"
#include "exchange/sandre/core/ImportDiagnostic.h"
#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "exchange/sandre/core/ImportSteps.h"
#include "exchange/sandre/core/ImportXml.h"
#include "exchange/sandre/tests/ImportRunTestSupport.h"
#include "shell/testsupport/OtherCopy.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/xml/Document.h"
#include "plant/core/CardState.h"
#include "plant/testsupport/QuietCardHost.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/OwedRecalculations.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

const QString kFargue = kPlantFargue; // plant 033000000001, points 1 to 7

// Builds the status element passed as analyse()'s fourth argument, the text appended inside the
// analysis. It sets a file status that a stored one is set against.
QString statut(const QString& s)
{
    return QStringLiteral("<StatutRsAnalyse>%1</StatutRsAnalyse>").arg(s);
}

} // namespace

TEST_F(ImportRunTest, ReplaceAndCompleteOverStoredStatuses)
{
    struct Case {
        const char* mode;
        QStringList rows; // parameter|value|status|PAR_CALCUL after the import
        QString count;
        bool statusLine;
    };
    // Before each import the stored rows are 1313 = 10 C, 1305 = 20 C, and 1552 = 30 A with
    // PAR_CALCUL O. The file brings 1313 = 11 B, 1305 = 21 D, 1552 = 31 A and a new 1080 = 5.
    // Complete adds only 1080, count 1. Replace also rewrites 1305 and 1552, count 3, and keeps
    // 1552's PAR_CALCUL O. It leaves 1313 as stored with status C and logs the clash of statuses.
    const Case cases[] = {
        {"C",
         {"1080|5||N", "1305|20|C|N", "1313|10|C|N", "1552|30|A|O"},
         QStringLiteral("Mesures ajoutées (ou modifiées) dans la base : 1"),
         false},
        {"R",
         {"1080|5||N", "1305|21|D|N", "1313|10|C|N", "1552|31|A|O"},
         QStringLiteral("Mesures ajoutées (ou modifiées) dans la base : 3"),
         true},
    };
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"),
                              analyse(QStringLiteral("1313"), QStringLiteral("11"), QStringLiteral("175"), statut("B"))
                                  + analyse(QStringLiteral("1305"), QStringLiteral("21"), QStringLiteral("162"), statut("D"))
                                  + analyse(QStringLiteral("1552"), QStringLiteral("31"), QStringLiteral("120"), statut("A"))
                                  + analyse(QStringLiteral("1080"), QStringLiteral("5"), QStringLiteral("133"))))));
    for (const Case& c : cases) {
        // Reset at each case so both modes start from the same three stored rows; the DELETE also
        // removes the 1080 row the previous case added.
        exec(QStringLiteral(
            "DELETE FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20';"
            "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, STATUT, PAR_CALCUL)"
            " VALUES (2, '2023-03-20', '1', '1313', '23', 10, 'C', 'N'), (2, '2023-03-20', '1', '1305', '23', 20, 'C', 'N'),"
            " (2, '2023-03-20', '1', '1552', '23', 30, 'A', 'O');"));
        // recomputed gathers the recomputation steps the import calls. It keeps growing across
        // imports, so it is cleared for each case to check only its own.
        recomputed.clear();
        const Imported r = import(document, true, QString::fromLatin1(c.mode));
        EXPECT_EQ(r.report.outcome, ImportOutcome::Imported) << c.mode;
        // The import runs in folder mode, so c.mode, passed as RorC, settles the mode without a
        // question, because 033000000001 is known and has dated data.
        EXPECT_EQ(r.report.ImportState, c.mode[0] == 'R' ? QStringLiteral("REMPLACER") : QStringLiteral("COMPLETER"));
        EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, VALEUR, STATUT, PAR_CALCUL FROM T_MESURES_STEP WHERE "
                                      "DATE_MESURE = '2023-03-20' ORDER BY CODE_PARAM")),
                  c.rows)
            << c.mode;
        EXPECT_TRUE(r.log.contains(c.count)) << c.mode << r.log.join(QLatin1Char('\n')).toStdString();
        const QString line = QStringLiteral(
            "Statut de l'analyse - Base : C - Fichier d'importation XML : B [Station : 033000000001 - Date : "
            "20/03/2023 - Paramètre : 1313 - Finalité : 1 - Fraction analysée : 23]");
        EXPECT_EQ(r.log.contains(line), c.statusLine) << c.mode;
        // The works written to are recomputed over the dates written.
        EXPECT_EQ(recomputed, (QStringList{"coherence 033000000001 20/03/2023 20/03/2023", "diagnostic 2023 constat",
                                           "global 033000000001 20/03/2023 20/03/2023"}))
            << c.mode;
        // The lock rows the import takes on its plants while it runs are gone once it ends.
        EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
        // The journal row holds the file name without extension in capitals (Essai.xml gives
        // ESSAI), the emitter's name, and the start of the file's reference period.
        EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER, NOM_EMT, DATE_DEBUT_PERIODE::text FROM T_LOG_IMPORTS")).value(0),
                  QStringLiteral("ESSAI|Syndicat de l'Isle|2023-01-01 00:00:00"));
        // Emptied so that the next case's value(0) is its own row.
        exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
    }
}

TEST_F(ImportRunTest, TheQuestionComesWithNoTransactionOpen)
{
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));
    // Starts true so that the expectation fails if the question is never shown and the hook never
    // runs.
    bool inTransaction = true;
    // whileShown runs while the question is on screen, so it sees whether the import still has a
    // transaction open at that moment.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { inTransaction = c().inTransaction(); };
    // Yes answers Replace, as the REMPLACER state below shows.
    prompts.reply(ui::Answer::Yes);
    const Imported r = import(document, false);
    // The period is the file's reference period, 2023-01-01 to 2023-12-31, written day first.
    EXPECT_EQ(prompts.questions(),
              QStringList{QStringLiteral("Remplacer ou compléter les données sur la période [01/01/2023 - 31/12/2023] ?")});
    EXPECT_FALSE(inTransaction);
    EXPECT_EQ(r.report.ImportState, QStringLiteral("REMPLACER"));
    // File mode: the log is shown.
    EXPECT_EQ(launcher.opened, QStringList{r.report.logPath});

    // No known work: Replace without a question; a known work without dated
    // data: Complete without a question.
    prompts.clear();
    // 033000000077 is no plant of the fixture and carries nothing, so the mode is Replace with no
    // question.
    EXPECT_EQ(import(fct(plant(QStringLiteral("033000000077"), QString())), false).report.ImportState,
              QStringLiteral("REMPLACER"));
    // The fixture plant with no dated element gives Complete with no question; neither import
    // asks.
    EXPECT_EQ(import(fct(plant(kFargue, QString())), false).report.ImportState, QStringLiteral("COMPLETER"));
    EXPECT_TRUE(prompts.questions().isEmpty());
}

TEST_F(ImportRunTest, OrganisationsBySiretAndBySandreCode)
{
    // Organisation 9 shares the SANDRE code LAB33 with organisation 4. The sequence is set to 20
    // so that the next organisation added gets number 21, the PRELEVEUR expected below.
    exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, CODE_SAND, NOM) VALUES (9, 'LAB33', 'Double');"
                        "SELECT setval('l_intervenant_code_intervenant_seq', 20);"));
    const QString organisations = QStringLiteral(
        "<Laboratoire><CdIntervenant schemeAgencyID=\"SIRET\">12345678901234</CdIntervenant>"
        "<NomIntervenant>Labo</NomIntervenant></Laboratoire>"
        "<Producteur><CdIntervenant schemeAgencyID=\"SANDRE\">LAB33</CdIntervenant>"
        "<NomIntervenant>Producteur</NomIntervenant></Producteur>");
    // The scheme is SANDRE even though the digits are those of a SIRET number an organisation
    // holds. The lookup keeps to the scheme named, so organisation 21 is added with these digits
    // as its SANDRE code and no SIRET.
    const QString sampler = QStringLiteral("<Preleveur><CdIntervenant schemeAgencyID=\"SANDRE\">35600000000048"
                                           "</CdIntervenant><NomIntervenant>Préleveur d'ici</NomIntervenant></Preleveur>");
    const Imported r = import(fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"),
                                                                    QStringLiteral("175"), organisations),
                              sampler)))));
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    // SIRET 12345678901234 is held by 4 and 5: the lowest; LAB33 by 4 and 9;
    // a SANDRE code known only as a SIRET number is added with its name.
    EXPECT_EQ(rows(QStringLiteral("SELECT LABORATOIRE, PRODUCTEUR, PRELEVEUR FROM T_MESURES_STEP WHERE "
                                  "DATE_MESURE = '2023-03-20'")),
              QStringList{QStringLiteral("4|4|21")});
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_INTERVENANT, CODE_SIRET, CODE_SAND, NOM FROM L_INTERVENANT WHERE "
                                  "CODE_INTERVENANT > 9")),
              QStringList{QStringLiteral("21|∅|35600000000048|Préleveur d'ici")});
    // The emitter (SIRET of organisation 1) is known already.
    EXPECT_TRUE(r.log.contains(QStringLiteral("Intervenant ajouté à la base : 0")));

    // An emitter of another scheme is added; one without code is not.
    struct Case {
        const char* emitter;
        const char* count;
        const char* added;
    };
    // An unknown SANDRE emitter is added with its name and no SIRET. An emitter with a name only
    // has no code to look it up by, and nothing is added for it.
    const Case cases[] = {
        {"<CdIntervenant schemeAgencyID=\"SANDRE\">EMT99</CdIntervenant><NomIntervenant>Nouvel émetteur"
         "</NomIntervenant>",
         "1", "∅|EMT99|Nouvel émetteur"},
        {"<NomIntervenant>Sans code</NomIntervenant>", "0", ""},
    };
    for (const Case& c : cases) {
        // Removes what the previous case added, so each case sees only its own rows above 21.
        exec(QStringLiteral("DELETE FROM L_INTERVENANT WHERE CODE_INTERVENANT > 21"));
        QByteArray document = fct(QString());
        // fct's emitter block is matched by its exact bytes. If fct wrote it any other way,
        // replace would leave the document unchanged and the case would test the default emitter.
        document.replace(QByteArray("<Emetteur><CdIntervenant schemeAgencyID=\"SIRET\">73282932000074</CdIntervenant>"
                                    "<NomIntervenant>Syndicat de l'Isle</NomIntervenant></Emetteur>"),
                         QByteArray("<Emetteur>") + c.emitter + "</Emetteur>");
        const Imported e = import(document);
        EXPECT_TRUE(e.log.contains(QStringLiteral("Intervenant ajouté à la base : %1").arg(QLatin1String(c.count))))
            << c.emitter;
        EXPECT_EQ(rows(QStringLiteral("SELECT CODE_SIRET, CODE_SAND, NOM FROM L_INTERVENANT WHERE CODE_INTERVENANT > 21"))
                      .join(QLatin1Char(';')),
                  QString::fromUtf8(c.added))
            << c.emitter;
    }
}

TEST_F(ImportRunTest, ANewPlantIsCreatedAndAnExistingOneLeftAlone)
{
    // Commune 33063 is put in basin 05, whose agency's SANDRE code names organisation 50, so a new
    // plant in that commune gets S_CODE_AGENCE 50. The T_REJET row already there for 033000000098
    // makes the creation of that plant's discharge fail, which is logged once.
    exec(QStringLiteral(
        "UPDATE L_COMMUNES SET BASSIN = '05' WHERE NUMERO = '33063';"
        "INSERT INTO L_AGENCES (AG_ID, AG_NOM, CODE_SAND) VALUES ('05', 'Adour-Garonne', 'AGENCE05');"
        "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, CODE_SAND, NOM) VALUES (50, 'AGENCE05', 'Agence');"
        "INSERT INTO T_REJET (S_ID, ZS_ID) VALUES ('033000000098', 'RESTE');"));
    const QString owners = QStringLiteral(
        "<Commune><CdCommune>33063</CdCommune></Commune>"
        "<MaitreDOuvrage><CdIntervenant schemeAgencyID=\"SIRET\">35600000000048</CdIntervenant>"
        "<NomIntervenant>Commune</NomIntervenant></MaitreDOuvrage>"
        "<Exploitant><CdIntervenant schemeAgencyID=\"SANDRE\">EXPL0001</CdIntervenant>"
        "<NomIntervenant>Exploitant</NomIntervenant></Exploitant>");
    const QString newPoint =
        point(QStringLiteral("1"), QStringLiteral("A2"),
              sample(QStringLiteral("2023-04-02"), analyse(QStringLiteral("1313"), QStringLiteral("8"))),
              QStringLiteral("<LbPointMesure>Entrée neuve</LbPointMesure>"));
    // Three plants. 033000000099 is new, with a commune, owners and a point. 033000000098 is new
    // with only a name. 033000000001 is known, and comes with another name and the same owners.
    const Imported r = import(fct(
        plant(QStringLiteral("033000000099"), QStringLiteral("<NomOuvrageDepollution>Nouvelle</NomOuvrageDepollution>")
                                                   + owners + newPoint)
        + plant(QStringLiteral("033000000098"), QStringLiteral("<NomOuvrageDepollution>Reste</NomOuvrageDepollution>"))
        + plant(kFargue, QStringLiteral("<NomOuvrageDepollution>Autre nom</NomOuvrageDepollution>") + owners)));
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    SCOPED_TRACE(r.log.join(QLatin1Char('\n')).toStdString());
    // The known plant keeps its stored name and fields, and the file's new name is ignored.
    // 033000000098, with no commune, gets 00000 and no owners. 033000000099 gets commune 33063,
    // owner 2 found by SIRET and operator 3 found by SANDRE code, agency 50, and the same V|N|N as
    // 098. The fixture's other plants are kept out of the query.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_TYPE, S_NOM, S_C_INSEE, S_CODE_INTERVENANT_MO, S_CODE_INTERVENANT_EX, "
                                  "S_CODE_AGENCE, S_CALC_CONF, S_CALC_VAL, S_A2 FROM T_STEP WHERE S_ID >= '033000000001' "
                                  "AND S_ID <> '033000000002' AND S_ID <> '033000000003' AND S_ID <> '033000000004' "
                                  "ORDER BY S_ID")),
              (QStringList{"033000000001|STEP|Station de Fargue & Co|33063|2|3|0|∅|∅|∅",
                           "033000000098|STEP|Reste|00000|∅|∅|0|V|N|N",
                           "033000000099|STEP|Nouvelle|33063|2|3|50|V|N|N"}));
    // 098's stored discharge row is left as it was after the refused insert. 099 gets a new one
    // with zone FR_HZS_00000, class 0 and flow 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, ZS_ID, CLASSE, FLUX FROM T_REJET ORDER BY S_ID")),
              (QStringList{"033000000098|RESTE|∅|∅", "033000000099|FR_HZS_00000|0|0"}));
    // Each new plant gets its T_AUTRE_PARAM row with location type 3, including 098 even though
    // its discharge failed.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, TYPE_OUVRAGE_LOC FROM T_AUTRE_PARAM ORDER BY S_ID")),
              (QStringList{"033000000098|3", "033000000099|3"}));
    // Two plants are added; the known 033000000001 is not counted.
    EXPECT_TRUE(r.log.contains(QStringLiteral("STEP ajoutées à la base : 2")));
    EXPECT_EQ(r.log.filter(QStringLiteral("Erreur ajout rejet [033000000098] [")).size(), 1);
    // The new point takes code 1 and the file's label, with type STEP, size B and DO type U. It
    // carries the analysis value 8 through CODE_PTM.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.PMO_CODE, P.PMO_LIBELLE, P.TYPE_OUVRAGE, P.PMO_TAILLE, P.PMO_TYPE_DO, M.VALEUR "
                                  "FROM T_PT_MESURE P JOIN T_MESURES_STEP M ON M.CODE_PTM = P.CODE_PTM WHERE "
                                  "P.CODE_OUVRAGE = '033000000099'")),
              QStringList{QStringLiteral("1|Entrée neuve|STEP|B|U|8")});
    EXPECT_TRUE(r.log.contains(QStringLiteral("Points de mesure ajoutés à la base : 1")));
}

TEST_F(ImportRunTest, SludgeAndByProducts)
{
    // Flow nature 5 is added with support 12. sludgeValue's fourth argument is a support looked up
    // here: 10 gives nature 3 and 12 gives the new nature 5, as the by-product rows below show.
    // The row dated 2023-09-30 is an imported one (SAISIE N) with MS 2 and no volume.
    exec(QStringLiteral(
        "INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('5', 'Refus', '12');"
        "INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, PERIODE, MS, MASSE, VOLUME, SAISIE) VALUES"
        " (1, '2023-09-30', '1', 2, 0, NULL, 'N');"));
    const QString values =
        // Three values of one delivery, no stored row: one new row.
        sludgeValue(QStringLiteral("2023-08-31"), QStringLiteral("1098"), QStringLiteral("12"))
        + sludgeValue(QStringLiteral("2023-08-31"), QStringLiteral("1099"), QStringLiteral("3000"))
        + sludgeValue(QStringLiteral("2023-08-31"), QStringLiteral("1799"), QStringLiteral("500"))
        // A row a user typed (all zero): every value passed over.
        + sludgeValue(QStringLiteral("2023-07-31"), QStringLiteral("1098"), QStringLiteral("4"))
        // An imported row: its empty volume is filled, its dry matter kept.
        + sludgeValue(QStringLiteral("2023-09-30"), QStringLiteral("1098"), QStringLiteral("7"))
        + sludgeValue(QStringLiteral("2023-09-30"), QStringLiteral("1799"), QStringLiteral("900"))
        // By-products: a stored key passed over, a new one, a new connection used twice.
        + sludgeValue(QStringLiteral("2023-06-30"), QStringLiteral("1099"), QStringLiteral("9000"), QStringLiteral("10"),
                      QStringLiteral("I"), QStringLiteral("INC001"))
        + sludgeValue(QStringLiteral("2023-10-31"), QStringLiteral("1099"), QStringLiteral("2000"), QStringLiteral("10"),
                      QStringLiteral("I"), QStringLiteral("INC001"))
        + sludgeValue(QStringLiteral("2023-10-31"), QStringLiteral("1099"), QStringLiteral("5000"), QStringLiteral("12"),
                      QStringLiteral("I"), QStringLiteral("INC002"))
        + sludgeValue(QStringLiteral("2023-11-30"), QStringLiteral("1099"), QStringLiteral("6000"), QStringLiteral("12"),
                      QStringLiteral("I"), QStringLiteral("INC002"));
    const Imported r = import(fct(plant(kFargue, values)));
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    SCOPED_TRACE(r.log.join(QLatin1Char('\n')).toStdString());
    // On the 2023-08-31 row, 1098 = 12 goes to VOLUME, 1099 = 3000 to MASSE as 3, and 1799 = 500
    // to MS as 0.5; the last two are divided by 1000. The 2023-09-30 row gets VOLUME 7 and keeps
    // MS 2. The user-typed rows of 2023-07-31 and 2023-12-31 (SAISIE O) stay untouched.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_DEBUT::date::text, VOLUME, MASSE, MS, PROPORTION_L, PROPORTION_S, PROPORTION_MS, "
                                  "SAISIE, ETAT, DATE_FIN, SICCITE, CONCENTRATION FROM T_DEST_BOUES WHERE CODE_CONNEXION = 1 "
                                  "AND DATE_DEBUT > '2023-07-01' ORDER BY DATE_DEBUT")),
              (QStringList{"2023-07-31|0|0|0|0|0|0|O|1|∅|0|0", "2023-08-31|12|3|0.5|0|0|0|N|1|∅|∅|∅",
                           "2023-09-30|7|0|2|0|0|0|N|1|∅|0|0", "2023-12-31|0|80000|100|0|0|0|O|1|∅|0|0"}));
    // The by-product 9000 of 2023-06-30 meets a stored key and is passed over, so the stored 0
    // stays. 2000, 5000 and 6000 become 2, 5 and 6. INC002 is one new connection used on two
    // dates.
    EXPECT_EQ(rows(QStringLiteral("SELECT C.CODE_OUVRAGE_AVAL, C.NATURE_FLUX, S.DATE_DEBUT::date::text, S.VAL_CARACT, S.SAISIE "
                                  "FROM T_SOUS_PRODUITS S JOIN T_CONNEXION C ON C.CODE_CONNEXION = S.CODE_CONNEXION "
                                  "ORDER BY 1, 3")),
              (QStringList{"INC001|3|2023-06-30|0|O", "INC001|3|2023-08-31|1250|O", "INC001|3|2023-10-31|2|N",
                           "INC002|5|2023-10-31|5|N",
                           "INC002|5|2023-11-30|6|N"}));
    EXPECT_EQ(count(QStringLiteral("T_CONNEXION")), 6);
    // Counted per value written, not per row: the three values of 2023-08-31, the volume of
    // 2023-09-30 and the three new by-products make 7.
    EXPECT_TRUE(r.log.contains(QStringLiteral(
        "Données sur la destination des boues et des sous-produits ajoutés (ou modifiés) dans la base : 7")));

    // A later import brings the dry matter of a delivery an earlier one
    // wrote without it: the same row receives it.
    exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
    import(fct(plant(kFargue, sludgeValue(QStringLiteral("2023-12-15"), QStringLiteral("1098"), QStringLiteral("20")))));
    // The first import wrote volume 20 with no dry matter. This one brings 99 and 1500: the volume
    // stays 20, MS becomes 1.5, and only that one value is counted.
    const Imported later = import(fct(plant(
        kFargue, sludgeValue(QStringLiteral("2023-12-15"), QStringLiteral("1098"), QStringLiteral("99"))
                     + sludgeValue(QStringLiteral("2023-12-15"), QStringLiteral("1799"), QStringLiteral("1500")))));
    EXPECT_EQ(rows(QStringLiteral("SELECT VOLUME, MASSE, MS FROM T_DEST_BOUES WHERE DATE_DEBUT = '2023-12-15'")),
              QStringList{QStringLiteral("20|∅|1.5")});
    EXPECT_TRUE(later.log.contains(QStringLiteral(
        "Données sur la destination des boues et des sous-produits ajoutés (ou modifiés) dans la base : 1")));
}

TEST_F(ImportRunTest, ReplaceDeletesTheStagedSpanOnly)
{
    const QString reuse = QStringLiteral("365");
    const QByteArray document = fct(plant(
        kFargue, event(QStringLiteral("2023-03-01"), QStringLiteral("12"), QStringLiteral("11"))
                     + event(QStringLiteral("2023-03-31"), QStringLiteral("14"))
                     + sludgeValue(QStringLiteral("2021-12-31"), QStringLiteral("1098"), QStringLiteral("10"),
                                   QStringLiteral("3"), QStringLiteral("U"), {}, reuse)
                     + sludgeValue(QStringLiteral("2023-12-31"), QStringLiteral("1098"), QStringLiteral("30"),
                                   QStringLiteral("3"), QStringLiteral("U"), {}, reuse)
                     + sludgeValue(QStringLiteral("2023-03-31"), QStringLiteral("1799"), QStringLiteral("1000"))));
    struct Case {
        const char* mode;
        QStringList events;
        QStringList reuse;
        QStringList sludge; // connection|date|MS
        int connection2;
    };
    // Events: the staged span is March 2023, so STEP 2023-03-15 goes while the COLL event of that
    // day and the February and later events stay. Reuse: the span from 2021 to 2023 takes away
    // 2022 AGRI and rewrites 2021 and 2023 as 10 and 30. Complete keeps the stored 1 and 3 and
    // adds the STEP event of 2023-03-15 back alongside the others.
    const Case cases[] = {
        // February, the event of another kind of work and the events after
        // March stay; 2022 goes between 2021 and 2023; the imported sludge
        // row of the day goes, and its connection, now unused; the rows
        // typed by users stay.
        {"R",
         {"COLL|2023-03-15|13", "STEP|2023-02-01|10", "STEP|2023-03-01|12", "STEP|2023-03-31|14", "STEP|2023-12-31|11",
          "STEP|2024-01-01|10"},
         {"2021|U|10", "2023|U|30", "2024|U|4"},
         {"1|2023-03-31|2.5", "1|2023-04-30|1", "1|2023-06-30|5", "1|2023-07-31|0", "1|2023-12-31|100",
          "4|2023-05-31|7"},
         0},
        {"C",
         {"COLL|2023-03-15|13", "STEP|2023-02-01|10", "STEP|2023-03-01|12", "STEP|2023-03-15|13", "STEP|2023-03-31|14",
          "STEP|2023-12-31|11", "STEP|2024-01-01|10"},
         {"2021|U|1", "2022|AGRI|2", "2023|U|3", "2024|U|4"},
         {"1|2023-03-31|2.5", "1|2023-04-30|1", "1|2023-06-30|5", "1|2023-07-31|0", "1|2023-12-31|100",
          "2|2023-03-31|4", "2|2023-05-31|1", "4|2023-05-31|7"},
         1},
    };
    for (const Case& c : cases) {
        // The fixture is reloaded at each case, before the rows the case depends on are inserted.
        loadImportFixture();
        exec(QStringLiteral(
            "DELETE FROM T_REUT;"
            "INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, FINALITE) VALUES"
            " ('033000000001', 'STEP', '3', '2023-03-15', '13', '1'), ('033000000001', 'COLL', '3', '2023-03-15', '13', '1');"
            "INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT) VALUES"
            " ('033000000001', 'STEP', '3', 'U', 2021, 1), ('033000000001', 'STEP', '3', 'AGRI', 2022, 2),"
            " ('033000000001', 'STEP', '3', 'U', 2023, 3), ('033000000001', 'STEP', '3', 'U', 2024, 4);"
            "INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, PERIODE, MS, SAISIE) VALUES"
            " (2, '2023-03-31', '1', 4, 'N');"));
        // In Replace only, connection 2's user-typed rows are removed first. That leaves it just
        // the imported 2023-03-31 row, which the run deletes, and the connection, now unused, goes
        // with it. In Complete both its rows and the connection stay.
        if (c.mode[0] == 'R')
            exec(QStringLiteral("DELETE FROM T_DEST_BOUES WHERE CODE_CONNEXION = 2 AND SAISIE = 'O'"));
        const Imported r = import(document, true, QString::fromLatin1(c.mode));
        ASSERT_EQ(r.report.outcome, ImportOutcome::Imported) << c.mode;
        EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_OUVRAGE, DATE_EV::date::text, TYPE_EV FROM T_EVENEMENT WHERE CODE_OUVR = "
                                      "'033000000001' ORDER BY 1, 2")),
                  c.events)
            << c.mode;
        EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE, TYPE_REUT, VALEUR_REUT FROM T_REUT ORDER BY 1, 2")), c.reuse)
            << c.mode;
        EXPECT_EQ(rows(QStringLiteral("SELECT CODE_CONNEXION, DATE_DEBUT::date::text, MS FROM T_DEST_BOUES WHERE "
                                      "CODE_CONNEXION IN (1, 2, 4) ORDER BY 1, 2")),
                  c.sludge)
            << c.mode;
        // count() takes the text that follows FROM, so a condition can follow the table name.
        EXPECT_EQ(count(QStringLiteral("T_CONNEXION WHERE CODE_CONNEXION = 2")), c.connection2) << c.mode;
    }
}

namespace {

// The plant tables an import writes, whole.
QString snapshot(const std::function<QStringList(const QString&)>& rowsOf)
{
    QStringList out;
    // L_INTERVENANT is dumped too, because an import adds organisations.
    for (const char* table : {"T_STEP", "T_REJET", "T_AUTRE_PARAM", "T_PT_MESURE", "T_MESURES_STEP", "T_EVENEMENT",
                              "T_EVT_PTM", "T_COMMENTAIRE", "T_CONNEXION", "T_DEST_BOUES", "T_SOUS_PRODUITS", "T_REUT",
                              "L_INTERVENANT"}) {
        out << QStringLiteral("== %1").arg(QLatin1String(table));
        // Rows are ordered by their whole text (t::text), so the dump depends neither on physical
        // order nor on a key. Every column is compared, generated numbers included.
        out << rowsOf(QStringLiteral("SELECT * FROM %1 t ORDER BY t::text").arg(QLatin1String(table)));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

TEST_F(ImportRunTest, TheSameFileTwiceChangesNothingMore)
{
    // The golden v4 file, imported twice in each mode.
    const QByteArray golden = readBytes(goldenPath(QStringLiteral("fct_assain_v4.xml")));
    const auto rowsOf = [](const QString& sql) { return rows(sql); };
    for (const char* mode : {"C", "R"}) {
        loadImportFixture();
        // Emptied so that the two imports leave exactly two journal rows.
        exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
        const Imported first = import(golden, true, QString::fromLatin1(mode));
        ASSERT_EQ(first.report.outcome, ImportOutcome::Imported) << mode;
        const QString after = snapshot(rowsOf);
        const Imported second = import(golden, true, QString::fromLatin1(mode));
        ASSERT_EQ(second.report.outcome, ImportOutcome::Imported) << mode;
        // The second import leaves every table exactly as the first one left it.
        EXPECT_EQ(snapshot(rowsOf), after) << mode;
        EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 2) << mode;
        // Complete: the second import adds nothing; Replace writes the same
        // rows again.
        const QStringList counts = second.log.filter(QStringLiteral("dans la base :"));
        // In Complete, every count line of the second run is 0. In Replace it writes the same rows
        // again, so its counts equal the first run's, taken over as many lines as the second run
        // logged.
        if (mode[0] == 'C') {
            for (const QString& line : counts)
                EXPECT_TRUE(line.endsWith(QLatin1String(": 0"))) << line.toStdString();
        } else {
            EXPECT_EQ(counts, first.log.filter(QStringLiteral("dans la base :")).mid(0, counts.size())) << mode;
        }
    }
}

TEST_F(ImportRunTest, AFailureLeavesTheDatabaseAsItWas)
{
    // Raises on every call. Only the first case attaches it, as a deferred constraint trigger.
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_import() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN RAISE EXCEPTION 'refus du déclencheur'; END $$"));
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))
                     + point(QStringLiteral("NEUF"), QStringLiteral("A4"),
                             sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("3"))))
                     + event(QStringLiteral("2023-03-01"), QStringLiteral("12"), QStringLiteral("11"))
                     + sludgeValue(QStringLiteral("2023-08-31"), QStringLiteral("1098"), QStringLiteral("12")))
                                    + plant(QStringLiteral("033000000099"), QString()));
    struct Case {
        const char* name;
        const char* setUp;      // a trigger that refuses the commit
        const char* failAt;     // a progress line on which the window fails
        const char* message;
    };
    // Two ways to fail. The deferred trigger lets every transfer run and fails only at commit. The
    // hook throws FileError at the progress line of the <ValeurCaracteristiqueRejet> transfer, in
    // the middle of the writes. The file also creates point NEUF and plant 033000000099, so the
    // rollback must undo creations as well as values.
    const Case cases[] = {
        {"a deferred trigger refuses the commit",
         "CREATE CONSTRAINT TRIGGER refuse_import AFTER INSERT ON T_EVENEMENT DEFERRABLE INITIALLY DEFERRED "
         "FOR EACH ROW EXECUTE FUNCTION refuse_import()",
         "", "refus du déclencheur"},
        {"the run fails in the middle of the transfers", "", "Transfert des données <ValeurCaracteristiqueRejet>",
         "disque plein"},
    };
    const auto rowsOf = [](const QString& sql) { return rows(sql); };
    for (const Case& c : cases) {
        // Dropped at each case so the second case runs without the trigger the first one created.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_import ON T_EVENEMENT"));
        loadImportFixture();
        // An empty setUp runs no statement.
        if (*c.setUp)
            ImportRunTest::c().exec(QString::fromUtf8(c.setUp));
        // The whole of the plant tables before the run; the failed run must leave them identical.
        const QString before = snapshot(rowsOf);
        recomputed.clear();
        prompts.clear();
        launcher.opened.clear();
        // In file mode the known, dated plant makes the import ask, so Yes is ready and the run
        // reaches its transfers.
        prompts.reply(ui::Answer::Yes);
        ImportHooks hooks;
        const QString failAt = QString::fromUtf8(c.failAt);
        hooks.progress = [&](const QString& text) {
            if (!failAt.isEmpty() && text == failAt)
                throw FileError(QStringLiteral("disque plein"));
        };
        const Imported r = import(document, false, QStringLiteral("C"), QStringLiteral("Essai.xml"), hooks);
        EXPECT_EQ(r.report.outcome, ImportOutcome::Failed) << c.name;
        EXPECT_EQ(snapshot(rowsOf), before) << c.name;
        EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0) << c.name;
        EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 0) << c.name;
        EXPECT_TRUE(recomputed.isEmpty()) << c.name;
        // A failed run opens no log and recomputes nothing, unlike an imported or stopped one.
        EXPECT_TRUE(launcher.opened.isEmpty()) << c.name;
        const QString text = QStringLiteral("Erreur de lecture du fichier XML (%1)").arg(QString::fromUtf8(c.message));
        ASSERT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1) << c.name;
        // The expected text is compared without its closing parenthesis, since the message may
        // carry more of the error after the reason before it closes.
        EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].startsWith(text.left(text.size() - 1))) << c.name;
        EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].endsWith(
            QStringLiteral("\nAucune donnée de ce fichier n'a été enregistrée.")))
            << c.name;
        // The error is logged exactly once, and the last line before the end line says nothing was
        // stored.
        EXPECT_EQ(r.log.filter(QStringLiteral("Erreur de lecture du fichier XML (")).size(), 1) << c.name;
        EXPECT_TRUE(ended(r.log)) << c.name;
        EXPECT_EQ(withoutEnd(r.log).last(), QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée.")) << c.name;
    }
    exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_import ON T_EVENEMENT"));
}

TEST_F(ImportRunTest, RefusalsChangeNothing)
{
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));
    // A row no import of this file writes. Finding it still there afterwards shows that the
    // refused run did not start staging.
    exec(QStringLiteral("INSERT INTO P_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE) VALUES "
                        "('AUTRE', 'STEP', '3', 'U', 2020)"));

    // Another connection stages a file (one whose copy has no lock row to
    // name its workstation).
    {
        const auto other = secondConnection();
        // The other connection holds the staging only for this block; the guard is destroyed at
        // its end, so the next import can stage.
        StagingGuard held(*other);
        const Imported r = import(document, true);
        EXPECT_EQ(r.report.outcome, ImportOutcome::Busy);
        // inFolder puts the chosen file with the message, as folder mode shows it.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{inFolder(chosenEssai(), QStringLiteral("Une importation SANDRE est déjà en cours."))});
        EXPECT_EQ(count(QStringLiteral("P_REUT")), 1);
        EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
        ASSERT_FALSE(r.log.isEmpty());
        EXPECT_TRUE(ended(r.log));
        EXPECT_EQ(withoutEnd(r.log).last(), QStringLiteral("Une importation SANDRE est déjà en cours."));
    }

    // A plant of the file is locked: told in folder mode too.
    prompts.clear();
    testsupport::OtherCopy elsewhere(c().params());
    // Workstation AUTRE holds 033000000001 with OtherCopy's default state, which the message words
    // as "utilisée par le poste AUTRE".
    elsewhere.lock(QStringLiteral("033000000001"), QStringLiteral("AUTRE"));
    const Imported r = import(document, true);
    EXPECT_EQ(r.report.outcome, ImportOutcome::Refused);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{inFolder(chosenEssai(),
                                   QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la "
                                                  "STEP Station de Fargue & Co. Elle est actuellement utilisée par le "
                                                  "poste AUTRE. L'importation n'est donc pas possible."))});
    // The other workstation's lock row is left as it was, and this run added none.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, NOM_POSTE FROM T_GEST_STEP")),
              QStringList{QStringLiteral("033000000001|AUTRE")});
    EXPECT_EQ(count(QStringLiteral("P_REUT")), 1);
    ASSERT_FALSE(r.log.isEmpty());
    EXPECT_TRUE(ended(r.log));
    // The box ends with the log's last line before its end line, so both say the same refusal.
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).value(0).endsWith(withoutEnd(r.log).last()));
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")), 0);
}

TEST_F(ImportRunTest, APointAtAnotherPlaceStopsTheFile)
{
    // UNICITE 'O' on A2 and A3 ties each of those locations to one point code. The fixture has
    // point 2 at A2 and point 1 at A3. The file has point 9 at A2 and point 2 at A3, which gives
    // three contradictions.
    exec(QStringLiteral("UPDATE L_TYPE_LOCPT SET UNICITE = 'O' WHERE CODE IN ('A2', 'A3')"));
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("9"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))
                     + point(QStringLiteral("2"), QStringLiteral("A3"), QString())));
    const Imported r = import(document, false);
    EXPECT_EQ(r.report.outcome, ImportOutcome::Stopped);
    const QStringList expected = {
        QStringLiteral("Le point de mesure sur la localisation A3 pour l'ouvrage 033000000001, existe déjà avec un code "
                       "différent [Base : 1,Import : 2] !\nL'importation ne peut pas continuer."),
        QStringLiteral("Le point de mesure %1 pour l'ouvrage 033000000001, existe déjà avec sur une localisation "
                       "différente [Base : A2,Import : A3] !\nL'importation ne peut pas continuer.")
            .arg(QStringLiteral("2")),
        QStringLiteral("Le point de mesure sur la localisation A2 pour l'ouvrage 033000000001, existe déjà avec un code "
                       "différent [Base : 2,Import : 9] !\nL'importation ne peut pas continuer."),
    };
    // All three are told, in this order, before the run stops. No question is asked, because the
    // stop comes before the mode is settled.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), expected);
    EXPECT_TRUE(prompts.questions().isEmpty());
    // Nothing is written: no measurement, no point 9, no journal row, and no lock is left behind.
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")), 0);
    EXPECT_EQ(count(QStringLiteral("T_PT_MESURE WHERE PMO_CODE = '9'")), 0);
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 0);
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
    EXPECT_TRUE(r.log.contains(QStringLiteral("L'importation ne peut pas continuer.")));
    // A stopped run in file mode still opens its log.
    EXPECT_EQ(launcher.opened, QStringList{r.report.logPath});
}

TEST_F(ImportRunTest, MeasurementsOfAPointNotWrittenAreToldOncePerPoint)
{
    // Refuses the insert of point X only; Y, at the same location A4, goes through.
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_point() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN IF NEW.PMO_CODE = 'X' THEN RAISE EXCEPTION 'point X refusé'; END IF; "
                            "RETURN NEW; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER refuse_point BEFORE INSERT ON T_PT_MESURE FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_point()"));
    const QString analyses = analyse(QStringLiteral("1313"), QStringLiteral("11"))
        + analyse(QStringLiteral("1305"), QStringLiteral("12"), QStringLiteral("162"));
    const Imported r = import(fct(plant(
        kFargue, point(QStringLiteral("X"), QStringLiteral("A4"), sample(QStringLiteral("2023-03-20"), analyses))
                     + point(QStringLiteral("Y"), QStringLiteral("A4"), sample(QStringLiteral("2023-03-20"), analyses)))));
    // Dropped right after the import, before any ASSERT can end the test with the trigger still on
    // the table.
    c().exec(QStringLiteral("DROP TRIGGER refuse_point ON T_PT_MESURE"));
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    // As the <Prlvt> check further down shows, linesOf starts at the line naming the element;
    // mid(1, 2) takes the two lines after it.
    EXPECT_EQ(linesOf(r.log, QStringLiteral("<PointMesure>"), QStringLiteral("Fin de l'importation des <PointMesure>"))
                  .mid(1, 2),
              (QStringList{QStringLiteral("Erreur lors du batch insert 1 [point X refusé]"),
                           QStringLiteral("Points de mesure ajoutés à la base : 1")}));
    // X's two measurements are skipped with one line for the point, not one per measurement; Y's
    // two are written.
    EXPECT_TRUE(r.log.contains(QStringLiteral("Point X de l'ouvrage 033000000001 absent : 2 mesure(s) ignorée(s).")));
    EXPECT_TRUE(r.log.contains(QStringLiteral("Mesures ajoutées (ou modifiées) dans la base : 2")));
}

// Measurements the database refuses are undone one by one and logged, the
// others written; only these count. In Replace mode, a row the file changes
// in one column only (its comment gone) is written, an identical one counts
// as updated.
TEST_F(ImportRunTest, MeasurementsTheDatabaseRefusesAreLoggedOneByOne)
{
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_value() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN IF NEW.VALEUR = 13 THEN RAISE EXCEPTION 'valeur 13 refusée'; END IF; "
                            "RETURN NEW; END $$"));
    // BEFORE INSERT OR UPDATE, so the value 13 is refused whether the import adds it or rewrites a
    // stored row.
    c().exec(QStringLiteral("CREATE TRIGGER refuse_value BEFORE INSERT OR UPDATE ON T_MESURES_STEP FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_value()"));
    const char* stored =
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, CODE_U,"
        " COMANA, LABORATOIRE, PRODUCTEUR, PRELEVEUR) VALUES (2, '2023-03-20', '1', '1313', '23', 10, '1', '162', NULL,"
        " 0, 0, 0), (2, '2023-03-20', '1', '1305', '23', 21, '1', '162', 'ancien', 0, 0, 0),"
        " (2, '2023-03-20', '1', '1552', '23', 31, '1', '120', NULL, 0, 0, 0)";
    struct Case {
        const char* mode;
        const char* stored; // rows of the day before the import
        const char* value;  // the file's value of 1313
        QStringList rows;   // parameter|value|comment after it
        QStringList lines;  // the transfer's lines between its first and last
    };
    // Complete with nothing stored: 13 is refused at insert and 1305 and 1552 are written, count
    // 2. Replace over stored rows: the update to 13 is refused and 1313 stays 10. 1305 differs
    // only by its comment 'ancien', which is written away, and 1552 is identical and counts as
    // updated, count 2. Replace with 12 writes all three, count 3.
    const Case cases[] = {
        {"C", "", "13", {"1305|21|∅", "1552|31|∅"},
         {"Erreur lors du batch insert 1 [valeur 13 refusée]", "Mesures ajoutées (ou modifiées) dans la base : 2"}},
        {"R", stored, "13", {"1305|21|∅", "1313|10|∅", "1552|31|∅"},
         {"Erreur lors du batch update 1 [valeur 13 refusée]", "Mesures ajoutées (ou modifiées) dans la base : 2"}},
        {"R", stored, "12", {"1305|21|∅", "1313|12|∅", "1552|31|∅"},
         {"Mesures ajoutées (ou modifiées) dans la base : 3"}},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'"));
        if (*c.stored)
            exec(QString::fromUtf8(c.stored));
        const QByteArray document = fct(plant(
            kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                           sample(QStringLiteral("2023-03-20"),
                                  analyse(QStringLiteral("1313"), QString::fromLatin1(c.value))
                                      + analyse(QStringLiteral("1305"), QStringLiteral("21"))
                                      + analyse(QStringLiteral("1552"), QStringLiteral("31"), QStringLiteral("120"))))));
        const Imported r = import(document, true, QString::fromLatin1(c.mode));
        ASSERT_EQ(r.report.outcome, ImportOutcome::Imported) << c.mode;
        EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, VALEUR, COMANA FROM T_MESURES_STEP WHERE DATE_MESURE = "
                                      "'2023-03-20' ORDER BY CODE_PARAM")),
                  c.rows)
            << c.mode << c.value;
        // The block opens with the count of <Prlvt> the file holds that the run does not pass
        // over: 3, one per analysis of the sample.
        QStringList lines{QStringLiteral("<Prlvt> contenue(s) dans le fichier et non ignorée(s) : 3")};
        lines << c.lines << QStringLiteral("Fin de l'importation <Prlvt>");
        EXPECT_EQ(linesOf(r.log, QStringLiteral("<Prlvt>"), QStringLiteral("Fin de l'importation <Prlvt>")), lines)
            << c.mode << c.value;
        // Emptied between cases so each import's journal row has no earlier row to clash with.
        exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
    }
    c().exec(QStringLiteral("DROP TRIGGER refuse_value ON T_MESURES_STEP"));
}

// The organisations of a measurement follow the row written before it (of
// any work): a code named again in the same role keeps that row's
// organisation. A row not written (its status kept) is no previous row,
// and its organisations are not looked for.
TEST_F(ImportRunTest, OrganisationsFollowTheRowWrittenBefore)
{
    // A stored 1305 with status C, so the file's 1305 with status B is not written.
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, "
                        "STATUT) VALUES (2, '2023-03-20', '1', '1305', '23', 20, 'C')"));
    const auto laboratory = [](const char* scheme, const char* code) {
        return QStringLiteral("<Laboratoire><CdIntervenant schemeAgencyID=\"%1\">%2</CdIntervenant>"
                              "<NomIntervenant>Labo %2</NomIntervenant></Laboratoire>")
            .arg(QLatin1String(scheme), QLatin1String(code));
    };
    // 1313 names laboratory LABRUN as a SIRET number and is written first. 1305, which is not
    // written, names AUTRE. The other plant's 1553 names LABRUN again, this time as a SANDRE code.
    const QByteArray document = fct(
        plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                             sample(QStringLiteral("2023-03-20"),
                                    analyse(QStringLiteral("1313"), QStringLiteral("11"), QStringLiteral("162"),
                                            laboratory("SIRET", "LABRUN"))
                                        + analyse(QStringLiteral("1305"), QStringLiteral("21"), QStringLiteral("162"),
                                                  statut("B") + laboratory("SANDRE", "AUTRE")))))
        + plant(kPlantClos, point(QStringLiteral("1"), QStringLiteral("A3"),
                                  sample(QStringLiteral("2023-03-20"),
                                         analyse(QStringLiteral("1553"), QStringLiteral("4"), QStringLiteral("19"),
                                                 laboratory("SANDRE", "LABRUN"))))));
    const Imported r = import(document, true, QStringLiteral("R"));
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    SCOPED_TRACE(r.log.join(QLatin1Char('\n')).toStdString());
    // 1313 and the other plant's 1553 share laboratory 8, the organisation added for LABRUN. The
    // 1305 row keeps its stored laboratory, 0. CODE_PTM 20 is point 1 of the other plant.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM, CODE_PARAM, VALEUR, LABORATOIRE FROM T_MESURES_STEP WHERE "
                                  "DATE_MESURE = '2023-03-20' ORDER BY CODE_PTM, CODE_PARAM")),
              (QStringList{"2|1305|20|0", "2|1313|11|8", "20|1553|4|8"}));
    // Only organisation 8 is added: there is no SANDRE LABRUN, and nothing for AUTRE, whose row
    // was not written.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_INTERVENANT, CODE_SIRET, CODE_SAND FROM L_INTERVENANT WHERE "
                                  "CODE_INTERVENANT > 7")),
              QStringList{QStringLiteral("8|LABRUN|∅")});
}

TEST_F(ImportRunTest, HostileFiles)
{
    // A document declaring an entity is refused before anything happens.
    const QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE FctAssain [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                              "<FctAssain><OuvrageDepollution><CdOuvrageDepollution>&x;</CdOuvrageDepollution>"
                              "</OuvrageDepollution></FctAssain>";
    // The DOCTYPE declares an external entity that the plant code refers to. The read fails before
    // any lock is taken.
    Imported r = import(entity, false);
    EXPECT_EQ(r.report.outcome, ImportOutcome::Failed);
    ASSERT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].startsWith(QStringLiteral("Erreur de lecture du fichier XML (")));
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);

    // A plant code with quotes and SQL is a value like any other.
    prompts.clear();
    // A quote, a semicolon and '--'. The code is stored as it stands, and the checks below pass it
    // as the bound :S_ID.
    const QString code = QStringLiteral("0'3;DROP--'");
    r = import(fct(plant(code, point(QStringLiteral("1"), QStringLiteral("A2"),
                                     sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("4")))))),
               false);
    EXPECT_EQ(r.report.outcome, ImportOutcome::Imported);
    EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE S_ID = :S_ID"), {{QStringLiteral("S_ID"), code}}).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT M.VALEUR FROM T_MESURES_STEP M JOIN T_PT_MESURE P ON P.CODE_PTM = M.CODE_PTM "
                                  "WHERE P.CODE_OUVRAGE = :S_ID"),
                   {{QStringLiteral("S_ID"), code}}),
              QStringList{QStringLiteral("4")});
    // The fixture's four plants and this new one.
    EXPECT_EQ(count(QStringLiteral("T_STEP")), 5);
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
}

TEST_F(ImportRunTest, ACollectionSystemIsMergedAndRecomputedWithEveryPlantItFeeds)
{
    // An event of a point: its day and type, with finality 1.
    const auto pointEvent = [](const QString& day, const QString& type) {
        return QStringLiteral("<EvenPointMesure><DateEvenPointMesure>%1</DateEvenPointMesure><TypeEvenPointMesure>%2"
                              "</TypeEvenPointMesure><Finalite>1</Finalite></EvenPointMesure>")
            .arg(day, type);
    };
    // SC0001 feeds both fixture plants; SC9999 none.
    const QString known =
        systeme(QStringLiteral("SC0001"),
                point(QStringLiteral("R1"), QStringLiteral("A1"),
                      sample(QStringLiteral("2023-06-20"), analyse(QStringLiteral("1305"), QStringLiteral("40"))),
                      pointEvent(QStringLiteral("2023-06-20"), QStringLiteral("D5")))
                    + point(QStringLiteral("R9"), QStringLiteral("S19"), QString(),
                            pointEvent(QStringLiteral("2023-06-21"), QStringLiteral("D5")))
                    + event(QStringLiteral("2023-08-15"), QStringLiteral("21")));
    // SC9999, named Inconnu, is carried by no plant.
    const QString unknown = systeme(QStringLiteral("SC9999"), event(QStringLiteral("2023-08-15"), QStringLiteral("21")),
                                    QStringLiteral("Inconnu"));
    // Yes answers the mode question that SC0001's dated data bring.
    prompts.reply(ui::Answer::Yes);
    const Imported r = import(fct(known + unknown), false);
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    SCOPED_TRACE(r.log.join(QLatin1Char('\n')).toStdString());
    // The fixture's event of 2023-08-01 is kept, and the file's of 2023-08-15 is added with
    // DECLASS_EVT N. SC9999's event is not written.
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_OUVRAGE, DATE_EV::date::text, TYPE_EV, DECLASS_EVT FROM T_EVENEMENT WHERE "
                                  "CODE_OUVR = 'SC0001' ORDER BY 2")),
              (QStringList{"COLL|2023-08-01|20|∅", "COLL|2023-08-15|21|N"}));
    EXPECT_EQ(count(QStringLiteral("T_EVENEMENT WHERE CODE_OUVR = 'SC9999'")), 0);
    // A point the database did not hold is created with the system's
    // events of it.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.PMO_CODE, P.TYPE_OUVRAGE, P.TYPE_OUVRAGE_LOC, E.DATE_EV::date::text FROM "
                                  "T_EVT_PTM E JOIN T_PT_MESURE P ON P.CODE_PTM = E.CODE_PTM WHERE E.TYPE_EV = 'D5' "
                                  "ORDER BY 1")),
              (QStringList{"R1|COLL|2|2023-06-20", "R9|COLL|2|2023-06-21"}));
    // R1 is point 10 and receives the measurement. The span recomputed runs from that sample,
    // 2023-06-20, to the event of 2023-08-15, the first and last dates staged for SC0001.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM, VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-06-20'")),
              QStringList{QStringLiteral("10|40")});
    // The collection system is recomputed with both plants, over the span
    // of what it received.
    EXPECT_EQ(recomputed, QStringList{QStringLiteral("reseau 033000000001,033000000002 20/06/2023 15/08/2023")});
    // The unknown system gets one box in file mode and the same text in the log, while SC0001 is
    // still imported.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Le système de collecte SC9999 - Inconnu doit être créé dans l'application "
                                         "avant de pouvoir être importé.")});
    EXPECT_TRUE(r.log.contains(QStringLiteral(
        "Le système de collecte SC9999 - Inconnu doit être créé dans l'application avant de pouvoir être importé.")));
}

TEST_F(ImportRunTest, WithoutRecalculationOnlyTheCoherenceIsChecked)
{
    // With the fixture's recalcul switch off, only the coherence check and the diagnostic run, and
    // no global calculation.
    recalcul = false;
    import(fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                    sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11")))))));
    EXPECT_EQ(recomputed,
              (QStringList{"coherence 033000000001 20/03/2023 20/03/2023", "diagnostic 2023 constat"}));
}

TEST_F(ImportRunTest, TheModeIsSettledByTheTable)
{
    // The mode in one table. REMPLACER when no work of the file is known, COMPLETER when nothing
    // is dated, both without a question. Otherwise a file asks: Yes gives Replace, and No or a
    // closed question gives Complete. A folder never asks: "R" gives Replace and anything else
    // Complete.
    const QString dated = point(QStringLiteral("2"), QStringLiteral("A2"),
                                sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))));
    const QByteArray unknownPlant = fct(plant(QStringLiteral("033000000077"), dated));
    const QByteArray undated = fct(plant(kFargue, QString()));
    const QByteArray known = fct(plant(kFargue, dated));
    // The reference period is removed by its exact text, so the question shows the span of the
    // staged dates, 20/03/2023 alone.
    QByteArray withoutPeriod = known;
    withoutPeriod.replace("<DateDebutReference>2023-01-01</DateDebutReference>", "")
        .replace("<DateFinReference>2023-12-31</DateFinReference>", "");
    // A collection system a plant carries makes a known work too.
    const QByteArray knownSystem = fct(systeme(QStringLiteral("SC0001"), event(QStringLiteral("2023-08-15"),
                                                                                QStringLiteral("21"))));
    const QString scenarioPeriod = QStringLiteral("Remplacer ou compléter les données sur la période "
                                                  "[01/01/2023 - 31/12/2023] ?");
    struct Case {
        const char* name;
        const QByteArray* document;
        bool folderMode;
        const char* RorC;
        std::optional<ui::Answer> answer; // the question's, when one is asked
        QString question;
        const char* mode;
    };
    const Case cases[] = {
        {"no work known, file mode", &unknownPlant, false, "C", {}, {}, "REMPLACER"},
        {"no work known, folder mode", &unknownPlant, true, "C", {}, {}, "REMPLACER"},
        {"nothing dated, file mode", &undated, false, "R", {}, {}, "COMPLETER"},
        {"nothing dated, folder mode", &undated, true, "R", {}, {}, "COMPLETER"},
        {"\"Remplacer\"", &known, false, "C", ui::Answer::Yes, scenarioPeriod, "REMPLACER"},
        {"\"Compléter\"", &known, false, "R", ui::Answer::No, scenarioPeriod, "COMPLETER"},
        {"the question closed", &known, false, "R", ui::Answer::Cancel, scenarioPeriod, "COMPLETER"},
        {"no reference period: the staged one", &withoutPeriod, false, "C", ui::Answer::Yes,
         QStringLiteral("Remplacer ou compléter les données sur la période [20/03/2023 - 20/03/2023] ?"), "REMPLACER"},
        {"a known collection system", &knownSystem, false, "C", ui::Answer::No, scenarioPeriod, "COMPLETER"},
        {"folder mode, \"R\"", &known, true, "R", {}, {}, "REMPLACER"},
        {"folder mode, \"C\"", &known, true, "C", {}, {}, "COMPLETER"},
        {"folder mode, another value", &known, true, "X", {}, {}, "COMPLETER"},
    };
    for (const Case& c : cases) {
        // Each case starts from the reloaded fixture with no reply queued unless it sets one.
        loadImportFixture();
        prompts.clear();
        if (c.answer)
            prompts.reply(*c.answer);
        const Imported r = import(*c.document, c.folderMode, QString::fromLatin1(c.RorC));
        EXPECT_EQ(r.report.outcome, ImportOutcome::Imported) << c.name;
        EXPECT_EQ(r.report.ImportState, QLatin1String(c.mode)) << c.name;
        EXPECT_EQ(prompts.questions(), c.question.isEmpty() ? QStringList() : QStringList{c.question}) << c.name;
        // A reply queued but never used fails the case, so a case that expects a question must
        // really have asked it.
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.name;
    }
}

TEST_F(ImportRunTest, APlantLockedByAnyWorkstationRefusesTheFile)
{
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));
    // A collection system alone: its rows are those of the plants that
    // carry it (SC0001: 033000000001 and 033000000002).
    const QByteArray system = fct(systeme(
        QStringLiteral("SC0001"), point(QStringLiteral("R1"), QStringLiteral("A1"),
                                        sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1305"), QStringLiteral("40"))))));
    // The system file holds no plant. The lock on 033000000002, which carries SC0001, is enough to
    // refuse it.
    struct Case {
        const QByteArray* document;
        const char* plant;
        const char* name;
        const char* holder;
        const char* state;
        bool folderMode;
        const char* use; // what holds the plant, as the refusal says it
    };
    // Our own workstation's row (another copy of the program running on
    // it) is no exception; the refusal is told in both modes, and what holds
    // the plant is said: a card or an import elsewhere, a card or an import
    // "sur ce poste" (this one's).
    const Case cases[] = {
        {&document, "033000000001", "Station de Fargue & Co", "AUTRE", "C", true, "utilisée par le poste AUTRE"},
        {&document, "033000000001", "Station de Fargue & Co", "AUTRE", "I", true,
         "en cours d'importation sur le poste AUTRE"},
        {&document, "033000000001", "Station de Fargue & Co", "POSTE1", "I", false, "en cours d'importation sur ce poste"},
        {&document, "033000000001", "Station de Fargue & Co", "POSTE1", "C", true, "utilisée sur ce poste"},
        {&system, "033000000002", "Station du Clos", "AUTRE", "C", true, "utilisée par le poste AUTRE"},
        {&system, "033000000002", "Station du Clos", "AUTRE", "C", false, "utilisée par le poste AUTRE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plant) + " " + c.holder + " " + c.state + (c.folderMode ? " folder" : " file"));
        loadImportFixture();
        prompts.clear();
        exec(QStringLiteral("INSERT INTO P_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE) VALUES "
                            "('AUTRE', 'STEP', '3', 'U', 2020)"));
        testsupport::OtherCopy holder(ImportRunTest::c().params());
        holder.lock(QLatin1String(c.plant), QLatin1String(c.holder), QLatin1String(c.state));
        // The day's log of Essai.xml is removed so that the log read back holds only this case's
        // block; a log only ever grows.
        QFile::remove(dir.filePath(ImportLog::fileName(QStringLiteral("Essai.xml"), QDate(2024, 3, 15))));
        const Imported r = import(*c.document, c.folderMode);
        EXPECT_EQ(r.report.outcome, ImportOutcome::Refused);
        const QString refusal = QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la "
                                               "STEP %1. Elle est actuellement %2. L'importation n'est donc pas possible.")
                                    .arg(QString::fromUtf8(c.name), QString::fromUtf8(c.use));
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{c.folderMode ? inFolder(chosenEssai(), refusal) : refusal});
        ASSERT_FALSE(prompts.events().isEmpty());
        // A beep comes before the box.
        EXPECT_EQ(prompts.events().first().kind, ui::ScriptedPrompts::Event::Kind::Beep);
        // The import log says it after its header, as every refusal.
        ASSERT_FALSE(r.log.isEmpty());
        // Every block opens with a header line of 51 stars.
        EXPECT_EQ(r.log.first(), QString(51, QLatin1Char('*')));
        EXPECT_TRUE(ended(r.log));
        EXPECT_EQ(withoutEnd(r.log).last(), refusal);
        // The lock stays as it was; nothing is staged or written.
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, NOM_POSTE, ETAT FROM T_GEST_STEP")),
                  QStringList{QStringLiteral("%1|%2|%3").arg(QLatin1String(c.plant), QLatin1String(c.holder),
                                                             QLatin1String(c.state))});
        // Nothing is staged: the foreign P_REUT row is still there, with no measurement and no
        // journal row.
        EXPECT_EQ(count(QStringLiteral("P_REUT")), 1);
        EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")), 0);
        EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 0);
    }
}

TEST_F(ImportRunTest, TwoWorkstationsImportingAtOnce)
{
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));
    const QByteArray other = fct(plant(
        kPlantClos, point(QStringLiteral("1"), QStringLiteral("A3"),
                          sample(QStringLiteral("2023-03-21"), analyse(QStringLiteral("1553"), QStringLiteral("4"))))));
    const QString otherCopy = dir.filePath(QStringLiteral("autre.xml"));
    {
        QFile f(otherCopy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(other);
    }
    // While this workstation merges its file, another one starts its own,
    // its log in the same folder.
    const auto second = secondConnection();
    std::optional<ImportReport> theirs;
    QStringList lockedMeanwhile;
    ImportHooks hooks;
    // At the first transfer line of ours, and only once (theirs set), runs the other workstation's
    // import while ours holds the staging.
    hooks.progress = [&](const QString& text) {
        if (theirs || !text.startsWith(QStringLiteral("Transfert des données")))
            return;
        ImportRequest request;
        request.aFileName = otherCopy;
        request.chosenFile = otherCopy;
        request.folderMode = true;
        request.workstation = QStringLiteral("POSTE2");
        request.logFolder = dir.path();
        request.day = QDate(2024, 3, 15);
        theirs = sandre::ImportXML(*second, request);
        lockedMeanwhile = rows(QStringLiteral("SELECT S_ID, NOM_POSTE FROM T_GEST_STEP"));
    };
    const Imported ours = import(document, true, QStringLiteral("C"), QStringLiteral("Essai.xml"), hooks);
    ASSERT_TRUE(theirs);
    // The other run is refused as busy, and its message names POSTE1, the workstation importing.
    EXPECT_EQ(theirs->outcome, ImportOutcome::Busy);
    // Said of the workstation that imports.
    const QString busy = QStringLiteral("Une importation SANDRE est déjà en cours sur le poste POSTE1.");
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{inFolder(otherCopy, busy)});
    // Meanwhile only our plant is locked, by POSTE1; the busy run took no lock.
    EXPECT_EQ(lockedMeanwhile, QStringList{QStringLiteral("033000000001|POSTE1")});
    // The refusal is in their log, and nowhere in ours.
    EXPECT_EQ(theirs->logPath, dir.filePath(QStringLiteral("Import_AUTRE_20240315.log")));
    // The other run's log name comes from its chosen file in capitals plus the day: autre.xml
    // gives Import_AUTRE_20240315.log.
    EXPECT_EQ(fileLines(theirs->logPath).value(0), QString(51, QLatin1Char('*')));
    EXPECT_EQ(fileLines(theirs->logPath).filter(busy).size(), 1);
    EXPECT_EQ(ours.log.filter(busy).size(), 0);
    EXPECT_EQ(ours.log.filter(QStringLiteral("FIN DE L'IMPORTATION")).size(), 1);
    // This workstation's file is merged whole; the other one wrote nothing.
    EXPECT_EQ(ours.report.outcome, ImportOutcome::Imported);
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text, VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE IN "
                                  "('2023-03-20', '2023-03-21')")),
              QStringList{QStringLiteral("2023-03-20|11")});
    // One journal row, ours; no lock is left afterwards.
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 1);
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);

    // Once it is done, the other workstation imports.
    ImportRequest request;
    request.aFileName = otherCopy;
    request.chosenFile = otherCopy;
    request.folderMode = true;
    request.workstation = QStringLiteral("POSTE2");
    request.logFolder = dir.path();
    // Once ours has ended, the same request from POSTE2 imports its own plant's measurement.
    EXPECT_EQ(sandre::ImportXML(*second, request).outcome, ImportOutcome::Imported);
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-21'")), 1);
}

// Two runs of one file on one day, their logs in one folder. The first
// imports; the second is refused: as busy while the first waits at its
// question (the second run in another copy of this workstation, or on
// another workstation), or, the first ended, for a plant a card holds. The
// first's log keeps every line it wrote, in order, as when it ran alone;
// the refusal goes to a log of its own while the first writes its log (the
// box names it), after the first's log once it has ended.
TEST_F(ImportRunTest, ARefusedRunLeavesTheLogOfAnotherRunWhole)
{
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));
    int tick = 0;
    // Each call moves the clock one second on. tick is reset in fresh, so every run writes the
    // same times and its log can be compared line for line with the first run's.
    clock = [&tick] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)).addSecs(++tick); };
    const QString stars(51, QLatin1Char('*'));
    const QString usual = dir.filePath(QStringLiteral("Import_ESSAI_20240315.log"));
    const QString apart = dir.filePath(QStringLiteral("Import_ESSAI_20240315_2.log"));
    // Restores the fixture, removes both logs, clears the prompts and resets the clock before each
    // run.
    const auto fresh = [&] {
        loadImportFixture();
        QFile::remove(usual);
        QFile::remove(apart);
        prompts.clear();
        tick = 0;
    };
    // The same file chosen, run in another copy of the program.
    const auto secondRun = [&](db::Connection& connection, const QString& workstation) {
        ImportRequest request;
        request.aFileName = dir.filePath(QStringLiteral("copie.xml"));
        request.chosenFile = dir.filePath(QStringLiteral("choisi/Essai.xml"));
        request.workstation = workstation;
        request.logFolder = dir.path();
        request.day = QDate(2024, 3, 15);
        return sandre::ImportXML(connection, request);
    };

    // The first run alone: the log it writes.
    fresh();
    // No gives Complete; in the cases below the first run waits at this question while the second
    // one runs.
    prompts.reply(ui::Answer::No);
    const QStringList alone = import(document, false).log;
    ASSERT_EQ(alone.value(0), stars);
    ASSERT_EQ(alone.filter(QStringLiteral("FIN DE L'IMPORTATION")).size(), 1);

    // Another copy on this workstation is told "sur ce poste", and another workstation is told the
    // importing workstation's name.
    const struct {
        const char* name;
        QString workstation;
        QString busy;
    } busyCases[] = {
        {"another copy of this workstation", QStringLiteral("POSTE1"),
         QStringLiteral("Une importation SANDRE est déjà en cours sur ce poste.")},
        {"another workstation", QStringLiteral("POSTE2"),
         QStringLiteral("Une importation SANDRE est déjà en cours sur le poste POSTE1.")},
    };
    for (const auto& k : busyCases) {
        SCOPED_TRACE(k.name);
        fresh();
        testsupport::OtherCopy other(c().params());
        std::optional<ImportReport> refused;
        // At the first run's question, and only once, the second run starts on the other copy's
        // connection.
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
            if (e.kind == ui::ScriptedPrompts::Event::Kind::Ask && !refused)
                refused = secondRun(other.connection(), k.workstation);
        };
        prompts.reply(ui::Answer::No);
        const Imported first = import(document, false);
        prompts.whileShown = nullptr;
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->outcome, ImportOutcome::Busy);
        EXPECT_EQ(first.report.outcome, ImportOutcome::Imported);
        // The first run's log, whole.
        EXPECT_EQ(first.report.logPath, usual);
        // The first run's log is the same as when it ran alone, because the second wrote nothing
        // into it.
        EXPECT_EQ(first.log, alone);
        // The refusal, in the log the box names.
        EXPECT_EQ(refused->logPath, apart);
        const QStringList own = fileLines(apart);
        EXPECT_EQ(own.value(0), stars);
        EXPECT_EQ(own.filter(QStringLiteral("Fichier : ESSAI")).size(), 1);
        EXPECT_TRUE(ended(own));
        EXPECT_EQ(withoutEnd(own).value(withoutEnd(own).size() - 1), k.busy);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{k.busy + QStringLiteral("\n\nLe journal d'importation Import_ESSAI_20240315.log étant en "
                                                      "cours d'écriture par une autre importation, ce qui concerne ce "
                                                      "fichier est écrit dans le journal %1.")
                                           .arg(apart)});
    }

    // The first run ended: a refusal for a plant a card holds follows its
    // log, with its own header.
    fresh();
    prompts.reply(ui::Answer::No);
    ASSERT_EQ(import(document, false).log, alone);
    // Once the first run has ended, a card on workstation AUTRE holds the plant.
    testsupport::OtherCopy card(c().params());
    card.lock(kFargue, QStringLiteral("AUTRE"));
    const auto refusing = secondConnection();
    const ImportReport refused = secondRun(*refusing, QStringLiteral("POSTE2"));
    EXPECT_EQ(refused.outcome, ImportOutcome::Refused);
    const QString refusal = QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP "
                                           "Station de Fargue & Co. Elle est actuellement utilisée par le poste AUTRE. "
                                           "L'importation n'est donc pas possible.");
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{refusal});
    // This refusal goes to the usual log, after the first run's block: an empty line, then a new
    // header.
    EXPECT_EQ(refused.logPath, usual);
    const QStringList after = fileLines(usual);
    ASSERT_GT(after.size(), alone.size() + 2);
    EXPECT_EQ(after.mid(0, alone.size()), alone);
    EXPECT_EQ(after.at(alone.size()), QString());
    EXPECT_EQ(after.at(alone.size() + 1), stars);
    EXPECT_TRUE(ended(after));
    EXPECT_EQ(withoutEnd(after).last(), refusal);
    // No _2 log, because the usual one was free.
    EXPECT_FALSE(QFile::exists(apart));
}

// A folder run over the folder another copy of the program is importing:
// each file refused as busy. The importing run's logs keep every line they
// were to hold; the refusal of a file already imported follows its log, the
// refusal of the file being imported goes to a log of its own, which the
// box and the run's last message name.
TEST_F(ImportRunTest, AFolderRunRefusedBesideAFolderImportOfTheSameFolder)
{
    QDir(dir.path()).mkpath(QStringLiteral("dossier"));
    QDir(dir.path()).mkpath(QStringLiteral("journaux"));
    const QString folder = dir.filePath(QStringLiteral("dossier"));
    const QString journals = dir.filePath(QStringLiteral("journaux"));
    // Two files of the same plant on different days with different values, so each file's row can
    // be told apart.
    for (const auto& [name, day, value] : {std::tuple{"a.xml", "2023-03-20", "11"}, std::tuple{"b.xml", "2023-03-21", "12"}}) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                         sample(QString::fromLatin1(day),
                                                analyse(QStringLiteral("1313"), QString::fromLatin1(value)))))));
    }
    int tick = 0;
    const auto ticking = [&tick] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)).addSecs(++tick); };
    // Set only by the timed run, to the file it is on; the hook reads it.
    QString current; // the file the importing run is on
    const auto runFolder = [&](db::Connection& connection, const QString& workstation, const ImportHooks& hooks,
                               bool timed) {
        ImportFilesContext context;
        context.journals = journals;
        context.day = QDate(2024, 3, 15);
        // Only the timed run gets the ticking clock and the hooks, and only it sets current; the
        // other run has no hooks and no clock.
        context.importer = [&, workstation, timed](const QString& xmlCopy, const QString& chosen, const QString&) {
            ImportRequest request;
            request.aFileName = xmlCopy;
            request.chosenFile = chosen;
            request.folderMode = true;
            request.Recalcul = false;
            request.workstation = workstation;
            request.logFolder = journals;
            request.day = context.day;
            if (timed) {
                current = QFileInfo(chosen).fileName();
                request.clock = ticking;
            }
            const ImportReport report = sandre::ImportXML(connection, request, timed ? hooks : ImportHooks{});
            // The folder importer counts a file as imported only on Imported; the log paths and
            // refused rows go to its summary.
            return ImportedFile{report.outcome == ImportOutcome::Imported, report.logPath, report.logApart, report.rowsRefused};
        };
        importFolder(context, folder);
    };
    // Log names come from the file name in capitals: a.xml gives Import_A_20240315.log, and a
    // suffix such as "_2" goes before the extension.
    const auto logOf = [&](const char* name, const char* suffix = "") {
        return QDir(journals).filePath(QStringLiteral("Import_%1_20240315%2.log").arg(QLatin1String(name), QLatin1String(suffix)));
    };

    // The folder imported alone: the logs it writes.
    runFolder(c(), QStringLiteral("POSTE1"), {}, true);
    const QStringList aloneA = fileLines(logOf("A"));
    const QStringList aloneB = fileLines(logOf("B"));
    ASSERT_EQ(aloneA.filter(QStringLiteral("FIN DE L'IMPORTATION")).size(), 1);
    ASSERT_EQ(aloneB.filter(QStringLiteral("FIN DE L'IMPORTATION")).size(), 1);

    // Fixture reloaded, journals emptied and the clock reset, so the second folder run writes the
    // same logs as the first.
    loadImportFixture();
    QDir(journals).removeRecursively();
    QDir(dir.path()).mkpath(QStringLiteral("journaux"));
    prompts.clear();
    tick = 0;
    const auto other = secondConnection();
    bool refusedMeanwhile = false;
    ImportHooks hooks;
    // When the timed run starts its transfers on b.xml, the whole folder is run once from POSTE2.
    // By then a.xml is already imported and b.xml is being imported.
    hooks.progress = [&](const QString& text) {
        if (refusedMeanwhile || current != QLatin1String("b.xml") || !text.startsWith(QStringLiteral("Transfert des données")))
            return;
        refusedMeanwhile = true;
        runFolder(*other, QStringLiteral("POSTE2"), {}, false);
    };
    runFolder(c(), QStringLiteral("POSTE1"), hooks, true);
    ASSERT_TRUE(refusedMeanwhile);

    // The importing run's logs: whole, the refusal of a.xml after its log.
    const QString busy = QStringLiteral("Une importation SANDRE est déjà en cours sur le poste POSTE1.");
    // B's log is unchanged, because b.xml's refusal went to B_2.
    EXPECT_EQ(fileLines(logOf("B")), aloneB);
    const QStringList a = fileLines(logOf("A"));
    ASSERT_GT(a.size(), aloneA.size() + 2);
    // A's log keeps its lines, and a.xml's refusal follows after an empty line and a header.
    EXPECT_EQ(a.mid(0, aloneA.size()), aloneA);
    EXPECT_EQ(a.at(aloneA.size()), QString());
    EXPECT_EQ(a.at(aloneA.size() + 1), QString(51, QLatin1Char('*')));
    EXPECT_TRUE(ended(a));
    EXPECT_EQ(withoutEnd(a).last(), busy);
    // The refusal of b.xml, in a log of its own, named by the box and by
    // the refused run's last message.
    const QStringList b2 = fileLines(logOf("B", "_2"));
    EXPECT_EQ(b2.filter(QStringLiteral("Fichier : B")).size(), 1);
    EXPECT_TRUE(ended(b2));
    EXPECT_EQ(withoutEnd(b2).value(withoutEnd(b2).size() - 1), busy);
    const QString note = QStringLiteral("\n\nLe journal d'importation Import_B_20240315.log étant en cours d'écriture par "
                                        "une autre importation, ce qui concerne ce fichier est écrit dans le journal %1.")
                             .arg(logOf("B", "_2"));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{inFolder(QDir(folder).filePath(QStringLiteral("a.xml")), busy),
                           inFolder(QDir(folder).filePath(QStringLiteral("b.xml")), busy) + note}));
    // The refused folder run ends first, inside the other's transfer: none of its two files
    // imported, plus the note on the log apart. Then comes the importing run's summary with both
    // files imported.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              (QStringList{folderImportedText(0, 2, journals, false, QString(), true)
                               + logsApartText({QStringLiteral("b.xml : ") + logOf("B", "_2")}),
                           folderImportedText(2, 0, journals, false, QString(), true)}));
    // Both files' measurements are stored.
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE IN ('2023-03-20', '2023-03-21')")), 2);
}

// Another copy of the program on this workstation has a card open: the
// import's end, however it ends, removes the rows of the import's plants
// only.
TEST_F(ImportRunTest, AnImportsEndLeavesTheWorkstationsOtherRows)
{
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));
    struct Case {
        const char* name;
        bool fails; // the window fails in the middle of the transfers
        ImportOutcome outcome;
    };
    const Case cases[] = {{"imported", false, ImportOutcome::Imported}, {"failed", true, ImportOutcome::Failed}};
    for (const Case& c : cases) {
        loadImportFixture();
        prompts.clear();
        // copy1 holds 033000000002 from POSTE1, this same workstation but another copy; elsewhere
        // holds 033000000099 from AUTRE.
        testsupport::OtherCopy copy1(ImportRunTest::c().params());
        testsupport::OtherCopy elsewhere(ImportRunTest::c().params());
        copy1.lock(QStringLiteral("033000000002"), QStringLiteral("POSTE1"));
        elsewhere.lock(QStringLiteral("033000000099"), QStringLiteral("AUTRE"));
        QStringList lockedMeanwhile;
        ImportHooks hooks;
        hooks.progress = [&](const QString& text) {
            if (!text.startsWith(QStringLiteral("Transfert des données")) || !lockedMeanwhile.isEmpty())
                return;
            lockedMeanwhile = rows(QStringLiteral("SELECT S_ID, NOM_POSTE, ETAT FROM T_GEST_STEP ORDER BY 1"));
            if (c.fails)
                throw FileError(QStringLiteral("disque plein"));
        };
        const Imported r = import(document, true, QStringLiteral("C"), QStringLiteral("Essai.xml"), hooks);
        EXPECT_EQ(r.report.outcome, c.outcome) << c.name;
        EXPECT_EQ(lockedMeanwhile, (QStringList{QStringLiteral("033000000001|POSTE1|I"), QStringLiteral("033000000002|POSTE1|C"),
                                                QStringLiteral("033000000099|AUTRE|C")}))
            << c.name;
        // However the run ended, only its own plant's row is gone; POSTE1's other row stays.
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, NOM_POSTE, ETAT FROM T_GEST_STEP ORDER BY 1")),
                  (QStringList{QStringLiteral("033000000002|POSTE1|C"), QStringLiteral("033000000099|AUTRE|C")}))
            << c.name;
    }
}

TEST_F(ImportRunTest, TheJournalRowKeepsToItsColumns)
{
    // A fixed clock, so DATE_IMPORT, the journal's key, is the same in every case.
    clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5)); };
    // NOM_FICHIER keeps the first 50 of these 60 characters, in capitals.
    const QString sixty = QStringLiteral("Import_du_reseau_de_la_station_de_Fargue_et_du_Clos_2023_v02"); // 60
    ASSERT_EQ(sixty.size(), 60);
    // NOM_EMT keeps the first 115 of these 120 characters.
    const QString sender = QString(120, QLatin1Char('S'));
    QByteArray longSender = fct(plant(kFargue, QString()));
    longSender.replace("Syndicat de l'Isle", sender.toUtf8());
    QByteArray withoutPeriod = fct(plant(kFargue, QString()));
    withoutPeriod.replace("<DateDebutReference>2023-01-01</DateDebutReference>", "")
        .replace("<DateFinReference>2023-12-31</DateFinReference>", "");
    struct Case {
        const char* name;
        QByteArray document;
        QString file;
        QString row; // NOM_FICHIER|NOM_EMT|DATE_DEBUT_PERIODE|DATE_FIN_PERIODE|DATE_IMPORT
    };
    // Without a reference period, both period dates are NULL.
    const Case cases[] = {
        {"a name of 60 characters", fct(plant(kFargue, QString())), sixty + QStringLiteral(".xml"),
         sixty.toUpper().left(50) + QStringLiteral("|Syndicat de l'Isle|2023-01-01 00:00:00|2023-12-31 00:00:00|"
                                                   "2024-03-15 09:30:05")},
        {"a sender of 120 characters", longSender, QStringLiteral("Essai.xml"),
         QStringLiteral("ESSAI|%1|2023-01-01 00:00:00|2023-12-31 00:00:00|2024-03-15 09:30:05").arg(sender.left(115))},
        {"no reference period", withoutPeriod, QStringLiteral("Essai.xml"),
         QStringLiteral("ESSAI|Syndicat de l'Isle|∅|∅|2024-03-15 09:30:05")},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
        const Imported r = import(c.document, true, QStringLiteral("C"), c.file);
        EXPECT_EQ(r.report.outcome, ImportOutcome::Imported) << c.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER, NOM_EMT, DATE_DEBUT_PERIODE, DATE_FIN_PERIODE, DATE_IMPORT "
                                      "FROM T_LOG_IMPORTS")),
                  QStringList{c.row})
            << c.name;
    }

    // A row the journal refuses (its time, the key, is taken already) is
    // told in the log; the file stays imported.
    const Imported refused = import(fct(plant(kFargue, QString())));
    EXPECT_EQ(refused.report.outcome, ImportOutcome::Imported);
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 1);
    EXPECT_EQ(refused.log.filter(QStringLiteral("Erreur lors de l'ajout au journal des importations [")).size(), 1)
        << refused.log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ImportRunTest, ADocumentOfAnotherExchangeIsRefusedBeforeAnything)
{
    // A well-formed document whose root is LABO_DEST rather than FctAssain.
    const QByteArray labo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><LABO_DEST><OuvrageDepollution>"
                            "<CdOuvrageDepollution>033000000001</CdOuvrageDepollution></OuvrageDepollution></LABO_DEST>";
    const QString text = QStringLiteral("Ce fichier ne correspond pas au bon scénario d'échange !");
    for (const bool folderMode : {false, true}) {
        prompts.clear();
        exec(QStringLiteral("DELETE FROM P_REUT; INSERT INTO P_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, "
                            "ANNEE) VALUES ('AUTRE', 'STEP', '3', 'U', 2020)"));
        // Another workstation stages meanwhile: the refusal comes first.
        const auto other = secondConnection();
        // The staging is held elsewhere, yet the outcome is WrongScenario rather than Busy, so the
        // scenario is checked first.
        StagingGuard held(*other);
        const Imported r = import(labo, folderMode);
        EXPECT_EQ(r.report.outcome, ImportOutcome::WrongScenario) << folderMode;
        // Only file mode shows the box; folder mode tells it in the log alone.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), folderMode ? QStringList() : QStringList{text})
            << folderMode;
        // Told in the import log, after its header.
        ASSERT_FALSE(r.log.isEmpty()) << folderMode;
        EXPECT_TRUE(ended(r.log)) << folderMode;
        EXPECT_EQ(withoutEnd(r.log).last(), text) << folderMode;
        EXPECT_EQ(r.log.first(), QString(51, QLatin1Char('*'))) << folderMode;
        EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0) << folderMode;
        EXPECT_EQ(count(QStringLiteral("P_REUT")), 1) << folderMode;
        EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 0) << folderMode;
        EXPECT_TRUE(recomputed.isEmpty()) << folderMode;
        EXPECT_TRUE(launcher.opened.isEmpty()) << folderMode;
    }
}

TEST_F(ImportRunTest, TheDiagnosticSectionGoesOnTopOfTheDayLog)
{
    QDir(dir.path()).mkpath(QStringLiteral("calcul"));
    // For this scope only: the calculation log folder, the base folder and a fixed time.
    const results::CalcLogSettingsScope scope(results::CalcLogSettings{
        [this] { return dir.filePath(QStringLiteral("calcul")) + QLatin1Char('/'); },
        [this] { return dir.path() + QLatin1Char('/'); },
        [] { return QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)); },
    });
    const QString dayLog = dir.filePath(QStringLiteral("calcul/Calcul_20240315.log"));
    const QString stars26(26, QLatin1Char('*'));
    // A section is a three-line banner, the start time, the period, each finding, two empty lines,
    // the end time and 60 stars.
    const QStringList section2023 = {
        stars26,
        QStringLiteral("* QUENDAL - DIAGNOSTICS *"),
        stars26,
        QString(),
        QStringLiteral("Début des calculs : vendredi 15 mars 2024 à 14:05:09"),
        QString(),
        QStringLiteral("Période du dimanche 1 janvier 2023 au dimanche 31 décembre 2023"),
        QString(),
        QStringLiteral("DCO < DBO5 le 20/03/2023"),
        QStringLiteral("NGL < NTK le 21/03/2023"),
        QString(),
        QString(),
        QStringLiteral("FIN DES CALCULS : vendredi 15 mars 2024 à 14:05:09"),
        QString(60, QLatin1Char('*')),
    };

    // No finding: nothing written at all.
    QStringList memo;
    // No finding writes no file at all.
    Diagnostic(2023, memo);
    EXPECT_FALSE(QFile::exists(dayLog));

    // A new day log holds the section alone.
    memo = QStringList{QStringLiteral("DCO < DBO5 le 20/03/2023"), QStringLiteral("NGL < NTK le 21/03/2023")};
    Diagnostic(2023, memo);
    // Diagnostic empties the memo once it has written it.
    EXPECT_TRUE(memo.isEmpty());
    EXPECT_EQ(fileLines(dayLog), section2023);

    // A later section goes on top, ended by the separator block.
    memo = QStringList{QStringLiteral("pH > 12 le 02/01/2022")};
    // The 2022 section is written above the 2023 one, with its own period and one finding. It ends
    // with two empty lines, three lines of 44 '#' and two more empty lines.
    Diagnostic(2022, memo);
    QStringList section2022 = section2023;
    section2022[6] = QStringLiteral("Période du samedi 1 janvier 2022 au samedi 31 décembre 2022");
    section2022.replace(8, QStringLiteral("pH > 12 le 02/01/2022"));
    section2022.removeAt(9);
    section2022 << QString() << QString() << QString(44, QLatin1Char('#')) << QString(44, QLatin1Char('#'))
                << QString(44, QLatin1Char('#')) << QString() << QString();
    EXPECT_EQ(fileLines(dayLog), section2022 + section2023);

    // Through an import: a plant's data over two years give the section of
    // the year of the last date, written before the plant's computations.
    QFile::remove(dayLog);
    ImportSteps steps = importSteps();
    // The import's diagnostic step is wrapped so that its year is recorded before the real one
    // runs.
    steps.Diagnostic = [this](int Annee, QStringList& aMemo) {
        recomputed << QStringLiteral("diagnostic %1").arg(Annee);
        Diagnostic(Annee, aMemo);
    };
    const ImportStepsScope real(steps);
    const QString analyses = analyse(QStringLiteral("1313"), QStringLiteral("11"));
    const Imported r = import(fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                                       sample(QStringLiteral("2022-12-30"), analyses)
                                                           + sample(QStringLiteral("2023-01-02"), analyses)))));
    ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
    // Data on 2022-12-30 and 2023-01-02 give the diagnostic for 2023, the year of the last date,
    // between the coherence check and the global calculation.
    EXPECT_EQ(recomputed, (QStringList{"coherence 033000000001 30/12/2022 02/01/2023", "diagnostic 2023",
                                       "global 033000000001 30/12/2022 02/01/2023"}));
    const QStringList written = fileLines(dayLog);
    // One finding instead of two, so 14 lines less one gives 13.
    ASSERT_EQ(written.size(), 13);
    EXPECT_EQ(written[6], section2023[6]);
    EXPECT_EQ(written[8], QStringLiteral("constat"));
}

// Each plant of the file is owed its recalculation from before the commit
// until its recomputation has succeeded: a recomputation that fails leaves
// it owed (to its card's next opening or the general recalculation), and a
// mark the plant had before stays unless the import's recomputation covered
// it.
TEST_F(ImportRunTest, APlantIsOwedItsRecalculationUntilItIsRecomputed)
{
    const QString kOther = QStringLiteral("033000000002");
    const QString owedLater = QStringLiteral("La station %1 sera recalculée à la prochaine ouverture de sa fiche ou "
                                             "par le recalcul général.");
    const QByteArray file = fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                                  sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11")))
                                                      + sample(QStringLiteral("2023-05-02"), analyse(QStringLiteral("1313"), QStringLiteral("12"))))));
    const QByteArray system = fct(systeme(QStringLiteral("SC0001"), event(QStringLiteral("2023-08-15"), QStringLiteral("21"))));
    // The span of the file's two samples, with both flags false.
    const OwedRecalculation span{QDate(2023, 3, 20), QDate(2023, 5, 2), false, false};
    struct Case {
        const char* name;
        QByteArray document;
        bool fails;
        std::optional<OwedRecalculation> before; // the mark of kFargue before the import
        QStringList owedAfter;
        std::optional<OwedRecalculation> fargueAfter;
    };
    // A successful recomputation clears a prior mark with no flag that lies within the span. A
    // flag set before, or a wider span, keeps a mark joined with the import's: 2023-01-01 to 04-30
    // with 03-20 to 05-02 gives 01-01 to 05-02. A failed system recomputation leaves both plants
    // carrying SC0001 owed for 2023-08-15.
    const QList<Case> cases{
        {"recomputed", file, false, std::nullopt, {}, std::nullopt},
        {"recomputation failing", file, true, std::nullopt, {kFargue}, span},
        {"owed before, within the span", file, false, OwedRecalculation{QDate(2023, 4, 1), QDate(2023, 4, 30), false, false},
         {}, std::nullopt},
        {"owed before, its points first", file, false, OwedRecalculation{QDate(2023, 4, 1), QDate(2023, 4, 30), true, false},
         {kFargue}, OwedRecalculation{QDate(2023, 3, 20), QDate(2023, 5, 2), true, false}},
        {"owed before, a wider span", file, false, OwedRecalculation{QDate(2023, 1, 1), QDate(2023, 4, 30), false, false},
         {kFargue}, OwedRecalculation{QDate(2023, 1, 1), QDate(2023, 5, 2), false, false}},
        {"collection system recomputed", system, false, std::nullopt, {}, std::nullopt},
        {"collection system failing", system, true, std::nullopt, {kFargue, kOther},
         OwedRecalculation{QDate(2023, 8, 15), QDate(2023, 8, 15), false, false}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // What the document brings is new to the database each time.
        c().exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE DATE_MESURE IN ('2023-03-20','2023-05-02')"));
        c().exec(QStringLiteral("DELETE FROM T_EVENEMENT WHERE CODE_OUVR = 'SC0001' AND DATE_EV = '2023-08-15'"));
        c().exec(QStringLiteral("DELETE FROM T_RECALCUL_DU"));
        // A mark the plant carried before the import, from another workstation.
        if (t.before)
            oweRecalculation(c(), kFargue, *t.before, QStringLiteral("POSTE2"));
        // What is owed while the recomputation runs, after the commit.
        QStringList owedWhileRecomputing;
        ImportSteps steps = sandre::importSteps();
        // Records which plants are owed while the recomputation runs after the commit, then fails
        // if the case says so.
        const auto recompute = [&] {
            owedWhileRecomputing = plantsOwedRecalculation(c());
            if (t.fails)
                throw db::DbError(QStringLiteral("recalcul impossible"));
        };
        steps.CalculGlobal = [&](db::Connection&, const QString&, const QDateTime&, const QDateTime&) {
            recompute();
            return true;
        };
        // A collection system is recomputed through this step and a plant through CalculGlobal;
        // both call the same recompute.
        steps.UpdateTMESURESRESEAU = [&](db::Connection&, const QStringList&, const QDateTime&, const QDateTime&) {
            recompute();
        };
        const ImportStepsScope scope(steps);
        const Imported r = import(t.document);
        ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
        // Something was owed while recomputing, so the mark was in place before the commit.
        EXPECT_FALSE(owedWhileRecomputing.isEmpty());
        EXPECT_EQ(plantsOwedRecalculation(c()), t.owedAfter);
        EXPECT_EQ(owedRecalculation(c(), kFargue), t.fargueAfter);
        // The log says a plant will be recomputed later only when its recomputation failed and it
        // is left owed.
        for (const QString& plant : {kFargue, kOther})
            EXPECT_EQ(r.log.contains(owedLater.arg(plant)), t.fails && t.owedAfter.contains(plant))
                << r.log.join(QLatin1Char('\n')).toStdString();
    }
}

// Workstation A imports a file and its recomputation fails: the mark is in
// the database, not in A's INI file, and the plant's card opened with write
// access on workstation B (another INI file) recomputes the owed span and
// clears the mark.
TEST_F(ImportRunTest, ARecalculationLeftOwedByAnImportIsRunByACardOnAnotherWorkstation)
{
    const QByteArray file = fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                                  sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11")))
                                                      + sample(QStringLiteral("2023-05-02"), analyse(QStringLiteral("1313"), QStringLiteral("12"))))));
    const QString iniA = dir.filePath(QStringLiteral("PosteA.ini"));
    // Workstation A's INI file.
    globals()._Ini = iniA;
    {
        ImportSteps steps = sandre::importSteps();
        // A's recomputation fails, so the mark stays.
        steps.CalculGlobal = [](db::Connection&, const QString&, const QDateTime&, const QDateTime&) -> bool {
            throw db::DbError(QStringLiteral("recalcul impossible"));
        };
        const ImportStepsScope scope(steps);
        ASSERT_EQ(import(file).report.outcome, ImportOutcome::Imported);
    }
    // The mark is a database row holding the span of the two samples, both flags N, and
    // workstation POSTE1.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID,TO_CHAR(DATE_DEBUT,'YYYY-MM-DD'),TO_CHAR(DATE_FIN,'YYYY-MM-DD'),CALC_PT_STEP,"
                                  "CALC_PT_RES,NOM_POSTE FROM T_RECALCUL_DU")),
              QStringList{QStringLiteral("033000000001|2023-03-20|2023-05-02|N|N|POSTE1")});
    EXPECT_FALSE(IniFile(iniA).hasSection(QStringLiteral("RECALCUL")));

    // Workstation B, with another INI file.
    globals()._Ini = dir.filePath(QStringLiteral("PosteB.ini"));
    QStringList computed;
    plant::CardComputations computations;
    computations.regulatoryPoints = [&](const QString& step, const QDateTime& from, const QDateTime& to) {
        computed << QStringLiteral("points %1 %2 %3").arg(step, day(from), day(to));
    };
    computations.calculGlobal = [&](const QString& step, const QDateTime& from, const QDateTime& to) {
        computed << QStringLiteral("calcul %1 %2 %3").arg(step, day(from), day(to));
        return true;
    };
    planttest::QuietCardHost host;
    // Opened with write access, the card runs what is owed: only the global calculation, over
    // 20/03/2023 to 02/05/2023, since neither points flag is set. The mark is then cleared.
    EXPECT_TRUE(plant::CardState(kFargue, true, host, computations).runOwedRecalculation());
    EXPECT_EQ(computed, QStringList{QStringLiteral("calcul 033000000001 20/03/2023 02/05/2023")});
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
}

// A calculation log that cannot be written cuts the plant's recomputation
// short: the data are stored, the plant stays owed its recalculation and
// the import log says so, as after any failed recomputation; a run with the
// log writable again clears the mark.
TEST_F(ImportRunTest, ARecomputationCutShortLeavesThePlantOwed)
{
    testsupport::CalcLogFolder calcLog(dir.filePath(QStringLiteral("calcul")), dir.path(),
                                       QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)));
    // The calculation log is made unwritable, so the real CalculGlobal stops before its end.
    ASSERT_TRUE(calcLog.block());
    const auto calculGlobal = [](db::Connection& connection, const QString& plant, const QDateTime& from,
                                 const QDateTime& to) {
        return results::CalculGlobal(connection, {plant}, {}, QString(), from, to, false, true);
    };
    ImportSteps steps = sandre::importSteps();
    steps.CalculGlobal = calculGlobal;
    const ImportStepsScope scope(steps);

    for (const bool folderMode : {true, false}) {
        SCOPED_TRACE(folderMode ? "folder run" : "file");
        c().exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'"));
        prompts.clear();
        // In file mode the plant's dated data bring the question, and No gives Complete.
        if (!folderMode)
            prompts.reply(ui::Answer::No); // complete
        const Imported r = import(fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                                           sample(QStringLiteral("2023-03-20"),
                                                                  analyse(QStringLiteral("1313"), QStringLiteral("11")))))),
                                  folderMode);
        ASSERT_EQ(r.report.outcome, ImportOutcome::Imported);
        EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20' AND "
                                      "CODE_PARAM = '1313'")),
                  QStringList{QStringLiteral("11")});
        // The data are stored and the plant stays owed.
        EXPECT_EQ(plantsOwedRecalculation(c()), QStringList{kFargue});
        const QString failure = QStringLiteral("Erreur lors du recalcul de l'ouvrage %1 (le calcul s'est arrêté avant sa "
                                               "fin) : les données importées sont enregistrées.")
                                    .arg(kFargue);
        EXPECT_TRUE(r.log.contains(failure)) << r.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.log.contains(QStringLiteral("La station %1 sera recalculée à la prochaine ouverture de sa fiche ou "
                                                  "par le recalcul général.")
                                       .arg(kFargue)));
        // Why the computation stopped, as it stops; then, once the run has
        // let go of everything (a file chosen alone), that the data are
        // stored.
        const QStringList told = prompts.messages();
        ASSERT_FALSE(told.isEmpty());
        // The first box, shown as the calculation stops, says why it stopped.
        EXPECT_TRUE(told.first().endsWith(QStringLiteral("\nLe calcul s'est arrêté avant sa fin.")))
            << told.join(QLatin1Char('\n')).toStdString();
        if (!folderMode) {
            // A file chosen alone ends with the failure, once the run has let go of everything.
            EXPECT_EQ(told.last(), failure);
        }
    }

    // The log writable again: the card's recalculation reaches its end and
    // clears the mark.
    ASSERT_TRUE(calcLog.unblock());
    prompts.clear();
    plant::CardComputations computations;
    computations.calculGlobal = [&](const QString& step, const QDateTime& from, const QDateTime& to) {
        return calculGlobal(c(), step, from, to);
    };
    planttest::QuietCardHost host;
    EXPECT_TRUE(plant::CardState(kFargue, true, host, computations).runOwedRecalculation());
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
}

// The mark is written in the merge's transaction: when the database refuses
// it, the merge fails whole and says so, nothing of the file is stored, and
// nothing is recomputed.
TEST_F(ImportRunTest, AMarkTheDatabaseRefusesFailsTheMerge)
{
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                            " $$ BEGIN RAISE EXCEPTION 'marque refusée'; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON T_RECALCUL_DU FOR EACH ROW "
                            "EXECUTE FUNCTION refuse()"));
    // Drops the trigger whenever the test leaves, an ASSERT included.
    const auto dropTrigger = qScopeGuard([&] { c().exec(QStringLiteral("DROP TRIGGER refuse ON T_RECALCUL_DU")); });
    // The count before the import, to show that nothing was added.
    const int stored = count(QStringLiteral("T_MESURES_STEP"));
    const Imported r = import(fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                                       sample(QStringLiteral("2023-03-20"),
                                                              analyse(QStringLiteral("1313"), QStringLiteral("11")))))));
    EXPECT_EQ(r.report.outcome, ImportOutcome::Failed);
    // The database's refusal of the mark is carried in the report's error.
    EXPECT_TRUE(r.report.error.contains(QStringLiteral("marque refusée"))) << r.report.error.toStdString();
    EXPECT_TRUE(r.log.contains(QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée."))) << r.log.join('\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP")), stored);
    EXPECT_TRUE(recomputed.isEmpty()) << recomputed.join('\n').toStdString();
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
}

// One log folder, one file, one day: every run writes its block after what
// the log holds, an empty line between them, and ends it with its end line,
// a run stopped after staging as well as an import. The day's log of the
// file holds every run of it, in order.
TEST_F(ImportRunTest, ALogOnlyGrows)
{
    int tick = 0;
    // Each call moves the clock one second on.
    clock = [&tick] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)).addSecs(++tick); };
    const QString usual = dir.filePath(QStringLiteral("Import_ESSAI_20240315.log"));
    QFile::remove(usual);
    // The log's raw bytes, or empty when there is no file.
    const auto bytes = [&usual] {
        QFile f(usual);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray document = fct(plant(
        kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                       sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), QStringLiteral("11"))))));

    const Imported first = import(document, true);
    ASSERT_EQ(first.report.outcome, ImportOutcome::Imported);
    ASSERT_EQ(first.report.logPath, usual);
    EXPECT_TRUE(ended(first.log));
    const QByteArray afterFirst = bytes();

    // The same file run again, stopped after staging: a point of the file
    // contradicts a stored one. It stores nothing, and empties nothing.
    exec(QStringLiteral("UPDATE L_TYPE_LOCPT SET UNICITE = 'O' WHERE CODE IN ('A2', 'A3')"));
    const Imported stopped = import(fct(plant(kFargue, point(QStringLiteral("9"), QStringLiteral("A2"),
                                                             sample(QStringLiteral("2023-03-21"),
                                                                    analyse(QStringLiteral("1313"), QStringLiteral("12")))))),
                                    true);
    ASSERT_EQ(stopped.report.outcome, ImportOutcome::Stopped);
    EXPECT_EQ(stopped.report.logPath, usual);
    const QByteArray afterStop = bytes();
    ASSERT_GT(afterStop.size(), afterFirst.size());
    EXPECT_EQ(afterStop.left(afterFirst.size()), afterFirst);
    // The stopped run's block starts right after the first's with "\r\n", the empty line between
    // blocks.
    EXPECT_EQ(afterStop.mid(afterFirst.size(), 2), QByteArray("\r\n"));
    EXPECT_EQ(stopped.log.value(0), QString(51, QLatin1Char('*')));
    EXPECT_TRUE(stopped.log.contains(QStringLiteral("L'importation ne peut pas continuer.")));
    EXPECT_TRUE(ended(stopped.log)) << stopped.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-21'")), 0);

    // A third run imports: the log holds the three blocks, in order.
    exec(QStringLiteral("UPDATE L_TYPE_LOCPT SET UNICITE = 'N' WHERE CODE IN ('A2', 'A3')"));
    // Locations back to N, so this run imports.
    const Imported third = import(document, true);
    ASSERT_EQ(third.report.outcome, ImportOutcome::Imported);
    EXPECT_TRUE(bytes().startsWith(afterStop));
    // The log file should be the three blocks with an empty line between them.
    QStringList all = first.log;
    all << QString() << stopped.log << QString() << third.log;
    EXPECT_EQ(fileLines(usual), all);
    EXPECT_EQ(fileLines(usual).filter(QStringLiteral("Fichier : ESSAI")).size(), 3);
    // Each block's end line, once per run.
    EXPECT_EQ(fileLines(usual).filter(QStringLiteral("'FIN DE L'IMPORTATION : ")).size(), 3);
}

// A run lets go of the staging tables, of its plants' marks and of its log
// before the box that ends it: while a refusal's or a stop's box is up in
// one copy of the program, another copy imports.
TEST_F(ImportRunTest, NothingSharedWaitsOnTheBoxThatEndsARun)
{
    const auto documentOf = [](const QString& plantCode, const QString& number, const QString& location,
                               const QString& day) {
        return fct(plant(plantCode, point(number, location,
                                          sample(day, analyse(QStringLiteral("1553"), QStringLiteral("4"))))));
    };
    const QString otherCopy = dir.filePath(QStringLiteral("autre.xml"));
    // Writes the document over autre.xml and imports it in folder mode from POSTE2 without
    // recalculation. The log is named from chosen.
    const auto importMeanwhile = [&](db::Connection& connection, const QByteArray& document, const QString& chosen) {
        QFile f(otherCopy);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(document);
        f.close();
        ImportRequest request;
        request.aFileName = otherCopy;
        request.chosenFile = chosen;
        request.folderMode = true;
        request.Recalcul = false;
        request.workstation = QStringLiteral("POSTE2");
        request.logFolder = dir.path();
        request.day = QDate(2024, 3, 15);
        return sandre::ImportXML(connection, request);
    };
    const QString chosen = dir.filePath(QStringLiteral("choisi/Essai.xml"));
    const QString usual = dir.filePath(QStringLiteral("Import_ESSAI_20240315.log"));

    // A plant held by a card elsewhere: while the refusal's box is up, the
    // other copy imports another plant, then the held plant once the card
    // is closed, its log in the file's usual log.
    {
        loadImportFixture();
        prompts.clear();
        testsupport::OtherCopy card(c().params());
        card.lock(kFargue, QStringLiteral("AUTRE"));
        testsupport::OtherCopy other(c().params());
        QList<ImportReport> meanwhile;
        // std::exchange sets shown and returns its old value, so only the first box starts the
        // imports.
        bool shown = false; // the first box (the other copy's own boxes come inside it)
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
            if (e.kind != ui::ScriptedPrompts::Event::Kind::Message || std::exchange(shown, true))
                return;
            meanwhile << importMeanwhile(other.connection(),
                                         documentOf(kPlantClos, QStringLiteral("1"), QStringLiteral("A3"),
                                                    QStringLiteral("2023-03-21")),
                                         dir.filePath(QStringLiteral("autre/Clos.xml")));
            // The card is closed before the second import, which then imports the plant the first
            // run was refused.
            card.end();
            meanwhile << importMeanwhile(other.connection(),
                                         documentOf(kFargue, QStringLiteral("2"), QStringLiteral("A2"),
                                                    QStringLiteral("2023-03-22")),
                                         chosen);
        };
        const Imported refused = import(documentOf(kFargue, QStringLiteral("2"), QStringLiteral("A2"),
                                                   QStringLiteral("2023-03-20")),
                                        false);
        prompts.whileShown = nullptr;
        EXPECT_EQ(refused.report.outcome, ImportOutcome::Refused);
        ASSERT_EQ(meanwhile.size(), 2);
        EXPECT_EQ(meanwhile[0].outcome, ImportOutcome::Imported) << meanwhile[0].error.toStdString();
        EXPECT_EQ(meanwhile[1].outcome, ImportOutcome::Imported) << meanwhile[1].error.toStdString();
        // Chosen as Essai.xml, it writes to the file's usual log, which the refused run has let go
        // of.
        EXPECT_EQ(meanwhile[1].logPath, usual);
        // The nested folder-mode imports show no warning, so the only one is the refusal.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1)
            << prompts.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE IN ('2023-03-21', '2023-03-22')")), 2);
        EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")), 0);
    }

    // A run stopped after staging: while its box is up, the other copy
    // imports the very plant, its log in the file's usual log.
    {
        loadImportFixture();
        prompts.clear();
        QFile::remove(usual);
        // Makes the file's point 9 at A2 contradict the stored point 2, so the run stops.
        exec(QStringLiteral("UPDATE L_TYPE_LOCPT SET UNICITE = 'O' WHERE CODE IN ('A2', 'A3')"));
        testsupport::OtherCopy other(c().params());
        std::optional<ImportReport> meanwhile;
        bool shown = false;
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
            if (e.kind != ui::ScriptedPrompts::Event::Kind::Message || std::exchange(shown, true))
                return;
            meanwhile = importMeanwhile(other.connection(),
                                        documentOf(kFargue, QStringLiteral("2"), QStringLiteral("A2"),
                                                   QStringLiteral("2023-03-22")),
                                        chosen);
        };
        const Imported stopped = import(documentOf(kFargue, QStringLiteral("9"), QStringLiteral("A2"),
                                                   QStringLiteral("2023-03-20")),
                                        false);
        prompts.whileShown = nullptr;
        EXPECT_EQ(stopped.report.outcome, ImportOutcome::Stopped);
        ASSERT_TRUE(meanwhile);
        EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).value(0).startsWith(QStringLiteral("Le point de mesure")))
            << prompts.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(meanwhile->outcome, ImportOutcome::Imported) << meanwhile->error.toStdString();
        EXPECT_EQ(meanwhile->logPath, usual);
        EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-22'")), 1);
        // The stopped run's block first, the other copy's after it.
        const QStringList log = fileLines(usual);
        EXPECT_EQ(log.mid(0, stopped.log.size()), stopped.log);
        EXPECT_EQ(log.filter(QStringLiteral("'FIN DE L'IMPORTATION : ")).size(), 2);
    }
}

// Rows the database refuses are said at the run's end: their count when
// others are stored; when it refuses every one, nothing of the file is
// stored, no journal row is written, nothing is recomputed, and the file
// is not imported.
TEST_F(ImportRunTest, RowsTheDatabaseRefusesAreSaidAtTheEnd)
{
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_value() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN IF NEW.VALEUR = 13 THEN RAISE EXCEPTION 'valeur 13 refusée'; END IF; "
                            "RETURN NEW; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER refuse_value BEFORE INSERT OR UPDATE ON T_MESURES_STEP FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_value()"));
    const auto dropTrigger =
        qScopeGuard([&] { c().exec(QStringLiteral("DROP TRIGGER refuse_value ON T_MESURES_STEP")); });
    // Values go to 1313, 1305 and 1552 in that order; fewer values give fewer analyses.
    const auto documentOf = [](const QString& day, const QStringList& values) {
        QString analyses;
        const QStringList parameters = {QStringLiteral("1313"), QStringLiteral("1305"), QStringLiteral("1552")};
        for (qsizetype i = 0; i < values.size(); ++i)
            analyses += analyse(parameters.at(i), values.at(i));
        return fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"), sample(day, analyses))));
    };

    // File mode, a file chosen alone.
    const struct {
        const char* name;
        QStringList values;
        ImportOutcome outcome;
        qint64 refused;
        int stored;
        QString warning;
    } cases[] = {
        {"one refused", {"13", "21", "31"}, ImportOutcome::Imported, 1, 2,
         QStringLiteral("La base de données a refusé 1 ligne de ce fichier : elle n'est pas enregistrée, les autres le "
                        "sont. Elle est indiquée dans le journal d'importation.")},
        {"every one refused", {"13", "13"}, ImportOutcome::EveryRowRefused, 2, 0,
         QStringLiteral("La base de données a refusé toutes les lignes de ce fichier (2) : aucune donnée de ce fichier "
                        "n'a été enregistrée.\nChaque ligne refusée est indiquée dans le journal d'importation.")},
        {"none refused", {"11", "21"}, ImportOutcome::Imported, 0, 2, QString()},
    };
    // One of three values refused leaves 2 stored. Both of two refused gives EveryRowRefused with
    // nothing stored. None refused is a plain import.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        loadImportFixture();
        prompts.clear();
        launcher.opened.clear();
        recomputed.clear();
        prompts.reply(ui::Answer::No); // complete
        // The warning comes before the log is opened.
        QList<int> openedWhileShown;
        // Records how many logs were opened while a warning is up; 0 means the warning comes
        // before the log opens.
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
            if (e.kind == ui::ScriptedPrompts::Event::Kind::Message && e.messageKind == ui::MessageKind::Warning)
                openedWhileShown << int(launcher.opened.size());
        };
        const Imported r = import(documentOf(QStringLiteral("2023-03-20"), k.values), false);
        prompts.whileShown = nullptr;
        EXPECT_EQ(r.report.outcome, k.outcome);
        EXPECT_EQ(r.report.rowsRefused, k.refused);
        EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")), k.stored);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  k.warning.isEmpty() ? QStringList() : QStringList{k.warning});
        EXPECT_EQ(openedWhileShown, k.warning.isEmpty() ? QList<int>() : QList<int>{0});
        EXPECT_EQ(launcher.opened.value(0), r.report.logPath);
        // One batch-insert error line per refused row.
        EXPECT_EQ(r.log.filter(QStringLiteral("Erreur lors du batch insert 1 [valeur 13 refusée]")).size(), k.refused);
        EXPECT_TRUE(ended(r.log));
        const bool stored = k.outcome == ImportOutcome::Imported;
        EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), stored ? 1 : 0);
        EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
        // A recomputation runs only when something was stored.
        EXPECT_EQ(recomputed.isEmpty(), !stored) << recomputed.join(QLatin1Char('\n')).toStdString();
        if (k.outcome == ImportOutcome::EveryRowRefused) {
            EXPECT_TRUE(withoutEnd(r.log).contains(QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée : la "
                                                                  "base de données a refusé toutes ses lignes (2).")));
        } else if (k.refused > 0) {
            EXPECT_TRUE(r.log.contains(QStringLiteral("Lignes refusées par la base de données : 1")));
        }
    }

    // A folder run: the file whose every row is refused is not imported,
    // the other one is; the last message names both.
    loadImportFixture();
    prompts.clear();
    QDir(dir.path()).mkpath(QStringLiteral("dossier"));
    const QString folder = dir.filePath(QStringLiteral("dossier"));
    // a.xml has one value, refused, so all its rows are refused. b.xml has 12 stored and 13
    // refused.
    for (const auto& [name, document] :
         {std::pair{"a.xml", documentOf(QStringLiteral("2023-03-20"), {QStringLiteral("13")})},
          std::pair{"b.xml", documentOf(QStringLiteral("2023-03-21"), {QStringLiteral("12"), QStringLiteral("13")})}}) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(document);
    }
    ImportFilesContext context;
    context.journals = dir.path();
    context.day = QDate(2024, 3, 15);
    context.importer = [&](const QString& xmlCopy, const QString& chosenFile, const QString&) {
        ImportRequest request;
        request.aFileName = xmlCopy;
        request.chosenFile = chosenFile;
        request.folderMode = true;
        request.workstation = QStringLiteral("POSTE1");
        request.logFolder = dir.path();
        request.day = context.day;
        const ImportReport report = sandre::ImportXML(c(), request);
        return ImportedFile{report.outcome == ImportOutcome::Imported, report.logPath, report.logApart,
                            report.rowsRefused};
    };
    importFolder(context, folder);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).isEmpty());
    // One information box and no warning: the folder summary with one file imported and one not,
    // then the refused rows per file.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{folderImportedText(1, 1, dir.path(), false, checkLogPath(context.day, dir.path()), true)
                          + refusedRowsText({refusedRowsLine(QStringLiteral("a.xml"), 1, false),
                                             refusedRowsLine(QStringLiteral("b.xml"), 1, true)})});
    // A file not imported is given as all of its lines with their count; an imported one as its
    // number alone, so 2 gives "2 lignes".
    EXPECT_EQ(refusedRowsLine(QStringLiteral("a.xml"), 1, false), QStringLiteral("a.xml : toutes ses lignes (1), fichier non importé"));
    EXPECT_EQ(refusedRowsLine(QStringLiteral("b.xml"), 2, true), QStringLiteral("b.xml : 2 lignes"));
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text, VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE IN "
                                  "('2023-03-20', '2023-03-21')")),
              QStringList{QStringLiteral("2023-03-21|12")});
    // Only b.xml's journal row.
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER FROM T_LOG_IMPORTS")), QStringList{QStringLiteral("B")});
}

// A logs folder that cannot be written stops the file before anything is
// locked or staged, and is told as such: the file itself may be sound.
TEST_F(ImportRunTest, ALogThatCannotBeWrittenIsToldAsSuch)
{
    // A file stands where the log folder's parent should be, so the journaux folder below it
    // cannot be made.
    const QString notAFolder = dir.filePath(QStringLiteral("pas-un-dossier"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    exec(QStringLiteral("INSERT INTO P_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE) VALUES "
                        "('AUTRE', 'STEP', '3', 'U', 2020)"));
    const QString copy = dir.filePath(QStringLiteral("copie.xml"));
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fct(plant(kFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                         sample(QStringLiteral("2023-03-20"),
                                                analyse(QStringLiteral("1313"), QStringLiteral("11")))))));
    }
    ImportRequest request;
    request.aFileName = copy;
    request.chosenFile = dir.filePath(QStringLiteral("choisi/Essai.xml"));
    request.workstation = QStringLiteral("POSTE1");
    request.logFolder = QDir(notAFolder).filePath(QStringLiteral("journaux"));
    request.day = QDate(2024, 3, 15);
    const ImportReport report = sandre::ImportXML(c(), request);
    EXPECT_EQ(report.outcome, ImportOutcome::Failed);
    // No log path, since no log could be written.
    EXPECT_TRUE(report.logPath.isEmpty());
    // The message names the log path with the platform's separators.
    const QString log = QDir::toNativeSeparators(QDir(request.logFolder).filePath(QStringLiteral("Import_ESSAI_20240315.log")));
    const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Le journal d'importation « %1 » ne peut pas être écrit (").arg(log)))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].endsWith(QStringLiteral(").\nAucune donnée de ce fichier n'a été enregistrée.")))
        << warnings[0].toStdString();
    // Nothing staged, locked or written, and no log opened.
    EXPECT_EQ(count(QStringLiteral("P_REUT")), 1);
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")), 0);
    EXPECT_TRUE(launcher.opened.isEmpty());
}
