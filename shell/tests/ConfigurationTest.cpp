/*
 * Tests the configuration functions that store the program's own organisation with its signature
 * and the default laboratory, read an organisation's address, and give one laboratory to every
 * plant. Each test starts from tables the fixture builds, with two organisations and two plants,
 * and then connects the module so the functions under test use that database. The tests check
 * three things: saving again replaces a row rather than adding one, an unknown code reads as
 * empty, and a refused write throws db::DbError, keeps the former rows and leaves no transaction
 * open.
 */
#include "shell/core/Configuration.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/testsupport/ConnectedModule.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/TestDatabase.h"

#include <gtest/gtest.h>

using namespace quendal;

namespace {

class ConfigurationTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Dropping first lets each test build the tables afresh, whatever an earlier run left
        // behind.
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_configuration, l_intervenant, t_step"));
        // The key pairs the organisation code with the kind of row, so rows of different kinds
        // coexist; the first test expects exactly two rows once one of each kind is saved.
        conn().exec(QStringLiteral(
            "CREATE TABLE t_configuration (code_intervenant integer NOT NULL DEFAULT 0, signature text,"
            " type_config varchar(1) NOT NULL DEFAULT 'S', PRIMARY KEY (code_intervenant, type_config))"));
        conn().exec(QStringLiteral(
            "CREATE TABLE l_intervenant (code_intervenant integer NOT NULL PRIMARY KEY, nom varchar(115),"
            " boite_l_p varchar(35), immeuble varchar(35), rue varchar(35), lieu_dit varchar(35),"
            " code_postal varchar(9), ville varchar(35))"));
        conn().exec(QStringLiteral("CREATE TABLE t_step (s_id varchar(12) PRIMARY KEY, s_code_labo integer)"));
        // Doubled quotes carry the apostrophes; organisation 7 has a full address, while 8 has
        // only a postcode and a town.
        conn().exec(QStringLiteral(
            "INSERT INTO l_intervenant VALUES (7, 'Syndicat d''assainissement', 'BP 12', NULL, '1 rue de l''Église',"
            " NULL, '33000', 'Bordeaux'), (8, 'Laboratoire départemental', NULL, NULL, NULL, NULL, '33700', 'Mérignac')"));
        // Plant 'B' has no laboratory, so giving one to every plant must also fill a NULL.
        conn().exec(QStringLiteral("INSERT INTO t_step VALUES ('A', 1), ('B', NULL)"));
        // Connecting after the tables exist means the functions under test see them through the
        // module's connection.
        module.connect(database().params());
    }
    void TearDown() override
    {
        DatabaseTest::TearDown();
    }
    testsupport::ConnectedModule module;
};

} // namespace

TEST_F(ConfigurationTest, OneRowOfEachKind)
{
    // Before any save, both reads give an empty result rather than a default.
    EXPECT_FALSE(readOwnOrganisation());
    EXPECT_FALSE(readDefaultLaboratory());
    // The second save for the same code must replace the first signature; the count below proves
    // no second row was added.
    saveOwnOrganisation(7, QStringLiteral("Le président | signé"));
    saveOwnOrganisation(7, QStringLiteral("Le président"));
    saveDefaultLaboratory(8);
    const auto own = readOwnOrganisation();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->code, 7);
    EXPECT_EQ(own->signature, QStringLiteral("Le président"));
    EXPECT_EQ(readDefaultLaboratory(), 8);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_configuration")).toInt(), 2);

    const auto org = readOrganisation(7);
    ASSERT_TRUE(org);
    EXPECT_EQ(org->nom, QStringLiteral("Syndicat d'assainissement"));
    EXPECT_EQ(org->rue, QStringLiteral("1 rue de l'Église"));
    // A code with no row in l_intervenant reads as empty.
    EXPECT_FALSE(readOrganisation(99));
}

TEST_F(ConfigurationTest, AFailedSaveLeavesTheFormerRow)
{
    saveOwnOrganisation(7, QStringLiteral("Signature d'origine"));
    // The constraint makes the database itself refuse the next save.
    conn().exec(QStringLiteral("ALTER TABLE t_configuration ADD CONSTRAINT refus CHECK (code_intervenant <> 666)"));
    EXPECT_THROW(saveOwnOrganisation(666, QStringLiteral("nouvelle")), db::DbError);
    // The row for 7 survives the refused save of 666, so whatever the save changes is undone
    // together.
    const auto own = readOwnOrganisation();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->code, 7);
    EXPECT_EQ(own->signature, QStringLiteral("Signature d'origine"));
    // The exception must not leave the module's connection inside an open transaction.
    EXPECT_FALSE(module.Connection.inTransaction());
}

TEST_F(ConfigurationTest, LaboratoryForEveryPlant)
{
    saveDefaultLaboratory(8);
    applyLaboratoryToEveryPlant(8);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_step WHERE s_code_labo = 8")).toInt(), 2);

    // A plant that refuses: no plant changes, and the caller learns why.
    conn().exec(QStringLiteral("ALTER TABLE t_step ADD CONSTRAINT refus CHECK (s_id <> 'B' OR s_code_labo <> 9)"));
    EXPECT_THROW(applyLaboratoryToEveryPlant(9), db::DbError);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_step WHERE s_code_labo = 8")).toInt(), 2);
    EXPECT_FALSE(module.Connection.inTransaction());
    // Without the table the call throws instead of doing nothing.
    conn().exec(QStringLiteral("DROP TABLE t_step"));
    EXPECT_THROW(applyLaboratoryToEveryPlant(8), db::DbError);
}
