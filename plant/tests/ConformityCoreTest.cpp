// The conformity tab's data over PostgreSQL, its explanation texts and the
// overflow detail: the decision read and written by code, the collection
// system's block, the grids, the fill-in decision and the scratch rows read
// back for this workstation only.

#include "plant/core/ConformityExplanations.h"
#include "plant/core/ConformityView.h"
#include "plant/core/OverflowDetail.h"
#include "plant/tests/PlantDbTest.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "toolkit/core/FrenchFormat.h"

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

namespace {

// Exercises the conformity tab's data layer against a PostgreSQL test database, together with the
// explanation texts and the fill-in rule, which need no database. The fixture empties the tables
// the tests write to and seeds the code labels, four parameters and two plants. Each test then
// inserts its own rows, calls one read or write function and compares the result, or the table
// contents afterwards, with literal expectations. Most tests are table-driven: a local Row struct
// holds one case per line, and SCOPED_TRACE names the failing case. The non-breaking space is the
// thousands separator expected in formatted numbers such as 1 999,00 EH.
const QString nbsp = QString(QChar(0x00A0));

// Fixture over PlantDbTest, adding a reset-and-seed step and two helpers shared by the database
// tests below.
class ConformityDbTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the statements below run on the connection it prepares.
        PlantDbTest::SetUp();
        // Empties these tables so that the row counts, grids and scratch rows each test checks
        // start from nothing, whatever an earlier test left behind.
        exec(QStringLiteral("TRUNCATE t_conform_a, l_lib_spe, p_do, p_do_an, p_conca3n1, t_devers_j, t_result_j"));
        exec(QStringLiteral(
            "INSERT INTO l_lib_spe (lib_id, lib_libelle) VALUES ('O', 'Oui'), ('N', 'Non'), ('S', 'Sans objet'),"
            " ('I', 'Inconnu');"
            "INSERT INTO l_param_as (code, lib_long, lib_court, frequent, liste_oblig, liste_eu) VALUES"
            " ('1313', 'DBO5', 'DBO5', '1', 'O', 'O'), ('1314', 'DCO', 'DCO', '2', 'O', 'O'),"
            " ('1305', 'MES', 'MES', '3', 'O', 'O'), ('1335', 'NH4', 'NH4', '4', 'O', 'N');"
            "INSERT INTO t_step (s_id, s_nom, sy_sandre) VALUES ('P1', 'Station', 'SY1'), ('P2', 'Autre', 'SY2')"));
    }
    // Counts decision rows so a test can prove that a read or an unchanged decision inserted
    // nothing.
    int decisionRows() { return c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_conform_a")).toInt(); }
    QStringList grid(const QString& sql, int year)
    {
        // Binds the grid queries' two parameters, fixed to plant P1 and the given year.
        return rows(sql, {{QStringLiteral("S_ID"), QStringLiteral("P1")}, {QStringLiteral("ANNEE"), year}});
    }
};

} // namespace

// --- the year's decision and verdicts -----------------------------------

TEST_F(ConformityDbTest, AYearWithoutRowShowsUnknownAndLookingWritesNothing)
{
    // No t_conform_a row exists for 2022, so the read must fall back to defaults.
    const ConformityYear y = readConformityYear(c(), QStringLiteral("P1"), 2022);
    EXPECT_FALSE(y.decisionFound);
    // The default-constructed decision holds "I" in both administrative codes, as the next two
    // checks show, so a missing row reads as undecided rather than empty.
    EXPECT_EQ(y.decision, AdministrationDecision{});
    EXPECT_EQ(y.decision.CONFORM_ADM, QStringLiteral("I"));
    EXPECT_EQ(y.decision.CONFORM_ADM_EU, QStringLiteral("I"));
    EXPECT_TRUE(y.conformText.isEmpty());
    // Undecided shows the neutral Window shade, the same shade "S" gets.
    EXPECT_EQ(shadeOfCode(y.decision.CONFORM_ADM), Shade::Window);
    // Leaving the year unchanged, in administrator mode, writes nothing.
    EXPECT_FALSE(decisionToWrite(true, 2022, y.decision, y.decision));
    // Reading and comparing left the table empty.
    EXPECT_EQ(decisionRows(), 0);
}

