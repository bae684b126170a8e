// The plant's description read and written by its card, over PostgreSQL.

#include "plant/core/PlantGeneral.h"
#include "plant/tests/PlantDbTest.h"

#include "platform/db/Error.h"
#include "shell/core/Services.h"

#include <QDir>
#include <QFile>

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

namespace {

// Fixture for the plant card's data functions. It fills the look-up lists the card reads (natures,
// calculation types, discharge types, one commune, two organisations) and loads the card's lists
// from them once per test.
class PlantGeneralTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        // The base setup empties the tables first, so the inserts below start from nothing and
        // their codes cannot collide with rows left by another test.
        PlantDbTest::SetUp();
        exec(QStringLiteral(R"SQL(
INSERT INTO L_NATURE_STEP (TYPE_NATURE, LIBELLE) VALUES ('1', 'Nature 1'), ('2', 'Nature 2');
INSERT INTO L_TYPE_CONF (CODE, LIBELLE) VALUES ('F', 'Flux'), ('V', 'Volume');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('0', 'Non défini'), ('2', 'Eau douce');
INSERT INTO L_COMMUNES (NUMERO, NOMMIN, DEP) VALUES ('33063', 'BORDEAUX', '33');
INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (0, 'Réservé'), (5, 'Laboratoire');
)SQL"));
        // Loaded after the inserts, so each list holds exactly the rows above. Every test passes
        // these lists to loadPlantGeneral, which resolves list codes against them.
        lists = loadCardLists(c());
    }

    // The plant's whole T_STEP row, compared column by column before and after a save.
    QMap<QString, QString> plantRow(const QString& id)
    {
        return row(QStringLiteral("SELECT * FROM T_STEP WHERE S_ID = :S"), {{QStringLiteral("S"), id}});
    }
    // The T_REJET row of the same plant id, which savePlantGeneral writes together with the plant.
    QMap<QString, QString> dischargeRow(const QString& id)
    {
        return row(QStringLiteral("SELECT * FROM T_REJET WHERE S_ID = :S"), {{QStringLiteral("S"), id}});
    }

    CardLists lists;
};

} // namespace

