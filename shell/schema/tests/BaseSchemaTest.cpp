/*
 * Runs the base schema script against a live database and checks the result in the server's
 * catalogue, read with readCatalogue: table families and column counts, indexes, primary keys,
 * sequences, and column types and defaults. Further tests cover a second run, which must leave the
 * same schema with its rows gone. They also cover a failing statement, which is reported while the
 * rest still run, and the table probe. The last test checks that a user who does not own the
 * database is warned and no statement runs.
 */
#include "SchemaTestSupport.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/schema/BaseSchema.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quendal;
using schematest::Catalogue;
using schematest::readCatalogue;

namespace {

class BaseSchemaTest : public testsupport::DatabaseTest {
protected:
    // Installs the fixture's scripted prompts only for the length of the run, so any message the
    // script shows is recorded in prompts instead of being displayed.
    schema::BaseScriptRun runScript()
    {
        ui::PromptsScope scope(prompts);
        return schema::RunBaseSchemaScript(conn());
    }
    ui::ScriptedPrompts prompts;
};

TEST_F(BaseSchemaTest, RunsWithoutErrorOnAnEmptyDatabase)
{
    const auto run = runScript();
    EXPECT_TRUE(run.ok());
    EXPECT_FALSE(run.BaseScriptError);
    // On an empty database every statement of the script must succeed, so the executed count
    // equals the whole statement list.
    EXPECT_EQ(run.result.failed, 0);
    EXPECT_EQ(run.result.executed, schema::baseSchemaStatements().size());
    // The streamed text prints the recorded messages when this check fails.
    EXPECT_TRUE(prompts.events().isEmpty()) << prompts.messages().join('\n').toStdString();
    // BASE_STATUT exists after the run but holds no row, since the script only drops and creates.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("BASE_STATUT")), 0);
}

TEST_F(BaseSchemaTest, CreatesTheTablesOfEveryFamily)
{
    ASSERT_TRUE(runScript().ok());
    const Catalogue cat = readCatalogue(conn());
    ASSERT_EQ(cat.tables.size(), 96);
    QMap<QString, int> families;
    int columns = 0;
    for (auto it = cat.tables.begin(); it != cat.tables.end(); ++it) {
        const QString& name = it.key();
        // base_statut counts on its own; every other table is grouped by its first two characters,
        // e.g. "l_communes" counts toward "l_".
        families[name == QLatin1String("base_statut") ? name : name.left(2)]++;
        columns += int(it->size());
    }
    // The six families add up to 1 + 8 + 1 + 41 + 12 + 33 = 96, the table count asserted above.
    const QMap<QString, int> expected{{QStringLiteral("base_statut"), 1}, {QStringLiteral("c_"), 8},
                                      {QStringLiteral("j_"), 1},          {QStringLiteral("l_"), 41},
                                      {QStringLiteral("p_"), 12},         {QStringLiteral("t_"), 33}};
    EXPECT_EQ(families, expected);
    EXPECT_EQ(columns, 1090);
    // Seven distinct layout tables with the same three columns.
    for (int i = 1; i <= 7; ++i) {
        const QString t = QStringLiteral("c_conformite_t%1").arg(i);
        ASSERT_TRUE(cat.tables.contains(t)) << t.toStdString();
        // Compares whole column lists (name, type, nullability and default) in column order, so
        // the seven tables must match exactly.
        EXPECT_EQ(cat.tables[t], cat.tables[QStringLiteral("c_conformite_t1")]);
    }
    // Neither the column that patch 6 adds and patch 21 removes, nor the old lock table.
    EXPECT_EQ(cat.column(QStringLiteral("t_hist_step"), QStringLiteral("s_tp120")), nullptr);
    EXPECT_FALSE(cat.tables.contains(QStringLiteral("lock_database")));
}

TEST_F(BaseSchemaTest, CreatesTheIndexesOnTheirColumns)
{
    ASSERT_TRUE(runScript().ok());
    const Catalogue cat = readCatalogue(conn());
    struct Idx {
        const char* name;
        const char* table;
        const char* columns;
    };
    const Idx expected[] = {
        {"idx_l_agences_code_sand", "l_agences", "code_sand"},
        {"idx_l_communes_dep", "l_communes", "dep"},
        {"idx_l_communes_reg", "l_communes", "reg"},
        {"idx_l_communes_bassin", "l_communes", "bassin"},
        {"idx_l_communes_nom", "l_communes", "nom"},
        {"idx_l_deptm_d_region", "l_deptm", "d_region"},
        {"idx_l_intervenant_nom", "l_intervenant", "nom"},
        {"idx_l_intervenant_code_siret", "l_intervenant", "code_siret"},
        {"idx_l_j_param_unite_vlc_code_unite_t", "l_j_param_unite_vlc", "code_unite_t"},
        {"idx_l_param_as_frequent", "l_param_as", "frequent"},
        {"idx_l_param_as_frequentb", "l_param_as", "frequentb"},
        {"idx_l_param_as_frequentr", "l_param_as", "frequentr"},
        {"idx_l_param_as_type_param", "l_param_as", "type_param"},
        {"idx_l_param_as_famille", "l_param_as", "famille"},
        {"idx_l_param_as_substances", "l_param_as", "substances"},
        {"idx_l_type_locpt_categorie", "l_type_locpt", "categorie"},
        {"idx_l_type_locpt_file", "l_type_locpt", "file"},
        {"idx_l_type_locpt_type_ouvrage", "l_type_locpt", "type_ouvrage"},
        {"idx_t_step_sy_sandre", "t_step", "sy_sandre"},
        {"idx_t_pt_mesure_pmo_code", "t_pt_mesure", "pmo_code"},
        {"idx_t_pt_mesure_code_ouvrage_type_ouvrage_type_ouvrage_loc", "t_pt_mesure",
         "code_ouvrage,type_ouvrage,type_ouvrage_loc"},
        {"idx_t_mesures_step_code_ptm", "t_mesures_step", "code_ptm"},
        {"idx_t_mesures_step_date_mesure", "t_mesures_step", "date_mesure"},
        {"idx_t_mesures_step_code_param", "t_mesures_step", "code_param"},
        {"idx_t_mesures_step_f_analysee", "t_mesures_step", "f_analysee"},
        {"idx_t_mesures_step_finalite", "t_mesures_step", "finalite"},
        {"idx_t_commentaire_code_ouvrage_type_ouvrage_type_ouvrage_loc", "t_commentaire",
         "code_ouvrage,type_ouvrage,type_ouvrage_loc"},
        {"idx_t_connexion_code_ouvrage_amont", "t_connexion", "code_ouvrage_amont"},
        {"idx_t_connexion_type_ouvrage_aval", "t_connexion", "type_ouvrage_aval"},
        {"idx_t_dest_boues_code_connexion", "t_dest_boues", "code_connexion"},
        {"idx_p_intervenant_nom", "p_intervenant", "nom"},
        {"idx_p_intervenant_s_id", "p_intervenant", "s_id"},
        {"idx_p_intervenant_numero_org", "p_intervenant", "numero_org"},
        {"idx_p_mesures_step_code_ouvrage_type_ouvr_loc", "p_mesures_step", "code_ouvrage,type_ouvr_loc"},
        {"idx_p_commentaire_code_ouvrage_type_ouvrage_loc", "p_commentaire", "code_ouvrage,type_ouvrage_loc"},
        {"idx_p_vlc_code_ouvrage_amont_type_ouvrage_amont", "p_vlc", "code_ouvrage_amont,type_ouvrage_amont"},
    };
    // Checks the literal table itself, since a miscounted list would otherwise let the loop check
    // fewer names without notice.
    EXPECT_EQ(std::size(expected), 36u);
    // readCatalogue leaves out primary-key indexes, so the 36 are only the script's secondary
    // indexes.
    EXPECT_EQ(cat.indexes.size(), 36);
    for (const Idx& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(cat.indexes.contains(QString::fromLatin1(e.name)));
        const auto& idx = cat.indexes[QString::fromLatin1(e.name)];
        EXPECT_EQ(idx.table, QString::fromLatin1(e.table));
        // Columns are compared in key order, e.g. "code_ouvrage,type_ouvrage,type_ouvrage_loc"
        // becomes a three-item list.
        EXPECT_EQ(idx.columns, QString::fromLatin1(e.columns).split(','));
    }
    // Every secondary index must be a plain, non-unique btree.
    EXPECT_TRUE(cat.uniqueOrNonBtreeIndexes.isEmpty()) << cat.uniqueOrNonBtreeIndexes.join(',').toStdString();
}

TEST_F(BaseSchemaTest, KeysAreTheOnlyConstraints)
{
    ASSERT_TRUE(runScript().ok());
    const Catalogue cat = readCatalogue(conn());
    // otherConstraints holds every constraint whose kind is not a primary key, so an empty list
    // means no foreign, unique or check constraint exists.
    EXPECT_TRUE(cat.otherConstraints.isEmpty()) << cat.otherConstraints.join(',').toStdString();
    // 96 tables minus the two keyless ones checked below gives 94.
    EXPECT_EQ(cat.primaryKeys.size(), 94);
    for (const QString& table : cat.tables.keys()) {
        SCOPED_TRACE(table.toStdString());
        if (table == QLatin1String("t_gest_step") || table == QLatin1String("p_commentaire")) {
            EXPECT_FALSE(cat.primaryKeys.contains(table));
            continue;
        }
        ASSERT_TRUE(cat.primaryKeys.contains(table));
        // Keys are named "pk_" plus the table name, except on t_devers_j, whose key is
        // pk_t_devers.
        const QString expected = table == QLatin1String("t_devers_j") ? QStringLiteral("pk_t_devers")
                                                                       : QStringLiteral("pk_") + table;
        EXPECT_EQ(cat.primaryKeys[table].name, expected);
    }
    // A few keys with their columns, in order.
    const struct {
        const char* table;
        const char* columns;
    } keys[] = {
        {"base_statut", "id"},
        {"t_mesures_step", "code_ptm,date_mesure,finalite,code_param,f_analysee"},
        {"t_devers_j", "code_ouvr,type_ouvrage_loc,type_ouvrage,date_mesure,type_dev"},
        {"t_configuration", "code_intervenant,type_config"},
        {"l_nb_echant", "param,cap_eh_min,cap_eh_max,sensibilite"},
        {"p_vlc", "code_ouvrage_amont,code_ouvrage_aval,nature_flux,code_param,date_debut,type_ouvrage_amont,"
                  "type_ouvrage_aval,periode"},
        {"t_step", "s_id,s_type"},
        {"t_recalcul_du", "s_id"},
    };
    // The column order matters: readCatalogue lists key columns in the order of the key's
    // definition.
    for (const auto& k : keys)
        EXPECT_EQ(cat.primaryKeys[QString::fromLatin1(k.table)].columns, QString::fromLatin1(k.columns).split(','))
            << k.table;
}

TEST_F(BaseSchemaTest, CreatesTheFiveSequencesAsKeyDefaults)
{
    ASSERT_TRUE(runScript().ok());
    const Catalogue cat = readCatalogue(conn());
    // These are, in order: start 1, minimum 1, maximum 2147483647 (the 32-bit integer limit),
    // increment 1, cache 1, no cycling.
    const schematest::Sequence attributes{1, 1, 2147483647, 1, 1, false};
    const struct {
        const char* table;
        const char* column;
    } keys[] = {{"l_directives", "numero"},
                {"l_intervenant", "code_intervenant"},
                {"t_commentaire", "code_commentaire"},
                {"t_connexion", "code_connexion"},
                {"t_pt_mesure", "code_ptm"}};
    EXPECT_EQ(cat.sequences.size(), 5);
    for (const auto& k : keys) {
        // The expected name is "<table>_<column>_seq", e.g. t_pt_mesure_code_ptm_seq.
        const QString seq = QStringLiteral("%1_%2_seq").arg(QLatin1String(k.table), QLatin1String(k.column));
        SCOPED_TRACE(seq.toStdString());
        ASSERT_TRUE(cat.sequences.contains(seq));
        EXPECT_EQ(cat.sequences[seq], attributes);
        const auto* col = cat.column(QString::fromLatin1(k.table), QString::fromLatin1(k.column));
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->type, QStringLiteral("integer"));
        EXPECT_TRUE(col->notNull);
        // The default is compared as the server prints it back, naming the sequence by its
        // regclass cast.
        EXPECT_EQ(col->defaultExpr, QStringLiteral("nextval('%1'::regclass)").arg(seq));
    }
    // A row inserted without its key takes the next value.
    conn().exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE) VALUES ('P1')"));
    conn().exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE) VALUES ('P2')"));
    // On the new schema the two rows take keys 1 and 2, so the maximum is 2.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT MAX(CODE_PTM) FROM T_PT_MESURE")).toInt(), 2);
}

