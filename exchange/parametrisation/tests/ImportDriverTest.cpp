// The import of one file as a whole: what is refused before anything
// changes, the plant that exists already, the folder run and its log, and
// the file that is rolled back whole.

#include "ImportTest.h"

#include "exchange/parametrisation/core/ImportMessages.h"
#include "platform/system/HeldFile.h"
#include "platform/testsupport/LoopbackListener.h"
#include "shell/testsupport/OtherCopy.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/TextFile.h"

#include <QRegularExpression>

using namespace quendal;
using namespace quendal::parametrisation::test;
using parametrisation::ReadParametrage;
using parametrisation::ReadParametrageFolder;
using testsupport::LoopbackListener;

namespace {

const QByteArray kPlantRow = "<T_STEP><DATA><s_id>P1</s_id><s_type>STEP</s_type><s_nom>Nouveau nom</s_nom>"
                             "<sy_sandre>N1</sy_sandre></DATA></T_STEP>\n";

// Plant P1 (collection system N1) with a point, measurements, yearly
// settings for 2023 and 2024, a discharge and a report in its folder.
const char* kExistingPlant = R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P1', 'Ancien nom', 'N1');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE) VALUES
  (1, 'PP1', 'P1', 'STEP', '3', 'A3');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, PAR_CALCUL) VALUES
  (1, '2024-03-14', '1313', 12.5, 'N'), (1, '2024-03-15', '1313', 13, 'N');
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_EH) VALUES ('P1', 2023, 900, 1000), ('P1', 2024, 950, 1000);
INSERT INTO T_REJET (S_ID, R_NOM) VALUES ('P1', 'La rivière');
)SQL";

QStringList hostileMessages(const ui::ScriptedPrompts& prompts)
{
    return prompts.messages(ui::MessageKind::Warning);
}

} // namespace