// The 2022 row carries both computed verdicts and the administrator's decision. 'D' is not one of
// the seeded label codes, yet the read keeps it unchanged.
TEST_F(ConformityDbTest, DecisionAndComputedVerdictsByCode)
{
    // The 2021 row has NULL in conform_eu, conform_adm and commentaire, to test the fallbacks.
    exec(QStringLiteral("INSERT INTO t_conform_a (code_ouvr, annee, conform, conform_eu, conform_adm, conform_adm_eu,"
                        " commentaire) VALUES ('P1', 2022, 'N', 'O', 'O', 'D', 'Vu par le service'),"
                        " ('P1', 2021, 'S', NULL, NULL, 'N', NULL)"));
    const ConformityYear y = readConformityYear(c(), QStringLiteral("P1"), 2022);
    EXPECT_TRUE(y.decisionFound);
    EXPECT_EQ(y.decision.CONFORM_ADM, QStringLiteral("O"));
    EXPECT_EQ(y.decision.CONFORM_ADM_EU, QStringLiteral("D")); // kept, shown without selection
    EXPECT_EQ(y.decision.COMMENTAIRE, QStringLiteral("Vu par le service"));
    // The computed verdict keeps its raw code, and its text comes from the label table: 'N'
    // becomes "Non", 'O' becomes "Oui".
    EXPECT_EQ(y.CONFORM, QStringLiteral("N"));
    EXPECT_EQ(y.conformText, QStringLiteral("Non"));
    EXPECT_EQ(y.conformEuText, QStringLiteral("Oui"));
    EXPECT_EQ(shadeOfCode(y.CONFORM), Shade::NotConform);
    EXPECT_EQ(shadeOfCode(y.CONFORM_EU), Shade::Conform);

    const ConformityYear z = readConformityYear(c(), QStringLiteral("P1"), 2021);
    EXPECT_EQ(z.decision.CONFORM_ADM, QStringLiteral("I")); // NULL reads as not decided
    EXPECT_EQ(z.conformText, QStringLiteral("Sans objet"));
    // A NULL computed verdict gives empty text, not a label.
    EXPECT_TRUE(z.conformEuText.isEmpty());
    // 'S' (not applicable) gets the neutral Window shade, like "I".
    EXPECT_EQ(shadeOfCode(z.CONFORM), Shade::Window);
}

// decisionToWrite gives a value to write only in administrator mode, for a real year, and when the
// shown decision differs from the loaded one.
TEST_F(ConformityDbTest, DecisionWrittenToItsYearOnlyWhenChanged)
{
    AdministrationDecision loaded;
    AdministrationDecision shown = loaded;
    // Identical decisions: nothing to write even in administrator mode.
    EXPECT_FALSE(decisionToWrite(true, 2022, loaded, shown));
    shown.COMMENTAIRE = QStringLiteral("Justification");
    EXPECT_FALSE(decisionToWrite(false, 2022, loaded, shown)); // main edition or read-only
    EXPECT_FALSE(decisionToWrite(true, -1, loaded, shown));    // "Toutes"
    const auto toWrite = decisionToWrite(true, 2022, loaded, shown);
    // ASSERT stops the test here, so the dereference on the next line never runs on an empty
    // result.
    ASSERT_TRUE(toWrite);

    // A year without a row gets one; the computed verdicts stay empty.
    writeAdministrationDecision(c(), QStringLiteral("P1"), 2022, *toWrite);
    // The new row has only the decision columns filled. conform reads as ∅ (NULL), both codes keep
    // their default "I", and percent_debit is 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, conform, conform_adm, conform_adm_eu, commentaire, percent_debit"
                                  " FROM t_conform_a")),
              QStringList{QStringLiteral("2022|∅|I|I|Justification|0")});
    // An existing row keeps its computed verdicts.
    exec(QStringLiteral("UPDATE t_conform_a SET conform = 'O'"));
    // Written directly, without decisionToWrite, so the update path runs on the existing 2022 row.
    // The 'O' set by the UPDATE must survive.
    shown.CONFORM_ADM = QStringLiteral("N");
    writeAdministrationDecision(c(), QStringLiteral("P1"), 2022, shown);
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, conform, conform_adm, conform_adm_eu FROM t_conform_a")),
              QStringList{QStringLiteral("2022|O|N|I")});
}

