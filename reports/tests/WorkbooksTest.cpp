// Over PostgreSQL: the plant's regulatory workbooks filled on recording
// documents laid out as the shipped templates, from the plant-year fixture.
// Each report has its cell map as one table (named cell, rows and columns
// from it, value), checked whole: every cell written, and no other; then
// its edge cases as changes of the fixture with the cells that change.

#include "engine/results/ReferenceInflow.h"
#include "engine/results/WeeklyMeans.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/office/OdsSpreadsheet.h"
#include "reports/core/BilanAnnuel.h"
#include "reports/core/BilanConformite.h"
#include "reports/core/BilanFluxAnnuel.h"
#include "reports/core/BilanInterAnnuel.h"
#include "reports/core/BilanMensuel.h"
#include "reports/core/Templates.h"
#include "reports/tests/PlantYear.h"
#include "shell/core/ModuleDonnees.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <map>

#include <cmath>
#include <optional>
#include <set>

using namespace quendal;
using namespace quendal::reports;
using quendal::office::RecordingSpreadsheet;
using quendal::reportstest::kPlantYearStep;
using quendal::reportstest::PlantYearTest;

namespace {

// Short alias for the fixture's plant code, used in every fill call and output path below.
const QString kStep = kPlantYearStep;

// A value expected in a cell: a number, a text, or "nothing written".
using V = std::optional<QVariant>;
// An entry with none expects the cell to stay unwritten. Because expectedMap removes its key, it
// also cancels any earlier entry for the same cell.
const V none = std::nullopt;
// Numbers are stored as doubles; same() compares them with a relative tolerance, not by type.
V n(double x)
{
    return QVariant(x);
}
// A text value, even an empty one, expects the cell to be written. t(QString()) therefore differs
// from none: it asks for a written empty string.
V t(const QString& s)
{
    return QVariant(s);
}

// Cells from a named cell (empty name: row and column as they stand).
struct At {
    // Sheet position, 1-based, as the recording document and the sheet constants below number
    // them.
    int sheet;
    // Template name to start from. When it is empty, dy and dx are the absolute row and column.
    QString anchor;
    int dy;
    int dx;
    V value;
    // complianceCells drops every entry with this flag set when the case has no annual results.
    bool result = false; // a compliance field read from the annual results
};

// A row of values from a named cell moved `dy` rows, one column after the
// other from `dx`.
QList<At> row(int sheet, const QString& anchor, int dy, std::initializer_list<V> values, int dx = 0)
{
    // Example: row(ST, "B1_1313", 1, {n(9), none, n(10)}) gives three entries on the row below the
    // name, at dx 0, 1 and 2; the middle one expects nothing written.
    QList<At> out;
    for (const V& v : values)
        out.append({sheet, anchor, dy, dx++, v});
    return out;
}

using CellKey = std::tuple<int, int, int>;

// Example: {A3, "", 1, 1} resolves to sheet 1, row 1, column 1, the top-left cell. A named entry
// adds its offsets to the row and column the document records for the name.
CellKey resolve(const RecordingSpreadsheet& doc, const At& a)
{
    if (a.anchor.isEmpty())
        return {a.sheet, a.dy, a.dx};
    const int r = doc.namedRow(a.sheet, a.anchor);
    const int c = doc.namedColumn(a.sheet, a.anchor);
    // A row not above 0 means the template lacks the name. The failure is recorded, but a key is
    // still returned, so the cell then also shows up as missing or extra in the report.
    EXPECT_GT(r, 0) << "no named cell " << a.anchor.toStdString() << " on sheet " << a.sheet;
    return {a.sheet, r + a.dy, c + a.dx};
}

// The expected map: later entries win (an edge case changes a cell of the
// whole map; "nothing written" removes it).
QMap<CellKey, QVariant> expectedMap(const RecordingSpreadsheet& doc, const QList<At>& cells)
{
    // QMap orders keys by sheet, then row, then column, so the failure list comes out in document
    // order.
    QMap<CellKey, QVariant> out;
    for (const At& a : cells) {
        const CellKey k = resolve(doc, a);
        // insert replaces an earlier value for the same key; that is how an edge case overrides
        // one cell of a whole map.
        if (a.value)
            out.insert(k, *a.value);
        else
            out.remove(k);
    }
    return out;
}

// Formats one cell for the failure list: sheet, column letters, row and value.
QString describe(const CellKey& k, const QVariant& v)
{
    QString letters;
    // The column is turned into letters in bijective base 26. Example: 28 gives (27 % 26) = 1, so
    // 'B', then c = 27 / 26 = 1 gives 'A', and the result is "AB". Column 0 gives no letters.
    for (int c = std::get<2>(k); c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(QLatin1Char('A').unicode() + (c - 1) % 26));
    return QStringLiteral("feuille %1 %2%3 = %4")
        .arg(std::get<0>(k))
        .arg(letters)
        .arg(std::get<1>(k))
        .arg(v.typeId() == QMetaType::QString ? QStringLiteral("« %1 »").arg(v.toString()) : QString::number(v.toDouble(), 'g', 17));
}

// A text matches only another text with the same characters. Two numbers match when equal or
// within a relative 1e-9. 1E-20 and 0 stay distinct: their difference, 1E-20, exceeds 1e-9 ×
// 1E-20.
bool same(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.typeId() == b.typeId() && a.toString() == b.toString();
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x == y || std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
}

// Every cell expected is written with its value, and no other.
void expectCells(const RecordingSpreadsheet& doc, const QList<At>& cells)
{
    // Two passes: first every expected cell against what was written, then every written cell
    // against the expectation. All mismatches are gathered into a single failure that lists each
    // one.
    const QMap<CellKey, QVariant> expected = expectedMap(doc, cells);
    QStringList wrong;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The prefixes tell the three kinds apart: "manque" for a cell never written, "attendu …
        // écrit" for a wrong value, "en trop" for an unexpected write.
        if (!doc.cells.contains(it.key()))
            wrong.append(QStringLiteral("manque   ") + describe(it.key(), it.value()));
        else if (!same(doc.cells.value(it.key()), it.value()))
            wrong.append(QStringLiteral("attendu  ") + describe(it.key(), it.value()) + QStringLiteral("   écrit ")
                         + describe(it.key(), doc.cells.value(it.key())));
    }
    for (auto it = doc.cells.cbegin(); it != doc.cells.cend(); ++it)
        if (!expected.contains(it.key()))
            wrong.append(QStringLiteral("en trop  ") + describe(it.key(), it.value()));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

// The hidden columns, as (sheet, named cell, columns from it).
void expectHiddenColumns(const RecordingSpreadsheet& doc, const QList<std::tuple<int, QString, int>>& columns)
{
    std::set<std::pair<int, int>> expected;
    for (const auto& [sheet, anchor, dx] : columns)
        expected.insert({sheet, doc.namedColumn(sheet, anchor) + dx});
    // Built from the document's own record, so a column hidden twice counts once.
    const std::set<std::pair<int, int>> hidden(doc.hiddenColumns.cbegin(), doc.hiddenColumns.cend());
    EXPECT_EQ(hidden, expected);
}

class WorkbooksTest : public PlantYearTest {
protected:
    // Percentile for the plant and 2024 as the engine computes it; the maps compare their
    // percentile cells with this value.
    double pc95() { return results::GetValeurPC95(c(), kStep, 2024, -1); }
};

} // namespace

TEST_F(WorkbooksTest, TheFixtureHasNoInflowHistory)
{
    // The percentile of the years before: none here. The engine's last
    // attempt (one year) answers 0 rather than -1 for want of days, so the
    // cells of the percentile show 0 in every map below.
    EXPECT_EQ(pc95(), 0);
}

// --- the monthly report ---------------------------------------------------------

namespace {

// Sheets of the monthly workbook.
constexpr int A3 = 1, A4 = 2, A2 = 3, A5 = 5, ST = 6;

// The whole expected map of the March 2024 monthly workbook on the fixture. The edge cases below
// build on it: they start from it, override cells or filter it.
QList<At> marchCells()
{
    QList<At> c;
    // The first entry has an empty anchor, so it addresses row 1, column 1 of the first sheet
    // directly.
    c += {{A3, QString(), 1, 1, t(QStringLiteral("Département : 06"))},
          {A3, QStringLiteral("Station"), 0, 0, t(QStringLiteral("Nice Est (Nice)"))},
          {A3, QStringLiteral("Mois"), 0, 0, t(QStringLiteral("3/2024"))},
          {A3, QStringLiteral("nb_de_jours"), 0, 0, n(31)},
          // PARAM1 empty: the second and third parameters take slots 1 and 2
          {A3, QStringLiteral("TITRE_PARAM1"), 0, 0, t(QStringLiteral("NO3-"))},
          {A3, QStringLiteral("TITRE_PARAM1"), 1, 1, t(QStringLiteral("mg/L"))},
          {A3, QStringLiteral("TITRE_PARAM1"), 1, 2, t(QStringLiteral("Kg/j"))},
          {A3, QStringLiteral("TITRE_PARAM2"), 0, 0, t(QStringLiteral("E. coli"))},
          {A3, QStringLiteral("TITRE_PARAM2"), 1, 1, t(QStringLiteral("n/100 mL"))},
          {A3, QStringLiteral("TITRE_PARAM2"), 1, 2, t(QStringLiteral("n/j"))},
          // flows: day 2 at 0 shows as 1E-20, day 3 without a measure
          {A3, QStringLiteral("A3_1552"), 0, 0, n(1500)},
          {A3, QStringLiteral("A3_1552"), 1, 0, n(1e-20)},
          {A3, QStringLiteral("A3_1552"), 3, 0, n(1600)},
          {A3, QStringLiteral("A3_1302"), 0, 0, n(7.6)},
          {A3, QStringLiteral("A3_1553"), 0, 0, n(1e-20)},
          {A3, QStringLiteral("A3_1553"), 1, 0, n(12.5)},
          {A3, QStringLiteral("CREF_1552"), 0, 0, n(2500)},
          {A3, QStringLiteral("CREF_PC95"), 0, 0, n(0)}};
    // Each measure takes two cells: the remark sign, written as empty text when there is none,
    // then the value.
    c += row(A3, QStringLiteral("A3_1313"), 0, {t(QString()), n(250)});
    // two points on day 4: the lowest code
    c += row(A3, QStringLiteral("A3_1313"), 3, {t(QString()), n(200)});
    // two fractions on day 1: raw water
    c += row(A3, QStringLiteral("A3_1314"), 0, {t(QString()), n(600)});
    // remarks "2" and "7" give "<", others nothing
    c += row(A3, QStringLiteral("A3_1350"), 1, {t(QStringLiteral("<")), n(0.5)});
    // The remark on day 1 of 1305 gives "<"; on day 4 there is no such remark, so the sign cell
    // holds empty text.
    c += row(A3, QStringLiteral("A3_1305"), 0, {t(QStringLiteral("<")), n(300)});
    c += row(A3, QStringLiteral("A3_1305"), 3, {t(QString()), n(280)});
    // Slot 1 holds the NO3- parameter named by TITRE_PARAM1 above; slot 2 holds E. coli.
    c += row(A3, QStringLiteral("A3_PARAM1"), 0, {t(QString()), n(12)});
    c += row(A3, QStringLiteral("A3_PARAM2"), 0, {t(QString()), n(5000)});

    // The A4 sheet's rows start at its own named cells; dy counts days from the first of the
    // month.
    c += {{A4, QStringLiteral("A4_1552"), 0, 0, n(1450)},
          // a pH of 0 is a value, not a missing one
          {A4, QStringLiteral("A4_1302"), 0, 0, n(0)},
          // the later event of day 4 writes over the earlier
          {A4, QStringLiteral("A4_COMMENT"), 3, 0, t(QStringLiteral("Orage & crue"))},
          {A4, QStringLiteral("A4_COMMENT"), 8, 0, t(QStringLiteral("Panne de pompe"))}};
    c += row(A4, QStringLiteral("A4_1313"), 0, {t(QString()), n(8)});
    c += row(A4, QStringLiteral("A4_1350"), 0, {t(QStringLiteral("<")), n(0.3)});

    // A2 has a single flow and one 1313 measure, both on day 2 (dy 1).
    c += {{A2, QStringLiteral("A2_1552"), 1, 0, n(35)}};
    c += row(A2, QStringLiteral("A2_1313"), 1, {t(QString()), n(120)});
    // A5's only flow is a 0 on day 4, written as 1E-20 like the A3 flow of day 2.
    c += {{A5, QStringLiteral("A5_1552"), 3, 0, n(1e-20)}};

    // daily results: no yield where FA3 is -1, no day whose inflow load is 0
    c += row(ST, QStringLiteral("B1_1313"), 0, {n(8), n(96.8), n(11.6)});
    // The middle entry is none: this day's yield cell stays unwritten.
    c += row(ST, QStringLiteral("B1_1313"), 1, {n(9), none, n(10)});
    c += row(ST, QStringLiteral("B1_PARAM1"), 0, {n(10), n(20), n(14.5)});
    c += row(ST, QStringLiteral("B1_PARAM2"), 0, {n(100), n(98), n(145)});
    // the counts of failing days of the sample-judged 1313 and 1340, not of 1314
    c += row(ST, QStringLiteral("DEP_1313"), 0, {n(1), n(0), n(2)});
    c += row(ST, QStringLiteral("DEP_1313"), 1, {n(8.5), n(95.9), n(10.8)});
    c += row(ST, QStringLiteral("DEP_1313"), 2, {n(9), n(96.8), n(11.6)});
    c += row(ST, QStringLiteral("DEP_1313"), 3, {n(8), n(95), n(10)});
    c += row(ST, QStringLiteral("DEP_1314"), 1, {n(40), n(91), n(55)});
    c += row(ST, QStringLiteral("DEP_1314"), 2, {n(45), n(93), n(60)});
    c += row(ST, QStringLiteral("DEP_1314"), 3, {n(35), n(89), n(50)});
    // Row 0 holds the failing-day counts of PARAM1, all 0. The three rows below repeat the slot's
    // one daily result.
    c += row(ST, QStringLiteral("DEP_PARAM1"), 0, {n(0), n(0), n(0)});
    for (int dy = 1; dy <= 3; ++dy)
        c += row(ST, QStringLiteral("DEP_PARAM1"), dy, {n(10), n(20), n(14.5)});
    // limits in force in March: 1314's first special period (March to June),
    // the general case elsewhere (1313's second period runs November to
    // February); a limit never entered (NULL) empties its cell, one entered
    // as 0 shows 0
    const V unset = t(QString());
    // Each limit block: maximum concentration, minimum yield and maximum load on the first row,
    // then the redhibitory value alone on the row below.
    const auto limits = [&](const QString& block, double cmax, double rmin, double fmax, V redhib) {
        c += row(ST, QStringLiteral("CMAX_") + block, 0, {n(cmax), n(rmin), n(fmax)});
        c += {{ST, QStringLiteral("CMAX_") + block, 1, 0, redhib}};
    };
    limits(QStringLiteral("1305"), 35, 90, 50, n(85));
    limits(QStringLiteral("1313"), 25, 80, 30, n(50));
    limits(QStringLiteral("1314"), 150, 70, 350, n(300));
    limits(QStringLiteral("1319"), 10, 70, 15, n(20));
    limits(QStringLiteral("1335"), 5, 0, 8, n(10));
    // 1551 and 1350 take unset for their redhibitory cell, so the map expects a written empty cell
    // rather than none.
    limits(QStringLiteral("1551"), 15, 70, 20, unset);
    limits(QStringLiteral("1350"), 2, 80, 3, unset);
    limits(QStringLiteral("PARAM1"), 50, 0, 60, n(70));
    // PARAM2's load limit, entered as 0, is expected as 0, and its redhibitory value, never
    // entered, as empty text.
    limits(QStringLiteral("PARAM2"), 1000, 99, 0, unset);
    return c;
}

// Recording document laid out as the shipped monthly template. The "3.0" matches the subject the
// templates test reads from that file.
RecordingSpreadsheet monthlyDoc()
{
    return reportstest::recordingOf(QStringLiteral("Modele_bilan_mensuel_3.ods"), QStringLiteral("3.0"));
}

// The columns hidden in March: the third slot empty on every sheet, the
// load column of the microbiological second slot.
QList<std::tuple<int, QString, int>> marchHidden()
{
    // Four columns per sheet, twenty in all: the three columns of slot 3, which is empty, and
    // column 2 of slot 2. On A3 that column is the "n/j" load column of E. coli, under
    // TITRE_PARAM2.
    QList<std::tuple<int, QString, int>> h;
    const QList<std::pair<int, QString>> blocks = {{A3, QStringLiteral("A3_PARAM")}, {A4, QStringLiteral("A4_PARAM")},
                                                   {A2, QStringLiteral("A2_PARAM")}, {A5, QStringLiteral("A5_PARAM")},
                                                   {ST, QStringLiteral("B1_PARAM")}};
    // The same two slots are hidden on each of the five sheets that carry parameter blocks.
    for (const auto& [sheet, prefix] : blocks) {
        for (int dx = 0; dx < 3; ++dx)
            h.append({sheet, prefix + QStringLiteral("3"), dx});
        h.append({sheet, prefix + QStringLiteral("2"), 2});
    }
    return h;
}

} // namespace