class ImportDriverTest : public ImportTest {
protected:
    QString plantFolder() { return exe.path() + QStringLiteral("/Etats/P1"); }
    void makeReport()
    {
        QDir().mkpath(plantFolder());
        QFile f(plantFolder() + QStringLiteral("/rapport.odt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // What a failed file must leave as it was.
    QStringList snapshot()
    {
        QStringList s;
        for (const char* sql : {"SELECT * FROM T_STEP ORDER BY S_ID", "SELECT * FROM T_HIST_STEP ORDER BY 1, 2",
                                "SELECT * FROM T_MESURES_STEP ORDER BY DATE_MESURE", "SELECT * FROM T_PT_MESURE",
                                "SELECT * FROM T_REJET", "SELECT * FROM L_INTERVENANT", "SELECT * FROM T_OBLIG_E",
                                "SELECT * FROM T_OBLIG_E_M", "SELECT * FROM T_OBLIG_L", "SELECT * FROM J_PMO_PARAM"})
            s += rows(QString::fromLatin1(sql));
        s.append(QString::number(QDir(plantFolder()).entryList(QDir::Files).size()));
        return s;
    }
};

// Files refused or read whatever they hold: a file that cannot be read, or
// declares entities, changes nothing and fetches nothing; an element where
// a value is expected cancels the file; indentation, CDATA and the encoding
// change nothing of what is read.
TEST_F(ImportDriverTest, HostileAndOddFiles)
{
    LoopbackListener listener;
    const QString secret = write(QStringLiteral("secret.txt"), "SECRET");
    const QByteArray url = QStringLiteral("http://127.0.0.1:%1/e").arg(listener.port()).toUtf8();
    const QByteArray head = "<BASE_STATUT><DATA><base_version>26</base_version></DATA></BASE_STATUT>";
    const QByteArray version2 = "La version du fichier xml [] ne correspond pas à celle de la base de données [26].";
    const QByteArray cancelled = "Fichier f.xml : importation annulée, la base de données est inchangée.";

    struct Case {
        const char* what;
        QByteArray xml;
        bool result;
        QList<QByteArray> messages; // each the start of a message shown, in order
        const char* name;          // S_NOM loaded, nullptr when no plant
    };
    const Case cases[] = {
        {"malformed", "<EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id></T_STEP></EXPORT_QUENDAL>", false,
         {"Erreur de lecture de l'entête du fichier XML (XML mal formé, ligne 1 : ", version2}, nullptr},
        {"empty file", "", false, {"Erreur de lecture de l'entête du fichier XML (XML mal formé", version2}, nullptr},
        {"wrong root", "<EXPORT_AUTRE>" + head + kPlantRow + "</EXPORT_AUTRE>", false, {version2}, nullptr},
        {"external entity, file",
         "<!DOCTYPE EXPORT_QUENDAL [<!ENTITY e SYSTEM \"file://" + QFile::encodeName(secret)
             + "\">]><EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id><s_nom>&e;</s_nom></DATA></T_STEP>"
             "</EXPORT_QUENDAL>",
         false,
         {"Erreur de lecture de l'entête du fichier XML (le document déclare l'entité « e » (ligne 1) : les documents "
          "qui déclarent des entités sont refusés)",
          version2},
         nullptr},
        {"external entity, loopback",
         "<!DOCTYPE EXPORT_QUENDAL [<!ENTITY e SYSTEM \"" + url + "\">]><EXPORT_QUENDAL>" + head
             + "<T_STEP><DATA><s_id>P1</s_id><s_nom>&e;</s_nom></DATA></T_STEP></EXPORT_QUENDAL>",
         false, {"Erreur de lecture de l'entête du fichier XML (le document déclare l'entité « e »", version2}, nullptr},
        {"entity bomb",
         "<!DOCTYPE EXPORT_QUENDAL [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY f \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
         "<EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id><s_nom>&g;&g;&g;&g;</s_nom></DATA></T_STEP>"
         "</EXPORT_QUENDAL>",
         false, {"Erreur de lecture de l'entête du fichier XML (le document déclare l'entité « a »", version2}, nullptr},
        {"external DTD, loopback",
         "<!DOCTYPE EXPORT_QUENDAL SYSTEM \"" + url + "\"><EXPORT_QUENDAL>" + head + kPlantRow + "</EXPORT_QUENDAL>",
         true, {}, "Nouveau nom"},
        {"element in a value",
         "<EXPORT_QUENDAL>" + head + kPlantRow + "<T_HIST_STEP>\n<DATA><s_id>P1</s_id><annee_validite>2024</annee_validite>\n"
         "<s_debit_n><v>1</v></s_debit_n></DATA></T_HIST_STEP></EXPORT_QUENDAL>",
         true,
         {"Erreur de lecture du fichier XML (T_HIST_STEP, ligne 4, s_debit_n : l'élément contient d'autres éléments au "
          "lieu d'une valeur)",
          cancelled},
         nullptr},
        {"element in the plant's name",
         "<EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id>\n<s_nom><b>x</b></s_nom></DATA></T_STEP></EXPORT_QUENDAL>",
         true,
         {"Erreur de lecture pour la recherche de la station d'épuration (l'élément « s_nom » contient d'autres éléments",
          "Erreur de lecture du fichier XML (T_STEP, ligne 2, s_nom : l'élément contient d'autres éléments", cancelled},
         nullptr},
        {"compact", "<EXPORT_QUENDAL>" + head + kPlantRow + "</EXPORT_QUENDAL>", true, {}, "Nouveau nom"},
        {"indented",
         "<EXPORT_QUENDAL>\n  <!-- comment -->\n  " + head + "\n  <T_STEP>\n    <DATA>\n      <s_id>P1</s_id>\n"
         "      <s_type>STEP</s_type>\n      <s_nom>Nouveau nom</s_nom>\n    </DATA>\n  </T_STEP>\n</EXPORT_QUENDAL>\n",
         true, {}, "Nouveau nom"},
        {"CDATA",
         "<EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id><s_type>STEP</s_type>"
         "<s_nom><![CDATA[Station <A&B>]]></s_nom></DATA></T_STEP></EXPORT_QUENDAL>",
         true, {}, "Station <A&B>"},
        {"UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id>"
         "<s_type>STEP</s_type><s_nom>\xC3\x89vian &#233;t\xC3\xA9</s_nom></DATA></T_STEP></EXPORT_QUENDAL>",
         true, {}, "Évian été"},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><EXPORT_QUENDAL>" + head + "<T_STEP><DATA><s_id>P1</s_id>"
         "<s_type>STEP</s_type><s_nom>\xC9vian &#233;t\xE9</s_nom></DATA></T_STEP></EXPORT_QUENDAL>",
         true, {}, "Évian été"},
    };
    for (const Case& k : cases) {
        prompts.clear();
        const bool result = ReadParametrage(write(QStringLiteral("f.xml"), k.xml), false);
        EXPECT_EQ(result, k.result) << k.what;
        const QStringList shown = hostileMessages(prompts);
        ASSERT_EQ(shown.size(), k.messages.size()) << k.what << ": " << shown.join(QStringLiteral(" / ")).toStdString();
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(QString::fromUtf8(k.messages[i]))) << k.what << ": " << shown[i].toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP")),
                  k.name ? QStringList{QString::fromUtf8(k.name)} : QStringList())
            << k.what;
        EXPECT_EQ(count(QStringLiteral("T_HIST_STEP")), 0) << k.what;
        c().exec(QStringLiteral("DELETE FROM T_STEP"));
    }
    EXPECT_EQ(listener.connections(), 0);
}

