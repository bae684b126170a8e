// The point cards over PostgreSQL: a collection system's physical points
// with their parameters, the regulatory points of the plant and of its
// collection system, the physical points their formulas may cite.

#include "entry/core/FormulaPoints.h"
#include "entry/core/NetworkPhysicalPoint.h"
#include "entry/core/PhysicalPoint.h"
#include "entry/core/RegulatoryPoint.h"
#include "entry/tests/PointCardsDbTest.h"

#include "platform/db/Error.h"

#include <functional>

using namespace quendal;
using namespace quendal::entry;
using quendal::entrytest::PointCardsDbTest;

namespace {

// Collects each parameter row's code in the order given, so expectations check the order the card
// produces as well as which codes are present; an empty list gives an empty QStringList.
QStringList codesOf(const QList<plant::ParameterRow>& rows)
{
    QStringList codes;
    for (const plant::ParameterRow& p : rows)
        codes.append(p.code);
    return codes;
}

// Flattens each formula row to "code type label" with single spaces, so a row for PPS1 with type D
// and label Débit becomes "PPS1 D Débit", the form the formula expectations are written in.
QStringList rowsOf(const FormulaLabels& labels)
{
    QStringList out;
    for (const FormulaPointRow& r : labels.rows)
        out.append(QStringLiteral("%1 %2 %3").arg(r.pmoCode, r.typeParam, r.typeLabel));
    return out;
}

// Adds one query helper to PointCardsDbTest; rows() results read as pipe-joined columns with ∅ for
// NULL, as every expectation below shows.
class PointCardsTest : public PointCardsDbTest {
protected:
    // The measurements of PPS1, as "parameter date finality".
    QStringList measurementsOf50()
    {
        // ORDER BY 1, 2 sorts by parameter code, then by the day text, which keeps the expected
        // lists deterministic; the date is cut to 'DD', so a measurement of '2024-03-05' shows as
        // "05".
        return rows(QStringLiteral("SELECT CODE_PARAM, TO_CHAR(DATE_MESURE, 'DD'), FINALITE FROM T_MESURES_STEP"
                                   " WHERE CODE_PTM = 50 ORDER BY 1, 2"));
    }
};

} // namespace

// --- the collection system's physical points --------------------------------

TEST_F(PointCardsTest, ANewPhysicalPointOfTheCollectionSystem)
{
    NetworkPhysicalPoint p;
    // A codePtm of 0 opens a new point of work P1; the card then fills in its system, a proposed
    // code, its localisations and its available parameters from the database.
    p.load(c(), QStringLiteral("P1"), 0);
    EXPECT_EQ(p.system(), QStringLiteral("SY1"));
    // PPS1, PPS2 and PPS4 are taken; the plant's points do not count.
    EXPECT_EQ(p.code, QStringLiteral("PPS3"));
    // Localisation codes are gathered in the order the card offers them, so the expectation also
    // checks that order.
    QStringList localisations;
    for (const Localisation& l : p.localisations())
        localisations.append(l.code);
    EXPECT_EQ(localisations, (QStringList{"R3", "R2"})); // the system's physical ones, highest first
    // By FREQUENTR then name; neither frozen nor statusless parameters.
    EXPECT_EQ(codesOf(p.available()).mid(0, 3), (QStringList{"1313", "1552", "1553"}));
    // Neither 1111 nor 1112 may appear anywhere in the offer, not just outside its first three
    // entries.
    EXPECT_FALSE(codesOf(p.available()).contains(QStringLiteral("1111")));
    EXPECT_FALSE(codesOf(p.available()).contains(QStringLiteral("1112")));

    // "Sys. Col. >>": the parameters whose FREQUENTR is not "Z".
    EXPECT_EQ(p.presetSystem(), 3);
    EXPECT_EQ(codesOf(p.chosen()), (QStringList{"1313", "1552", "1553"}));
    // The lowercase "pps3" passes the check, and the saved row below holds "PPS3", so the card
    // upper-cases the code before comparing and writing.
    EXPECT_EQ(p.check(c(), QStringLiteral("pps3"), QStringLiteral("Nouveau")), NetworkPhysicalPoint::Refusal::None);
    // Only code, label, comment and localisation come from the caller; the work SY1, type COLL,
    // location type 2 and size B in the stored row are set by the card itself.
    const NetworkPhysicalPoint::Saved saved =
        p.save(c(), QStringLiteral("pps3"), QStringLiteral("Nouveau"), QStringLiteral("Près du pont"), QStringLiteral("R3"));
    // A new point has no stored values to recompute, so doCalcul is false; codePtm is the key of
    // the inserted row, which the queries below read back.
    EXPECT_FALSE(saved.doCalcul);
    EXPECT_EQ(saved.codePtm, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
                                  " PMO_COMMENTAIRE, PMO_LOC_GLOBALE, PMO_TAILLE FROM T_PT_MESURE WHERE CODE_PTM = 1")),
              QStringList{"PPS3|Nouveau|SY1|COLL|2|Près du pont|R3|B"});
    // The rows it adds have no state.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM WHERE CODE_PTM = 1 ORDER BY 1")),
              (QStringList{"1313|∅", "1552|∅", "1553|∅"}));
}

