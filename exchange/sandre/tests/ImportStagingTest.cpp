// The staging of fct_assain documents: the export's golden document and small
// documents written here, the nine staging tables compared row by row, the
// import log, the twins of each kind, the values that start afresh, the
// batches of 10,000 rows, hostile documents, and the guard of the tables.

#include "exchange/sandre/tests/ImportTestSupport.h"

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "platform/db/Transaction.h"
#include "platform/xml/Document.h"
#include "toolkit/core/TextFile.h"

#include <QFile>
#include <QRegularExpression>

using namespace quendal;
using namespace quendal::sandretest;

namespace {

// Adds nothing to the import database fixture. The tests rely on the shared helpers stage(),
// staged(), rows(), count(), prompts and the fragment builders plant(), point(), sample(),
// analyse() and fct().
class ImportStagingTest : public ImportDbTest {};

// A plant of every kind of content, with a name and a label holding an
// apostrophe.
QString richPlant()
{
    // Everything the staging reads appears once here, so the expected rows of the first test fill
    // every staging table but P_EVT_PTM. The apostrophes check that quotes reach the tables as
    // written.
    return ImportDbTest::plant(
        QStringLiteral("033000000009"),
        QStringLiteral(
            "<TypeOuvrageDepollution>4</TypeOuvrageDepollution>"
            "<NomOuvrageDepollution>Station de l'Isle</NomOuvrageDepollution>"
            "<Commune><CdCommune>33063</CdCommune><LbCommune>BORDEAUX</LbCommune></Commune>"
            "<MaitreDOuvrage><CdIntervenant schemeAgencyID=\"SIRET\">35600000000048</CdIntervenant>"
            "<NomIntervenant>Commune de l'Isle</NomIntervenant></MaitreDOuvrage>"
            "<Exploitant><CdIntervenant>EXPL01</CdIntervenant><NomIntervenant>Exploitant</NomIntervenant></Exploitant>"
            "<PointMesure><NumeroPointMesure>2</NumeroPointMesure><LbPointMesure>Entrée de l'Isle</LbPointMesure>"
            "<LocGlobalePointMesure>A2</LocGlobalePointMesure><ComPointMesure>Canal</ComPointMesure>"
            "<Prlvt><DatePrlvt>2023-03-06</DatePrlvt><HeurePrlvt>08:00:00</HeurePrlvt><DureePrlvt>24:00:00</DureePrlvt>"
            "<Preleveur><CdIntervenant schemeAgencyID=\"SIRET\">44306184100047</CdIntervenant>"
            "<NomIntervenant>Préleveur Ouest</NomIntervenant></Preleveur>"
            "<ConformitePrlvt>0</ConformitePrlvt><AccrePrlvt>2</AccrePrlvt><Support><CdSupport>3</CdSupport></Support>"
            "<Analyse><DateReceptionEchantillon>2023-03-07</DateReceptionEchantillon>"
            "<HeureReceptionEchantillon>09:15:00</HeureReceptionEchantillon><DateAnalyse>2023-03-08</DateAnalyse>"
            "<RsAnalyse>8.854</RsAnalyse><CdRemAnalyse>1</CdRemAnalyse><InSituAnalyse>0</InSituAnalyse>"
            "<StatutRsAnalyse>B</StatutRsAnalyse><QualRsAnalyse>1</QualRsAnalyse>"
            "<FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee></FractionAnalysee>"
            "<MethodeAna><CdMethode>123</CdMethode></MethodeAna><Parametre><CdParametre>1340</CdParametre></Parametre>"
            "<UniteMesure><CdUniteMesure>162</CdUniteMesure></UniteMesure>"
            "<Laboratoire><CdIntervenant schemeAgencyID=\"SANDRE\">LAB33</CdIntervenant>"
            "<NomIntervenant>Laboratoire Girondin</NomIntervenant></Laboratoire>"
            "<Producteur><CdIntervenant schemeAgencyID=\"SIRET\">35600000000048</CdIntervenant>"
            "<NomIntervenant>Producteur</NomIntervenant></Producteur>"
            "<FinaliteAnalyse>1</FinaliteAnalyse><LDAna>0,5</LDAna><AccreAna>1</AccreAna><AgreAna>0</AgreAna>"
            "<IncertAna>10</IncertAna><ComAna>Dilué</ComAna></Analyse>"
            "</Prlvt></PointMesure>"
            "<ValeurCaracteristiqueRejet><DateDebutPeriodeReference>2023-03-01</DateDebutPeriodeReference>"
            "<DateFinPeriodeReference>2023-03-31</DateFinPeriodeReference><PeriodeCalcul>1</PeriodeCalcul>"
            "<Parametre><CdParametre>1799</CdParametre></Parametre><Support><CdSupport>6</CdSupport></Support>"
            "<Destination><TypeOuvrageAval>U</TypeOuvrageAval></Destination>"
            "<ValeurCaracteristique>2500</ValeurCaracteristique></ValeurCaracteristiqueRejet>"
            "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-12-31</DateFinPeriodeReference>"
            "<PeriodeCalcul>365</PeriodeCalcul><Parametre><CdParametre>1098</CdParametre></Parametre>"
            "<Support><CdSupport>3</CdSupport></Support><Destination><TypeOuvrageAval>GOLF</TypeOuvrageAval>"
            "</Destination><ValeurCaracteristique>1200.5</ValeurCaracteristique></ValeurCaracteristiqueRejet>"
            "<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>2023-02-01</DateEvenOuvrageAssainissement>"
            "<TypeEvenOuvrageAssainissement>10</TypeEvenOuvrageAssainissement><Finalite>1</Finalite>"
            "<DsEvenOuvrageAssainissement>Panne</DsEvenOuvrageAssainissement></EvenOuvrageAssainissement>"
            "<CommentairesGlobaux><DateDebPeriode>2023-01-01</DateDebPeriode><DateFinPeriode>2023-01-31</DateFinPeriode>"
            "<Finalite>1</Finalite><Commentaires>Janvier</Commentaires></CommentairesGlobaux>"));
}

} // namespace

