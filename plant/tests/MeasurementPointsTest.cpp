// The points tab's rules and database work: the list, deletion with its
// cascade, duplication, renumbering and the check.

#include "plant/core/CardState.h"
#include "plant/core/MeasurementPoints.h"
#include "plant/core/ParameterSelection.h"
#include "plant/tests/PlantDbTest.h"
#include "plant/testsupport/QuietCardHost.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

// --- pure rules ------------------------------------------------------------

TEST(PointTokenTest, AFormulaCitesAPointByItsWholeToken)
{
    struct Case {
        const char* formula;
        int point;
        bool cites;
    };
    const Case cases[] = {
        {"[1].[D]", 1, true},
        {"[12].[D]", 1, false},
        {"[1].[D]", 12, false},
        {"[21].[C]*[112].[D]", 1, false},
        {"[21].[C]*[112].[D]", 12, false},
        {"[21].[C]*[112].[D]", 112, true},
        {"2*([1].[D]+[3].[D])", 3, true},
        {"", 1, false},
        // The key alone counts, whatever type follows.
        {"[7].[Q]", 7, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formulaCitesPoint(QString::fromLatin1(c.formula), c.point), c.cites)
            << c.formula << " / " << c.point;
}

TEST(PointTokenTest, TheCheckExtractsTheCitedKeys)
{
    struct Case {
        const char* formula;
        QStringList keys;
    };
    const Case cases[] = {
        {"[17].[D]*2", {"17"}},
        {"[17].[D]+[18].[C]", {"17", "18"}},
        // Suffixes in any letter case, every type of the list.
        {"[1].[c]+[2].[a]+[3].[Q]+[4].[g]", {"1", "2", "3", "4"}},
        // A type outside the list is read as a key too.
        {"[5].[X]", {"5", "X"}},
        // Repeats are kept here (the check holds them in a set).
        {"[9].[D]/[9].[D]", {"9", "9"}},
        // An unclosed bracket ends the walk.
        {"[3].[D]+[4", {"3"}},
        {"2,5*3", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(referencedPointKeys(QString::fromLatin1(c.formula)), c.keys) << c.formula;
}

TEST(PointCodeTest, TheFirstFreePPCode)
{
    struct Case {
        QStringList codes;
        const char* proposed;
    };
    const Case cases[] = {
        {{}, "PP1"},
        {{"PP1", "PP2", "PP4"}, "PP3"},
        {{"PP2", "PP3"}, "PP1"},
        // Exact, case-sensitive comparison.
        {{"pp1", "PP 1", "PP01"}, "PP1"},
        {{"PP1", "PP2", "PP3", "PP4", "PP5", "PP6", "PP7", "PP8", "PP9", "PP10"}, "PP11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstFreePointCode(c.codes), QString::fromLatin1(c.proposed)) << c.codes.join(',').toStdString();
}

TEST(PointCodeTest, TheRenumberingAnswer)
{
    EXPECT_EQ(renumberAnswer(QStringLiteral(" 250 ")), 250);
    EXPECT_EQ(renumberAnswer(QStringLiteral("abc")), -1);
    EXPECT_EQ(renumberAnswer(QStringLiteral("12,5")), -1);
    EXPECT_EQ(renumberAnswer(QString()), -1);
}

TEST(FamilyTest, TheOrganotinItemTakesBothSpellings)
{
    EXPECT_EQ(substanceFamilies().size(), 16);
    EXPECT_EQ(substanceFamilies(false).size(), 14);
    EXPECT_FALSE(substanceFamilies(false).contains(QStringLiteral("HAP")));
    EXPECT_TRUE(familyMatches(QStringLiteral("Organoétains"), QStringLiteral("Organéotains")));
    EXPECT_TRUE(familyMatches(QStringLiteral("Organoétains"), QStringLiteral("Organoétains")));
    EXPECT_TRUE(familyMatches(QStringLiteral("Organéotains"), QStringLiteral("Organoétains")));
    EXPECT_FALSE(familyMatches(QStringLiteral("Métaux"), QStringLiteral("Métaux 2")));
    EXPECT_FALSE(familyMatches(QStringLiteral("HAP"), QStringLiteral("HAP 1")));
}

// --- over PostgreSQL -------------------------------------------------------

namespace {

// A plant P1 with its collection system SY1, and P2 without one. Keys from
// 100 on; the key sequence starts again at 1 for each test.
const char* kPoints = R"SQL(
INSERT INTO L_TYPE_DO (CODE, LIBELLE) VALUES ('A', 'Taille A'), ('B', 'Taille B'), ('C', ' Taille C ');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE, SUPPORT, F_ANALYSEE) VALUES
  ('A1', 'Déversoir', 2, 'R', 'R', '3', '23'),
  ('R1', 'Déversoir R1', 2, 'R', 'R', '3', '23'),
  ('A3', 'Entrée', 3, 'R', 'E', '3', '23'),
  ('A4', 'Sortie', 3, 'R', 'E', '3', '23'),
  ('A12', 'Douzième', 3, 'R', 'E', '3', '23'),
  ('S15', 'Réactifs', 3, 'L', 'M', NULL, NULL),
  ('2', 'Mesures générales', 3, 'P', 'E', '3', '23'),
  ('2V', 'Eau', 3, 'P', 'E', '3', '23'),
  ('R2', 'Réseau', 2, 'P', 'R', '3', '23');
INSERT INTO L_PARAM_AS (CODE, LIB_LONG, TYPE_PARAM) VALUES ('1552', 'Débit', 'D'), ('1313', 'DBO5', 'C'),
  ('1301', 'Température', 'G');
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P1', 'Plant one', 'SY1'), ('P2', 'Plant two', NULL);
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,
  PMO_LOC_GLOBALE, PMO_TAILLE, PMO_TYPE_DO, PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_AUTRE, PMO_CALC_QUANT) VALUES
  (100, 'PP1', 'Entrée brute', 'P1', 'STEP', '3', '2V', 'B', 'U', NULL, NULL, NULL, NULL),
  (101, 'E', 'Entrée', 'P1', 'STEP', '3', 'A3', 'B', 'U', '[100].[D]', '[100].[C]*[110].[D]', '[110].[A]', NULL),
  (102, 'R', 'Réactifs', 'P1', 'STEP', '3', 'S15', 'B', 'U', NULL, '[103].[C]', NULL, NULL),
  (103, 'PP2', 'Température', 'P1', 'STEP', '3', '2', 'B', 'U', NULL, NULL, NULL, NULL),
  (104, 'H', 'Sans taille', 'P1', 'STEP', '3', 'A4', NULL, 'U', NULL, NULL, NULL, NULL),
  (105, 'D', 'Douze', 'P1', 'STEP', '3', 'A12', 'A', 'U', '[1000].[D]', NULL, NULL, NULL),
  (110, 'PP1', 'Réseau physique', 'SY1', 'COLL', '2', 'R2', 'B', 'U', NULL, NULL, NULL, NULL),
  (111, 'DO1', 'Déversoir', 'SY1', 'COLL', '2', 'A1', 'C', 'U', '[100].[D]+[110].[D]', NULL, NULL, NULL),
  (112, 'DO2', 'Déversoir séparatif', 'SY1', 'COLL', '2', 'R1', 'B', 'S', NULL, NULL, NULL, NULL),
  (120, 'PP1', 'Autre station', 'P2', 'STEP', '3', '2V', 'B', 'U', NULL, NULL, NULL, NULL),
  (121, 'X', 'Orphelin', '', 'COLL', '2', 'A1', 'B', 'U', NULL, NULL, NULL, NULL);
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM, ETAT) VALUES (100, '1552', 'O'), (100, '1313', 'N'),
  (103, '1301', 'N'), (110, '1552', 'N');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR) VALUES (100, '2024-01-01', '1552', 12),
  (101, '2024-01-01', '1552', 12);
INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE, VALEUR) VALUES (110, '2024-01-01', '1', 3),
  (112, '2024-01-01', '1', 4);
INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV) VALUES (100, '2024-01-01', '1'), (110, '2024-01-01', '1');
)SQL";

class MeasurementPointsTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        exec(QString::fromUtf8(kPoints));
        c().exec(QStringLiteral("SELECT setval('t_pt_mesure_code_ptm_seq', 1, false)"));
    }

    QStringList list(PointFilter filter, const QString& step = QStringLiteral("P1"),
                     const QString& system = QStringLiteral("SY1"))
    {
        db::Query q(c(), pointListSql(filter));
        q.bind(pointListParams(step, system));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(QStringLiteral("%1 %2 %3 %4")
                           .arg(q[QStringLiteral("CODE_PTM")].toString(), q[QStringLiteral("PMO_LOC_GLOBALE")].toString(),
                                q[QStringLiteral("LIBELLEDO")].toString(), q[QStringLiteral("LIBELLEDO2")].toString()));
        return out;
    }

    ListedPoint point(int codePtm)
    {
        db::Query q(c(), QStringLiteral("SELECT A.*,B.CATEGORIE FROM T_PT_MESURE A,L_TYPE_LOCPT B"
                                        " WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (A.CODE_PTM = :P)"));
        q.bind(QStringLiteral("P"), codePtm);
        q.open();
        q.first();
        ListedPoint p;
        p.codePtm = codePtm;
        p.pmoCode = q[QStringLiteral("PMO_CODE")].toString();
        p.libelle = q[QStringLiteral("PMO_LIBELLE")].toString();
        p.categorie = q[QStringLiteral("CATEGORIE")].toString();
        p.typeOuvrage = q[QStringLiteral("TYPE_OUVRAGE")].toString();
        p.typeOuvrageLoc = q[QStringLiteral("TYPE_OUVRAGE_LOC")].toString();
        p.localisation = q[QStringLiteral("PMO_LOC_GLOBALE")].toString();
        p.calcDebit = q[QStringLiteral("PMO_CALC_DEBIT")].toString();
        p.calcCon = q[QStringLiteral("PMO_CALC_CON")].toString();
        return p;
    }

    QList<ListedPoint> listed(PointFilter filter, const QString& step = QStringLiteral("P1"),
                              const QString& system = QStringLiteral("SY1"))
    {
        QList<ListedPoint> points;
        for (const QString& line : list(filter, step, system))
            points.append(point(line.section(QLatin1Char(' '), 0, 0).toInt()));
        return points;
    }

    // How many rows each table holds for a key.
    QString traces(int codePtm)
    {
        QStringList counts;
        for (const char* table : {"T_PT_MESURE", "J_PMO_PARAM", "T_MESURES_STEP", "T_MESURES_RESEAU", "T_EVT_PTM"})
            counts.append(rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODE_PTM = :P").arg(QLatin1String(table)),
                               {{QStringLiteral("P"), codePtm}})
                              .value(0));
        return counts.join(QLatin1Char(' '));
    }

    QStringList formulas()
    {
        return rows(QStringLiteral("SELECT CODE_PTM, PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_AUTRE FROM T_PT_MESURE"
                                   " WHERE CODE_PTM IN (101, 102, 105, 111) ORDER BY 1"));
    }
};

} // namespace