// The version of the file must equal the database's, exactly.
TEST_F(ImportDriverTest, Versions)
{
    struct Case {
        const char* file;     // nullptr: no base_version at all
        const char* database; // the last BASE_STATUT row, nullptr: no row
        bool result;
    };
    const Case cases[] = {
        {"26", "26", true},   {"26 ", "26", false}, {"V26", "v26", false}, {"25", "26", false},
        {nullptr, "26", false}, {"", "26", false},  {nullptr, nullptr, true}, {"26", nullptr, false},
    };
    for (const Case& k : cases) {
        prompts.clear();
        c().exec(QStringLiteral("DELETE FROM BASE_STATUT"));
        c().exec(QStringLiteral("DELETE FROM T_STEP"));
        if (k.database)
            c().exec(QStringLiteral("INSERT INTO BASE_STATUT (ID, BASE_VERSION) VALUES (1, '0'), (7, :V)"),
                     {{QStringLiteral("V"), QString::fromUtf8(k.database)}});
        const QByteArray header =
            k.file ? "<BASE_STATUT><DATA><base_version>" + QByteArray(k.file) + "</base_version></DATA></BASE_STATUT>" : "";
        const QString path = write(QStringLiteral("v.xml"), "<EXPORT_QUENDAL>" + header + kPlantRow + "</EXPORT_QUENDAL>");
        EXPECT_EQ(ReadParametrage(path, false), k.result) << (k.file ? k.file : "-") << " / " << (k.database ? k.database : "-");
        EXPECT_EQ(count(QStringLiteral("T_STEP")), k.result ? 1 : 0);
        if (!k.result) {
            EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("La version du fichier xml [%1] ne correspond pas à "
                                                                     "celle de la base de données [%2].")
                                                          .arg(QString::fromUtf8(k.file ? k.file : ""),
                                                               QString::fromUtf8(k.database ? k.database : ""))});
        }
    }
}

// A plant that exists: completed, replaced whole, replaced in its
// descriptive rows, or deleted without a question in a folder run.
TEST_F(ImportDriverTest, ExistingPlant)
{
    struct Case {
        const char* what;
        bool multiStep;
        QList<ui::Answer> answers;
        int questions;
        bool keeps2023;      // the yearly row the file lacks
        bool keepsPoints;    // points and measurements
        bool keepsDischarge; // the discharge the file lacks
        bool keepsFolder;
    };
    const Case cases[] = {
        {"Compléter", false, {ui::Answer::No}, 1, true, true, true, true},
        {"Remplacer, Toutes", false, {ui::Answer::Yes, ui::Answer::Yes}, 2, false, false, false, false},
        {"Remplacer, Données", false, {ui::Answer::Yes, ui::Answer::No}, 2, false, true, false, true},
        {"folder run", true, {}, 0, false, false, false, false},
    };
    const QByteArray body = kPlantRow
        + "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2024</annee_validite><a_pol_p>1200</a_pol_p></DATA>"
          "</T_HIST_STEP>";
    for (const Case& k : cases) {
        SetUp();
        run(kExistingPlant);
        makeReport();
        for (ui::Answer a : k.answers)
            prompts.reply(a);
        const QString path = write(QStringLiteral("run/p1.xml"), parametrisationFile(body));
        EXPECT_TRUE(ReadParametrage(path, k.multiStep)) << k.what;
        EXPECT_TRUE(prompts.allRepliesUsed()) << k.what;
        const QStringList questions = prompts.questions();
        ASSERT_EQ(questions.size(), k.questions) << k.what;
        if (k.questions > 0) {
            EXPECT_EQ(questions[0], QStringLiteral("La station [P1 - Nouveau nom], existe déjà, faut-il compléter ou remplacer ?"));
        }
        if (k.questions > 1) {
            EXPECT_EQ(questions[1], QStringLiteral("Effacer toutes les données ou bien uniquement les données descriptives ?"));
        }
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_NOM FROM T_STEP")), QStringList{"P1|Nouveau nom"}) << k.what;
        EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P FROM T_HIST_STEP ORDER BY 1")),
                  k.keeps2023 ? QStringList({"2023|900", "2024|1200"}) : QStringList({"2024|1200"}))
            << k.what;
        EXPECT_EQ(count(QStringLiteral("T_PT_MESURE")), k.keepsPoints ? 1 : 0) << k.what;
        EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP")), k.keepsPoints ? 2 : 0) << k.what;
        EXPECT_EQ(count(QStringLiteral("T_REJET")), k.keepsDischarge ? 1 : 0) << k.what;
        EXPECT_EQ(QFileInfo::exists(plantFolder() + QStringLiteral("/rapport.odt")), k.keepsFolder) << k.what;
        EXPECT_EQ(logLines(files.filePath(QStringLiteral("run"))),
                  k.multiStep ? QStringList{"Suppression station P1"} : QStringList())
            << k.what;
        EXPECT_TRUE(prompts.messages().isEmpty()) << k.what;
        // The import's own lock is gone with it.
        EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0) << k.what;
        TearDown();
        prompts.clear();
        QFile::remove(files.filePath(QStringLiteral("run/Import.log")));
    }
}