TEST_F(PlantGeneralTest, ListsFollowTheirOrder)
{
    // Natures come out in code order, but the calculation types come out Volume before Flux, the
    // reverse of their insertion order, with codes and labels kept in step.
    EXPECT_EQ(lists.nature.codes, (QStringList{"1", "2"}));
    EXPECT_EQ(lists.typeCalcul.labels, (QStringList{"Volume", "Flux"}));
    EXPECT_EQ(lists.typeCalcul.codes, (QStringList{"V", "F"}));
    EXPECT_EQ(lists.typeRejet.codes, (QStringList{"0", "2"}));
    // resolve keeps a code the list knows and falls back to the list's first code otherwise, so
    // "9" gives "1". A default-built list has no first code and resolves to an empty string.
    EXPECT_EQ(lists.nature.resolve(QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_EQ(lists.nature.resolve(QStringLiteral("9")), QStringLiteral("1"));
    EXPECT_EQ(CodedList{}.resolve(QStringLiteral("9")), QString());
}

// Opening and closing a card without a change writes back every column as
// it was, but for the normalised ones.
TEST_F(PlantGeneralTest, RoundTripOfEveryColumn)
{
    // FULL sets every column the card edits, including a multi-line comment and two history years.
    // EMPTY is inserted bare, and the UPDATEs then set its columns to NULL, undoing any column
    // defaults so the NULL paths are really exercised.
    exec(QStringLiteral(R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_X, S_Y, S_DATE_M_E_S, S_DATE_M_H_S, S_COMMENTAIRE, S_LIEU_DIT,
  S_CODE_INTERVENANT_MO, S_CODE_INTERVENANT_EX, S_CAP_EH, S_NATURE, S_CODE_INSTRUCT, S_NOM_AGGLO, S_CODE_AGENCE,
  S_CODE_SATESE, S_CODE_AGGLO, S_CODE_LABO, S_CODE_LABO2, SY_LIBELLE, SY_SANDRE, S_CALC_CONF, S_CALC_VAL, S_A2,
  S_CODE_PRELEV, S_PLAN)
VALUES ('FULL', 'Louis Fargue', '33063', 417000, 6420000, '1998-03-01', '2030-12-31', 'ligne 1
ligne 2', 'Le Lac', 0, 5, 100, '2', NULL, 'Bordeaux Métropole', 0, 5, 'AGG1', 5, NULL, '', 'SY1', 'F', 'O', 'O',
  5, 'plan');
INSERT INTO T_REJET (S_ID, R_NOM, R_X, R_Y, R_PROJ, R_1500, R_TYPE, R_CPRM, R_NZHYD, ZS_ID, CLASSE, FLUX)
VALUES ('FULL', NULL, 417500, NULL, '05', 'O', '2', '', 'La Garonne', 'Z1', 3, 1234.5);
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, S_CAP_EH) VALUES ('FULL', 2023, 2000), ('FULL', 2024, 3000);
INSERT INTO T_STEP (S_ID) VALUES ('EMPTY');
INSERT INTO T_REJET (S_ID) VALUES ('EMPTY');
UPDATE T_STEP SET S_CODE_INTERVENANT_MO = NULL, S_CODE_INSTRUCT = NULL, S_CODE_AGENCE = NULL, S_CODE_SATESE = NULL,
  S_CODE_LABO = NULL, S_CODE_LABO2 = NULL, S_NATURE = NULL, S_CAP_EH = NULL WHERE S_ID = 'EMPTY';
UPDATE T_REJET SET R_1500 = NULL WHERE S_ID = 'EMPTY';
)SQL"));
    // Snapshots are taken through the same row() reader as the after-save rows, so both sides
    // render values identically.
    const auto fullBefore = plantRow(QStringLiteral("FULL"));
    const auto fullDischargeBefore = dischargeRow(QStringLiteral("FULL"));

    // The last argument false leaves the optional laboratory columns out; this table does not have
    // them here.
    PlantGeneral full = loadPlantGeneral(c(), QStringLiteral("FULL"), lists, false);
    EXPECT_TRUE(full.plantFound);
    EXPECT_EQ(full.communeName, QStringLiteral("BORDEAUX"));
    // Code 0 is a real organisation ("Réservé"), distinct from -1, which marks a role whose code
    // the row leaves NULL.
    EXPECT_EQ(full.codes[RoleOwner], 0);
    EXPECT_EQ(full.names[RoleOwner], QStringLiteral("Réservé"));
    EXPECT_EQ(full.codes[RoleService], -1);
    EXPECT_EQ(full.names[RoleOperator], QStringLiteral("Laboratoire"));
    EXPECT_EQ(full.S_DATE_M_E_S, QDate(1998, 3, 1));
    EXPECT_EQ(full.FLUX, 1234.5);
    EXPECT_EQ(full.CLASSE, 3);
    // Saved for 2023, the year with a T_HIST_STEP row giving capacity 2000, which replaces the 100
    // stored in T_STEP.
    savePlantGeneral(c(), full, false, 2023);

    auto fullAfter = plantRow(QStringLiteral("FULL"));
    auto fullDischargeAfter = dischargeRow(QStringLiteral("FULL"));
    // The capacity is the current year's; the projection is never kept.
    EXPECT_EQ(fullAfter.take(QStringLiteral("S_CAP_EH")), QStringLiteral("2000"));
    EXPECT_EQ(fullDischargeAfter.take(QStringLiteral("R_PROJ")), QStringLiteral("∅"));
    // Every other column must come back identical, so only the two columns the save changes on
    // purpose are dropped from the expected maps.
    auto expectedFull = fullBefore;
    expectedFull.remove(QStringLiteral("S_CAP_EH"));
    auto expectedDischarge = fullDischargeBefore;
    expectedDischarge.remove(QStringLiteral("R_PROJ"));
    EXPECT_EQ(fullAfter, expectedFull);
    EXPECT_EQ(fullDischargeAfter, expectedDischarge);

    // Without a row for the year, the latest year's capacity.
    savePlantGeneral(c(), full, false, 2030);
    // 2030 has no history row, so the latest year, 2024, supplies its capacity of 3000.
    EXPECT_EQ(plantRow(QStringLiteral("FULL")).value(QStringLiteral("S_CAP_EH")), QStringLiteral("3000"));

    // An empty plant: NULL stays NULL, -1 is NULL, flags and lists take
    // their first value, the unknown commune reads "Inconnue" and is saved
    // "00000".
    PlantGeneral empty = loadPlantGeneral(c(), QStringLiteral("EMPTY"), lists, false);
    EXPECT_EQ(empty.S_C_INSEE, QStringLiteral("00000"));
    EXPECT_EQ(empty.communeName, QStringLiteral("Inconnue"));
    // EMPTY has no organisation codes left, so every role, the optional ones included, reads -1.
    for (int role = 0; role < RoleCount; ++role)
        EXPECT_EQ(empty.codes[role], -1) << role;
    // EMPTY has no history row for 2023, so its capacity stays NULL, as the column list below
    // expects.
    savePlantGeneral(c(), empty, false, 2023);
    const auto e = plantRow(QStringLiteral("EMPTY"));
    for (const char* column : {"S_NOM", "S_X", "S_Y", "S_DATE_M_E_S", "S_DATE_M_H_S", "S_COMMENTAIRE", "S_LIEU_DIT",
                               "S_CODE_INTERVENANT_MO", "S_CODE_INTERVENANT_EX", "S_CODE_INSTRUCT", "S_NOM_AGGLO",
                               "S_CODE_AGENCE", "S_CODE_SATESE", "S_CODE_AGGLO", "S_CODE_LABO", "S_CODE_LABO2",
                               "SY_LIBELLE", "SY_SANDRE", "S_CODE_PRELEV", "S_CAP_EH"})
        EXPECT_EQ(e.value(QString::fromLatin1(column)), QStringLiteral("∅")) << column;
    EXPECT_EQ(e.value("S_C_INSEE"), QStringLiteral("00000"));
    // List columns take the first code of their list: nature "1", and calculation type "V" because
    // Volume lists first. The two flags are written "N".
    EXPECT_EQ(e.value("S_NATURE"), QStringLiteral("1"));
    EXPECT_EQ(e.value("S_CALC_CONF"), QStringLiteral("V"));
    EXPECT_EQ(e.value("S_CALC_VAL"), QStringLiteral("N"));
    EXPECT_EQ(e.value("S_A2"), QStringLiteral("N"));
    const auto r = dischargeRow(QStringLiteral("EMPTY"));
    for (const char* column : {"R_NOM", "R_X", "R_Y", "R_PROJ", "R_CPRM", "R_NZHYD", "ZS_ID", "FLUX"})
        EXPECT_EQ(r.value(QString::fromLatin1(column)), QStringLiteral("∅")) << column;
    // The discharge's NULL flag is written "N", its type takes the first discharge type "0", and
    // its class becomes 0.
    EXPECT_EQ(r.value("R_1500"), QStringLiteral("N"));
    EXPECT_EQ(r.value("R_TYPE"), QStringLiteral("0"));
    EXPECT_EQ(r.value("CLASSE"), QStringLiteral("0"));
}

TEST_F(PlantGeneralTest, EditsAreWrittenAndEmptiedFieldsBecomeNull)
{
    // Starting values that each edit below must overwrite or clear.
    exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_X, S_DATE_M_E_S, S_CODE_LABO) VALUES"
                        " ('P', 'Ancien', '33063', 10, '2001-01-01', 5);"
                        "INSERT INTO T_REJET (S_ID, FLUX, R_X) VALUES ('P', 3, 4)"));
    PlantGeneral g = loadPlantGeneral(c(), QStringLiteral("P"), lists, false);
    // 60 characters is the full width of S_NOM, checked in the next test, so the name must be
    // written whole.
    g.S_NOM = QString(60, QLatin1Char('N'));
    g.S_X.reset();
    g.S_DATE_M_E_S.reset();
    g.S_DATE_M_H_S = QDate(2040, 6, 30);
    // -1 is written as NULL, while 0 is written as a real organisation code.
    g.codes[RoleLabo] = -1;
    g.codes[RoleSampler] = 0;
    g.FLUX.reset();
    // Zero is a value, not an absence: R_X reads back "0", while the reset FLUX reads NULL.
    g.R_X = 0.0;
    g.S_NATURE = QStringLiteral("2");
    // An emptied list code is written as NULL rather than resolved to the list's first code.
    g.S_CALC_CONF.clear();
    // The boolean is stored as "O".
    g.R_1500 = true;
    g.CLASSE = 5;
    savePlantGeneral(c(), g, false, 2024);
    const auto p = plantRow(QStringLiteral("P"));
    EXPECT_EQ(p.value("S_NOM"), QString(60, QLatin1Char('N')));
    EXPECT_EQ(p.value("S_X"), QStringLiteral("∅"));
    EXPECT_EQ(p.value("S_DATE_M_E_S"), QStringLiteral("∅"));
    // Only the date part is compared, because the column's text may carry a time after it.
    EXPECT_TRUE(p.value("S_DATE_M_H_S").startsWith(QStringLiteral("2040-06-30"))) << p.value("S_DATE_M_H_S").toStdString();
    EXPECT_EQ(p.value("S_CODE_LABO"), QStringLiteral("∅"));
    EXPECT_EQ(p.value("S_CODE_PRELEV"), QStringLiteral("0"));
    EXPECT_EQ(p.value("S_NATURE"), QStringLiteral("2"));
    EXPECT_EQ(p.value("S_CALC_CONF"), QStringLiteral("∅"));
    const auto r = dischargeRow(QStringLiteral("P"));
    EXPECT_EQ(r.value("FLUX"), QStringLiteral("∅"));
    EXPECT_EQ(r.value("R_X"), QStringLiteral("0"));
    EXPECT_EQ(r.value("R_1500"), QStringLiteral("O"));
    EXPECT_EQ(r.value("CLASSE"), QStringLiteral("5"));
}