TEST_F(MeasurementPointsTest, TheListsOrderAndFilters)
{
    // Plant points before the collection system's; by the localisation's
    // first character, then its number (A3 before A12, A12 before S15); the
    // physical points by their first character only (2V and 2 tie). A point
    // without a size is missing.
    const QStringList plant = list(PointFilter::Station);
    ASSERT_EQ(plant.size(), 5);
    QStringList physical = plant.mid(0, 2);
    physical.sort();
    EXPECT_EQ(physical, (QStringList{"100 2V N/A N/A", "103 2 N/A N/A"}));
    EXPECT_EQ(plant.mid(2), (QStringList{"101 A3 N/A N/A", "105 A12 N/A N/A", "102 S15 N/A N/A"}));
    // The overflows show their trimmed size and their type; a localisation
    // code without a number sorts last instead of failing the list.
    const QStringList system{"111 A1 Taille C Unitaire/Mixe", "112 R1 Taille B Séparatif", "110 R2 N/A N/A"};
    EXPECT_EQ(list(PointFilter::Systeme), system);
    const QStringList all = list(PointFilter::Tous);
    EXPECT_EQ(all.mid(2), plant.mid(2) + system);
    // Without a collection-system code: no collection-system point, not even
    // one whose work code is empty.
    EXPECT_EQ(list(PointFilter::Systeme, QStringLiteral("P2"), QString()), QStringList{});
    EXPECT_EQ(list(PointFilter::Tous, QStringLiteral("P2"), QString()), QStringList{"120 2V N/A N/A"});
}