// A plant of the file that another workstation holds (its card open, or an
// import under way), whatever the user would choose and whatever the row
// and the column that name it (the plant's own rows, the obligation rows'
// `code_step` in any letter case, a second `s_id` of a row, a point or a
// point's parameters of the plant, a point, a point's parameters or the
// formulas of the collection system a plant carries, a plant the file would
// create): the file is refused before any question, nothing is written, the
// message names the plant and the workstation, and the other workstation's
// row stays as it was.
TEST_F(ImportDriverTest, APlantLockedElsewhereIsRefusedWhateverTheChoice)
{
    const QByteArray history =
        "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2024</annee_validite><a_pol_p>1200</a_pol_p></DATA>"
        "<DATA><s_id>P2</s_id><annee_validite>2024</annee_validite><a_pol_p>7</a_pol_p></DATA></T_HIST_STEP>";
    const QByteArray obligation = "<T_OBLIG_L><DATA><code_step>P2</code_step><code_param>1313</code_param>"
                                  "<annee_validite>2024</annee_validite><c_max_s>99</c_max_s></DATA></T_OBLIG_L>";
    struct Case {
        const char* what;
        bool multiStep;
        QList<ui::Answer> answers; // what the user would have answered
        QByteArray rows;           // after the plant row of P1
        const char* lockedPlant;
        const char* holder;
        const char* state;
        const char* named; // the plant as the message names it
    };
    const Case cases[] = {
        {"Compléter, card open elsewhere", false, {ui::Answer::No}, history, "P1", "POSTE-A", "C", "Ancien nom"},
        {"Remplacer, Données, card open elsewhere", false, {ui::Answer::Yes, ui::Answer::No}, history, "P1", "POSTE-A",
         "C", "Ancien nom"},
        {"Remplacer, Toutes, card open elsewhere", false, {ui::Answer::Yes, ui::Answer::Yes}, history, "P1", "POSTE-A",
         "C", "Ancien nom"},
        {"Compléter, import elsewhere", false, {ui::Answer::No}, history, "P1", "POSTE-B", "I", "Ancien nom"},
        {"folder run, card open elsewhere", true, {}, history, "P1", "POSTE-A", "C", "Ancien nom"},
        {"Compléter, another plant of the file's rows", false, {ui::Answer::No}, history, "P2", "POSTE-C", "C",
         "Voisine"},
        {"a local obligation of another plant", false, {ui::Answer::No}, obligation, "P2", "POSTE-C", "C", "Voisine"},
        {"folder run, a local obligation of another plant", true, {}, obligation, "P2", "POSTE-C", "C", "Voisine"},
        {"a European obligation of another plant", false, {ui::Answer::No},
         "<T_OBLIG_E><DATA><code_step>P2</code_step><code_param>1313</code_param><annee_validite>2024</annee_validite>"
         "<c_max_s>99</c_max_s></DATA></T_OBLIG_E>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"a European treatment obligation of another plant", false, {ui::Answer::No},
         "<T_OBLIG_E_M><DATA><code_step>P2</code_step><annee_validite>2024</annee_validite>"
         "<trait_m_oblig>O</trait_m_oblig></DATA></T_OBLIG_E_M>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"a plant code in capitals", false, {ui::Answer::No},
         "<T_OBLIG_L><DATA><CODE_STEP>P2</CODE_STEP><code_param>1313</code_param><annee_validite>2024</annee_validite>"
         "</DATA></T_OBLIG_L>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"the second s_id of a row", false, {ui::Answer::No},
         "<T_HIST_STEP><DATA><s_id>P1</s_id><s_id>P2</s_id><annee_validite>2024</annee_validite><a_pol_p>7</a_pol_p>"
         "</DATA></T_HIST_STEP>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"a point's parameters of another plant", false, {ui::Answer::No},
         "<J_PMO_PARAM><DATA><code_ouvrage>P2</code_ouvrage><type_ouvrage>STEP</type_ouvrage>"
         "<type_ouvrage_loc>3</type_ouvrage_loc><pmo_code>PP2</pmo_code><code_param>1313</code_param><etat>O</etat>"
         "</DATA></J_PMO_PARAM>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"a point of another plant's collection system", false, {ui::Answer::No},
         "<T_PT_MESURE><DATA><code_ouvrage>N2</code_ouvrage><type_ouvrage>COLL</type_ouvrage>"
         "<type_ouvrage_loc>2</type_ouvrage_loc><pmo_code>PR2</pmo_code><pmo_libelle>Renommé</pmo_libelle>"
         "<pmo_loc_globale>C1</pmo_loc_globale></DATA></T_PT_MESURE>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"a point's parameters of another plant's collection system", false, {ui::Answer::No},
         "<J_PMO_PARAM><DATA><code_ouvrage>N2</code_ouvrage><type_ouvrage>COLL</type_ouvrage>"
         "<type_ouvrage_loc>2</type_ouvrage_loc><pmo_code>PR2</pmo_code><code_param>1313</code_param><etat>O</etat>"
         "</DATA></J_PMO_PARAM>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"the plant given another plant's collection system", false, {ui::Answer::No},
         "<T_STEP><DATA><s_id>P1</s_id><s_type>STEP</s_type><s_nom>Nouveau nom</s_nom><sy_sandre>N2</sy_sandre>"
         "</DATA></T_STEP>",
         "P2", "POSTE-C", "C", "Voisine"},
        {"a plant the file would create, imported elsewhere", false, {ui::Answer::No},
         "<T_OBLIG_L><DATA><code_step>P3</code_step><code_param>1313</code_param><annee_validite>2024</annee_validite>"
         "</DATA></T_OBLIG_L>",
         "P3", "POSTE-D", "I", "P3"},
    };
    for (const Case& k : cases) {
        SetUp();
        run(kExistingPlant);
        // P2 with its collection system N2, a point of each, and a local
        // obligation.
        run(R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P2', 'Voisine', 'N2');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE,
  PMO_CALC_AUTRE) VALUES (2, 'PP2', 'P2', 'STEP', '3', 'A3', 'Sortie', NULL),
  (3, 'PR2', 'N2', 'COLL', '2', 'C1', 'Réseau', '[3].[A]');
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM, ETAT) VALUES (2, '1313', 'N'), (3, '1313', 'N');
INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S) VALUES ('P2', '1313', 2024, 25);
)SQL");
        makeReport();
        testsupport::OtherCopy holder(c().params());
        holder.lock(QString::fromUtf8(k.lockedPlant), QString::fromUtf8(k.holder), QString::fromUtf8(k.state));
        const QStringList before = snapshot();
        for (ui::Answer a : k.answers)
            prompts.reply(a);
        const QString path = write(QStringLiteral("run/p1.xml"), parametrisationFile(kPlantRow + k.rows));

        EXPECT_FALSE(ReadParametrage(path, k.multiStep)) << k.what;

        EXPECT_TRUE(prompts.questions().isEmpty()) << k.what;
        EXPECT_EQ(snapshot(), before) << k.what;
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, NOM_POSTE, ETAT FROM T_GEST_STEP")),
                  QStringList{QStringLiteral("%1|%2|%3").arg(k.lockedPlant, k.holder, k.state)})
            << k.what;
        // A card's holder, or an import's.
        const QString use = QString::fromUtf8(k.state) == QLatin1String("C")
                                ? QStringLiteral("utilisée par le poste %1")
                                : QStringLiteral("en cours d'importation sur le poste %1");
        const QStringList said{
            QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP %1. Elle est "
                           "actuellement %2. L'importation n'est donc pas possible.")
                .arg(QString::fromUtf8(k.named), use.arg(QString::fromUtf8(k.holder))),
            QStringLiteral("Fichier p1.xml : importation annulée, la base de données est inchangée.")};
        if (k.multiStep) {
            EXPECT_EQ(logLines(files.filePath(QStringLiteral("run"))), said) << k.what;
            EXPECT_TRUE(prompts.messages().isEmpty()) << k.what;
        } else {
            EXPECT_EQ(hostileMessages(prompts), said) << k.what;
        }
        TearDown();
        prompts.clear();
        QFile::remove(files.filePath(QStringLiteral("run/Import.log")));
    }
}

