// The staging of collection-system elements: the system's works row, its
// points with their samples, analyses and events, its characteristic
// values, events and comments, each table row by row; the conversion of
// analyses at a network point; the refusals and their log lines; a system no
// plant carries; batches of three rows.

#include "exchange/sandre/tests/ImportTestSupport.h"

#include "exchange/sandre/core/ImportStaging.h"

#include <QRegularExpression>

using namespace quendal;
using namespace quendal::sandretest;

namespace {

// Fixture adding readers of the staging tables. The expectations below read each row as its
// columns joined by "|", with a null shown as "∅".
class SystemStagingTest : public ImportDbTest {
protected:
    // The rows of one staging table, in a fixed order, with the columns
    // given.
    static QStringList table(const QString& table, const QString& columns)
    {
        // The column list is also the ORDER BY, so rows sort on every listed column from left to
        // right. A comparison with a literal list therefore does not depend on the order rows were
        // written in. A column given as an expression such as DATE_MESURE::date::text sorts as
        // text.
        return rows(QStringLiteral("SELECT %2 FROM %1 ORDER BY %2").arg(table, columns));
    }
    // The organisations staged for works (the file's emitter apart).
    static QStringList stagedOrganisations()
    {
        // Sorted as text on organisation number, then on works code. So "44306184100047" comes
        // before "LAB33", and a digit-only SIRET code always lists ahead of a code that starts
        // with a letter.
        return rows(QStringLiteral("SELECT NUMERO_ORG, S_ID, NOM, TYPE_CODE FROM P_INTERVENANT WHERE S_ID <> 'EMT' "
                                   "ORDER BY 1, 2"));
    }
    // Columns of P_MESURES_STEP compared by several tests: day, point, parameter, finality,
    // fraction, value and unit, then LDANA, LQANA and LSANA. The expected rows show each of these
    // three as -1 when the analysis gives no such limit.
    static QStringList measures()
    {
        return table(QStringLiteral("P_MESURES_STEP"),
                     QStringLiteral("DATE_MESURE::date::text, PMO_CODE, CODE_PARAM, FINALITE, F_ANALYSEE, VALEUR, CODE_U, "
                                    "LDANA, LQANA, LSANA"));
    }
};

// The scheme goes to the fourth placeholder, which sits inside the CdIntervenant start tag, so an
// empty scheme leaves a bare tag. The expectations stage "SANDRE" as type "SA", and both "SIRET"
// and no scheme as "SI". `role` names the wrapping element, for example "Laboratoire".
QString organisation(const char* role, const QString& code, const QString& name, const QString& scheme = {})
{
    const QString attribute = scheme.isEmpty() ? QString() : QStringLiteral(" schemeAgencyID=\"%1\"").arg(scheme);
    return QStringLiteral("<%1><CdIntervenant%4>%2</CdIntervenant><NomIntervenant>%3</NomIntervenant></%1>")
        .arg(QLatin1String(role), code, name, attribute);
}

// The DsEvenPointMesure child is written only for a non-empty text. With an empty text the staged
// COM_EV is null, as in the expected row "R1|2023-06-15|D1|11|∅".
QString pointEvent(const QString& day, const QString& type, const QString& finalite, const QString& text = {})
{
    return QStringLiteral("<EvenPointMesure><DateEvenPointMesure>%1</DateEvenPointMesure><TypeEvenPointMesure>%2"
                          "</TypeEvenPointMesure><Finalite>%3</Finalite>%4</EvenPointMesure>")
        .arg(day, type, finalite,
             text.isEmpty() ? QString() : QStringLiteral("<DsEvenPointMesure>%1</DsEvenPointMesure>").arg(text));
}

// Same shape as pointEvent, but for the works itself. The tests expect type "5" to be staged as a
// comment of its day instead of a P_EVENEMENT row, and expect an empty day to be refused with an
// unreadable-date log line.
QString event(const QString& day, const QString& type, const QString& finalite, const QString& text = {})
{
    return QStringLiteral("<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>%1</DateEvenOuvrageAssainissement>"
                          "<TypeEvenOuvrageAssainissement>%2</TypeEvenOuvrageAssainissement><Finalite>%3</Finalite>%4"
                          "</EvenOuvrageAssainissement>")
        .arg(day, type, finalite,
             text.isEmpty() ? QString()
                            : QStringLiteral("<DsEvenOuvrageAssainissement>%1</DsEvenOuvrageAssainissement>").arg(text));
}

// Every child is written, even when empty, so an empty `to` gives an empty DateFinPeriode rather
// than none. An unreadable start such as "sans date" is expected as null dates with no log line.
QString comment(const QString& from, const QString& to, const QString& finalite, const QString& text)
{
    return QStringLiteral("<CommentairesGlobaux><DateDebPeriode>%1</DateDebPeriode><DateFinPeriode>%2</DateFinPeriode>"
                          "<Finalite>%3</Finalite><Commentaires>%4</Commentaires></CommentairesGlobaux>")
        .arg(from, to, finalite, text);
}

// A characteristic value; `destination` is the CdOuvrageAval, none when
// empty.
QString value(const QString& day, const QString& param, const QString& support, const QString& amount,
              const QString& periode = QStringLiteral("1"), const QString& destination = {})
{
    // The reference period always starts on 2023-01-01, yet the expected P_VLC rows carry `day` in
    // DATE_DEBUT. TypeOuvrageAval is always U. Without a destination, CODE_OUVRAGE_AVAL is
    // expected as "000000000000". By the order of the arguments, periode fills %5 and the optional
    // CdOuvrageAval element fills %6.
    return QStringLiteral("<ValeurCaracteristiqueRejet><DateDebutPeriodeReference>2023-01-01"
                          "</DateDebutPeriodeReference><DateFinPeriodeReference>%1</DateFinPeriodeReference>"
                          "<PeriodeCalcul>%5</PeriodeCalcul><Parametre><CdParametre>%2</CdParametre></Parametre>"
                          "<Support><CdSupport>%3</CdSupport></Support><Destination><TypeOuvrageAval>U"
                          "</TypeOuvrageAval>%6</Destination><ValeurCaracteristique>%4</ValeurCaracteristique>"
                          "</ValeurCaracteristiqueRejet>")
        .arg(day, param, support, amount, periode,
             destination.isEmpty() ? QString() : QStringLiteral("<CdOuvrageAval>%1</CdOuvrageAval>").arg(destination));
}

} // namespace