// The plant and its discharge are written together or not at all.
TEST_F(PlantGeneralTest, AFailedDischargeLeavesThePlantAsItWas)
{
    exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('P', 'Ancien');"
                        "INSERT INTO T_REJET (S_ID) VALUES ('P')"));
    PlantGeneral g = loadPlantGeneral(c(), QStringLiteral("P"), lists, false);
    g.S_NOM = QStringLiteral("Nouveau");
    // The failure comes out as db::DbError and leaves no transaction open, and the plant's new
    // name is not kept either.
    g.R_NOM = QString(31, QLatin1Char('r')); // longer than its column
    EXPECT_THROW(savePlantGeneral(c(), g, false, 2024), db::DbError);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(plantRow(QStringLiteral("P")).value("S_NOM"), QStringLiteral("Ancien"));
    // These are the widths the edits rely on: 30 for R_NOM and 60 for S_NOM. The lower-case name
    // shows that columnLength finds a column in either case.
    EXPECT_EQ(columnLength(QStringLiteral("R_NOM")), 30);
    EXPECT_EQ(columnLength(QStringLiteral("s_nom")), 60);
}

TEST_F(PlantGeneralTest, OptionalLaboratoriesAreProbedInTheCatalogue)
{
    exec(QStringLiteral("INSERT INTO T_STEP (S_ID) VALUES ('P'); INSERT INTO T_REJET (S_ID) VALUES ('P')"));
    // Without the two columns the probe answers no, and a save with false completes without
    // touching them.
    EXPECT_FALSE(hasOptionalLaboratories(c()));
    PlantGeneral without = loadPlantGeneral(c(), QStringLiteral("P"), lists, false);
    EXPECT_NO_THROW(savePlantGeneral(c(), without, false, 2024));
    EXPECT_FALSE(c().inTransaction());

    // The columns are added for this test only and dropped at its end, since the TRUNCATE in setup
    // would not remove them.
    c().exec(QStringLiteral("ALTER TABLE T_STEP ADD COLUMN S_CODE_LABO3 integer, ADD COLUMN S_CODE_LABO4 integer"));
    EXPECT_TRUE(hasOptionalLaboratories(c()));
    c().exec(QStringLiteral("UPDATE T_STEP SET S_CODE_LABO3 = 5, S_CODE_LABO4 = NULL"));
    // true makes the load read the two extra laboratory codes: 5 resolves to its organisation
    // name, and NULL reads -1.
    PlantGeneral with = loadPlantGeneral(c(), QStringLiteral("P"), lists, true);
    EXPECT_EQ(with.codes[RoleLabo3], 5);
    EXPECT_EQ(with.names[RoleLabo3], QStringLiteral("Laboratoire"));
    EXPECT_EQ(with.codes[RoleLabo4], -1);
    // 0 is written as a code, so the row reads back "5|0"; rows() joins a row's columns with "|".
    with.codes[RoleLabo4] = 0;
    savePlantGeneral(c(), with, true, 2024);
    EXPECT_EQ(rows(QStringLiteral("SELECT S_CODE_LABO3, S_CODE_LABO4 FROM T_STEP")), QStringList{"5|0"});
    c().exec(QStringLiteral("ALTER TABLE T_STEP DROP COLUMN S_CODE_LABO3, DROP COLUMN S_CODE_LABO4"));
}