// Another copy of the program on this workstation has a card open: the
// import's end, however it ends, removes the row of the file's plant only.
TEST_F(ImportDriverTest, AnImportsEndLeavesTheWorkstationsOtherRows)
{
    const QString me = _GetComputerName();
    const QByteArray malformed = kPlantRow
        + "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2015</annee_validite><s_debit_n>1250.5</s_debit_n>"
          "</DATA></T_HIST_STEP>";
    for (const bool fails : {false, true}) {
        SetUp();
        testsupport::OtherCopy copy1(c().params());
        testsupport::OtherCopy elsewhere(c().params());
        copy1.lock(QStringLiteral("P2"), me);
        elsewhere.lock(QStringLiteral("P3"), QStringLiteral("POSTE-B"));
        importBody(fails ? malformed : kPlantRow, QStringLiteral("p1.xml"));
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID FROM T_STEP")), fails ? QStringList() : QStringList{"P1"}) << fails;
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, NOM_POSTE, ETAT FROM T_GEST_STEP ORDER BY 1")),
                  (QStringList{QStringLiteral("P2|%1|C").arg(me), QStringLiteral("P3|POSTE-B|C")}))
            << fails;
        TearDown();
        prompts.clear();
    }
}

// A code longer than the tables' plant codes names no plant: nothing is
// locked for it, its rows are refused by their tables and told, the rest of
// the file loads.
TEST_F(ImportDriverTest, ACodeLongerThanAPlantCodeIsToldByItsTable)
{
    const QByteArray body = kPlantRow
        + "<T_OBLIG_L><DATA><code_step>P1234567890123</code_step><code_param>1313</code_param>"
          "<annee_validite>2024</annee_validite></DATA></T_OBLIG_L>"
          "<T_HIST_STEP><DATA><s_id>P1234567890123</s_id><annee_validite>2024</annee_validite></DATA></T_HIST_STEP>";
    EXPECT_TRUE(importBody(body));
    const QStringList shown = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(shown.size(), 2) << shown.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur sur la table T_OBLIG_L ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Erreur sur la table T_HIST_STEP ("))) << shown[1].toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_NOM FROM T_STEP")), QStringList{"P1|Nouveau nom"});
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
}

