// The physical point editor's rules and writing, and the points a formula
// may cite, over PostgreSQL.

#include "entry/core/FormulaPoints.h"
#include "entry/core/PhysicalPoint.h"
#include "entry/tests/PointDbTest.h"

#include "platform/db/Error.h"

using namespace quendal;
using namespace quendal::entry;
using quendal::entrytest::PointDbTest;

namespace {

// Keeps the list's own order, so the tests that compare it unsorted also check the order in which
// the model offers or holds parameters.
QStringList codes(const QList<plant::ParameterRow>& list)
{
    QStringList out;
    for (const plant::ParameterRow& p : list)
        out.append(p.code);
    return out;
}

// Takes the list by value and sorts the copy. It is used where only the set of chosen parameters
// matters, not their order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Adds a loader and two table readers on top of PointDbTest, whose c(), exec(), row() and rows()
// run against the test database.
class PhysicalPointTest : public PointDbTest {
protected:
    // A codePtm of 0 loads a new point of the plant, as the isNew() check shows; any other number
    // loads that stored point.
    PhysicalPoint load(const QString& step, int codePtm)
    {
        PhysicalPoint p;
        p.load(c(), step, codePtm);
        return p;
    }
    // Each row comes back as its columns joined by "|", as the expected "1313|6|32" strings show.
    // The order is by parameter code, then date.
    QStringList measurements(int codePtm)
    {
        return rows(QStringLiteral("SELECT CODE_PARAM, SUPPORT, F_ANALYSEE FROM T_MESURES_STEP WHERE CODE_PTM = :P"
                                   " ORDER BY 1, DATE_MESURE"),
                    {{QStringLiteral("P"), codePtm}});
    }
    // Reads a point's parameters with their ETAT order state, for instance "1552|N".
    QStringList parameters(int codePtm)
    {
        return rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM WHERE CODE_PTM = :P ORDER BY 1"),
                    {{QStringLiteral("P"), codePtm}});
    }
};

} // namespace

// Runs without the database: the localisation code alone sets the three flags. For example, "2X"
// sets the sludge order but neither preset, while "2B" and "2Q" also preset sludge.
TEST(WaterSludgeTest, TheControlsOfALocalisation)
{
    struct Case {
        const char* code;
        bool sludgeOrder, water, sludge;
    };
    const Case cases[] = {
        {"2", false, true, false},  {"2V", false, true, false}, {"2M", false, true, false},
        {"2B", true, false, true},  {"2Q", true, false, true},  {"2X", true, false, false},
    };
    for (const Case& c : cases) {
        const WaterSludgeState s = waterSludgeState(QString::fromLatin1(c.code));
        EXPECT_EQ(s.sludgeOrder, c.sludgeOrder) << c.code;
        EXPECT_EQ(s.waterPreset, c.water) << c.code;
        EXPECT_EQ(s.sludgePreset, c.sludge) << c.code;
    }
}

TEST_F(PhysicalPointTest, TheNewPointsCodeAndTheCodeCheck)
{
    // Physical PP1 and PP3, a regulatory PP2: the proposal skips the
    // regulatory code, which the check then refuses.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CODE = 'PP3' WHERE CODE_PTM = 18;"
                        "UPDATE T_PT_MESURE SET PMO_CODE = 'PP2' WHERE CODE_PTM = 30"));
    PhysicalPoint p = load(QStringLiteral("P1"), 0);
    EXPECT_TRUE(p.isNew());
    // PP2 is the first gap after the physical PP1 and PP3, because the regulatory point holding
    // PP2 is not counted here.
    EXPECT_EQ(p.code, QStringLiteral("PP2"));
    // Gives the point parameters, so the checks below stop on the code or the label and not on
    // NoParameter.
    p.presetWater();
    using R = PhysicalPoint::Refusal;
    EXPECT_EQ(p.check(c(), QStringLiteral("PP2"), QStringLiteral("Nouveau")), R::CodeExists);
    EXPECT_EQ(p.check(c(), QStringLiteral("PP4"), QStringLiteral("Nouveau")), R::None);
    // The code and the label are each checked, and each has its own refusal when empty.
    EXPECT_EQ(p.check(c(), QString(), QStringLiteral("Nouveau")), R::NoCode);
    EXPECT_EQ(p.check(c(), QStringLiteral("PP4"), QString()), R::NoLabel);
    // A point keeps its own code.
    PhysicalPoint own = load(QStringLiteral("P1"), 17);
    // Point 17 already holds PP1, so its own code does not count as existing.
    EXPECT_EQ(own.check(c(), QStringLiteral("PP1"), QStringLiteral("Entrée")), R::None);
    EXPECT_EQ(PhysicalPoint::refusalMessage(R::CodeExists), QStringLiteral("Ce code existe déjà"));
}

