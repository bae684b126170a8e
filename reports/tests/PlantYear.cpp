/*
 * Test support for reports over one plant year. PlantYearTest empties the report tables and seeds
 * the plant. It copies selected reference rows from the shipped starter dump, then runs a fixed
 * script. The script fills plant 060000000001's 2024 measures, events, daily/monthly/annual
 * results, obligations and compliance, plus annual rows for 2020, 2021 and 2023. shippedLayout
 * installs a shipped spreadsheet template in a temporary folder and reads, from its content.xml,
 * the sheet names and the cell behind each named range. recordingOf builds a RecordingSpreadsheet
 * with those sheets and names, so a report can be recorded against the template's layout.
 */
#include "reports/tests/PlantYear.h"

#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/testsupport/OdfFixtures.h"
#include "reports/core/Templates.h"
#include "shell/core/Dump.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace quendal::reportstest {

namespace {

// Runs after the shipped rows are loaded. The t_autre_param row holds a two-space param1, a '
// 1340' with a leading space, and '1449'. Several measures share a date and parameter but differ
// in point, rem code or finalite. Two events fall on the same day at different hours. The final
// UPDATE sets the sludge quantities on every 2024 annual row, both finalite1 'O' and 'N'.
const char* const kPlantYear = R"SQL(
INSERT INTO l_unites (code_unite, libelle) VALUES ('162', 'mg/L'), ('120', 'm3/j'), ('264', 'unité pH'), ('184', 'mm'),
 ('300', 'n/100 mL');
INSERT INTO l_param_as (code, lib_court, nature, type_param) VALUES
 ('1305', 'MES', 'Chimique', 'C'), ('1313', 'DBO5', 'Chimique', 'C'), ('1314', 'DCO', 'Chimique', 'C'),
 ('1319', 'NK', 'Chimique', 'C'), ('1335', 'NH4+', 'Chimique', 'C'), ('1551', 'NGL', 'Chimique', 'C'),
 ('1350', 'Pt', 'Chimique', 'C'), ('1339', 'NO2-', 'Chimique', 'C'), ('1340', 'NO3-', 'Chimique', 'C'),
 ('1433', 'PO4', 'Chimique', 'C'), ('1841', 'Ntot dis.', 'Chimique', 'C'), ('1449', 'E. coli', 'Microbiologique', 'C'),
 ('1302', 'pH', 'Physique', 'G'), ('1552', 'Débit', 'Quantitatif', 'D'), ('1553', 'Pluie', 'Quantitatif', 'G');
INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t) VALUES ('1340', '162', '162'), ('1449', '300', '300'),
 ('1313', '162', '162');
INSERT INTO l_type_evt (type_ev, nature, nom_ev) VALUES ('1', 'I', 'Panne de pompe'), ('2', 'I', 'Orage & crue');

INSERT INTO t_autre_param (s_id, type_ouvrage_loc, param1, param2, param3) VALUES ('060000000001', '3', '  ', ' 1340', '1449');
INSERT INTO t_hist_step (s_id, annee_validite, a_pol_p, s_cap_eh, s_cap_kg, flux_ref_e) VALUES
 ('060000000001', 2024, 12000, 12000, 720.5, 2500);

INSERT INTO t_pt_mesure (code_ptm, pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc, pmo_loc_globale) VALUES
 (101, 'A2', '060000000001', 'STEP', '3', 'A2'), (102, 'A3', '060000000001', 'STEP', '3', 'A3'),
 (103, 'A3 bis', '060000000001', 'STEP', '3', 'A3'), (104, 'A4', '060000000001', 'STEP', '3', 'A4'),
 (105, 'A5', '060000000001', 'STEP', '3', 'A5');

INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, f_analysee, qualif, finalite) VALUES
 (102, '2024-03-01', '1552', 1500, '1', '23', '1', '1'),
 (102, '2024-03-02', '1552', 0, '1', '23', '1', '1'),
 (102, '2024-03-04', '1552', 1600, '1', '23', '1', '1'),
 (102, '2024-03-01', '1302', 7.6, '1', '23', '1', '1'),
 (102, '2024-03-01', '1313', 250, '1', '23', '1', '1'),
 (103, '2024-03-04', '1313', 210, '1', '23', '1', '1'),
 (102, '2024-03-04', '1313', 200, '1', '23', '1', '1'),
 (102, '2024-03-01', '1314', 400, '1', '3', '1', '1'),
 (102, '2024-03-01', '1314', 600, '1', '23', '1', '1'),
 (102, '2024-03-02', '1350', 0.5, '2', '23', '1', '1'),
 (102, '2024-03-01', '1305', 300, '7', '23', '1', '1'),
 (102, '2024-03-04', '1305', 280, '1', '23', '1', '1'),
 (102, '2024-03-01', '1340', 12, '1', '23', '1', '1'),
 (102, '2024-03-01', '1449', 5000, '1', '23', '1', '1'),
 (102, '2024-03-05', '1313', 999, '0', '23', '1', '1'),
 (102, '2024-03-06', '1313', 998, '5', '23', '1', '1'),
 (102, '2024-03-03', '1313', 997, '1', '23', '1', '2'),
 (102, '2024-03-01', '1553', 0, '1', '23', '1', '1'),
 (102, '2024-03-02', '1553', 12.5, '1', '23', '1', '1'),
 (102, '2024-04-10', '1553', 0, '1', '23', '1', '1'),
 (104, '2024-03-01', '1552', 1450, '1', '23', '1', '1'),
 (104, '2024-03-01', '1302', 0, '1', '23', '1', '1'),
 (104, '2024-03-01', '1313', 8, '1', '23', '1', '1'),
 (104, '2024-03-01', '1350', 0.3, '7', '23', '1', '1'),
 (101, '2024-03-02', '1552', 35, '1', '23', '1', '1'),
 (101, '2024-03-02', '1313', 120, '1', '23', '1', '1'),
 (105, '2024-03-04', '1552', 0, '1', '23', '1', '1');

INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev, finalite, declass_evt) VALUES
 ('060000000001', 'STEP', '3', '2024-03-04 15:00', '2', '1', 'N'),
 ('060000000001', 'STEP', '3', '2024-03-04 10:00', '1', '1', 'N'),
 ('060000000001', 'STEP', '3', '2024-03-09', '1', '1', 'N');

INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, concentration, rendement, flux_sortie, flux_entree,
 flux_entree_eu, fa3) VALUES
 ('060000000001', '2024-03-01', '1313', '1', 8, 96.8, 11.6, 375, 375, 1),
 ('060000000001', '2024-03-02', '1313', '1', 9, 95, 10, 300, 300, -1),
 ('060000000001', '2024-03-04', '1313', '1', 7, 97, 9, 0, 0, 1),
 ('060000000001', '2024-03-01', '1340', '1', 10, 20, 14.5, 20, 20, 1),
 ('060000000001', '2024-03-01', '1449', '1', 100, 98, 145, 7500, 7500, 1),
 ('060000000001', '2024-03-01', '1314', '2', 50, 90, 70, 900, 900, 1);

INSERT INTO t_result_m (code_ouvr, mois, annee, code_param, nbd_c, nbd_r, nbd_f, moy_c, moy_r, moy_f, max_c, max_r, max_f,
 min_c, min_r, min_f) VALUES
 ('060000000001', 3, 2024, '1313', 1, 0, 2, 8.5, 95.9, 10.8, 9, 96.8, 11.6, 8, 95, 10),
 ('060000000001', 3, 2024, '1314', 3, 1, 1, 40, 91, 55, 45, 93, 60, 35, 89, 50),
 ('060000000001', 4, 2024, '1313', 0, 0, 0, 6, 97, 8, 7, 98, 9, 5, 96, 7),
 ('060000000001', 3, 2024, '1340', 0, 0, 0, 10, 20, 14.5, 10, 20, 14.5, 10, 20, 14.5);

INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, nb_mes_an, c_max_s, r_elim_min, f_max_s, c_redhib_s,
 etou, etou_f, cas_particulier1, c_max_s_ex1, r_elim_min_ex1, f_max_s_ex1, c_redhib_s_ex1,
 cas_particulier2, c_max_s_ex2, r_elim_min_ex2, f_max_s_ex2, c_redhib_s_ex2) VALUES
 ('060000000001', '1313', 2024, 'E', 12, 25, 80, 30, 50, 'Ou', 'Et', 'N', NULL, NULL, NULL, NULL, 'O', 35, 70, 40, 85),
 ('060000000001', '1314', 2024, 'M', 12, 125, 75, 300, 250, 'Et', 'Ou', 'O', 150, 70, 350, 300, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1305', 2024, 'E', 12, 35, 90, 50, 85, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1319', 2024, 'E', 12, 10, 70, 15, 20, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1551', 2024, 'M', 12, 15, 70, 20, NULL, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1350', 2024, 'M', 12, 2, 80, 3, NULL, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1335', 2024, 'E', 6, 5, 0, 8, 10, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1339', 2024, 'E', 4, 1, 0, 2, 3, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1340', 2024, 'E', 4, 50, 0, 60, 70, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1433', 2024, 'E', 4, 4, 0, 5, 6, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1841', 2024, 'E', 4, 7, 0, 8, 9, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL),
 ('060000000001', '1449', 2024, 'M', 4, 1000, 99, 0, NULL, 'Ou', 'Ou', 'N', NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL);
INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex1, mois_fin_ex1, mois_debut_ex2, mois_fin_ex2) VALUES
 ('060000000001', 2024, 3, 6, 11, 2);
INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min, c_max_s, c_redhib_s, nb_mes_an) VALUES
 ('060000000001', '1313', 2024, 70, 25, 50, 12), ('060000000001', '1314', 2024, 75, 125, 250, 12),
 ('060000000001', '1551', 2024, 70, 15, NULL, 12);
INSERT INTO t_oblig_e_m (code_step, annee_validite, trait_m_oblig) VALUES ('060000000001', 2024, 'O');

INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, moy_c, moy_f, moy_r, min_c, max_c, min_f, max_f, min_r, max_r,
 nbd_c_a, nbd_r_a, nbd_f_a, moy_c_cg, moy_f_cg, moy_r_cg, moy_c_ex1, moy_f_ex1, moy_r_ex1, moy_c_ex2, moy_f_ex2, moy_r_ex2,
 moy_f_t_in, moy_f_t_e, nb_mes_rt, nb_mes_r, nb_mes_hcn, nb_mes_d, nb_mes_rh, nb_tol, moy_c_cn, moy_r_cn,
 conf, conf_eu, nb_mes_r_eu, nb_mes_d_eu, nb_mes_rh_eu, nb_tol_eu, conf_mb) VALUES
 ('060000000001', 2024, '1313', 'O', 8.5, 10.8, 95.9, 5, 12, 7, 14, 90, 98, 1, 0, 2, 8.2, 10.1, 96.1, 0, 0, 0, 9.5, 12, 94,
  320, 310, 24, 21, 3, 1, 0, 2, 8.4, 95.8, 'O', 'O', 22, 1, 0, 2, 'O'),
 ('060000000001', 2024, '1313', 'N', 8.7, 11, 95.5, 5, 13, 7, 15, 89, 98, 2, 0, 2, 8.3, 10.2, 96, 0, 0, 0, 9.6, 12.1, 93.5,
  322, 311, 26, 23, 3, 2, 0, 2, 8.5, 95.7, 'O', 'O', 24, 2, 0, 2, 'N'),
 ('060000000001', 2024, '1314', 'O', 40, 55, 91, 30, 60, 40, 80, 85, 95, 3, 1, 1, 38, 52, 92, 45, 60, 89, 0, 0, 0,
  700, 650, 24, 20, 4, 3, 1, 2, 39, 91.5, 'N', 'O', 24, 1, 0, 2, 'O'),
 ('060000000001', 2024, '1314', 'N', 41, 56, 90.5, 30, 61, 40, 81, 84, 95, 3, 1, 1, 38.5, 52.5, 91.5, 45.5, 60.5, 88.5, 0, 0, 0,
  705, 655, 30, 26, 4, 3, 1, 2, 39.5, 91, 'N', 'N', 30, 3, 1, 2, 'N'),
 ('060000000001', 2024, '1305', 'O', 12, 16, 95, 5, 30, 7, 40, 88, 99, 0, 0, 0, 11, 15, 95.5, 0, 0, 0, 0, 0, 0,
  330, 314, 24, 24, 0, 0, 0, 2, 0, 0, 'Z', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2024, '1319', 'O', 6, 8, 90, 3, 9, 4, 12, 85, 95, 0, 0, 0, 6, 8, 90, 0, 0, 0, 0, 0, 0,
  80, 72, 12, 12, 0, 0, 0, 1, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2024, '1335', 'O', 2, 3, 92, 1, 4, 1, 5, 80, 97, 0, 0, 0, 2, 3, 92, 0, 0, 0, 0, 0, 0,
  40, 37, 6, 6, 0, 0, 0, 1, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2024, '1551', 'O', 9, 12, 80, 6, 14, 8, 18, 70, 85, 0, 0, 0, 9, 12, 80, 0, 0, 0, 0, 0, 0,
  60, 48, 12, 12, 1, 0, 0, 1, 9.2, 79.5, 'O', 'O', 12, 0, 0, 1, 'O'),
 ('060000000001', 2024, '1350', 'O', 1.2, 1.6, 85, 0.8, 2, 1, 2.5, 80, 90, 0, 0, 0, 1.2, 1.6, 85, 0, 0, 0, 0, 0, 0,
  10, 8.4, 0, 0, 2, 0, 0, 0, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2024, '1340', 'O', 10, 14.5, 20, 10, 10, 14.5, 14.5, 20, 20, 0, 0, 0, 10, 14.5, 20, 0, 0, 0, 0, 0, 0,
  18, 3.6, 4, 4, 0, 0, 0, 1, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2024, '1339', 'O', 0.4, 0.6, 50, 0.2, 0.8, 0.3, 1.2, 40, 60, 0, 0, 0, 0.4, 0.6, 50, 0, 0, 0, 0, 0, 0,
  1.2, 0.6, 4, 4, 0, 0, 0, 1, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2024, '1449', 'O', 100, 145, 98, 50, 150, 70, 200, 95, 99, 0, 0, 0, 100, 145, 98, 0, 0, 0, 0, 0, 0,
  7500, 7355, 4, 4, 0, 0, 0, 1, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O'),
 ('060000000001', 2020, '1313', 'O', 10, 12, 94, 0, 15, 0, 18, 88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 'O', 'O', 0, 0, 0, 0, 'O'),
 ('060000000001', 2021, '1313', 'O', 11, 13, 93, 0, 16, 0, 19, 87, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 'O', 'O', 0, 0, 0, 0, 'O'),
 ('060000000001', 2023, '1313', 'O', 9, 11, 95, 0, 14, 0, 17, 89, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 'O', 'O', 0, 0, 0, 0, 'O'),
 ('060000000001', 2023, '1340', 'O', 11, 15, 21, 0, 12, 0, 16, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 'O', 'S', 0, 0, 0, 0, 'O');
UPDATE t_result_a SET qte_ms_prod = 120.5, qte_mat_ext = 300, qte_sprod = 4.2, qte_ms_e = 60, qte_ms_i = 30, qte_ms_c1 = 10
 WHERE annee = 2024;
INSERT INTO t_conform_a (code_ouvr, annee, conform, conform_eu, conform_adm, conform_adm_eu, percent_debit) VALUES
 ('060000000001', 2024, 'O', 'N', 'I', 'O', 97);
)SQL";

} // namespace

// Base setup first (connection, plant helpers), then the year data, so every test starts from the
// same rows.
void PlantYearTest::SetUp()
{
    ReportsDbTest::SetUp();
    seedPlantYear();
}