TEST_F(BaseSchemaTest, ColumnsHaveTheirTypesAndDefaults)
{
    ASSERT_TRUE(runScript().ok());
    const Catalogue cat = readCatalogue(conn());
    // vc.arg(10) gives "character varying(10)"; txt.arg("N") gives "'N'::character varying", the
    // forms the catalogue reports.
    const QString vc = QStringLiteral("character varying(%1)");
    const QString ts = QStringLiteral("timestamp without time zone");
    const QString txt = QStringLiteral("'%1'::character varying");
    const struct {
        QString table, column, type;
        bool notNull;
        QString def;
    } cases[] = {
        {"base_statut", "id", "smallint", true, "0"},
        {"base_statut", "base_version", vc.arg(10), false, {}},
        {"base_statut", "base_date", ts, false, {}},
        {"c_conformite_t4", "dx", "smallint", false, "0"},
        {"j_pmo_param", "etat", vc.arg(1), false, txt.arg("N")},
        {"l_ar_nat", "legis", vc.arg(1), false, txt.arg("e")},
        {"l_intervenant", "accreana", vc.arg(1), false, txt.arg("0")},
        {"l_intervenant", "commentaire", "text", false, {}},
        {"l_j_param_unite", "code_unite_s", vc.arg(5), true, txt.arg("0")},
        {"l_j_param_unite", "coef_m", "double precision", false, "1"},
        {"l_nb_echant", "sensibilite", vc.arg(1), true, txt.arg("-")},
        {"l_param_as", "statut", vc.arg(20), false, txt.arg("Validé")},
        {"l_param_as", "lib_long", vc.arg(25), false, {}},
        {"l_param_as", "frequent", vc.arg(3), false, txt.arg("Z")},
        {"l_param_as", "lq_att", "double precision", false, "0"},
        {"l_type_locpt", "type_ouvrage", "smallint", false, "3"},
        {"l_type_locpt", "file", vc.arg(1), false, {}},
        {"l_type_ouvr_vlc", "code_type_ouvrage", vc.arg(4), true, {}},
        {"l_zs", "zs_ar_p", ts, false, {}},
        {"p_intervenant", "s_id", vc.arg(12), true, txt.arg("EMT")},
        {"p_intervenant", "email", vc.arg(255), false, {}},
        {"p_mesures_step", "laboratoire", vc.arg(17), false, {}},
        {"p_vlc", "code_ouvrage_aval", vc.arg(12), true, txt.arg("000000000000")},
        {"p_do", "code_do", "integer", true, "0"},
        {"t_conf_res_a", "annee", "integer", true, {}},
        {"t_conf_res_a", "conform_g", vc.arg(1), false, {}},
        {"t_configuration", "code_intervenant", "integer", true, "0"},
        {"t_configuration", "type_config", vc.arg(1), true, txt.arg("S")},
        {"t_connexion", "type_ouvrage_aval", vc.arg(4), false, {}},
        {"t_connexion", "code_ouvrage_aval", vc.arg(12), false, txt.arg("000000000000")},
        {"t_devers_j", "type_dev", vc.arg(2), true, {}},
        {"t_gest_step", "etat", vc.arg(1), false, txt.arg("C")},
        {"t_gest_step", "cle_copie", "integer", false, {}},
        {"t_hist_step", "a_pol_p", "integer", true, "0"},
        {"t_mesures_reseau", "tps", "double precision", false, {}},
        {"t_mesures_step", "f_analysee", vc.arg(5), true, txt.arg("23")},
        {"t_mesures_step", "laboratoire", "integer", false, "0"},
        {"t_mesures_step", "qualif", vc.arg(2), false, txt.arg("4")},
        {"t_oblig_l", "etou_ex2_f", vc.arg(2), false, txt.arg("Ou")},
        {"t_pt_mesure", "pmo_type_do", vc.arg(1), false, txt.arg("U")},
        {"t_pt_mesure", "pmo_pluvio_a3", vc.arg(1), false, txt.arg("N")},
        {"t_pt_mesure", "pmo_actif", vc.arg(1), false, txt.arg("O")},
        {"t_pt_mesure", "pmo_120", vc.arg(1), false, txt.arg("N")},
        {"t_result_a", "annee", "smallint", true, "0"},
        {"t_result_j", "et_ou_1", vc.arg(2), false, txt.arg("Ou")},
        {"t_rsde_a", "annee", "integer", true, {}},
        {"t_rsde_a", "total_debit_f_e", "double precision", false, {}},
        {"t_step", "s_type", vc.arg(5), true, txt.arg("STEP")},
        {"t_step", "s_projection", vc.arg(2), false, txt.arg("05")},
        {"t_synthese_annuelle", "mesures_completes", vc.arg(3), false, txt.arg("N")},
        {"t_dest_boues", "periode", vc.arg(3), true, txt.arg("1")},
        {"t_recalcul_du", "s_id", vc.arg(12), true, {}},
        {"t_recalcul_du", "date_debut", ts, true, {}},
        {"t_recalcul_du", "calc_pt_step", vc.arg(1), true, txt.arg("N")},
        {"t_recalcul_du", "nom_poste", vc.arg(50), false, {}},
        {"t_recalcul_du", "generation", vc.arg(36), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.table + "." + c.column).toStdString());
        const auto* col = cat.column(c.table, c.column);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->type, c.type);
        EXPECT_EQ(col->notNull, c.notNull);
        EXPECT_EQ(col->defaultExpr, c.def);
    }
}