TEST_F(PhysicalPointTest, AvailableParametersAndTheirOrders)
{
    // A new point of P1: frozen parameters, those without a status and the
    // general parameter measured at PP1 are not offered.
    PhysicalPoint p = load(QStringLiteral("P1"), 0);
    // 1301 is measured at PP1 as a general parameter, so it is reported here and kept out of the
    // list below.
    EXPECT_EQ(p.generalParametersElsewhere(), QStringList{"1301"});
    EXPECT_EQ(codes(p.available()), (QStringList{"1313", "1552", "1314", "1369", "1388", "1866", "1799", "2879"}));
    // The sludge order changes only the order: the same eight codes come back, with 1314 and 1799
    // moved ahead of the rest.
    p.setSludgeOrder(true);
    EXPECT_EQ(codes(p.available()), (QStringList{"1314", "1799", "1313", "1369", "1388", "1866", "1552", "2879"}));
    // PP1 itself keeps its general parameter.
    PhysicalPoint pp1 = load(QStringLiteral("P1"), 17);
    EXPECT_TRUE(pp1.generalParametersElsewhere().isEmpty());
    EXPECT_EQ(sorted(codes(pp1.chosen())), (QStringList{"1301", "1313", "1552"}));
    // Offered again once PP1 no longer measures it.
    exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE CODE_PTM = 17 AND CODE_PARAM = '1301'"));
    // Once the row is deleted, a fresh new point offers 1301 again.
    EXPECT_TRUE(codes(load(QStringLiteral("P1"), 0).available()).contains(QStringLiteral("1301")));
}

TEST_F(PhysicalPointTest, Presets)
{
    PhysicalPoint p = load(QStringLiteral("P1"), 18);
    // Water replaces the list, and is no removal; the general parameter
    // measured at PP1 is not offered.
    p.add({QStringLiteral("1369")});
    // 1369, added just before, is dropped because the preset replaces the list. paramDeleted()
    // still stays false.
    p.presetWater();
    EXPECT_EQ(sorted(codes(p.chosen())), (QStringList{"1313", "1314", "1552"}));
    EXPECT_FALSE(p.paramDeleted());
    // Sludge swaps water's 1552 for 1799 and keeps 1313 and 1314.
    p.presetSludge();
    EXPECT_EQ(sorted(codes(p.chosen())), (QStringList{"1313", "1314", "1799"}));
    // The campaigns and the families only add.
    p.presetCampaign(true);
    EXPECT_EQ(sorted(codes(p.chosen())), (QStringList{"1313", "1314", "1369", "1388", "1799"}));
    // The outlet campaign brings 1388 and 2879. 1388 is already chosen, so only 2879 is added and
    // no code appears twice.
    p.presetCampaign(false);
    EXPECT_EQ(sorted(codes(p.chosen())), (QStringList{"1313", "1314", "1369", "1388", "1799", "2879"}));
    // Taking everything off does count as a removal, unlike a preset replacing the list.
    p.removeAll();
    EXPECT_TRUE(p.paramDeleted());
    p.addFamily(QStringLiteral("Organoétains"));
    EXPECT_EQ(codes(p.chosen()), QStringList{"2879"});
    p.addFamily(QStringLiteral("Métaux"));
    EXPECT_EQ(sorted(codes(p.chosen())), (QStringList{"1369", "1388", "2879"}));
    // After addAll() nothing is left to offer.
    p.addAll();
    EXPECT_TRUE(p.available().isEmpty());
}

