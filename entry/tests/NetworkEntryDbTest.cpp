/*
 * Builds the collection-system fixture on top of the entry area's fixture. SetUp lets the base
 * fixture prepare its database first, then runs the SQL script below. That script adds the
 * system's points, locations, parameter order and units. A test may call refuseValue666 to install
 * a PostgreSQL trigger, and TearDown drops it before the base teardown runs. allStoredRows reads
 * the whole measurement table in key order, so snapshots taken before and after an action compare
 * as lists.
 */
#include "entry/tests/NetworkEntryDbTest.h"

namespace quendal::entrytest {

namespace {

// Runs after the base fixture's data is in place, so it updates P1 and the parameter list rather
// than inserting them. Every parameter not named in the CASE gets FREQUENTR 'Z', which sorts it
// after the listed ones.
const char* kNetwork = R"SQL(
UPDATE T_STEP SET SY_LIBELLE = 'Réseau de Fargue' WHERE S_ID = 'P1';
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE) VALUES ('P3', 'Autre station', 'S2', 'Autre réseau');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE, F_ANALYSEE, SUPPORT) VALUES
  ('R1', 'Poste de relèvement', 'P', 'R', '23', '3'), ('MR', 'Milieu récepteur', 'P', 'M', '3', '3'),
  ('BR', 'Boues du réseau', 'P', 'B', '3', '6');
UPDATE L_PARAM_AS SET FREQUENTR = CASE CODE WHEN '1552' THEN '1' WHEN '1553' THEN '2' WHEN '1302' THEN '3'
  WHEN '1313' THEN '4' WHEN '1314' THEN '4' WHEN '1319' THEN '5' WHEN '1339' THEN '5' WHEN '1340' THEN '5'
  WHEN '1551' THEN '6' ELSE 'Z' END;
UPDATE L_J_PARAM_UNITE SET CODE_UNITE_TM = '52' WHERE CODE = '1313';
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,
  PMO_LOC_GLOBALE, PMO_CALC_DEBIT) VALUES
  (11, 'N1', 'Poste Fargue', 'S1', 'COLL', '2', 'R1', NULL),
  (12, 'N2', 'Rivière aval', 'S1', 'COLL', '2', 'MR', NULL),
  (13, 'N3', 'Boues du réseau', 'S1', 'COLL', '2', 'BR', NULL),
  (14, 'NR', 'Réglementaire réseau', 'S1', 'COLL', '2', 'RG', '[11].[D]'),
  (15, 'N0', 'Sans paramètre', 'S1', 'COLL', '2', 'R1', NULL),
  (16, 'X1', 'Autre système', 'S2', 'COLL', '2', 'R1', NULL);
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (11, '1552'), (11, '1553'), (11, '1302'), (11, '1313'),
  (11, '1314'), (11, '1339'), (11, '1340'), (11, '1319'), (11, '1551'), (11, '1420'), (11, '1946'),
  (12, '1552'), (12, '1420'), (12, '1313'), (13, '1313'), (14, '1552'), (16, '1313');
)SQL";

} // namespace

void NetworkEntryDbTest::SetUp()
{
    // The base setup must run first, because the script updates rows that it creates.
    EntryDbTest::SetUp();
    exec(QString::fromUtf8(kNetwork));
}

void NetworkEntryDbTest::TearDown()
{
    // IF EXISTS lets tests that never called refuseValue666 tear down without error. The trigger
    // is dropped before the function it executes.
    c().exec(QStringLiteral("DROP TRIGGER IF EXISTS test_refuse ON T_MESURES_STEP"));
    c().exec(QStringLiteral("DROP FUNCTION IF EXISTS test_refuse_value()"));
    EntryDbTest::TearDown();
}

void NetworkEntryDbTest::refuseValue666()
{
    // Raises an exception for VALEUR 666 and returns the row untouched otherwise, so only that
    // value makes an insert fail.
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION test_refuse_value() RETURNS trigger AS $$ BEGIN"
                            " IF NEW.VALEUR = 666 THEN RAISE EXCEPTION 'valeur % refusée', NEW.VALEUR; END IF;"
                            " RETURN NEW; END $$ LANGUAGE plpgsql"));
    c().exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE INSERT ON T_MESURES_STEP FOR EACH ROW"
                            " EXECUTE FUNCTION test_refuse_value()"));
}

QStringList NetworkEntryDbTest::allStoredRows()
{
    // Ordering by the full key makes two snapshots comparable whatever order the rows were written
    // in.
    return rows(QStringLiteral("SELECT * FROM T_MESURES_STEP ORDER BY CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM,"
                               " F_ANALYSEE"));
}

} // namespace quendal::entrytest