// Every value is bound: a code made of SQL touches its own plant only.
TEST_F(PlantGeneralTest, ACodeThatLooksLikeSqlIsOnlyACode)
{
    // Quoted text that would match every row if it were spliced into a WHERE clause instead of
    // bound.
    const QString code = QStringLiteral("x' OR 'a'='a");
    exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('OTHER', 'Autre');"
                        "INSERT INTO T_REJET (S_ID, R_NOM) VALUES ('OTHER', 'Autre');"));
    // Inserted through bound parameters, so the odd code is stored literally as the plant's id,
    // along with its discharge and one history year.
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES (:S, 'Piège')"), {{QStringLiteral("S"), code}});
    c().exec(QStringLiteral("INSERT INTO T_REJET (S_ID) VALUES (:S)"), {{QStringLiteral("S"), code}});
    c().exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES (:S, 2020)"),
             {{QStringLiteral("S"), code}});
    PlantGeneral g = loadPlantGeneral(c(), code, lists, false);
    EXPECT_EQ(g.S_NOM, QStringLiteral("Piège"));
    g.S_NOM = QStringLiteral("Changé");
    g.R_NOM = QStringLiteral("Changé");
    savePlantGeneral(c(), g, false, 2024);
    // Only the odd plant is renamed; OTHER keeps both its plant name and its discharge name.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_NOM FROM T_STEP ORDER BY S_ID")),
              (QStringList{"OTHER|Autre", code + "|Changé"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT R_NOM FROM T_REJET WHERE S_ID = 'OTHER'")), QStringList{"Autre"});
    // The year list also binds the code: the odd plant sees its single 2020 history year, and
    // OTHER sees none.
    EXPECT_EQ(plantYears(c(), code, true), (QStringList{"Toutes", "2020"}));
    EXPECT_EQ(plantYears(c(), QStringLiteral("OTHER"), true), QStringList{"Toutes"});
}

TEST_F(PlantGeneralTest, YearListOfEachEdition)
{
    // P has results in 2022 (1313, on the obligation list) and 2017 (9000, on neither list), an
    // obligation in 2021, and history rows in 2019 and 2021. It also has measures on its plant
    // point in 2024 (finality 9) and 2025 (finality 1), plus one in 2026 on a collection point.
    // Q's 2010 result belongs to another plant.
    exec(QStringLiteral(R"SQL(
INSERT INTO L_PARAM_AS (CODE, LISTE_OBLIG, LISTE_EU) VALUES ('1313', 'O', 'N'), ('1305', 'N', 'O'), ('9000', 'N', 'N');
INSERT INTO T_RESULT_A (CODE_OUVR, ANNEE, CODE_PARAM) VALUES ('P', 2022, '1313'), ('P', 2017, '9000'), ('Q', 2010, '1313');
INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P', '1313', 2021);
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES ('P', 2019), ('P', 2021);
INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC) VALUES (1, 'P', 'STEP', '3'),
  (2, 'P', 'COLL', '2');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, FINALITE) VALUES (1, '2024-05-02', '1313', '9'),
  (1, '2025-05-02', '1313', '1'), (2, '2026-05-02', '1313', '9');
)SQL"));
    // With true the list is newest first: 2022, 2021, 2019. The 2017 result of parameter 9000 and
    // all the measure years are left out.
    EXPECT_EQ(plantYears(c(), QStringLiteral("P"), true), (QStringList{"Toutes", "2022", "2021", "2019"}));
    // With false, the 2024 measure on the plant point with finality 9 joins the list. The 2025 and
    // 2026 measures still do not, and neither does 2017.
    EXPECT_EQ(plantYears(c(), QStringLiteral("P"), false), (QStringList{"Toutes", "2024", "2022", "2021", "2019"}));
    // "Toutes" heads the list even for a plant with nothing.
    EXPECT_EQ(plantYears(c(), QStringLiteral("NONE"), false), QStringList{"Toutes"});

    // A plant with no years at all has no range.
    EXPECT_FALSE(plantYearRange(c(), QStringLiteral("NONE")));
    // The range runs from 2019 to 2023: the T_OBLIG_E_M row raises its upper end past every listed
    // year, and the 2017 result does not lower its start.
    c().exec(QStringLiteral("INSERT INTO T_OBLIG_E_M (CODE_STEP, ANNEE_VALIDITE) VALUES ('P', 2023)"));
    const auto range = plantYearRange(c(), QStringLiteral("P"));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 2019);
    EXPECT_EQ(range->second, 2023);
}