TEST_F(PhysicalPointTest, TheMicropollutantCampaignsOfReunionAndTheMainland)
{
    struct Case {
        const char* plant;
        bool inlet;
        QStringList chosen;
    };
    const Case cases[] = {
        // The mainland: listed substances (SUBSTANCES) whose column begins with "O".
        {"P1", true, {"1369", "1388"}},
        {"P1", false, {"1388", "2879"}},
        // Réunion: its own column S974, whatever SUBSTANCES holds.
        {"P974", true, {"1388", "1866"}},
        {"P974", false, {"1388", "1866"}},
    };
    for (const Case& c : cases) {
        // Labels every failure with the plant and the side, because the cases share the same
        // assertions.
        SCOPED_TRACE(std::string(c.plant) + (c.inlet ? " inlet" : " outlet"));
        PhysicalPoint p = load(QString::fromLatin1(c.plant), 0);
        p.presetCampaign(c.inlet);
        EXPECT_EQ(sorted(codes(p.chosen())), c.chosen);
    }
}

TEST_F(PhysicalPointTest, AtMostAHundredAndFiftyParameters)
{
    // generate_series makes 151 validated parameters, 9001 to 9151: one more than the limit.
    exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, LIB_LONG, STATUT, TYPE_PARAM) SELECT (9000 + g)::text,"
                        " 'Paramètre ' || g, 'Validé', 'A' FROM generate_series(1, 151) g"));
    PhysicalPoint p = load(QStringLiteral("P1"), 0);
    QStringList many;
    // Exactly 150 codes, 9001 to 9150.
    for (int g = 1; g <= 150; ++g)
        many.append(QString::number(9000 + g));
    p.add(many);
    // add() accepts all 150. The limit is enforced by check(), and only past 150.
    EXPECT_EQ(p.chosen().size(), 150);
    EXPECT_EQ(p.check(c(), QStringLiteral("PP9"), QStringLiteral("Beaucoup")), PhysicalPoint::Refusal::None);
    // The 151st parameter tips check() into TooMany.
    p.add({QStringLiteral("9151")});
    EXPECT_EQ(p.check(c(), QStringLiteral("PP9"), QStringLiteral("Beaucoup")), PhysicalPoint::Refusal::TooMany);
    EXPECT_EQ(PhysicalPoint::refusalMessage(PhysicalPoint::Refusal::TooMany),
              QStringLiteral("Veuillez sélectionner au plus 150 paramètres"));
    p.removeAll();
    // With no parameter left, check() refuses with NoParameter even though the code and the label
    // are given.
    EXPECT_EQ(p.check(c(), QStringLiteral("PP9"), QStringLiteral("Rien")), PhysicalPoint::Refusal::NoParameter);
}

TEST_F(PhysicalPointTest, ANewPoint)
{
    PhysicalPoint p = load(QStringLiteral("P1"), 0);
    p.add({QStringLiteral("1552"), QStringLiteral("1313")});
    // Removing after adding leaves only 1552, the one parameter row expected below.
    p.remove({QStringLiteral("1313")});
    const PhysicalPoint::Saved saved =
        p.save(c(), QStringLiteral("pp3"), QStringLiteral("L'aval"), QStringLiteral("Note"), QStringLiteral("2V"));
    EXPECT_EQ(saved.codePtm, 1);
    // A new point has no measurement to recompute.
    EXPECT_FALSE(saved.doCalcul);
    // The model takes the new point's number, the same one returned in saved.
    EXPECT_EQ(p.codePtm(), 1);
    // TYPE_OUVRAGE, TYPE_OUVRAGE_LOC and PMO_TAILLE are not passed to save(), yet they are written
    // as STEP, 3 and B.
    EXPECT_EQ(row(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
                                 " PMO_COMMENTAIRE, PMO_LOC_GLOBALE, PMO_TAILLE FROM T_PT_MESURE WHERE CODE_PTM = 1")),
              (QMap<QString, QString>{{"PMO_CODE", "PP3"},
                                      {"PMO_LIBELLE", "L'aval"},
                                      {"CODE_OUVRAGE", "P1"},
                                      {"TYPE_OUVRAGE", "STEP"},
                                      {"TYPE_OUVRAGE_LOC", "3"},
                                      {"PMO_COMMENTAIRE", "Note"},
                                      {"PMO_LOC_GLOBALE", "2V"},
                                      {"PMO_TAILLE", "B"}}));
    // A newly saved parameter gets the order state N.
    EXPECT_EQ(parameters(1), QStringList{"1552|N"});
}