// Each table is compared as whole rows with '|' between fields. The expected rows keep ∅ apart
// from an empty field, so a NULL column and an empty text must not be confused. The same document
// is then staged as version 3 and with a prefixed namespace, and each must leave exactly the same
// tables.
TEST_F(ImportStagingTest, SmallDocumentStagedRowByRowInBothVersionsAndWithAPrefix)
{
    // The producer is named first: the owner of the same code is not staged
    // again for the plant, and the producer's name stays.
    const QMap<QString, QStringList> expected = {
        {QStringLiteral("P_INTERVENANT"),
         {QStringLiteral("35600000000048|Producteur|∅|∅|∅|∅|∅|∅|∅|033000000009|∅|∅|∅|SI"),
          QStringLiteral("44306184100047|Préleveur Ouest|∅|∅|∅|∅|∅|∅|∅|033000000009|∅|∅|∅|SI"),
          QStringLiteral("73282932000074|Syndicat de l'Isle||||||∅||EMT||||SI"),
          QStringLiteral("EXPL01|Exploitant|∅|∅|∅|∅|∅|∅|∅|033000000009|∅|∅|∅|SI"),
          QStringLiteral("LAB33|Laboratoire Girondin|∅|∅|∅|∅|∅|∅|∅|033000000009|∅|∅|∅|SA")}},
        // 8.854 of 1340 at the inlet: 2 in N ("168"); its detection limit
        // 0,5 divided and rounded too.
        {QStringLiteral("P_MESURES_STEP"),
         {QStringLiteral("2023-03-06 00:00:00|1340|2|1|2|033000000009|3|168|23|123|1|B|1|Dilué|2023-03-08 00:00:00|0|"
                         "LAB33|0.113|-1|-1|35600000000048|3|1|24:00:00|44306184100047|0|2|2023-03-07 09:15:00|0|10|"
                         "2023-03-06 08:00:00")}},
        {QStringLiteral("P_ODP_SCL"),
         {QStringLiteral("033000000009|3|4|Station de l'Isle|33063|EXPL01|35600000000048||")}},
        {QStringLiteral("P_PT_MESURE"), {QStringLiteral("2|033000000009|3|Canal|A2|Entrée de l'Isle")}},
        {QStringLiteral("P_COMMENTAIRE"),
         {QStringLiteral("033000000009|3|2023-01-01 00:00:00|2023-01-31 00:00:00|Janvier|1")}},
        {QStringLiteral("P_EVENEMENT"), {QStringLiteral("033000000009|3|2023-02-01 00:00:00|10|Panne|1")}},
        {QStringLiteral("P_EVT_PTM"), {}},
        // 2500 of dry matter: 2.5.
        {QStringLiteral("P_VLC"),
         {QStringLiteral("033000000009|000000000000|2|1799|2023-03-31 00:00:00|2.5|0|∅|∅|1|4|U")}},
        {QStringLiteral("P_REUT"), {QStringLiteral("033000000009|STEP|3|GOLF|2023|1200.5")}},
    };

    // Nothing is refused and nothing is asked, so the log and the prompts stay empty. The period
    // comes from the scenario.
    const Staging s = stage(fct(richPlant()));
    EXPECT_EQ(s.log, QStringList());
    EXPECT_EQ(s.version, QStringLiteral("Version du scénario 4 - Emetteur : 73282932000074 - Syndicat de l'Isle"));
    EXPECT_EQ(s.sender, QStringLiteral("Syndicat de l'Isle"));
    EXPECT_EQ(s.start, QDate(2023, 1, 1));
    EXPECT_EQ(s.end, QDate(2023, 12, 31));
    EXPECT_EQ(prompts.messages(), QStringList());
    // expected.value() gives an empty list for a table the map lacks. The table name is streamed
    // so a failing comparison names its table.
    for (const QString& table : sandre::stagingTables())
        EXPECT_EQ(staged(table), expected.value(table)) << table.toStdString();
    // Snapshot of all nine tables. The later stages must match it, which holds only if each stage
    // leaves no row of the one before.
    const QString v4 = stagedTables();

    // Version 3 reads alike.
    const Staging v3 = stage(fct(richPlant(), 3));
    EXPECT_EQ(v3.log, QStringList());
    EXPECT_EQ(v3.version, QStringLiteral("Version du scénario 3 - Emetteur : 73282932000074 - Syndicat de l'Isle"));
    EXPECT_EQ(stagedTables(), v4);

    // The namespace bound to a prefix reads alike; an element of another
    // namespace is no element of the document's.
    QString prefixed = QString::fromUtf8(fct(richPlant()));
    // Prefixes every element name, opening or closing: "<Scenario>" becomes "<fa:Scenario>" and
    // "</Scenario>" becomes "</fa:Scenario>". "<?xml" is left alone since '?' is no letter.
    prefixed.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")), QStringLiteral("<\\1fa:\\2"));
    // The default namespace becomes the fa prefix, so an unprefixed element is now in no namespace
    // at all.
    prefixed.replace(QStringLiteral("xmlns="), QStringLiteral("xmlns:fa="));
    // Right after the plant code come two more codes: one in urn:autre and one in no namespace.
    // The unchanged tables show that both are skipped.
    prefixed.replace(QStringLiteral("</fa:CdOuvrageDepollution>"),
                     QStringLiteral("</fa:CdOuvrageDepollution><o:CdOuvrageDepollution xmlns:o=\"urn:autre\">0330"
                                    "00000099</o:CdOuvrageDepollution><CdOuvrageDepollution>033000000098"
                                    "</CdOuvrageDepollution>"));
    // Stops here if the rewriting missed the root, since the comparisons below would then prove
    // nothing.
    ASSERT_TRUE(prefixed.contains(QStringLiteral("<fa:FctAssain xmlns:fa=")));
    const Staging p = stage(prefixed.toUtf8());
    EXPECT_EQ(p.log, QStringList());
    EXPECT_EQ(p.version, s.version);
    EXPECT_EQ(stagedTables(), v4);
}

// The golden export is staged and all tables are compared, as one text, with golden_v4_staged.txt.
TEST_F(ImportStagingTest, GoldenExportStagedRowByRow)
{
    const QString expectedPath = QStringLiteral(QUENDAL_SANDRE_IMPORT_DATA "/golden_v4_staged.txt");
    const Staging s = stage(readBytes(goldenPath(QStringLiteral("fct_assain_v4.xml"))));
    const QByteArray actual = stagedTables().toUtf8();
    // With QUENDAL_UPDATE_GOLDEN set, the expected file is rewritten from this run before the
    // comparison, which then passes.
    if (qEnvironmentVariableIsSet("QUENDAL_UPDATE_GOLDEN")) {
        QFile f(expectedPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual);
    }
    EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(readBytes(expectedPath)));

    // Two samples of one day (the export writes no time): the second
    // analysis is a twin.
    EXPECT_EQ(s.log, QStringList{QStringLiteral("Valeur en doublon (Date : 10/03/2023, Ouvrage : 033000000001, Point : 2, "
                                                "Paramètre : 1305, Finalité : 1, Fraction : 23, Valeur : 30).")});
    // The sender's '&' and "<2>" come back as plain text in both the version line and the sender.
    EXPECT_EQ(s.version, QStringLiteral("Version du scénario 4 - Emetteur : 73282932000074 - Syndicat des Eaux & Boues <2>"));
    EXPECT_EQ(s.sender, QStringLiteral("Syndicat des Eaux & Boues <2>"));
    EXPECT_EQ(s.start, QDate(2023, 1, 1));
    EXPECT_EQ(s.end, QDate(2023, 12, 31));
    // The plant written without commune.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{QStringLiteral("La commune 00000 n'existe pas, elle sera remplacée par '00000'")});
}

// Each kind has its own key, and the log line of a twin names the fields it is known by. Twin
// analyses, points and events are logged. Twin characteristic values are dropped silently, and
// comments are never twins.
TEST_F(ImportStagingTest, TwinsOfEachKindKeepTheFirst)
{
    // %1 is the laboratory's name, so its two uses differ only there.
    const QString lab = QStringLiteral(
        "<Laboratoire><CdIntervenant schemeAgencyID=\"SANDRE\">LAB33</CdIntervenant>"
        "<NomIntervenant>Laboratoire %1</NomIntervenant></Laboratoire>");
    // The arguments follow the placeholder numbers: parameter, end date, amount, support,
    // downstream type.
    const auto value = [](const QString& param, const QString& day, const QString& amount, const QString& support,
                          const QString& type) {
        return QStringLiteral("<ValeurCaracteristiqueRejet><DateFinPeriodeReference>%2</DateFinPeriodeReference>"
                              "<PeriodeCalcul>1</PeriodeCalcul><Parametre><CdParametre>%1</CdParametre></Parametre>"
                              "<Support><CdSupport>%4</CdSupport></Support><Destination><TypeOuvrageAval>%5"
                              "</TypeOuvrageAval></Destination><ValeurCaracteristique>%3</ValeurCaracteristique>"
                              "</ValeurCaracteristiqueRejet>")
            .arg(param, day, amount, support, type);
    };
    const QString event = QStringLiteral(
        "<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>2023-02-01</DateEvenOuvrageAssainissement>"
        "<TypeEvenOuvrageAssainissement>10</TypeEvenOuvrageAssainissement><Finalite>1</Finalite>"
        "<DsEvenOuvrageAssainissement>%1</DsEvenOuvrageAssainissement></EvenOuvrageAssainissement>");
    const QString comment = QStringLiteral(
        "<CommentairesGlobaux><DateDebPeriode>2023-01-01</DateDebPeriode><DateFinPeriode>2023-01-31</DateFinPeriode>"
        "<Finalite>1</Finalite><Commentaires>Même texte</Commentaires></CommentairesGlobaux>");
    // The owner and the operator share the code ORG1. The second point repeats the first's number
    // with another location. The replace acts on the fourth analysis alone, moving it to fraction
    // 3, so the 1313 pair are no twins while the 1305 pair are.
    const QString body = plant(
        QStringLiteral("033000000010"),
        QStringLiteral("<NomOuvrageDepollution>Jumeaux</NomOuvrageDepollution>"
                       "<MaitreDOuvrage><CdIntervenant>ORG1</CdIntervenant><NomIntervenant>Propriétaire</NomIntervenant>"
                       "</MaitreDOuvrage>"
                       "<Exploitant><CdIntervenant>ORG1</CdIntervenant><NomIntervenant>Exploitant</NomIntervenant>"
                       "</Exploitant>")
            + point(QStringLiteral("1"), QStringLiteral("A2"),
                    sample(QStringLiteral("2023-03-01"),
                           analyse(QStringLiteral("1305"), QStringLiteral("10"))
                               + analyse(QStringLiteral("1305"), QStringLiteral("11,5"))
                               + analyse(QStringLiteral("1313"), QStringLiteral("25"), QStringLiteral("175"), lab.arg(1))
                               + analyse(QStringLiteral("1313"), QStringLiteral("26"), QStringLiteral("175"),
                                         lab.arg(2) + QStringLiteral("<LDAna>1</LDAna>")).replace(
                                   QStringLiteral("<CdFractionAnalysee>23"), QStringLiteral("<CdFractionAnalysee>3"))))
            + point(QStringLiteral("1"), QStringLiteral("A3"),
                    sample(QStringLiteral("2023-03-02"), analyse(QStringLiteral("1305"), QStringLiteral("12"))))
            + value(QStringLiteral("1799"), QStringLiteral("2023-03-31"), QStringLiteral("2000"), QStringLiteral("6"),
                    QStringLiteral("U"))
            + value(QStringLiteral("1799"), QStringLiteral("2023-03-31"), QStringLiteral("3000"), QStringLiteral("6"),
                    QStringLiteral("U"))
            + value(QStringLiteral("1098"), QStringLiteral("2023-06-30"), QStringLiteral("100"), QStringLiteral("3"),
                    QStringLiteral("AGRI"))
            + value(QStringLiteral("1098"), QStringLiteral("2023-12-31"), QStringLiteral("200"), QStringLiteral("3"),
                    QStringLiteral("AGRI"))
            + event.arg(QStringLiteral("Première")) + event.arg(QStringLiteral("Seconde")) + comment + comment);
    // Three lines in reading order. The second value of 1799 for 31 March and the second 2023
    // reuse are dropped without a line.
    const Staging s = stage(fct(body));
    EXPECT_EQ(s.log, (QStringList{
                         QStringLiteral("Valeur en doublon (Date : 01/03/2023, Ouvrage : 033000000010, Point : 1, "
                                        "Paramètre : 1305, Finalité : 1, Fraction : 23, Valeur : 11,5)."),
                         QStringLiteral("Point de mesure en doublon (Ouvrage : 033000000010, Point : 1, Localisation : A3)."),
                         QStringLiteral("Evénement en doublon (Ouvrage : 033000000010, Date : 01/02/2023, Finalité : 1)."),
                     }));
    // The operator's row only, with its name; the laboratory once, with the
    // name it first came with.
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_ORG,NOM,TYPE_CODE FROM P_INTERVENANT WHERE S_ID <> 'EMT' ORDER BY 1")),
              (QStringList{QStringLiteral("LAB33|Laboratoire 1|SA"), QStringLiteral("ORG1|Exploitant|SI")}));
    // The analyses of the twin point are its point's.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE,CODE_PARAM,F_ANALYSEE,VALEUR,LABORATOIRE FROM P_MESURES_STEP "
                                  "ORDER BY 1,2,3")),
              (QStringList{QStringLiteral("2023-03-01 00:00:00|1305|23|10|"),
                           QStringLiteral("2023-03-01 00:00:00|1313|23|25|LAB33"),
                           QStringLiteral("2023-03-01 00:00:00|1313|3|26|LAB33"),
                           QStringLiteral("2023-03-02 00:00:00|1305|23|12|")}));
    // One point row, with the first element's location A2. The twin's A3 is lost, while its
    // analysis stays.
    EXPECT_EQ(staged(QStringLiteral("P_PT_MESURE")), QStringList{QStringLiteral("1|033000000010|3|∅|A2|")});
    // The first value of a key, silently.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM,DATE_DEBUT,VAL_CARACT FROM P_VLC")),
              QStringList{QStringLiteral("1799|2023-03-31 00:00:00|2")});
    // 100 of 30 June stays and 200 of 31 December goes: both fall in 2023, the year stored in
    // ANNEE.
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_REUT,ANNEE,VALEUR_REUT FROM P_REUT")),
              QStringList{QStringLiteral("AGRI|2023|100")});
    // The event read first keeps its description.
    EXPECT_EQ(rows(QStringLiteral("SELECT COM_EV FROM P_EVENEMENT")), QStringList{QStringLiteral("Première")});
    // Comments have no key: both are staged.
    EXPECT_EQ(staged(QStringLiteral("P_COMMENTAIRE")),
              (QStringList{QStringLiteral("033000000010|3|2023-01-01 00:00:00|2023-01-31 00:00:00|Même texte|1"),
                           QStringLiteral("033000000010|3|2023-01-01 00:00:00|2023-01-31 00:00:00|Même texte|1")}));
}