// One system element that feeds every staging table at once. Codes and names carry apostrophes and
// accents, and every expected row keeps them exactly as written.
TEST_F(SystemStagingTest, AKnownSystemIsStagedTableByTable)
{
    // A laboratory under SANDRE and a producer under SIRET, both attached to the first analysis
    // only. The second analysis carries no organisation, so it contributes no P_INTERVENANT row.
    const QString organisations = organisation("Laboratoire", QStringLiteral("LAB33"), QStringLiteral("Labo d'Isle"),
                                               QStringLiteral("SANDRE"))
        + organisation("Producteur", QStringLiteral("44306184100047"), QStringLiteral("Producteur"),
                       QStringLiteral("SIRET"));
    // At point location A1, the result 10 becomes 2.26 and LQAna 2 becomes 0.452, both times
    // 0.226, and unit 162 becomes 168. The analysis date and hour join into DHANALYSE "2023-06-03
    // 10:15:00", and the comment text is kept as written.
    const QString first = analyse(QStringLiteral("1340"), QStringLiteral("10"), QStringLiteral("162"),
                                  QStringLiteral("<LQAna>2</LQAna><DateAnalyse>2023-06-03</DateAnalyse>"
                                                 "<HeureAnalyse>10:15:00</HeureAnalyse><StatutRsAnalyse>B"
                                                 "</StatutRsAnalyse><QualRsAnalyse>1</QualRsAnalyse><AccreAna>1"
                                                 "</AccreAna><InSituAnalyse>0</InSituAnalyse><MethodeAna><CdMethode>"
                                                 "100</CdMethode></MethodeAna><ComAna>Campagne d'été</ComAna>")
                                      + organisations);
    const QString sampler = QStringLiteral("<HeurePrlvt>09:30:00</HeurePrlvt><DureePrlvt>24:00:00</DureePrlvt>")
        + organisation("Preleveur", QStringLiteral("35600000000048"), QStringLiteral("Préleveur"));
    // The agglomeration code and name end up as the last two columns of the works row. The two
    // characteristic values share day, support and period and differ only by parameter, so both
    // are staged.
    const QString body = QStringLiteral(
                             "<AgglomerationAssainissement><CdAgglomerationAssainissement>AG'01"
                             "</CdAgglomerationAssainissement><NomAgglomerationAssainissement>Agglo d'Isle"
                             "</NomAgglomerationAssainissement></AgglomerationAssainissement>")
        + point(QStringLiteral("R1"), QStringLiteral("A1"),
                sample(QStringLiteral("2023-06-01"), first + analyse(QStringLiteral("1552"), QStringLiteral("250"),
                                                                      QStringLiteral("120")),
                       sampler),
                QStringLiteral("<LbPointMesure>Déversoir d'orage</LbPointMesure><ComPointMesure>Accès par l'allée"
                               "</ComPointMesure>")
                    + pointEvent(QStringLiteral("2023-06-15"), QStringLiteral("D1"), QStringLiteral("1"),
                                 QStringLiteral("Débordement d'eau")))
        + value(QStringLiteral("2023-09-30"), QStringLiteral("1099"), QStringLiteral("6"), QStringLiteral("2500"))
        + value(QStringLiteral("2023-09-30"), QStringLiteral("1098"), QStringLiteral("6"), QStringLiteral("2500"))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("11"), QStringLiteral("Réseau d'eau"))
        + event(QStringLiteral("2023-08-02"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("Info d'orage"))
        + comment(QStringLiteral("2023-09-01"), QStringLiteral("2023-09-30"), QStringLiteral("11"),
                  QStringLiteral("Travaux d'été"));
    // The system name passed here goes to the fourth column of the P_ODP_SCL row.
    const Staging s = stage(fct(systeme(QStringLiteral("SC0001"), body, QStringLiteral("Réseau d'Isle"))));

    // Code, two fixed columns, the name, four empty columns, then the agglomeration code and name.
    EXPECT_EQ(staged(QStringLiteral("P_ODP_SCL")),
              QStringList{QStringLiteral("SC0001|2|3|Réseau d'Isle||||AG'01|Agglo d'Isle")});
    // Nitrate at a network point (family "R"): in nitrogen, "168", its
    // quantification limit likewise; no sampling column is staged.
    EXPECT_EQ(staged(QStringLiteral("P_MESURES_STEP")),
              (QStringList{"2023-06-01 00:00:00|1340|2.26|1|R1|SC0001|2|168|23|100|1|B|1|Campagne d'été|"
                           "2023-06-03 10:15:00|0|LAB33|-1|0.452|-1|44306184100047|3|1|∅|∅|∅|∅|∅|∅|∅|∅",
                           "2023-06-01 00:00:00|1552|250|1|R1|SC0001|2|120|23|0||||∅|∅|||-1|-1|-1||3|1|∅|∅|∅|∅|∅|∅|∅|∅"}));
    // The producer, then the laboratory; never the sampler.
    EXPECT_EQ(stagedOrganisations(),
              (QStringList{"44306184100047|SC0001|Producteur|SI", "LAB33|SC0001|Labo d'Isle|SA"}));
    // Code, works, two fixed columns, the point's comment, its location and its label.
    EXPECT_EQ(staged(QStringLiteral("P_PT_MESURE")),
              QStringList{QStringLiteral("R1|SC0001|2|Accès par l'allée|A1|Déversoir d'orage")});
    EXPECT_EQ(staged(QStringLiteral("P_EVT_PTM")),
              QStringList{QStringLiteral("R1|SC0001|2|2023-06-15 00:00:00|D1|Débordement d'eau|1")});
    // Only the type 20 event remains here; the type 5 one of 2023-08-02 moved to P_COMMENTAIRE.
    EXPECT_EQ(staged(QStringLiteral("P_EVENEMENT")),
              QStringList{QStringLiteral("SC0001|2|2023-08-01 00:00:00|20|Réseau d'eau|11")});
    // The information event is a comment of its day.
    EXPECT_EQ(staged(QStringLiteral("P_COMMENTAIRE")),
              (QStringList{"SC0001|2|2023-08-02 00:00:00|2023-08-02 00:00:00|Info d'orage|1",
                           "SC0001|2|2023-09-01 00:00:00|2023-09-30 00:00:00|Travaux d'été|11"}));
    // Upstream "3": the collection system; the dry matter divided by 1000,
    // the volume as read.
    EXPECT_EQ(table(QStringLiteral("P_VLC"), QStringLiteral("TYPE_OUVRAGE_AMONT, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AVAL, "
                                                            "CODE_OUVRAGE_AVAL, NATURE_FLUX, CODE_PARAM, "
                                                            "DATE_DEBUT::date::text, VAL_CARACT, PROPORTION, PERIODE")),
              (QStringList{"3|SC0001|U|000000000000|2|1098|2023-09-30|2500|0|1",
                           "3|SC0001|U|000000000000|2|1099|2023-09-30|2.5|0|1"}));
    // Nothing in this element feeds P_REUT.
    EXPECT_EQ(count(QStringLiteral("P_REUT")), 0);
    // Exactly one log line: the type 5 conversion. Neither the sampler nor the organisations nor
    // the second analysis without limits produce one.
    EXPECT_EQ(s.log, QStringList{QStringLiteral("Evénement de type 5 (Information) importé comme commentaire (Ouvrage "
                                                "SC0001,Date : 02/08/2023,Finalité : 1)")});
}