TEST_F(PointCardsTest, ANewPointNeedsItsChecks)
{
    NetworkPhysicalPoint p;
    p.load(c(), QStringLiteral("P1"), 0);
    using R = NetworkPhysicalPoint::Refusal;
    // Each call fixes one more field, so the refusals come out in the card's order: missing code,
    // then a code already used (PPS1), then a missing label, then an empty parameter list.
    EXPECT_EQ(p.check(c(), QString(), QStringLiteral("X")), R::NoCode);
    EXPECT_EQ(p.check(c(), QStringLiteral("PPS1"), QStringLiteral("X")), R::CodeExists);
    EXPECT_EQ(p.check(c(), QStringLiteral("PPS3"), QString()), R::NoLabel);
    EXPECT_EQ(p.check(c(), QStringLiteral("PPS3"), QStringLiteral("X")), R::NoParameter);
    EXPECT_EQ(NetworkPhysicalPoint::refusalMessage(R::NoParameter), QStringLiteral("Il n'y a aucun paramètre à mesurer"));
    // The localisation is not part of check's arguments, so its message is fetched separately.
    EXPECT_EQ(NetworkPhysicalPoint::noLocalisationMessage(), QStringLiteral("Veuillez sélectionner une localisation"));
}

TEST_F(PointCardsTest, ADroppedParameterLosesItsValuesOfEveryDateAndFinality)
{
    NetworkPhysicalPoint p;
    // Point 50 is the stored PPS1 of system SY1, holding 1313 and 1552, each with values on day 01
    // (finality 1) and day 02 (finality 2).
    p.load(c(), QStringLiteral("P1"), 50);
    EXPECT_EQ(p.code, QStringLiteral("PPS1"));
    EXPECT_EQ(p.oldLocalisation(), QStringLiteral("R2"));
    EXPECT_EQ(codesOf(p.chosen()), (QStringList{"1313", "1552"}));
    // remove only changes the card's list; nothing reaches the database until save.
    p.remove({QStringLiteral("1313")});
    // Taking a parameter off sets doCalcul, so stored results depending on it get recomputed.
    const auto saved = p.save(c(), p.code, p.label, p.comment, QStringLiteral("R2"));
    EXPECT_TRUE(saved.doCalcul);
    // Only 1552's two rows are left, so 1313 lost its values for both days and both finalities,
    // not just one combination.
    EXPECT_EQ(measurementsOf50(), (QStringList{"1552|01|1", "1552|02|2"}));
    // The state of a parameter kept stays.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM WHERE CODE_PTM = 50")),
              QStringList{"1552|O"});
}

TEST_F(PointCardsTest, ADroppedAndReaddedParameterKeepsItsValues)
{
    NetworkPhysicalPoint p;
    p.load(c(), QStringLiteral("P1"), 50);
    // Emptying the list and adding the same parameters back must end up equal to the stored list
    // when save compares them, so no values get deleted.
    p.removeAll();
    EXPECT_TRUE(p.chosen().isEmpty());
    p.add({QStringLiteral("1552"), QStringLiteral("1313")});
    const auto saved = p.save(c(), p.code, p.label, p.comment, QString());
    // Nothing deleted, but parameters were taken off.
    EXPECT_TRUE(saved.doCalcul);
    // Both parameters keep their two measurements each: save compares the final list with the
    // stored one, not the steps taken in between.
    EXPECT_EQ(measurementsOf50(), (QStringList{"1313|01|1", "1313|02|2", "1552|01|1", "1552|02|2"}));
    // Taken off then added: a parameter added has no state. An empty
    // localisation keeps the stored one.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM WHERE CODE_PTM = 50 ORDER BY 1")),
              (QStringList{"1313|∅", "1552|∅"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_LOC_GLOBALE FROM T_PT_MESURE WHERE CODE_PTM = 50")), QStringList{"R2"});

    // The label, the comment and the localisation alone: no recomputation.
    NetworkPhysicalPoint again;
    // A fresh card reads back the state the previous save left, including the localisation R2.
    again.load(c(), QStringLiteral("P1"), 50);
    // Only label and localisation change here and the parameter list matches the stored one, so
    // nothing needs recomputing.
    EXPECT_FALSE(again.save(c(), QStringLiteral("PPS1"), QStringLiteral("Amont 2"), QString(), QStringLiteral("R3")).doCalcul);
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_LIBELLE, PMO_LOC_GLOBALE FROM T_PT_MESURE WHERE CODE_PTM = 50")),
              QStringList{"Amont 2|R3"});
}

TEST_F(PointCardsTest, TheCollectionSystemPresetReplacesTheList)
{
    // Setting FREQUENTR to 'Z' takes 1313 out of the collection system preset.
    exec(QStringLiteral("UPDATE L_PARAM_AS SET FREQUENTR = 'Z' WHERE CODE = '1313'"));
    NetworkPhysicalPoint p;
    p.load(c(), QStringLiteral("P1"), 50);
    // The preset replaces the chosen list instead of merging: 1313 leaves it and 1553 joins,
    // giving 1552 and 1553.
    p.presetSystem();
    // paramDeleted stays false right after the preset even though 1313 left the list; the loss
    // only shows when save reports doCalcul.
    EXPECT_FALSE(p.paramDeleted());
    EXPECT_EQ(codesOf(p.chosen()), (QStringList{"1552", "1553"}));
    // BOD5, out of the preset, loses its values at saving.
    EXPECT_TRUE(p.save(c(), p.code, p.label, p.comment, QString()).doCalcul);
    EXPECT_EQ(measurementsOf50(), (QStringList{"1552|01|1", "1552|02|2"}));
}

TEST_F(PointCardsTest, AHundredAndFiftyParameters)
{
    // Inserts 151 validated parameters, X001 to X151, so the card has more than enough to reach
    // its limit.
    exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, LIB_LONG, STATUT, TYPE_PARAM) SELECT 'X' || LPAD(i::text, 3, '0'),"
                        " 'Paramètre ' || i, 'Validé', 'C' FROM generate_series(1, 151) i"));
    NetworkPhysicalPoint p;
    p.load(c(), QStringLiteral("P1"), 0);
    QStringList codes;
    // arg(i, 3, 10, '0') pads the number the same way LPAD does in the insert, so 7 becomes "X007"
    // and the codes match the dictionary.
    for (int i = 1; i <= 150; ++i)
        codes.append(QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')));
    // add returns how many codes it took, all 150 here.
    EXPECT_EQ(p.add(codes), 150);
    EXPECT_EQ(p.check(c(), p.code, QStringLiteral("Cent cinquante")), NetworkPhysicalPoint::Refusal::None);
    // add accepts the 151st parameter; the limit is enforced by check, which refuses TooMany until
    // the list is back to 150.
    p.add({QStringLiteral("X151")});
    EXPECT_EQ(p.check(c(), p.code, QStringLiteral("Cent cinquante")), NetworkPhysicalPoint::Refusal::TooMany);
    p.remove({QStringLiteral("X151")});
    const int key = p.save(c(), p.code, QStringLiteral("Cent cinquante"), QString(), QStringLiteral("R2")).codePtm;
    // The new point's key is bound as :K, and exactly 150 parameter rows were written for it.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM J_PMO_PARAM WHERE CODE_PTM = :K"), {{QStringLiteral("K"), key}}),
              QStringList{"150"});
}

