/*
 * Sets up the formula database tests on top of the engine fixture and provides two helpers that
 * insert rows. SetUp empties two tables and removes a test_reject constraint and a test_refuse
 * trigger that a test may have left on t_mesures_step. It then fills the location type, parameter,
 * unit and parameter-unit reference tables. TearDown drops the constraint and trigger again before
 * the base teardown. Tests create a point with point(), which returns the generated code_ptm, and
 * pass that code to measure() to write rows of t_mesures_step.
 */
#include "FormulaDbTest.h"

#include "platform/db/Value.h"

namespace quendal::formulatest {

void FormulaDbTest::SetUp()
{
    EngineTest::SetUp();
    // Only these two tables are truncated here; the reference tables filled below are inserted
    // into without being emptied first.
    exec(QStringLiteral("TRUNCATE l_type_locpt, t_pluvio_step"));
    // IF EXISTS lets both drops succeed whether or not an earlier test created the constraint or
    // the trigger.
    exec(QStringLiteral("ALTER TABLE t_mesures_step DROP CONSTRAINT IF EXISTS test_reject"));
    exec(QStringLiteral("DROP TRIGGER IF EXISTS test_refuse ON t_mesures_step"));
    // Ten location types: '2' of category 'P' and nine of category 'R'; only 'S6' has NULL
    // f_analysee and support.
    exec(QStringLiteral(
        "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
        " ('2', 'P', 'E', '23', '3'), ('A2', 'R', 'E', '23', '3'), ('A3', 'R', 'E', '23', '3'),"
        " ('A4', 'R', 'E', '23', '3'), ('A5', 'R', 'E', '23', '3'), ('A7', 'R', 'M', '23', '3'),"
        " ('S16', 'R', 'E', '23', '3'), ('S6', 'R', 'B', NULL, NULL), ('A1', 'R', 'R', '23', '3'),"
        " ('A6', 'R', 'B', '31', '6')"));
    // Fifteen parameters, of which only 1552 and 1420 have type_param 'D'; measure() gives exactly
    // these two the unit '27'.
    exec(QStringLiteral(
        "INSERT INTO l_param_as (code, lib_court, type_param, insituanalyse) VALUES"
        " ('1552', 'Q', 'D', '1'), ('1420', 'Q2', 'D', '1'), ('1313', 'DBO5', 'C', '2'), ('1305', 'MES', 'C', '2'),"
        " ('1314', 'DCO', 'C', '2'), ('1319', 'NTK', 'C', '2'), ('1335', 'NH4', 'C', '2'), ('1339', 'NO2', 'C', '2'),"
        " ('1340', 'NO3', 'C', '2'), ('1551', 'NGL', 'C', '2'), ('1350', 'Pt', 'C', '2'), ('1433', 'PO4', 'C', '2'),"
        " ('1302', 'pH', 'A', '1'), ('1553', 'Pluie', 'G', '1'), ('1799', 'Boues', 'Q', '2')"));
    // Only '175' has a coef_flux other than 1 (1000); '27' and '175' are the two units measure()
    // writes.
    exec(QStringLiteral("INSERT INTO l_unites (code_unite, libelle, coef_flux) VALUES"
                        " ('175', 'mg/L', 1000), ('27', 'm3/j', 1), ('180', 'mg/kg', 1), ('190', 'kg', 1)"));
    // Every parameter gets the same four unit codes; the SELECT reads l_param_as, so it must run
    // after the parameter insert above.
    exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                        " SELECT code, '175', '175', '180', '190' FROM l_param_as"));
}

void FormulaDbTest::TearDown()
{
    // Repeated from SetUp so that a constraint or trigger added by a test, even one that stopped
    // early, does not reach the next test.
    exec(QStringLiteral("ALTER TABLE t_mesures_step DROP CONSTRAINT IF EXISTS test_reject"));
    exec(QStringLiteral("DROP TRIGGER IF EXISTS test_refuse ON t_mesures_step"));
    EngineTest::TearDown();
}

// Inserts a 'STEP' point with type_ouvrage_loc '3' and the label "Point " plus code. It returns
// the code_ptm produced by the RETURNING clause, converted with toInt.
int FormulaDbTest::point(const QString& plant, const QString& location, const QString& code, const QString& debit,
                         const QString& conc, const QString& autre, const QString& quant)
{
    // A null QString, which the declaration's {} defaults produce, is bound as SQL NULL; an empty
    // non-null string stays an empty text.
    const auto text = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
    return conn()
        .scalar(QStringLiteral("INSERT INTO t_pt_mesure (pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                               " type_ouvrage_loc, pmo_loc_globale, pmo_calc_debit, pmo_calc_con, pmo_calc_autre,"
                               " pmo_calc_quant) VALUES (:C, :L, :S, 'STEP', '3', :G, :D, :K, :A, :Q)"
                               " RETURNING code_ptm"),
                {{QStringLiteral("C"), code},
                 {QStringLiteral("L"), QStringLiteral("Point ") + code},
                 {QStringLiteral("S"), plant},
                 {QStringLiteral("G"), location},
                 {QStringLiteral("D"), text(debit)},
                 {QStringLiteral("K"), text(conc)},
                 {QStringLiteral("A"), text(autre)},
                 {QStringLiteral("Q"), text(quant)}})
        .toInt();
}

void FormulaDbTest::measure(const Row& r)
{
    // Any parameter other than these two, including one absent from l_param_as, is written with
    // unit '175'.
    const bool flow = r.param == QLatin1String("1552") || r.param == QLatin1String("1420");
    // With nullValue set, valeur is bound as NULL whatever r.value holds, and a null methode is
    // stored as '0'.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u,"
                        " f_analysee, qualif, finalite, par_calcul, methode, laboratoire, support)"
                        " VALUES (:P, :D, :C, :V, :R, :U, :F, :Q, :FI, :PC, :M, :LAB, :SUP)"),
         {{QStringLiteral("P"), r.ptm},
          {QStringLiteral("D"), db::naiveDateTime(r.date)},
          {QStringLiteral("C"), r.param},
          {QStringLiteral("V"), r.nullValue ? QVariant() : QVariant(r.value)},
          {QStringLiteral("R"), r.codeRem},
          {QStringLiteral("U"), flow ? QStringLiteral("27") : QStringLiteral("175")},
          {QStringLiteral("F"), r.fraction},
          {QStringLiteral("Q"), r.qualif},
          {QStringLiteral("FI"), r.finalite},
          {QStringLiteral("PC"), r.parCalcul},
          {QStringLiteral("M"), r.methode.isNull() ? QStringLiteral("0") : r.methode},
          {QStringLiteral("LAB"), r.laboratoire},
          {QStringLiteral("SUP"), r.support}});
}

// The C strings are read as Latin-1. parCalcul, methode, laboratoire, support, qualif and
// nullValue keep their Row defaults before the call is passed on to measure(const Row&).
void FormulaDbTest::measure(int ptm, const QDate& date, const char* param, double value, const char* finalite,
                            const char* codeRem, const char* fraction)
{
    Row r;
    r.ptm = ptm;
    r.date = date;
    r.param = QString::fromLatin1(param);
    r.value = value;
    r.finalite = QString::fromLatin1(finalite);
    r.codeRem = QString::fromLatin1(codeRem);
    r.fraction = QString::fromLatin1(fraction);
    measure(r);
}

} // namespace quendal::formulatest
