// The point cards' rules without a database: the codes they propose, the
// characterisation of a collection system's overflow points, when a save
// makes the card recompute, and the formula text's collection-system and
// exchange forms.

#include "entry/core/FormulaExchange.h"
#include "entry/core/FormulaPoints.h"
#include "entry/core/NetworkPhysicalPoint.h"
#include "entry/core/RegulatoryPoint.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quendal::entry;

TEST(PointCardsRulesTest, ProposedCodes)
{
    // A collection system's physical point: the first free "PPS" code,
    // compared exactly.
    EXPECT_EQ(firstFreeCode(QStringLiteral("PPS"), {"PPS1", "PPS2", "PPS4"}), QStringLiteral("PPS3"));
    EXPECT_EQ(firstFreeCode(QStringLiteral("PPS"), {"pps1", "PPS 1", "PP1"}), QStringLiteral("PPS1"));
    EXPECT_EQ(firstFreeCode(QStringLiteral("PPS"), {}), QStringLiteral("PPS1"));

    // A regulatory point: "P" + category (or "M") + n, unless the typed code
    // is the user's own.
    struct Case {
        const char* typed;
        const char* localisation;
        const char* categorie;
        QStringList codes;
        const char* proposed; // nullptr: the typed code stays
    };
    const Case cases[] = {
        {"", "A3", "R", {}, "PR1"},
        {"", "S15", "L", {"PL1", "PL2"}, "PL3"},
        {"", "L9", "L", {"PL2"}, "PL1"},
        {"", "M1", "R", {"PM1"}, "PM2"},        // a localisation beginning with "M"
        {"", "M1", "R", {"PR1"}, "PM1"},
        {"PLX", "A3", "R", {"PR1"}, "PR2"},     // second character L: replaced
        {"PR1", "A4", "R", {"PR1"}, "PR2"},
        {"XM", "A4", "R", {}, "PR1"},
        {"ABC", "A3", "R", {}, nullptr},         // the user's code stays
        {"plx", "A3", "R", {}, nullptr},         // compared as typed
        {"A", "A3", "R", {}, nullptr},           // no second character
        {"", "A3", "R", {"pr1"}, "PR1"},         // codes compared exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.localisation);
        const std::optional<QString> code = automaticCode(QString::fromLatin1(c.typed), QString::fromLatin1(c.localisation),
                                                          QString::fromLatin1(c.categorie), c.codes);
        if (c.proposed)
            EXPECT_EQ(code, std::optional<QString>(QString::fromLatin1(c.proposed)));
        else
            EXPECT_EQ(code, std::nullopt);
    }
}