// Dry-weather discharge from the year's settings, shown as EH and as a share of a_pol_p. Worked
// cases: 10 / 1000 is 1,00 % and conform, 10.1 / 1000 is 1,01 % and not, so the limit is strict.
// 2000 EH is not conform even at 0,20 %. With a_pol_p 0 no share is shown, and only the EH value
// decides: 1999 is conform, 2000 is not.
TEST_F(ConformityDbTest, DryWeatherShareAndColour)
{
    struct Row {
        const char* name;
        const char* hist; // values of (s_rej_sec, a_pol_p), empty: no row
        QString dry, share;
        Shade shade;
    };
    // The last two cases show the 2000 EH limit deciding on its own, whether or not a share can be
    // computed.
    const QList<Row> table{
        {"no settings", "", "", "", Shade::Window},
        {"A_POL_P 0 under 2000 EH", "(1999, 0)", "1" + nbsp + "999,00 EH", "", Shade::Conform},
        {"A_POL_P 0 at 2000 EH", "(2000, 0)", "2" + nbsp + "000,00 EH", "", Shade::NotConform},
        {"1 %", "(10, 1000)", "10,00 EH", "1,00 %", Shade::Conform},
        {"1.01 %", "(10.1, 1000)", "10,10 EH", "1,01 %", Shade::NotConform},
        {"2000 EH under 1 %", "(2000, 1000000)", "2" + nbsp + "000,00 EH", "0,20 %", Shade::NotConform},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        // The loop shares one database, so each case clears the previous settings row.
        exec(QStringLiteral("DELETE FROM t_hist_step"));
        // An empty hist string tests false on its first character and skips the insert, giving the
        // "no settings" case.
        if (*r.hist)
            exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, pmo_psurv, s_j2, s_rej_sec, a_pol_p)"
                                " SELECT 'P1', 2022, 87.5, 'O', v.s, v.a FROM (VALUES %1) v(s, a)")
                     .arg(QLatin1String(r.hist)));
        const ConformityYear y = readConformityYear(c(), QStringLiteral("P1"), 2022);
        EXPECT_EQ(y.dryWeather.text, r.dry);
        EXPECT_EQ(y.dryShare.text, r.share);
        EXPECT_EQ(y.dryWeather.shade, r.shade);
        EXPECT_EQ(y.dryShare.shade, r.shade);
        // pmo_psurv 87.5 formats as "87,50 %", and s_j2 'O' shows the rain window as "J - 1".
        // Without a settings row both read "Aucun".
        EXPECT_EQ(y.surveillance, *r.hist ? QStringLiteral("87,50 %") : QStringLiteral("Aucun"));
        EXPECT_EQ(y.rainWindow, *r.hist ? QStringLiteral("J - 1") : QStringLiteral("Aucun"));
    }
}