TEST_F(PointCardsTest, ARefusedParameterRowChangesNothing)
{
    // The trigger function raises whenever 1313 is inserted into J_PMO_PARAM, so any save that
    // writes that parameter fails partway through.
    c().exec(QStringLiteral("CREATE FUNCTION refuse_dbo5() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " IF NEW.CODE_PARAM = '1313' THEN RAISE EXCEPTION 'DBO5 refusée'; END IF;"
                            " RETURN NEW; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER refuse_dbo5 BEFORE INSERT ON J_PMO_PARAM FOR EACH ROW"
                            " EXECUTE FUNCTION refuse_dbo5()"));
    // Snapshots of the point, parameter and measurement tables, taken before either save, are what
    // the failed saves are compared against.
    const QStringList pointBefore = rows(QStringLiteral("SELECT * FROM T_PT_MESURE ORDER BY CODE_PTM"));
    const QStringList paramsBefore = rows(QStringLiteral("SELECT * FROM J_PMO_PARAM ORDER BY 1, 2"));
    const QStringList measuresBefore = measurementsOf50();

    // A stored point: its label, its list and the values of the parameter
    // taken off stay as they were.
    NetworkPhysicalPoint p;
    p.load(c(), QStringLiteral("P1"), 50);
    // With 1552 removed, 1313 is the only one kept; since the save rewrites the kept rows, it hits
    // the trigger.
    p.remove({QStringLiteral("1552")});
    try {
        p.save(c(), p.code, QStringLiteral("Changé"), p.comment, QStringLiteral("R3"));
        // Reached only if save returned without throwing.
        ADD_FAILURE() << "saved";
    } catch (const db::DbError& e) {
        // The trigger's text is carried in DbError's message, which is what the user would see.
        EXPECT_TRUE(e.message().contains(QStringLiteral("DBO5 refusée"))) << e.message().toStdString();
    }
    // A new point: no row.
    NetworkPhysicalPoint q;
    q.load(c(), QStringLiteral("P1"), 0);
    q.add({QStringLiteral("1552"), QStringLiteral("1313")});
    // A new point with 1313 fails the same way; isNew stays true afterwards, so a retry inserts
    // again instead of updating a key that was never kept.
    EXPECT_THROW(q.save(c(), q.code, QStringLiteral("Nouveau"), QString(), QStringLiteral("R2")), db::DbError);
    EXPECT_TRUE(q.isNew());
    // No point row from either save survives, and neither does the label change or the deletion of
    // 1552's measurements: each save is all or nothing.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM T_PT_MESURE ORDER BY CODE_PTM")), pointBefore);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM J_PMO_PARAM ORDER BY 1, 2")), paramsBefore);
    EXPECT_EQ(measurementsOf50(), measuresBefore);

    // The list stayed as the user left it: once the row is accepted, the
    // same save goes through.
    EXPECT_EQ(codesOf(p.chosen()), QStringList{"1313"});
    // Without the trigger, the same card object, with its list unchanged, saves on the second try.
    c().exec(QStringLiteral("DROP TRIGGER refuse_dbo5 ON J_PMO_PARAM"));
    // doCalcul is true because 1552 was taken off, and its measurements are now gone.
    EXPECT_TRUE(p.save(c(), p.code, QStringLiteral("Changé"), p.comment, QStringLiteral("R3")).doCalcul);
    EXPECT_EQ(measurementsOf50(), (QStringList{"1313|01|1", "1313|02|2"}));
}