TEST_F(PlantGeneralTest, ZoneAndNames)
{
    exec(QStringLiteral("INSERT INTO L_ZS (ZS_ID, ZS_NOM_C, ZS_NOM_L, ZS_AR_N, ZS_CRITERES) VALUES"
                        " ('Z1', 'Garonne', 'Bassin de la Garonne', '2006-08-23', 'N et P'), ('Z2', NULL, 'x', NULL, NULL)"));
    // Z1 stores only the N date, so dateP stays empty even though its criteria mention P.
    const ZoneInfo z = readZone(c(), QStringLiteral("Z1"));
    EXPECT_EQ(z.caption, QStringLiteral("Garonne"));
    EXPECT_EQ(z.dateN, QDate(2006, 8, 23));
    EXPECT_FALSE(z.dateP);
    // A zone without a short name and an absent zone both read "Hors Zone Sensible"; the absent
    // one also has an empty long name.
    EXPECT_EQ(readZone(c(), QStringLiteral("Z2")).caption, QStringLiteral("Hors Zone Sensible"));
    const ZoneInfo missing = readZone(c(), QStringLiteral("ABSENT"));
    EXPECT_EQ(missing.caption, QStringLiteral("Hors Zone Sensible"));
    EXPECT_TRUE(missing.longName.isEmpty());
    EXPECT_EQ(communeName(c(), QStringLiteral("33063")), QStringLiteral("BORDEAUX"));
    // An unknown commune gives no name at all, and the -1 organisation gives an empty string.
    EXPECT_FALSE(communeName(c(), QStringLiteral("99999")));
    EXPECT_EQ(organisationName(c(), -1), QString());
}