// The same plant element twice, differing only in the analysis result put in for %1 (10, then 20).
// The analysis is caught as a twin while reading. The other rows of the second element reach the
// tables, and their keys turn them away.
TEST_F(ImportStagingTest, RepeatedPlantElementMeetsTheKeysOfTheTables)
{
    const QString element = plant(
        QStringLiteral("033000000011"),
        QStringLiteral("<NomOuvrageDepollution>Deux fois</NomOuvrageDepollution>"
                       "<MaitreDOuvrage><CdIntervenant>ORG1</CdIntervenant><NomIntervenant>Maître</NomIntervenant>"
                       "</MaitreDOuvrage>")
            + point(QStringLiteral("1"), QStringLiteral("A2"),
                    sample(QStringLiteral("2023-03-01"), analyse(QStringLiteral("1305"), QStringLiteral("%1")))));
    // Four lines: the analysis twin, then one refusal for each of three tables.
    const Staging s = stage(fct(element.arg(10) + element.arg(20)));
    // Checked before the log is indexed below, with the whole log printed on failure.
    ASSERT_EQ(s.log.size(), 4) << s.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(s.log[0], QStringLiteral("Valeur en doublon (Date : 01/03/2023, Ouvrage : 033000000011, Point : 1, "
                                       "Paramètre : 1305, Finalité : 1, Fraction : 23, Valeur : 20)."));
    // Rows of the first element are no longer pending: the tables refuse
    // the second element's, one line each with the server's reason.
    const struct {
        int line;
        const char* start;
        const char* key;
    } refusals[] = {
        {1, "Doublon dans la table P_INTERVENANT (", "pk_p_intervenant"},
        {2, "Doublon dans la table P_PT_MESURE (", "pk_p_pt_mesure"},
        {3, "Erreur dans la table P_ODP_SCL (", "pk_p_odp_scl"},
    };
    for (const auto& r : refusals) {
        EXPECT_TRUE(s.log[r.line].startsWith(QString::fromUtf8(r.start))) << s.log[r.line].toStdString();
        EXPECT_TRUE(s.log[r.line].contains(QLatin1String(r.key))) << s.log[r.line].toStdString();
    }
    // Only the first element's rows remain: value 10, one point, one plant and the master's name.
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM P_MESURES_STEP")), QStringList{QStringLiteral("10")});
    EXPECT_EQ(count(QStringLiteral("P_PT_MESURE")), 1);
    EXPECT_EQ(count(QStringLiteral("P_ODP_SCL")), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_ORG,NOM FROM P_INTERVENANT WHERE S_ID <> 'EMT'")),
              QStringList{QStringLiteral("ORG1|Maître")});
}

// A commune code not in L_COMMUNES is staged as "00000". The box that says so appears only outside
// folder mode, and never for a known code or a missing Commune element.
TEST_F(ImportStagingTest, UnknownCommuneBecomesZerosAndIsToldInFileModeOnly)
{
    // Makes "00000" a known commune, so the zeros case raises no box.
    exec(QStringLiteral("INSERT INTO L_COMMUNES (NUMERO, NOMCOM) VALUES ('00000', 'INCONNUE')"));
    struct Case {
        const char* what;
        const char* commune; // the element Commune, or nothing
        const char* staged;
        const char* told;    // the code the box names, or none
    };
    const Case cases[] = {
        {"known", "<Commune><CdCommune>33063</CdCommune></Commune>", "33063", nullptr},
        {"unknown", "<Commune><CdCommune>99999</CdCommune><LbCommune>X</LbCommune></Commune>", "00000", "99999"},
        {"empty code", "<Commune><CdCommune></CdCommune></Commune>", "00000", ""},
        {"no commune", "", "00000", nullptr}, // "00000" is listed here
        {"zeros", "<Commune><CdCommune>00000</CdCommune></Commune>", "00000", nullptr},
    };
    // Each case in file mode, then folder mode. The prompts are cleared so each run counts only
    // its own box.
    for (const Case& c : cases) {
        for (const bool folderMode : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (folderMode ? " (folder)" : " (file)"));
            prompts.clear();
            const Staging s = stage(fct(plant(QStringLiteral("033000000012"), QString::fromUtf8(c.commune))), folderMode);
            EXPECT_EQ(rows(QStringLiteral("SELECT S_C_INSEE FROM P_ODP_SCL")), QStringList{QString::fromLatin1(c.staged)});
            QStringList told;
            // A box only for a told code in file mode. The empty code is told with nothing between
            // "commune" and "n'existe".
            if (c.told && !folderMode)
                told << QStringLiteral("La commune %1 n'existe pas, elle sera remplacée par '00000'").arg(QLatin1String(c.told));
            EXPECT_EQ(prompts.messages(ui::MessageKind::Information), told);
            EXPECT_EQ(s.log, QStringList()); // the check is not logged
        }
    }
}

