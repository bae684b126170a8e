/*
 * Sets up and tears down the database fixture the engine tests share, and gives them helpers that
 * insert plants, points, measurements and units and read results back as text. The base schema
 * runs once per suite. Each test then starts from emptied tables, a fresh temporary folder for the
 * calculation log, a fixed clock, scripted prompts, unavailable result steps and a log opener that
 * only records paths. The scopes installed in SetUp stay active for the whole test and are undone
 * in TearDown.
 */
#include "EngineTestSupport.h"

#include "platform/db/Value.h"
#include "shell/schema/BaseSchema.h"
#include "toolkit/core/TextFile.h"

#include <QDir>

namespace quendal::enginetest {

QDateTime testNow()
{
    // logPath hard-codes the log name of this date, Calcul_20250301.log, so the two must change
    // together.
    return db::naiveDateTime(QDate(2025, 3, 1), QTime(10, 20, 30));
}

QDateTime day(int y, int m, int d)
{
    return db::naiveDateTime(QDate(y, m, d));
}

void EngineTest::SetUpTestSuite()
{
    DatabaseTest::SetUpTestSuite();
    auto c = database().connect();
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    const auto run = schema::RunBaseSchemaScript(*c);
    // If the schema run fails, the collected prompt messages, one per line, become the assertion's
    // text.
    ASSERT_TRUE(run.ok()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
}

void EngineTest::SetUp()
{
    DatabaseTest::SetUp();
    // Emptying the tables keeps each test independent of rows left by the one before.
    conn().exec(QStringLiteral(
        "TRUNCATE t_step, t_pt_mesure, t_mesures_step, t_hist_step, t_rejet, l_zs, l_directives, l_nb_echant,"
        " t_oblig_e, t_oblig_e_m, t_rsde_j, t_rsde_a, l_param_as, l_param_dom, l_unites, l_communes,"
        " l_j_param_rejet, t_result_j, t_result_m, t_oblig_l, t_oblig_l_cp, t_evenement, l_type_evt,"
        " l_j_param_unite, t_result_a, t_conform_a, l_tolerances, t_dest_boues, t_sous_produits, t_connexion"));
    // The trigger test_refuse and any constraint test_reject are dropped if present, so one left
    // behind by an earlier test cannot carry over into the next.
    conn().exec(QStringLiteral("DROP TRIGGER IF EXISTS test_refuse ON t_rsde_j"));
    for (const char* table :
         {"t_oblig_e", "t_oblig_e_m", "t_rsde_j", "t_rsde_a", "t_hist_step", "t_result_j", "t_result_m", "t_result_a",
          "t_conform_a", "t_oblig_l"})
        conn().exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS test_reject").arg(QLatin1String(table)));

    m_folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_folder->isValid());
    QDir(m_folder->path()).mkpath(QStringLiteral("log"));
    QDir(m_folder->path()).mkpath(QStringLiteral("tmp"));
    // The lambdas capture this root by value, so the log and temp folders resolve under the test's
    // own temporary directory, and the clock is pinned to testNow.
    const QString root = m_folder->path() + QLatin1Char('/');
    m_logScope = std::make_unique<results::CalcLogSettingsScope>(results::CalcLogSettings{
        [root] { return root + QStringLiteral("log/"); },
        [root] { return root + QStringLiteral("tmp/"); },
        [] { return testNow(); },
    });
    m_prompts.clear();
    m_promptsScope = std::make_unique<ui::PromptsScope>(m_prompts);
    // Every other result step reports itself unavailable until a test installs real steps.
    m_stepsScope = std::make_unique<results::ResultStepsScope>(results::ResultSteps::unavailable());
    m_opened.clear();
    // Opening a log only appends its path to m_opened, which is cleared above so each test sees
    // just its own paths.
    m_openerScope = std::make_unique<results::LogOpenerScope>([this](const QString& path) { m_opened << path; });
}

void EngineTest::TearDown()
{
    // Scopes are undone in reverse of SetUp's order, and the folder goes only after the log
    // settings that point into it.
    m_openerScope.reset();
    m_stepsScope.reset();
    m_promptsScope.reset();
    m_logScope.reset();
    m_folder.reset();
    DatabaseTest::TearDown();
}

void EngineTest::exec(const QString& sql, const db::Params& params)
{
    conn().exec(sql, params);
}

void EngineTest::addPlant(const QString& sId, const QString& dep)
{
    // The commune number is the département followed by the last two characters of sId,
    // left-padded with '0'. For example, "P1" in "33" gives "33P1" and "7" gives "3307". ON
    // CONFLICT DO NOTHING lets two plants share a commune.
    const QString insee = dep + sId.right(2).rightJustified(2, QLatin1Char('0'));
    exec(QStringLiteral("INSERT INTO l_communes (numero, dep) VALUES (:N, :D) ON CONFLICT DO NOTHING"),
         {{QStringLiteral("N"), insee}, {QStringLiteral("D"), dep}});
    exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom, s_c_insee) VALUES (:S, :NOM, :N)"),
         {{QStringLiteral("S"), sId}, {QStringLiteral("NOM"), QStringLiteral("Station ") + sId},
          {QStringLiteral("N"), insee}});
}

