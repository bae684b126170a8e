// One file of two plants and of the collection system that feeds them
// (data/fct_assain_systeme.xml), imported end to end: into a database
// without plants (the plants are created, the collection system is told to
// be created first and nothing of it is staged); again once the plants carry
// the system (its points, measurements, events, comments, sludge and
// by-products come in, its days are computed with both plants); then twice
// in each mode, which changes nothing more. The import log and the
// calculation log are compared with what they must hold.

#include "engine/results/CalcLog.h"
#include "exchange/sandre/core/ImportDiagnostic.h"
#include "exchange/sandre/tests/ImportRunTestSupport.h"

#include <QDir>

using namespace quendal;
using namespace quendal::sandretest;

namespace {

const QDateTime kNow(QDate(2024, 3, 15), QTime(14, 5, 9));

class ImportEndToEndTest : public ImportRunTest {
protected:
    void SetUp() override
    {
        ImportRunTest::SetUp();
        // A database without plants, with the network location "R1".
        exec(QStringLiteral(
            "DELETE FROM T_MESURES_STEP; DELETE FROM T_EVT_PTM; DELETE FROM T_PT_MESURE; DELETE FROM T_EVENEMENT;"
            "DELETE FROM T_COMMENTAIRE; DELETE FROM T_DEST_BOUES; DELETE FROM T_SOUS_PRODUITS; DELETE FROM T_CONNEXION;"
            "DELETE FROM T_REUT; DELETE FROM T_STEP;"
            "INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE) VALUES"
            " ('R1', 'Rejet du réseau', 2, 'A', 'R');"));
        // A second later at each reading: the journal's rows keep their key.
        clock = [this] { return kNow.addSecs(seconds++); };
        QDir(dir.path()).mkpath(QStringLiteral("calcul"));
        calcScope = std::make_unique<results::CalcLogSettingsScope>(results::CalcLogSettings{
            [this] { return dir.filePath(QStringLiteral("calcul")) + QLatin1Char('/'); },
            [this] { return dir.path() + QLatin1Char('/'); },
            [] { return kNow; },
        });
        // The diagnostic section written for real, and recorded.
        sandre::importSteps().Diagnostic = [this](int Annee, QStringList& aMemo) {
            recomputed << QStringLiteral("diagnostic %1 %2").arg(Annee).arg(aMemo.join(QLatin1Char(',')));
            sandre::Diagnostic(Annee, aMemo);
        };
    }

    static QByteArray fixture() { return readBytes(QStringLiteral(QUENDAL_SANDRE_IMPORT_DATA "/fct_assain_systeme.xml")); }

    // What the import writes, by natural keys (the sequences' numbers of
    // points, comments and connections aside).
    static QString snapshot()
    {
        const QString point = QStringLiteral(
            "(SELECT P.CODE_OUVRAGE || '/' || P.PMO_CODE FROM T_PT_MESURE P WHERE P.CODE_PTM = t.CODE_PTM)");
        const QString connection = QStringLiteral(
            "(SELECT C.CODE_OUVRAGE_AMONT || '/' || C.TYPE_OUVRAGE_AMONT || '/' || C.CODE_OUVRAGE_AVAL || '/' || "
            "C.TYPE_OUVRAGE_AVAL || '/' || C.NATURE_FLUX FROM T_CONNEXION C WHERE C.CODE_CONNEXION = t.CODE_CONNEXION)");
        const QList<QPair<const char*, QString>> tables = {
            {"T_STEP", QStringLiteral("to_jsonb(t)")},
            {"T_REJET", QStringLiteral("to_jsonb(t)")},
            {"T_AUTRE_PARAM", QStringLiteral("to_jsonb(t)")},
            {"T_PT_MESURE", QStringLiteral("to_jsonb(t) - 'code_ptm'")},
            {"T_MESURES_STEP", QStringLiteral("%1 || ' ' || (to_jsonb(t) - 'code_ptm')").arg(point)},
            {"T_EVT_PTM", QStringLiteral("%1 || ' ' || (to_jsonb(t) - 'code_ptm')").arg(point)},
            {"T_EVENEMENT", QStringLiteral("to_jsonb(t)")},
            {"T_COMMENTAIRE", QStringLiteral("to_jsonb(t) - 'code_commentaire'")},
            {"T_CONNEXION", QStringLiteral("to_jsonb(t) - 'code_connexion'")},
            {"T_DEST_BOUES", QStringLiteral("%1 || ' ' || (to_jsonb(t) - 'code_connexion')").arg(connection)},
            {"T_SOUS_PRODUITS", QStringLiteral("%1 || ' ' || (to_jsonb(t) - 'code_connexion')").arg(connection)},
            {"L_INTERVENANT", QStringLiteral("to_jsonb(t)")},
        };
        QStringList out;
        for (const auto& [table, row] : tables) {
            out << QStringLiteral("== %1").arg(QLatin1String(table));
            out << rows(QStringLiteral("SELECT %2::text FROM %1 t ORDER BY 1").arg(QLatin1String(table), row));
        }
        return out.join(QLatin1Char('\n'));
    }