TEST_F(BaseSchemaTest, RunningTwiceLeavesTheSameEmptySchema)
{
    ASSERT_TRUE(runScript().ok());
    const Catalogue first = readCatalogue(conn());
    // These rows exist only to show that the second run drops the tables holding them.
    conn().exec(QStringLiteral("INSERT INTO L_ETOU (ETOU) VALUES ('Et')"));
    conn().exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE) VALUES ('P1')"));
    const auto second = runScript();
    EXPECT_TRUE(second.ok());
    // Dropping tables that now exist must raise no message at all.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
    const Catalogue again = readCatalogue(conn());
    EXPECT_EQ(again.tables, first.tables);
    EXPECT_EQ(again.indexes, first.indexes);
    EXPECT_EQ(again.primaryKeys, first.primaryKeys);
    EXPECT_EQ(again.sequences, first.sequences);
    // L_ETOU was dropped and recreated, so the row inserted above is gone.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_ETOU")), 0);
    // The sequence starts again at 1.
    conn().exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE) VALUES ('P1')"));
    // The sequence was recreated with its table, so the next key is 1 again, not 2.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE")).toInt(), 1);
}

TEST_F(BaseSchemaTest, AFailingStatementIsReportedAndTheScriptGoesOn)
{
    ASSERT_TRUE(runScript().ok());
    // P_DO is dropped without CASCADE: a view over it makes that drop fail.
    conn().exec(QStringLiteral("CREATE VIEW v_p_do AS SELECT * FROM p_do"));
    // Clearing the first run's messages lets the error count below compare only this run's
    // messages.
    prompts.clear();
    QStringList failed;
    schema::BaseScriptRun run;
    {
        // The scope ends at the closing brace, before any check reads prompts.
        ui::PromptsScope scope(prompts);
        run = schema::RunBaseSchemaScript(conn());
    }
    EXPECT_TRUE(run.BaseScriptError);
    ASSERT_GE(run.result.errors.size(), 1);
    // The statement may carry comment lines before the drop, hence the match on its last line
    // after a newline.
    EXPECT_TRUE(run.result.errors.first().statement.endsWith(QStringLiteral("\nDROP TABLE IF EXISTS p_do")))
        << run.result.errors.first().statement.toStdString();
    // Every failure was shown in the error box, with the server's message.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error).size(), run.result.errors.size());
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Error).first().contains(QStringLiteral("v_p_do")));
    // The statements after the failure ran: the last two tables exist, empty.
    EXPECT_EQ(run.result.executed + run.result.failed, schema::baseSchemaStatements().size());
    EXPECT_TRUE(schema::ProbeQuendalTables(conn()));
    // P_DO_AN is created after the failing drop, and it exists, empty.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("P_DO_AN")), 0);
    // Removing the view leaves the database without the dependency this test added.
    conn().exec(QStringLiteral("DROP VIEW v_p_do"));
}

