#include "consultation/tests/NetworkDbTest.h"

namespace quendal::consultationtest {

namespace {

const char* kNetworkFixture = R"SQL(
TRUNCATE t_mesures_reseau, t_devers_j, t_rsde_a, t_rsde_j, t_synthese_annuelle, l_lib_spe, t_oblig_e, t_oblig_l,
  l_j_param_rejet;
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('O', 'Oui'), ('N', 'Non'), ('S', 'Sans objet'),
  ('D', 'Déclassé (Oui)'), ('R', 'Déclassé (Non)'), ('P', 'Oui (utilisateur)'), ('Q', 'Non (utilisateur)');
UPDATE T_PT_MESURE SET PMO_TYPE_DO = 'U' WHERE CODE_PTM IN (4, 6);
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE,
  PMO_TAILLE, PMO_TYPE_DO) VALUES
  (7, 'A1', 'S1', 'COLL', '2', 'A1', 'Déversoir Nord', 'A', 'U'),
  (8, 'A1', 'S1', 'COLL', '2', 'A1', 'Déversoir Sud', 'B', 'S'),
  (9, 'A2', 'P1', 'STEP', '3', 'A2', 'By-pass tête', NULL, NULL);
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE) VALUES ('A2', 'Déversoir en tête de station', 'R', 'E');
INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE, VALEUR, FLUX, CONC, TPS, PLUIE, DEVERS, COMMENTAIRE) VALUES
  (4, '2024-03-04', '1', 80, 4, 50, 60, 'O', 'O', NULL),
  (4, '2024-03-05', '1', 0, 0, 0, 0, 'N', 'N', NULL),
  (4, '2024-03-06', '1', 20, 1, 50, 10, 'N', 'O', NULL),
  (6, '2024-03-04', '1', 100, 6, 60, 90, 'P', 'D', 'Erreur de capteur'),
  (6, '2024-03-12', '1', 50, 2, 40, 30, 'O', 'O', NULL),
  (6, '2024-03-20', '1', 30, 1.5, 50, 20, 'O', 'O', NULL),
  (7, '2024-03-04', '1', 5, 0.25, 50, 5, 'O', 'O', NULL),
  (8, '2024-03-07', '1', 10, 0.5, 50, 15, 'Q', 'R', 'Vanne');
INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV, FINALITE, DECLASS_EVT) VALUES
  ('S1', 'COLL', '2', '2024-03-20', '1A', 'Orage exceptionnel', '1', 'N');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U, F_ANALYSEE, METHODE, QUALIF,
  STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES
  (9, '2024-03-04', '1552', 20, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-02-29 23:00', '1553', 9, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-01', '1553', 2.5, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-02', '1553', 0, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-02', '1305', 5, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-03', '1313', 120, '10', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-05', '1553', 1, '1', '27', '23', '0', '1', 'A', 7, 7, '1');
)SQL";

} // namespace

void NetworkDbTest::SetUp()
{
    ConsultationDbTest::SetUp();
    exec(QString::fromUtf8(kNetworkFixture));
}

} // namespace quendal::consultationtest