TEST_F(SystemStagingTest, AnAnalysisAtANetworkPointIsConvertedByItsLocation)
{
    // One analysis staged alone at point R1, described by its location, parameter, result, unit
    // and extra children.
    struct Case {
        const char* location; // L_TYPE_LOCPT: A1 "R", A2 "E", S5 "B", S14 "M", ZZ unknown
        const char* param;
        const char* result;   // RsAnalyse as written
        const char* unit;
        const char* more;     // further children of the analysis
        // A null `staged` means the analysis is refused and P_MESURES_STEP stays empty.
        const char* staged;   // VALEUR|CODE_U|LDANA|LQANA|LSANA|DHANALYSE, none when refused
    };
    // Worked ratios from the cases: at A1, 1340 scales by 0.226 (10 to 2.26) and 1339 by 0.304 (10
    // to 3.04, LSAna 100 to 30.4), while LDAna 0 stays 0. 1335 scales 10 to 7.76, and at A2, 1433
    // scales 10 to 3.26 in unit 177. At S5, S14 and an unknown location nothing changes. A comma
    // decimal reads as a point decimal. DHANALYSE needs a date on or after 1950-01-01, and an hour
    // without a date gives none.
    const Case cases[] = {
        {"A1", "1340", "10", "162", "<LQAna>2</LQAna>", "2.26|168|-1|0.452|-1|∅"},
        {"A2", "1433", "10", "162", "", "3.26|177|-1|-1|-1|∅"},
        {"A1", "1339", "10", "162", "<LDAna>0</LDAna><LSAna>100</LSAna>", "3.04|168|0|-1|30.4|∅"},
        {"A1", "1335", "10", "162", "", "7.76|168|-1|-1|-1|∅"},
        {"S5", "1340", "10", "162", "", "10|162|-1|-1|-1|∅"},
        {"S14", "1340", "10", "162", "", "10|162|-1|-1|-1|∅"},
        {"ZZ", "1340", "10", "162", "", "10|162|-1|-1|-1|∅"},
        // No campaign rule at a network point: no scaling, no limit taken
        // from the result.
        {"A1", "1388", "5", "162", "<FinaliteAnalyse>11</FinaliteAnalyse>", "5|162|-1|-1|-1|∅"},
        {"A1", "1305", "2,5", "162", "", "2.5|162|-1|-1|-1|∅"},
        {"A1", "1305", "2.5", "162", "", "2.5|162|-1|-1|-1|∅"},
        // A result that is no number is refused, never taken for 0.
        {"A1", "1305", "1.234,5", "162", "", nullptr},
        {"A1", "1305", "0", "162", "", "0|162|-1|-1|-1|∅"},
        {"A1", "1305", "1", "162", "<DateAnalyse>1949-12-31</DateAnalyse><HeureAnalyse>23:00:00</HeureAnalyse>",
         "1|162|-1|-1|-1|∅"},
        {"A1", "1305", "1", "162", "<DateAnalyse>1950-01-01</DateAnalyse>", "1|162|-1|-1|-1|1950-01-01 00:00:00"},
        {"A1", "1305", "1", "162", "<HeureAnalyse>08:00:00</HeureAnalyse>", "1|162|-1|-1|-1|∅"},
    };
    // The nitrite and ammonium cases use parameters 1339 and 1335, so the test puts them into
    // L_PARAM_AS first.
    exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, NOM, INSITUANALYSE) VALUES ('1339', 'Nitrites', '0'),"
                        " ('1335', 'Ammonium', '0')"));
    // Each case is a separate import; the message streamed after the expectation names the failing
    // case.
    for (const Case& c : cases) {
        const QString more = QString::fromUtf8(c.more);
        // The single-row expectation relies on each call to stage leaving only its own rows in
        // P_MESURES_STEP.
        stage(fct(systeme(QStringLiteral("SC0001"),
                          point(QStringLiteral("R1"), QLatin1String(c.location),
                                sample(QStringLiteral("2023-06-01"),
                                       analyse(QLatin1String(c.param), QString::fromUtf8(c.result),
                                               QLatin1String(c.unit), more))))));
        EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR, CODE_U, LDANA, LQANA, LSANA, DHANALYSE FROM P_MESURES_STEP")),
                  c.staged ? QStringList{QString::fromUtf8(c.staged)} : QStringList())
            << c.location << " " << c.param << " " << c.result << " " << c.more;
    }

    // An analysis without result, or whose result element is not spelt as
    // the format spells it, has none: without a remark code saying that it
    // was not made, it is refused.
    const QString noResult = QStringLiteral(
        "<Analyse><rsAnalyse>7</rsAnalyse><FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee>"
        "</FractionAnalysee><Parametre><CdParametre>1305</CdParametre></Parametre><FinaliteAnalyse>1</FinaliteAnalyse>"
        "</Analyse>");
    // `replace` modifies its string and noResult is const, so a copy is edited. The copy inserts
    // CdRemAnalyse 0 before FinaliteAnalyse in the second sample, 2023-06-02.
    const Staging s = stage(fct(systeme(
        QStringLiteral("SC0001"),
        point(QStringLiteral("R1"), QStringLiteral("A1"),
              sample(QStringLiteral("2023-06-01"), noResult)
                  + sample(QStringLiteral("2023-06-02"),
                           QString(noResult).replace(QStringLiteral("<FinaliteAnalyse>"),
                                                     QStringLiteral("<CdRemAnalyse>0</CdRemAnalyse><FinaliteAnalyse>")))))));
    // Only the first sample is logged; remark code 0 announces no result, so the second one is
    // taken without a line.
    EXPECT_EQ(s.log, QStringList{QStringLiteral("Résultat absent pour un code remarque vide : donnée ignorée (Ouvrage : "
                                                "SC0001, Point : R1, Paramètre : 1305, Date : 01/06/2023, RsAnalyse).")});
    // The announced absence is staged with VALEUR 0, METHODE 0 and an empty CODE_U.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text, VALEUR, METHODE, CODE_U FROM P_MESURES_STEP")),
              QStringList{QStringLiteral("2023-06-02|0|0|")});
}