TEST_F(PhysicalPointTest, MovingAPointRewritesItsMeasurementsSupportAndFraction)
{
    // Two measurements at point 17 and one at point 18, all with support 3 and fraction 23. The
    // one at 18 shows that the rewrite stays on the moved point.
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, SUPPORT, F_ANALYSEE) VALUES"
                        " (17, '2024-01-01', '1552', '3', '23'), (17, '2024-01-02', '1313', '3', '23'),"
                        " (18, '2024-01-01', '1552', '3', '23')"));
    PhysicalPoint p = load(QStringLiteral("P1"), 17);
    // The localisation read at load, 2V, is what the save compares against to decide whether to
    // recompute.
    EXPECT_EQ(p.oldLocalisation(), QStringLiteral("2V"));
    EXPECT_EQ(p.comment, QStringLiteral("Au dégrilleur"));
    // Moving to 2B rewrites both of point 17's measurements to support 6 and fraction 32.
    PhysicalPoint::Saved saved = p.save(c(), p.code, p.label, p.comment, QStringLiteral("2B"));
    EXPECT_TRUE(saved.doCalcul);
    EXPECT_EQ(measurements(17), (QStringList{"1313|6|32", "1552|6|32"}));
    EXPECT_EQ(measurements(18), QStringList{"1552|3|23"});
    // The general localisation "2" keeps the fractions.
    saved = p.save(c(), p.code, p.label, p.comment, QStringLiteral("2"));
    EXPECT_TRUE(saved.doCalcul);
    EXPECT_EQ(measurements(17), (QStringList{"1313|3|32", "1552|3|32"}));
    // A localisation without a support or a fraction leaves theirs.
    saved = p.save(c(), p.code, p.label, p.comment, QStringLiteral("2Q"));
    EXPECT_TRUE(saved.doCalcul);
    EXPECT_EQ(measurements(17), (QStringList{"1313|3|32", "1552|3|32"}));
    // Returns to 2 so that the fresh load below starts from an unchanged localisation.
    p.save(c(), p.code, p.label, p.comment, QStringLiteral("2"));
    // Nothing changed: nothing to recompute; the order states stay.
    PhysicalPoint again = load(QStringLiteral("P1"), 17);
    saved = again.save(c(), again.code, again.label, again.comment, QStringLiteral("2"));
    EXPECT_FALSE(saved.doCalcul);
    // The saves kept the O states of 1313 and 1552 and the N state of 1301.
    EXPECT_EQ(parameters(17), (QStringList{"1301|N", "1313|O", "1552|O"}));
}

TEST_F(PhysicalPointTest, TakingParametersOff)
{
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM) VALUES"
                        " (17, '2024-01-01', '1552'), (17, '2024-01-01', '1313')"));
    PhysicalPoint p = load(QStringLiteral("P1"), 17);
    // Nothing has been taken off yet.
    EXPECT_FALSE(p.removedParametersHaveMeasurements(c()));
    // Taken off and put back: no measurement goes, but the card recomputes.
    p.remove({QStringLiteral("1313")});
    // 1313 has a measurement at point 17, so removing it reports one. Adding it back clears that
    // again.
    EXPECT_TRUE(p.removedParametersHaveMeasurements(c()));
    p.add({QStringLiteral("1313")});
    EXPECT_FALSE(p.removedParametersHaveMeasurements(c()));
    PhysicalPoint::Saved saved = p.save(c(), p.code, p.label, p.comment, QStringLiteral("2V"));
    EXPECT_TRUE(saved.doCalcul);
    EXPECT_EQ(measurements(17).size(), 2);
    // Put back, its order state starts again.
    EXPECT_EQ(parameters(17), (QStringList{"1301|N", "1313|N", "1552|O"}));

    PhysicalPoint q = load(QStringLiteral("P1"), 17);
    q.remove({QStringLiteral("1313")});
    // This time the removal is saved, and 1313's measurement is deleted with it.
    saved = q.save(c(), q.code, q.label, q.comment, QStringLiteral("2V"));
    EXPECT_TRUE(saved.doCalcul);
    EXPECT_EQ(measurements(17), QStringList{"1552|3|23"});
}