// The box about a commune is held by the run and shown only when releaseMessages() is called after
// the staging transaction has ended.
TEST_F(ImportStagingTest, CommuneBoxWaitsForTheEndOfTheTransaction)
{
    // Arguments: connection, chosen file, folder mode (off, so boxes are shown), log folder.
    sandre::ImportRun run(c(), dir.filePath(QStringLiteral("Essai.xml")), false, dir.path());
    const xml::Document doc = xml::Document::fromMemory(
        fct(plant(QStringLiteral("033000000013"), QStringLiteral("<Commune><CdCommune>99999</CdCommune></Commune>"))));
    bool inTransaction = false;
    // At the moment a box is shown, records whether the connection is inside a transaction.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { inTransaction = c().inTransaction(); };
    {
        // Guard first, then the transaction inside which the tables are emptied and the document
        // is read.
        sandre::StagingGuard guard(c());
        db::Transaction t(c());
        sandre::emptyStagingTables(c(), guard);
        sandre::ReadDocument(run, doc);
        // Reading has queued the box but shown nothing yet.
        EXPECT_EQ(prompts.messages(), QStringList());
        t.commit();
    }
    // The transaction was committed and ended with the block, so the box released here is shown
    // outside it.
    run.releaseMessages();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{QStringLiteral("La commune 99999 n'existe pas, elle sera remplacée par '00000'")});
    EXPECT_FALSE(inTransaction);
    EXPECT_EQ(count(QStringLiteral("P_ODP_SCL")), 1);
}

// The scenario's dates, version and sender. The sender's row goes to P_INTERVENANT under S_ID
// 'EMT'.
TEST_F(ImportStagingTest, ScenarioSenderPeriodAndVersion)
{
    const auto document = [](const QString& scenarios) {
        return QStringLiteral("<FctAssain xmlns=\"http://xml.sandre.eaufrance.fr/scenario/fct_assain/4\">%1</FctAssain>")
            .arg(scenarios)
            .toUtf8();
    };
    struct Case {
        const char* what;
        const char* scenarios;
        std::optional<QDate> start, end;
        const char* version;
        QStringList emitters; // NUMERO_ORG|NOM|SERVICE|CONTACT|EMAIL|TYPE_CODE
        int refusals;
    };
    // TYPE_CODE follows the scheme: SANDRE gives SA, no scheme gives SI, and no code gives none.
    // An impossible date such as 30 February leaves its bound unset. Even without a sender, one
    // empty row is staged. With two scenarios, the second's dates replace the first's, its absent
    // start included. The second's sender names the version, and its row is refused because the
    // first already took code S1.
    const Case cases[] = {
        {"a whole sender",
         "<Scenario><VersionScenario>4</VersionScenario><DateDebutReference>2023-01-01</DateDebutReference>"
         "<DateFinReference>2023-06-30</DateFinReference><Emetteur><CdIntervenant schemeAgencyID=\"SANDRE\">S1"
         "</CdIntervenant><NomIntervenant>Émetteur</NomIntervenant><Service><NomService>Eau</NomService></Service>"
         "<Contact><NomContact>Jeanne</NomContact><MelContact>j@x.fr</MelContact></Contact></Emetteur></Scenario>",
         QDate(2023, 1, 1), QDate(2023, 6, 30), "Version du scénario 4 - Emetteur : S1 - Émetteur",
         {QStringLiteral("S1|Émetteur|Eau|Jeanne|j@x.fr|SA")}, 0},
        {"a code without scheme, a date that is none",
         "<Scenario><VersionScenario>3</VersionScenario><DateDebutReference>2023-02-30</DateDebutReference>"
         "<Emetteur><CdIntervenant>73282932000074</CdIntervenant><NomIntervenant>N</NomIntervenant></Emetteur>"
         "</Scenario>",
         std::nullopt, std::nullopt, "Version du scénario 3 - Emetteur : 73282932000074 - N",
         {QStringLiteral("73282932000074|N||||SI")}, 0},
        {"a sender without code", "<Scenario><Emetteur><NomIntervenant>N</NomIntervenant></Emetteur></Scenario>",
         std::nullopt, std::nullopt, "Version du scénario  - Emetteur :  - N", {QStringLiteral("|N||||")}, 0},
        {"no sender", "<Scenario><VersionScenario>4</VersionScenario></Scenario>", std::nullopt, std::nullopt,
         "Version du scénario 4 - Emetteur :  - ", {QStringLiteral("|||||")}, 0},
        {"a second scenario: its dates, its sender's row refused",
         "<Scenario><DateDebutReference>2023-01-01</DateDebutReference><Emetteur><CdIntervenant>S1</CdIntervenant>"
         "<NomIntervenant>Premier</NomIntervenant></Emetteur></Scenario>"
         "<Scenario><DateFinReference>2023-12-31</DateFinReference><Emetteur><CdIntervenant>S1</CdIntervenant>"
         "<NomIntervenant>Second</NomIntervenant></Emetteur></Scenario>",
         std::nullopt, QDate(2023, 12, 31), "Version du scénario  - Emetteur : S1 - Second",
         {QStringLiteral("S1|Premier||||SI")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scenario alone forms the document, with no plant.
        const Staging s = stage(document(QString::fromUtf8(c.scenarios)));
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.end, c.end);
        EXPECT_EQ(s.version, QString::fromUtf8(c.version));
        EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_ORG,NOM,SERVICE,CONTACT,EMAIL,TYPE_CODE FROM P_INTERVENANT "
                                      "WHERE S_ID = 'EMT'")),
                  c.emitters);
        // Checked before log[0] is read, so a case without refusal reads nothing.
        ASSERT_EQ(s.log.size(), c.refusals);
        if (c.refusals) {
            EXPECT_TRUE(s.log[0].startsWith(QStringLiteral("Doublon dans la table P_INTERVENANT ("))) << s.log[0].toStdString();
        }
    }
}

// An event of type exactly "5" becomes a comment whose start and end are the event's day, with a
// log line each. "50" and " 5" stay events. An impossible date drops its event with a line.
TEST_F(ImportStagingTest, InformationEventsBecomeCommentsOfTheirDay)
{
    // The description element is written only when text is given, so the event of 3 April has none
    // and its comment text is ∅.
    const auto event = [](const char* day, const char* type, const char* text) {
        QString e = QStringLiteral("<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>%1"
                                   "</DateEvenOuvrageAssainissement><TypeEvenOuvrageAssainissement>%2"
                                   "</TypeEvenOuvrageAssainissement><Finalite>1</Finalite>")
                        .arg(QLatin1String(day), QLatin1String(type));
        if (text)
            e += QStringLiteral("<DsEvenOuvrageAssainissement>%1</DsEvenOuvrageAssainissement>").arg(QString::fromUtf8(text));
        return e + QStringLiteral("</EvenOuvrageAssainissement>");
    };
    const Staging s = stage(fct(plant(QStringLiteral("033000000014"),
                                      event("2023-04-02", "5", "Visite du préfet") + event("2023-04-03", "5", nullptr)
                                          + event("2023-04-02", "50", "Cinquante") + event("2023-04-02", " 5", "Blanc")
                                          + event("2023-02-30", "10", "Jamais"))));
    EXPECT_EQ(s.log, (QStringList{
                         QStringLiteral("Evénement de type 5 (Information) importé comme commentaire (Ouvrage "
                                        "033000000014,Date : 02/04/2023,Finalité : 1)"),
                         QStringLiteral("Evénement de type 5 (Information) importé comme commentaire (Ouvrage "
                                        "033000000014,Date : 03/04/2023,Finalité : 1)"),
                         QStringLiteral("Date illisible (2023-02-30) : donnée ignorée (Ouvrage : 033000000014, "
                                        "Evénement de type 10)."),
                     }));
    EXPECT_EQ(staged(QStringLiteral("P_COMMENTAIRE")),
              (QStringList{QStringLiteral("033000000014|3|2023-04-02 00:00:00|2023-04-02 00:00:00|Visite du préfet|1"),
                           QStringLiteral("033000000014|3|2023-04-03 00:00:00|2023-04-03 00:00:00|∅|1")}));
    // " 5" is staged as read, leading blank kept.
    EXPECT_EQ(staged(QStringLiteral("P_EVENEMENT")),
              (QStringList{QStringLiteral("033000000014|3|2023-04-02 00:00:00| 5|Blanc|1"),
                           QStringLiteral("033000000014|3|2023-04-02 00:00:00|50|Cinquante|1")}));
}

