// The order over PostgreSQL: the form's selection, the wizard's lists and
// checks, the COM_LABO file byte for byte with its archive, the groups and
// the last-order flags, and a failed write that changes nothing.

#include "exchange/edilabo/testsupport/EdilaboTestSupport.h"

#include "exchange/edilabo/core/OrderFile.h"
#include "exchange/edilabo/core/OrderSelection.h"
#include "exchange/edilabo/core/OrderWizard.h"
#include "exchange/sandre/tests/XmlReadBack.h"
#include "platform/testsupport/FileFaults.h"
#include "platform/zip/Zip.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>

using namespace quendal;
using namespace quendal::edilabo;
using namespace quendal::edilabotest;

namespace {

class OrderTest : public EdilaboDbTest {
protected:
    void SetUp() override
    {
        EdilaboDbTest::SetUp();
        seed();
        out = dir.filePath(QStringLiteral("commandes/"));
        QDir().mkpath(out);
    }

    static OrderRequest request(int laboratory, const QList<OrderTab>& tabs)
    {
        OrderRequest r;
        r.step = kPlant;
        r.stepName = kPlantName;
        r.date = QDate(2024, 3, 14);
        r.datePrel = QDate(2024, 3, 20);
        r.laboratory = laboratory;
        r.FINALITEP = QStringLiteral("AS");
        r.tabs = tabs;
        return r;
    }
    static OrderClock clock() { return {QDate(2024, 3, 15), 42}; }
    static QStringList flags()
    {
        return rows(QStringLiteral("SELECT CODE_PTM,CODE_PARAM,ETAT FROM J_PMO_PARAM ORDER BY CODE_PTM,CODE_PARAM"));
    }
    static QStringList groups() { return rows(QStringLiteral("SELECT CODE_GRP,VALEUR_GRP FROM T_GROUPE ORDER BY CODE_GRP")); }

    QString out;
};

const QString kPair = QStringLiteral("P1313U162F23,P1314U162F23");

} // namespace