// Collection system block from t_conf_res_a. valeur_5v 12.345 rounds to "12,35 %". A year count of
// 1 or 2 adds a "Calcul sur" suffix, singular or plural, while NULL and 10 add none. The 20-day
// count shows nb_nc_20j and falls back to nb_pt_20j when that is NULL. The separate-network text
// for 'I' reads "Inconnue", unlike the label table's "Inconnu".
TEST_F(ConformityDbTest, CollectionSystemBlock)
{
    struct Row {
        const char* name;
        // Each case's string is pasted as the last eight values of the insert, in this column
        // order.
        QString columns; // annee_5v, conform_5v, nb_nc_20j, nb_pt_20j, annee_20j, conform_20j, conform_1s, conform_g
        QString volume;
        Shade volumeShade;
        QString days20;
        Shade days20Shade;
        QString separate, global;
    };
    const QList<Row> table{
        {"as the computation writes it", "NULL, 'O', NULL, 3, NULL, 'N', 'S', 'N'", "12,35 %", Shade::Conform, "3",
         Shade::NotConform, "Sans objet", "Non"},
        {"one year", "1, 'N', 2, 3, 1, 'O', 'I', 'O'", "12,35 % - Calcul sur 1 Année", Shade::NotConform,
         "2 - Calcul sur 1 Année", Shade::Conform, "Inconnue", "Oui"},
        {"two years", "2, 'S', 0, 3, 2, 'S', 'O', 'S'", "12,35 % - Calcul sur 2 Années", Shade::Window,
         "0 - Calcul sur 2 Années", Shade::Window, "Oui", "Sans objet"},
        {"ten years", "10, '5', NULL, NULL, 10, NULL, 'N', 'I'", "12,35 %", Shade::Conform, "", Shade::NotConform,
         "Non", "Non"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        // One block row per case, so each case reads only its own values.
        exec(QStringLiteral("DELETE FROM t_conf_res_a"));
        // The flux columns are the same in every case, so flux is always expected as "1,50 %" and
        // NotConform.
        exec(QStringLiteral("INSERT INTO t_conf_res_a (s_id, annee, valeur_5v, valeur_5f, conform_5f, annee_5v,"
                            " conform_5v, nb_nc_20j, nb_pt_20j, annee_20j, conform_20j, conform_1s, conform_g)"
                            " VALUES ('P1', 2022, 12.345, 1.5, 'N', %1)")
                 .arg(r.columns));
        const ConformityYear y = readConformityYear(c(), QStringLiteral("P1"), 2022);
        // networkFound marks that a block row exists for the plant and year.
        EXPECT_TRUE(y.networkFound);
        EXPECT_EQ(y.volume.text, r.volume);
        EXPECT_EQ(y.volume.shade, r.volumeShade);
        EXPECT_EQ(y.flux.text, QStringLiteral("1,50 %"));
        EXPECT_EQ(y.flux.shade, Shade::NotConform);
        EXPECT_EQ(y.days20.text, r.days20);
        // A NULL conform_20j is expected to shade NotConform, unlike the neutral 'S'.
        EXPECT_EQ(y.days20.shade, r.days20Shade);
        EXPECT_EQ(y.separate.text, r.separate);
        EXPECT_EQ(y.global.text, r.global);
    }
    // Another plant's row, or none: nothing shown, nothing to open.
    const ConformityYear other = readConformityYear(c(), QStringLiteral("P2"), 2022);
    EXPECT_FALSE(other.networkFound);
    // With no row for P2, every block field stays a default ShadedText: empty text and the default
    // shade.
    EXPECT_EQ(other.volume, ShadedText{});
    EXPECT_EQ(other.global, ShadedText{});
}

// Local and national grids per year. The local grid keeps finalite1 'O' rows with their conf code.
// The national grid uses conf_eu, includes finalite1 'N' rows, and drops parameter 1335. Suspended
// solids (1305) appear nationally only when that year's settings have do_mes 'O'.
TEST_F(ConformityDbTest, GridsBySuspendedSolidsSetting)
{
    exec(QStringLiteral(
        "INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, conf, conf_eu) VALUES"
        " ('P1', 2022, '1313', 'O', 'O', 'N'), ('P1', 2022, '1305', 'O', 'N', 'O'), ('P1', 2022, '1335', 'O', 'S', 'S'),"
        " ('P1', 2022, '1314', 'N', 'N', 'N'), ('P1', 2021, '1305', 'O', 'O', 'O'), ('P1', 2020, '1305', 'O', 'O', 'O'),"
        " ('P2', 2022, '1313', 'O', 'N', 'N');"
        "INSERT INTO t_hist_step (s_id, annee_validite, do_mes) VALUES ('P1', 2022, 'O'), ('P1', 2021, 'N')"));
    // Each row is year, code, label, verdict text and raw code. The finalite1 'N' row for 1314 and
    // P2's row are not listed.
    EXPECT_EQ(grid(localConformitySql(), 2022),
              (QStringList{"2022|1313|DBO5|Oui|O", "2022|1305|MES|Non|N", "2022|1335|NH4|Sans objet|S"}));
    EXPECT_EQ(grid(nationalConformitySql(), 2022),
              (QStringList{"1313|DBO5|Non|N", "1314|DCO|Non|N", "1305|MES|Oui|O"}));
    // Suspended solids only when the year's settings ask for them.
    EXPECT_EQ(grid(nationalConformitySql(), 2021), QStringList{});
    // 2020 has no settings row at all, and 1305 is still left out of the national grid.
    EXPECT_EQ(grid(nationalConformitySql(), 2020), QStringList{});
    // The local grid ignores the do_mes setting: 1305 is listed for 2020.
    EXPECT_EQ(grid(localConformitySql(), 2020), (QStringList{"2020|1305|MES|Oui|O"}));

    exec(QStringLiteral("INSERT INTO t_conform_a (code_ouvr, annee, conform, conform_eu, conform_adm, conform_adm_eu)"
                        " VALUES ('P1', 2021, 'O', 'N', 'I', 'X'), ('P1', 2022, 'N', 'S', 'O', 'N'),"
                        " ('P2', 2022, 'O', 'O', 'O', 'O')"));
    // Newest year first. Four codes and then their four texts. The unknown code 'X' is shown as
    // its own text, and P2's row is excluded.
    EXPECT_EQ(rows(interannualConformitySql(), {{QStringLiteral("S_ID"), QStringLiteral("P1")}}),
              (QStringList{"2022|N|S|O|N|Non|Sans objet|Oui|Non", "2021|O|N|I|X|Oui|Non|Inconnu|X"}));
}

// --- explanation windows -------------------------------------------------

TEST(ConformityExplanationTest, National)
{
    // Each case sets only CONF_EU and the parameter. The counts and means below stay fixed, so the
    // verdict text changes only with the branch taken.
    struct Row {
        const char* name;
        QString param, conf;
        QString type, verdict;
        int legendLines;
    };
    NationalResult r;
    r.NB_MES_RH_EU = 1;
    r.NB_MES_D_EU = 5;
    r.NB_TOL_EU = 3;
    r.MOY_C_CN = 12.5;
    r.MOY_R_CN = 1234.5;
    // The expected verdicts name 10 as C_MAX_S and 80 as R_ELIM_MIN.
    const NationalObligation o{10, 80};
    // 1313 explains by sample counts with a 3-line legend, while 1350 and 1551 explain by annual
    // means with 4 lines. An empty CONF_EU on 1551 gives the same "Non" text as 'N'. 'O' and 'S'
    // give a short verdict and no legend. 1234.5 shows as 1 234,50 with the non-breaking
    // separator.
    const QList<Row> table{
        {"BOD5 not conform", "1313", "N", "Type : Echantillonnage de toutes les mesures",
         "Conformité : Non, car (NB_MES_RH (1,00) > 0) OU (NB_MES_D (5,00) > NB_TOL (3,00)) ", 3},
        {"phosphorus not conform", "1350", "N", "Type : Moyenne annuelle",
         "Conformité : Non, car ((MOY_C_CN (12,50) > C_MAX_S (10,00)) ET (MOY_R_CN (1" + nbsp
             + "234,50) < R_ELIM_MIN (80,00)))",
         4},
        {"nitrogen, no row", "1551", "", "Type : Moyenne annuelle",
         "Conformité : Non, car ((MOY_C_CN (12,50) > C_MAX_S (10,00)) ET (MOY_R_CN (1" + nbsp
             + "234,50) < R_ELIM_MIN (80,00)))",
         4},
        {"conform", "1313", "O", "Type : Echantillonnage de toutes les mesures", "Conformité : Oui", 0},
        {"without object", "1350", "S", "Type : Moyenne annuelle",
         "Conformité : Sans objet, car aucune obligation n'est défini", 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // r is reused across cases, so only CONF_EU differs between them.
        r.CONF_EU = row.conf;
        const Explanation e = nationalExplanation(row.param, r, o);
        EXPECT_EQ(e.caption, QStringLiteral("Détails conformité - Nationale"));
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.verdict, row.verdict);
        EXPECT_EQ(e.legend.size(), row.legendLines);
    }
}

TEST(ConformityExplanationTest, Local)
{
    struct Row {
        const char* name;
        QString conf, algo;
        double c, r, f;
        QString type, verdict;
        int legendLines;
    };
    // Limits used below: C_MAX_S 25, F_MAX_S 50, R_ELIM_MIN 80. A 'M' algorithm explains by means;
    // 'E' or an empty algorithm explains by samples.
    const QString mean = QStringLiteral("Type : Moyenne annuelle");
    const QString samples = QStringLiteral("Type : Echantillonnage de toutes les mesures");
    // Only failed limits are listed, joined by "et". For "flux alone", 20 ≤ 25 and 90 ≥ 80 pass
    // and only 60 > 50 fails. For "concentration and yield", 40 ≤ 50 passes the flux limit.
    const QList<Row> table{
        {"flux alone", "N", "M", 20, 90, 60, mean, "Conformité : Non, car MOY_F_CN (60,00) > F_MAX_S (50,00)", 6},
        {"concentration and yield", "N", "M", 30, 70, 40, mean,
         "Conformité : Non, car MOY_C_CN (30,00) > C_MAX_S (25,00) et MOY_R_CN (70,00) < R_ELIM_MIN (80,00)", 6},
        {"all three", "N", "M", 30, 70, 60, mean,
         "Conformité : Non, car MOY_C_CN (30,00) > C_MAX_S (25,00) et MOY_R_CN (70,00) < R_ELIM_MIN (80,00) et "
         "MOY_F_CN (60,00) > F_MAX_S (50,00)",
         6},
        {"every sample", "N", "E", 30, 70, 60, samples,
         "Conformité : Non, car (NB_MES_RH (0,00) > 0) OU (NB_MES_D (4,00) > NB_TOL (2,00)) ", 3},
        {"without obligation row", "O", "", 0, 0, 0, samples, "Conformité : Oui", 0},
        {"without object", "S", "M", 0, 0, 0, mean, "Conformité : Sans objet, car aucune obligation n'est défini", 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // A fresh result per case. NB_MES_RH is never set, so the samples verdict prints it as
        // 0,00.
        LocalResult r;
        r.CONF = row.conf;
        r.NB_MES_D = 4;
        r.NB_TOL = 2;
        r.MOY_C_CG = row.c;
        r.MOY_R_CG = row.r;
        r.MOY_F_CG = row.f;
        const LocalObligation o{25, 50, 80, row.algo};
        const Explanation e = localExplanation(r, o);
        EXPECT_EQ(e.caption, QStringLiteral("Détails conformité - Locale"));
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.verdict, row.verdict);
        EXPECT_EQ(e.legend.size(), row.legendLines);
        // The mean legend has six lines, ending with the flux limit's definition.
        if (row.legendLines == 6) {
            EXPECT_EQ(e.legend.last(), QStringLiteral("F_MAX_S : Flux maximal à respecter"));
        }
    }
}

TEST_F(ConformityDbTest, ExplanationsReadTheYearsRows)
{
    // Two 1313 rows for 2022 differ only in finalite1 and their values, so each window's choice of
    // row shows in its verdict. One local obligation exists, for 1313 only.
    exec(QStringLiteral(
        "INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, conf, conf_eu, nb_mes_rh_eu, nb_mes_d_eu,"
        " nb_tol_eu, moy_c_cg, moy_r_cg, moy_f_cg) VALUES"
        " ('P1', 2022, '1313', 'N', 'O', 'N', 2, 7, 3, 0, 0, 0), ('P1', 2022, '1313', 'O', 'N', 'O', 0, 0, 0, 40, 95, 10);"
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, c_max_s, f_max_s, r_elim_min, type_algo)"
        " VALUES ('P1', '1313', 2022, 25, 50, 80, 'M')"));
    // The national window takes the row of FINALITE1 "N" first.
    EXPECT_EQ(readNationalExplanation(c(), QStringLiteral("P1"), QStringLiteral("1313"), 2022).verdict,
              QStringLiteral("Conformité : Non, car (NB_MES_RH (2,00) > 0) OU (NB_MES_D (7,00) > NB_TOL (3,00)) "));
    // The local window reads the finalite1 'O' row: 40 > 25 fails, while 95 ≥ 80 and 10 ≤ 50 pass,
    // so only the concentration clause appears.
    EXPECT_EQ(readLocalExplanation(c(), QStringLiteral("P1"), QStringLiteral("1313"), 2022).verdict,
              QStringLiteral("Conformité : Non, car MOY_C_CN (40,00) > C_MAX_S (25,00)"));
    // 1314 has no obligation row, so the type falls back to sample counting.
    EXPECT_EQ(readLocalExplanation(c(), QStringLiteral("P1"), QStringLiteral("1314"), 2022).type,
              QStringLiteral("Type : Echantillonnage de toutes les mesures"));
}