// Each point, sample, value, event and comment starts from empty fields, so no optional field
// carries over from the one read before it.
TEST_F(ImportStagingTest, EveryPointSampleValueEventAndCommentStartsAfresh)
{
    // Sampling fields given in the first sample only.
    const QString campaign = QStringLiteral(
        "<HeurePrlvt>09:30:00</HeurePrlvt><DureePrlvt>24:00:00</DureePrlvt>"
        "<Preleveur><CdIntervenant>PREL1</CdIntervenant><NomIntervenant>Préleveur</NomIntervenant></Preleveur>"
        "<ConformitePrlvt>0</ConformitePrlvt><AccrePrlvt>0</AccrePrlvt>");
    // The third sample is dated 30 February and cannot be read. The second value has no date. The
    // third has neither parameter nor destination.
    const QString body = plant(
        QStringLiteral("033000000015"),
        point(QStringLiteral("1"), QStringLiteral("A2"),
              sample(QStringLiteral("2023-05-01"),
                     analyse(QStringLiteral("1388"), QStringLiteral("0.05"), QStringLiteral("133"),
                             QStringLiteral("<DateAnalyse>1949-12-31</DateAnalyse>"))
                         .replace(QStringLiteral("<FinaliteAnalyse>1"), QStringLiteral("<FinaliteAnalyse>11")),
                     campaign)
                  + sample(QStringLiteral("2023-05-02"), analyse(QStringLiteral("1305"), QStringLiteral("12")))
                  + sample(QStringLiteral("2023-02-30"), analyse(QStringLiteral("1305"), QStringLiteral("13"))),
              QStringLiteral("<ComPointMesure>Avec commentaire</ComPointMesure>"))
            + point(QStringLiteral("2"), QStringLiteral("A3"), QString())
            + QStringLiteral(
                "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-03-31</DateFinPeriodeReference>"
                "<PeriodeCalcul>1</PeriodeCalcul><Parametre><CdParametre>1099</CdParametre></Parametre>"
                "<Support><CdSupport>10</CdSupport></Support><Destination><TypeOuvrageAval>I</TypeOuvrageAval>"
                "<CdOuvrageAval>INC0010000000099</CdOuvrageAval></Destination>"
                "<ValeurCaracteristique>1500</ValeurCaracteristique></ValeurCaracteristiqueRejet>"
                "<ValeurCaracteristiqueRejet><Parametre><CdParametre>1099</CdParametre></Parametre>"
                "<Support><CdSupport>10</CdSupport></Support><ValeurCaracteristique>7</ValeurCaracteristique>"
                "</ValeurCaracteristiqueRejet>"
                "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-04-30</DateFinPeriodeReference>"
                "<Support><CdSupport>6</CdSupport></Support><ValeurCaracteristique>8</ValeurCaracteristique>"
                "</ValeurCaracteristiqueRejet>"
                "<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>2023-02-01</DateEvenOuvrageAssainissement>"
                "<TypeEvenOuvrageAssainissement>10</TypeEvenOuvrageAssainissement><Finalite>11</Finalite>"
                "<DsEvenOuvrageAssainissement>Panne</DsEvenOuvrageAssainissement></EvenOuvrageAssainissement>"
                "<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>2023-02-02</DateEvenOuvrageAssainissement>"
                "<TypeEvenOuvrageAssainissement>11</TypeEvenOuvrageAssainissement></EvenOuvrageAssainissement>"
                "<CommentairesGlobaux><Commentaires>Sans période</Commentaires></CommentairesGlobaux>"));
    // The first value's downstream code INC0010000000099 is staged cut to 12 characters,
    // INC001000000. Its 1500 becomes 1.5, as 2500 became 2.5 for the rich plant. Support 6 and
    // support 10 stage nature 2 and 3.
    const Staging s = stage(fct(body));
    // Only the unreadable sample date and the undated value are logged; the value without
    // parameter is staged silently.
    EXPECT_EQ(s.log, (QStringList{
                         QStringLiteral("Date illisible (2023-02-30) : donnée ignorée (Ouvrage : 033000000015, Point : 1, "
                                        "Paramètre : 1305)."),
                         QStringLiteral("Date illisible () : donnée ignorée (Ouvrage : 033000000015, Valeur "
                                        "caractéristique, Paramètre : 1099)."),
                     }));
    // The sample of the campaign keeps its time, duration, sampler,
    // conformity and accreditation; the next one has its own. An analysis
    // dated before 1950 has no date-time of analysis.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE,FINALITE,DHPRLVT,DUREEPRLVT,PRELEVEUR,CONFORMPRLVT,ACCREPRLVT,"
                                  "DHANALYSE,LQANA FROM P_MESURES_STEP ORDER BY 1")),
              (QStringList{QStringLiteral("2023-05-01 00:00:00|11|2023-05-01 09:30:00|24:00:00|PREL1|0|0|∅|0.05"),
                           QStringLiteral("2023-05-02 00:00:00|1|2023-05-02 00:00:00|00:00:00|∅|1|1|∅|-1")}));
    // The point after one with a comment has none.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE,PMO_COMMENTAIRE FROM P_PT_MESURE ORDER BY 1")),
              (QStringList{QStringLiteral("1|Avec commentaire"), QStringLiteral("2|∅")}));
    // A value without date is not staged; one without destination goes to
    // none, without parameter to none either (the nature comes from its
    // support).
    EXPECT_EQ(staged(QStringLiteral("P_VLC")),
              (QStringList{QStringLiteral("033000000015|000000000000|2||2023-04-30 00:00:00|8|0|∅|∅||4|"),
                           QStringLiteral("033000000015|INC001000000|3|1099|2023-03-31 00:00:00|1.5|0|∅|∅|1|4|I")}));
    // An event without description or finality has none.
    EXPECT_EQ(staged(QStringLiteral("P_EVENEMENT")),
              (QStringList{QStringLiteral("033000000015|3|2023-02-01 00:00:00|10|Panne|11"),
                           QStringLiteral("033000000015|3|2023-02-02 00:00:00|11|∅|")}));
    // A comment without period or finality has none.
    EXPECT_EQ(staged(QStringLiteral("P_COMMENTAIRE")), QStringList{QStringLiteral("033000000015|3|∅|∅|Sans période|")});
}

// Five refusals, one per kind: an unknown parameter, a negative result, an undated sample, an
// unknown support (99) for the nature, and a period of 365 for support 10. Nothing reaches
// P_MESURES_STEP or P_VLC.
TEST_F(ImportStagingTest, RefusedContentIsLogged)
{
    const QString lab = QStringLiteral(
        "<Laboratoire><CdIntervenant>LAB9</CdIntervenant><NomIntervenant>Labo</NomIntervenant></Laboratoire>");
    // `lab` is const; the replace works on a copy, which becomes LAB8 for the second analysis.
    const QString body = plant(
        QStringLiteral("033000000016"),
        QStringLiteral("<NomOuvrageDepollution>Refus</NomOuvrageDepollution>")
            + point(QStringLiteral("1"), QStringLiteral("A2"),
                    sample(QStringLiteral("2023-03-01"),
                           analyse(QStringLiteral("9999"), QStringLiteral("1"), QStringLiteral("162"), lab)
                               + analyse(QStringLiteral("1305"), QStringLiteral("-0.5"), QStringLiteral("162"),
                                         QString(lab).replace(QStringLiteral("LAB9"), QStringLiteral("LAB8"))))
                        + sample(QString(), analyse(QStringLiteral("1313"), QStringLiteral("3")),
                                 QStringLiteral("<Preleveur><CdIntervenant>P0</CdIntervenant></Preleveur>")))
            + QStringLiteral(
                "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-03-31</DateFinPeriodeReference>"
                "<Parametre><CdParametre>1799</CdParametre></Parametre><Support><CdSupport>99</CdSupport></Support>"
                "<ValeurCaracteristique>1</ValeurCaracteristique></ValeurCaracteristiqueRejet>"
                "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-12-31</DateFinPeriodeReference>"
                "<PeriodeCalcul>365</PeriodeCalcul><Parametre><CdParametre>1099</CdParametre></Parametre>"
                "<Support><CdSupport>10</CdSupport></Support><ValeurCaracteristique>1</ValeurCaracteristique>"
                "</ValeurCaracteristiqueRejet>"));
    const Staging s = stage(fct(body));
    EXPECT_EQ(s.log, (QStringList{
                         QStringLiteral("Le paramètre <9999>, pour la station <033000000016> - <Refus>, le <01/03/2023> "
                                        "n'existe pas (ignorée)."),
                         QStringLiteral("Impossible d'importer des valeurs négative (Date : 01/03/2023, Ouvrage : "
                                        "033000000016, Point : 1, Paramètre : 1305, Finalité : 1, Fraction : 23) !"),
                         QStringLiteral("Date illisible () : donnée ignorée (Ouvrage : 033000000016, Point : 1, "
                                        "Paramètre : 1313)."),
                         QStringLiteral("Nature du flux inconnu (99), le 31/03/2023, pour m'ouvrage 033000000016, pour "
                                        "le paramètre 1799."),
                         QStringLiteral("La période 365 pour un sous-produit n'est pas autorisée (Date : 31/12/2023, "
                                        "Ouvrage : 033000000016, Nature : 3)."),
                     }));
    EXPECT_EQ(count(QStringLiteral("P_MESURES_STEP")), 0);
    EXPECT_EQ(count(QStringLiteral("P_VLC")), 0);
    // The laboratory of the negative result is staged; the unknown
    // parameter's and the undated analysis' sampler are not.
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_ORG FROM P_INTERVENANT WHERE S_ID <> 'EMT'")),
              QStringList{QStringLiteral("LAB8")});
    // The point is staged even though none of its analyses is.
    EXPECT_EQ(count(QStringLiteral("P_PT_MESURE")), 1);
}