TEST(BaseSchemaProbe, FindsTheSchemaOnlyWhenItsTablesExist)
{
    testsupport::TestDatabase db(QStringLiteral("qt_schema_probe"));
    auto c = db.connect();
    // A new database has none of the tables, so the probe finds nothing.
    EXPECT_FALSE(schema::ProbeQuendalTables(*c));
    // A failed probe leaves the connection usable, even inside a transaction.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    {
        // In PostgreSQL an error inside a transaction makes later statements fail until rollback,
        // so SELECT 1 succeeding here shows the probe left the transaction usable.
        db::Transaction t(*c);
        EXPECT_FALSE(schema::ProbeQuendalTables(*c));
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        t.commit();
    }
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    // Prompts are scripted here too, so the script never waits on a real dialog.
    ASSERT_TRUE(schema::RunBaseSchemaScript(*c).ok());
    EXPECT_TRUE(schema::ProbeQuendalTables(*c));
    c->exec(QStringLiteral("DROP TABLE C_CONFORMITE_T1"));
    // The loss of one table is enough for the probe to report the schema absent.
    EXPECT_FALSE(schema::ProbeQuendalTables(*c));
}

TEST(BaseSchemaOwnership, AUserWhoDoesNotOwnTheDatabaseIsToldSoAndNothingRuns)
{
    testsupport::TestDatabase db(QStringLiteral("qt_schema_owner"));
    // The process id in the role name keeps test processes that run side by side from clashing
    // over one role.
    const QString role = QStringLiteral("qt_not_owner_%1").arg(::getpid());
    {
        auto admin = db.connect();
        // This drops a role left behind by an earlier run with the same process id.
        admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    }
    {
        auto params = db.params();
        params.user = role;
        db::Connection c(params);
        c.open();
        ui::ScriptedPrompts prompts;
        ui::PromptsScope scope(prompts);
        const auto run = schema::RunBaseSchemaScript(c);
        EXPECT_TRUE(run.BaseScriptError);
        // No statement was executed or failed, so the ownership check stops the script before its
        // first statement.
        EXPECT_EQ(run.result.executed + run.result.failed, 0);
        ASSERT_EQ(prompts.messages().size(), 1);
        // The one message is a warning whose text is exactly the run's failure text.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{run.failure});
        EXPECT_TRUE(run.failure.contains(QStringLiteral("n'est pas le propriétaire de la base de données [%1]")
                                             .arg(db.name())));
        EXPECT_TRUE(run.failure.contains(role));
        EXPECT_FALSE(schema::ProbeQuendalTables(c));
    }
    // Made owner, the same user creates the schema.
    {
        auto admin = db.connect();
        // Only the database name is quoted; the role name is built from lower-case letters, digits
        // and underscores.
        admin->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(db::quoteIdentifier(db.name()), role));
    }
    {
        auto params = db.params();
        params.user = role;
        db::Connection c(params);
        c.open();
        ui::ScriptedPrompts prompts;
        ui::PromptsScope scope(prompts);
        // The same user, now owner, gets a clean run and a schema the probe finds.
        EXPECT_TRUE(schema::RunBaseSchemaScript(c).ok());
        EXPECT_TRUE(schema::ProbeQuendalTables(c));
    }
    auto admin = db.connect();
    // Ownership goes back first, then REASSIGN OWNED moves the tables the role created; PostgreSQL
    // refuses to drop a role that still owns objects.
    admin->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO postgres").arg(db::quoteIdentifier(db.name())));
    admin->exec(QStringLiteral("REASSIGN OWNED BY %1 TO postgres").arg(role));
    admin->exec(QStringLiteral("DROP ROLE %1").arg(role));
}

} // namespace