TEST_F(PointCardsTest, RowsOfParametersTheDictionaryDoesNotKnowStay)
{
    // 9999 is given a parameter row with state O and one measurement on point 50, but no entry in
    // the parameter dictionary.
    exec(QStringLiteral("INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM, ETAT) VALUES (50, '9999', 'O');"
                        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, FINALITE, VALEUR) VALUES"
                        " (50, '2024-03-05', '9999', '1', 7)"));
    NetworkPhysicalPoint p;
    p.load(c(), QStringLiteral("P1"), 50);
    // Parameters unknown to the dictionary stay out of the chosen list and are reported separately
    // by unknownParameters.
    EXPECT_EQ(codesOf(p.chosen()), (QStringList{"1313", "1552"}));
    EXPECT_EQ(p.unknownParameters(), QStringList{"9999"});
    p.removeAll();
    p.add({QStringLiteral("1552")});
    // Even after removeAll, save leaves the 9999 row, its state O and its measurement alone,
    // because it only touches parameters the dictionary knows; 1313's values go as usual.
    p.save(c(), p.code, p.label, p.comment, QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM WHERE CODE_PTM = 50 ORDER BY 1")),
              (QStringList{"1552|∅", "9999|O"}));
    EXPECT_EQ(measurementsOf50(), (QStringList{"1552|01|1", "1552|02|2", "9999|05|1"}));
}

// --- codes ---------------------------------------------------------------------

TEST_F(PointCardsTest, ACodeIsTakenByAnyPointOfTheSameWork)
{
    NetworkPhysicalPoint physical;
    physical.load(c(), QStringLiteral("P1"), 50);
    RegulatoryPoint networkPoint;
    // The fourth argument chooses a collection system point (true) or a plant point (false), and 0
    // opens a new one.
    networkPoint.load(c(), QStringLiteral("P1"), 0, true, true);
    RegulatoryPoint plantPoint;
    // Point 30 is the plant's point E.
    plantPoint.load(c(), QStringLiteral("P1"), 30, false, true);
    struct Case {
        const char* code;
        bool physical; // as PPS1
        bool network;  // as a new point of the system
        bool plant;    // as the plant's point E
    };
    // Each column gives what one card reports: physical is PPS1 of SY1, network a new SY1 point,
    // plant the stored point E of P1.
    const Case cases[] = {
        {"PPS1", false, true, false}, // PPS1 itself is left out
        {"PPS2", true, true, false},
        {"PR1", true, true, false},   // a regulatory point counts
        {"pr1", true, true, false},   // typed in capitals
        {"PP1", false, false, true},  // the plant's
        {"E", false, false, false},   // the plant's point itself
        {"PL1", false, false, true},
        {"x' OR 'a'='a", false, false, false},
        {"' OR ''='", false, false, false},
    };
    for (const Case& k : cases) {
        // SCOPED_TRACE tags any failure with the case's code, since all cases share one loop.
        SCOPED_TRACE(k.code);
        const QString code = QString::fromLatin1(k.code);
        // The lookup covers every point of the same work, physical or regulatory, ignores case,
        // and leaves out the card's own point; the quoted codes match nothing while no point
        // carries them.
        EXPECT_EQ(physical.PMOCodeExist(c(), code), k.physical);
        EXPECT_EQ(networkPoint.PMOCodeExist(c(), code), k.network);
        EXPECT_EQ(plantPoint.PMOCodeExist(c(), code), k.plant);
    }
    // The proposed code of a new physical point looks only at physical
    // points: a regulatory PPS3 makes "Valider" refuse it.
    exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
                        " PMO_LOC_GLOBALE, PMO_TAILLE) VALUES ('PPS3', 'Logique', 'SY1', 'COLL', '2', 'L9', 'B')"));
    NetworkPhysicalPoint fresh;
    fresh.load(c(), QStringLiteral("P1"), 0);
    fresh.add({QStringLiteral("1552")});
    EXPECT_EQ(fresh.code, QStringLiteral("PPS3"));
    // The proposal skipped the regulatory PPS3 but the check finds it, so the user gets CodeExists
    // instead of a duplicate.
    EXPECT_EQ(fresh.check(c(), fresh.code, QStringLiteral("Nouveau")), NetworkPhysicalPoint::Refusal::CodeExists);
    // A hostile code is a code like any other.
    exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
                        " PMO_LOC_GLOBALE, PMO_TAILLE) VALUES ('''' || ' OR ''''=''', 'Bizarre', 'SY1', 'COLL', '2',"
                        " 'L9', 'B')"));
    // Once a point really has the code "' OR ''='", the same text is found as an ordinary value.
    EXPECT_TRUE(fresh.PMOCodeExist(c(), QStringLiteral("' OR ''='")));
    // The total counts the seeded points plus the two rows inserted here, so none of the loads or
    // checks above wrote anything.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE")), QStringList{"10"});
}

// --- the regulatory points ---------------------------------------------------

