#include "DumpTestSupport.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/RecordingPatchLog.h"

#include "platform/db/Script.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/core/Dump.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/VersionChain.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::dumptest;

namespace {

const QString kReferenceDir = QStringLiteral(QUENDAL_REFERENCE_DIR);

// The reference dump as the lists and the version patches give it: the
// lists loaded into a database made by the base schema script at version 1,
// then patches 2 to 26, then a backup with rows in key order.
QByteArray buildReferenceDump()
{
    schematest::SchemaDatabase database;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    db::ScriptRunner runner(database.conn());
    QStringList errors;
    runner.setErrorHandler([&](const db::ScriptError& e) {
        errors.append(e.statement + QStringLiteral(" -> ") + e.message);
        return db::ScriptAction::Continue;
    });
    runner.run(QString::fromUtf8(readFile(kReferenceDir + QStringLiteral("/lists.sql"))));
    EXPECT_EQ(errors, QStringList());

    schema::RecordingPatchLog log;
    schema::PatchContext context(database.conn(), log);
    EXPECT_TRUE(context.InsertVersionRow(1, QStringLiteral("1.0.0"), QDate(2021, 3, 31)));
    schema::VersionChain chain(database.conn());
    EXPECT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    db::PostgresDump dump(database.conn());
    dump.setOrderRows(true);
    dump.backup(buffer);
    return bytes;
}

QString firstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1:\n  shipped: %2\n  built:   %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(la.value(i)), QString::fromUtf8(lb.value(i)));
    return {};
}

} // namespace

TEST(StarterReference, TheShippedDumpIsTheOneTheListsAndThePatchesGive)
{
    const QByteArray built = buildReferenceDump();
    const QString shipped = kReferenceDir + QStringLiteral("/reference.sql");
    const bool update = qEnvironmentVariableIsSet("QUENDAL_UPDATE_REFERENCE");
    if (update)
        writeFile(shipped, built);
    const QByteArray onDisk = readFile(shipped);
    EXPECT_TRUE(onDisk == built) << "reference.sql is out of date (run the test with QUENDAL_UPDATE_REFERENCE=1); "
                                 << firstDifference(onDisk, built).toStdString();
    // The program carries the file as it stands in the repository (once
    // built again after an update).
    if (!update) {
        EXPECT_TRUE(readFile(starterReferencePath()) == onDisk);
    }
    EXPECT_EQ(scanDumpVersion(shipped), schema::kCurrentVersion);
}

namespace {

class StarterReferenceTest : public ::testing::Test {
protected:

    // Loads the reference into the database and points the data module at it.
    void load(const db::ConnectionParams& params)
    {
        module.connect(params);
        LoadStarterReference(module.Connection);
    }
    db::Connection& conn() { return module.Connection; }

    testsupport::ConnectedModule module;
};

} // namespace

TEST_F(StarterReferenceTest, LoadsIntoAnEmptyDatabaseAtTheCurrentVersion)
{
    testsupport::TestDatabase database(QStringLiteral("qt_reference_empty"));
    load(database.params());
    EXPECT_EQ(schema::VersionChain::readVersion(conn()), 26);
    EXPECT_TRUE(schema::ProbeQuendalTables(conn()));
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("BASE_STATUT")), 26);

    // The lookups of the program find the rows.
    EXPECT_EQ(GetUnite(QStringLiteral("1313"), QStringLiteral("CODE_UNITE_T"), QStringLiteral("L")), QStringLiteral("mg/L"));
    EXPECT_EQ(GetUnite(QStringLiteral("1313"), QStringLiteral("CODE_UNITE_TB"), QStringLiteral("C")), QStringLiteral("129"));
    EXPECT_EQ(GetUnite(QStringLiteral("5296"), QStringLiteral("CODE_UNITE_S"), QStringLiteral("L")), QStringLiteral("µg/L"));
    EXPECT_EQ(GetUniteFlux(GetUnite(QStringLiteral("1350"), QStringLiteral("CODE_UNITE_T"), QStringLiteral("L"))),
              QStringLiteral("Kg/j"));
    EXPECT_EQ(GetSupport(QStringLiteral("A3")), QStringLiteral("3"));
    EXPECT_EQ(GetFractionAnalyse(QStringLiteral("A4")), QStringLiteral("23"));
    EXPECT_EQ(GetFractionAnalyse(QStringLiteral("A8")), QStringLiteral("23")); // from version 12
    EXPECT_EQ(GetInSitu(QStringLiteral("1313")), QStringLiteral("2"));
    EXPECT_EQ(GetInSitu(QStringLiteral("1552")), QStringLiteral("1"));
    EXPECT_EQ(GetDep(QStringLiteral("75056")), QStringLiteral("75"));

    // The commune picker's join finds every commune.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_COMMUNES A,L_DEPTM B,L_REGIONS C,L_AGENCES D "
                                           "WHERE (A.DEP = B.D_ID) AND (A.REG = C.R_ID) AND (A.BASSIN = D.AG_ID) "
                                           "AND (A.NUMERO <> '00000')")),
              QVariant(qint64(schematest::rowCount(conn(), QStringLiteral("L_COMMUNES")))));
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_AGENCES")), 6);
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_DEPTM")), 101);
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_REGIONS")), 18);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_DEPTM WHERE D_REGION NOT IN (SELECT R_ID FROM L_REGIONS)")),
              QVariant(qint64(0)));
    EXPECT_EQ(nextValue(conn(), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 1);
}

TEST_F(StarterReferenceTest, ReplacesADatabaseJustMadeByTheBaseSchemaScript)
{
    schematest::SchemaDatabase database;
    EXPECT_EQ(database.conn()
                  .scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                         "WHERE table_name = 'l_param_as' AND column_name = 'lib_long'"))
                  .toInt(),
              25);
    load(testsupport::clusterParams(database.name()));
    EXPECT_EQ(schema::VersionChain::readVersion(conn()), 26);
    // The schema is the one of version 26, as the patches leave it.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                           "WHERE table_name = 'l_param_as' AND column_name = 'lib_long'"))
                  .toInt(),
              255);
    schema::RecordingPatchLog log;
    schema::VersionChain chain(conn());
    EXPECT_TRUE(chain.run(log)); // nothing left to run
    EXPECT_EQ(log.lines, QStringList{schema::chainSuccessText()});
}