TEST_F(MeasurementPointsTest, FormulaReferencesAndMeasurements)
{
    // 100 is cited by the plant's and the collection system's formulas; 103 by
    // a logical point's; 112 by none; a regulatory point is never "cited".
    EXPECT_TRUE(HasFormulePTM(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(100)));
    EXPECT_TRUE(HasFormulePTM(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(103)));
    EXPECT_TRUE(HasFormulePTM(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(110)));
    EXPECT_FALSE(HasFormulePTM(c(), QStringLiteral("P2"), QString(), point(120)));
    ListedPoint regulatory = point(101);
    EXPECT_FALSE(HasFormulePTM(c(), QStringLiteral("P1"), QStringLiteral("SY1"), regulatory));
    // The collection system's measurements count.
    EXPECT_TRUE(HasMesurePTM(c(), 100));
    EXPECT_TRUE(HasMesurePTM(c(), 112));
    EXPECT_FALSE(HasMesurePTM(c(), 103));
}

TEST_F(MeasurementPointsTest, DeletingAPhysicalPointEmptiesTheFormulasCitingIt)
{
    const QStringList before = formulas();
    deletePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(100));
    EXPECT_EQ(traces(100), QStringLiteral("0 0 0 0 0"));
    // The flow formula of 101 and the collection system's 111 went whole; the
    // concentration formula of 101 cited 100 too; its other formula stays.
    EXPECT_EQ(formulas(), (QStringList{"101|∅|∅|[110].[A]", "102|∅|[103].[C]|∅", "105|[1000].[D]|∅|∅", "111|∅|∅|∅"}));
    EXPECT_NE(formulas(), before);
    // Other points keep everything.
    EXPECT_EQ(traces(110), QStringLiteral("1 1 0 1 1"));

    // The card recomputes the plant's regulatory points over every date.
    planttest::QuietCardHost host;
    CardState state(QStringLiteral("P1"), true, host, CardComputations{});
    CalculPTM(state, point(110));
    EXPECT_TRUE(state.DoCalcPtRes);
    EXPECT_FALSE(state.DoCalcPtStep);
    EXPECT_EQ(state.MinDateCalcul, QDate(1950, 1, 1));
    EXPECT_EQ(state.MaxDateCalcul, QDate(2100, 12, 31));
    CardState other(QStringLiteral("P1"), true, host, CardComputations{});
    ListedPoint p = point(103);
    CalculPTM(other, p);
    EXPECT_TRUE(other.DoCalcPtStep);
    CardState regulatory(QStringLiteral("P1"), true, host, CardComputations{});
    CalculPTM(regulatory, point(101));
    EXPECT_TRUE(regulatory.DoCalc);
    EXPECT_FALSE(regulatory.DoCalcPtStep || regulatory.DoCalcPtRes);
}