// --- overflow detail -----------------------------------------------------

TEST(OverflowDetailRulesTest, FillInDecision)
{
    // Each case gives the facts and the expected fill-in decision.
    struct Row {
        const char* name;
        FillInFacts facts;
        bool fill;
    };
    // Per the cases: every point needs as many days as its year has, 365 or 366 for 2020. Any
    // point short, or a negative entry in the second list, blocks filling in. A later year listed
    // last must itself be complete for its own length.
    const QList<Row> table{
        {"every day counted", {2022, {0, 5}, {365, 365}, {}}, true},
        {"no point", {2022, {}, {}, {}}, true},
        {"monitoring objective missed", {2022, {0, -0.5}, {365}, {}}, false},
        {"leap year short of a day", {2020, {}, {365}, {}}, false},
        {"leap year complete", {2020, {}, {366, 366}, {}}, true},
        {"one point short", {2022, {}, {365, 300}, {}}, false},
        {"later year complete", {2019, {}, {365}, {{2020, 366}}}, true},
        {"later year short", {2019, {}, {365}, {{2020, 365}}}, false},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fillInMissingYears(r.facts), r.fill);
    }
}

TEST_F(ConformityDbTest, OverflowPivotReadsThisWorkstationsRowsOnly)
{
    // Six points, of which only DO1, DO2 and DO3 are expected back: DO4 has pmo_type_do 'S', DO5
    // has size 'A', and DO6 belongs to SY2. DO3 is inactive but still listed.
    exec(QStringLiteral(
        "INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
        " pmo_loc_globale, pmo_taille, pmo_type_do, pmo_actif) VALUES"
        " (1, 'DO1', 'Bief', 'SY1', 'COLL', '2', 'A1', 'B', 'U', 'O'),"
        " (2, 'DO2', 'Abbaye', 'SY1', 'COLL', '2', 'A1', 'C', 'U', 'O'),"
        " (3, 'DO3', 'Ancien', 'SY1', 'COLL', '2', 'A1', 'B', 'U', 'N'),"
        " (4, 'DO4', 'Séparatif', 'SY1', 'COLL', '2', 'A1', 'B', 'S', 'N'),"
        " (5, 'DO5', 'Petit', 'SY1', 'COLL', '2', 'A1', 'A', 'U', 'N'),"
        " (6, 'DO6', 'Ailleurs', 'SY2', 'COLL', '2', 'A1', 'B', 'U', 'N');"
        // This workstation: point 1 with three counted days of 2022 (a volume,
        // an event, a dry day not counted), 2020 filled in from 2019; point 2
        // with one day of 2018.
        "INSERT INTO p_do (nom_poste, code_do, date_do, combl, evt, vol_do) VALUES"
        " ('POSTE1', 1, '2022-01-01', 0, 'N', 10), ('POSTE1', 1, '2022-01-02', 0, 'O', NULL),"
        " ('POSTE1', 1, '2022-01-03', 0, 'N', NULL), ('POSTE1', 1, '2022-01-04', 0, 'N', 0),"
        " ('POSTE1', 1, '2020-03-01', 2019, 'N', 4), ('POSTE1', 1, '2020-03-02', 2019, 'N', 5),"
        " ('POSTE1', 1, '2019-03-01', 0, 'N', 4), ('POSTE1', 2, '2018-05-05', 0, 'N', 1),"
        " ('POSTE1', 1, '2017-06-01', 0, 'N', 1),"
        // Another workstation's rows of the same points.
        " ('POSTE2', 1, '2022-01-05', 0, 'N', 99), ('POSTE2', 1, '2021-01-05', 0, 'N', 99),"
        " ('POSTE2', 5, '2022-01-05', 0, 'N', 99);"
        "INSERT INTO p_do_an (nom_poste, code_do, annee, nb_vol) VALUES ('POSTE1', 1, 2022, 3), ('POSTE1', 2, 2022, 0),"
        " ('POSTE2', 1, 2022, 1), ('POSTE2', 5, 2022, 1)"));
    // The five columns are 2022 down to 2018, so DO1's 2017 day falls outside the window.
    const std::vector<OverflowDetailRow> rows =
        readOverflowPivot(c(), 2022, QStringLiteral("SY1"), QStringLiteral("POSTE1"));
    // The expected order is the active points by label (Abbaye, Bief) and then the inactive DO3.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (OverflowDetailRow{"DO2", "Abbaye", "Actif", {"0", "0", "0", "0", "1"}}));
    // DO1: 3 for 2022, nothing for 2021 (POSTE2's 2021 day is ignored), 2 filled-in days for 2020
    // shown with their source year as "2 (2019)", and 1 for 2019.
    EXPECT_EQ(rows[1], (OverflowDetailRow{"DO1", "Bief", "Actif", {"3", "0", "2 (2019)", "1", "0"}}));
    EXPECT_EQ(rows[2], (OverflowDetailRow{"DO3", "Ancien", "Non actif", {"0", "0", "0", "0", "0"}}));
}