TEST_F(WorkbooksTest, TheMonthlyCellMap)
{
    RecordingSpreadsheet doc = monthlyDoc();
    fillBilanMensuel(doc, kStep, 2024, 3);
    expectCells(doc, marchCells());
    expectHiddenColumns(doc, marchHidden());
    // Both A2 and A5 have flows in March, so no sheet is hidden.
    EXPECT_TRUE(doc.hiddenSheets.isEmpty());
    // The month's rainfall was rebuilt from the measures.
    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure::date, valeur FROM t_pluvio_step ORDER BY 1")),
              (QStringList{QStringLiteral("2024-03-01|0"), QStringLiteral("2024-03-02|12.5")}));
}

// Each case reseeds the fixture and applies one database change. It then starts from the March
// map, or from an empty map when whole is set, adjusts it in the branches below, and appends the
// case's own cells last.
TEST_F(WorkbooksTest, TheMonthlyEdgeCases)
{
    struct Case {
        const char* name;
        QString change;
        int month;
        // Appended after every other entry, so these cells win.
        QList<At> cells; // changes of the March map (month 3), or the whole map
        bool whole = false;
        // Compared as a list, so the order in which the fill hides the sheets matters.
        QList<int> hiddenSheets = {};
    };
    const Case cases[] = {
        {"a percentile from the years before", QStringLiteral(
             "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, f_analysee, qualif, finalite)"
             " SELECT 102, d, '1552', 1000 + extract(doy FROM d), '1', '23', '1', '1'"
             " FROM generate_series('2023-01-01'::timestamp, '2023-12-31', interval '1 day') d"),
         3, {}},
        {"no flow at A2 nor A5: their sheets hidden and not written",
         QStringLiteral("DELETE FROM t_mesures_step WHERE code_ptm IN (101, 105) AND code_param = '1552'"), 3,
         {{A2, QStringLiteral("A2_1552"), 1, 0, none}, {A2, QStringLiteral("A2_1313"), 1, 0, none},
          {A2, QStringLiteral("A2_1313"), 1, 1, none}, {A5, QStringLiteral("A5_1552"), 3, 0, none}},
         false, {A2, A5}},
        {"only 24-hour balances: sheets without daily values",
         QStringLiteral("UPDATE t_mesures_step SET finalite = '2'; UPDATE t_result_j SET finalite = '2'"), 3,
         {}, false, {A2, A5}},
        {"January: the second period (November to February) applies",
         QString(), 1, {}, true, {A2, A5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Reseeded per case, so one case's change does not carry into the next.
        seedPlantYear();
        if (!k.change.isEmpty())
            exec(k.change);
        RecordingSpreadsheet doc = monthlyDoc();
        fillBilanMensuel(doc, kStep, 2024, k.month);
        // A whole case starts empty; the others start from the March map.
        QList<At> cells = k.whole ? QList<At>{} : marchCells();
        const QString name = QString::fromLatin1(k.name);
        // Branches are chosen by the start of the case name, so renaming a case changes which
        // adjustment applies.
        if (name.startsWith(QStringLiteral("a percentile"))) {
            const double p = pc95();
            // Proves the added year yields a percentile. Otherwise the case would simply match the
            // base map's 0.
            ASSERT_GT(p, 0);
            // Appended after the map's CREF_PC95 entry of 0, so this value replaces it.
            cells.append({A3, QStringLiteral("CREF_PC95"), 0, 0, n(p)});
        } else if (name.startsWith(QStringLiteral("only 24-hour"))) {
            // With every measure and daily result moved to the second finality, the map keeps only
            // these entries: the A3 heading, titles, reference cells and A3_1553, the A4 comments,
            // and the ST count and limit blocks. Everything else the March map expects is dropped.
            QList<At> kept;
            for (const At& a : cells)
                if (a.sheet == A3 && (a.anchor.isEmpty() || a.anchor == QLatin1String("Station") || a.anchor == QLatin1String("Mois")
                                      || a.anchor == QLatin1String("nb_de_jours") || a.anchor.startsWith(QLatin1String("TITRE"))
                                      || a.anchor.startsWith(QLatin1String("CREF_")) || a.anchor == QLatin1String("A3_1553")))
                    kept.append(a);
                else if (a.sheet == A4 && a.anchor == QLatin1String("A4_COMMENT"))
                    kept.append(a);
                else if (a.sheet == ST && (a.anchor.startsWith(QLatin1String("DEP_")) || a.anchor.startsWith(QLatin1String("CMAX_"))))
                    kept.append(a);
            // The dropped entries are not turned into none. They simply vanish from the
            // expectation, so any write there fails as extra.
            cells = kept;
        } else if (k.whole) {
            // January: no measure, only the heading, the titles, the
            // reference inflow, the events of March aside, and the limits of
            // January.
            for (const At& a : marchCells())
                if (a.sheet == A3 && (a.anchor.isEmpty() || a.anchor.startsWith(QLatin1String("TITRE"))
                                      || a.anchor == QLatin1String("Station") || a.anchor.startsWith(QLatin1String("CREF_"))))
                    cells.append(a);
                else if (a.sheet == ST && a.anchor.startsWith(QLatin1String("CMAX_"))
                         && a.anchor != QLatin1String("CMAX_1313") && a.anchor != QLatin1String("CMAX_1314"))
                    cells.append(a);
            // January keeps 31 days, like March; only the month text changes.
            cells += {{A3, QStringLiteral("Mois"), 0, 0, t(QStringLiteral("1/2024"))},
                      {A3, QStringLiteral("nb_de_jours"), 0, 0, n(31)}};
            // In January, 1313's second period applies: 35, 70, 40 and redhibitory 85 replace
            // March's 25, 80, 30 and 50.
            cells += row(ST, QStringLiteral("CMAX_1313"), 0, {n(35), n(70), n(40)});
            cells += {{ST, QStringLiteral("CMAX_1313"), 1, 0, n(85)}};
            // 1314 returns to the general case in January: 125, 75, 300 and 250, instead of its
            // first special period's 150, 70, 350 and 300.
            cells += row(ST, QStringLiteral("CMAX_1314"), 0, {n(125), n(75), n(300)});
            cells += {{ST, QStringLiteral("CMAX_1314"), 1, 0, n(250)}};
        }
        // Appended last, so a case's own entries override anything set above.
        cells += k.cells;
        expectCells(doc, cells);
        EXPECT_EQ(doc.hiddenSheets, k.hiddenSheets);
        // Hidden sheets have no PARAM column hidden.
        QList<std::tuple<int, QString, int>> hidden;
        // The March hidden columns, minus those on sheets hidden in this case.
        for (const auto& h : marchHidden())
            if (!k.hiddenSheets.contains(std::get<0>(h)))
                hidden.append(h);
        expectHiddenColumns(doc, hidden);
    }
}

// Rewrites the three extra-parameter settings. It then checks which titles the fill writes on the
// first sheet, in slot order, and which columns it hides there.
TEST_F(WorkbooksTest, TheMonthlyExtraParametersPacked)
{
    struct Case {
        const char* name;
        // Spliced verbatim into the UPDATE below as SQL.
        QString params; // PARAM1, PARAM2, PARAM3
        QStringList titles;
        QList<std::tuple<int, QString, int>> hiddenOnFirstSheet;
    };
    // An empty string and NULL both count as unset. In the second case the only set parameter, the
    // third, goes to slot 1, and slots 2 and 3 are hidden whole. In the third case the
    // microbiological parameter comes first, so slot 1 loses only its load column.
    const Case cases[] = {
        {"none set", QStringLiteral("NULL, NULL, NULL"), {},
         {{A3, QStringLiteral("A3_PARAM1"), 0}, {A3, QStringLiteral("A3_PARAM1"), 1}, {A3, QStringLiteral("A3_PARAM1"), 2},
          {A3, QStringLiteral("A3_PARAM2"), 0}, {A3, QStringLiteral("A3_PARAM2"), 1}, {A3, QStringLiteral("A3_PARAM2"), 2},
          {A3, QStringLiteral("A3_PARAM3"), 0}, {A3, QStringLiteral("A3_PARAM3"), 1}, {A3, QStringLiteral("A3_PARAM3"), 2}}},
        {"the third alone goes to slot 1", QStringLiteral("'', NULL, '1340'"), {QStringLiteral("NO3-")},
         {{A3, QStringLiteral("A3_PARAM2"), 0}, {A3, QStringLiteral("A3_PARAM2"), 1}, {A3, QStringLiteral("A3_PARAM2"), 2},
          {A3, QStringLiteral("A3_PARAM3"), 0}, {A3, QStringLiteral("A3_PARAM3"), 1}, {A3, QStringLiteral("A3_PARAM3"), 2}}},
        {"three set, the microbiological one first", QStringLiteral("'1449', '1340', '1313'"),
         {QStringLiteral("E. coli"), QStringLiteral("NO3-"), QStringLiteral("DBO5")},
         {{A3, QStringLiteral("A3_PARAM1"), 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        seedPlantYear();
        exec(QStringLiteral("UPDATE t_autre_param SET (param1, param2, param3) = (%1)").arg(k.params));
        RecordingSpreadsheet doc = monthlyDoc();
        fillBilanMensuel(doc, kStep, 2024, 3);
        QStringList titles;
        // An unwritten title reads back as an invalid variant and is skipped. The list thus holds
        // the written titles in slot order.
        for (int s = 1; s <= 3; ++s) {
            const QVariant v = doc.cell(A3, doc.namedRow(A3, QStringLiteral("TITRE_PARAM%1").arg(s)),
                                        doc.namedColumn(A3, QStringLiteral("TITRE_PARAM%1").arg(s)));
            if (v.isValid())
                titles.append(v.toString());
        }
        EXPECT_EQ(titles, k.titles);
        QList<std::pair<int, int>> firstSheet;
        // Only the first sheet's hidden columns count here; the other sheets are not checked in
        // this test.
        for (const auto& h : doc.hiddenColumns)
            if (h.first == A3)
                firstSheet.append(h);
        std::set<std::pair<int, int>> expected;
        for (const auto& [sheet, anchor, dx] : k.hiddenOnFirstSheet)
            expected.insert({sheet, doc.namedColumn(sheet, anchor) + dx});
        const std::set<std::pair<int, int>> hidden(firstSheet.cbegin(), firstSheet.cend());
        EXPECT_EQ(hidden, expected);
        // An extra parameter equal to a regulated one fills both blocks.
        if (k.titles.size() == 3) {
            const int r = doc.namedRow(A3, QStringLiteral("A3_PARAM3"));
            EXPECT_EQ(doc.cell(A3, r, doc.namedColumn(A3, QStringLiteral("A3_PARAM3")) + 1), QVariant(250.0));
            EXPECT_EQ(doc.cell(A3, r, doc.namedColumn(A3, QStringLiteral("A3_1313")) + 1), QVariant(250.0));
        }
    }
}

// --- the annual report -----------------------------------------------------------

namespace {

// Sheet positions of the annual workbook: the main sheet and the indicators sheet.
constexpr int AN = 1, IND = 5;

// xmax and xmaxf are the engine's weekly maxima for flow and load. They are passed in so the map
// matches whatever span the engine used.
QList<At> annualCells(double xmax, double xmaxf)
{
    QList<At> c;
    // The annual heading repeats the monthly one; the year is written as a number, not as text.
    c += {{AN, QString(), 1, 1, t(QStringLiteral("Département : 06"))},
          {AN, QStringLiteral("Station"), 0, 0, t(QStringLiteral("Nice Est (Nice)"))},
          {AN, QStringLiteral("Annee"), 0, 0, n(2024)},
          {AN, QStringLiteral("DREF"), 0, 0, n(2500)},
          {AN, QStringLiteral("PC95"), 0, 0, n(0)},
          {AN, QStringLiteral("TITRE_PARAM1"), 0, 0, t(QStringLiteral("NO3-"))},
          {AN, QStringLiteral("TITRE_PARAM1"), 1, 1, t(QStringLiteral("Conc.\nmg/L"))},
          {AN, QStringLiteral("TITRE_PARAM1"), 1, 3, t(QStringLiteral("Flux\nKg/j"))},
          {AN, QStringLiteral("TITRE_PARAM2"), 0, 0, t(QStringLiteral("E. coli"))},
          {AN, QStringLiteral("TITRE_PARAM2"), 1, 1, t(QStringLiteral("Conc.\nn/100 mL"))},
          {AN, QStringLiteral("TITRE_PARAM2"), 1, 3, t(QStringLiteral("Flux\nn/j"))}};
    // rainfall: March 0 + 12.5, April 0 (its total shows 1E-20); the year
    // of the daily values
    c += {{AN, QStringLiteral("Pluvio_c"), 6, 0, n(12.5)}, {AN, QStringLiteral("Pluvio_c"), 9, 0, n(1e-20)},
          {AN, QStringLiteral("Pluvio_c"), 37, 0, n(12.5 / 3)}, {AN, QStringLiteral("Pluvio_c"), 38, 0, n(12.5)},
          {AN, QStringLiteral("Pluvio_c"), 39, 0, n(1e-20)}, {AN, QStringLiteral("Pluvio_c"), 40, 0, n(12.5)},
          {AN, QStringLiteral("Pluvio_m"), 6, 0, n(6.25)}, {AN, QStringLiteral("Pluvio_m"), 7, 0, n(12.5)},
          {AN, QStringLiteral("Pluvio_m"), 9, 0, n(1e-20)}, {AN, QStringLiteral("Pluvio_m"), 10, 0, n(1e-20)}};
    // volumes of March: A3's two points pooled, remark "1" only
    const auto volumes = [&](const QString& anchor, double moy, double max, double min, double total) {
        // Each flow block: dy 6 and 7 hold March's mean and maximum, then dy 37 to 40 hold the
        // year's mean, maximum, minimum and total.
        c += {{AN, anchor, 6, 0, n(moy)}, {AN, anchor, 7, 0, n(max)}, {AN, anchor, 37, 0, n(moy)},
              {AN, anchor, 38, 0, n(max)}, {AN, anchor, 39, 0, n(min)}, {AN, anchor, 40, 0, n(total)}};
    };
    // Worked: March's A3 flows are 1500, 0 shown as 1E-20, and 1600. Total 3100, mean 3100/3 ≈
    // 1033.33, maximum 1600, minimum 1E-20.
    volumes(QStringLiteral("A3_1552"), 3100.0 / 3, 1600, 1e-20, 3100);
    volumes(QStringLiteral("A2_1552"), 35, 35, 35, 35);
    // A5's single zero flow gives 1E-20 for each of its statistics.
    volumes(QStringLiteral("A5_1552"), 1e-20, 1e-20, 1e-20, 1e-20);
    // monthly results: March (rows 6 to 8) and April (9 to 11)
    c += row(AN, QStringLiteral("B1_1313"), 6, {n(8.5), n(95.9), n(10.8)});
    c += row(AN, QStringLiteral("B1_1313"), 7, {n(9), n(95), n(11.6)});
    c += row(AN, QStringLiteral("B1_1313"), 8, {n(1), n(0), n(2)});
    c += row(AN, QStringLiteral("B1_1313"), 9, {n(6), n(97), n(8)});
    c += row(AN, QStringLiteral("B1_1313"), 10, {n(7), n(96), n(9)});
    // April's third row of 1313 is all zeros; the map expects the zeros written.
    c += row(AN, QStringLiteral("B1_1313"), 11, {n(0), n(0), n(0)});
    c += row(AN, QStringLiteral("B1_1314"), 6, {n(40), n(91), n(55)});
    c += row(AN, QStringLiteral("B1_1314"), 7, {n(45), n(89), n(60)});
    c += row(AN, QStringLiteral("B1_1314"), 8, {n(3), n(1), n(1)});
    c += row(AN, QStringLiteral("B1_PARAM1"), 6, {n(10), n(20), n(14.5)});
    c += row(AN, QStringLiteral("B1_PARAM1"), 7, {n(10), n(20), n(14.5)});
    c += row(AN, QStringLiteral("B1_PARAM1"), 8, {n(0), n(0), n(0)});
    // the year (finality "O" rows)
    const auto year = [&](const QString& block, std::array<double, 3> nbd, std::array<double, 3> moy,
                          std::array<double, 3> max, std::array<double, 3> min) {
        // Four rows per block, named by the lambda's arguments: counts, mean, maximum and minimum,
        // each across three columns.
        c += row(AN, QStringLiteral("DEP_") + block, 0, {n(nbd[0]), n(nbd[1]), n(nbd[2])});
        c += row(AN, QStringLiteral("DEP_") + block, 1, {n(moy[0]), n(moy[1]), n(moy[2])});
        c += row(AN, QStringLiteral("DEP_") + block, 2, {n(max[0]), n(max[1]), n(max[2])});
        c += row(AN, QStringLiteral("DEP_") + block, 3, {n(min[0]), n(min[1]), n(min[2])});
    };
    // 1305's counts are all zero, and the zeros are written.
    year(QStringLiteral("1305"), {0, 0, 0}, {12, 95, 16}, {30, 99, 40}, {5, 88, 7});
    year(QStringLiteral("1313"), {1, 0, 2}, {8.5, 95.9, 10.8}, {12, 98, 14}, {5, 90, 7});
    year(QStringLiteral("1314"), {3, 1, 1}, {40, 91, 55}, {60, 95, 80}, {30, 85, 40});
    year(QStringLiteral("1319"), {0, 0, 0}, {6, 90, 8}, {9, 95, 12}, {3, 85, 4});
    year(QStringLiteral("1335"), {0, 0, 0}, {2, 92, 3}, {4, 97, 5}, {1, 80, 1});
    year(QStringLiteral("1551"), {0, 0, 0}, {9, 80, 12}, {14, 85, 18}, {6, 70, 8});
    year(QStringLiteral("1350"), {0, 0, 0}, {1.2, 85, 1.6}, {2, 90, 2.5}, {0.8, 80, 1});
    // PARAM1 has one result, so its mean, maximum and minimum rows all carry the same three
    // values.
    year(QStringLiteral("PARAM1"), {0, 0, 0}, {10, 20, 14.5}, {10, 20, 14.5}, {10, 20, 14.5});
    year(QStringLiteral("PARAM2"), {0, 0, 0}, {100, 98, 145}, {150, 99, 200}, {50, 95, 70});
    // norms: both periods defined (P = 2); the general case on every row,
    // then a parameter's special case on its own row
    c += {{AN, QStringLiteral("MAX_CP1"), 0, 0, t(QStringLiteral("Période 1 (de début Mars à fin Juin)"))},
          {AN, QStringLiteral("MAX_CP2"), 0, 0, t(QStringLiteral("Période 2 (de début Novembre à fin Février)"))}};
    c += row(AN, QStringLiteral("MAX_CP2"), 1, {n(3), n(6), n(11), n(2)});
    // (a redhibitory value never entered, NaN here, empties its cell)
    const auto norms = [&](const QString& block, std::array<std::array<double, 4>, 3> rows) {
        // Three norm rows per block. The redhibitory value sits in its own RHE_ column; 1551 and
        // 1350 have no RHE_ name in the template, as the templates test lists.
        for (int i = 0; i < 3; ++i) {
            c += row(AN, QStringLiteral("MAX_") + block, i, {n(rows[i][0]), n(rows[i][1]), n(rows[i][2])});
            if (block != QLatin1String("1551") && block != QLatin1String("1350"))
                c += {{AN, QStringLiteral("RHE_") + block, i, 0, std::isnan(rows[i][3]) ? t(QString()) : n(rows[i][3])}};
        }
    };
    norms(QStringLiteral("1305"), {{{35, 90, 50, 85}, {35, 90, 50, 85}, {35, 90, 50, 85}}});
    // 1313's third row carries its second-period limits: the same 35, 70, 40 and 85 the January
    // monthly map expects.
    norms(QStringLiteral("1313"), {{{25, 80, 30, 50}, {25, 80, 30, 50}, {35, 70, 40, 85}}});
    // 1314's second row carries its first special period: the 150, 70, 350 and 300 of the March
    // monthly map.
    norms(QStringLiteral("1314"), {{{125, 75, 300, 250}, {150, 70, 350, 300}, {125, 75, 300, 250}}});
    norms(QStringLiteral("1319"), {{{10, 70, 15, 20}, {10, 70, 15, 20}, {10, 70, 15, 20}}});
    norms(QStringLiteral("1335"), {{{5, 0, 8, 10}, {5, 0, 8, 10}, {5, 0, 8, 10}}});
    // The fourth values, 0, are never used, since 1551 and 1350 have no RHE_ cell.
    norms(QStringLiteral("1551"), {{{15, 70, 20, 0}, {15, 70, 20, 0}, {15, 70, 20, 0}}});
    norms(QStringLiteral("1350"), {{{2, 80, 3, 0}, {2, 80, 3, 0}, {2, 80, 3, 0}}});
    norms(QStringLiteral("PARAM1"), {{{50, 0, 60, 70}, {50, 0, 60, 70}, {50, 0, 60, 70}}});
    // NaN marks a redhibitory value never entered; the lambda maps it to a written empty text.
    const double never = std::nan("");
    norms(QStringLiteral("PARAM2"), {{{1000, 99, 0, never}, {1000, 99, 0, never}, {1000, 99, 0, never}}});
    // indicators: a 0 is not written (1305's and 1319's shares outside
    // normal conditions, 1350 without balances)
    const auto indicators = [&](const QString& code, std::initializer_list<V> values) {
        // Indicators run down one column from each IND_ name, one row per value.
        int dy = 0;
        for (const V& v : values)
            c += {{IND, QStringLiteral("IND_") + code, dy++, 0, v}};
    };
    indicators(QStringLiteral("1305"), {n(95), n(16), n(330), n(314), none});
    indicators(QStringLiteral("1313"), {n(95.9), n(10.8), n(320), n(310), n(12.5)});
    indicators(QStringLiteral("1314"), {n(91), n(55), n(700), n(650), n(400.0 / 24)});
    indicators(QStringLiteral("1319"), {n(90), n(8), n(80), n(72), none});
    indicators(QStringLiteral("1551"), {n(80), n(12), n(60), n(48), n(100.0 / 12)});
    indicators(QStringLiteral("1350"), {n(85), n(1.6), n(10), n(8.4), none});
    // The two weekly maxima come from the arguments. The seven sludge quantities below are fixture
    // values and are not derived here.
    c += {{IND, QStringLiteral("POL_MAX_E"), 0, 0, n(xmaxf)},  {IND, QStringLiteral("D_MAX_E"), 0, 0, n(xmax)},
          {IND, QStringLiteral("QA_MS_P"), 0, 0, n(120.5)},    {IND, QStringLiteral("QA_AE_E"), 0, 0, n(300)},
          {IND, QStringLiteral("QA_SP_S"), 0, 0, n(4.2)},      {IND, QStringLiteral("QA_MS_EV"), 0, 0, n(100)},
          {IND, QStringLiteral("Epandage"), 0, 0, n(60)},      {IND, QStringLiteral("Incineration"), 0, 0, n(30)},
          {IND, QStringLiteral("CompostProd"), 0, 0, n(10)}};
    return c;
}

// Recording of the annual template; "4.0" is the subject the templates test reads from that file.
RecordingSpreadsheet annualDoc()
{
    return reportstest::recordingOf(QStringLiteral("Modele_bilan_annuel_4.ods"), QStringLiteral("4.0"));
}

} // namespace

TEST_F(WorkbooksTest, TheAnnualCellMap)
{
    // The weekly maxima as the engine returns them over the percentile's
    // span (1 year here).
    int I = 0;
    results::GetValeurPC95(c(), kStep, 2024, I, -1);
    const double xmax = results::Moyenne_Hebdo_Debit(c(), 2024, I, kStep).maximum;
    const double xmaxf = results::Moyenne_Hebdo_Flux(c(), 2024, I, kStep).maximum;
    // Both maxima must be positive, so the map cannot pass against unwritten cells.
    ASSERT_GT(xmax, 0);
    ASSERT_GT(xmaxf, 0);
    RecordingSpreadsheet doc = annualDoc();
    fillBilanAnnuel(doc, kStep, 2024);
    expectCells(doc, annualCells(xmax, xmaxf));
    // Same rule as the monthly sheets: slot 3 is empty, and slot 2, E. coli, loses its load
    // column.
    expectHiddenColumns(doc, {{AN, QStringLiteral("B1_PARAM3"), 0},
                              {AN, QStringLiteral("B1_PARAM3"), 1},
                              {AN, QStringLiteral("B1_PARAM3"), 2},
                              {AN, QStringLiteral("B1_PARAM2"), 2}});
    EXPECT_TRUE(doc.hiddenSheets.isEmpty());
}

// The weekly maxima are read once, from the fixture as seeded, before any case changes it.
TEST_F(WorkbooksTest, TheAnnualEdgeCases)
{
    int I = 0;
    results::GetValeurPC95(c(), kStep, 2024, I, -1);
    const double xmax = results::Moyenne_Hebdo_Debit(c(), 2024, I, kStep).maximum;
    const double xmaxf = results::Moyenne_Hebdo_Flux(c(), 2024, I, kStep).maximum;

    // The norms of every block, none written.
    QList<At> noNorms;
    // Every norm cell of every block set to none, RHE_ cells only where the template has them.
    for (const QString& b : {QStringLiteral("1305"), QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1319"),
                             QStringLiteral("1335"), QStringLiteral("1551"), QStringLiteral("1350"), QStringLiteral("PARAM1"),
                             QStringLiteral("PARAM2")})
        for (int i = 0; i < 3; ++i) {
            noNorms += row(AN, QStringLiteral("MAX_") + b, i, {none, none, none});
            if (b != QLatin1String("1551") && b != QLatin1String("1350"))
                noNorms += {{AN, QStringLiteral("RHE_") + b, i, 0, none}};
        }

    struct Case {
        const char* name;
        QString change;
        QList<At> cells;
    };
    // The first period's heading becomes empty text, and the first two cells of the row under
    // MAX_CP2 go unwritten.
    QList<At> onlyPeriod2 = {{AN, QStringLiteral("MAX_CP1"), 0, 0, t(QString())},
                             {AN, QStringLiteral("MAX_CP2"), 1, 0, none},
                             {AN, QStringLiteral("MAX_CP2"), 1, 1, none}};
    // P = 1: the general case on the first two rows; the third only where
    // the second period is a special case (1313); 1314's first special case
    // still on the second row.
    for (const QString& b : {QStringLiteral("1305"), QStringLiteral("1314"), QStringLiteral("1319"), QStringLiteral("1335"),
                             QStringLiteral("1551"), QStringLiteral("1350"), QStringLiteral("PARAM1"), QStringLiteral("PARAM2")}) {
        // The third norm row of every block but 1313 is unwritten; 1313 keeps it through its
        // second-period special case.
        onlyPeriod2 += row(AN, QStringLiteral("MAX_") + b, 2, {none, none, none});
        if (b != QLatin1String("1551") && b != QLatin1String("1350"))
            onlyPeriod2 += {{AN, QStringLiteral("RHE_") + b, 2, 0, none}};
    }
    // No obligation at all: every norm unwritten, both period headings written as empty text, and
    // the four cells under MAX_CP2 unwritten.
    QList<At> noObligation = noNorms;
    noObligation += {{AN, QStringLiteral("MAX_CP1"), 0, 0, t(QString())}, {AN, QStringLiteral("MAX_CP2"), 0, 0, t(QString())}};
    noObligation += row(AN, QStringLiteral("MAX_CP2"), 1, {none, none, none, none});
    // With every sludge quantity at 0, none of these seven cells is written.
    QList<At> noSludge;
    for (const char* cell : {"QA_MS_P", "QA_AE_E", "QA_SP_S", "QA_MS_EV", "Epandage", "Incineration", "CompostProd"})
        noSludge += {{IND, QString::fromLatin1(cell), 0, 0, none}};

    const Case cases[] = {
        {"only the second period defined", QStringLiteral("UPDATE t_oblig_l_cp SET mois_debut_ex1 = 0, mois_fin_ex1 = 0"),
         onlyPeriod2},
        {"no local obligation", QStringLiteral("DELETE FROM t_oblig_l"), noObligation},
        {"no sludge taken away nor produced",
         QStringLiteral("UPDATE t_result_a SET qte_ms_prod = 0, qte_mat_ext = 0, qte_sprod = 0, qte_ms_e = 0, qte_ms_i = 0,"
                        " qte_ms_c1 = 0"),
         noSludge},
        {"a parameter's row without the quantities keeps the shares",
         QStringLiteral("UPDATE t_result_a SET qte_ms_e = 0, qte_ms_i = 0, qte_ms_c1 = 0 WHERE code_param = '1551'"),
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case has a change, applied to a freshly seeded fixture.
        seedPlantYear();
        exec(k.change);
        RecordingSpreadsheet doc = annualDoc();
        fillBilanAnnuel(doc, kStep, 2024);
        QList<At> cells = annualCells(xmax, xmaxf);
        cells += k.cells;
        // The last case keeps its shares but clears 1551's quantities. The 1551 row is read last,
        // and the total it leaves is 0, so QA_MS_EV is not written.
        if (QString::fromLatin1(k.name).startsWith(QStringLiteral("a parameter's row")))
            // 1551 is the last row: the total of the last row read is 0.
            cells += {{IND, QStringLiteral("QA_MS_EV"), 0, 0, none}};
        expectCells(doc, cells);
    }
}

// --- the inter-annual report ------------------------------------------------------

TEST_F(WorkbooksTest, TheInterAnnualCellMap)
{
    // "1.0" is the subject the templates test reads from this template.
    RecordingSpreadsheet doc = reportstest::recordingOf(QStringLiteral("Modele_bilan_interannuel_1.ods"), QStringLiteral("1.0"));
    fillBilanInterAnnuel(doc, kStep, 2024);
    QList<At> c;
    c += {{1, QString(), 1, 1, t(QStringLiteral("Département : 06"))},
          {1, QStringLiteral("Station"), 0, 0, t(QStringLiteral("Nice Est (Nice)"))},
          {1, QStringLiteral("DREF"), 0, 0, n(2500)},
          {1, QStringLiteral("PC95"), 0, 0, n(0)},
          {1, QStringLiteral("TITRE_PARAM1"), 0, 0, t(QStringLiteral("NO3-"))},
          {1, QStringLiteral("TITRE_PARAM1"), 1, 1, t(QStringLiteral("Conc.\nmg/L"))},
          {1, QStringLiteral("TITRE_PARAM1"), 1, 3, t(QStringLiteral("Flux\nKg/j"))},
          {1, QStringLiteral("TITRE_PARAM2"), 0, 0, t(QStringLiteral("E. coli"))},
          {1, QStringLiteral("TITRE_PARAM2"), 1, 1, t(QStringLiteral("Conc.\nn/100 mL"))},
          {1, QStringLiteral("TITRE_PARAM2"), 1, 3, t(QStringLiteral("Flux\nn/j"))}};
    // every year numbered, 2022 without results
    for (int k = 0; k < 5; ++k)
        c += {{1, QStringLiteral("B1_ANNEE"), 2 * k, 0, n(2020 + k)}};
    // Each year takes two rows under a block: the means at dy and a second row at dy+1. dy is 2 ×
    // (year − 2020), so 2024 sits at 8, and 2022's rows at 4 appear in no call.
    const auto years = [&](const QString& block, int dy, std::array<double, 3> moy, std::array<double, 3> ext) {
        c += row(1, QStringLiteral("B1_") + block, dy, {n(moy[0]), n(moy[1]), n(moy[2])});
        c += row(1, QStringLiteral("B1_") + block, dy + 1, {n(ext[0]), n(ext[1]), n(ext[2])});
    };
    years(QStringLiteral("1313"), 0, {10, 94, 12}, {15, 88, 18});
    years(QStringLiteral("1313"), 2, {11, 93, 13}, {16, 87, 19});
    // 1313 has results for 2020, 2021, 2023 and 2024 (dy 0, 2, 6, 8); the other regulated blocks
    // have 2024 only.
    years(QStringLiteral("1313"), 6, {9, 95, 11}, {14, 89, 17});
    years(QStringLiteral("1313"), 8, {8.5, 95.9, 10.8}, {12, 90, 14});
    years(QStringLiteral("1305"), 8, {12, 95, 16}, {30, 88, 40});
    years(QStringLiteral("1314"), 8, {40, 91, 55}, {60, 85, 80});
    years(QStringLiteral("1319"), 8, {6, 90, 8}, {9, 85, 12});
    years(QStringLiteral("1335"), 8, {2, 92, 3}, {4, 80, 5});
    years(QStringLiteral("1551"), 8, {9, 80, 12}, {14, 70, 18});
    years(QStringLiteral("1350"), 8, {1.2, 85, 1.6}, {2, 80, 2.5});
    // PARAM1 also has a 2023 result, at dy 6.
    years(QStringLiteral("PARAM1"), 6, {11, 21, 15}, {12, 19, 16});
    years(QStringLiteral("PARAM1"), 8, {10, 20, 14.5}, {10, 20, 14.5});
    years(QStringLiteral("PARAM2"), 8, {100, 98, 145}, {150, 95, 200});
    expectCells(doc, c);
    // The microbiological parameter loses its load column, as in the
    // annual report (the column under its "Flux" heading).
    expectHiddenColumns(doc, {{1, QStringLiteral("B1_PARAM3"), 0},
                              {1, QStringLiteral("B1_PARAM3"), 1},
                              {1, QStringLiteral("B1_PARAM3"), 2},
                              {1, QStringLiteral("B1_PARAM2"), 2}});
    // The hidden load column is the one under TITRE_PARAM2's "Flux" heading: B1_PARAM2's column
    // plus 2 equals TITRE_PARAM2's column plus 3.
    EXPECT_EQ(doc.namedColumn(1, QStringLiteral("B1_PARAM2")) + 2, doc.namedColumn(1, QStringLiteral("TITRE_PARAM2")) + 3);
}

// --- the annual flux report --------------------------------------------------------

TEST_F(WorkbooksTest, TheAnnualFluxCellMap)
{
    // Each case reseeds and applies its change. The map is then rebuilt from scratch, with the
    // case's cells appended last so they win.
    struct Case {
        const char* name;
        QString change;
        QList<At> cells;
    };
    // Deleting 1319's annual row leaves its block's cells unwritten without moving any other
    // block. Clearing the commune and the yearly settings leaves the department and commune empty
    // and the reference flow at 0.
    const Case cases[] = {
        {"the year", QString(), {}},
        {"a parameter without its row keeps its block", QStringLiteral("DELETE FROM t_result_a WHERE code_param = '1319'"),
         row(1, QStringLiteral("B1_1319"), 0, {none, none, none, none}) + row(1, QStringLiteral("B1_1319"), 2, {none, none, none})},
        {"a plant without commune nor yearly settings", QStringLiteral("UPDATE t_step SET s_c_insee = NULL; DELETE FROM t_hist_step"),
         {{1, QString(), 1, 1, t(QStringLiteral("Département : "))},
          {1, QStringLiteral("Station"), 0, 0, t(QStringLiteral("Nice Est ()"))},
          {1, QStringLiteral("DREF"), 0, 0, n(0)}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        seedPlantYear();
        if (!k.change.isEmpty())
            exec(k.change);
        // "1.1" is the subject the templates test reads from this template.
        RecordingSpreadsheet doc = reportstest::recordingOf(QStringLiteral("Modele_bilan_Flux_annuel_1.ods"), QStringLiteral("1.1"));
        fillBilanFluxAnnuel(doc, kStep, 2024);
        QList<At> c = {{1, QString(), 1, 1, t(QStringLiteral("Département : 06"))},
                       {1, QStringLiteral("Station"), 0, 0, t(QStringLiteral("Nice Est (Nice)"))},
                       {1, QStringLiteral("ANNEE"), 0, 0, n(2024)},
                       {1, QStringLiteral("DREF"), 0, 0, n(2500)},
                       {1, QStringLiteral("PC95"), 0, 0, n(0)}};
        // Each block: four values on its first row (mean concentration, inflow load, mean yield,
        // mean load), then two values on the third row at dx 0 and 2.
        const auto block = [&](const QString& code, double moyC, double fluxIn, double moyR, double moyF, double cgC, double cgR) {
            c += row(1, QStringLiteral("B1_") + code, 0, {n(moyC), n(fluxIn), n(moyR), n(moyF)});
            c += {{1, QStringLiteral("B1_") + code, 2, 0, n(cgC)}, {1, QStringLiteral("B1_") + code, 2, 2, n(cgR)}};
        };
        // the self-monitoring rows ("O") only
        block(QStringLiteral("1313"), 8.5, 320, 95.9, 10.8, 8.2, 96.1);
        block(QStringLiteral("1314"), 40, 700, 91, 55, 38, 92);
        block(QStringLiteral("1319"), 6, 80, 90, 8, 6, 90);
        block(QStringLiteral("1551"), 9, 60, 80, 12, 9, 80);
        block(QStringLiteral("1350"), 1.2, 10, 85, 1.6, 1.2, 85);
        // A case's none entries here remove the block's cells set just above.
        c += k.cells;
        expectCells(doc, c);
    }
}

// --- the compliance report ---------------------------------------------------------

namespace {

// Sheet positions of the compliance workbook. T7 is on sheet 6 and T6 on sheet 7, so the table
// number passed to fields() and the sheet differ for those two.
constexpr int T1 = 1, T2 = 2, T3 = 3, T4 = 4, T5 = 5, T7 = 6, T6 = 7;

// The shipped layout of a compliance table.
QHash<QString, std::pair<int, int>> layoutOf(int table)
{
    // Reads c_conformite_t<table>: one row per field, with its column and row offsets, stored as
    // (dx, dy). Each call queries afresh, so a map built after a change to the table sees the
    // change.
    QHash<QString, std::pair<int, int>> out;
    db::Query q(quendal::dataConnection(), QStringLiteral("SELECT champ, dx, dy FROM c_conformite_t%1").arg(table));
    q.open();
    for (q.first(); !q.eof(); q.next())
        out.insert(q[QStringLiteral("champ")].toString(), {q[QStringLiteral("dx")].toInt(), q[QStringLiteral("dy")].toInt()});
    return out;
}

// Fields at a block by their layout: {CHAMP, value}.
QList<At> fields(int sheet, int table, const QString& anchor, const QList<std::pair<const char*, V>>& values)
{
    // Read at each call, so expectations built after an edit to a layout table follow the edited
    // layout.
    const auto layout = layoutOf(table);
    QList<At> out;
    for (const auto& [champ, v] : values) {
        const QString name = QString::fromLatin1(champ);
        // A field absent from the layout falls back to offsets (0, 0), the block's named cell
        // itself. The missing-row case relies on this.
        const auto [dx, dy] = layout.value(name, {0, 0});
        // Limits, yearly sample counts, the and/or flags, the name and the microbiological marker
        // are obligations. Every other field is a result, dropped when the year has no annual
        // results.
        const bool obligation = name.startsWith(QLatin1String("C_MAX_S")) || name.startsWith(QLatin1String("C_REDHIB_S"))
                             || name.startsWith(QLatin1String("R_ELIM_MIN")) || name.startsWith(QLatin1String("F_MAX_S"))
                             || name.startsWith(QLatin1String("ETOU")) || name == QLatin1String("NB_MES_AN")
                             || name == QLatin1String("NOM") || name == QLatin1String("MICROBIO");
        out.append({sheet, anchor, dy, dx, v, !obligation});
    }
    return out;
}

// The whole expected map of the 2024 compliance workbook. With results false, every field marked
// as a result is removed, and only the obligations and headings stay.
QList<At> complianceCells(double drefL, double drefE, bool results = true)
{
    QList<At> c;
    // CNOMINALE is written as text with a decimal comma, so same() compares it as a string.
    c += {{T1, QStringLiteral("Annee"), 0, 0, n(2024)},
          {T1, QStringLiteral("DREF_CEE"), 0, 0, n(drefE)},
          {T1, QStringLiteral("CNOMINALE"), 0, 0, t(QStringLiteral("720,5"))},
          {T3, QStringLiteral("DREF"), 0, 0, n(drefL)}};
    // T1: the all-finality rows ("N") first
    c += fields(T1, 1, QStringLiteral("T1_1314"),
                {{"C_MAX_S", n(125)}, {"C_REDHIB_S", n(250)}, {"R_ELIM_MIN", n(75)}, {"NB_MES_AN", n(12)},
                 {"CONF_EU", t(QStringLiteral("Non"))}, {"NB_MES_D_EU", n(3)}, {"NB_MES_R_EU", n(30)},
                 {"NB_MES_RH_EU", n(1)}, {"NB_MES_RT", n(30)}, {"NB_TOL_EU", n(2)}});
    // T1_1313 lists no NB_MES_RH_EU, so its cell is expected unwritten, whereas T1_1314 shows 1.
    c += fields(T1, 1, QStringLiteral("T1_1313"),
                {{"C_MAX_S", n(25)}, {"C_REDHIB_S", n(50)}, {"R_ELIM_MIN", n(70)}, {"NB_MES_AN", n(12)},
                 {"CONF_EU", t(QStringLiteral("Oui"))}, {"NB_MES_D_EU", n(2)}, {"NB_MES_R_EU", n(24)},
                 {"NB_MES_RT", n(26)}, {"NB_TOL_EU", n(2)}});
    // T1's two verdicts: the computed one, "Non", and the administrative one, "Oui".
    c += {{T1, QStringLiteral("CONF_CEE"), 0, 0, t(QStringLiteral("Non"))},
          {T1, QStringLiteral("CONF_CEE_ADM"), 0, 0, t(QStringLiteral("Oui"))}};
    // T2: nitrogen required, phosphorus not, microbiology required
    c += {{T2, QStringLiteral("T2_1551"), 0, 0, t(QStringLiteral("Requis"))},
          {T2, QStringLiteral("T2_1350"), 0, 0, t(QStringLiteral("Non requis"))},
          {T2, QStringLiteral("T2_MICROB"), 0, 0, t(QStringLiteral("Requis"))}};
    // Offsets come from table 2's layout, measured from T2_1551.
    c += fields(T2, 2, QStringLiteral("T2_1551"),
                {{"C_MAX_S", n(15)}, {"R_ELIM_MIN", n(70)}, {"NB_MES_AN", n(12)}, {"CONF_EU", t(QStringLiteral("Oui"))},
                 {"MOY_C_CN", n(9.2)}, {"MOY_R_CN", n(79.5)}, {"NB_MES_R_EU", n(12)}, {"NB_MES_RT", n(12)}});
    // the microbiological verdict of the first row, "N" rows first
    c += fields(T2, 2, QStringLiteral("T2_MICROB"), {{"CONF_EU", t(QStringLiteral("Non"))}});
    // T3: the periods, the self-monitoring rows ("O") first; the special
    // fields written (the plant has periods), 0 and empty values not
    c += {{T3, QStringLiteral("CAS_PART_1"), 0, 0, t(QStringLiteral("De début Mars à fin Juin"))},
          {T3, QStringLiteral("CAS_PART_2"), 0, 0, t(QStringLiteral("De début Novembre à fin Février"))}};
    c += fields(T3, 3, QStringLiteral("T3_1305"),
                {{"C_MAX_S", n(35)}, {"C_REDHIB_S", n(85)}, {"F_MAX_S", n(50)}, {"R_ELIM_MIN", n(90)}, {"NB_MES_AN", n(12)},
                 {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))},
                 // a code without a label
                 {"CONF", t(QStringLiteral("Inconnu"))}, {"MAX_C", n(30)}, {"MAX_F", n(40)}, {"MIN_R", n(88)},
                 {"NB_MES_R", n(24)}, {"NB_MES_RT", n(24)}, {"NB_TOL", n(2)}});
    // 1314 carries the _EX1 fields, its first-period special case; 1313 below carries _EX2.
    c += fields(T3, 3, QStringLiteral("T3_1314"),
                {{"C_MAX_S", n(125)}, {"C_REDHIB_S", n(250)}, {"F_MAX_S", n(300)}, {"R_ELIM_MIN", n(75)}, {"NB_MES_AN", n(12)},
                 {"ETOU", t(QStringLiteral("Et"))}, {"ETOU_F", t(QStringLiteral("Ou"))}, {"C_MAX_S_EX1", n(150)},
                 {"C_REDHIB_S_EX1", n(300)}, {"F_MAX_S_EX1", n(350)}, {"R_ELIM_MIN_EX1", n(70)},
                 {"CONF", t(QStringLiteral("Non"))}, {"MAX_C", n(60)}, {"MAX_F", n(80)}, {"MIN_R", n(85)}, {"NB_MES_D", n(3)},
                 {"NB_MES_HCN", n(4)}, {"NB_MES_R", n(20)}, {"NB_MES_RH", n(1)}, {"NB_MES_RT", n(24)}, {"NB_TOL", n(2)}});
    c += fields(T3, 3, QStringLiteral("T3_1313"),
                {{"C_MAX_S", n(25)}, {"C_REDHIB_S", n(50)}, {"F_MAX_S", n(30)}, {"R_ELIM_MIN", n(80)}, {"NB_MES_AN", n(12)},
                 {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Et"))}, {"C_MAX_S_EX2", n(35)},
                 {"C_REDHIB_S_EX2", n(85)}, {"F_MAX_S_EX2", n(40)}, {"R_ELIM_MIN_EX2", n(70)},
                 {"CONF", t(QStringLiteral("Oui"))}, {"MAX_C", n(12)}, {"MAX_F", n(14)}, {"MIN_R", n(90)}, {"NB_MES_D", n(1)},
                 {"NB_MES_HCN", n(3)}, {"NB_MES_R", n(21)}, {"NB_MES_RT", n(24)}, {"NB_TOL", n(2)}});
    // The local verdicts: the computed one and the administrative one, whose code has no label and
    // shows "Inconnu", as on T3_1305.
    c += {{T3, QStringLiteral("CONF_LOCALE"), 0, 0, t(QStringLiteral("Oui"))},
          {T3, QStringLiteral("CONF_LOCALE_ADM"), 0, 0, t(QStringLiteral("Inconnu"))},
          {T3, QStringLiteral("PERCENT_DEBITS"), 0, 0, n(97)}};
    // T4: four further sample-judged parameters, in order of their codes;
    // ammonium takes the third slot
    c += fields(T4, 4, QStringLiteral("T4_PARAM1"),
                {{"NOM", t(QStringLiteral("NO2-"))}, {"C_MAX_S", n(1)}, {"C_REDHIB_S", n(3)}, {"F_MAX_S", n(2)},
                 {"NB_MES_AN", n(4)}, {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))},
                 {"CONF", t(QStringLiteral("Oui"))}, {"MAX_C", n(0.8)}, {"MAX_F", n(1.2)}, {"MIN_R", n(40)},
                 {"NB_MES_R", n(4)}, {"NB_MES_RT", n(4)}, {"NB_TOL", n(1)}});
    // The T4 slots follow the EParam order checked in the cell-map test: NO2-, then NO3-, then
    // NH4+.
    c += fields(T4, 4, QStringLiteral("T4_PARAM2"),
                {{"NOM", t(QStringLiteral("NO3-"))}, {"C_MAX_S", n(50)}, {"C_REDHIB_S", n(70)}, {"F_MAX_S", n(60)},
                 {"NB_MES_AN", n(4)}, {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))},
                 {"CONF", t(QStringLiteral("Oui"))}, {"MAX_C", n(10)}, {"MAX_F", n(14.5)}, {"MIN_R", n(20)},
                 {"NB_MES_R", n(4)}, {"NB_MES_RT", n(4)}, {"NB_TOL", n(1)}});
    // The third slot is 1335, the code the ammonium edge case moves to T6 by switching it to
    // means.
    c += fields(T4, 4, QStringLiteral("T4_PARAM3"),
                {{"NOM", t(QStringLiteral("NH4+"))}, {"C_MAX_S", n(5)}, {"C_REDHIB_S", n(10)}, {"F_MAX_S", n(8)},
                 {"NB_MES_AN", n(6)}, {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))},
                 {"CONF", t(QStringLiteral("Oui"))}, {"MAX_C", n(4)}, {"MAX_F", n(5)}, {"MIN_R", n(80)},
                 {"NB_MES_R", n(6)}, {"NB_MES_RT", n(6)}, {"NB_TOL", n(1)}});
    // T5: nitrogen and phosphorus judged on means
    c += fields(T5, 5, QStringLiteral("T5_1551"),
                {{"C_MAX_S", n(15)}, {"F_MAX_S", n(20)}, {"R_ELIM_MIN", n(70)}, {"NB_MES_AN", n(12)},
                 {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))}, {"CONF", t(QStringLiteral("Oui"))},
                 {"MAX_C", n(14)}, {"MAX_F", n(18)}, {"MIN_R", n(70)}, {"MOY_C_CG", n(9)}, {"MOY_F_CG", n(12)},
                 {"MOY_R_CG", n(80)}, {"NB_MES_HCN", n(1)}, {"NB_MES_R", n(12)}, {"NB_MES_RT", n(12)}});
    // T5_1350 writes no NB_MES_R nor NB_MES_RT; only the fields listed are expected.
    c += fields(T5, 5, QStringLiteral("T5_1350"),
                {{"C_MAX_S", n(2)}, {"F_MAX_S", n(3)}, {"R_ELIM_MIN", n(80)}, {"NB_MES_AN", n(12)},
                 {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))}, {"CONF", t(QStringLiteral("Oui"))},
                 {"MAX_C", n(2)}, {"MAX_F", n(2.5)}, {"MIN_R", n(80)}, {"MOY_C_CG", n(1.2)}, {"MOY_F_CG", n(1.6)},
                 {"MOY_R_CG", n(85)}, {"NB_MES_HCN", n(2)}});
    // T6: the microbiological parameter judged on means, with its marker
    c += fields(T6, 6, QStringLiteral("T6_PARAM1"),
                {{"NOM", t(QStringLiteral("E. coli"))}, {"C_MAX_S", n(1000)}, {"R_ELIM_MIN", n(99)}, {"NB_MES_AN", n(4)},
                 {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))}, {"MICROBIO", t(QStringLiteral("OUI"))},
                 {"CONF", t(QStringLiteral("Oui"))}, {"MAX_C", n(150)}, {"MAX_F", n(200)}, {"MIN_R", n(95)},
                 {"MOY_C_CG", n(100)}, {"MOY_F_CG", n(145)}, {"MOY_R_CG", n(98)}, {"NB_MES_R", n(4)}, {"NB_MES_RT", n(4)}});
    // T7: Kjeldahl nitrogen judged sample by sample
    c += fields(T7, 7, QStringLiteral("T7_1319"),
                {{"C_MAX_S", n(10)}, {"C_REDHIB_S", n(20)}, {"F_MAX_S", n(15)}, {"R_ELIM_MIN", n(70)}, {"NB_MES_AN", n(12)},
                 {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))}, {"CONF", t(QStringLiteral("Oui"))},
                 {"MAX_C", n(9)}, {"MAX_F", n(12)}, {"MIN_R", n(85)}, {"NB_MES_R", n(12)}, {"NB_MES_RT", n(12)},
                 {"NB_TOL", n(1)}});
    // removeIf keeps every obligation and heading entry, and the heading entries carry result =
    // false by default.
    if (!results)
        c.removeIf([](const At& a) { return a.result; });
    return c;
}