TEST_F(MeasurementPointsTest, DeletingARegulatoryPointTakesItsCollectionSystemMeasurements)
{
    deletePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(112));
    EXPECT_EQ(traces(112), QStringLiteral("0 0 0 0 0"));
    // A regulatory point's deletion empties no formula.
    deletePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(111));
    EXPECT_EQ(formulas(), (QStringList{"101|[100].[D]|[100].[C]*[110].[D]|[110].[A]", "102|∅|[103].[C]|∅",
                                       "105|[1000].[D]|∅|∅"}));
}

TEST_F(MeasurementPointsTest, AFailedDeletionLeavesEverything)
{
    exec(QStringLiteral("CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'suppression refusée'; END $$;"
                        "CREATE TRIGGER test_refuse BEFORE DELETE ON T_PT_MESURE FOR EACH ROW EXECUTE FUNCTION"
                        " test_refuse()"));
    const QStringList before = formulas();
    try {
        deletePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(100));
        ADD_FAILURE() << "the deletion went through";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("suppression refusée"))) << e.message().toStdString();
    }
    exec(QStringLiteral("DROP TRIGGER test_refuse ON T_PT_MESURE; DROP FUNCTION test_refuse()"));
    EXPECT_EQ(traces(100), QStringLiteral("1 2 1 0 1"));
    EXPECT_EQ(formulas(), before);
}

TEST_F(MeasurementPointsTest, DuplicatingAPhysicalPoint)
{
    QString code;
    const int key = duplicatePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(100),
                                   QStringLiteral("L'entrée"), &code);
    // PP1 and PP2 are taken by the plant's physical points (the collection
    // system's PP1 and the other plant's do not count).
    EXPECT_EQ(code, QStringLiteral("PP3"));
    EXPECT_EQ(key, 1);
    EXPECT_EQ(row(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, PMO_LOC_GLOBALE, PMO_TAILLE, PMO_120"
                                 " FROM T_PT_MESURE WHERE CODE_PTM = 1")),
              (QMap<QString, QString>{{"PMO_CODE", "PP3"},
                                      {"PMO_LIBELLE", "L'entrée"},
                                      {"CODE_OUVRAGE", "P1"},
                                      {"PMO_LOC_GLOBALE", "2V"},
                                      {"PMO_TAILLE", "B"},
                                      {"PMO_120", "N"}}));
    // The parameters with their states; no measurement, no event.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM WHERE CODE_PTM = 1 ORDER BY 1")),
              (QStringList{"1313|N", "1552|O"}));
    EXPECT_EQ(traces(1), QStringLiteral("1 2 0 0 0"));

    // A collection-system point takes the first free code of its own work.
    duplicatePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), point(110), QStringLiteral("Copie"), &code);
    EXPECT_EQ(code, QStringLiteral("PP2"));
    EXPECT_EQ(row(QStringLiteral("SELECT CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC FROM T_PT_MESURE WHERE CODE_PTM = 2")),
              (QMap<QString, QString>{{"CODE_OUVRAGE", "SY1"}, {"TYPE_OUVRAGE", "COLL"}, {"TYPE_OUVRAGE_LOC", "2"}}));

    // A point gone meanwhile: nothing is written.
    ListedPoint gone = point(103);
    gone.codePtm = 999;
    EXPECT_EQ(duplicatePoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), gone, QStringLiteral("Rien")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE")), QStringList{"13"});
}