TEST_F(SystemStagingTest, RefusedAnalysesAreLoggedAndTheirOrganisationsFollowTheRules)
{
    // The same laboratory code, once as laboratory and once as producer, both under SANDRE; the
    // expectations show one P_INTERVENANT row for it.
    const QString lab = organisation("Laboratoire", QStringLiteral("LAB33"), QStringLiteral("Labo"),
                                     QStringLiteral("SANDRE"));
    const QString labAsProducer = organisation("Producteur", QStringLiteral("LAB33"), QStringLiteral("Labo"),
                                               QStringLiteral("SANDRE"));
    const QString noScheme = organisation("Laboratoire", QStringLiteral("12345678901234"), QStringLiteral("Sans schéma"));
    // No Parametre element at all; the log line then shows an empty parameter, "<>".
    const QString missingParameter = QStringLiteral(
        "<Analyse><RsAnalyse>4</RsAnalyse><FinaliteAnalyse>1</FinaliteAnalyse></Analyse>");
    // In document order, the twin 12.5 is logged and dropped because the first value, 11, stays.
    // Fraction 3 makes a new key, so 13 is kept. Parameter 9999, the missing parameter and the
    // negative -0.5 are each refused. Month 13 makes the last sample's date unreadable.
    const QString samples =
        sample(QStringLiteral("2023-06-01"),
               analyse(QStringLiteral("1305"), QStringLiteral("11"), QStringLiteral("162"), lab)
                   // Its twin, with its own value, then another fraction.
                   + analyse(QStringLiteral("1305"), QStringLiteral("12.5"), QStringLiteral("162"), lab)
                   + analyse(QStringLiteral("1305"), QStringLiteral("13"), QStringLiteral("162"),
                             QStringLiteral("<FractionAnalysee><CdFractionAnalysee>3</CdFractionAnalysee>"
                                            "</FractionAnalysee>")
                                 + lab + labAsProducer)
                   + analyse(QStringLiteral("9999"), QStringLiteral("1"), QStringLiteral("162"), noScheme)
                   + missingParameter
                   + analyse(QStringLiteral("1313"), QStringLiteral("-0.5"), QStringLiteral("175"), noScheme))
        + sample(QStringLiteral("2023-13-01"), analyse(QStringLiteral("1305"), QStringLiteral("3")));
    // Two system elements with one code. The duplicate check on analyses spans both, so the second
    // element's 14 meets the key of the first element's 11.
    const Staging s = stage(fct(
        systeme(QStringLiteral("SC0001"), point(QStringLiteral("R1"), QStringLiteral("A1"), samples))
        // The same result in a second element of the same code.
        + systeme(QStringLiteral("SC0001"),
                  point(QStringLiteral("R1"), QStringLiteral("A1"),
                        sample(QStringLiteral("2023-06-01"), analyse(QStringLiteral("1305"), QStringLiteral("14")))))));

    // Two rows only: the first value of each key wins, and every refusal above leaves no row.
    EXPECT_EQ(measures(), (QStringList{"2023-06-01|R1|1305|1|23|11|162|-1|-1|-1", "2023-06-01|R1|1305|1|3|13|162|-1|-1|-1"}));
    // One row per organisation of the element: the laboratory named three
    // times and as producer once; a code without scheme is a SIRET number;
    // the negative result's laboratory is staged, not the unknown
    // parameter's.
    EXPECT_EQ(stagedOrganisations(),
              (QStringList{"12345678901234|SC0001|Sans schéma|SI", "LAB33|SC0001|Labo|SA"}));
    // The first six lines follow the order in which the elements are read. The twin's value is
    // written with a decimal comma, "12,5", as in the dd/MM/yyyy dates.
    EXPECT_EQ(s.log.mid(0, 6),
              (QStringList{
                  "Valeur en doublons (Date : 01/06/2023, Ouvrage : SC0001, Point : R1, Paramètre : 1305, Finalité : 1, "
                  "Fraction : 23, Valeur : 12,5).",
                  "Le paramètre <9999>, pour le système de collecte <SC0001> - <Réseau de Fargue>, le <01/06/2023> "
                  "n'existe pas (ignorée).",
                  "Le paramètre <>, pour le système de collecte <SC0001> - <Réseau de Fargue>, le <01/06/2023> "
                  "n'existe pas (ignorée).",
                  "Impossible d'importer des valeurs négative (Date : 01/06/2023, Ouvrage : SC0001, Point : R1, "
                  "Paramètre : 1313, Finalité : 1, Fraction : 23) !",
                  "Date illisible (2023-13-01) : donnée ignorée (Ouvrage : SC0001, Point : R1, Paramètre : 1305).",
                  "Valeur en doublons (Date : 01/06/2023, Ouvrage : SC0001, Point : R1, Paramètre : 1305, Finalité : 1, "
                  "Fraction : 23, Valeur : 14).",
              }))
        << s.log.join(QLatin1Char('\n')).toStdString();
    // The second element's point and works rows meet the keys of the rows
    // the first one staged.
    ASSERT_EQ(s.log.size(), 8);
    // The last two lines come from the tables themselves, when the second element's point and
    // works rows are written.
    EXPECT_TRUE(s.log[6].startsWith(QStringLiteral("Doublon dans la table P_PT_MESURE ("))) << s.log[6].toStdString();
    EXPECT_TRUE(s.log[7].startsWith(QStringLiteral("Erreur dans la table P_ODP_SCL ("))) << s.log[7].toStdString();
}