TEST(PointCardsRulesTest, Characterisation)
{
    // Three sizes, "A", "B", "C" (index 0 to 2).
    struct Case {
        const char* name;
        const char* localisation;
        bool aInit;
        bool vantorel;
        Characterisation before;
        Characterisation after;
    };
    Characterisation newPoint; // size "B", unitary, nothing checked
    newPoint.sizeIndex = 1;
    Characterisation storedFirstSize; // a stored A1 point of size "A", DO120 unchecked, rainfall checked
    storedFirstSize.sizeIndex = 0;
    storedFirstSize.pluvioChecked = true;
    Characterisation separatif; // shown as A1, separate network, size "C", rainfall checked
    separatif.groupVisible = separatif.do120Visible = separatif.pluvioEnabled = true;
    separatif.sizeIndex = 2;
    separatif.separatif = true;
    separatif.pluvioChecked = true;

    const auto make = [](bool group, bool do120Visible, bool do120Enabled, bool do120Checked, bool pluvioEnabled,
                         bool pluvioChecked, bool actif, int size, bool sep) {
        Characterisation s;
        s.groupVisible = group;
        s.do120Visible = do120Visible;
        s.do120Enabled = do120Enabled;
        s.do120Checked = do120Checked;
        s.pluvioEnabled = pluvioEnabled;
        s.pluvioChecked = pluvioChecked;
        s.actifVisible = actif;
        s.sizeIndex = size;
        s.separatif = sep;
        return s;
    };
    const Case cases[] = {
        // A new A1 point: "B", unitary, DO120 shown checked and locked, the
        // rainfall offered, "Actif" in the sibling edition only.
        {"new A1, main edition", "A1", true, true, newPoint, make(true, true, false, true, true, false, false, 1, false)},
        {"new A1, sibling edition", "A1", true, false, newPoint,
         make(true, true, false, true, true, false, true, 1, false)},
        // At opening the first size leaves DO120 as stored.
        {"stored A1 of the first size", "A1", true, true, storedFirstSize,
         make(true, true, true, false, true, true, false, 0, false)},
        // Chosen afterwards, A1 checks DO120 whatever the size.
        {"A1 chosen, first size", "A1", false, true, storedFirstSize,
         make(true, true, true, true, true, true, false, 0, false)},
        // R1: size and type, no DO120 to change, no rainfall.
        {"R1 chosen", "R1", false, false, separatif, make(true, false, false, true, false, false, false, 2, true)},
        {"R1 at opening, first size", "R1", true, false, storedFirstSize,
         make(true, false, true, false, false, false, false, 0, false)},
        // Another localisation: hidden, the second size, unitary, no
        // rainfall, DO120 checked (the size is not the first).
        {"from A1 to another", "L9", false, true, separatif, make(false, false, false, true, false, false, false, 1, false)},
        {"another at opening", "A3", true, false, storedFirstSize,
         make(false, false, false, true, false, false, false, 1, false)},
        {"no localisation", "", true, false, storedFirstSize,
         make(false, false, false, true, false, false, false, 1, false)},
    };
    const auto text = [](const Characterisation& s) {
        return QStringLiteral("group %1 do120 %2%3%4 pluvio %5%6 actif %7 size %8 %9")
            .arg(s.groupVisible)
            .arg(s.do120Visible)
            .arg(s.do120Enabled)
            .arg(s.do120Checked)
            .arg(s.pluvioEnabled)
            .arg(s.pluvioChecked)
            .arg(s.actifVisible)
            .arg(s.sizeIndex)
            .arg(s.separatif ? "S" : "U")
            .toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Characterisation s = c.before;
        ChangeLocGlobale(s, QString::fromLatin1(c.localisation), c.aInit, c.vantorel, 3);
        EXPECT_EQ(text(s), text(c.after));
    }

    // A size list of one entry: the hidden group selects it.
    Characterisation one = newPoint;
    ChangeLocGlobale(one, QStringLiteral("A3"), true, true, 1);
    EXPECT_EQ(one.sizeIndex, 0);
    EXPECT_TRUE(one.do120Enabled);

    // The user picks a size: the first unlocks DO120 without unchecking it,
    // another checks and locks it again.
    Characterisation picked = make(true, true, false, true, true, false, false, 0, false);
    TypeDOChange(picked);
    EXPECT_TRUE(picked.do120Enabled);
    EXPECT_TRUE(picked.do120Checked);
    picked.do120Checked = false;
    picked.sizeIndex = 2;
    TypeDOChange(picked);
    EXPECT_FALSE(picked.do120Enabled);
    EXPECT_TRUE(picked.do120Checked);
}