    std::unique_ptr<results::CalcLogSettingsScope> calcScope;
    int seconds = 0;
};

} // namespace

TEST_F(ImportEndToEndTest, PlantsThenTheirCollectionSystemThenTwiceInEachMode)
{
    const QString name = QStringLiteral("fct_assain_systeme.xml");
    const QString created = QStringLiteral("Le système de collecte SC0077 - Réseau de l'Estey doit être créé dans "
                                           "l'application avant de pouvoir être importé.");

    // Into a database without plants: Replace without a question.
    const Imported first = import(fixture(), false, QStringLiteral("C"), name);
    ASSERT_EQ(first.report.outcome, sandre::ImportOutcome::Imported);
    EXPECT_EQ(first.report.ImportState, QStringLiteral("REMPLACER"));
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_NOM, SY_SANDRE FROM T_STEP ORDER BY S_ID")),
              (QStringList{"033000000071|Station de l'Estey|∅", "033000000072|Station du Bourg|∅"}));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{created});
    EXPECT_TRUE(first.log.contains(created));
    // Nothing of the system is staged but its works row.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT (SELECT COUNT(*) FROM P_MESURES_STEP WHERE CODE_OUVRAGE = 'SC0077') + "
                  "(SELECT COUNT(*) FROM P_PT_MESURE WHERE CODE_OUVRAGE = 'SC0077') + "
                  "(SELECT COUNT(*) FROM P_EVT_PTM WHERE S_ID = 'SC0077') + "
                  "(SELECT COUNT(*) FROM P_EVENEMENT WHERE CODE_OUVR = 'SC0077') + "
                  "(SELECT COUNT(*) FROM P_COMMENTAIRE WHERE CODE_OUVRAGE = 'SC0077') + "
                  "(SELECT COUNT(*) FROM P_VLC WHERE CODE_OUVRAGE_AMONT = 'SC0077') + "
                  "(SELECT COUNT(*) FROM P_INTERVENANT WHERE S_ID = 'SC0077')")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, TYPE_OUVR_1, TYPE_OUVR_2, S_NOM, SY_CD_AGGLO, SY_LB_AGGLO FROM P_ODP_SCL "
                                  "WHERE TYPE_OUVR_1 = '2'")),
              QStringList{QStringLiteral("SC0077|2|3|Réseau de l'Estey|AG0000000077|Agglomération de l'Estey")});
    EXPECT_EQ(recomputed,
              (QStringList{"coherence 033000000071 01/06/2023 10/06/2023", "diagnostic 2023 constat",
                           "global 033000000071 01/06/2023 10/06/2023", "coherence 033000000072 02/06/2023 02/06/2023",
                           "diagnostic 2023 constat", "global 033000000072 02/06/2023 02/06/2023"}));

    // Once both plants carry it, the collection system comes in.
    exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = 'SC0077'"));
    prompts.clear();
    launcher.opened.clear();
    recomputed.clear();
    QFile::remove(results::calcLogPath());
    prompts.reply(ui::Answer::Yes);
    const Imported second = import(fixture(), false, QStringLiteral("C"), name);
    ASSERT_EQ(second.report.outcome, sandre::ImportOutcome::Imported);
    EXPECT_EQ(prompts.questions(),
              QStringList{QStringLiteral("Remplacer ou compléter les données sur la période [01/01/2023 - 31/12/2023] ?")});
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE, PMO_COMMENTAIRE, TYPE_OUVRAGE, "
                                  "TYPE_OUVRAGE_LOC FROM T_PT_MESURE WHERE CODE_OUVRAGE = 'SC0077' ORDER BY 1")),
              (QStringList{"D1|Déversoir d'orage|A1|Trop-plein du poste de relèvement|COLL|2",
                           "R1|Rejet du réseau|R1|∅|COLL|2"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT P.PMO_CODE, M.DATE_MESURE::date::text, M.CODE_PARAM, M.VALEUR, M.CODE_U, "
                                  "M.LQANA, M.DHANALYSE, M.LABORATOIRE, M.PRODUCTEUR FROM T_MESURES_STEP M JOIN "
                                  "T_PT_MESURE P ON P.CODE_PTM = M.CODE_PTM WHERE P.CODE_OUVRAGE = 'SC0077' ORDER BY 1, 2, 3")),
              (QStringList{"D1|2023-06-01|1313|35|175|∅|2023-06-02 09:30:00|4|4", "D1|2023-06-01|1552|120|120|∅|∅|0|0",
                           "D1|2023-06-02|1552|80|120|∅|∅|0|0", "R1|2023-06-01|1340|2.26|168|0.452|∅|0|0",
                           "R1|2023-06-01|1552|40|120|∅|∅|0|0"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT P.PMO_CODE, E.DATE_EV::date::text, E.TYPE_EV, E.COM_EV FROM T_EVT_PTM E JOIN "
                                  "T_PT_MESURE P ON P.CODE_PTM = E.CODE_PTM ORDER BY 1")),
              (QStringList{"D1|2023-06-01|D1|Déversement d'orage", "R1|2023-06-03|D2|∅"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV::date::text, TYPE_EV, COM_EV "
                                  "FROM T_EVENEMENT ORDER BY 1")),
              (QStringList{"033000000071|STEP|3|2023-06-10|12|Panne de la pompe", "SC0077|COLL|2|2023-06-01|20|Orage"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT::date::text, DATE_FIN::date::text, "
                                  "COMMENTAIRE FROM T_COMMENTAIRE WHERE CODE_OUVRAGE = 'SC0077' ORDER BY 3")),
              (QStringList{"COLL|2|2023-06-01|2023-06-30|Campagne de mesures sur le réseau",
                           "COLL|2|2023-06-05|2023-06-05|Information de l'exploitant"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT C.TYPE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AVAL, B.DATE_DEBUT::date::text, B.VOLUME, "
                                  "B.MS FROM T_DEST_BOUES B JOIN T_CONNEXION C ON C.CODE_CONNEXION = B.CODE_CONNEXION "
                                  "WHERE C.CODE_OUVRAGE_AMONT = 'SC0077'")),
              QStringList{QStringLiteral("3|U|2023-06-30|12|1.5")});
    EXPECT_EQ(rows(QStringLiteral("SELECT C.TYPE_OUVRAGE_AMONT, C.CODE_OUVRAGE_AVAL, C.NATURE_FLUX, S.CODE_PARAM, "
                                  "S.VAL_CARACT FROM T_SOUS_PRODUITS S JOIN T_CONNEXION C ON C.CODE_CONNEXION = "
                                  "S.CODE_CONNEXION WHERE C.CODE_OUVRAGE_AMONT = 'SC0077'")),
              QStringList{QStringLiteral("3|INC000000077|3|1099|2")});
    // The plants, then the collection system with both of them.
    EXPECT_EQ(recomputed,
              (QStringList{"coherence 033000000071 01/06/2023 10/06/2023", "diagnostic 2023 constat",
                           "global 033000000071 01/06/2023 10/06/2023", "coherence 033000000072 02/06/2023 02/06/2023",
                           "diagnostic 2023 constat", "global 033000000072 02/06/2023 02/06/2023",
                           "reseau 033000000071,033000000072 01/06/2023 03/06/2023"}));
    // File mode: the import log and the day's calculation log are shown; the
    // latter holds the two plants' diagnostic sections, the last on top.
    EXPECT_EQ(launcher.opened, (QStringList{second.report.logPath, results::calcLogPath()}));
    const QStringList calc = fileLines(results::calcLogPath());
    EXPECT_EQ(calc.count(QStringLiteral("* QUENDAL - DIAGNOSTICS *")), 2);
    EXPECT_EQ(calc.count(QStringLiteral("constat")), 2);
    // The run's block as written after the first run's, its folder of the
    // test's own aside.
    const QByteArray block = readBytes(second.report.logPath);
    ASSERT_TRUE(block.endsWith((second.log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()));
    const QByteArray written = (second.log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
                                   .toUtf8()
                                   .replace(dir.path().toUtf8(), "/dossier");
    const QString logDiff = compareWithGolden(QStringLiteral("import_systeme.log"), written);
    EXPECT_TRUE(logDiff.isEmpty()) << logDiff.toStdString();

    const QString after = snapshot();
    for (const char* mode : {"R", "R", "C", "C"}) {
        recomputed.clear();
        const Imported again = import(fixture(), true, QString::fromLatin1(mode), name);
        ASSERT_EQ(again.report.outcome, sandre::ImportOutcome::Imported) << mode;
        EXPECT_EQ(snapshot(), after) << mode;
        EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0) << mode;
        // Replace writes the measurements again and recomputes; Complete
        // writes nothing and recomputes nothing.
        if (mode[0] == 'R')
            EXPECT_EQ(recomputed.size(), 7) << mode;
        else
            EXPECT_TRUE(recomputed.isEmpty()) << recomputed.join(QLatin1Char('\n')).toStdString();
    }
    // One journal row per import, at the time its merge ended (its log's
    // end line comes after it, once the works are recomputed).
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER, NOM_EMT, DATE_DEBUT_PERIODE::date::text, "
                                  "DATE_FIN_PERIODE::date::text FROM T_LOG_IMPORTS")),
              QStringList(6, QStringLiteral("FCT_ASSAIN_SYSTEME|Syndicat des Eaux & Boues|2023-01-01|2023-12-31")));
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_IMPORT::time::text FROM T_LOG_IMPORTS ORDER BY 1")),
              (QStringList{"14:05:10", "14:05:13", "14:05:16", "14:05:19", "14:05:22", "14:05:25"}));
}