TEST_F(PointCardsTest, TheLocalisationsOffered)
{
    // Opens a card on the given work and point and joins its localisation codes with spaces, so
    // one string comparison checks both the set and the order.
    const auto offered = [&](const char* step, int codePtm, bool network) {
        RegulatoryPoint p;
        p.load(c(), QString::fromLatin1(step), codePtm, network, true);
        QStringList codes;
        for (const RegulatoryLocalisation& l : p.localisations())
            codes.append(l.code);
        return codes.join(QLatin1Char(' '));
    };
    // A3 (the point E's) and L9 (PL1's) are used once per work; A4 and A7,
    // unique too, are free; the collection system's L9 is its own.
    EXPECT_EQ(offered("P1", 0, false), QStringLiteral("A4 A7 S15"));
    // Point 30 (E) is still offered its own A3; a point never blocks itself.
    EXPECT_EQ(offered("P1", 30, false), QStringLiteral("A3 A4 A7 S15"));
    EXPECT_EQ(offered("P1", 31, false), QStringLiteral("A4 A7 L9 S15"));
    // The system's L9 counts apart from the plant's, so a new SY1 point is offered L9.
    EXPECT_EQ(offered("P1", 0, true), QStringLiteral("A1 L9 R1"));
    // Work P974 has none of these points, so all five localisations are free.
    EXPECT_EQ(offered("P974", 0, false), QStringLiteral("A3 A4 A7 L9 S15"));
    // A used unique localisation of the system.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_LOC_GLOBALE = 'L9' WHERE CODE_PTM = 60"));
    // Once point 60 holds L9, a new system point loses it while point 60 itself still sees it.
    EXPECT_EQ(offered("P1", 0, true), QStringLiteral("A1 R1"));
    EXPECT_EQ(offered("P1", 60, true), QStringLiteral("A1 L9 R1"));
}

TEST_F(PointCardsTest, TheAutomaticCodeByCategory)
{
    RegulatoryPoint plant;
    plant.load(c(), QStringLiteral("P1"), 0, false, true);
    // S15 is logical: PL1 is taken.
    EXPECT_EQ(plant.proposeCode(c(), QString(), plant.localisationIndex(QStringLiteral("S15"))),
              std::optional<QString>(QStringLiteral("PL2")));
    // A4 gives a PR code, and PR1 is free on the plant side.
    EXPECT_EQ(plant.proposeCode(c(), QString(), plant.localisationIndex(QStringLiteral("A4"))),
              std::optional<QString>(QStringLiteral("PR1")));
    // "ABC" typed at index 0 gets no proposal, while "PLX" typed with A1 below is replaced by PR2,
    // with PR1 already used in SY1.
    EXPECT_EQ(plant.proposeCode(c(), QStringLiteral("ABC"), 0), std::nullopt);
    RegulatoryPoint network;
    network.load(c(), QStringLiteral("P1"), 0, true, true);
    EXPECT_EQ(network.proposeCode(c(), QStringLiteral("PLX"), network.localisationIndex(QStringLiteral("A1"))),
              std::optional<QString>(QStringLiteral("PR2")));
    // A stored point keeps its code.
    RegulatoryPoint stored;
    stored.load(c(), QStringLiteral("P1"), 60, true, true);
    // A stored point never gets a proposal, whatever its localisation.
    EXPECT_EQ(stored.proposeCode(c(), QString(), 0), std::nullopt);
}

TEST_F(PointCardsTest, ThePhysicalPointsAFormulaMayCite)
{
    const FormulaWork system = FormulaWork::network(QStringLiteral("SY1"));
    const auto listed = [&](const FormulaWork& work, char letter, const char* localisation) {
        // formulaLabels takes the work, a formula letter and the point's localisation, and returns
        // the rows a formula of that kind may cite.
        return rowsOf(formulaLabels(c(), work, QLatin1Char(letter), QString::fromLatin1(localisation)));
    };
    EXPECT_EQ(listed(system, 'D', "A1"), (QStringList{"PPS1 D Débit", "PPS2 D Débit"}));
    // A concentration formula is offered the concentration row and also every flow row.
    EXPECT_EQ(listed(system, 'C', "A1"), (QStringList{"PPS1 C Concentration", "PPS1 D Débit", "PPS2 D Débit"}));
    EXPECT_EQ(listed(system, 'Q', "R1"), (QStringList{"PPS2 Q Quantité"}));
    // For the letter A the system offers "Autre" rows and PPS4's general "G" row.
    EXPECT_EQ(listed(system, 'A', "A1"), (QStringList{"PPS2 A Autre", "PPS4 G Général"}));
    // The plant's formulas take no general parameter.
    EXPECT_EQ(listed(FormulaWork::plant(QStringLiteral("P1")), 'A', "A3"), QStringList{});
    // HasPointPhysique answers whether at least one such point exists, which is what decides
    // whether the card can be opened.
    EXPECT_TRUE(HasPointPhysique(c(), system, QLatin1Char('A'), QStringLiteral("A1")));
    exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE CODE_PTM = 51 AND CODE_PARAM = '1553'"));
    EXPECT_TRUE(HasPointPhysique(c(), system, QLatin1Char('A'), QStringLiteral("A1"))); // PPS4's "G"
    // A quantity may cite a point at L9 on the system side.
    EXPECT_TRUE(HasPointPhysique(c(), system, QLatin1Char('Q'), QStringLiteral("L9")));

    // The external inputs A7: the editors list the supports 3, 34 and 36, the
    // cards look for 34 and 36 before opening one.
    exec(QStringLiteral(
        "INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
        " PMO_LOC_GLOBALE, PMO_TAILLE) VALUES (40, 'M1', 'Eau', 'P1', 'STEP', '3', 'M3', 'B'), (41, 'M2', 'Vidange', 'P1',"
        " 'STEP', '3', 'M34', 'B'), (43, 'M4', 'Autre', 'P1', 'STEP', '3', 'M9', 'B');"
        "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (40, '1552'), (41, '1552'), (43, '1552')"));
    const FormulaWork plant = FormulaWork::plant(QStringLiteral("P1"));
    // M1 (support 3) and M2 (support 34) are listed but M4 (M9) is not.
    EXPECT_EQ(listed(plant, 'D', "A7"), (QStringList{"M1 D Débit", "M2 D Débit"}));
    EXPECT_TRUE(HasPointPhysique(c(), plant, QLatin1Char('D'), QStringLiteral("A7")));
    exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE CODE_PTM = 41"));
    EXPECT_EQ(listed(plant, 'D', "A7"), (QStringList{"M1 D Débit"}));
    // M1 is still listed, yet with M2's parameter gone nothing remains on support 34 or 36, so the
    // check is false: listing and checking use different supports.
    EXPECT_FALSE(HasPointPhysique(c(), plant, QLatin1Char('D'), QStringLiteral("A7")));
    // No plant point for a quantity at the inflow; none of another work.
    EXPECT_FALSE(HasPointPhysique(c(), plant, QLatin1Char('Q'), QStringLiteral("A3")));
    // The plant has a flow point at A3 but nothing for a quantity there.
    EXPECT_TRUE(HasPointPhysique(c(), plant, QLatin1Char('D'), QStringLiteral("A3")));
    // SY9 has no physical points of its own, and the SY1 points do not count for it.
    EXPECT_FALSE(HasPointPhysique(c(), FormulaWork::network(QStringLiteral("SY9")), QLatin1Char('D'),
                                  QStringLiteral("A1")));
}