TEST_F(ConformityDbTest, OverflowDetailFillsAndReadsUnderItsName)
{
    // Every settings year has pmo_psurv 80 against pmo_obj 90, so the fill-in decision must come
    // out false. POSTE2 keeps one day and one yearly count that must survive.
    exec(QStringLiteral(
        "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES ('A1', 'R', 'R', '23', '3'),"
        " ('A3', 'R', 'E', '23', '3');"
        "INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
        " pmo_loc_globale, pmo_taille, pmo_type_do, pmo_actif) VALUES"
        " (1, 'DO1', 'Bief', 'SY1', 'COLL', '2', 'A1', 'B', 'U', 'O'),"
        " (3, 'DO3', 'Ancien', 'SY1', 'COLL', '2', 'A1', 'B', 'U', 'N');"
        "INSERT INTO t_hist_step (s_id, annee_validite, pmo_surveillance, pmo_psurv, pmo_obj)"
        " SELECT 'P1', y, 'V', 80, 90 FROM generate_series(2018, 2022) y;"
        "INSERT INTO p_do (nom_poste, code_do, date_do, vol_do) VALUES ('POSTE2', 1, '2022-01-05', 99);"
        "INSERT INTO p_do_an (nom_poste, code_do, annee, nb_vol) VALUES ('POSTE2', 1, 2022, 1)"));
    const OverflowDetail d =
        readOverflowDetail(c(), 2022, QStringLiteral("SY1"), QStringLiteral("P1"), QStringLiteral("POSTE1"));
    // Even without filling in, the detail still lists both points from freshly written rows, all
    // zero.
    EXPECT_FALSE(d.filledIn); // the objective was missed
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[0].ETAT, QStringLiteral("Actif"));
    EXPECT_EQ(d.rows[0].years, (std::array<QString, 5>{"0", "0", "0", "0", "0"}));
    // Scratch rows for 2018 to 2022 cover 365 × 5 + 1 = 1826 days for POSTE1, 2020 being a leap
    // year.
    EXPECT_EQ(d.rows[1].ETAT, QStringLiteral("Non actif"));
    // Five years of days for this workstation; the other's rows untouched.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM p_do WHERE nom_poste = 'POSTE1'")).toInt(),
              QDate(2018, 1, 1).daysTo(QDate(2022, 12, 31)) + 1);
    // POSTE2's single day keeps its volume of 99, so the fill touched only this workstation's
    // rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT code_do, date_do, vol_do FROM p_do WHERE nom_poste = 'POSTE2'")),
              QStringList{QStringLiteral("1|2022-01-05 00:00:00|99")});
}
