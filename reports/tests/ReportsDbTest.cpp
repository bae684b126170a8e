/*
 * Helpers and fixture members shared by the reports' database tests: reading and writing files,
 * emptying the reports' tables, seeding one plant and building a ReportContext. The context's
 * callbacks read the fixture's fields at call time and record into them, so a test sets year,
 * yearMonth or the prompts' replies and then reads senderStates and launcher.opened after a run.
 */
#include "reports/tests/ReportsDbTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quendal::reportstest {

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void ReportsDbTest::SetUp()
{
    // The tables are emptied before the base fixture's own SetUp.
    resetTables();
    AreaDbTest::SetUp();
}

void ReportsDbTest::resetTables()
{
    // A single statement empties every listed table at once.
    c().exec(QStringLiteral("TRUNCATE t_step, t_rejet, t_hist_step, t_oblig_l, t_oblig_l_cp, t_autre_param, l_intervenant,"
                            " l_communes, l_type_rej, l_ar_nat, l_param_as, l_mois, l_documents, c_chemin"));
}

void ReportsDbTest::seedPlant()
{
    // The plant refers to organisations 1 to 5 as owner, operator, instructor, agency and SATESE,
    // and to commune 06088; its discharge refers to type '1'.
    exec(QStringLiteral(
        "INSERT INTO l_communes (numero, dep, nommin) VALUES ('06088', '06', 'Nice'), ('97411', '974', 'Saint-Denis');"
        "INSERT INTO l_intervenant (code_intervenant, nom, contact, fonction_contact, rue, tel, fax, email, code_siret) VALUES"
        " (1, 'Métropole Nice Côte d''Azur', 'M. Blanc', 'Directeur', '5 rue de l''Hôtel de Ville', '04 93 00 00 01', '04 93 00 00 02', 'mo@nice.fr', NULL),"
        " (2, 'Eaux d''Azur', 'Mme Roux', 'Chef d''exploitation', '12 avenue du Var', '04 93 00 00 03', NULL, 'ex@eaux.fr', '12345678900011'),"
        " (3, 'DDTM 06', 'M. Vert', 'Police de l''eau', 'CADAM', '04 93 00 00 04', NULL, NULL, NULL),"
        " (4, 'Agence de l''eau RMC', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (5, 'SATESE 06', 'Mme Noir', 'Technicienne', NULL, NULL, NULL, 'satese@cd06.fr', NULL);"
        "INSERT INTO t_step (s_id, s_nom, s_nom_agglo, s_c_insee, s_x, s_y, s_code_intervenant_mo, s_code_intervenant_ex,"
        " s_code_instruct, s_code_agence, s_code_satese, sy_sandre)"
        " VALUES ('060000000001', 'Nice Est', 'Nice', '06088', 1043210.4, 6298765.6, 1, 2, 3, 4, 5, '060000000099');"
        "INSERT INTO l_type_rej (tr_id, tr_libelle) VALUES ('1', 'Cours d''eau');"
        "INSERT INTO t_rejet (s_id, r_nom, r_type) VALUES ('060000000001', 'Le Var', '1');"));
}

reports::ReportContext ReportsDbTest::context()
{
    reports::ReportContext ctx;
    // Each callback captures this, so chooseYear returns the value of year when the run asks, not
    // when the context was built.
    ctx.setSenderEnabled = [this](bool enabled) { senderStates.append(enabled); };
    ctx.chooseYear = [this] { return year; };
    ctx.chooseYearMonth = [this] { return yearMonth; };
    // The launcher is the fixture's own, so a context must not outlive the fixture.
    ctx.launcher = &launcher;
    ctx.today = today;
    return ctx;
}

} // namespace quendal::reportstest
