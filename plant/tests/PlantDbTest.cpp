/*
 * Empties every table the plant tests fill and then runs the inherited areas fixture setup. It
 * also reads the first row of a bound query into a map keyed by upper-cased column name, so tests
 * can compare whole rows before and after a save.
 */
#include "plant/tests/PlantDbTest.h"

#include "platform/db/Query.h"

namespace quendal::planttest {

void PlantDbTest::SetUp()
{
    // Every table a test of this area fills starts empty.
    c().exec(QStringLiteral(
        "TRUNCATE t_step, t_rejet, t_hist_step, t_oblig_l, t_oblig_e, t_oblig_e_m, t_result_a, t_pt_mesure,"
        " t_mesures_step, t_mesures_reseau, t_evt_ptm, t_commentaire, t_evenement, t_connexion, t_conf_res_a,"
        " l_intervenant, l_j_lqana_labo, t_configuration, l_communes, l_nature_step, l_type_conf, l_type_rej,"
        " l_zs, l_param_as, l_j_param_rejet, t_gest_step, c_chemin, l_deptm, l_regions, l_agences, j_pmo_param,"
        " l_type_locpt, l_type_do, l_type_parametre3, t_dest_boues, t_sous_produits, t_recalcul_du"));
    AreaDbTest::SetUp();
}

// Returns an empty map when the query has no rows; otherwise only the first row is read, and any
// further rows are ignored.
QMap<QString, QString> PlantDbTest::row(const QString& sql, const db::Params& params)
{
    db::Query q(c(), sql);
    q.bind(params);
    q.open();
    QMap<QString, QString> values;
    if (q.isEmpty())
        return values;
    q.first();
    for (int i = 0; i < q.fieldCount(); ++i)
        values.insert(q.fieldInfo(i).name.toUpper(), q.field(i).isNull() ? QStringLiteral("∅") : q.field(i).toString());
    return values;
}

} // namespace quendal::planttest
