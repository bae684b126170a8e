/*
 * Builds the measurement-point database for the entry tests on top of the plant fixture. SetUp
 * runs the plant fixture, then this SQL script, then resets the point key sequence. Tests can
 * therefore refer to the fixed points 17, 18 and 30 while the points they create start from key 1.
 */
#pragma once

// Fixture of the measurement-point tests over PostgreSQL: the plant area's
// database fixture with localisations, value types, parameters and two
// plants, P1 on the mainland (its physical points PP1 "Entrée" 17 and PP2
// "Sortie" 18 at 2V, its inflow point 30 at A3) and P974 in Réunion. The
// key sequence starts again at 1 for each test.

#include "plant/tests/PlantDbTest.h"

namespace quendal::entrytest {

// A single script run by exec. Its order matters: the point rows name sizes, localisations and
// plants inserted above them, and J_PMO_PARAM names points and parameters defined above it. The
// three points are given explicit keys so tests can select them by number.
inline const char* kPointFixture = R"SQL(
INSERT INTO L_TYPE_DO (CODE, LIBELLE) VALUES ('A', 'Taille A'), ('B', 'Taille B'), ('C', 'Taille C');
INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE, LIBELLE) VALUES ('A', 'Autre'), ('C', 'Concentration'), ('D', 'Débit'),
  ('Q', 'Quantité'), ('G', 'Général');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE, DEFINITION) VALUES
  ('A3', 'Entrée de la station', 3, 'R', 'E', '3', '23', NULL),
  ('A4', 'Sortie de la station', 3, 'R', 'E', '3', '23', NULL),
  ('A7', 'Apports extérieurs', 3, 'R', 'M', '3', '23', NULL),
  ('A1', 'Déversoir', 2, 'R', 'R', '3', '23', NULL),
  ('2', 'Mesures générales', 3, 'P', 'E', '3', '23', 'Point des mesures générales'),
  ('2V', 'Eau', 3, 'P', 'E', '3', '23', 'Point d''eau'),
  ('2B', 'Boue', 3, 'P', 'B', '6', '32', 'Point de boue'),
  ('2X', 'Autre physique', 3, 'P', 'E', '3', '23', NULL),
  ('2Q', 'Boue sans support', 3, 'P', 'B', NULL, NULL, NULL),
  ('M3', 'Matières eau', 3, 'P', 'M', '3', '23', NULL),
  ('M34', 'Matières de vidange', 3, 'P', 'M', '34', '23', NULL),
  ('M36', 'Matières de curage', 3, 'P', 'M', '36', '23', NULL),
  ('M9', 'Matières autres', 3, 'P', 'M', '9', '23', NULL),
  ('R2', 'Réseau', 2, 'P', 'R', '3', '23', NULL);
INSERT INTO L_COMMUNES (NUMERO, NOM, DEP) VALUES ('33063', 'BORDEAUX', '33'), ('97411', 'SAINT-DENIS', '974');
INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, SY_SANDRE) VALUES ('P1', 'Plant one', '33063', 'SY1'),
  ('P974', 'Plant of Réunion', '97411', NULL);
INSERT INTO L_PARAM_AS (CODE, LIB_LONG, STATUT, TYPE_PARAM, FREQUENT, FREQUENTB, SUBSTANCES, SUBENTREE, SUBSORTIE,
  S974, FAMILLE) VALUES
  ('1552', 'Débit', 'Validé', 'D', 'A', 'Z', NULL, NULL, NULL, NULL, NULL),
  ('1313', 'DBO5', 'Validé', 'C', 'A', 'B', NULL, NULL, NULL, NULL, NULL),
  ('1314', 'DCO', 'Validé', 'C', 'B', 'A', NULL, NULL, NULL, NULL, NULL),
  ('1301', 'Température', 'Validé', 'G', 'B', 'Z', NULL, NULL, NULL, NULL, NULL),
  ('1799', 'Matière sèche', 'Validé', 'Q', 'Z', 'A', NULL, NULL, NULL, NULL, NULL),
  ('1369', 'Arsenic', 'Validé', 'C', 'Z', 'Z', 'DCE', 'O', 'N', 'N', 'Métaux'),
  ('1388', 'Cadmium', 'Validé', 'C', 'Z', 'Z', 'DCE', 'O', 'O', 'O', 'Métaux'),
  ('1866', 'Chlordécone', 'Validé', 'C', 'Z', 'Z', NULL, 'O', 'O', 'O', 'Pesticides'),
  ('2879', 'Tributylétain', 'Validé', 'C', 'Z', 'Z', 'DCE', 'N', 'O', 'N', 'Organéotains'),
  ('1111', 'Gelé', 'Gelé', 'C', 'A', 'A', 'DCE', 'O', 'O', 'O', 'Métaux'),
  ('1112', 'Sans statut', NULL, 'C', 'A', 'A', NULL, NULL, NULL, NULL, NULL);
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,
  PMO_LOC_GLOBALE, PMO_TAILLE, PMO_COMMENTAIRE) VALUES
  (17, 'PP1', 'Entrée', 'P1', 'STEP', '3', '2V', 'B', 'Au dégrilleur'),
  (18, 'PP2', 'Sortie', 'P1', 'STEP', '3', '2V', 'B', NULL),
  (30, 'E', 'Entrée station', 'P1', 'STEP', '3', 'A3', 'B', NULL);
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM, ETAT) VALUES (17, '1552', 'O'), (17, '1313', 'O'), (17, '1301', 'N'),
  (18, '1552', 'N'), (18, '1314', 'N');
)SQL";

class PointDbTest : public planttest::PlantDbTest {
protected:
    void SetUp() override
    {
        // The plant fixture runs first, so the tables and rows it provides exist before this
        // script inserts into them.
        PlantDbTest::SetUp();
        // The raw string holds accented text, so it is decoded as UTF-8 before running.
        exec(QString::fromUtf8(kPointFixture));
        // setval with false makes the next nextval return 1. The fixture's explicit keys do not
        // advance the sequence, so without this the keys of new points would depend on earlier
        // tests.
        c().exec(QStringLiteral("SELECT setval('t_pt_mesure_code_ptm_seq', 1, false)"));
    }
};

} // namespace quendal::entrytest
