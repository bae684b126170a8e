// What the golden export holds, read back with libxml2: the blocks and
// their order, the rules applied to the rows, the units, the limits, the
// samples, the organisations, the characteristic values, and what differs
// between versions 3 and 4.

#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/tests/XmlReadBack.h"
#include "toolkit/core/TextFile.h"

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

class ExportDocumentTest : public SandreDbTest {
protected:
    void SetUp() override
    {
        SandreDbTest::SetUp();
        loadGoldenFixture();
    }
    // The golden export of a version, read back, with its log lines.
    std::unique_ptr<XmlReadBack> exportVersion(int version, QStringList* log = nullptr)
    {
        const ExportResult result = runExport(c(), goldenRequest(version));
        EXPECT_TRUE(result.done);
        if (log)
            *log = decodeText(readBytes(result.documents.first().log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return std::make_unique<XmlReadBack>(readBytes(result.documents.first().xml));
    }
    // The analyses of a plant point's measurements of one parameter.
    static QString analyses(const QString& point, const QString& parameter)
    {
        return QStringLiteral("//s:OuvrageDepollution[s:CdOuvrageDepollution='033000000001']/s:PointMesure"
                              "[s:NumeroPointMesure='%1']/s:Prlvt/s:Analyse[s:Parametre/s:CdParametre='%2']")
            .arg(point, parameter);
    }
};

} // namespace

TEST_F(ExportDocumentTest, BlocksAndOrder)
{
    const auto doc = exportVersion(4);
    ASSERT_TRUE(doc->wellFormed());
    // Plant blocks first, in list order, then the shared collection system once.
    EXPECT_EQ(doc->values(QStringLiteral("/s:FctAssain/*")).size(), 4);
    EXPECT_EQ(doc->values(QStringLiteral("//s:CdOuvrageDepollution")), (QStringList{QStringLiteral("033000000001"),
                                                                                    QStringLiteral("033000000002")}));
    EXPECT_EQ(doc->count(QStringLiteral("/s:FctAssain/s:SystemeCollecte[preceding-sibling::s:OuvrageDepollution]")), 1);
    EXPECT_EQ(doc->values(QStringLiteral("//s:SystemeCollecte/s:LbSystemeCollecte")), QStringList{QStringLiteral("Réseau de Fargue")});
    // Scenario and emitter.
    EXPECT_EQ(doc->values(QStringLiteral("//s:Scenario/s:DateCreationFichier")), QStringList{QStringLiteral("2024-03-15")});
    EXPECT_EQ(doc->values(QStringLiteral("//s:Emetteur/s:NomIntervenant")),
              QStringList{QStringLiteral("Syndicat des Eaux & Boues <2>")});
    EXPECT_EQ(doc->values(QStringLiteral("//s:Emetteur/s:Contact/s:NomContact")), QStringList{QStringLiteral("Jeanne Martin")});
    EXPECT_EQ(doc->count(QStringLiteral("//s:Emetteur/s:Contact/s:MelContact")), 0);
    EXPECT_EQ(doc->values(QStringLiteral("//s:Emetteur/s:Service/s:NomService")), QStringList{QStringLiteral("Service assainissement")});
    // A commune not listed leaves an empty Commune.
    EXPECT_EQ(doc->count(QStringLiteral("//s:OuvrageDepollution[s:CdOuvrageDepollution='033000000002']/s:Commune/*")), 0);
    EXPECT_EQ(doc->values(QStringLiteral("//s:OuvrageDepollution/s:Commune/s:LbCommune")), QStringList{QStringLiteral("BORDEAUX")});
    // Physical points never appear.
    EXPECT_EQ(doc->count(QStringLiteral("//s:PointMesure[s:LocGlobalePointMesure='P1']")), 0);
}

TEST_F(ExportDocumentTest, Organisations)
{
    const auto doc = exportVersion(4);
    EXPECT_EQ(doc->values(QStringLiteral("//s:MaitreDOuvrage/s:CdIntervenant/@schemeAgencyID")), QStringList{QStringLiteral("SIRET")});
    EXPECT_EQ(doc->values(QStringLiteral("//s:MaitreDOuvrage/s:CdIntervenant")), QStringList{QStringLiteral("35600000000048")});
    // A blank SIRET: the SANDRE code.
    EXPECT_EQ(doc->values(QStringLiteral("//s:Exploitant/s:CdIntervenant")), QStringList{QStringLiteral("EXPL0001")});
    EXPECT_EQ(doc->values(QStringLiteral("//s:Exploitant/s:CdIntervenant/@schemeAgencyID")), QStringList{QStringLiteral("SANDRE")});
    // An invalid SIRET with a SANDRE code: the code; without one: no block.
    const QString lab = analyses(QStringLiteral("2"), QStringLiteral("1313")) + QStringLiteral("/s:Laboratoire");
    EXPECT_EQ(doc->values(lab + QStringLiteral("/s:CdIntervenant")), QStringList{QStringLiteral("LAB33")});
    EXPECT_EQ(doc->values(lab + QStringLiteral("/s:CdIntervenant/@schemeAgencyID")), QStringList{QStringLiteral("SANDRE")});
    EXPECT_EQ(doc->count(analyses(QStringLiteral("2"), QStringLiteral("1313")) + QStringLiteral("/s:Producteur")), 0);
    // A code that must be escaped comes back as it is stored.
    EXPECT_EQ(doc->values(QStringLiteral("//s:SystemeCollecte//s:Laboratoire/s:CdIntervenant")), QStringList{QStringLiteral("S<&7")});
    EXPECT_EQ(doc->values(QStringLiteral("//s:SystemeCollecte//s:Laboratoire/s:NomIntervenant")), QStringList{QStringLiteral("Labo <Nord>")});
}

TEST_F(ExportDocumentTest, RowsValuesUnitsAndLimits)
{
    QStringList log;
    const auto doc = exportVersion(4, &log);
    // Rainfall kept at A3 only; a third cut to 15 characters.
    EXPECT_EQ(doc->values(analyses(QStringLiteral("1"), QStringLiteral("1553")) + QStringLiteral("/s:RsAnalyse")),
              QStringList{QStringLiteral("12.5")});
    EXPECT_EQ(doc->values(analyses(QStringLiteral("1"), QStringLiteral("1552")) + QStringLiteral("/s:RsAnalyse")),
              QStringList{QStringLiteral("0.3333333333333")});
    EXPECT_EQ(doc->count(analyses(QStringLiteral("2"), QStringLiteral("1553"))), 0);
    // Converted to the reference unit; the inconsistent LD and LQ left out.
    const QString mes = QLatin1Char('(') + analyses(QStringLiteral("2"), QStringLiteral("1305")) + QStringLiteral(")[1]");
    EXPECT_EQ(doc->values(mes + QStringLiteral("/s:RsAnalyse")), QStringList{QStringLiteral("12.3")});
    EXPECT_EQ(doc->values(mes + QStringLiteral("/s:UniteMesure/s:CdUniteMesure")), QStringList{QStringLiteral("162")});
    EXPECT_EQ(doc->count(mes + QStringLiteral("/s:LDAna")) + doc->count(mes + QStringLiteral("/s:LQAna")), 0);
    EXPECT_EQ(doc->values(mes + QStringLiteral("/s:LSAna")), QStringList{QStringLiteral("5000")});
    // A factor of 1: the stored unit; LD alone written.
    const QString dbo = analyses(QStringLiteral("2"), QStringLiteral("1313")) + QStringLiteral("[s:CdRemAnalyse='1']");
    EXPECT_EQ(doc->values(dbo + QStringLiteral("/s:UniteMesure/s:CdUniteMesure")), (QStringList{QStringLiteral("175"),
                                                                                         QStringLiteral("175")}));
    EXPECT_EQ(doc->values(dbo + QStringLiteral("/s:LDAna")), QStringList{QStringLiteral("0.5")});
    EXPECT_EQ(doc->values(dbo + QStringLiteral("/s:ComAna")), QStringList{QStringLiteral("Eau & Boue <2>")});
    // The whole last day counts.
    EXPECT_EQ(doc->values(QStringLiteral("//s:PointMesure[s:NumeroPointMesure='2']/s:Prlvt/s:DatePrlvt")).last(),
              QStringLiteral("2023-12-31"));
    // No value with remark 0: an empty result.
    EXPECT_EQ(doc->values(analyses(QStringLiteral("2"), QStringLiteral("1313")) + QStringLiteral("[s:CdRemAnalyse='0']/s:RsAnalyse")),
              QStringList{QString()});
    // Stored unit and decimal comma; the limit unconverted.
    const QString comma = analyses(QStringLiteral("2"), QStringLiteral("1080"));
    EXPECT_EQ(doc->values(comma + QStringLiteral("/s:RsAnalyse")), QStringList{QStringLiteral("7,5")});
    EXPECT_EQ(doc->values(comma + QStringLiteral("/s:UniteMesure/s:CdUniteMesure")), QStringList{QStringLiteral("133")});
    EXPECT_EQ(doc->values(comma + QStringLiteral("/s:LQAna")), QStringList{QStringLiteral("0.2")});
    // No reference unit: the stored unit, and a line in the log.
    EXPECT_EQ(doc->values(analyses(QStringLiteral("2"), QStringLiteral("1449")) + QStringLiteral("/s:UniteMesure/s:CdUniteMesure")),
              QStringList{QStringLiteral("X")});
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Unité de référence absente pour le paramètre 1449 : valeur exportée dans son unité (X)")));
    // Sludge quantities: the day without dry matter left out; mass in t.
    EXPECT_EQ(doc->values(analyses(QStringLiteral("4"), QStringLiteral("1099")) + QStringLiteral("/s:RsAnalyse")),
              QStringList{QStringLiteral("4")});
    // At A6 the volume is left out without a word.
    EXPECT_EQ(doc->count(analyses(QStringLiteral("5"), QStringLiteral("1098"))), 0);
    EXPECT_EQ(doc->count(analyses(QStringLiteral("5"), QStringLiteral("1305"))), 1);
    // At S14 only 1821.
    EXPECT_EQ(doc->values(QStringLiteral("//s:PointMesure[s:NumeroPointMesure='6']//s:CdParametre")),
              QStringList{QStringLiteral("1821")});
    // Each rule's line, in the plant's order.
    QStringList codes;
    for (const QString& line : log)
        if (line.startsWith(QStringLiteral("Données non exportées code ")))
            codes << line.section(QLatin1Char(' '), 4, 4).chopped(1);
    EXPECT_EQ(codes, (QStringList{"E4.11", "E4.9", "E4.14", "E4.13", "E4.17", "E4.18", "E4.16", "E4.25", "E4.21",
                                  "E4.13" /* at A8, version 4 only */, "E4.34", "E4.17", "E4.30"}));
    EXPECT_TRUE(log.contains(QStringLiteral("Données non exportées code E4.14, pour la station 033000000001, pour le point 2, "
                                            "pour la date 07/03/2023, pour la finalité 1 ()")));
}

TEST_F(ExportDocumentTest, Samples)
{
    const auto doc = exportVersion(4);
    const QString network = QStringLiteral("//s:SystemeCollecte/s:PointMesure[s:NumeroPointMesure='R1']/s:Prlvt");
    // Supports 3, 3 and 6 on 2 June: two samples, the first with two analyses.
    EXPECT_EQ(doc->values(network + QStringLiteral("[s:DatePrlvt='2023-06-02']/s:Support/s:CdSupport")),
              (QStringList{QStringLiteral("3"), QStringLiteral("6")}));
    EXPECT_EQ(doc->count(network + QStringLiteral("[s:DatePrlvt='2023-06-02'][1]/s:Analyse")), 2);
    // The micropollutant campaign's analyses of a day make a sample of their
    // own, after the other finalities' of that day and support, with the
    // campaign's head; the others have none, nor the campaign's elements.
    const QString rsde = network + QStringLiteral("[s:DatePrlvt='2023-06-01']");
    EXPECT_EQ(doc->count(rsde), 2);
    EXPECT_EQ(doc->count(rsde + QStringLiteral("[1]/s:HeurePrlvt")), 0);
    EXPECT_EQ(doc->values(rsde + QStringLiteral("[2]/s:HeurePrlvt")), QStringList{QStringLiteral("09:30:00")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("/s:HeurePrlvt")), QStringList{QStringLiteral("09:30:00")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("/s:DureePrlvt")), QStringList{QStringLiteral("24:00:00")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("/s:Preleveur/s:CdIntervenant")), QStringList{QStringLiteral("44306184100047")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("[1]/s:Analyse/s:FinaliteAnalyse")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(doc->values(rsde + QStringLiteral("[2]/s:Analyse/s:FinaliteAnalyse")), QStringList{QStringLiteral("11")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("/s:Analyse[1]/s:HeureReceptionEchantillon")), QStringList{QStringLiteral("08:00:05")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("/s:Analyse[1]/s:DateAnalyse")), QStringList{QStringLiteral("2023-06-03")});
    EXPECT_EQ(doc->values(rsde + QStringLiteral("/s:Analyse[1]/s:IncertAna")), QStringList{QStringLiteral("12.5")});
    EXPECT_EQ(doc->count(rsde + QStringLiteral("/s:Analyse[2]/s:AccreAna")), 0);
    // Two samples of one day at two times; samples of finality 1 have no head.
    EXPECT_EQ(doc->values(QStringLiteral("//s:PointMesure[s:NumeroPointMesure='2']/s:Prlvt/s:DatePrlvt"))
                  .filter(QStringLiteral("2023-03-10"))
                  .size(),
              2);
    EXPECT_EQ(doc->count(QStringLiteral("//s:OuvrageDepollution//s:HeurePrlvt")), 0);
    // The collection system's point events, in version 4.
    EXPECT_EQ(doc->values(QStringLiteral("//s:PointMesure[s:NumeroPointMesure='R1']/s:EvenPointMesure/s:DateEvenPointMesure")),
              (QStringList{QStringLiteral("2023-06-15"), QStringLiteral("2023-12-31")}));
    EXPECT_EQ(doc->count(QStringLiteral("//s:OuvrageDepollution//s:EvenPointMesure")), 0);
}

TEST_F(ExportDocumentTest, CharacteristicValuesEventsAndComments)
{
    QStringList log;
    const auto doc = exportVersion(4, &log);
    const QString plant = QStringLiteral("//s:OuvrageDepollution[s:CdOuvrageDepollution='033000000001']/");
    const QString vcr = plant + QStringLiteral("s:ValeurCaracteristiqueRejet");
    // Sludge: MS then volume; the yearly row with its first day; by-products
    // (0 written); the reuse volume.
    EXPECT_EQ(doc->values(vcr + QStringLiteral("/s:Parametre/s:CdParametre")),
              (QStringList{"1799", "1098", "1799", "1099", "1099", "1099", "1098"}));
    EXPECT_EQ(doc->values(vcr + QStringLiteral("/s:ValeurCaracteristique")),
              (QStringList{"2.5", "10", "100", "80", "0", "1.25", "1500.5"}));
    EXPECT_EQ(doc->values(vcr + QStringLiteral("/s:DateDebutPeriodeReference")),
              (QStringList{"2023-03-31", "2023-03-31", "2023-01-01", "2023-01-01", "2023-06-30", "2023-08-31", "2023-01-01"}));
    EXPECT_EQ(doc->values(vcr + QStringLiteral("[1]/s:ComValeurCaracteristique")), QStringList{QStringLiteral("Epandage & co")});
    EXPECT_EQ(doc->count(vcr + QStringLiteral("[1]/s:Destination/s:CdOuvrageAval")), 0);
    EXPECT_EQ(doc->values(vcr + QStringLiteral("[5]/s:Destination/s:CdOuvrageAval")), QStringList{QStringLiteral("INC001")});
    QStringList vlcLines = log.filter(QStringLiteral("Erreur E4."));
    EXPECT_EQ(vlcLines, (QStringList{
                            QStringLiteral("Erreur E4.29, pour la station 033000000001, pour la date 30/04/2023 (Période de calcul 1 ou 365)"),
                            QStringLiteral("Erreur E4.42, pour la station 033000000001, pour la date 31/05/2023 (Code de la station réceptrice obligatoire)"),
                            QStringLiteral("Erreur E4.41, pour la station 033000000001, pour la date 30/06/2023 (Une valeur annuelle est datée du 31 décembre)"),
                        }));
    // Events: "Autosurveillance" leaves the campaign's out; the last day counts.
    EXPECT_EQ(doc->values(plant + QStringLiteral("s:EvenOuvrageAssainissement/s:TypeEvenOuvrageAssainissement")),
              (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
    EXPECT_EQ(doc->values(plant + QStringLiteral("s:EvenOuvrageAssainissement/s:DsEvenOuvrageAssainissement")),
              QStringList{QStringLiteral("Panne <pompe> & arrêt")});
    EXPECT_EQ(doc->values(QStringLiteral("//s:SystemeCollecte/s:EvenOuvrageAssainissement/s:Finalite")), QStringList{QStringLiteral("11")});
    // Comments meeting the year, kept with their own dates; an empty text.
    EXPECT_EQ(doc->values(plant + QStringLiteral("s:CommentairesGlobaux/s:DateDebPeriode")),
              (QStringList{QStringLiteral("2022-12-15"), QStringLiteral("2023-06-01")}));
    EXPECT_EQ(doc->values(plant + QStringLiteral("s:CommentairesGlobaux/s:Commentaires")),
              (QStringList{QStringLiteral("Hiver\nsur deux lignes"), QString()}));
    EXPECT_EQ(doc->values(QStringLiteral("//s:SystemeCollecte/s:CommentairesGlobaux/s:Commentaires")),
              QStringList{QStringLiteral("Travaux ]]> finis")});
}

TEST_F(ExportDocumentTest, NumbersThatAreNotFiniteNeverReachTheDocument)
{
    exec(QStringLiteral("UPDATE T_MESURES_STEP SET VALEUR = 'NaN' WHERE CODE_PTM = 1 AND CODE_PARAM = '1552';"
                        "UPDATE T_MESURES_STEP SET LQANA = 'Infinity' WHERE CODE_PTM = 2 AND CODE_PARAM = '1080';"
                        "UPDATE T_DEST_BOUES SET VOLUME = '-Infinity' WHERE CODE_CONNEXION = 1 AND DATE_DEBUT = '2023-03-31'"));
    QStringList log;
    const auto doc = exportVersion(4, &log);
    ASSERT_TRUE(doc->wellFormed());
    EXPECT_EQ(doc->count(analyses(QStringLiteral("1"), QStringLiteral("1552"))), 0);
    EXPECT_EQ(doc->count(analyses(QStringLiteral("2"), QStringLiteral("1080"))), 1);
    EXPECT_EQ(doc->count(analyses(QStringLiteral("2"), QStringLiteral("1080")) + QStringLiteral("/s:LQAna")), 0);
    EXPECT_EQ(doc->count(QStringLiteral("//s:ValeurCaracteristiqueRejet[s:Parametre/s:CdParametre='1098'][s:PeriodeCalcul='1']")), 0);
    for (const QString& v : doc->values(QStringLiteral("//s:RsAnalyse|//s:LDAna|//s:LQAna|//s:LSAna|//s:ValeurCaracteristique")))
        EXPECT_FALSE(v.contains(QLatin1String("nan"), Qt::CaseInsensitive) || v.contains(QLatin1String("inf"), Qt::CaseInsensitive))
            << v.toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("Valeur infinie ou indéterminée")),
              (QStringList{
                  QStringLiteral("Valeur infinie ou indéterminée non exportée pour le paramètre 1552, pour l'ouvrage "
                                 "033000000001, pour le point 1, pour la date 05/03/2023"),
                  QStringLiteral("Valeur infinie ou indéterminée non exportée pour le paramètre 1080, pour l'ouvrage "
                                 "033000000001, pour le point 2, pour la date 06/03/2023"),
                  QStringLiteral("Valeur infinie ou indéterminée non exportée pour le paramètre 1098, pour l'ouvrage "
                                 "033000000001, pour la date 31/03/2023"),
              }));
}

TEST_F(ExportDocumentTest, VersionThreeLeavesOutWhatVersionFourAdds)
{
    const auto v3 = exportVersion(3);
    const auto v4 = exportVersion(4);
    for (const char* path : {"//s:PointMesure[s:LocGlobalePointMesure='A8']", "//s:PointMesure[s:LocGlobalePointMesure='S19']",
                             "//s:EvenPointMesure", "//s:DateDebutPeriodeReference",
                             "//s:ValeurCaracteristiqueRejet[s:Destination/s:TypeOuvrageAval='AGRI']"}) {
        EXPECT_EQ(v3->count(QString::fromLatin1(path)), 0) << path;
        EXPECT_GT(v4->count(QString::fromLatin1(path)), 0) << path;
    }
    // Apart from these, the same analyses.
    EXPECT_EQ(v3->count(QStringLiteral("//s:Analyse")) + 2, v4->count(QStringLiteral("//s:Analyse")));
}