// A value that does not convert in the fifth of ten yearly rows, after the
// plant was to be replaced whole: the plant, its measurements, its rows and
// its folder are as before, and the messages say why and that nothing
// changed.
TEST_F(ImportDriverTest, AMalformedValueLeavesEverythingAsItWas)
{
    run(kExistingPlant);
    makeReport();
    const QStringList before = snapshot();
    QByteArray hist = "<T_HIST_STEP>\n";
    for (int year = 2011; year <= 2020; ++year)
        hist += "<DATA><s_id>P1</s_id><annee_validite>" + QByteArray::number(year)
            + "</annee_validite><a_pol_p>1</a_pol_p>\n<s_debit_n>" + (year == 2015 ? "1250.5" : "1250,5")
            + "</s_debit_n></DATA>\n";
    hist += "</T_HIST_STEP>\n";
    const QByteArray body = kPlantRow + hist
        + "<T_OBLIG_E><DATA><code_step>P1</code_step><code_param>1313</code_param><annee_validite>2020</annee_validite>"
          "</DATA></T_OBLIG_E>\n";
    prompts.reply(ui::Answer::Yes).reply(ui::Answer::Yes);
    EXPECT_TRUE(importBody(body, QStringLiteral("p1.xml")));
    EXPECT_EQ(snapshot(), before);
    // The fifth row's value stands on line 15 of the file (the header takes
    // four lines, the plant and the table element one each).
    EXPECT_EQ(prompts.messages(),
              (QStringList{"Erreur de lecture du fichier XML (T_HIST_STEP, ligne 15, s_debit_n : « 1250.5 » n'est pas un "
                           "nombre décimal)",
                           "Fichier p1.xml : importation annulée, la base de données est inchangée."}));
}

// Refused rows: in a folder run a line each in the log, at once; otherwise a
// box each, shown once the file's transaction has ended.
TEST_F(ImportDriverTest, RefusedRowsAreToldAfterTheTransaction)
{
    const QByteArray body = kPlantRow
        + "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2023</annee_validite></DATA>"
          "<DATA><s_id>P1</s_id><annee_validite>2024</annee_validite><a_pol_p>5</a_pol_p></DATA></T_HIST_STEP>"
          "<T_OBLIG_E_M><DATA><code_step>P1</code_step><annee_validite>2024</annee_validite>"
          "<trait_m_oblig>OUI</trait_m_oblig></DATA></T_OBLIG_E_M>";
    EXPECT_TRUE(importBody(body));
    const QStringList shown = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur sur la table T_HIST_STEP ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("a_pol_p"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Erreur sur la table T_OBLIG_E_M ("))) << shown[1].toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_HIST_STEP")), QStringList{"2024"});
    EXPECT_EQ(count(QStringLiteral("T_STEP")), 1);
    // Each box after the progress has ended, each after a beep.
    using Kind = ui::ScriptedPrompts::Event::Kind;
    QList<Kind> kinds;
    for (const auto& e : prompts.events())
        if (e.kind != Kind::ProgressText)
            kinds.append(e.kind);
    EXPECT_EQ(kinds, (QList<Kind>{Kind::ProgressBegin, Kind::ProgressEnd, Kind::Beep, Kind::Message, Kind::Beep,
                                  Kind::Message}));

    // The same file in a folder run: the lines of the log, no box.
    c().exec(QStringLiteral("DELETE FROM T_STEP"));
    c().exec(QStringLiteral("DELETE FROM T_HIST_STEP"));
    prompts.clear();
    EXPECT_TRUE(ReadParametrage(write(QStringLiteral("folder/a.xml"), parametrisationFile(body)), true));
    EXPECT_TRUE(prompts.messages().isEmpty());
    const QStringList log = logLines(files.filePath(QStringLiteral("folder")));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log, shown);
}

