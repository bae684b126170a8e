#pragma once

// Fixture of the point cards' tests: the measurement-point fixture
// (PointDbTest.h) with the collection system SY1 of plant P1. Its physical
// points PPS1 "Amont" 50 (flow 1552, BOD5 1313) and PPS2 "Aval" 51 (flow,
// dry matter 1799, rainfall 1553 of type "A") at R2, PPS4 "Pluvio" 52
// (temperature 1301, general "G") at R3, and its overflow PR1 60 at A1 whose
// flow formula cites PPS1 and other formula PPS4. The localisations A3, A4,
// A7 and the logical L9 shared by both kinds of works are used once per
// work; the plant's logical point PL1 31 uses L9. PPS1 has measurements of
// both its parameters on two days, in self-monitoring and in a balance.

#include "entry/tests/PointDbTest.h"

namespace quendal::entrytest {

inline const char* kPointCardsFixture = R"SQL(
UPDATE L_TYPE_LOCPT SET UNICITE = 'O' WHERE CODE IN ('A3', 'A4', 'A7');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, UNICITE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE, DEFINITION) VALUES
  ('R1', 'Déversoir R1', 2, 'N', 'R', 'R', '3', '23', NULL),
  ('S15', 'Réactifs', 3, 'N', 'L', 'M', NULL, NULL, NULL),
  ('L9', 'Point logique', 9, 'O', 'L', 'R', '3', '23', NULL),
  ('R3', 'Pluviomètre', 2, 'N', 'P', 'R', '3', '23', 'Point de pluie');
INSERT INTO L_PARAM_AS (CODE, LIB_LONG, STATUT, TYPE_PARAM, FREQUENTR) VALUES ('1553', 'Pluie', 'Validé', 'A', 'B');
UPDATE L_PARAM_AS SET FREQUENTR = 'A' WHERE CODE IN ('1552', '1313');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,
  PMO_LOC_GLOBALE, PMO_TAILLE, PMO_COMMENTAIRE) VALUES
  (50, 'PPS1', 'Amont', 'SY1', 'COLL', '2', 'R2', 'B', 'Regard 12'),
  (51, 'PPS2', 'Aval', 'SY1', 'COLL', '2', 'R2', 'B', NULL),
  (52, 'PPS4', 'Pluvio', 'SY1', 'COLL', '2', 'R3', 'B', NULL),
  (60, 'PR1', 'Déversoir nord', 'SY1', 'COLL', '2', 'A1', 'A', NULL),
  (31, 'PL1', 'Logique', 'P1', 'STEP', '3', 'L9', 'B', NULL);
UPDATE T_PT_MESURE SET PMO_CALC_DEBIT = '[50].[D]', PMO_CALC_AUTRE = '[52].[G]', PMO_TYPE_DO = 'S',
  PMO_PLUVIO_A3 = 'O', PMO_ACTIF = 'O', PMO_120 = 'N' WHERE CODE_PTM = 60;
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM, ETAT) VALUES (50, '1552', 'O'), (50, '1313', NULL), (51, '1552', 'N'),
  (51, '1799', 'N'), (51, '1553', 'N'), (52, '1301', 'N');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, FINALITE, F_ANALYSEE, VALEUR) VALUES
  (50, '2024-03-01', '1552', '1', '23', 120), (50, '2024-03-02', '1552', '2', '23', 130),
  (50, '2024-03-01', '1313', '1', '23', 40), (50, '2024-03-02', '1313', '2', '3', 45);
)SQL";

class PointCardsDbTest : public PointDbTest {
protected:
    void SetUp() override
    {
        PointDbTest::SetUp();
        exec(QString::fromUtf8(kPointCardsFixture));
    }
};

} // namespace quendal::entrytest