// The selection is loaded once and every later check reads the same object, so the step table
// below starts from the last order's ticks shown here.
TEST_F(OrderTest, TheFormsSelection)
{
    OrderSelection s = OrderSelection::load(c(), kPlant);
    EXPECT_EQ(s.plantName, kPlantName);
    // Physical points with laboratory parameters, by location then label.
    ASSERT_EQ(s.points.size(), 3);
    // Points come in a fixed order, inflow, outflow, sludge, so indices 0, 1 and 2 passed to
    // tickedItems and setFiltered stand for these three points throughout the test.
    EXPECT_EQ(s.points[0].CODE_PTM, kInflow);
    EXPECT_EQ(s.points[1].CODE_PTM, kOutflow);
    EXPECT_EQ(s.points[2].CODE_PTM, kSludge);
    QStringList captions;
    for (const OrderParameter& p : s.points[0].parameters)
        captions << p.caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("1305 - MES (mg/L)"), QStringLiteral("1313 - DBO5 (mg/L)"),
                                     QStringLiteral("1314 - DCO (mg/L)")}));
    // The last order ticked; raw water at opening turns fraction 3 into 23;
    // the sludge keeps its 31 in its own unit.
    EXPECT_EQ(s.tickedItems(0), (QStringList{QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F23")}));
    // Items read as parameter, unit and fraction: "P1305U302F31" is parameter 1305 in unit 302 at
    // fraction 31, the form the sludge step below expects.
    EXPECT_EQ(s.points[2].parameters[0].item.fraction, QStringLiteral("31"));
    EXPECT_EQ(s.points[2].parameters[0].item.unite, QStringLiteral("302"));

    // Each step acts on the page given and leaves the others.
    const struct {
        const char* what;
        std::function<void(OrderSelection&)> act;
        QStringList inflow;
        QStringList sludge;
    } steps[] = {
        {"1313 on filtered water", [](OrderSelection& x) { x.setFiltered(0, 1, true); },
         {QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F3")}, {}},
        {"1305 cannot choose", [](OrderSelection& x) { x.setFiltered(0, 0, true); },
         {QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F3")}, {}},
        {"\"Cocher tout\": raw water again",
         [](OrderSelection& x) { x.tickAll(0); },
         {QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F23"), QStringLiteral("P1314U162F23")}, {}},
        {"31 stays 31", [](OrderSelection& x) { x.tickAll(2); },
         {QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F23"), QStringLiteral("P1314U162F23")},
         {QStringLiteral("P1305U302F31")}},
        {"1314 filtered, then the last order", [](OrderSelection& x) {
             x.setFiltered(0, 2, true);
             x.sameAsLast(0);
         },
         {QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F23")}, {QStringLiteral("P1305U302F31")}},
        {"\"Décocher tout\"", [](OrderSelection& x) { x.tickNone(0); }, {}, {QStringLiteral("P1305U302F31")}},
    };
    // Each step also checks that the outflow page (index 1) stays unticked, which is how "leaves
    // the others" is proved.
    for (const auto& step : steps) {
        step.act(s);
        EXPECT_EQ(s.tickedItems(0), step.inflow) << step.what;
        EXPECT_EQ(s.tickedItems(2), step.sludge) << step.what;
        EXPECT_TRUE(s.tickedItems(1).isEmpty()) << step.what;
    }
    EXPECT_EQ(s.points[0].parameters[2].item.fraction, QStringLiteral("23"));
    EXPECT_FALSE(s.points[0].parameters[2].filtered);

    // A plant with no laboratory parameters gives no points, while an unknown plant code gives an
    // empty plant name.
    EXPECT_TRUE(OrderSelection::load(c(), kBarePlant).points.isEmpty());
    EXPECT_TRUE(OrderSelection::load(c(), QStringLiteral("nowhere")).plantName.isEmpty());
}

TEST_F(OrderTest, TheWizardsListsAndChecks)
{
    QStringList plants;
    for (const WizardEntry& e : wizardPlants(c()))
        plants << e.code + QLatin1Char('|') + e.name;
    EXPECT_EQ(plants, (QStringList{kPlant + QStringLiteral("|Station de Fargue & Clos"),
                                   kBarePlant + QStringLiteral("|Station sans laboratoire")}));
    QStringList labs;
    for (const WizardEntry& e : wizardLaboratories(c(), kPlant))
        labs << e.code + QLatin1Char('|') + e.name;
    EXPECT_EQ(labs, (QStringList{QStringLiteral("2|Laboratoire <Départemental> de la Gironde"),
                                 QStringLiteral("3|Laboratoire sans code")}));
    // After the plant names laboratory 2 as its second laboratory, the list holds one entry.
    c().exec(QStringLiteral("UPDATE T_STEP SET S_CODE_LABO2 = 2 WHERE S_ID = :S"), {{QStringLiteral("S"), kPlant}});
    EXPECT_EQ(wizardLaboratories(c(), kPlant).size(), 1) << "a laboratory named twice is listed once";
    EXPECT_TRUE(wizardLaboratories(c(), kBarePlant).isEmpty());

    const QString signature = QStringLiteral(
        "La signature du poste de travail n'est pas définie (ou bien n'a pas de code SANDRE ou SIRET) !");
    const QString laboratory =
        QStringLiteral("Les codes SANDRE ou SIRET de ce laboratoire ne sont pas définis correctement !");
    const QString points = QStringLiteral(
        "Il n'y a aucun paramétre à mesurer en laboratoire dans les points physique de cette station d'épuration !");
    // Each case's SQL runs before its check and is never undone, so later cases see the changes of
    // earlier ones; the last case deletes the configuration, so it must stay last.
    const struct {
        const char* what;
        const char* sql;
        QString plant;
        int laboratory;
        // An empty optional means the order is accepted; otherwise the exact French message
        // expected.
        std::optional<QString> refusal;
    } cases[] = {
        {"in order", "", kPlant, kLaboratory, std::nullopt},
        {"the sender by a blank SANDRE code and a SIRET", "UPDATE L_INTERVENANT SET CODE_SAND = '  ' WHERE CODE_INTERVENANT = 1",
         kPlant, kLaboratory, std::nullopt},
        {"a laboratory with neither code", "", kPlant, kNamelessLaboratory, laboratory},
        {"an unknown laboratory", "", kPlant, 99, laboratory},
        {"no laboratory parameter at a physical point", "", kBarePlant, kLaboratory, points},
        {"only in-situ parameters", "UPDATE L_PARAM_AS SET INSITUANALYSE = '1'", kPlant, kLaboratory, points},
        {"a sender without codes, checked first",
         "UPDATE L_INTERVENANT SET CODE_SAND = NULL, CODE_SIRET = ' ' WHERE CODE_INTERVENANT = 1", kBarePlant,
         kNamelessLaboratory, signature},
        {"no signature", "DELETE FROM T_CONFIGURATION", kPlant, kLaboratory, signature},
    };
    // The sender-without-codes case pairs a bare plant and a nameless laboratory yet expects the
    // signature message, which shows the signature check comes before the other two.
    for (const auto& k : cases) {
        // An empty SQL string means the case needs no change to the database.
        if (*k.sql)
            c().exec(QString::fromUtf8(k.sql));
        EXPECT_EQ(orderRefusal(c(), k.plant, k.laboratory), k.refusal) << k.what;
    }
}

// The golden order: the laboratory is the sender itself (one Intervenant);
// the inflow and the outflow share the stored group 2; the sludge gets the
// new group 10, written before 2; names and the point code "A&B" escaped.
TEST_F(OrderTest, GoldenOrderAndItsArchive)
{
    // Groups 1 to 9 are stored first and group 2 gets exactly the pair's value, so inflow and
    // outflow reuse 2 and the sludge's new group takes the next code, 10.
    exec(QStringLiteral("INSERT INTO T_GROUPE (CODE_GRP,VALEUR_GRP) SELECT G,'P9' || G FROM generate_series(1,9) G;"
                        "UPDATE T_GROUPE SET VALEUR_GRP = 'P1313U162F23,P1314U162F23' WHERE CODE_GRP = 2;"));
    // The name carries the clock's date (20240315) and its counter (42), as given by clock().
    const QString name = QStringLiteral("Commande_20240315_033000000001_42");
    // Files of the same name are replaced.
    writeFile(QStringLiteral("commandes/") + name + QStringLiteral(".xml"), "ancien");
    writeFile(QStringLiteral("commandes/") + name + QStringLiteral(".zip"), "ancien");

    QStringList progress;
    // The progress callback's counter strings are collected only to check that some progress was
    // reported.
    const OrderResult result = ExportXML(
        c(), request(kSender, {{kInflow, kPair.split(QLatin1Char(','))}, {kOutflow, kPair.split(QLatin1Char(','))},
                               {kSludge, {QStringLiteral("P1305U302F31")}}}),
        out, clock(), [&](const QString&, const QString& counter) { progress << counter; });
    ASSERT_TRUE(result.ordered);
    EXPECT_EQ(result.xml, out + name + QStringLiteral(".xml"));
    EXPECT_EQ(result.zip, out + name + QStringLiteral(".zip"));
    // The end says where the order and its archive are.
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Commande correctement terminée.\nFichier de commande : %1\n"
                                                             "Archive : %2")
                                                  .arg(out + name + QStringLiteral(".xml"), out + name + QStringLiteral(".zip"))});
    const QByteArray bytes = readBytes(result.xml);
    EXPECT_EQ(compareWithGolden(QStringLiteral("com_labo.xml"), bytes), QString());
    // The file begins with a UTF-8 byte order mark; the three bytes are skipped before the
    // line-ending check and before parsing at 295.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml"));
    EXPECT_TRUE(isCrLfUtf8(bytes.mid(3)));
    EXPECT_FALSE(progress.isEmpty());

    const sandretest::XmlReadBack doc(bytes.mid(3));
    ASSERT_TRUE(doc.wellFormed()) << doc.error().toStdString();
    EXPECT_EQ(doc.rootName(), QStringLiteral("COM_LABO"));
    EXPECT_EQ(doc.rootNamespace(), QStringLiteral("http://xml.sandre.eaufrance.fr/scenario/com_labo/1"));
    // Group definitions are listed with the new group 10 ahead of the reused group 2.
    EXPECT_EQ(doc.values(QStringLiteral("/s:COM_LABO/s:GroupeParametres/s:CdGroupeParametres")),
              (QStringList{QStringLiteral("10"), QStringLiteral("2")}));
    // A single Intervenant because the laboratory is the sender itself.
    EXPECT_EQ(doc.count(QStringLiteral("/s:COM_LABO/s:Intervenant")), 1);
    // Each sample code joins the sender's SIRET, the sampling date from request(), and the point
    // code, the outflow's "A&B" included.
    EXPECT_EQ(doc.values(QStringLiteral("//s:Prelevement/s:CdPrelevement")),
              (QStringList{kSenderSiret + QStringLiteral("_2024-03-20_033000000001_E1"),
                           kSenderSiret + QStringLiteral("_2024-03-20_033000000001_A&B"),
                           kSenderSiret + QStringLiteral("_2024-03-20_033000000001_S1")}));
    EXPECT_EQ(doc.values(QStringLiteral("//s:Echantillon/s:GroupeParametres/s:CdGroupeParametres")),
              (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("10")}));
    EXPECT_EQ(doc.values(QStringLiteral("/s:COM_LABO/s:StationPrelevement/s:LbStationPrelevement")),
              QStringList{kPlantName});

    // The archive must hold exactly one deflated entry named like the XML file, with the same
    // bytes as the file on disk.
    const zip::ZipReader archive(result.zip);
    ASSERT_EQ(archive.entries().size(), 1);
    EXPECT_EQ(archive.entries()[0].name, name + QStringLiteral(".xml"));
    EXPECT_TRUE(archive.entries()[0].deflated);
    EXPECT_EQ(archive.read(0), bytes);

    // Nine seeded groups plus the one drawn for the sludge make ten.
    EXPECT_EQ(groups().size(), 10);
    EXPECT_EQ(groups().last(), QStringLiteral("10|P1305U302F31"));
    // After the order, the parameters ordered at each point are flagged 'O' and the other listed
    // rows 'N'.
    EXPECT_EQ(flags(), (QStringList{QStringLiteral("101|1305|N"), QStringLiteral("101|1313|O"),
                                    QStringLiteral("101|1314|O"), QStringLiteral("101|1552|N"),
                                    QStringLiteral("102|1305|N"), QStringLiteral("102|1313|O"),
                                    QStringLiteral("102|1314|O"), QStringLiteral("102|1388|N"),
                                    QStringLiteral("103|1305|O"), QStringLiteral("104|1313|N")}));
}

TEST_F(OrderTest, GroupsAreDrawnOnceAndReused)
{
    // Only the inflow has a ticked item; the other two tabs are present but empty.
    const QList<OrderTab> tabs{{kInflow, {QStringLiteral("P1313U162F23")}}, {kOutflow, {}}, {kSludge, {}}};
    const OrderResult first = ExportXML(c(), request(kLaboratory, tabs), out, clock());
    // With no stored group, the first one drawn gets code 1.
    EXPECT_EQ(groups(), QStringList{QStringLiteral("1|P1313U162F23")});
    const sandretest::XmlReadBack doc(readBytes(first.xml).mid(3));
    // The group label ends with "G" and the code padded to four digits: code 1 gives "G0001", and
    // code 12345 at 349 gives "G12345" with no truncation.
    EXPECT_EQ(doc.values(QStringLiteral("//s:LbGroupeParametres")), QStringList{QStringLiteral("VANTOREL21330063500017G0001")});
    // A laboratory of its own: two Intervenant, the laboratory named by its
    // trimmed SANDRE code, its mnemonic in the name (the "/" replaced).
    EXPECT_EQ(doc.count(QStringLiteral("/s:COM_LABO/s:Intervenant")), 2);
    EXPECT_EQ(doc.values(QStringLiteral("/s:COM_LABO/s:Scenario/s:Destinataire/s:CdIntervenant")),
              QStringList{QStringLiteral("LAB33")});
    EXPECT_EQ(QFileInfo(first.xml).fileName(), QStringLiteral("Commande_LABO DÉP_33_20240315_033000000001_42.xml"));
    EXPECT_EQ(doc.values(QStringLiteral("/s:COM_LABO/s:Intervenant/s:NomIntervenant")),
              (QStringList{QStringLiteral("Syndicat des Eaux & Rivières"),
                           QStringLiteral("Laboratoire <Départemental> de la Gironde")}));
    EXPECT_EQ(doc.values(QStringLiteral("//s:Demande/s:Prelevement/s:FinalitePrel")), QStringList{QStringLiteral("AS")});

    // A later order (16 March, counter 43) with the same item finds the stored group by its value
    // and draws no new one.
    ExportXML(c(), request(kLaboratory, tabs), out, {QDate(2024, 3, 16), 43});
    EXPECT_EQ(groups(), QStringList{QStringLiteral("1|P1313U162F23")}) << "the stored group is reused";
    // Storing code 12344 makes the next drawn code 12345, the largest stored code plus one.
    c().exec(QStringLiteral("INSERT INTO T_GROUPE (CODE_GRP,VALEUR_GRP) VALUES (12344,'x')"));
    const OrderResult big = ExportXML(c(), request(kLaboratory, {{kInflow, {QStringLiteral("P1305U162F23")}}}), out,
                                      {QDate(2024, 3, 17), 44});
    EXPECT_EQ(sandretest::XmlReadBack(readBytes(big.xml).mid(3)).values(QStringLiteral("//s:LbGroupeParametres")),
              QStringList{QStringLiteral("VANTOREL21330063500017G12345")});
}

TEST_F(OrderTest, NothingTickedClearsTheFlagsAndWritesNoFile)
{
    // Every tab is empty, so nothing is ordered.
    const OrderResult result = ExportXML(c(), request(kLaboratory, {{kInflow, {}}, {kOutflow, {}}, {kSludge, {}}}),
                                         out, clock());
    EXPECT_FALSE(result.ordered);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{QStringLiteral("Aucun paramètre n'a été sélectionné !")});
    // No XML or archive file is written, and no group is drawn.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(groups().isEmpty());
    // The points shown lose their flags, in-situ ones included; the
    // regulatory point, not shown, keeps its own.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT ETAT FROM J_PMO_PARAM WHERE CODE_PTM IN (101,102,103)")),
              QStringList{QStringLiteral("N")});
}

TEST_F(OrderTest, AFailedWriteChangesNothing)
{
    const QList<OrderTab> tabs{{kInflow, {QStringLiteral("P1314U162F23")}}, {kOutflow, {}}, {kSludge, {}}};
    // Flags are taken before any attempt so that each failure can be checked against them.
    const QStringList flagsBefore = flags();

    // A folder that does not exist.
    EXPECT_THROW(ExportXML(c(), request(kLaboratory, tabs), dir.filePath(QStringLiteral("absent/")), clock()),
                 FileError);
    EXPECT_EQ(flags(), flagsBefore);
    EXPECT_TRUE(groups().isEmpty());

    // A disk that fills up, with files of the same name already there.
    const QString name = QStringLiteral("Commande_LABO DÉP_33_20240315_033000000001_42");
    const QString xml = writeFile(QStringLiteral("commandes/") + name + QStringLiteral(".xml"), "ancien");
    const QString zip = writeFile(QStringLiteral("commandes/") + name + QStringLiteral(".zip"), "ancienne archive");
    {
        // The size limit holds only inside this block; once it ends, the export at 393 can write
        // in full.
        testsupport::FileSizeLimit full(200);
        EXPECT_ANY_THROW(ExportXML(c(), request(kLaboratory, tabs), out, clock()));
    }
    // The old files keep their bytes, so a failed export does not overwrite files already there.
    EXPECT_EQ(readBytes(xml), QByteArray("ancien"));
    EXPECT_EQ(readBytes(zip), QByteArray("ancienne archive"));
    EXPECT_EQ(flags(), flagsBefore);
    EXPECT_TRUE(groups().isEmpty());
    // No transaction is left open after the failure.
    EXPECT_FALSE(c().inTransaction());

    // Then it goes through.
    EXPECT_TRUE(ExportXML(c(), request(kLaboratory, tabs), out, clock()).ordered);
    EXPECT_EQ(groups(), QStringList{QStringLiteral("1|P1314U162F23")});
}