// "1.2" is the subject the templates test reads from this template.
RecordingSpreadsheet complianceDoc()
{
    return reportstest::recordingOf(QStringLiteral("Modele_conformite_1.ods"), QStringLiteral("1.2"));
}

} // namespace

TEST_F(WorkbooksTest, TheComplianceCellMap)
{
    const double drefL = results::GetValeurReference(c(), kStep, 2024, QStringLiteral("L"));
    const double drefE = results::GetValeurReference(c(), kStep, 2024, QStringLiteral("E"));
    // Only the local reference flow is required to be positive; the other may be 0 and still
    // match.
    ASSERT_GT(drefL, 0);
    RecordingSpreadsheet doc = complianceDoc();
    fillBilanConformite(doc, kStep, 2024);
    expectCells(doc, complianceCells(drefL, drefE));
    EXPECT_TRUE(doc.hiddenSheets.isEmpty());
    // The header is checked through the recording's call log, not through a cell.
    EXPECT_TRUE(doc.calls.contains(QStringLiteral("en-tête « Département : 06 » « Nice Est (Nice) »")));
    // The T4 slots follow EParam's order, 1339, 1340, 1335. MParam holds one code, which fills
    // T6's first slot.
    const ComplianceParams params = complianceParams(kStep, 2024);
    EXPECT_EQ(params.EParam, (std::array<QString, 3>{QStringLiteral("1339"), QStringLiteral("1340"), QStringLiteral("1335")}));
    EXPECT_EQ(params.MParam, (std::array<QString, 3>{QStringLiteral("1449"), QString(), QString()}));
}