int EngineTest::addPoint(const QString& plant, const QString& location, const QString& typeOuvrage,
                         const QString& typeLoc)
{
    // The location fills both pmo_code and pmo_loc_globale, and the generated code_ptm is returned
    // for later measures.
    return conn()
        .scalar(QStringLiteral("INSERT INTO t_pt_mesure (pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
                               " pmo_loc_globale) VALUES (:C, :S, :T, :L, :G) RETURNING code_ptm"),
                {{QStringLiteral("C"), location},
                 {QStringLiteral("S"), plant},
                 {QStringLiteral("T"), typeOuvrage},
                 {QStringLiteral("L"), typeLoc},
                 {QStringLiteral("G"), location}})
        .toInt();
}

void EngineTest::addMeasure(const Measure& m)
{
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u,"
                        " f_analysee, qualif, statut, lqana, finalite)"
                        " VALUES (:P, :D, :C, :V, :R, :U, :F, :Q, :S, :L, :FI)"),
         {{QStringLiteral("P"), m.ptm},
          {QStringLiteral("D"), db::naiveDateTime(m.date)},
          {QStringLiteral("C"), m.param},
          {QStringLiteral("V"), m.value},
          {QStringLiteral("R"), m.codeRem},
          {QStringLiteral("U"), m.unit},
          {QStringLiteral("F"), m.fraction},
          {QStringLiteral("Q"), m.qualif},
          {QStringLiteral("S"), m.statut},
          {QStringLiteral("L"), m.lq},
          {QStringLiteral("FI"), m.finalite}});
}

void EngineTest::addFlow(int ptm, const QDate& date, double value, const QString& finalite)
{
    Measure m;
    m.ptm = ptm;
    m.date = date;
    m.param = QStringLiteral("1552");
    m.value = value;
    m.finalite = finalite;
    // Unit "0" is the one addUnits inserts with coef_flux 0.
    m.unit = QStringLiteral("0");
    addMeasure(m);
}

void EngineTest::addUnits()
{
    exec(QStringLiteral("INSERT INTO l_unites (code_unite, libelle, coef_flux) VALUES"
                        " ('133', 'µg/L', 1000), ('0', 'Sans unité', 0), ('27', 'm3/j', 1)"));
}

QStringList EngineTest::rows(const QString& sql, const db::Params& params)
{
    db::Query q(conn(), sql);
    q.bind(params);
    q.open();
    QStringList out;
    // Cells are formatted so expected rows can be written as plain text. NULL becomes ∅,
    // date-times become yyyy-MM-dd with the time dropped, and doubles keep 12 significant digits,
    // so 260/3 reads 86.6666666667.
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const QVariant v = q.field(i).value();
            if (v.isNull())
                cells << QStringLiteral("∅");
            else if (v.typeId() == QMetaType::QDateTime)
                cells << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
            else if (v.typeId() == QMetaType::Double)
                cells << QString::number(v.toDouble(), 'g', 12);
            else
                cells << db::toText(v);
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QVariant EngineTest::value(const QString& sql, const db::Params& params)
{
    return conn().scalar(sql, params);
}

QString EngineTest::logPath() const
{
    return m_folder->path() + QStringLiteral("/log/Calcul_20250301.log");
}

QStringList EngineTest::logLines() const
{
    // A missing log yields an empty list rather than an error.
    if (!QFileInfo::exists(logPath()))
        return {};
    return readTextFile(logPath()).lines;
}

} // namespace quendal::enginetest