TEST_F(PhysicalPointTest, AFailedSaveWritesNothing)
{
    // NOT VALID makes PostgreSQL skip the existing rows, so only a new 1314 row in J_PMO_PARAM is
    // rejected, and the save fails in the middle of its writes.
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM) VALUES"
                        " (17, '2024-01-01', '1313');"
                        "ALTER TABLE J_PMO_PARAM ADD CONSTRAINT test_reject CHECK (CODE_PARAM <> '1314') NOT VALID"));
    PhysicalPoint p = load(QStringLiteral("P1"), 17);
    p.remove({QStringLiteral("1313")});
    p.add({QStringLiteral("1314")});
    // The save would change the code, the label and the localisation, remove a measured parameter
    // and add 1314. The checks below show that none of it stayed.
    EXPECT_THROW(p.save(c(), QStringLiteral("PP7"), QStringLiteral("Autre"), QString(), QStringLiteral("2B")),
                 db::DbError);
    // A new point fails in the same way.
    PhysicalPoint q = load(QStringLiteral("P1"), 0);
    q.add({QStringLiteral("1314")});
    EXPECT_THROW(q.save(c(), QStringLiteral("PP8"), QStringLiteral("Neuf"), QString(), QStringLiteral("2V")),
                 db::DbError);
    // Dropped before reading, so the reads below see the stored data as it is.
    exec(QStringLiteral("ALTER TABLE J_PMO_PARAM DROP CONSTRAINT test_reject"));
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE FROM T_PT_MESURE WHERE CODE_PTM = 17")),
              QStringList{"PP1|Entrée|2V"});
    EXPECT_EQ(parameters(17), (QStringList{"1301|N", "1313|O", "1552|O"}));
    EXPECT_EQ(measurements(17), QStringList{"1313|3|23"});
    // Three points: the failed new point left no row in T_PT_MESURE.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE")), QStringList{"3"});
    // The window may try again: the model kept its state.
    EXPECT_EQ(q.codePtm(), 0);
}

TEST_F(PhysicalPointTest, ThePointsAFormulaMayCite)
{
    exec(QStringLiteral(
        "INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
        " PMO_LOC_GLOBALE) VALUES (40, 'M1', 'Eau', 'P1', 'STEP', '3', 'M3'), (41, 'M2', 'Vidange', 'P1', 'STEP', '3',"
        " 'M34'), (42, 'M3', 'Curage', 'P1', 'STEP', '3', 'M36'), (43, 'M4', 'Autre', 'P1', 'STEP', '3', 'M9'),"
        " (44, 'B1', 'Boue', 'P1', 'STEP', '3', '2B'), (45, 'M5', 'Ailleurs', 'P974', 'STEP', '3', 'M3');"
        "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (40, '1552'), (41, '1552'), (42, '1552'), (43, '1552'),"
        " (44, '1799'), (45, '1552')"));
    // Flattens each citable row into "code type label" for comparison.
    const auto list = [&](QChar type, const char* localisation) {
        QStringList out;
        for (const FormulaPointRow& r :
             plantFormulaLabels(c(), QStringLiteral("P1"), type, QString::fromLatin1(localisation)).rows)
            out.append(QStringLiteral("%1 %2 %3").arg(r.pmoCode, r.typeParam, r.typeLabel));
        return out;
    };
    // Flow formulas at A3 see only P1's physical points, PP1 and PP2, as flows.
    EXPECT_EQ(list(QLatin1Char('D'), "A3"), (QStringList{"PP1 D Débit", "PP2 D Débit"}));
    // Concentration formulas take the flows too.
    EXPECT_EQ(list(QLatin1Char('C'), "A3"),
              (QStringList{"PP1 C Concentration", "PP1 D Débit", "PP2 C Concentration", "PP2 D Débit"}));
    // External inputs: supports 3, 34 and 36 of their file.
    EXPECT_EQ(list(QLatin1Char('D'), "A7"), (QStringList{"M1 D Débit", "M2 D Débit", "M3 D Débit"}));
    // The A7 list above left out M4 (M9), B1 (2B) and M5 of P974. No point is offered for type Q
    // at A3, or for an unknown localisation.
    EXPECT_EQ(list(QLatin1Char('Q'), "A3"), QStringList{});
    EXPECT_EQ(list(QLatin1Char('D'), "ZZ"), QStringList{});
    // Five value types are expected in all.
    EXPECT_EQ(valueTypes(c()).size(), 5);
}