// A log that cannot be written ends the file: nothing changes, and the
// failure reaches the caller, which cannot be told otherwise.
TEST_F(ImportDriverTest, AnUnwritableLogCancelsTheFile)
{
    QDir().mkpath(files.filePath(QStringLiteral("folder/Import.log")));
    const QByteArray body = kPlantRow
        + "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2023</annee_validite></DATA></T_HIST_STEP>";
    EXPECT_THROW(ReadParametrage(write(QStringLiteral("folder/a.xml"), parametrisationFile(body)), true), FileError);
    EXPECT_EQ(count(QStringLiteral("T_STEP")), 0);
    EXPECT_FALSE(c().inTransaction());
}

// "Données" deletes the descriptive rows table by table: one that fails is
// told, the others are deleted and the file loads.
TEST_F(ImportDriverTest, AFailedDescriptiveDeletionIsTold)
{
    run(kExistingPlant);
    run(R"SQL(
CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'suppression refusée'; END $$;
CREATE TRIGGER refuse_rejet BEFORE DELETE ON T_REJET FOR EACH ROW EXECUTE FUNCTION refuse();
)SQL");
    prompts.reply(ui::Answer::Yes).reply(ui::Answer::No);
    EXPECT_TRUE(importBody(kPlantRow));
    EXPECT_EQ(prompts.messages(), QStringList{"Erreur sur la table T_REJET (suppression refusée)"});
    EXPECT_EQ(count(QStringLiteral("T_REJET")), 1);
    EXPECT_EQ(count(QStringLiteral("T_HIST_STEP")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP")), QStringList{"Nouveau nom"});
}

// A formula the database refuses in the file's form cancels the file.
TEST_F(ImportDriverTest, ARefusedRewriteCancelsTheFile)
{
    run(R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P1', 'Ancien nom', 'N1');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_CALC_AUTRE)
  VALUES (5, 'ABCDEFGHIJ', 'P1', 'STEP', '3', 'A3', NULL), (6, 'R1', 'P1', 'STEP', '3', 'R1', '[5].[A]+[5].[A]');
)SQL");
    prompts.reply(ui::Answer::No);
    const QStringList before = rows(QStringLiteral("SELECT * FROM T_PT_MESURE ORDER BY CODE_PTM"));
    EXPECT_TRUE(importBody(kPlantRow, QStringLiteral("p.xml")));
    const QStringList shown = prompts.messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur de lecture du fichier XML (réécriture des formules du point 6 : "
                                                   "Erreur sur la table T_PT_MESURE (")))
        << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("Fichier p.xml : importation annulée, la base de données est inchangée."));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM T_PT_MESURE ORDER BY CODE_PTM")), before);
    EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP")), QStringList{"Ancien nom"});
}

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a folder run's block: its header naming `folder` and the
// time the run began, what the files told, and its end line.
void expectBlock(const QByteArray& block, const QString& folder, const QStringList& told)
{
    QStringList lines = QString::fromUtf8(block).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3) << block.toStdString();
    EXPECT_TRUE(lines.takeLast().isEmpty()) << "every line ended: " << block.toStdString();
    const QString stamp = QStringLiteral("\\d{2}/\\d{2}/\\d{4} à \\d{2}:\\d{2}:\\d{2}");
    const QRegularExpression header(QStringLiteral("^Importation du dossier %1 : %2$")
                                        .arg(QRegularExpression::escape(QDir::toNativeSeparators(folder)), stamp));
    const QRegularExpression end(QStringLiteral("^Fin de l'importation du dossier : %1$").arg(stamp));
    EXPECT_TRUE(header.match(lines.takeFirst()).hasMatch()) << block.toStdString();
    EXPECT_TRUE(end.match(lines.takeLast()).hasMatch()) << block.toStdString();
    EXPECT_EQ(lines, told);
}

} // namespace

// The folder's log only grows: each run writes its block after what the
// log holds (earlier runs', and what an earlier version of the program
// wrote), an empty line between them, and says where it told anything.
TEST_F(ImportDriverTest, FolderRunsWriteTheirBlocksOneAfterTheOther)
{
    const QString folder = files.filePath(QStringLiteral("dossier"));
    const QString log = QDir(folder).filePath(QStringLiteral("Import.log"));
    write(QStringLiteral("dossier/p1.xml"), parametrisationFile(kPlantRow));
    const QByteArray former = "Suppression station P0\r\n";
    write(QStringLiteral("dossier/Import.log"), former);
    run(kExistingPlant);

    // The existing plant is deleted first, which the log tells.
    EXPECT_EQ(ReadParametrageFolder(folder), log);
    const QByteArray first = bytesOf(log);
    ASSERT_TRUE(first.startsWith(former + "\r\n")) << first.toStdString();
    expectBlock(first.mid(former.size() + 2), folder, {QStringLiteral("Suppression station P1")});
    EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP")), QStringList{"Nouveau nom"});

    // A run that has nothing to tell writes its block all the same.
    c().exec(QStringLiteral("DELETE FROM T_STEP"));
    EXPECT_EQ(ReadParametrageFolder(folder), QString());
    const QByteArray second = bytesOf(log);
    ASSERT_TRUE(second.startsWith(first + "\r\n")) << second.toStdString();
    expectBlock(second.mid(first.size() + 2), folder, {});
    EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP")), QStringList{"Nouveau nom"});
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(prompts.questions().isEmpty());
}