TEST_F(PointCardsTest, TheSixteenColumnsOfACollectionSystemsPoint)
{
    RegulatoryPoint p;
    // The last argument is false here; a stored point's flags come from its row either way, as the
    // end of the next test confirms.
    p.load(c(), QStringLiteral("P1"), 60, true, false);
    EXPECT_EQ(p.code, QStringLiteral("PR1"));
    // Formulas are stored as [key].[letter]; index 2 holds a formula citing point 52's "G".
    EXPECT_EQ(p.formulas[0], QStringLiteral("[50].[D]"));
    EXPECT_EQ(p.formulas[2], QStringLiteral("[52].[G]"));
    EXPECT_EQ(p.taille, QStringLiteral("A"));
    EXPECT_EQ(p.typeDo, QStringLiteral("S"));
    // The O/N flag columns load as bools.
    EXPECT_TRUE(p.pluvioA3);
    EXPECT_TRUE(p.actif);
    EXPECT_FALSE(p.do120);
    QStringList sizes;
    for (const auto& s : p.sizes())
        sizes.append(s.first);
    EXPECT_EQ(sizes, (QStringList{"A", "B", "C"}));

    RegulatoryPoint::Row row;
    // The lowercase code is written upper-cased, as the stored "PR1" shows.
    row.code = QStringLiteral("pr1");
    row.label = QStringLiteral("Déversoir sud");
    row.comment = QStringLiteral("Vu le 3/4");
    row.localisation = QStringLiteral("R1");
    // An empty formula string is written as NULL (∅ in PMO_CALC_AUTRE).
    row.formulas = {QStringLiteral("[50].[D]+[51].[D]"), QStringLiteral("[50].[C]"), QString(), QStringLiteral("[51].[Q]")};
    row.taille = QStringLiteral("C");
    row.typeDo = QStringLiteral("U");
    row.pluvioA3 = false;
    row.actif = false;
    row.do120 = true;
    // save returns the key of the row it wrote, 60, the point that was loaded.
    EXPECT_EQ(p.save(c(), row), 60);
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_COMMENTAIRE,"
                  " PMO_LOC_GLOBALE, PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_AUTRE, PMO_CALC_QUANT, PMO_TAILLE,"
                  " PMO_TYPE_DO, PMO_PLUVIO_A3, PMO_ACTIF, PMO_120 FROM T_PT_MESURE WHERE CODE_PTM = 60")),
              QStringList{"PR1|Déversoir sud|SY1|COLL|2|Vu le 3/4|R1|[50].[D]+[51].[D]|[50].[C]|∅|[51].[Q]|C|U|N|N|O"});

    // A plant's point: twelve columns, size "B", the characterisation left
    // as it was.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_ACTIF = 'N', PMO_TYPE_DO = 'S', PMO_TAILLE = 'C' WHERE CODE_PTM = 30"));
    RegulatoryPoint plant;
    plant.load(c(), QStringLiteral("P1"), 30, false, true);
    RegulatoryPoint::Row plantRow;
    plantRow.code = QStringLiteral("E");
    plantRow.label = QStringLiteral("Entrée");
    plantRow.formulas[0] = QStringLiteral("[17].[D]");
    plantRow.taille = QStringLiteral("A"); // not the plant's business
    // The row's taille "A" is ignored; size B is written, type S and inactive stay, and the empty
    // localisation leaves A3 in place.
    plant.save(c(), plantRow);
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_LOC_GLOBALE, PMO_CALC_DEBIT, PMO_CALC_CON, PMO_TAILLE, PMO_TYPE_DO,"
                                  " PMO_ACTIF FROM T_PT_MESURE WHERE CODE_PTM = 30")),
              QStringList{"A3|[17].[D]|∅|B|S|N"});
}