TEST_F(MeasurementPointsTest, RenumberingMovesThePointAndItsCitations)
{
    EXPECT_EQ(renumberPoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), 100, 100), Renumbering::Unchanged);
    EXPECT_EQ(renumberPoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), 100, -1), Renumbering::Unchanged);
    EXPECT_EQ(renumberPoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), 100, 110), Renumbering::KeyTaken);
    EXPECT_EQ(traces(100), QStringLiteral("1 2 1 0 1"));

    ASSERT_EQ(renumberPoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), 100, 500), Renumbering::Done);
    EXPECT_EQ(traces(100), QStringLiteral("0 0 0 0 0"));
    EXPECT_EQ(traces(500), QStringLiteral("1 2 1 0 1"));
    // Every citation of [100] follows; [1000] is another point.
    EXPECT_EQ(formulas(), (QStringList{"101|[500].[D]|[500].[C]*[110].[D]|[110].[A]", "102|∅|[103].[C]|∅",
                                       "105|[1000].[D]|∅|∅", "111|[500].[D]+[110].[D]|∅|∅"}));
    // The next point gets a key of its own.
    const QVariant next = c().scalar(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE) VALUES ('N') RETURNING CODE_PTM"));
    EXPECT_EQ(db::toInteger(next), 501);

    // Renumbering below the sequence leaves it where it is.
    ASSERT_EQ(renumberPoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), 110, 50), Renumbering::Done);
    EXPECT_EQ(formulas(), (QStringList{"101|[500].[D]|[500].[C]*[50].[D]|[50].[A]", "102|∅|[103].[C]|∅",
                                       "105|[1000].[D]|∅|∅", "111|[500].[D]+[50].[D]|∅|∅"}));
    EXPECT_EQ(db::toInteger(c().scalar(QStringLiteral("SELECT nextval('t_pt_mesure_code_ptm_seq')"))), 502);
}

TEST_F(MeasurementPointsTest, AFailedRenumberingChangesNothing)
{
    // A citation that no longer fits its column fails the whole renumbering.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CALC_AUTRE = '[100].[A]+[100].[A]' WHERE CODE_PTM = 102"));
    EXPECT_THROW(renumberPoint(c(), QStringLiteral("P1"), QStringLiteral("SY1"), 100, 123456), db::DbError);
    EXPECT_EQ(traces(100), QStringLiteral("1 2 1 0 1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CALC_DEBIT FROM T_PT_MESURE WHERE CODE_PTM = 101")),
              QStringList{"[100].[D]"});
    EXPECT_EQ(db::toInteger(c().scalar(QStringLiteral("SELECT nextval('t_pt_mesure_code_ptm_seq')"))), 1);
}

TEST_F(MeasurementPointsTest, TheCheckMessages)
{
    exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE,"
                        " TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_TAILLE) VALUES"
                        " (106, 'PP9', 'Inutile', 'P1', 'STEP', '3', '2V', 'B'),"
                        " (107, 'PP8', 'Rien mesuré', 'P1', 'STEP', '3', '2V', 'B');"
                        "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (106, '1313'), (106, '1301')"));
    // 106 is cited by no formula; 107 measures nothing and 103 only a general
    // parameter: not reported. 102 has a concentration formula and no flow
    // formula. No outflow point is listed (104 has no size).
    EXPECT_EQ(controlMessages(c(), QStringLiteral("P1"), QStringLiteral("SY1"), listed(PointFilter::Station)),
              (QStringList{"Le point physique PP9 - Inutile n'est utilisé dans aucune des formules de calcul des"
                           " points logique ou réglementaire.",
                           "Le point réglementaire ou logique R - Réactifs posséde un formule pour la concentration"
                           " mais pas pour le débit.",
                           "Il n'existe aucun point réglementaire en sortie"}));
    // Only the listed points are seen: the collection system's list has no
    // A3 nor A4; its physical point is cited.
    EXPECT_EQ(controlMessages(c(), QStringLiteral("P1"), QStringLiteral("SY1"), listed(PointFilter::Systeme)),
              (QStringList{"Il n'existe aucun point réglementaire en entrée",
                           "Il n'existe aucun point réglementaire en sortie"}));
    // An empty list: nothing about A3 or A4.
    EXPECT_EQ(controlMessages(c(), QStringLiteral("P2"), QString(), {}), QStringList{});
}