// Reads the dump one line at a time. A line is executed only if it starts with "INSERT INTO
// <table>(", with no space before the parenthesis. For example, "INSERT INTO l_mois(" matches
// l_mois, but a line for "l_mois_x(" does not. An insert must therefore sit on a single line. The
// final check counts matches over all tables together, so one table with no rows is not caught on
// its own.
void PlantYearTest::loadShippedRows(const QStringList& tables)
{
    QFile dump(starterReferencePath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    int loaded = 0;
    while (!dump.atEnd()) {
        const QString line = QString::fromUtf8(dump.readLine()).trimmed();
        for (const QString& table : tables) {
            if (line.startsWith(QStringLiteral("INSERT INTO %1(").arg(table))) {
                c().exec(line);
                ++loaded;
            }
        }
    }
    ASSERT_GT(loaded, 0);
}

// Truncating the tables filled by the loader and the script keeps repeated seeding from
// duplicating rows. The order matters: reset, plant, shipped reference rows, then the year script
// that refers to them.
void PlantYearTest::seedPlantYear()
{
    resetTables();
    c().exec(QStringLiteral("TRUNCATE t_pt_mesure, t_mesures_step, t_pluvio_step, t_evenement, l_type_evt, t_result_j, t_result_m,"
                            " t_result_a, t_conform_a, t_oblig_e, t_oblig_e_m, l_unites, l_j_param_unite, l_lib_spe,"
                            " c_conformite_t1, c_conformite_t2, c_conformite_t3, c_conformite_t4, c_conformite_t5,"
                            " c_conformite_t6, c_conformite_t7"));
    seedPlant();
    loadShippedRows({QStringLiteral("l_mois"), QStringLiteral("l_lib_spe"), QStringLiteral("c_conformite_t1"),
                     QStringLiteral("c_conformite_t2"), QStringLiteral("c_conformite_t3"), QStringLiteral("c_conformite_t4"),
                     QStringLiteral("c_conformite_t5"), QStringLiteral("c_conformite_t6"), QStringLiteral("c_conformite_t7")});
    exec(QString::fromUtf8(kPlantYear));
}

// (-1, -1) when no named cell has that name.
std::pair<int, int> TemplateLayout::at(const QString& name) const
{
    const TemplateName* n = find(name);
    return n ? std::make_pair(n->row, n->column) : std::make_pair(-1, -1);
}

// Linear scan that returns the first match. The pointer stays valid only while `names` is not
// changed.
const TemplateName* TemplateLayout::find(const QString& name) const
{
    for (const TemplateName& n : names)
        if (n.name == name)
            return &n;
    return nullptr;
}

// The temporary folder is deleted when the function returns, so content.xml is read in full before
// then. A template that cannot be installed throws runtime_error.
TemplateLayout shippedLayout(const QString& fileName)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/') + fileName;
    if (!reports::installShippedTemplate(folder.path() + QLatin1Char('/'), fileName))
        throw std::runtime_error("template not shipped: " + fileName.toStdString());
    const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    QXmlStreamReader xml(office::fixtures::entry(path, QStringLiteral("content.xml")));
    TemplateLayout layout;
    while (!xml.atEnd()) {
        // Only elements in the OpenDocument table namespace count. Tables give the sheet names in
        // document order, and named ranges give one cell each.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.namespaceUri() != table)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("table")) {
            layout.sheets.append(a.value(table, QStringLiteral("name")).toString());
        } else if (xml.name() == QLatin1String("named-range")) {
            const auto cell = office::parseCellAddress(a.value(table, QStringLiteral("cell-range-address")).toString());
            // Named ranges whose address does not parse are skipped.
            if (cell)
                layout.names.append({cell->sheet, a.value(table, QStringLiteral("name")).toString(), cell->row, cell->column});
        }
    }
    return layout;
}

office::RecordingSpreadsheet recordingOf(const QString& fileName, const QString& version)
{
    const TemplateLayout layout = shippedLayout(fileName);
    office::RecordingSpreadsheet doc(layout.sheets, version);
    for (const TemplateName& n : layout.names)
        doc.name(int(layout.sheets.indexOf(n.sheet)) + 1, n.name, n.row, n.column);
    return doc;
}

} // namespace quendal::reportstest
