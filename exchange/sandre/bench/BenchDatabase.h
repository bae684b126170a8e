/*
 * Fills a database with generated plants, points and daily measurements, and builds the matching
 * export request. The `years` passed to `fill` and to `exportRequest` must agree, so that the
 * request's period ends on the last day that was filled. Both functions form the plant codes the
 * same way, so the request names exactly the plants the script inserts.
 */
#pragma once

// The database of the SANDRE benchmarks: 10 plants, each with two regulatory
// points measuring 8 parameters every day from 2019 on, with their analysis
// metadata (10 x 2 x 8 x 365 = 58,400 analyses a year), and the export
// request of the ten plants over the first years.

#include "exchange/sandre/core/ExportRun.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

namespace quendal::sandrebench {

// Drives both the script's `generate_series(1, %1)` and the request's loop, so changing it changes
// the data and the request together.
constexpr int kPlants = 10;
constexpr int kFirstYear = 2019;

// The sequences are moved past the explicit codes (intervenant 2, points up to 20), so rows
// inserted later get fresh codes. Point codes are `2n - 1 + p`: plant 3's second point is 6.
inline void fill(db::Connection& c, int years)
{
    // %1 is the plant count, %2 the first year and %3 the last. For years = 5 that gives
    // 2019-01-01 to 2023-12-31, which is 1,826 days because 2020 is a leap year, so 20 points x 8
    // parameters x 1,826 = 292,160 measurements.
    const QString script = QStringLiteral(R"SQL(
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE) VALUES ('162', 'mg/L'), ('175', 'mg(O2)/L'), ('120', 'm3/j');
INSERT INTO L_PARAM_AS (CODE, NOM, NATURE) VALUES ('1552', 'Débit', 'Physique'), ('1313', 'DBO5', 'Chimique'),
  ('1314', 'DCO', 'Chimique'), ('1305', 'MES', 'Chimique'), ('1319', 'NTK', 'Chimique'), ('1335', 'NH4', 'Chimique'),
  ('1350', 'Pt', 'Chimique'), ('1551', 'NGL', 'Chimique');
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, COEF) SELECT CODE, '162', 1000 FROM L_PARAM_AS WHERE CODE <> '1552';
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, COEF) VALUES ('1552', '120', 1);
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE) VALUES ('A2', 'Entrée', 'A', 'E'), ('A4', 'Sortie', 'A', 'E');
INSERT INTO L_COMMUNES (NUMERO, NOMCOM) VALUES ('33063', 'BORDEAUX');
INSERT INTO L_INTERVENANT (CODE_INTERVENANT, CODE_SIRET, NOM) VALUES (1, '73282932000074', 'Syndicat'),
  (2, NULL, 'Laboratoire');
UPDATE L_INTERVENANT SET CODE_SAND = 'LAB1' WHERE CODE_INTERVENANT = 2;
SELECT setval('l_intervenant_code_intervenant_seq', 2);
INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (1, 'S');
INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_CODE_INTERVENANT_MO)
  SELECT 'BENCH' || LPAD(n::text, 7, '0'), 'Station ' || n, '33063', 1 FROM generate_series(1, %1) n;
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC)
  SELECT 2 * n - 1 + p, (p + 1)::text, 'Point ' || (p + 1), CASE p WHEN 0 THEN 'A2' ELSE 'A4' END,
         'BENCH' || LPAD(n::text, 7, '0'), 'STEP', '3'
  FROM generate_series(1, %1) n, generate_series(0, 1) p;
SELECT setval('t_pt_mesure_code_ptm_seq', 100);
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, CODE_U, SUPPORT,
                            INSITUANALYSE, STATUT, QUALIF, METHODE, LDANA, LQANA, LABORATOIRE, PRODUCTEUR)
  SELECT t.CODE_PTM, d, '1', p.CODE, '23', random() * 100, '1', '162', '3',
         CASE p.CODE WHEN '1552' THEN '1' ELSE '0' END, 'A', '1', '0', 0.001, 0.002, 2, 0
  FROM T_PT_MESURE t, L_PARAM_AS p,
       generate_series('%2-01-01'::timestamp, '%3-12-31'::timestamp, '1 day') d;
ANALYZE;
)SQL")
                               .arg(kPlants)
                               .arg(kFirstYear)
                               .arg(kFirstYear + years - 1);
    // Statements run in script order, since later ones read rows that earlier ones insert
    // (parameters, plants, points).
    for (const QString& statement : db::splitStatements(script))
        c.exec(statement);
}

// The ten plants over the years from 2019 on, version 4, one document.
inline sandre::ExportRequest exportRequest(int years)
{
    sandre::ExportRequest request;
    for (int n = 1; n <= kPlants; ++n) {
        // Pads like the SQL `LPAD(n::text, 7, '0')`: n = 3 gives "BENCH0000003".
        request.plants.append({QStringLiteral("BENCH%1").arg(n, 7, 10, QLatin1Char('0')), QStringLiteral("Station %1").arg(n)});
        // Holds zero-based indexes into `plants`, so every plant is selected.
        request.selected.append(n - 1);
    }
    request.choice.version = 4;
    request.choice.author = QStringLiteral("Banc d'essai");
    request.choice.today = QDate(2024, 3, 15);
    // Same bounds as `fill`'s series when `years` is equal.
    request.choice.period = {QDate(kFirstYear, 1, 1), QDate(kFirstYear + years - 1, 12, 31)};
    return request;
}

} // namespace quendal::sandrebench