// A number that cannot be read, is not finite or is out of range refuses only the analysis or
// value holding it. The other analyses of the same sample, and the other value, go in.
TEST_F(ImportStagingTest, ANumberThatCannotBeReadRefusesItsAnalysisAlone)
{
    const QString work = QStringLiteral("033000000017");
    // Every analysis here has unit 162.
    const auto a = [](const char* param, const char* value, const QString& more = {}) {
        return analyse(QLatin1String(param), QString::fromUtf8(value), QStringLiteral("162"), more);
    };
    // The finality given to 1388 and 1387; the staged 1387 row shows FINALITE 11.
    const QString campaign = QStringLiteral("<FinaliteAnalyse>11</FinaliteAnalyse>");
    // 1305 "abc", 1552 "NaN" and 1080 "1e309" are refused, while 1313 12.5 of the same sample
    // stays. 1449 loses only its LDAna, staged as -1, and keeps LQANA 5. 1387 "2e-3" is staged as
    // 0.002.
    const QString body = plant(
        work,
        point(QStringLiteral("1"), QStringLiteral("A2"),
              sample(QStringLiteral("2023-03-01"),
                     a("1305", "abc") + a("1313", "12.5") + a("1552", "NaN") + a("1080", "1e309")
                         // An empty result is none; a limit that is no number is no limit.
                         + a("5440", "") + a("1449", "3", QStringLiteral("<LDAna>abc</LDAna><LQAna>5</LQAna>"))
                         // A limit out of range, a result scaled to µg/L out of range.
                         + a("1553", "4", QStringLiteral("<LQAna>1E309</LQAna>")) + a("1388", "1e306", campaign)
                         + a("1387", "2e-3", campaign))
                  + sample(QStringLiteral("2023-03-02"), a("1305", "douze") + a("1313", "8")))
            + QStringLiteral(
            "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-03-31</DateFinPeriodeReference>"
            "<PeriodeCalcul>1</PeriodeCalcul><Parametre><CdParametre>1799</CdParametre></Parametre>"
            "<Support><CdSupport>6</CdSupport></Support><Destination><TypeOuvrageAval>U</TypeOuvrageAval></Destination>"
            "<ValeurCaracteristique>douze</ValeurCaracteristique></ValeurCaracteristiqueRejet>"
            "<ValeurCaracteristiqueRejet><DateFinPeriodeReference>2023-04-30</DateFinPeriodeReference>"
            "<PeriodeCalcul>1</PeriodeCalcul><Parametre><CdParametre>1799</CdParametre></Parametre>"
            "<Support><CdSupport>6</CdSupport></Support><Destination><TypeOuvrageAval>U</TypeOuvrageAval></Destination>"
            "<ValeurCaracteristique>2500</ValeurCaracteristique></ValeurCaracteristiqueRejet>"));
    const Staging s = stage(fct(body));
    // Builds the usual line: the kind, the text as read in parentheses, then plant, what was being
    // read and the element.
    const auto line = [&](const char* kind, const char* text, const char* what, const char* element) {
        return QStringLiteral("%1 (%2) : donnée ignorée (Ouvrage : %3, %4, %5).")
            .arg(QString::fromUtf8(kind), QLatin1String(text), work, QString::fromUtf8(what), QLatin1String(element));
    };
    // In reading order; the value's line names the characteristic value instead of a point.
    EXPECT_EQ(s.log,
              (QStringList{
                  line("Valeur illisible", "abc", "Point : 1, Paramètre : 1305, Date : 01/03/2023", "RsAnalyse"),
                  line("Valeur non finie ou hors limites", "NaN", "Point : 1, Paramètre : 1552, Date : 01/03/2023",
                       "RsAnalyse"),
                  line("Valeur non finie ou hors limites", "1e309", "Point : 1, Paramètre : 1080, Date : 01/03/2023",
                       "RsAnalyse"),
                  QStringLiteral("Résultat absent pour un code remarque 1 : donnée ignorée (Ouvrage : %1, Point : 1, "
                                 "Paramètre : 5440, Date : 01/03/2023, RsAnalyse).")
                      .arg(work),
                  line("Valeur non finie ou hors limites", "1E309", "Point : 1, Paramètre : 1553, Date : 01/03/2023",
                       "LQAna"),
                  line("Valeur non finie ou hors limites", "1e306", "Point : 1, Paramètre : 1388, Date : 01/03/2023",
                       "RsAnalyse"),
                  line("Valeur illisible", "douze", "Point : 1, Paramètre : 1305, Date : 02/03/2023", "RsAnalyse"),
                  line("Valeur illisible", "douze", "Valeur caractéristique, Paramètre : 1799, Date : 31/03/2023",
                       "ValeurCaracteristique"),
              }))
        << s.log.join(QLatin1Char('\n')).toStdString();
    // The other analyses and the other value go in.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text,FINALITE,CODE_PARAM,VALEUR,CODE_U,LDANA,LQANA "
                                  "FROM P_MESURES_STEP ORDER BY 1,3")),
              (QStringList{QStringLiteral("2023-03-01|1|1313|12.5|162|-1|-1"),
                           QStringLiteral("2023-03-01|11|1387|0.002|162|-1|0.002"),
                           QStringLiteral("2023-03-01|1|1449|3|162|-1|5"),
                           QStringLiteral("2023-03-02|1|1313|8|162|-1|-1")}));
    // Of the two values of 1799, only the 2500 of 30 April stays, staged as 2.5.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_DEBUT::date::text,VAL_CARACT FROM P_VLC")),
              QStringList{QStringLiteral("2023-04-30|2.5")});
}

// Each of the 13 remark codes meets each of the 3 kinds of missing result, one sample a day from 1
// May 2023, so 39 samples. When the code announces a result, the analysis is refused. Under "0"
// and "5" it is staged with value 0. The companion 1313 analysis of each sample is always staged.
TEST_F(ImportStagingTest, AResultLeftOutUnderARemarkCodeThatAnnouncesOneRefusesItsAnalysisAlone)
{
    const QString work = QStringLiteral("033000000017");
    // Each remark code, an empty one and none at all; `made` when the code
    // announces a result (all but an analysis not made, "0", and an
    // uncountable one, "5").
    const struct {
        const char* code; // nullptr: no CdRemAnalyse
        bool made;
    } remarks[] = {{"0", false}, {"1", true}, {"2", true},  {"3", true},  {"4", true}, {"5", false}, {"7", true},
                   {"8", true},  {"9", true}, {"10", true}, {"11", true}, {"", true},  {nullptr, true}};
    // The result missing, empty, blank.
    const char* const results[] = {nullptr, "", " \t "};
    // The expected log and the expected rows, built alongside the samples.
    QString samples;
    QStringList log, staged;
    QDate day(2023, 5, 1);
    for (const auto& r : remarks) {
        for (const char* result : results) {
            // The analysis without its result, and one with a result in the
            // same sample.
            const QString remark =
                r.code ? QStringLiteral("<CdRemAnalyse>%1</CdRemAnalyse>").arg(QLatin1String(r.code)) : QString();
            const QString value =
                result ? QStringLiteral("<RsAnalyse>%1</RsAnalyse>").arg(QLatin1String(result)) : QString();
            // Written by hand so RsAnalyse can be absent. arg puts the result before the remark
            // code.
            samples += sample(day.toString(Qt::ISODate),
                              QStringLiteral("<Analyse>%1%2<FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee>"
                                             "</FractionAnalysee><Parametre><CdParametre>1305</CdParametre></Parametre>"
                                             "<UniteMesure><CdUniteMesure>162</CdUniteMesure></UniteMesure>"
                                             "<FinaliteAnalyse>1</FinaliteAnalyse></Analyse>")
                                      .arg(value, remark)
                                  + analyse(QStringLiteral("1313"), QStringLiteral("8")));
            const QString date = day.toString(QStringLiteral("dd/MM/yyyy"));
            // The line names the code, or "vide" when the code is absent or empty.
            if (r.made)
                log << QStringLiteral("Résultat absent pour un code remarque %1 : donnée ignorée (Ouvrage : %2, "
                                      "Point : 1, Paramètre : 1305, Date : %3, RsAnalyse).")
                           .arg(r.code && *r.code ? QString::fromLatin1(r.code) : QStringLiteral("vide"), work, date);
            else
                staged << QStringLiteral("%1|1305|0|%2").arg(day.toString(Qt::ISODate), QLatin1String(r.code));
            // The companion has value 8 and remark code 1 every day.
            staged << QStringLiteral("%1|1313|8|1").arg(day.toString(Qt::ISODate));
            // One day per sample keeps the 39 analyses of 1305 apart, so none is a twin.
            day = day.addDays(1);
        }
    }
    const Staging s = stage(fct(plant(work, point(QStringLiteral("1"), QStringLiteral("A2"), samples))));
    EXPECT_EQ(s.log, log) << s.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text,CODE_PARAM,VALEUR,CODE_REM FROM P_MESURES_STEP "
                                  "ORDER BY 1,2")),
              staged);
}