// While another run holds the folder's log, a run writes its block in a log
// apart, which it names, and leaves the log held as it is.
TEST_F(ImportDriverTest, AFolderRunWritesApartWhileItsLogIsHeld)
{
    const QString folder = files.filePath(QStringLiteral("dossier"));
    write(QStringLiteral("dossier/p1.xml"), parametrisationFile(kPlantRow));
    const QString log = write(QStringLiteral("dossier/Import.log"), "Importation du dossier en cours\r\n");
    run(kExistingPlant);
    system::HeldFile other;
    ASSERT_EQ(other.claim(log), system::HeldFile::Claim::Held);

    const QString apart = QDir(folder).filePath(QStringLiteral("Import_2.log"));
    EXPECT_EQ(ReadParametrageFolder(folder), apart);
    EXPECT_EQ(bytesOf(log), QByteArray("Importation du dossier en cours\r\n"));
    expectBlock(bytesOf(apart), folder, {QStringLiteral("Suppression station P1")});
    EXPECT_EQ(rows(QStringLiteral("SELECT S_NOM FROM T_STEP")), QStringList{"Nouveau nom"});
    // The run has let go of its log apart.
    system::HeldFile next;
    EXPECT_EQ(next.claim(apart), system::HeldFile::Claim::Held);
}

// A log that cannot be taken stops the run before any file is imported.
TEST_F(ImportDriverTest, AFolderRunWhoseLogCannotBeWrittenImportsNothing)
{
    const QString folder = files.filePath(QStringLiteral("dossier"));
    write(QStringLiteral("dossier/p1.xml"), parametrisationFile(kPlantRow));
    const QString log = QDir(folder).filePath(QStringLiteral("Import.log"));
    QDir().mkpath(log);
    try {
        ReadParametrageFolder(folder);
        ADD_FAILURE() << "the run went on without its log";
    } catch (const FileError& e) {
        const QString told = QStringLiteral("Le journal d'importation « %1 » ne peut pas être écrit (")
                                 .arg(QDir::toNativeSeparators(log));
        EXPECT_TRUE(e.message().startsWith(told)) << e.message().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("T_STEP")), 0);
}

// The boxes that end a file's import come once its plants are let go of:
// while each is up, no row of the import locks a plant.
TEST_F(ImportDriverTest, TheEndingBoxesComeOnceThePlantsAreLetGoOf)
{
    struct Case {
        const char* what;
        QByteArray rows;    // after the plant row of P1
        QStringList starts; // of each box, in order
    };
    const Case cases[] = {
        {"a cancelled load",
         "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2015</annee_validite><s_debit_n>1250.5</s_debit_n>"
         "</DATA></T_HIST_STEP>",
         {QStringLiteral("Erreur de lecture du fichier XML (T_HIST_STEP, ligne 5, s_debit_n : « 1250.5 » n'est pas un "
                         "nombre décimal)"),
          QStringLiteral("Fichier p1.xml : importation annulée, la base de données est inchangée.")}},
        {"a refused row", "<T_HIST_STEP><DATA><s_id>P1</s_id><annee_validite>2023</annee_validite></DATA></T_HIST_STEP>",
         {QStringLiteral("Erreur sur la table T_HIST_STEP (")}},
    };
    for (const Case& k : cases) {
        SetUp();
        QList<int> locks;
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
            if (e.kind == ui::ScriptedPrompts::Event::Kind::Message)
                locks.append(count(QStringLiteral("T_GEST_STEP")));
        };
        EXPECT_TRUE(importBody(kPlantRow + k.rows, QStringLiteral("p1.xml"))) << k.what;
        const QStringList shown = prompts.messages(ui::MessageKind::Warning);
        ASSERT_EQ(shown.size(), k.starts.size()) << k.what << ": " << shown.join(QStringLiteral(" / ")).toStdString();
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(k.starts[i])) << k.what << ": " << shown[i].toStdString();
        EXPECT_EQ(locks, QList<int>(shown.size(), 0)) << k.what;
        prompts.whileShown = nullptr;
        TearDown();
        prompts.clear();
    }
}
