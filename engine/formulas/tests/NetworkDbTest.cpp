/*
 * Builds the database fixture for the overflow and collection-system tests on top of
 * FormulaDbTest, and gives them helpers to create plants linked to a system, network points,
 * yearly plant settings and qualified measurements. SetUp empties the tables these tests write,
 * drops any test_reject constraint a test may have added and registers two parameters with their
 * units. TearDown drops those constraints again before the base teardown runs. netPoint returns
 * the new point's database id, which tests then use in measurements and in formulas.
 */
#include "NetworkDbTest.h"

#include "platform/db/Value.h"

namespace quendal::formulatest {

void NetworkDbTest::SetUp()
{
    FormulaDbTest::SetUp();
    // Empties every table the network runs write, plus the point settings and events, so rows from
    // an earlier test cannot show up in this one's expectations.
    exec(QStringLiteral("TRUNCATE t_devers_j, t_mesures_reseau, t_conf_res_a, p_do, p_do_an, p_conca3n1, t_evt_ptm"));
    // Dropping test_reject here as well as in TearDown means a constraint left by a test that
    // stopped early cannot refuse rows in the next test.
    for (const char* table : {"t_devers_j", "t_mesures_reseau", "t_conf_res_a", "p_do"})
        exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS test_reject").arg(QLatin1String(table)));
    // Parameter 1782 ('Durée') and parameter 1301, each with unit rows, so network measurements of
    // them can be stored and computed.
    exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, type_param, insituanalyse) VALUES"
                        " ('1782', 'Durée', 'A', '1'), ('1301', 'T°', 'G', '1')"));
    exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                        " VALUES ('1782', '175', '175', '180', '190'), ('1301', '175', '175', '180', '190')"));
}

void NetworkDbTest::TearDown()
{
    for (const char* table : {"t_devers_j", "t_mesures_reseau", "t_conf_res_a", "p_do"})
        exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS test_reject").arg(QLatin1String(table)));
    FormulaDbTest::TearDown();
}

void NetworkDbTest::addPlantWithSystem(const QString& plant, const QString& system)
{
    addPlant(plant);
    // The plant's sy_sandre names its system; giving two plants the same code makes them share one
    // system, as the shared-system tests do.
    exec(QStringLiteral("UPDATE t_step SET sy_sandre = :SY WHERE s_id = :S"),
         {{QStringLiteral("SY"), system}, {QStringLiteral("S"), plant}});
}

int NetworkDbTest::netPoint(const NetPoint& p)
{
    // An unset formula field is stored as SQL NULL rather than as text.
    const auto text = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
    // The point is a 'COLL' structure with type_ouvrage_loc '2', and the id comes back through
    // RETURNING code_ptm.
    return conn()
        .scalar(QStringLiteral("INSERT INTO t_pt_mesure (pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                               " type_ouvrage_loc, pmo_loc_globale, pmo_taille, pmo_type_do, pmo_actif, pmo_120,"
                               " pmo_pluvio_a3, pmo_calc_debit, pmo_calc_con, pmo_calc_autre, pmo_calc_quant)"
                               " VALUES (:C, :L, :S, 'COLL', '2', :G, :T, :U, :A, :P120, :PL, :D, :K, :AU, :Q)"
                               " RETURNING code_ptm"),
                {{QStringLiteral("C"), p.code},
                 {QStringLiteral("L"), QStringLiteral("Point ") + p.code},
                 {QStringLiteral("S"), p.system},
                 {QStringLiteral("G"), p.location},
                 {QStringLiteral("T"), p.taille},
                 {QStringLiteral("U"), p.typeDo},
                 {QStringLiteral("A"), p.actif},
                 {QStringLiteral("P120"), p.pmo120},
                 {QStringLiteral("PL"), p.pluvio},
                 {QStringLiteral("D"), text(p.debit)},
                 {QStringLiteral("K"), text(p.conc)},
                 {QStringLiteral("AU"), text(p.autre)},
                 {QStringLiteral("Q"), text(p.quant)}})
        .toInt();
}

void NetworkDbTest::hist(const QString& plant, int year, const QString& sj2, const QString& surveillance,
                         double psurv, double obj)
{
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_j2, pmo_surveillance, pmo_psurv, pmo_obj)"
                        " VALUES (:S, :A, :J2, :M, :P, :O)"),
         {{QStringLiteral("S"), plant},
          {QStringLiteral("A"), year},
          {QStringLiteral("J2"), sj2},
          {QStringLiteral("M"), surveillance},
          {QStringLiteral("P"), psurv},
          {QStringLiteral("O"), obj}});
}

void NetworkDbTest::qualified(int ptm, const QDate& date, const char* param, double v, const char* finalite,
                          const char* codeRem, const char* fraction, const char* qualif)
{
    // Same fields as a plain measurement; only the qualification is set on top before the row is
    // written.
    Row r(ptm, date, QString::fromLatin1(param), v, QString::fromLatin1(finalite), QString::fromLatin1(codeRem),
          QString::fromLatin1(fraction));
    r.qualif = QString::fromLatin1(qualif);
    measure(r);
}

} // namespace quendal::formulatest