TEST_F(WorkbooksTest, TheComplianceEdgeCases)
{
    const double drefL = results::GetValeurReference(c(), kStep, 2024, QStringLiteral("L"));
    const double drefE = results::GetValeurReference(c(), kStep, 2024, QStringLiteral("E"));
    struct Case {
        const char* name;
        QString change;
        QList<At> cells;
        QList<int> hiddenSheets;
        QString header = {};
    };
    // Every local field gone, T3's conformity rows and heading kept.
    QList<At> noLocal;
    // Each entry reuses the map's own position, so appending these after the map removes exactly
    // those cells. T3's headings and verdicts outside the T3_ blocks stay.
    for (const At& a : complianceCells(drefL, drefE))
        if (a.sheet == T3 && (a.anchor.startsWith(QLatin1String("T3_"))))
            noLocal.append({a.sheet, a.anchor, a.dy, a.dx, none});
        else if (a.sheet == T4 || a.sheet == T5 || a.sheet == T6 || a.sheet == T7)
            noLocal.append({a.sheet, a.anchor, a.dy, a.dx, none});
    // Without periods, both period texts and each block's special-period fields are unwritten.
    QList<At> noPeriods = {{T3, QStringLiteral("CAS_PART_1"), 0, 0, none}, {T3, QStringLiteral("CAS_PART_2"), 0, 0, none}};
    noPeriods += fields(T3, 3, QStringLiteral("T3_1314"),
                        {{"C_MAX_S_EX1", none}, {"C_REDHIB_S_EX1", none}, {"F_MAX_S_EX1", none}, {"R_ELIM_MIN_EX1", none}});
    noPeriods += fields(T3, 3, QStringLiteral("T3_1313"),
                        {{"C_MAX_S_EX2", none}, {"C_REDHIB_S_EX2", none}, {"F_MAX_S_EX2", none}, {"R_ELIM_MIN_EX2", none}});
    // MAX_C without its layout row lands on the block's named cell
    QList<At> missingRow = fields(T3, 3, QStringLiteral("T3_1305"), {{"MAX_C", none}});
    // 30, 60 and 12 are the MAX_C values of 1305, 1314 and 1313 in the map, now landing on the
    // named cells.
    missingRow += {{T3, QStringLiteral("T3_1305"), 0, 0, n(30)},
                   {T3, QStringLiteral("T3_1314"), 0, 0, n(60)},
                   {T3, QStringLiteral("T3_1313"), 0, 0, n(12)}};
    missingRow += fields(T3, 3, QStringLiteral("T3_1314"), {{"MAX_C", none}});
    missingRow += fields(T3, 3, QStringLiteral("T3_1313"), {{"MAX_C", none}});

    // hiddenSheets is compared as a list: {T4, T6, T5, T7} is sheets 4, 7, 5, 6, in the order the
    // fill hides them.
    const Case cases[] = {
        {"no local obligation: the local tables hidden", QStringLiteral("DELETE FROM t_oblig_l"), noLocal, {T4, T6, T5, T7}},
        {"no special periods: their fields not written", QStringLiteral("DELETE FROM t_oblig_l_cp"), noPeriods, {}},
        {"a second period starting at 0: only the first named",
         QStringLiteral("UPDATE t_oblig_l_cp SET mois_debut_ex2 = 0"),
         {{T3, QStringLiteral("CAS_PART_2"), 0, 0, none}},
         {}},
        {"first period months at 0: its text with empty names",
         QStringLiteral("UPDATE t_oblig_l_cp SET mois_debut_ex1 = 0, mois_fin_ex1 = 0"),
         {{T3, QStringLiteral("CAS_PART_1"), 0, 0, t(QStringLiteral("De début  à fin "))}},
         {}},
        {"ammonium judged on means goes to T6",
         QStringLiteral("UPDATE t_oblig_l SET type_algo = 'M' WHERE code_param = '1335'"),
         fields(T4, 4, QStringLiteral("T4_PARAM3"),
                {{"NOM", t(QStringLiteral("PO4"))}, {"C_MAX_S", n(4)}, {"C_REDHIB_S", n(6)}, {"F_MAX_S", n(5)},
                 {"NB_MES_AN", n(4)}, {"CONF", none}, {"MAX_C", none}, {"MAX_F", none}, {"MIN_R", none},
                 {"NB_MES_R", none}, {"NB_MES_RT", none}, {"NB_TOL", none}})
             + fields(T6, 6, QStringLiteral("T6_PARAM2"),
                      {{"NOM", t(QStringLiteral("NH4+"))}, {"C_MAX_S", n(5)}, {"F_MAX_S", n(8)}, {"NB_MES_AN", n(6)},
                       {"ETOU", t(QStringLiteral("Ou"))}, {"ETOU_F", t(QStringLiteral("Ou"))},
                       {"CONF", t(QStringLiteral("Oui"))}, {"MAX_C", n(4)}, {"MAX_F", n(5)}, {"MIN_R", n(80)},
                       {"MOY_C_CG", n(2)}, {"MOY_F_CG", n(3)}, {"MOY_R_CG", n(92)}, {"NB_MES_R", n(6)}, {"NB_MES_RT", n(6)}}),
         {}},
        {"microbiology required without results: the label of an empty code",
         QStringLiteral("DELETE FROM t_result_a"),
         {},
         {}},
        {"a layout row missing", QStringLiteral("DELETE FROM c_conformite_t3 WHERE champ = 'MAX_C'"), missingRow, {}},
        {"a name with & and <", QStringLiteral("UPDATE t_step SET s_nom = 'Nice <Est> & Co'"), {}, {},
         QStringLiteral("en-tête « Département : 06 » « Nice <Est> & Co (Nice) »")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Reseeded per case so each change applies to the plain fixture.
        seedPlantYear();
        exec(k.change);
        RecordingSpreadsheet doc = complianceDoc();
        fillBilanConformite(doc, kStep, 2024);
        // Without annual results, the microbiological verdict is the label
        // of an empty code.
        const bool results = !QString::fromLatin1(k.name).startsWith(QStringLiteral("microbiology"));
        // Built after the change, so layoutOf sees the edited layout tables.
        QList<At> cells = complianceCells(drefL, drefE, results);
        if (!results)
            cells += fields(T2, 2, QStringLiteral("T2_MICROB"), {{"CONF_EU", t(QStringLiteral("Inconnu"))}});
        cells += k.cells;
        expectCells(doc, cells);
        EXPECT_EQ(doc.hiddenSheets, k.hiddenSheets);
        // Checked only where a case sets a header; the default empty one means no check.
        if (!k.header.isEmpty()) {
            EXPECT_TRUE(doc.calls.contains(k.header)) << doc.calls.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// --- the runs: their warnings, a cancelled dialog, their outputs -----------------------

namespace {

// The run of a report by its short name.
ReportSpec specOf(const char* report)
{
    // Keys are the short names used by the cases; at() throws std::out_of_range for any other.
    const std::map<std::string, std::function<ReportSpec(const QString&)>> specs = {
        {"mensuel", bilanMensuelReport}, {"annuel", bilanAnnuelReport},       {"inter-annuel", bilanInterAnnuelReport},
        {"flux", bilanFluxAnnuelReport}, {"conformité", bilanConformiteReport},
    };
    return specs.at(report)(kStep);
}

} // namespace

// Each case runs one report with a given answer to its period dialog. A case with no answer stands
// for a cancelled dialog and expects no message; the others expect one no-data warning with its
// beep. All expect the button disabled then enabled, and no file written.
TEST_F(WorkbooksTest, EveryNoDataWarningAndACancelledDialog)
{
    struct Case {
        const char* run;
        std::optional<int> year;
        std::optional<std::pair<int, int>> yearMonth;
        QStringList messages;
    };
    const Case cases[] = {
        {"mensuel", std::nullopt, std::make_pair(2024, 2), {QStringLiteral("Il n'existe pas de mesure pour février 2024 !")}},
        // measures not made (remarks "0" and "5") do not count
        {"mensuel", std::nullopt, std::make_pair(2024, 5), {QStringLiteral("Il n'existe pas de mesure pour mai 2024 !")}},
        {"mensuel", std::nullopt, std::nullopt, {}},
        {"annuel", 2023, std::nullopt, {QStringLiteral("Il n'existe pas de mesure pour l'année 2023 !")}},
        {"annuel", std::nullopt, std::nullopt, {}},
        {"inter-annuel", 2030, std::nullopt, {QStringLiteral("Il n'existe pas de mesure pour les années de 2026 à 2030 !")}},
        {"inter-annuel", std::nullopt, std::nullopt, {}},
        // the gap year, and the self-monitoring rows only
        {"flux", 2022, std::nullopt, {QStringLiteral("Il n'existe pas de mesure pour l'année 2022 !")}},
        {"flux", std::nullopt, std::nullopt, {}},
        {"conformité", 2023, std::nullopt, {QStringLiteral("Il n'existe pas de mesure pour l'année 2023 !")}},
        {"conformité", std::nullopt, std::nullopt, {}},
    };
    // Two May measures with remarks "0" and "5", which must not count as data, and a 2022 annual
    // row carrying only finality N. 2022 therefore still has no self-monitoring rows for the flux
    // report.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, finalite) VALUES"
                        " (102, '2024-05-02', '1313', 1, '0', '1'), (102, '2024-05-03', '1313', 1, '5', '1');"
                        "INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1) VALUES ('060000000001', 2022, '1313', 'N')"));
    for (const Case& k : cases) {
        // An empty message list marks the cancelled case in the trace label.
        SCOPED_TRACE(std::string(k.run) + (k.messages.isEmpty() ? " annulé" : " sans données"));
        prompts.clear();
        senderStates.clear();
        // The fixture's answers to the year and year-month dialogs; both unset stands for the
        // cancelled dialog.
        year = k.year;
        yearMonth = k.yearMonth;
        ReportContext ctx = context();
        const ReportOutcome out = runReport(ctx, kStep, specOf(k.run));
        EXPECT_EQ(out.CpFile, 0);
        EXPECT_EQ(prompts.messages(), k.messages);
        EXPECT_EQ(prompts.questions(), QStringList());
        // One beep per warning, so a cancelled run makes no sound.
        const qsizetype beeps = std::count_if(prompts.events().cbegin(), prompts.events().cend(), [](const auto& e) {
            return e.kind == ui::ScriptedPrompts::Event::Kind::Beep;
        });
        // The inter-annual span is five years ending at the chosen one: 2030 gives 2026 to 2030,
        // as 2024 gives the 20202024 of its file name.
        EXPECT_EQ(beeps, k.messages.size());
        // the button disabled for the run and enabled again
        EXPECT_EQ(senderStates, (QList<bool>{false, true}));
        // The plant's reports folder either does not exist or is empty.
        EXPECT_FALSE(QDir(reports()).exists(kStep) && !QDir(reports() + kStep).isEmpty());
    }
}

TEST_F(WorkbooksTest, EachRunMakesItsWorkbookFromItsTemplate)
{
    struct Case {
        const char* run;
        QString output;
        QString question;
    };
    const Case cases[] = {
        // the month in the name with two digits, in the sheet without
        {"mensuel", QStringLiteral("Bilan_Mensuel_060000000001_202403.ods"), QStringLiteral("Voulez-vous voir le bilan mensuel ?")},
        {"annuel", QStringLiteral("Bilan_Annuel_060000000001_2024.ods"), QStringLiteral("Voulez-vous voir le bilan annuel ?")},
        {"inter-annuel", QStringLiteral("Bilan_InterAnnuel_060000000001_20202024.ods"),
         QStringLiteral("Voulez-vous voir le bilan inter-annuels ?")},
        // the name keeps its spelling
        {"flux", QStringLiteral("Bilan_Flux_Annel_060000000001_2024.ods"), QStringLiteral("Voulez-vous voir le bilan flux annuels ?")},
        {"conformité", QStringLiteral("Bilan_Conformite_060000000001_2024.ods"),
         QStringLiteral("Voulez-vous voir le bilan conformité ?")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.run);
        prompts.clear();
        // Each run's offer to open the workbook is accepted, so the launcher records the file.
        prompts.replyConfirm(true);
        ReportContext ctx = context();
        const ReportOutcome out = runReport(ctx, kStep, specOf(k.run));
        // On failure, the prompt messages are printed to show why no file was made.
        EXPECT_EQ(out.CpFile, 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(out.FinalFileName, reports() + kStep + QLatin1Char('/') + k.output);
        EXPECT_EQ(prompts.questions(), QStringList{k.question});
        EXPECT_EQ(prompts.messages(), QStringList());
        // QList::value returns an empty string when nothing was opened, so that case fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(launcher.opened.value(launcher.opened.size() - 1), out.FinalFileName);
    }
    // The monthly sheet names its month without a leading zero.
    office::OdsSpreadsheet monthly(reports() + kStep + QStringLiteral("/Bilan_Mensuel_060000000001_202403.ods"));
    // The template's own position of "Mois" is used to read the cell back from the real file
    // written by the run.
    const auto mois = reportstest::shippedLayout(QStringLiteral("Modele_bilan_mensuel_3.ods")).at(QStringLiteral("Mois"));
    EXPECT_EQ(monthly.value(1, mois.first, mois.second), QVariant(QStringLiteral("3/2024")));
}

TEST_F(WorkbooksTest, AMissingNamedCellEndsTheReportWithoutWritingElsewhere)
{
    // The annual template without "PC95": the percentile (0 here) cannot be
    // placed; the report ends with the name, it does not write at a
    // position computed from -1, nor at the cell whose address reads PC95.
    const reportstest::TemplateLayout layout = reportstest::shippedLayout(QStringLiteral("Modele_bilan_annuel_4.ods"));
    // The recording carries every named cell of the shipped annual layout except PC95, with sheets
    // numbered from 1 by their order in the layout.
    RecordingSpreadsheet doc(layout.sheets, QStringLiteral("4.0"));
    for (const reportstest::TemplateName& name : layout.names)
        if (name.name != QLatin1String("PC95"))
            doc.name(int(layout.sheets.indexOf(name.sheet)) + 1, name.name, name.row, name.column);
    // The fill must end with a document error; reaching the next line means it did not.
    try {
        fillBilanAnnuel(doc, kStep, 2024);
        ADD_FAILURE() << "no error";
    } catch (const office::DocumentError& e) {
        // The message names the missing cell and the template sheet it belongs on.
        EXPECT_EQ(e.message(), QStringLiteral("la cellule nommée « PC95 » manque sur la feuille « Bilan annuel » du modèle"));
    }
    // No written cell sits at row 95, nor in a column below 1.
    for (auto it = doc.cells.cbegin(); it != doc.cells.cend(); ++it)
        EXPECT_FALSE(std::get<1>(it.key()) == 95 || std::get<2>(it.key()) < 1);
}

// --- the templates ------------------------------------------------------------------------

TEST_F(WorkbooksTest, EachTemplateHoldsEveryNamedCellOfItsReportOnItsSheet)
{
    // Prefixes each code, e.g. "B1_" with 1305 gives "B1_1305".
    const auto params = [](const QString& prefix, const QStringList& codes) {
        QStringList out;
        for (const QString& code : codes)
            out.append(prefix + code);
        return out;
    };
    // The seven regulated codes; the annual RHE_ names cover only the first five of them, plus the
    // extras.
    const QStringList seven = {QStringLiteral("1305"), QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1319"),
                               QStringLiteral("1335"), QStringLiteral("1551"), QStringLiteral("1350")};
    const QStringList extras = {QStringLiteral("PARAM1"), QStringLiteral("PARAM2"), QStringLiteral("PARAM3")};
    const QStringList titles = params(QStringLiteral("TITRE_"), extras);
    struct Case {
        QString file;
        QString subject;
        int sheets;
        // Sheets without names, like sheets 4 and 7 of the monthly template, are simply not
        // listed.
        QList<std::pair<int, QStringList>> names; // by sheet position
    };
    const QList<Case> cases = {
        {QStringLiteral("Modele_bilan_Flux_annuel_1.ods"), QStringLiteral("1.1"), 1,
         {{1, QStringList{QStringLiteral("ANNEE"), QStringLiteral("Station"), QStringLiteral("DREF"), QStringLiteral("PC95")}
                  + params(QStringLiteral("B1_"), {QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1319"),
                                                   QStringLiteral("1551"), QStringLiteral("1350")})}}},
        {QStringLiteral("Modele_bilan_mensuel_3.ods"), QStringLiteral("3.0"), 7,
         {{1, QStringList{QStringLiteral("Station"), QStringLiteral("Mois"), QStringLiteral("nb_de_jours"),
                          QStringLiteral("A3_1552"), QStringLiteral("A3_1302"), QStringLiteral("A3_1553"),
                          QStringLiteral("CREF_1552"), QStringLiteral("CREF_PC95")}
                  + titles + params(QStringLiteral("A3_"), seven + extras)},
          {2, QStringList{QStringLiteral("A4_1552"), QStringLiteral("A4_1302"), QStringLiteral("A4_COMMENT")}
                  + params(QStringLiteral("A4_"), seven + extras)},
          {3, QStringList{QStringLiteral("A2_1552")} + params(QStringLiteral("A2_"), seven + extras)},
          {5, QStringList{QStringLiteral("A5_1552")} + params(QStringLiteral("A5_"), seven + extras)},
          {6, params(QStringLiteral("B1_"), seven + extras) + params(QStringLiteral("DEP_"), seven + extras)
                  + params(QStringLiteral("CMAX_"), seven + extras)}}},
        {QStringLiteral("Modele_bilan_annuel_4.ods"), QStringLiteral("4.0"), 5,
         {{1, QStringList{QStringLiteral("Station"), QStringLiteral("Annee"), QStringLiteral("DREF"), QStringLiteral("PC95"),
                          QStringLiteral("Pluvio_c"), QStringLiteral("Pluvio_m"), QStringLiteral("A2_1552"),
                          QStringLiteral("A5_1552"), QStringLiteral("A3_1552"), QStringLiteral("MAX_CP1"),
                          QStringLiteral("MAX_CP2")}
                  + titles + params(QStringLiteral("B1_"), seven + extras) + params(QStringLiteral("DEP_"), seven + extras)
                  + params(QStringLiteral("MAX_"), seven + extras)
                  + params(QStringLiteral("RHE_"), QStringList{QStringLiteral("1305"), QStringLiteral("1313"),
                                                               QStringLiteral("1314"), QStringLiteral("1319"),
                                                               QStringLiteral("1335")} + extras)},
          {5, params(QStringLiteral("IND_"), {QStringLiteral("1305"), QStringLiteral("1313"), QStringLiteral("1314"),
                                              QStringLiteral("1319"), QStringLiteral("1551"), QStringLiteral("1350")})
                  + QStringList{QStringLiteral("POL_MAX_E"), QStringLiteral("D_MAX_E"), QStringLiteral("QA_MS_P"),
                                QStringLiteral("QA_AE_E"), QStringLiteral("QA_SP_S"), QStringLiteral("QA_MS_EV"),
                                QStringLiteral("Epandage"), QStringLiteral("Incineration"), QStringLiteral("Decharge"),
                                QStringLiteral("Compostage"), QStringLiteral("Depot"), QStringLiteral("Syst_collecte"),
                                QStringLiteral("Transit"), QStringLiteral("Autre"), QStringLiteral("CompostProd"),
                                QStringLiteral("CompostDech"), QStringLiteral("ValIndust"), QStringLiteral("Methanis"),
                                QStringLiteral("Sechage"), QStringLiteral("UTSP"), QStringLiteral("Foret")}}}},
        {QStringLiteral("Modele_bilan_interannuel_1.ods"), QStringLiteral("1.0"), 1,
         {{1, QStringList{QStringLiteral("B1_ANNEE"), QStringLiteral("Station"), QStringLiteral("DREF"), QStringLiteral("PC95")}
                  + titles + params(QStringLiteral("B1_"), seven + extras)}}},
        {QStringLiteral("Modele_conformite_1.ods"), QStringLiteral("1.2"), 7,
         {{1, {QStringLiteral("Annee"), QStringLiteral("DREF_CEE"), QStringLiteral("CNOMINALE"), QStringLiteral("CONF_CEE"),
               QStringLiteral("CONF_CEE_ADM"), QStringLiteral("T1_1314"), QStringLiteral("T1_1313")}},
          {2, {QStringLiteral("T2_1551"), QStringLiteral("T2_1350"), QStringLiteral("T2_MICROB")}},
          {3, {QStringLiteral("DREF"), QStringLiteral("CAS_PART_1"), QStringLiteral("CAS_PART_2"), QStringLiteral("T3_1305"),
               QStringLiteral("T3_1314"), QStringLiteral("T3_1313"), QStringLiteral("CONF_LOCALE"),
               QStringLiteral("CONF_LOCALE_ADM"), QStringLiteral("PERCENT_DEBITS")}},
          {4, params(QStringLiteral("T4_"), extras)},
          {5, {QStringLiteral("T5_1551"), QStringLiteral("T5_1319"), QStringLiteral("T5_1350")}},
          {6, {QStringLiteral("T7_1551"), QStringLiteral("T7_1319"), QStringLiteral("T7_1350")}},
          {7, params(QStringLiteral("T6_"), extras)}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file.toStdString());
        const reportstest::TemplateLayout layout = reportstest::shippedLayout(k.file);
        EXPECT_EQ(layout.sheets.size(), k.sheets);
        // Counts the names listed for this template. Equality with the layout's total, after each
        // listed name was found, means no extra name and no name twice.
        int listed = 0;
        for (const auto& [sheet, names] : k.names) {
            for (const QString& name : names) {
                const reportstest::TemplateName* found = layout.find(name);
                // Stops this template's case, since the dereferences below would need the name.
                ASSERT_NE(found, nullptr) << name.toStdString();
                EXPECT_EQ(found->sheet, layout.sheets.value(sheet - 1)) << name.toStdString();
                ++listed;
            }
        }
        // No other name, no name twice.
        EXPECT_EQ(layout.names.size(), listed);
        // What the report opens it with: its version, its names read back
        // by the document layer ("PC95" a name, not column PC).
        QTemporaryDir folder;
        // The template is copied to a fresh folder, so the real file is opened as a report would
        // open it.
        ASSERT_TRUE(installShippedTemplate(folder.path() + QLatin1Char('/'), k.file));
        office::OdsSpreadsheet doc(folder.path() + QLatin1Char('/') + k.file);
        EXPECT_EQ(doc.subject(), k.subject);
        for (const reportstest::TemplateName& n : layout.names) {
            // Sheet numbers are 1-based, matching the layout's sheet order.
            const int sheet = int(layout.sheets.indexOf(n.sheet)) + 1;
            // The document layer must return the same row and column as the layout. "PC95" is read
            // as a name, not as column PC, row 95.
            EXPECT_EQ(std::make_pair(doc.namedRow(sheet, n.name), doc.namedColumn(sheet, n.name)), std::make_pair(n.row, n.column))
                << n.name.toStdString();
        }
    }
}

TEST_F(WorkbooksTest, TheComplianceLayoutsListEveryFieldAndNoTwoShareACell)
{
    // Fields of the tables judged sample by sample.
    const QStringList sample = {
        QStringLiteral("C_MAX_S"),     QStringLiteral("C_REDHIB_S"),     QStringLiteral("F_MAX_S"),
        QStringLiteral("R_ELIM_MIN"),  QStringLiteral("NB_MES_AN"),      QStringLiteral("ETOU"),
        QStringLiteral("ETOU_F"),      QStringLiteral("C_MAX_S_EX1"),    QStringLiteral("C_MAX_S_EX2"),
        QStringLiteral("C_REDHIB_S_EX1"), QStringLiteral("C_REDHIB_S_EX2"), QStringLiteral("F_MAX_S_EX1"),
        QStringLiteral("F_MAX_S_EX2"), QStringLiteral("R_ELIM_MIN_EX1"), QStringLiteral("R_ELIM_MIN_EX2"),
        QStringLiteral("CONF"),        QStringLiteral("MAX_C"),          QStringLiteral("MAX_F"),
        QStringLiteral("MIN_R"),       QStringLiteral("NB_MES_D"),       QStringLiteral("NB_MES_HCN"),
        QStringLiteral("NB_MES_R"),    QStringLiteral("NB_MES_RH"),      QStringLiteral("NB_MES_RT"),
        QStringLiteral("NB_TOL")};
    // Fields of the tables judged on means; they add the mean fields and the _EX1/_EX2 means.
    const QStringList mean = {
        QStringLiteral("C_MAX_S"),     QStringLiteral("F_MAX_S"),        QStringLiteral("R_ELIM_MIN"),
        QStringLiteral("NB_MES_AN"),   QStringLiteral("ETOU"),           QStringLiteral("ETOU_F"),
        QStringLiteral("C_MAX_S_EX1"), QStringLiteral("C_MAX_S_EX2"),    QStringLiteral("F_MAX_S_EX1"),
        QStringLiteral("F_MAX_S_EX2"), QStringLiteral("R_ELIM_MIN_EX1"), QStringLiteral("R_ELIM_MIN_EX2"),
        QStringLiteral("CONF"),        QStringLiteral("MAX_C"),          QStringLiteral("MAX_F"),
        QStringLiteral("MIN_R"),       QStringLiteral("MOY_C_CG"),       QStringLiteral("MOY_F_CG"),
        QStringLiteral("MOY_R_CG"),    QStringLiteral("NB_MES_HCN"),     QStringLiteral("NB_MES_R"),
        QStringLiteral("NB_MES_RT"),   QStringLiteral("MOY_C_EX1"),      QStringLiteral("MOY_C_EX2"),
        QStringLiteral("MOY_F_EX1"),   QStringLiteral("MOY_F_EX2"),      QStringLiteral("MOY_R_EX1"),
        QStringLiteral("MOY_R_EX2")};
    // The name and the microbiological marker exist only in the tables of further parameters, T4
    // and T6.
    const QStringList marker = {QStringLiteral("NOM"), QStringLiteral("MICROBIO")};
    struct Table {
        int table;
        int sheet;
        QStringList fields;
        QStringList anchors;
    };
    // Tables 6 and 7 are on sheets 7 and 6, as the T6 and T7 constants number them.
    const QList<Table> tables = {
        {1, 1,
         {QStringLiteral("C_MAX_S"), QStringLiteral("C_REDHIB_S"), QStringLiteral("R_ELIM_MIN"), QStringLiteral("NB_MES_AN"),
          QStringLiteral("CONF_EU"), QStringLiteral("NB_MES_D_EU"), QStringLiteral("NB_MES_R_EU"), QStringLiteral("NB_MES_RH_EU"),
          QStringLiteral("NB_MES_RT"), QStringLiteral("NB_TOL_EU")},
         {QStringLiteral("T1_1314"), QStringLiteral("T1_1313")}},
        {2, 2,
         {QStringLiteral("C_MAX_S"), QStringLiteral("R_ELIM_MIN"), QStringLiteral("NB_MES_AN"), QStringLiteral("CONF_EU"),
          QStringLiteral("MOY_C_CN"), QStringLiteral("MOY_R_CN"), QStringLiteral("NB_MES_R_EU"), QStringLiteral("NB_MES_RT")},
         {QStringLiteral("T2_1551"), QStringLiteral("T2_1350"), QStringLiteral("T2_MICROB")}},
        {3, 3, sample, {QStringLiteral("T3_1305"), QStringLiteral("T3_1314"), QStringLiteral("T3_1313")}},
        {4, 4, sample + marker, {QStringLiteral("T4_PARAM1"), QStringLiteral("T4_PARAM2"), QStringLiteral("T4_PARAM3")}},
        {5, 5, mean, {QStringLiteral("T5_1551"), QStringLiteral("T5_1319"), QStringLiteral("T5_1350")}},
        {6, 7, mean + marker, {QStringLiteral("T6_PARAM1"), QStringLiteral("T6_PARAM2"), QStringLiteral("T6_PARAM3")}},
        {7, 6, sample, {QStringLiteral("T7_1551"), QStringLiteral("T7_1319"), QStringLiteral("T7_1350")}},
    };
    const reportstest::TemplateLayout layout = reportstest::shippedLayout(QStringLiteral("Modele_conformite_1.ods"));
    for (const Table& t : tables) {
        SCOPED_TRACE(t.table);
        const auto fieldsOf = layoutOf(t.table);
        // Both lists are sorted, so only the set of fields counts, not the query's order.
        QStringList listed = fieldsOf.keys();
        listed.sort();
        QStringList wanted = t.fields;
        wanted.sort();
        EXPECT_EQ(listed, wanted);
        // The other named cells of the table's sheet.
        std::set<std::pair<int, int>> named;
        // Every named cell on the table's sheet, whatever its name.
        for (const reportstest::TemplateName& n : layout.names)
            if (n.sheet == layout.sheets.value(t.sheet - 1))
                named.insert({n.row, n.column});
        std::set<std::pair<int, int>> used;
        for (const QString& anchor : t.anchors) {
            // A name missing from the template yields a row not above 0, which stops this table's
            // case.
            const auto [row, column] = layout.at(anchor);
            ASSERT_GT(row, 0) << anchor.toStdString();
            for (auto it = fieldsOf.cbegin(); it != fieldsOf.cend(); ++it) {
                // The layout pair is (dx, dy), so first is added to the column and second to the
                // row.
                const std::pair<int, int> cell{row + it->second, column + it->first};
                // used is shared across the table's blocks, so a field of one block landing on a
                // field of another also fails.
                EXPECT_TRUE(used.insert(cell).second) << anchor.toStdString() << " " << it.key().toStdString() << " shares a cell";
                // A field lands on no other named cell (the name of a
                // further parameter on its own block's title).
                if (cell != std::make_pair(row, column)) {
                    EXPECT_EQ(named.count(cell), 0u) << anchor.toStdString() << " " << it.key().toStdString();
                }
            }
        }
        // The microbiological verdict beside the T2 columns, at the
        // conformity row.
        if (t.table == 2) {
            // T2_MICROB sits on the same row as T2_1551 and to the right of T2_1350.
            const auto [row, column] = layout.at(QStringLiteral("T2_MICROB"));
            EXPECT_EQ(layout.at(QStringLiteral("T2_1551")).first, row);
            EXPECT_GT(column, layout.at(QStringLiteral("T2_1350")).second);
        }
    }
}

TEST_F(WorkbooksTest, ADatabaseErrorShowsItsMessageAndLeavesTheButtonEnabled)
{
    // In the data check: the error reaches the caller's window guard, the
    // button enabled again.
    exec(QStringLiteral("ALTER TABLE t_conform_a RENAME TO t_conform_a_hors"));
    ReportContext ctx = context();
    // The database error propagates out of runReport instead of being caught as a message.
    EXPECT_THROW(runReport(ctx, kStep, specOf("conformité")), db::DbError);
    // The button is still disabled for the run and enabled again when the error propagates.
    EXPECT_EQ(senderStates, (QList<bool>{false, true}));
    // Restored at once so the second half starts from the full schema.
    exec(QStringLiteral("ALTER TABLE t_conform_a_hors RENAME TO t_conform_a"));

    // In the fill: the report ends with the French message and the server's
    // text, no output, the button enabled again.
    exec(QStringLiteral("ALTER TABLE c_conformite_t3 RENAME TO c_conformite_t3_hors"));
    // Cleared so only the second run's states and messages are checked.
    senderStates.clear();
    prompts.clear();
    // This time the run returns an outcome: the error in the fill is turned into a message.
    const ReportOutcome out = runReport(ctx, kStep, specOf("conformité"));
    // Restored before the checks, so an ASSERT below that ends the test early does not leave the
    // table renamed.
    exec(QStringLiteral("ALTER TABLE c_conformite_t3_hors RENAME TO c_conformite_t3"));
    EXPECT_EQ(out.CpFile, 0);
    ASSERT_EQ(prompts.messages().size(), 1);
    // The message begins with the run's fixed French prefix and, as the next check shows, names
    // the missing table.
    EXPECT_TRUE(prompts.messages()[0].startsWith(QStringLiteral("Impossible de lancer Libre Office (")));
    EXPECT_TRUE(prompts.messages()[0].contains(QStringLiteral("c_conformite_t3"))) << prompts.messages()[0].toStdString();
    EXPECT_EQ(senderStates, (QList<bool>{false, true}));
    // Nothing is left at the path the run would have written.
    EXPECT_FALSE(QFileInfo::exists(out.FinalFileName));
}