// A missing, empty or blank ValeurCaracteristique refuses its value with one line each; only the
// given 2500 goes in, once per table.
TEST_F(ImportStagingTest, ACharacteristicValueWithoutItsValueIsRefused)
{
    const QString work = QStringLiteral("033000000017");
    // Dry matter of sludge (to P_VLC) and a reused volume (to P_REUT), each
    // month with its value missing, empty, blank, or given.
    const auto value = [](const char* param, const char* support, const char* type, const QDate& day,
                          const char* amount) {
        // The ValeurCaracteristique element is written only when an amount is given, so nullptr
        // leaves it out.
        return QStringLiteral("<ValeurCaracteristiqueRejet><DateFinPeriodeReference>%4</DateFinPeriodeReference>"
                              "<PeriodeCalcul>1</PeriodeCalcul><Parametre><CdParametre>%1</CdParametre></Parametre>"
                              "<Support><CdSupport>%2</CdSupport></Support><Destination><TypeOuvrageAval>%3"
                              "</TypeOuvrageAval></Destination>%5</ValeurCaracteristiqueRejet>")
            .arg(QLatin1String(param), QLatin1String(support), QLatin1String(type), day.toString(Qt::ISODate),
                 amount ? QStringLiteral("<ValeurCaracteristique>%1</ValeurCaracteristique>").arg(QLatin1String(amount))
                        : QString());
    };
    // In order: missing, empty, blank, given.
    const char* const amounts[] = {nullptr, "", "  ", "2500"};
    QString body;
    // QDate(2023, 4 + i, 1).addDays(-1) is the last day of the month before: 31 March, 30 April,
    // 31 May, 30 June.
    for (int i = 0; i < 4; ++i)
        body += value("1799", "6", "U", QDate(2023, 4 + i, 1).addDays(-1), amounts[i]);
    // The reused volume is yearly: a year each.
    for (int i = 0; i < 4; ++i)
        body += value("1098", "3", "GOLF", QDate(2020 + i, 12, 31), amounts[i]);
    const Staging s = stage(fct(plant(work, body)));
    const auto line = [&](const char* param, const char* day) {
        return QStringLiteral("Valeur absente : donnée ignorée (Ouvrage : %1, Valeur caractéristique, Paramètre : %2, "
                              "Date : %3, ValeurCaracteristique).")
            .arg(work, QLatin1String(param), QLatin1String(day));
    };
    // Three lines per parameter; the given 2500 is last for each.
    EXPECT_EQ(s.log, (QStringList{line("1799", "31/03/2023"), line("1799", "30/04/2023"), line("1799", "31/05/2023"),
                                  line("1098", "31/12/2020"), line("1098", "31/12/2021"), line("1098", "31/12/2022")}))
        << s.log.join(QLatin1Char('\n')).toStdString();
    // The dry matter's 2500 is staged as 2.5 on 30 June. The reuse's 2500 stays 2500 for 2023.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_DEBUT::date::text,VAL_CARACT FROM P_VLC")),
              QStringList{QStringLiteral("2023-06-30|2.5")});
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE,VALEUR_REUT FROM P_REUT")), QStringList{QStringLiteral("2023|2500")});
}

// The rows written in the same batch as the refused sixth survive its refusal. The repeat of day 0
// is caught across the batch boundary. Day 5 with a valid code counts as no twin of the row the
// table turned away.
TEST_F(ImportStagingTest, BatchesOfTenThousandRowsLoseNoGoodRow)
{
    // 10,002 analyses, one sample a day: the sixth's remark code is too long
    // for the table, the 10,002nd repeats the first (in the second batch),
    // and the 10,003rd is the sixth put right once the first batch is
    // written.
    constexpr int distinct = 10001;
    const QDate first(2000, 1, 1);
    QString samples;
    samples.reserve(distinct * 420);
    // One sample dated `day` days after the first, its 1305 result being that number and its
    // remark code `rem` instead of 1.
    const auto one = [&](int day, const QString& rem) {
        return sample(first.addDays(day).toString(Qt::ISODate), analyse(QStringLiteral("1305"), QString::number(day))
                                                                    .replace(QStringLiteral("<CdRemAnalyse>1<"),
                                                                             QStringLiteral("<CdRemAnalyse>%1<").arg(rem)));
    };
    // Day 5 gets "123", three characters for a column of two.
    for (int day = 0; day < distinct; ++day)
        samples += one(day, day == 5 ? QStringLiteral("123") : QStringLiteral("1"));
    // Repeats day 0: the 10,002nd analysis.
    samples += one(0, QStringLiteral("1"));
    // Day 5 again, with a code that fits: the 10,003rd analysis.
    samples += one(5, QStringLiteral("2"));
    const Staging s = stage(fct(plant(QStringLiteral("033000000017"), point(QStringLiteral("1"), QStringLiteral("A2"), samples))));
    // The table's refusal comes first in the log, then the twin.
    ASSERT_EQ(s.log.size(), 2) << s.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(s.log[0].startsWith(QStringLiteral("Doublon dans la table P_MESURES_STEP ("))) << s.log[0].toStdString();
    EXPECT_TRUE(s.log[0].contains(QStringLiteral("varying(2)"))) << s.log[0].toStdString();
    EXPECT_EQ(s.log[1], QStringLiteral("Valeur en doublon (Date : 01/01/2000, Ouvrage : 033000000017, Point : 1, "
                                       "Paramètre : 1305, Finalité : 1, Fraction : 23, Valeur : 0)."));
    // 10,001 rows: days 0 to 9,999 without day 5 give 9,999, then day 10,000 and the new day 5
    // make two more.
    EXPECT_EQ(count(QStringLiteral("P_MESURES_STEP")), distinct);
    // Day 0 keeps its first value 0, and day 5 holds the row that came later, code 2, value 5.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_REM,VALEUR FROM P_MESURES_STEP WHERE DATE_MESURE IN ('2000-01-01','2000-01-06')"
                                  " ORDER BY DATE_MESURE")),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|5")}));
    // The last day, 1 January 2000 plus 10,000 days, is staged too.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT MAX(DATE_MESURE) FROM P_MESURES_STEP")).toDateTime().date(),
              first.addDays(distinct - 1));
}