TEST_F(PointCardsTest, ANewPointOfTheMainEditionIsActive)
{
    struct Case {
        bool vantorel;
        const char* actif;
    };
    for (const Case& k : {Case{true, "O"}, Case{false, "N"}}) {
        SCOPED_TRACE(k.vantorel);
        RegulatoryPoint p;
        // The fifth argument chooses the edition; a new point starts active only when it is true.
        p.load(c(), QStringLiteral("P1"), 0, true, k.vantorel);
        EXPECT_TRUE(p.isNew());
        // A new point starts with size B and type U in both editions.
        EXPECT_EQ(p.taille, QStringLiteral("B"));
        EXPECT_EQ(p.typeDo, QStringLiteral("U"));
        // The card shows "Actif" in the sibling edition only; it saves the
        // box as the point's state.
        EXPECT_EQ(p.actif, k.vantorel);
        RegulatoryPoint::Row row;
        row.code = QStringLiteral("PR2");
        row.label = QStringLiteral("Déversoir");
        row.localisation = QStringLiteral("A1");
        row.taille = p.taille;
        row.typeDo = p.typeDo;
        row.actif = p.actif;
        const int key = p.save(c(), row);
        EXPECT_EQ(rows(QStringLiteral("SELECT PMO_ACTIF, PMO_TAILLE, PMO_TYPE_DO FROM T_PT_MESURE WHERE CODE_PTM = :K"),
                       {{QStringLiteral("K"), key}}),
                  QStringList{QStringLiteral("%1|B|U").arg(QString::fromLatin1(k.actif))});
        // Removes PR2 so the next case can create the same code again.
        exec(QStringLiteral("DELETE FROM T_PT_MESURE WHERE PMO_CODE = 'PR2'"));
    }
    // A stored point keeps its flag in either edition.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_ACTIF = 'N' WHERE CODE_PTM = 60"));
    RegulatoryPoint stored;
    stored.load(c(), QStringLiteral("P1"), 60, true, true);
    // Loading a stored point reads PMO_ACTIF instead of the edition's default, so the 'N' set
    // above loads as false even with the fifth argument true.
    EXPECT_FALSE(stored.actif);
}

TEST_F(PointCardsTest, CardsShowStoredFormulasOverTheWorksPhysicalPoints)
{
    RegulatoryPoint network;
    network.load(c(), QStringLiteral("P1"), 60, true, true);
    // ConvertFormule replaces each key with the point's code and label and each letter with its
    // type label, here 50 with "PPS1 Amont" and D with "Débit".
    EXPECT_EQ(network.ConvertFormule(c(), network.formulas[0]), QStringLiteral("[PPS1 Amont].[Débit]"));
    EXPECT_EQ(network.ConvertFormule(c(), network.formulas[2]), QStringLiteral("[PPS4 Pluvio].[Général]"));
    // A plant's physical points are not the system's.
    EXPECT_EQ(network.ConvertFormule(c(), QStringLiteral("[17].[D]")), QStringLiteral("[17].[Débit]"));
    EXPECT_EQ(network.ConvertFormule(c(), QString()), QString());
    // A work without physical points shows the stored text.
    RegulatoryPoint bare;
    bare.load(c(), QStringLiteral("P974"), 0, false, true);
    // With no physical points on P974 the text comes back unchanged, letters included.
    EXPECT_EQ(bare.ConvertFormule(c(), QStringLiteral("[17].[D]*2")), QStringLiteral("[17].[D]*2"));
}

// --- a point deleted on another workstation ----------------------------------