// The marker of the plant's name stays inside the plant's folder, which stays
// inside the reports folder.
TEST_F(PlantGeneralTest, MarkerFileInThePlantsFolder)
{
    const QString folder = GetEtatPath() + QStringLiteral("P1");
    QDir().mkpath(folder);
    QFile old(folder + QStringLiteral("/$NOM-ANCIEN"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // The old marker is write-protected, yet the write must still replace it.
    QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner); // write-protected
    QFile keep(folder + QStringLiteral("/rapport.odt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    // false means no warning. The old $NOM- marker is replaced, the other file stays, and the name
    // is upper-cased with "/" and ":" turned into "_".
    EXPECT_FALSE(writePlantMarker(QStringLiteral("P1"), QStringLiteral("Clos/de:Hilde..")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"$NOM-CLOS_DE_HILDE..", "rapport.odt"}));
    // Only the folder is guarded: ".." stays as it is inside the file name.
    EXPECT_EQ(markerFileName(QStringLiteral("..")), QStringLiteral("$NOM-.."));

    // A code that cannot name a folder, or a folder that cannot be written:
    // a warning, nothing written elsewhere.
    EXPECT_TRUE(writePlantMarker(QStringLiteral(".."), QStringLiteral("Nom")));
    const QString locked = GetEtatPath() + QStringLiteral("LOCKED");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(locked).isWritable()) { // not when the tests run as root
        const auto warning = writePlantMarker(QStringLiteral("LOCKED"), QStringLiteral("Nom"));
        ASSERT_TRUE(warning);
        EXPECT_TRUE(warning->contains(locked)) << warning->toStdString();
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Neither refused write left a file directly in the reports folder.
    EXPECT_EQ(QDir(GetEtatPath()).entryList(QDir::Files), QStringList{});
}