TEST_F(ImportStagingTest, HostileDocuments)
{
    // Entities are refused before anything is read: nothing outside the
    // document is reached, no bomb is expanded.
    const QByteArray entities[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE FctAssain [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<FctAssain><Scenario><Emetteur><NomIntervenant>&x;</NomIntervenant></Emetteur></Scenario></FctAssain>",
        "<?xml version=\"1.0\"?><!DOCTYPE FctAssain [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<FctAssain><Scenario><Emetteur><NomIntervenant>&d;</NomIntervenant></Emetteur></Scenario></FctAssain>",
    };
    // Both throw when parsed: one entity names a file, the other nests entities whose third level
    // would already be 10 × 8 × 8 × 8 = 5,120 characters.
    for (const QByteArray& document : entities)
        EXPECT_THROW(xml::Document::fromMemory(document), xml::XmlError);

    // Quotes and SQL in the texts are texts; a plant code longer than the
    // tables' is refused by each table, the next plant is staged.
    const QString sql = QStringLiteral("L'Isle'); DROP TABLE P_ODP_SCL; -- \"x\" \\ |");
    // The double quotes are written as &quot; in the document and must come back as quotes.
    const QString escaped = QString(sql).replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    // 60 characters, while the log lines show the plant columns allow 12 (varying(12)).
    const QString longCode(60, QLatin1Char('9'));
    // The long-coded plant comes first, so the second plant is staged after its refusals.
    const QString body =
        plant(longCode, QStringLiteral("<NomOuvrageDepollution>Trop long</NomOuvrageDepollution>")
                            + point(QStringLiteral("1"), QStringLiteral("A2"),
                                    sample(QStringLiteral("2023-03-01"), analyse(QStringLiteral("1305"), QStringLiteral("1")))))
        + plant(QStringLiteral("033000000018"),
                QStringLiteral("<NomOuvrageDepollution>%1</NomOuvrageDepollution><Exploitant><CdIntervenant>O'1"
                               "</CdIntervenant><NomIntervenant>%1</NomIntervenant></Exploitant>"
                               "<PointMesure><NumeroPointMesure>1</NumeroPointMesure><LbPointMesure>%1</LbPointMesure>"
                               "</PointMesure>")
                    .arg(escaped));
    const Staging s = stage(fct(body));
    // One refusal each for the long-coded plant's analysis, point and plant, in that order.
    ASSERT_EQ(s.log.size(), 3) << s.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(s.log[0].startsWith(QStringLiteral("Doublon dans la table P_MESURES_STEP (")));
    EXPECT_TRUE(s.log[1].startsWith(QStringLiteral("Doublon dans la table P_PT_MESURE (")));
    EXPECT_TRUE(s.log[2].startsWith(QStringLiteral("Erreur dans la table P_ODP_SCL (")));
    for (const QString& line : s.log)
        EXPECT_TRUE(line.contains(QStringLiteral("varying(12)"))) << line.toStdString();
    // The expected texts have each '|' as '_'.
    const QString text = QString(sql).replace(QLatin1Char('|'), QLatin1Char('_'));
    // The name keeps up to 59 characters and the label 25, so the text is whole in S_NOM and NOM
    // and cut in PMO_LIBELLE.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID,S_NOM FROM P_ODP_SCL")),
              QStringList{QStringLiteral("033000000018|") + text.left(59)});
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_ORG,NOM FROM P_INTERVENANT WHERE S_ID <> 'EMT'")),
              QStringList{QStringLiteral("O'1|") + text});
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_LIBELLE FROM P_PT_MESURE")), QStringList{text.left(25)});
    // The long-coded plant's analysis is refused, and the second plant has none.
    EXPECT_EQ(count(QStringLiteral("P_MESURES_STEP")), 0);
}

TEST_F(ImportStagingTest, GuardKeepsTheStagingTablesToOneWorkstation)
{
    // Staging the rich plant fills eight tables; the row added to P_EVT_PTM fills the ninth.
    stage(fct(richPlant()));
    c().exec(QStringLiteral("INSERT INTO P_EVT_PTM (PMO_CODE, S_ID, DATE_EV, TYPE_EV) VALUES ('R1', 'SC0001', '2023-01-01', '1')"));
    for (const QString& table : sandre::stagingTables())
        ASSERT_GT(count(table), 0) << table.toStdString();

    // A second connection stands for another workstation.
    auto other = secondConnection();
    {
        sandre::StagingGuard guard(c());
        sandre::StagingGuard nested(c()); // the same workstation may nest
        try {
            // Building a guard on the other connection must throw StagingBusy while this one holds
            // the tables.
            sandre::StagingGuard refused(*other);
            ADD_FAILURE() << "a second workstation took the staging tables";
        } catch (const sandre::StagingBusy& e) {
            // A holder whose copy has no lock row to name its workstation.
            EXPECT_EQ(e.holder(), std::nullopt);
            // The message for workstation POSTE2 when no holder is named.
            EXPECT_EQ(e.message(QStringLiteral("POSTE2")), QStringLiteral("Une importation SANDRE est déjà en cours."));
        }
        // Only the nine tables are emptied.
        EXPECT_FALSE(sandre::DeleteTable(c(), QStringLiteral("T_STEP")));
        EXPECT_GT(count(QStringLiteral("T_STEP")), 0);
        // A table that cannot be emptied stops the import: its rows would
        // be taken for the file's.
        c().exec(QStringLiteral("ALTER TABLE P_REUT RENAME TO P_REUT_ABSENT"));
        try {
            sandre::emptyStagingTables(c(), guard);
            ADD_FAILURE() << "a staging table left as it was";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("La table P_REUT de l'importation ne peut pas être vidée (")))
                << e.message().toStdString();
        }
        // Once the table is back, the same guard empties all nine.
        c().exec(QStringLiteral("ALTER TABLE P_REUT_ABSENT RENAME TO P_REUT"));
        sandre::emptyStagingTables(c(), guard);
    }
    // After both guards end, every staging table is empty.
    for (const QString& table : sandre::stagingTables())
        EXPECT_EQ(count(table), 0) << table.toStdString();
    // Released: the other workstation may stage now.
    EXPECT_NO_THROW(sandre::StagingGuard taken(*other));
}

TEST_F(ImportStagingTest, RunKeepsTheWorksTouchedAndItsLog)
{
    // The fifth argument fixes the run's day, which goes into the log name.
    sandre::ImportRun run(c(), QStringLiteral("/données/entrée/Bilan 2023.xml"), false, dir.path(), QDate(2024, 3, 15));
    const auto at = [](int month, int day) { return QDateTime(QDate(2023, month, day), QTime(0, 0)); };
    // Same code and type make one entry whose dates widen: after 10 March, 2 January lowers
    // DateMin and 20 June raises DateMax.
    run.UpdateTabOuvrage(QStringLiteral("A"), QStringLiteral("3"), at(3, 10));
    run.UpdateTabOuvrage(QStringLiteral("A"), QStringLiteral("3"), at(1, 2));
    run.UpdateTabOuvrage(QStringLiteral("A"), QStringLiteral("3"), at(6, 20));
    // Another type for the same code is a second entry.
    run.UpdateTabOuvrage(QStringLiteral("A"), QStringLiteral("2"), at(4, 1));
    ASSERT_EQ(run.SOrC.size(), 2);
    EXPECT_EQ(run.SOrC[0].CodeOuvr, QStringLiteral("A"));
    EXPECT_EQ(run.SOrC[0].TypeOuvr, QStringLiteral("3"));
    EXPECT_EQ(run.SOrC[0].DateMin, at(1, 2));
    EXPECT_EQ(run.SOrC[0].DateMax, at(6, 20));
    EXPECT_EQ(run.SOrC[1].TypeOuvr, QStringLiteral("2"));
    EXPECT_EQ(run.SOrC[1].DateMin, at(4, 1));
    // No limit on the number of works.
    for (int i = 0; i < 150; ++i)
        run.UpdateTabOuvrage(QStringLiteral("W%1").arg(i), QStringLiteral("3"), at(1, 1));
    // 2 + 150 = 152 entries, the last one added last.
    EXPECT_EQ(run.SOrC.size(), 152);
    EXPECT_EQ(run.SOrC.last().CodeOuvr, QStringLiteral("W149"));

    // The log is named once, from the chosen file and the day the run began.
    EXPECT_EQ(run.log().path(), dir.filePath(QStringLiteral("Import_BILAN 2023_20240315.log")));
    // Removed so the file holds only the lines written below.
    QFile::remove(run.log().path());
    // Started before midnight and finished after it; both are written to the same file.
    run.log().start(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 58)));
    run.WriteLog(QStringLiteral("Après minuit : écrit au même journal"));
    // An empty text is written as an empty line.
    run.WriteLog(QString());
    run.log().finish(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 3)));
    EXPECT_EQ(fileLines(run.log().path()),
              (QStringList{QString(51, QLatin1Char('*')), QStringLiteral("* QUENDAL - IMPORTATION DE FICHIER AU FORMAT XML *"),
                           QString(51, QLatin1Char('*')), QString(), QStringLiteral("Fichier : BILAN 2023"),
                           QStringLiteral("Répertoire : /données/entrée/"),
                           QStringLiteral("Début de l'importation : vendredi 15 mars 2024 à 23:59:58"), QString(),
                           QStringLiteral("Après minuit : écrit au même journal"), QString(), QString(),
                           QStringLiteral("'FIN DE L'IMPORTATION : samedi 16 mars 2024 à 00:00:03"),
                           QString(60, QLatin1Char('*'))}));
    // The raw bytes: the accents as UTF-8, and each line ending with CRLF.
    const QByteArray bytes = readBytes(run.log().path());
    EXPECT_TRUE(bytes.contains("Apr\xC3\xA8s minuit : \xC3\xA9" "crit au m\xC3\xAAme journal\r\n\r\n"));
    // Every line feed is part of a CRLF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));

    // A log that cannot be written stops the run.
    sandre::ImportRun nowhere(c(), QStringLiteral("x.xml"), false, dir.filePath(QStringLiteral("absent")));
    EXPECT_THROW(nowhere.WriteLog(QStringLiteral("ligne")), FileError);

    // In folder mode nothing is shown.
    sandre::ImportRun folder(c(), QStringLiteral("x.xml"), true, dir.path());
    folder.inform(QStringLiteral("rien"));
    folder.releaseMessages();
    EXPECT_EQ(prompts.messages(), QStringList());
}