TEST_F(SystemStagingTest, PointsEventsValuesAndCommentsWithTheirRefusals)
{
    // The ASSERT guards the length the truncation expectation depends on: 30 characters are staged
    // as the first 25, "Point de mesure d'un nom ".
    const QString thirty = QStringLiteral("Point de mesure d'un nom long!"); // 30 characters
    ASSERT_EQ(thirty.size(), 30);
    // Point events on one key (day, type, finality): "a" is kept, "b" is logged as a twin, and
    // finality 11 makes a new key. June 31 is unreadable. Works events: 20/11 appears twice, so
    // one is logged; 20/1 and 50/1 are new keys; type 5 twice becomes two comments; the event with
    // no date is refused. Of the two 1099 support 10 values on one day, only 2000 is expected.
    const QString body =
        point(QStringLiteral("R1"), QStringLiteral("A1"),
              sample(QStringLiteral("2023-06-01"), analyse(QStringLiteral("1305"), QStringLiteral("5"))),
              QStringLiteral("<LbPointMesure>%1</LbPointMesure>").arg(thirty)
                  + pointEvent(QStringLiteral("2023-06-15"), QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("a"))
                  + pointEvent(QStringLiteral("2023-06-15"), QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("b"))
                  + pointEvent(QStringLiteral("2023-06-15"), QStringLiteral("D1"), QStringLiteral("11"))
                  + pointEvent(QStringLiteral("2023-06-31"), QStringLiteral("D2"), QStringLiteral("1")))
        // The same number again at another place: its sample is staged, its
        // point row is not.
        + point(QStringLiteral("R1"), QStringLiteral("S19"),
                sample(QStringLiteral("2023-06-02"), analyse(QStringLiteral("1305"), QStringLiteral("6"))))
        + QStringLiteral("<PointMesure/>")
        + event(QStringLiteral("2023-06-15"), QStringLiteral("D1"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("11"))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("11"))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("50"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-02"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("Info"))
        + event(QStringLiteral("2023-08-02"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("Info"))
        + event(QStringLiteral(""), QStringLiteral("21"), QStringLiteral("1"))
        + comment(QStringLiteral("2023-09-01"), QStringLiteral("2023-09-30"), QStringLiteral("1"), QStringLiteral("Deux"))
        + comment(QStringLiteral("2023-09-01"), QStringLiteral("2023-09-30"), QStringLiteral("1"), QStringLiteral("Deux"))
        + comment(QStringLiteral("sans date"), QString(), QStringLiteral("1"), QStringLiteral("Sans date"))
        // Sludge (support 6, nature 2) over a year; by-products (support 10,
        // nature 3; support 11, nature 4) over a day and over a year.
        + value(QStringLiteral("2023-12-31"), QStringLiteral("1799"), QStringLiteral("6"), QStringLiteral("900"),
                QStringLiteral("365"))
        + value(QStringLiteral("2023-10-31"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral("2000"))
        + value(QStringLiteral("2023-10-31"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral("3000"))
        + value(QStringLiteral("2023-12-31"), QStringLiteral("1099"), QStringLiteral("11"), QStringLiteral("5000"),
                QStringLiteral("365"))
        + value(QStringLiteral("2023-11-30"), QStringLiteral("1098"), QStringLiteral("11"), QStringLiteral("7"),
                QStringLiteral("1"), QStringLiteral("INC000000001"))
        + value(QStringLiteral("2023-09-30"), QStringLiteral("1098"), QStringLiteral("99"), QStringLiteral("7"))
        + value(QStringLiteral("2023-02-30"), QStringLiteral("1098"), QStringLiteral("6"), QStringLiteral("7"));
    const Staging s = stage(fct(systeme(QStringLiteral("SC0001"), body)));

    // `<PointMesure/>` still gives a row with an empty code and null comment and location, and it
    // sorts first.
    EXPECT_EQ(staged(QStringLiteral("P_PT_MESURE")),
              (QStringList{"|SC0001|2|∅|∅|", "R1|SC0001|2|∅|A1|Point de mesure d'un nom "}));
    // The sample under R1 at S19 is staged with R1 as its point, even though that point row is
    // refused.
    EXPECT_EQ(measures(), (QStringList{"2023-06-01|R1|1305|1|23|5|162|-1|-1|-1", "2023-06-02|R1|1305|1|23|6|162|-1|-1|-1"}));
    // The "b" twin is gone; the finality 11 row has no text, so COM_EV is null.
    EXPECT_EQ(table(QStringLiteral("P_EVT_PTM"), QStringLiteral("PMO_CODE, DATE_EV::date::text, TYPE_EV, FINALITE, COM_EV")),
              (QStringList{"R1|2023-06-15|D1|1|a", "R1|2023-06-15|D1|11|∅"}));
    // A point event and a work event of one day are different things.
    EXPECT_EQ(table(QStringLiteral("P_EVENEMENT"), QStringLiteral("DATE_EV::date::text, TYPE_EV, FINALITE")),
              (QStringList{"2023-06-15|D1|1", "2023-08-01|20|1", "2023-08-01|20|11", "2023-08-01|50|1"}));
    // Comments are never checked for duplicates: both "Deux" rows and both converted "Info" events
    // are staged. The undated comment is staged with null dates.
    EXPECT_EQ(table(QStringLiteral("P_COMMENTAIRE"),
                    QStringLiteral("DATE_DEBUT::date::text, DATE_FIN::date::text, FINALITE, COMMENTAIRE")),
              (QStringList{"2023-08-02|2023-08-02|1|Info", "2023-08-02|2023-08-02|1|Info", "2023-09-01|2023-09-30|1|Deux",
                           "2023-09-01|2023-09-30|1|Deux", "∅|∅|1|Sans date"}));
    // Sludge parameter 1799 gives 900 / 1000 = 0.9, and 1099 on support 10 gives 2000 / 1000 = 2.
    // 1098 with its destination keeps 7 and CODE_OUVRAGE_AVAL "INC000000001". The refused values
    // of support 11 over 365 days, support 99 and 2023-02-30 leave no row.
    EXPECT_EQ(table(QStringLiteral("P_VLC"), QStringLiteral("NATURE_FLUX, CODE_PARAM, DATE_DEBUT::date::text, PERIODE, "
                                                            "CODE_OUVRAGE_AVAL, VAL_CARACT")),
              (QStringList{"2|1799|2023-12-31|365|000000000000|0.9", "3|1099|2023-10-31|1|000000000000|2",
                           "4|1098|2023-11-30|1|INC000000001|7"}));
    // The order is: point events, the repeated point, works events, the type 5 conversions, the
    // undated event, then the characteristic values. The duplicate 1099 value of 3000 brings no
    // line.
    EXPECT_EQ(s.log,
              (QStringList{
                  "Evénement en doublon (Point : R1, Ouvrage : SC0001, Date : 15/06/2023, Finalité : 1).",
                  "Date illisible (2023-06-31) : donnée ignorée (Ouvrage : SC0001, Point : R1, Evénement de type D2).",
                  "Point de mesure en doublon (Ouvrage : SC0001, Point : R1, Localisation : S19).",
                  "Evénement en doublon (Ouvrage : SC0001, Date : 01/08/2023, Finalité : 11).",
                  "Evénement de type 5 (Information) importé comme commentaire (Ouvrage SC0001,Date : 02/08/2023,"
                  "Finalité : 1)",
                  "Evénement de type 5 (Information) importé comme commentaire (Ouvrage SC0001,Date : 02/08/2023,"
                  "Finalité : 1)",
                  "Date illisible () : donnée ignorée (Ouvrage : SC0001, Evénement de type 21).",
                  "La période 365 pour un sous-produit n'est pas autorisée (Date : 31/12/2023, Ouvrage : SC0001, "
                  "Nature : 4).",
                  "Nature du flux inconnu (99), le 30/09/2023, pour m'ouvrage SC0001, pour le paramètre 1098.",
                  "Date illisible (2023-02-30) : donnée ignorée (Ouvrage : SC0001, Valeur caractéristique, Paramètre : "
                  "1098).",
              }))
        << s.log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SystemStagingTest, ANumberThatCannotBeReadRefusesItsAnalysisAlone)
{
    // Each unreadable number sits in an analysis of its own, beside 1080 with "7,5", which is read
    // as 7.5. Any unreadable number, limit or result alike, drops its whole analysis. "1e309"
    // overflows a double.
    const QString body =
        point(QStringLiteral("R1"), QStringLiteral("A1"),
              sample(QStringLiteral("2023-06-01"),
                     analyse(QStringLiteral("1305"), QStringLiteral("NaN"))
                         + analyse(QStringLiteral("1313"), QStringLiteral("abc"))
                         + analyse(QStringLiteral("1552"), QStringLiteral("1e309"))
                         + analyse(QStringLiteral("1553"), QStringLiteral("4"), QStringLiteral("19"),
                                   QStringLiteral("<LSAna>-inf</LSAna>"))
                         + analyse(QStringLiteral("1080"), QStringLiteral("7,5"))))
        + value(QStringLiteral("2023-10-31"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral("1e309"))
        + value(QStringLiteral("2023-11-30"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral("3000"));
    const Staging s = stage(fct(systeme(QStringLiteral("SC0001"), body)));

    // Only 1080 remains; 1553 is refused for its LSAna of -inf even though its result 4 is
    // readable.
    EXPECT_EQ(measures(), QStringList{"2023-06-01|R1|1080|1|23|7.5|162|-1|-1|-1"});
    // The overflowing value is refused; 3000 on support 10 becomes 3000 / 1000 = 3.
    EXPECT_EQ(table(QStringLiteral("P_VLC"), QStringLiteral("CODE_PARAM, DATE_DEBUT::date::text, VAL_CARACT")),
              QStringList{"1099|2023-11-30|3"});
    // Text that does not parse is "illisible". NaN, infinities and overflow are "non finie ou hors
    // limites". Each line ends with the element that was read.
    EXPECT_EQ(s.log,
              (QStringList{
                  "Valeur non finie ou hors limites (NaN) : donnée ignorée (Ouvrage : SC0001, Point : R1, Paramètre : "
                  "1305, Date : 01/06/2023, RsAnalyse).",
                  "Valeur illisible (abc) : donnée ignorée (Ouvrage : SC0001, Point : R1, Paramètre : 1313, Date : "
                  "01/06/2023, RsAnalyse).",
                  "Valeur non finie ou hors limites (1e309) : donnée ignorée (Ouvrage : SC0001, Point : R1, Paramètre : "
                  "1552, Date : 01/06/2023, RsAnalyse).",
                  "Valeur non finie ou hors limites (-inf) : donnée ignorée (Ouvrage : SC0001, Point : R1, Paramètre : "
                  "1553, Date : 01/06/2023, LSAna).",
                  "Valeur non finie ou hors limites (1e309) : donnée ignorée (Ouvrage : SC0001, Valeur caractéristique, "
                  "Paramètre : 1099, Date : 31/10/2023, ValeurCaracteristique).",
              }))
        << s.log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SystemStagingTest, AResultLeftOutUnderARemarkCodeThatAnnouncesOneRefusesItsAnalysisAlone)
{
    // The codes of an analysis not made and of an uncountable one announce
    // no result; any other, an empty one or none, announces one.
    const struct {
        const char* code; // nullptr: no CdRemAnalyse
        bool made;
    } remarks[] = {{"0", false}, {"5", false}, {"1", true}, {"10", true}, {"", true}, {nullptr, true}};
    // The result missing, empty, blank.
    const char* const results[] = {nullptr, "", "  "};
    QString samples;
    QStringList log, staged;
    // Each combination gets its own day, so none of them is a duplicate of another and the log
    // dates tell them apart: 6 × 3 = 18 samples, from 2023-06-01 to 2023-06-18.
    QDate day(2023, 6, 1);
    for (const auto& r : remarks) {
        for (const char* result : results) {
            // The replacements rely on analyse writing an empty `<RsAnalyse></RsAnalyse>` for an
            // empty result and `<CdRemAnalyse>1</CdRemAnalyse>` by default. If it wrote either
            // differently, nothing would be replaced.
            QString a = analyse(QStringLiteral("1305"), QString())
                            .replace(QStringLiteral("<RsAnalyse></RsAnalyse>"),
                                     result ? QStringLiteral("<RsAnalyse>%1</RsAnalyse>").arg(QLatin1String(result))
                                            : QString())
                            .replace(QStringLiteral("<CdRemAnalyse>1</CdRemAnalyse>"),
                                     r.code ? QStringLiteral("<CdRemAnalyse>%1</CdRemAnalyse>").arg(QLatin1String(r.code))
                                            : QString());
            // A second analysis of 8 on each day shows that a refusal costs only its own analysis.
            samples += sample(day.toString(Qt::ISODate), a + analyse(QStringLiteral("1313"), QStringLiteral("8")));
            // For example, code "1" with the first result falls on the seventh day, so the
            // expected line reads "code remarque 1" with "Date : 07/06/2023". An empty or missing
            // code prints "vide".
            if (r.made)
                log << QStringLiteral("Résultat absent pour un code remarque %1 : donnée ignorée (Ouvrage : SC0001, "
                                      "Point : R1, Paramètre : 1305, Date : %2, RsAnalyse).")
                           .arg(r.code && *r.code ? QString::fromLatin1(r.code) : QStringLiteral("vide"),
                                day.toString(QStringLiteral("dd/MM/yyyy")));
            else
                staged << QStringLiteral("%1|1305|0").arg(day.toString(Qt::ISODate));
            // The 1313 row is expected on every day, after the 1305 row when there is one.
            staged << QStringLiteral("%1|1313|8").arg(day.toString(Qt::ISODate));
            // The date advances even for announced-absence samples, keeping dates unique across
            // all 18 samples.
            day = day.addDays(1);
        }
    }
    const Staging s =
        stage(fct(systeme(QStringLiteral("SC0001"), point(QStringLiteral("R1"), QStringLiteral("A1"), samples))));
    EXPECT_EQ(s.log, log) << s.log.join(QLatin1Char('\n')).toStdString();
    // The ORDER BY on date and then code matches the build order, since "1305" sorts before
    // "1313".
    EXPECT_EQ(table(QStringLiteral("P_MESURES_STEP"), QStringLiteral("DATE_MESURE::date::text, CODE_PARAM, VALEUR")),
              staged);
}

TEST_F(SystemStagingTest, ACharacteristicValueWithoutItsValueIsRefused)
{
    // The four values differ only by day: an empty value, a blank " ", a good 3000, and one
    // without the ValeurCaracteristique element. The `replace` binds to the last `value(...)`
    // alone, not to the whole sum.
    const QString body =
        value(QStringLiteral("2023-09-30"), QStringLiteral("1099"), QStringLiteral("10"), QString())
        + value(QStringLiteral("2023-10-31"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral(" "))
        + value(QStringLiteral("2023-11-30"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral("3000"))
        + value(QStringLiteral("2023-12-31"), QStringLiteral("1099"), QStringLiteral("10"), QStringLiteral("3000"))
              .replace(QStringLiteral("<ValeurCaracteristique>3000</ValeurCaracteristique>"), QString());
    const Staging s = stage(fct(systeme(QStringLiteral("SC0001"), body)));
    // Expected log line for a refused characteristic value of the given day in dd/MM/yyyy form.
    const auto line = [](const char* day) {
        return QStringLiteral("Valeur absente : donnée ignorée (Ouvrage : SC0001, Valeur caractéristique, Paramètre : "
                              "1099, Date : %1, ValeurCaracteristique).")
            .arg(QLatin1String(day));
    };
    // One line for each refused value, in document order; the blank value counts as absent like
    // the empty one.
    EXPECT_EQ(s.log, (QStringList{line("30/09/2023"), line("31/10/2023"), line("31/12/2023")}))
        << s.log.join(QLatin1Char('\n')).toStdString();
    // Only the good value is staged: 3000 on support 10 becomes 3000 / 1000 = 3.
    EXPECT_EQ(table(QStringLiteral("P_VLC"), QStringLiteral("DATE_DEBUT::date::text, VAL_CARACT")),
              QStringList{"2023-11-30|3"});
}

TEST_F(SystemStagingTest, ASystemNoPlantCarriesLeavesItsWorksRowOnly)
{
    // Every kind of content, including refusals that would otherwise be logged: an unknown
    // parameter with a negative result, an unreadable date, and an unknown nature.
    const QString everything =
        QStringLiteral("<AgglomerationAssainissement><CdAgglomerationAssainissement>AG9"
                       "</CdAgglomerationAssainissement></AgglomerationAssainissement>")
        + point(QStringLiteral("R1"), QStringLiteral("A1"),
                sample(QStringLiteral("2023-06-01"),
                       analyse(QStringLiteral("9999"), QStringLiteral("-1"), QStringLiteral("162"),
                               organisation("Laboratoire", QStringLiteral("LAB33"), QStringLiteral("Labo"))))
                    + sample(QStringLiteral("pas une date"), analyse(QStringLiteral("1305"), QStringLiteral("1"))),
                pointEvent(QStringLiteral("2023-06-15"), QStringLiteral("D1"), QStringLiteral("1")))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("11"))
        + event(QStringLiteral("2023-08-02"), QStringLiteral("5"), QStringLiteral("1"))
        + comment(QStringLiteral("2023-09-01"), QStringLiteral("2023-09-30"), QStringLiteral("1"), QStringLiteral("x"))
        + value(QStringLiteral("2023-09-30"), QStringLiteral("1098"), QStringLiteral("99"), QStringLiteral("7"));
    // The ASSERT keeps the literal at exactly 60 characters, because the expected works row holds
    // its first 59.
    const QString sixty = QStringLiteral("Réseau dont le nom compte soixante caractères tout juste !!!");
    ASSERT_EQ(sixty.size(), 60);
    // Three elements. The coded system carries everything, and the uncoded one carries only an
    // event. The repeated SC9999 carries no body, so the works table itself refuses its row.
    const Staging s = stage(fct(systeme(QStringLiteral("SC9999"), everything, sixty)
                                // Without code: a works row with an empty code.
                                + QStringLiteral("<SystemeCollecte><LbSystemeCollecte>Sans code</LbSystemeCollecte>")
                                + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("11"))
                                + QStringLiteral("</SystemeCollecte>")
                                // The same code again: its works row meets the table's key.
                                + systeme(QStringLiteral("SC9999"), QString())));
    // The empty code sorts first; AG9 is staged with an empty agglomeration name.
    EXPECT_EQ(staged(QStringLiteral("P_ODP_SCL")),
              (QStringList{QStringLiteral("|2|3|Sans code|||||"),
                           QStringLiteral("SC9999|2|3|%1||||AG9|").arg(sixty.left(59))}));
    // P_INTERVENANT is checked through stagedOrganisations instead, which leaves out the emitter's
    // rows.
    for (const QString& t : sandre::stagingTables()) {
        if (t != QLatin1String("P_ODP_SCL") && t != QLatin1String("P_INTERVENANT")) {
            EXPECT_EQ(count(t), 0) << t.toStdString();
        }
    }
    EXPECT_TRUE(stagedOrganisations().isEmpty());
    // None of the content's refusals is logged for an uncarried system; only the table's refusal
    // of the repeated works row is.
    ASSERT_EQ(s.log.size(), 1) << s.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(s.log[0].startsWith(QStringLiteral("Erreur dans la table P_ODP_SCL ("))) << s.log[0].toStdString();
}

TEST_F(SystemStagingTest, BatchesOfThreeRowsLoseOnlyTheRowsRefused)
{
    // Batches of 3 rows: 7 samples make batches of 3, 3 and 1, so the key set must remember rows
    // already written.
    batchRows = 3;
    QString samples;
    // One analysis per day, 2023-06-01 to 2023-06-07, each valued by its day number.
    for (int day = 1; day <= 7; ++day)
        samples += sample(QStringLiteral("2023-06-%1").arg(day, 2, 10, QLatin1Char('0')),
                          analyse(QStringLiteral("1305"), QString::number(day)));
    // The first day again, after its batch was written: the key set of the
    // file still knows it.
    samples += sample(QStringLiteral("2023-06-01"), analyse(QStringLiteral("1305"), QStringLiteral("99")));
    // Fourteen characters; the expected P_VLC rows show that this destination does not fit its
    // column.
    const QString fourteen = QStringLiteral("INC00000000014");
    // Points P1, P2 and P3 fill a first batch; P1 again and P4 make a second batch of two. Events:
    // three dates fill a batch, then the repeated 2023-08-01 and 2023-08-04 make a batch of two.
    // Values: the first three fill a batch holding the long destination.
    const QString body =
        point(QStringLiteral("P1"), QStringLiteral("A1"), samples) + point(QStringLiteral("P2"), QStringLiteral("A1"), {})
        + point(QStringLiteral("P3"), QStringLiteral("A1"), {})
        // P1 again once the batch holding it was written: the table refuses it.
        + point(QStringLiteral("P1"), QStringLiteral("S19"), {}) + point(QStringLiteral("P4"), QStringLiteral("A1"), {})
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-02"), QStringLiteral("20"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-03"), QStringLiteral("20"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-01"), QStringLiteral("20"), QStringLiteral("1"))
        + event(QStringLiteral("2023-08-04"), QStringLiteral("20"), QStringLiteral("1"))
        // A destination longer than its column, among three good values.
        + value(QStringLiteral("2023-09-30"), QStringLiteral("1098"), QStringLiteral("10"), QStringLiteral("1"))
        + value(QStringLiteral("2023-10-31"), QStringLiteral("1098"), QStringLiteral("10"), QStringLiteral("2"),
                QStringLiteral("1"), fourteen)
        + value(QStringLiteral("2023-11-30"), QStringLiteral("1098"), QStringLiteral("10"), QStringLiteral("3"))
        + value(QStringLiteral("2023-12-31"), QStringLiteral("1098"), QStringLiteral("10"), QStringLiteral("4"));
    const Staging s = stage(fct(systeme(QStringLiteral("SC0001"), body)));

    // Seven rows with values 1 to 7; the later 99 for the first day is dropped by the key check,
    // not by the table.
    EXPECT_EQ(table(QStringLiteral("P_MESURES_STEP"), QStringLiteral("DATE_MESURE::date::text, VALEUR")),
              (QStringList{"2023-06-01|1", "2023-06-02|2", "2023-06-03|3", "2023-06-04|4", "2023-06-05|5",
                           "2023-06-06|6", "2023-06-07|7"}));
    // P1 keeps its first location, A1, and P4 survives the batch that the table refused.
    EXPECT_EQ(table(QStringLiteral("P_PT_MESURE"), QStringLiteral("PMO_CODE, PMO_LOC_GLOBALE")),
              (QStringList{"P1|A1", "P2|A1", "P3|A1", "P4|A1"}));
    EXPECT_EQ(table(QStringLiteral("P_EVENEMENT"), QStringLiteral("DATE_EV::date::text")),
              (QStringList{"2023-08-01", "2023-08-02", "2023-08-03", "2023-08-04"}));
    // 1098 values are staged as read; only the value with the long destination is lost, while its
    // batch neighbours 2023-09-30 and 2023-11-30 remain.
    EXPECT_EQ(table(QStringLiteral("P_VLC"), QStringLiteral("DATE_DEBUT::date::text, VAL_CARACT")),
              (QStringList{"2023-09-30|1", "2023-11-30|3", "2023-12-31|4"}));

    // Four lines: the duplicate analysis, then one table refusal each for P_VLC, P_PT_MESURE and
    // P_EVENEMENT.
    ASSERT_EQ(s.log.size(), 4) << s.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(s.log[0], QStringLiteral("Valeur en doublons (Date : 01/06/2023, Ouvrage : SC0001, Point : P1, Paramètre : "
                                       "1305, Finalité : 1, Fraction : 23, Valeur : 99)."));
    // The values' batch is refused while the element is read; the points'
    // and the events' when the element ends, in the order of the tables.
    const QStringList tables = {QStringLiteral("P_VLC"), QStringLiteral("P_PT_MESURE"), QStringLiteral("P_EVENEMENT")};
    // P_VLC comes first because its full batch of three is written during the read. The point and
    // event batches of two wait until the element ends.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s.log[i + 1].startsWith(QStringLiteral("Doublon dans la table %1 (").arg(tables[i])))
            << s.log[i + 1].toStdString();
}
