/*
 * Seeds every obligations test with reference rows and gives the tests two database helpers. SetUp
 * runs the base setup, empties the tables these tests read or write, then inserts kFixture;
 * TearDown removes the refuse_year trigger and function before the base teardown. setDailyLoad
 * writes one daily result that the load figures are read from. refuseYear installs a trigger that
 * makes writes for one year fail, so tests can drive error paths.
 */
#include "plant/tests/ObligationsTestSupport.h"

namespace quendal::planttest {

namespace {

// Reference rows: order 7 is the only inactive one (ETAT 'N'). The L_DIRECTIVES limits are text,
// and their AR_CAPN_MIN/MAX capacity bounds pick the bracket. Example: a 1500 EH plant with no
// sensitivity under order 9 falls in the 0 to 2000 row, so BOD5 gets 60 % and 35 mg/l.
const char* kFixture = R"SQL(
INSERT INTO L_AR_NAT (AR_ID, AR_LIBELLE, ETAT, ORDRE) VALUES ('0', 'Aucun', 'O', 0), ('7', 'Ancien 7', 'N', 1),
  ('9', 'Arrêté 2015 (9)', 'O', 3), ('10', 'Arrêté 2015 (10)', 'O', 4);
INSERT INTO L_TYPE_SURV (CODE, LIBELLE) VALUES ('V', 'Volume'), ('F', 'Flux'), ('T', 'Totale');
INSERT INTO L_ETOU (ETOU) VALUES ('Ou'), ('Et');
INSERT INTO L_ZS (ZS_ID, ZS_NOM_C, ZS_TRAIT_N, ZS_AR_N, ZS_TRAIT_P) VALUES ('Z1', 'Garonne', 'O', '2010-06-01', 'N');
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P1', 'Louis Fargue', 'A1');
INSERT INTO T_REJET (S_ID, ZS_ID) VALUES ('P1', 'Z1');
INSERT INTO L_PARAM_AS (CODE, LIB_LONG, TYPE_ALGO, TYPE_ECRAN_SAISIE, LISTE_OBLIG, FREQUENT) VALUES
  ('1313', 'DBO5', 'M', 'G', 'O', '1'), ('1314', 'DCO', 'E', 'G', 'O', '2'), ('1551', 'NGL', 'L', 'N', 'O', '3'),
  ('1552', 'Débit', 'L', 'G', 'N', '4');
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE) VALUES ('162', 'mg(O2)/L'), ('169', 'mg(N)/L');
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T) VALUES ('1313', '162', '162'), ('1551', '169', '169');
-- Brackets of order 9: no sensitivity, below and above 2000 EH of capacity;
-- sensitive to N and P; microbiological sensitivity. Order 10: two that
-- overlap.
INSERT INTO L_DIRECTIVES (AR_CODE, AR_N, AR_P, AR_M, AR_PPA_MIN, AR_PPA_MAX, AR_PE_MIN, AR_PE_MAX, AR_CAPN_MIN,
  AR_CAPN_MAX, AR_R_DBO, AR_C_DBO, AR_RD_DBO, AR_R_DCO, AR_C_DCO, AR_RD_DCO, AR_R_MES, AR_C_MES, AR_RD_MES, AR_R_N,
  AR_C_N, AR_R_P, AR_C_P, AR_E_M) VALUES
  ('9', 'N', 'N', 'N', 0, 100000, 0, 100000, 0, 2000, '60', '35', '70', '60', '200', '400', '50', NULL, '85', NULL, NULL, NULL, NULL, 'N'),
  ('9', 'N', 'N', 'N', 0, 100000, 0, 100000, 2000, 100000, '80', '25', '50', '75', '125', '250', '90', '35', '85', NULL, NULL, NULL, NULL, 'O'),
  ('9', 'O', 'O', 'N', 0, 100000, 0, 100000, 0, 100000, '70', '25', '50', '75', '125', '250', '90', '35', '85', '70', '15', '80', '2', 'N'),
  ('9', 'N', 'N', 'O', 0, 100000, 0, 100000, 0, 100000, '70', '25', '50', '75', '125', '250', '90', '35', '85', '70', '15', '80', '2', 'O'),
  ('10', 'O', 'N', 'N', 0, 100000, 0, 100000, 0, 100000, '80', '25', '50', '75', '125', '250', '90', '35', '85', '70', '15', NULL, NULL, 'N'),
  ('10', 'O', 'N', 'N', 0, 100000, 0, 100000, 1000, 100000, '90', '20', '40', '75', '125', '250', '90', '35', '85', '80', '10', NULL, NULL, 'N');
