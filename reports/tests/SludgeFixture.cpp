/*
 * Seeds the sludge, by-product and conformity tables that the sludge and compliance report tests
 * read, and formats the numbers those tests expect. seedSludge builds one SQL script and runs its
 * statements one after another, in script order, on the given connection. grouped turns an
 * expected number written with ordinary blanks into the form the reports write, with no-break
 * spaces. The plants must already exist before seedSludge runs.
 */
#include "reports/tests/SludgeFixture.h"

#include "platform/db/SqlText.h"

namespace quendal::reportstest {

// The TRUNCATE empties the seven list and data tables, and the DELETE clears the plant's 2021–2023
// settings rows, so a second call leaves the same rows. t_step is not truncated: the UPDATE
// changes nothing if plant 060000000001 is missing, and the insert of 060000000002 is skipped when
// that plant already exists.
void seedSludge(db::Connection& c)
{
    // Doubled single quotes are SQL's escaped apostrophe ('Station d''assainissement'). The \"
    // pairs give the double quotes of 'Compostage "produit"'. Every statement ends with a
    // semicolon except the last.
    const QString script = QStringLiteral(
        "TRUNCATE t_connexion, t_dest_boues, t_sous_produits, l_type_ouvr_vlc, l_type_flux, t_conf_res_a, l_lib_spe;"
        "UPDATE t_step SET sy_libelle = 'Réseau de Nice Est' WHERE s_id = '060000000001';"
        "INSERT INTO t_step (s_id, s_nom) VALUES ('060000000002', 'Nice Ouest') ON CONFLICT DO NOTHING;"
        "INSERT INTO l_type_ouvr_vlc (code_type_ouvrage, libelle) VALUES ('4', 'Station d''assainissement'),"
        " ('I', 'Usine d''incinération'), ('S', 'Décharge'), ('T', 'Transit'), ('U', 'Epandage agricole'),"
        " ('C1', 'Compostage \"produit\"'), ('X9', 'Stockage tampon');"
        "INSERT INTO l_type_flux (code_flux, libelle) VALUES ('2', 'Boues'), ('3', 'Huile et graisse'), ('4', 'Sables'),"
        " ('5', 'Refus de dégrillage'), ('6', 'Matières de curage');"
        "INSERT INTO t_connexion (code_connexion, code_ouvrage_amont, type_ouvrage_amont, nature_flux, type_ouvrage_aval) VALUES"
        " (1, '060000000001', '4', '2', 'U'), (2, '060000000001', '4', '2', 'I'), (3, '060000000001', '4', '2', '3'),"
        " (4, '060000000001', '4', '2', 'X9'), (5, '060000000001', '4', '5', 'S'), (6, '060000000001', '4', '4', 'I'),"
        " (7, '060000000001', '4', '3', 'C1'), (8, '060000000001', '4', '6', 'T'), (9, '060000000001', '4', '2', 'S'),"
        " (10, '060000000001', '4', '5', 'ZZ'), (11, '060000000099', '3', '2', '4'), (12, '060000000099', '3', '6', '4'),"
        " (13, '060000000001', '3', '2', 'U'), (14, '060000000002', '4', '2', 'U');"
        "INSERT INTO t_dest_boues (code_connexion, date_debut, volume, masse, ms, periode) VALUES"
        " (1, '2024-01-01 00:00', 10, 12.5, 2.5, '1'), (1, '2024-02-12', 0, 3, 0.6, '1'), (1, '2024-04-01 00:00', 20, 20, 4, '1'),"
        " (1, '2023-12-31 23:59', 99, 99, 9, '1'),"
        " (2, '2024-03-15', 8, 0, 1, '1'), (2, '2024-03-31 15:30', 0, 0, 1.2, '1'), (2, '2024-05-05', NULL, 2, 0.5, '1'),"
        " (3, '2024-02-10', 5, 6, 0, '1'), (4, '2024-02-11', 1234.5, 7, 0, '1'), (4, '2024-07-01', 1, 1, 0.2, '1'),"
        " (5, '2024-06-01', 1, 1, 1, '1'), (11, '2024-03-10', 30, 25, 6, '1'),"
        " (13, '2024-02-01', 50, 50, 5, '1'), (14, '2024-02-01', 50, 50, 5, '1'),"
        " (1, '2024-12-31', 0, 0, 40, '365'), (2, '2024-12-31', 0, 0, 10, '365'), (1, '2025-12-31', 0, 0, 12, '365');"
        "INSERT INTO t_sous_produits (code_connexion, code_param, date_debut, val_caract, periode) VALUES"
        " (5, '1099', '2024-01-15', 3.5, '1'), (5, '1098', '2024-01-15', 7, '1'), (5, '1099', '2024-12-20', 0.5, '1'),"
        " (6, '1099', '2024-02-01', 1.25, '1'), (7, '1098', '2024-03-01', 4, '1'), (7, '1099', '2024-06-10', 0.8, '1'),"
        " (8, '1099', '2024-03-02', 2, '1'), (9, '1099', '2024-03-03', 9, '1'), (10, '1099', '2024-03-04', 1, '1'),"
        " (12, '1099', '2024-04-04', 6, '1');"
        "INSERT INTO l_lib_spe (lib_id, lib_libelle) VALUES ('O', 'Oui'), ('N', 'Non'), ('S', 'Sans objet');"
        "INSERT INTO t_conf_res_a (s_id, annee, conform_5v, conform_5f, conform_20j, pourcent_5v, valeur_5v, pourcent_5f,"
        " valeur_5f, nb_pt_20j, conform_1s, conform_g) VALUES"
        " ('060000000001', 2021, 'O', 'X', 'O', NULL, 3.2, 1, 2, 0, 'O', 'O'),"
        " ('060000000001', 2022, 'N', 'O', 'N', 12.5, 1234.5, NULL, 0.75, 2, 'S', 'N'),"
        " ('060000000001', 2023, 'O', 'O', 'O', NULL, 0, NULL, 0, 0, NULL, 'O'),"
        " ('060000000002', 2023, 'N', 'N', 'N', 1, 1, 1, 1, 1, 'N', 'N');"
        "DELETE FROM t_hist_step WHERE s_id = '060000000001' AND annee_validite BETWEEN 2021 AND 2023;"
        "INSERT INTO t_hist_step (s_id, annee_validite, s_rej_sec, a_pol_p) VALUES"
        " ('060000000001', 2022, 1500, 12000), ('060000000001', 2023, 800, 0)");
    // Each statement runs on its own, in order, so the TRUNCATE and DELETE clear their tables
    // before the inserts that refill them.
    for (const QString& statement : db::splitStatements(script))
        c.exec(statement);
}

// For example, "1 234,50" becomes "1", U+00A0, "234,50".
QString grouped(const char* text)
{
    // Only ASCII spaces are replaced. Reading the text as UTF-8 keeps accented characters intact.
    return QString::fromUtf8(text).replace(QLatin1Char(' '), QChar(0x00A0));
}

} // namespace quendal::reportstest