// A card opened on a point that another workstation deletes (with its
// parameters) before "Valider": the save fails with the message and writes
// nothing, neither the point nor its parameters again.
TEST_F(PointCardsTest, ASaveOfAPointDeletedElsewhereFailsAndWritesNothing)
{
    const QString gone = QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste.");
    // The second connection plays the other workstation, whose deletes are visible to the first
    // card at save time.
    auto other = secondConnection();
    struct Case {
        const char* name;
        int codePtm;
        std::function<std::function<void()>()> open; // reads the point, gives its save
    };
    const Case cases[] = {
        {"plant's physical point", 17,
         [this] {
             // Held in a shared_ptr so the save lambda keeps the card alive after open returns.
             auto p = std::make_shared<PhysicalPoint>();
             p->load(c(), QStringLiteral("P1"), 17);
             // Adding 1313 makes the save write parameters too, which must not come back after the
             // deletion.
             p->add({QStringLiteral("1313")});
             return std::function<void()>([this, p] { p->save(c(), p->code, QStringLiteral("Changé"), p->comment, QStringLiteral("2V")); });
         }},
        {"collection system's physical point", 50,
         [this] {
             auto p = std::make_shared<NetworkPhysicalPoint>();
             p->load(c(), QStringLiteral("P1"), 50);
             return std::function<void()>([this, p] { p->save(c(), p->code, QStringLiteral("Changé"), p->comment, QString()); });
         }},
        {"plant's regulatory point", 30,
         [this] {
             auto p = std::make_shared<RegulatoryPoint>();
             p->load(c(), QStringLiteral("P1"), 30, false, true);
             return std::function<void()>([this, p] {
                 RegulatoryPoint::Row row;
                 row.code = QStringLiteral("E");
                 row.label = QStringLiteral("Changé");
                 p->save(c(), row);
             });
         }},
        {"collection system's regulatory point", 60,
         [this] {
             auto p = std::make_shared<RegulatoryPoint>();
             p->load(c(), QStringLiteral("P1"), 60, true, true);
             return std::function<void()>([this, p] {
                 RegulatoryPoint::Row row;
                 row.code = QStringLiteral("PR1");
                 row.label = QStringLiteral("Changé");
                 p->save(c(), row);
             });
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The card reads its point before the other connection deletes it, as a card opened on
        // screen would.
        const std::function<void()> save = k.open();
        const db::Params key{{QStringLiteral("P"), k.codePtm}};
        // The parameters are deleted before the point, matching the order another workstation
        // would use.
        other->exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE CODE_PTM = :P"), key);
        other->exec(QStringLiteral("DELETE FROM T_PT_MESURE WHERE CODE_PTM = :P"), key);
        QString message;
        try {
            // If save does not throw, message stays empty and the check below fails.
            save();
        } catch (const db::DbError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, gone);
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_PT_MESURE WHERE CODE_PTM = :P"), key).isEmpty());
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM J_PMO_PARAM WHERE CODE_PTM = :P"), key).isEmpty());
        // No row with the new label exists under any key, so the failed update did not fall back
        // to inserting the point again.
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_PT_MESURE WHERE PMO_LIBELLE = 'Changé'")).isEmpty());
        // The failed save leaves no transaction open on the connection.
        EXPECT_FALSE(c().inTransaction());
    }
}

// --- one code, two workstations ----------------------------------------------

// Two workstations create a point of the same work with the same code: both
// pass "Valider"'s check before either writes; the first save wins, the
// second is told that the code exists and writes nothing.
TEST_F(PointCardsTest, TwoWorkstationsCreatingOneCodeOneWinsTheOtherIsTold)
{
    auto other = secondConnection();
    struct Case {
        const char* name;
        QString code;
        // Loads a new point on a connection and gives its check and save.
        std::function<std::pair<std::function<bool()>, std::function<void()>>(db::Connection&)> open;
    };
    const Case cases[] = {
        {"plant's physical point", QStringLiteral("PP7"),
         [](db::Connection& on) {
             // Each call builds its own new card on the connection it is given, so two cards can
             // race on one code.
             auto p = std::make_shared<PhysicalPoint>();
             p->load(on, QStringLiteral("P1"), 0);
             p->add({QStringLiteral("1313")});
             return std::make_pair(
                 std::function<bool()>([&on, p] {
                     // Checked and saved in lowercase, yet counted below as "PP7": the code is
                     // upper-cased before it is stored.
                     return p->check(on, QStringLiteral("pp7"), QStringLiteral("Nouveau")) == PhysicalPoint::Refusal::None;
                 }),
                 std::function<void()>([&on, p] {
                     p->save(on, QStringLiteral("pp7"), QStringLiteral("Nouveau"), QString(), QStringLiteral("2V"));
                 }));
         }},
        {"collection system's physical point", QStringLiteral("PPS7"),
         [](db::Connection& on) {
             auto p = std::make_shared<NetworkPhysicalPoint>();
             p->load(on, QStringLiteral("P1"), 0);
             p->add({QStringLiteral("1552")});
             return std::make_pair(
                 std::function<bool()>([&on, p] {
                     return p->check(on, QStringLiteral("PPS7"), QStringLiteral("Nouveau"))
                         == NetworkPhysicalPoint::Refusal::None;
                 }),
                 std::function<void()>([&on, p] {
                     p->save(on, QStringLiteral("PPS7"), QStringLiteral("Nouveau"), QString(), QStringLiteral("R2"));
                 }));
         }},
        {"regulatory point", QStringLiteral("PR7"),
         [](db::Connection& on) {
             auto p = std::make_shared<RegulatoryPoint>();
             p->load(on, QStringLiteral("P1"), 0, true, true);
             return std::make_pair(
                 std::function<bool()>([&on, p] {
                     return p->check(on, QStringLiteral("PR7"), QStringLiteral("Nouveau"), QStringLiteral("A1"))
                         == RegulatoryPoint::Refusal::None;
                 }),
                 std::function<void()>([&on, p] {
                     RegulatoryPoint::Row row;
                     row.code = QStringLiteral("PR7");
                     row.label = QStringLiteral("Nouveau");
                     row.localisation = QStringLiteral("A1");
                     p->save(on, row);
                 }));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto [firstCheck, firstSave] = k.open(c());
        // Both cards load before either saves, so neither sees the other's point.
        const auto [secondCheck, secondSave] = k.open(*other);
        ASSERT_TRUE(firstCheck());
        // Both checks pass: nothing is written yet, so the check alone cannot stop the duplicate.
        ASSERT_TRUE(secondCheck());
        firstSave();
        QString told;
        try {
            // Only the second save can collide; the first must have gone through, or the count
            // below would be 0.
            secondSave();
        } catch (const db::DbError& e) {
            told = e.message();
        }
        // The second workstation gets the same text a failed check shows instead of a raw database
        // error.
        EXPECT_EQ(told, QStringLiteral("Ce code existe déjà"));
        // Exactly one row holds the code, so the losing save wrote nothing.
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE WHERE PMO_CODE = :C"), {{QStringLiteral("C"), k.code}}),
                  QStringList{"1"});
        // The losing connection is not left inside a transaction after the failure.
        EXPECT_FALSE(other->inTransaction());
    }
}