INSERT INTO L_NB_ECHANT (PARAM, CAP_EH_MIN, CAP_EH_MAX, SENSIBILITE, NB_ECHANT) VALUES
  ('1313', 0, 1999, '-', 2), ('1313', 2000, 99999, '-', 12), ('1314', 0, 1999, '-', 3), ('1314', 2000, 99999, '-', 12),
  ('1305', 2000, 99999, '-', 12),
  ('1319', 0, 1999, '-', 4), ('1319', 0, 1999, 'N', 6), ('1319', 2000, 99999, '-', 12), ('1319', 2000, 99999, 'N', 24),
  ('1350', 0, 99999, '-', 4), ('1350', 0, 99999, 'P', 12);
)SQL";

} // namespace

void ObligationsDbTest::SetUp()
{
    // The base setup runs first, so the truncate and the inserts act on the state it leaves.
    PlantDbTest::SetUp();
    // Also clears tables the fixture does not fill (t_oblig_l_cp, t_result_j, t_evenement), so
    // rows a test writes there do not reach the next test.
    c().exec(QStringLiteral("TRUNCATE l_ar_nat, l_type_surv, l_etou, l_directives, l_nb_echant, t_oblig_l_cp, t_result_j,"
                            " l_unites, l_j_param_unite, t_evenement"));
    // All reference rows go in one call: the fixture string holds several statements.
    exec(QString::fromUtf8(kFixture));
}

void ObligationsDbTest::TearDown()
{
    // Drops the trigger on each table refuseYear may have targeted. IF EXISTS makes this a no-op
    // for tables and tests that never installed one.
    for (const char* table : {"t_hist_step", "t_oblig_l", "t_oblig_l_cp", "t_oblig_e_m"})
        c().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_year ON %1").arg(QLatin1String(table)));
    // The function goes after its triggers; CASCADE also removes any trigger still using it.
    c().exec(QStringLiteral("DROP FUNCTION IF EXISTS refuse_year() CASCADE"));
    PlantDbTest::TearDown();
}

void ObligationsDbTest::setDailyLoad(int year, double kgPerDay)
{
    // Writes one BOD5 ('1313') row on 10 May of the year, with the same value bound to both inflow
    // columns. setDailyLoad(2024, 90) is later shown as 1500 EH.
    c().exec(QStringLiteral("INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM, FINALITE, FLUX_ENTREE, "
                            "FLUX_ENTREE_EU) VALUES ('P1', :D, '1313', '1', :V, :V)"),
             {{QStringLiteral("D"), QDateTime(QDate(year, 5, 10), QTime(0, 0))}, {QStringLiteral("V"), kgPerDay}});
}

void ObligationsDbTest::refuseYear(const QString& table, int year, const QString& operations)
{
    // For DELETE the year is read from OLD, because NEW has no row then; for INSERT and UPDATE it
    // is read from NEW. Returning OLD or NEW lets every other year through. With year 2024, any
    // write of a 2024 row raises "année 2024 refusée". CREATE OR REPLACE lets a later call change
    // the year.
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_year() RETURNS trigger AS $$ BEGIN "
                            "IF (TG_OP = 'DELETE' AND OLD.annee_validite = %1) OR (TG_OP <> 'DELETE' AND NEW.annee_validite = %1) "
                            "THEN RAISE EXCEPTION 'année %1 refusée'; END IF; "
                            "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                 .arg(year));
    // Fires before each row of `operations` on `table`. The trigger name is fixed, so a second
    // call on the same table in one test would collide with the existing trigger.
    c().exec(QStringLiteral("CREATE TRIGGER refuse_year BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refuse_year()")
                 .arg(operations, table));
}

} // namespace quendal::planttest