TEST(PointCardsRulesTest, WhenTheCardsRecompute)
{
    // The collection system's physical point.
    struct PhysicalCase {
        bool existing;
        qint64 deleted;
        bool paramDeleted;
        bool doCalcul;
    };
    const PhysicalCase physical[] = {
        {true, 0, false, false}, // label, comment or localisation only
        {true, 3, false, true},  // "Sys. Col. >>" dropped parameters with values
        {true, 0, true, true},   // a parameter taken off, even without values
        {false, 0, true, false}, // a new point never
        {false, 5, false, false},
    };
    for (const PhysicalCase& c : physical)
        EXPECT_EQ(networkPhysicalDoCalcul(c.existing, c.deleted, c.paramDeleted), c.doCalcul)
            << c.existing << " " << c.deleted << " " << c.paramDeleted;

    // The regulatory points.
    RegulatorySnapshot before;
    before.formulas = {QStringLiteral("[50].[D]"), QString(), QString(), QString()};
    before.localisation = QStringLiteral("A1");
    before.taille = QStringLiteral("B");
    before.typeDo = QStringLiteral("Unitaire/Mixe");
    before.actif = QStringLiteral("O");
    struct Case {
        const char* name;
        std::function<void(RegulatorySnapshot&)> change;
        bool plant;
        bool network;
    };
    const Case cases[] = {
        {"nothing", [](RegulatorySnapshot&) {}, false, false},
        {"a flow formula", [](RegulatorySnapshot& s) { s.formulas[0] = QStringLiteral("[50].[D]*2"); }, true, true},
        {"the same formula again", [](RegulatorySnapshot& s) { s.formulas[0] = QStringLiteral("[50].[D]"); }, false,
         false},
        {"the other formula", [](RegulatorySnapshot& s) { s.formulas[2] = QStringLiteral("[52].[G]"); }, true, true},
        {"the localisation", [](RegulatorySnapshot& s) { s.localisation = QStringLiteral("R1"); }, true, true},
        {"the size", [](RegulatorySnapshot& s) { s.taille = QStringLiteral("A"); }, false, true},
        {"the network type", [](RegulatorySnapshot& s) { s.typeDo = QStringLiteral("Séparatif"); }, false, true},
        {"the active flag", [](RegulatorySnapshot& s) { s.actif = QStringLiteral("N"); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegulatorySnapshot after = before;
        c.change(after);
        EXPECT_EQ(regulatoryDoCalcul(before, after, false), c.plant);
        EXPECT_EQ(regulatoryDoCalcul(before, after, true), c.network);
    }
}

TEST(PointCardsRulesTest, FormulaTypesOfTheCollectionSystem)
{
    const FormulaWork plant = FormulaWork::plant(QStringLiteral("P1"));
    const FormulaWork network = FormulaWork::network(QStringLiteral("SY1"));
    EXPECT_FALSE(plant.isNetwork());
    EXPECT_TRUE(network.isNetwork());
    EXPECT_EQ(network.typeOuvrage, QStringLiteral("COLL"));
    struct Case {
        char letter;
        QStringList plant;
        QStringList network;
    };
    const Case cases[] = {
        {'D', {"D"}, {"D"}},
        {'C', {"D", "C"}, {"D", "C"}},
        {'Q', {"Q"}, {"Q"}},
        {'A', {"A"}, {"A", "G"}},
        {'G', {"A"}, {"A", "G"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(formulaTypes(plant, QLatin1Char(c.letter)), c.plant);
        EXPECT_EQ(formulaTypes(network, QLatin1Char(c.letter)), c.network);
    }
    // The external inputs: three supports in the editors, two for the cards'
    // presence check.
    EXPECT_EQ(admittedSupports(QStringLiteral("A7"), QStringLiteral("3")), (QStringList{"3", "34", "36"}));
    EXPECT_EQ(presenceSupports(QStringLiteral("A7"), QStringLiteral("3")), (QStringList{"34", "36"}));
    EXPECT_EQ(presenceSupports(QStringLiteral("A1"), QStringLiteral("3")), QStringList{"3"});
}

TEST(PointCardsRulesTest, CardsShowFormulasOverTheWorksPhysicalPoints)
{
    FormulaLabels labels;
    labels.rows = {{50, QStringLiteral("PPS1"), QStringLiteral("Amont"), {}, {}},
                   {52, QStringLiteral("PPS4"), QStringLiteral("Pluie, [site]"), {}, {}}};
    labels.valueTypes = {{QStringLiteral("A"), QStringLiteral("Autre")},
                         {QStringLiteral("D"), QStringLiteral("Débit")},
                         {QStringLiteral("G"), QStringLiteral("Général")}};
    EXPECT_EQ(displayFormula(QStringLiteral("[52].[G]"), labels), QStringLiteral("[PPS4 Pluie, [site]].[Général]"));
    EXPECT_EQ(displayFormula(QStringLiteral("[50].[D]+[99].[D]"), labels),
              QStringLiteral("[PPS1 Amont].[Débit]+[99].[Débit]"));
    EXPECT_EQ(displayFormula(QString(), labels), QString());
    // A work without physical points shows the stored text, type letters
    // included.
    FormulaLabels none = labels;
    none.rows.clear();
    EXPECT_EQ(displayFormula(QStringLiteral("[50].[D]*2,5"), none), QStringLiteral("[50].[D]*2,5"));
}

TEST(PointCardsRulesTest, ExchangeForm)
{
    const QList<ExchangePoint> points{{12, QStringLiteral("PP1")}, {15, QStringLiteral("PP12")},
                                      {20, QStringLiteral("12")}};
    struct Case {
        const char* stored;
        const char* exchange;
    };
    const Case both[] = {
        {"[12].[D]", "[PP1].[D]"},
        {"[12].[D]+[15].[D]*0,5", "[PP1].[D]+[PP12].[D]*0,5"},
        {"[12].[D]*[20].[C]", "[PP1].[D]*[12].[C]"}, // a code made of digits
        {"[20].[G]", "[12].[G]"},
        {"([15].[Q]-[12].[Q])/2", "([PP12].[Q]-[PP1].[Q])/2"},
        {"", ""},
    };
    for (const Case& c : both) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(storedToExchange(QString::fromLatin1(c.stored), points), QString::fromLatin1(c.exchange));
        EXPECT_EQ(exchangeToStored(QString::fromLatin1(c.exchange), points), QString::fromLatin1(c.stored));
    }
    // Codes compare ignoring case; unknown references stay; blanks go.
    EXPECT_EQ(exchangeToStored(QStringLiteral("[pp1].[D]+[PPX].[D]"), points), QStringLiteral("[12].[D]+[PPX].[D]"));
    EXPECT_EQ(storedToExchange(QStringLiteral("[99].[D]+[12].[A]"), points), QStringLiteral("[99].[D]+[PP1].[A]"));
    EXPECT_EQ(storedToExchange(QStringLiteral("   "), points), QString());
    EXPECT_EQ(exchangeToStored(QStringLiteral(" "), points), QString());
}
