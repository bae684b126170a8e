// The card's result tabs offscreen: the conformity decision kept to its
// year, the explanation windows, the off-balance counts, the indicators'
// charts (zoom, hint, legend, clipboard, the dates of an empty chart) and the
// surprise inspections.

#include "plant/tests/PlantDbTest.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/ConformiteDetails.h"
#include "plant/ui/ConformityPage.h"
#include "plant/ui/IndicatorsPage.h"
#include "plant/ui/InspectionsPage.h"
#include "plant/ui/OffBalancePage.h"
#include "plant/ui/ResultWidgets.h"
#include "plant/ui/Station.h"

#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QDateTimeAxis>
#include <QValueAxis>

#include <tuple>

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;
using quendal::testing::whenModal;

namespace {

// Fixture for the card's result tabs. It sets up one plant, P1, with history years 2021 and 2022
// and the administrator flags on, and registers the four result pages in the card-window registry.
// The card's computation hook is replaced by one that records the span it is asked for.
class ResultTabsTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        // Emptied on top of the base fixture's tables, since these tests fill them too.
        exec(QStringLiteral("TRUNCATE t_conform_a, l_lib_spe, t_devers_j, t_result_j, l_type_locpt, l_unites,"
                            " l_remarque, l_j_param_unite"));
        exec(QStringLiteral(
            "INSERT INTO l_lib_spe (lib_id, lib_libelle) VALUES ('O', 'Oui'), ('N', 'Non'), ('S', 'Sans objet'),"
            " ('I', 'Inconnu');"
            "INSERT INTO l_type_conf (code, libelle) VALUES ('V', 'Volume');"
            "INSERT INTO t_step (s_id, s_nom, sy_sandre, s_calc_conf) VALUES ('P1', 'Station', 'SY1', 'V');"
            "INSERT INTO t_rejet (s_id) VALUES ('P1');"
            "INSERT INTO t_hist_step (s_id, annee_validite, s_rej_sec, a_pol_p) VALUES ('P1', 2021, 5, 1000),"
            " ('P1', 2022, 30, 1000)"));
        globals().AdministratorMode = true;
        globals()._Admin = true;
        globals()._Admin2 = true;
        // The registry starts empty, so only the four pages below can be built. Each factory
        // receives the card and returns a new page for it.
        cardWindows() = CardWindowRegistry{};
        cardWindows().pages[PageConformite] = [](TFicheStation& card) -> CardPage* { return new ConformityPage(card); };
        cardWindows().pages[PageConformite2] = [](TFicheStation& card) -> CardPage* {
            return new OffBalancePage(card);
        };
        cardWindows().pages[PageSIA] = [](TFicheStation& card) -> CardPage* { return new IndicatorsPage(card); };
        cardWindows().pages[PageMesureI] = [](TFicheStation& card) -> CardPage* {
            return new InspectionsPage(card);
        };
        // The real hook is kept and put back in TearDown. Its third member is replaced by one that
        // appends "from to" as ISO dates to computed and reports success.
        saved = cardComputations();
        cardComputations() = CardComputations{{}, {}, [this](const QString&, const QDateTime& from, const QDateTime& to) {
                                                   computed.append(from.date().toString(Qt::ISODate) + QLatin1Char(' ')
                                                                   + to.date().toString(Qt::ISODate));
                                                   return true;
                                               }};
    }
    void TearDown() override
    {
        cardComputations() = saved;
        cardWindows() = CardWindowRegistry{};
        PlantDbTest::TearDown();
    }
    static void selectYear(TFicheStation& card, const QString& year)
    {
        // Choosing by text makes the combo emit its change signal as a user's choice would. An
        // absent year gives index -1 and clears the choice.
        card.AnneeStation->setCurrentIndex(card.AnneeStation->findText(year));
    }
    template <typename Page>
    static Page* page(TFicheStation& card, int index)
    {
        // Null when the card's page at index is not a Page, which the tests catch with
        // ASSERT_TRUE.
        return dynamic_cast<Page*>(card.page(index));
    }

    CardComputations saved;
    QStringList computed;
};

} // namespace

// --- colours -------------------------------------------------------------------

TEST(ResultColoursTest, ByCode)
{
    // The Window shade follows the palette, so its expected colours are read from it rather than
    // fixed.
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    struct Row {
        const char* code;
        Shade verdict;   // a parameter's or the plant's verdict, the decision
        Shade criterion; // a criterion of the collection system
    };
    // Each code with its two expected shades. Verdict shading leaves S, I, unknown and empty codes
    // as Window. A network criterion counts I, empty and D as not conform, and "5" as conform.
    const QList<Row> table{
        {"O", Shade::Conform, Shade::Conform},        {"N", Shade::NotConform, Shade::NotConform},
        {"S", Shade::Window, Shade::Window},          {"I", Shade::Window, Shade::NotConform},
        {"5", Shade::Window, Shade::Conform},         {"", Shade::Window, Shade::NotConform},
        {"D", Shade::Window, Shade::NotConform},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(shadeOfCode(QLatin1String(r.code)), r.verdict);
        EXPECT_EQ(shadeOfNetworkCriterion(QLatin1String(r.code)), r.criterion);
    }
    const QList<std::tuple<Shade, QColor, QColor>> colours{
        {Shade::Conform, QColor(204, 255, 204), QColor(0, 191, 0)},
        {Shade::NotConform, QColor(255, 204, 153), QColor(230, 115, 0)},
        {Shade::AboveLimit, QColor(255, 171, 171), QColor(230, 0, 0)},
        {Shade::Window, window, highlight},
    };
    // Each shade is checked both plain and selected.
    for (const auto& [shade, plain, selected] : colours) {
        EXPECT_EQ(shadeColour(shade), plain);
        EXPECT_EQ(shadeColour(shade, true), selected);
    }
}

// --- conformity --------------------------------------------------------------

TEST_F(ResultTabsTest, TheDecisionIsSavedToTheYearItWasLoadedFor)
{
    // CardEdition{false, false} is the edition in which the administration decision is editable,
    // unlike the main edition tested next.
    TFicheStation card(nullptr, QStringLiteral("P1"), PageConformite, CardEdition{false, false});
    card.selectPage(PageConformite);
    // The page is selected before the year so that the year loads into it.
    selectYear(card, QStringLiteral("2022"));
    auto* p = page<ConformityPage>(card, PageConformite);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->loadedYear(), 2022);
    // No row: "Inconnu", nothing written by looking.
    EXPECT_EQ(p->ConformiteGlobaleAdm->currentText(), QStringLiteral("Inconnu"));
    EXPECT_EQ(p->ConformiteGlobaleEUAdm->currentText(), QStringLiteral("Inconnu"));
    EXPECT_TRUE(p->ConformiteGlobaleAdm->isEnabled());
    EXPECT_EQ(p->LabelBilanAnnee7Data->text(), QStringLiteral("30,00 EH"));
    EXPECT_EQ(p->LabelBilanAnnee8Data->text(), QStringLiteral("3,00 %"));
    // 3 % of the pollution passing untreated is shaded not conform.
    EXPECT_EQ(p->LabelBilanAnnee7Data->Color(), QColor(255, 204, 153));
    EXPECT_EQ(p->GroupeConfRes->title(), QStringLiteral(" Conformité annuelle sur le système de collecte - Volume "));

    p->ConformiteGlobaleAdm->setCurrentIndex(1); // "Non"
    p->CommentaireConformite->setPlainText(QStringLiteral("Rejets non conformes"));
    // The year changes on another tab: the decision goes to 2022.
    card.selectPage(PageGeneral);
    selectYear(card, QStringLiteral("2021"));
    // The decision is written when the year changes, before 2021 loads into the page. The European
    // decision left untouched is written as I.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, conform_adm, conform_adm_eu, commentaire FROM t_conform_a")),
              QStringList{QStringLiteral("2022|N|I|Rejets non conformes")});
    // Back on the tab for 2021, then another year change: nothing changed,
    // nothing written.
    card.selectPage(PageConformite);
    EXPECT_EQ(p->loadedYear(), 2021);
    EXPECT_EQ(p->ConformiteGlobaleAdm->currentText(), QStringLiteral("Inconnu"));
    EXPECT_TRUE(p->CommentaireConformite->toPlainText().isEmpty());
    selectYear(card, QStringLiteral("2022"));
    EXPECT_EQ(p->ConformiteGlobaleAdm->currentText(), QStringLiteral("Non"));
    // Going back to 2022 reads the saved decision without adding a second row.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM t_conform_a")).toInt(), 1);

    // "Toutes": the years' summary only.
    selectYear(card, QStringLiteral("Toutes"));
    // -1 marks that no year is loaded: the per-year query is closed, the decision is disabled and
    // the year labels are cleared, while the summary query still holds its one row.
    EXPECT_EQ(p->loadedYear(), -1);
    EXPECT_FALSE(p->RequeteConformite->isOpen());
    EXPECT_FALSE(p->ConformiteGlobaleAdm->isEnabled());
    EXPECT_TRUE(p->LabelBilanAnnee7Data->text().isEmpty());
    EXPECT_EQ(p->RequeteConformiteInter->rowCount(), 1);
    card.reject();
}

TEST_F(ResultTabsTest, TheMainEditionNeverWritesTheDecision)
{
    // The computed verdicts O and N show as conform and not-conform shades, and the administration
    // columns are left unset.
    exec(QStringLiteral("INSERT INTO t_conform_a (code_ouvr, annee, conform, conform_eu) VALUES ('P1', 2022, 'O', 'N')"));
    TFicheStation card(nullptr, QStringLiteral("P1"), PageConformite, CardEdition{true, false});
    card.selectPage(PageConformite);
    selectYear(card, QStringLiteral("2022"));
    auto* p = page<ConformityPage>(card, PageConformite);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->ConformiteGlobaleAdm->isEnabled());
    EXPECT_EQ(p->ConformiteGlobale->text(), QStringLiteral("Oui"));
    EXPECT_EQ(p->ConformiteGlobale->Color(), QColor(204, 255, 204));
    EXPECT_EQ(p->ConformiteGlobaleEU->Color(), QColor(255, 204, 153));
    // Choosing the first entry and calling the save directly still leaves both administration
    // columns at I, the values they took on insert.
    p->ConformiteGlobaleAdm->setCurrentIndex(0);
    p->saveAdministrationDecision();
    card.reject();
    EXPECT_EQ(rows(QStringLiteral("SELECT conform_adm, conform_adm_eu FROM t_conform_a")),
              QStringList{QStringLiteral("I|I")});
}

TEST_F(ResultTabsTest, ADoubleClickExplainsTheLocalVerdict)
{
    // DBO5's mean flux of 60 is above f_max_s 50, and the result row's local verdict is N.
    exec(QStringLiteral(
        "INSERT INTO l_param_as (code, lib_long, lib_court, frequent, liste_oblig, liste_eu) VALUES"
        " ('1313', 'DBO5', 'DBO5', '1', 'O', 'O');"
        "INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, conf, conf_eu, moy_f_cg) VALUES"
        " ('P1', 2022, '1313', 'O', 'N', 'O', 60);"
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, c_max_s, f_max_s, r_elim_min, type_algo)"
        " VALUES ('P1', '1313', 2022, 25, 50, 0, 'M')"));
    TFicheStation card(nullptr, QStringLiteral("P1"), PageConformite, CardEdition{true, false});
    card.selectPage(PageConformite);
    selectYear(card, QStringLiteral("2022"));
    auto* p = page<ConformityPage>(card, PageConformite);
    ASSERT_EQ(p->RequeteConformite->rowCount(), 1);
    EXPECT_EQ(p->RequeteConformite->value(0, QStringLiteral("LIB_LIBELLE")).toString(), QStringLiteral("Non"));
    QString caption, verdict;
    // whenModal must be set before the double click opens the dialog. The handler reads the
    // dialog's title and verdict, then closes it so the click returns.
    whenModal([&](QDialog* d) {
        caption = d->windowTitle();
        verdict = static_cast<TFicheConformiteLoc*>(d)->LabelConf_Verdict->text();
        d->reject();
    });
    p->GrilleConformiteDblClick();
    EXPECT_EQ(caption, QStringLiteral("Détails conformité - Locale"));
    // The explanation names the compared columns with their values: 60,00 above 50,00 gives "Non".
    EXPECT_EQ(verdict, QStringLiteral("Conformité : Non, car MOY_F_CN (60,00) > F_MAX_S (50,00)"));
    card.reject();
}

// --- off-balance counts -----------------------------------------------------

TEST_F(ResultTabsTest, OffBalanceTabOfTheSiblingEdition)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), PageConformite2, CardEdition{false, false});
    card.selectPage(PageConformite2);
    selectYear(card, QStringLiteral("2022"));
    auto* p = page<OffBalancePage>(card, PageConformite2);
    ASSERT_TRUE(p);
    // The local A2 table has six rows and the European A5 table four. With t_devers_j empty, the
    // count for A3 above PC95 is 0.
    EXPECT_EQ(p->RequeteHConfA2Local->rowCount(), 6);
    EXPECT_EQ(p->RequeteHConfA5EU->rowCount(), 4);
    EXPECT_TRUE(p->LabelDevA2PC95->text().endsWith(QStringLiteral("(lorsque A3 > PC95) : 0.")));
    // "Toutes" closes the per-year query and clears the labels, as on the conformity tab.
    selectYear(card, QStringLiteral("Toutes"));
    EXPECT_FALSE(p->RequeteHConfA2Local->isOpen());
    EXPECT_TRUE(p->LabelDevA2->text().isEmpty());
    card.reject();
}

// --- indicators -------------------------------------------------------------

namespace {

class IndicatorsTabTest : public ResultTabsTest {
protected:
    void SetUp() override
    {
        ResultTabsTest::SetUp();
        // A flow series on point 2: code 1552 on every day of 2021 and 2022, valued 100 plus the
        // day of the year, so 1 January reads 101 and 31 December 2022 reads 465. There is also a
        // single 1553 value of 12 on 1 March 2022.
        exec(QStringLiteral(
            "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES ('A3', 'R', 'E', '23', '3');"
            "INSERT INTO t_pt_mesure (code_ptm, pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc, pmo_loc_globale)"
            " VALUES (2, 'A3', 'P1', 'STEP', '3', 'A3');"
            "INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur, code_rem,"
            " qualif) SELECT 2, d, '1', '1552', '23', 100 + EXTRACT(DOY FROM d), '1', '1'"
            " FROM generate_series(TIMESTAMP '2021-01-01', TIMESTAMP '2022-12-31', INTERVAL '1 day') d;"
            "INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur, code_rem,"
            " qualif) VALUES (2, '2022-03-01', '1', '1553', '23', 12, '1', '1')"));
    }
};

} // namespace

TEST_F(IndicatorsTabTest, ChartsZoomCopyAndHint)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), PageSIA, CardEdition{true, false});
    // The card is shown at a fixed size so the charts lay out and widget positions map to data
    // points.
    card.resize(1000, 718);
    card.show();
    card.selectPage(PageSIA);
    selectYear(card, QStringLiteral("2022"));
    auto* p = page<IndicatorsPage>(card, PageSIA);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->D_MAX_E3->text(), QStringLiteral("283,00"));
    EXPECT_EQ(p->GrapheSIA2->chartTitle(), QStringLiteral("Débit total entrant (m3/j)"));
    // One point a day of 2022, both in series 0 and in series 3.
    EXPECT_EQ(p->GrapheSIA2->series(0)->count(), 365);
    EXPECT_EQ(p->GrapheSIA2->series(3)->count(), 365);
    EXPECT_EQ(p->GrapheSIA3->series(0)->count(), 22);
    EXPECT_EQ(p->GrapheSIA->series(0)->count(), 0); // no daily BOD5 load
    EXPECT_TRUE(p->GrapheSIA->chartTitle().isEmpty());

    // The span widens the flow chart at once.
    p->AnneeCalcul->setCurrentIndex(1);
    // The second span covers 2021 and 2022: 730 daily points.
    EXPECT_EQ(p->GrapheSIA2->series(0)->count(), 730);

    p->RadioDebit->click();
    EXPECT_EQ(p->Graphes->currentWidget(), p->GrapheSIA2);
    TIndicatorChart* chart = p->GrapheSIA2;
    // Lets the axes take their range before the span is measured.
    QApplication::processEvents();
    auto* x = qobject_cast<QDateTimeAxis*>(chart->chart()->axes(Qt::Horizontal).first());
    ASSERT_TRUE(x);
    const qint64 fullSpan = x->min().msecsTo(x->max());
    // One forward wheel notch (120) at (200, 100) narrows the date span by about 1.054, within 1
    // %. Space restores the full span.
    QWheelEvent forwards(QPointF(200, 100), chart->mapToGlobal(QPointF(200, 100)), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &forwards);
    EXPECT_NEAR(double(x->min().msecsTo(x->max())), fullSpan / 1.054, fullSpan * 0.01);
    QTest::keyClick(chart, Qt::Key_Space);
    EXPECT_NEAR(double(x->min().msecsTo(x->max())), double(fullSpan), fullSpan * 0.001);

    // A legend marker hides its series and shows it again.
    QLegendMarker* marker = chart->chart()->legend()->markers(chart->series(3)).first();
    emit marker->clicked();
    EXPECT_FALSE(chart->series(3)->isVisible());
    EXPECT_TRUE(marker->isVisible());
    emit marker->clicked();
    EXPECT_TRUE(chart->series(3)->isVisible());

    // A click on a point shows its value, a second click hides it.
    const QPointF point = chart->series(0)->at(100);
    // Maps the 101st point of series 0 through the chart's scene to viewport coordinates, so the
    // click lands on it.
    const QPoint at =
        chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->mapToPosition(point, chart->series(0))));
    chart->clickAt(at);
    EXPECT_TRUE(p->H.window->isVisible());
    // The hint shows the date as dd/MM/yyyy and the value with two decimals and a decimal comma.
    EXPECT_EQ(p->H.window->text(),
              QStringLiteral("Valeur X : %1\nValeur Y : %2")
                  .arg(QDateTime::fromMSecsSinceEpoch(qint64(point.x())).date().toString(QStringLiteral("dd/MM/yyyy")),
                       QString::number(point.y(), 'f', 2).replace('.', ',')));
    chart->clickAt(at);
    EXPECT_FALSE(p->H.window->isVisible());

    // Copies: a JPEG image, and the data as text.
    QApplication::clipboard()->clear();
    chart->GraphToClipBoard();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat(QStringLiteral("image/jpeg")));
    // The image data must start with the JPEG start-of-image marker.
    const QByteArray jpeg = mime->data(QStringLiteral("image/jpeg"));
    ASSERT_GT(jpeg.size(), 2);
    EXPECT_EQ(quint8(jpeg[0]), 0xFF);
    EXPECT_EQ(quint8(jpeg[1]), 0xD8);
    chart->GraphToClipBoardData();
    // The data copy is tab-separated lines ended by CRLF, under a header. Rainfall is filled with
    // 0 on days without a value, as 02/03/2022 shows.
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("Série\tX\tY"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Débit total entrant\t01/01/2022\t101")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Pluviométrie\t01/03/2022\t12")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Pluviométrie\t02/03/2022\t0")));

    // "Toutes": the message, and no frequency chart.
    selectYear(card, QStringLiteral("Toutes"));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{QStringLiteral("Il faut choisir une année pour afficher les indicateurs.")});
    // The frequency chart's radio button is disabled and the flow chart is emptied.
    EXPECT_FALSE(p->RadioPC95->isEnabled());
    EXPECT_EQ(p->GrapheSIA2->series(0)->count(), 0);
    card.reject();
}

namespace {

// The dates a chart of the page shows under it, once it is the chart on view.
QStringList shownDates(IndicatorsPage* page, TIndicatorChart* chart)
{
    // The chart is switched into view first, since only then does it lay out its axis labels; the
    // event loop is run a few times for that.
    page->Graphes->setCurrentWidget(chart);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Axis dates are written dd-MM-yyyy; titles and values do not match the pattern.
    static const QRegularExpression date(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$"));
    QStringList dates;
    for (QGraphicsItem* item : chart->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text && text->isVisible() && date.match(text->toPlainText()).hasMatch())
            dates.append(text->toPlainText());
    }
    return dates;
}

} // namespace

// A date chart shows dates only for the year it draws: none with "Toutes",
// whether it drew a year before or never did, and none for a chart the year
// has no data for.
TEST_F(IndicatorsTabTest, AnEmptyChartShowsNoDates)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), PageSIA, CardEdition{true, false});
    card.resize(1000, 718);
    card.show();
    card.selectPage(PageSIA);
    auto* p = page<IndicatorsPage>(card, PageSIA);
    ASSERT_TRUE(p);
    // Checks both the BOD5 load chart and the inflow chart.
    const auto noDates = [&](const char* when) {
        EXPECT_EQ(shownDates(p, p->GrapheSIA), QStringList()) << when << ", load";
        EXPECT_EQ(shownDates(p, p->GrapheSIA2), QStringList()) << when << ", inflow";
    };
    selectYear(card, QStringLiteral("Toutes"));
    ASSERT_EQ(card.AnneeStation->currentText(), QStringLiteral("Toutes"));
    // Before any year was ever drawn.
    noDates("first Toutes");

    // 2022: the flow chart shows the year's dates; the year has no BOD5
    // load, whose chart shows none.
    selectYear(card, QStringLiteral("2022"));
    ASSERT_EQ(p->GrapheSIA2->series(0)->count(), 365);
    const QStringList dates = shownDates(p, p->GrapheSIA2);
    EXPECT_GE(dates.size(), 2);
    EXPECT_TRUE(dates.contains(QStringLiteral("01-01-2022"))) << dates.join(QLatin1Char(' ')).toStdString();
    for (const QString& d : dates)
        EXPECT_TRUE(d.endsWith(QStringLiteral("-2022"))) << d.toStdString();
    // The load chart has no points for 2022 and shows no dates.
    EXPECT_EQ(shownDates(p, p->GrapheSIA), QStringList());

    // "Toutes" again: the dates go with the points.
    selectYear(card, QStringLiteral("Toutes"));
    EXPECT_EQ(p->GrapheSIA2->series(0)->count(), 0);
    noDates("Toutes after 2022");
    card.reject();
}

// --- surprise inspections -----------------------------------------------------

namespace {

class InspectionsTabTest : public ResultTabsTest {
protected:
    void SetUp() override
    {
        ResultTabsTest::SetUp();
        // Three points: E an entry point (A3, file E), B a sludge point (S1, file B), and PH a
        // physical point of locality code 2. Units are chosen by file, so the sludge point
        // measures in mg/kg MS.
        exec(QStringLiteral(
            "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
            " ('A3', 'R', 'E', '23', '3'), ('S1', 'R', 'B', '25', '6'), ('2', 'P', 'E', '23', '3');"
            "INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
            " pmo_loc_globale) VALUES (10, 'E', 'Entrée', 'P1', 'STEP', '3', 'A3'),"
            " (11, 'B', 'Boues', 'P1', 'STEP', '3', 'S1'), (13, 'PH', 'Physique', 'P1', 'STEP', '3', '2');"
            "INSERT INTO l_param_as (code, lib_long, frequent, frequentb, insituanalyse) VALUES"
            " ('1313', 'DBO5', '1', 'Z', '2'), ('1301', 'Température', 'Z', '1', '1');"
            "INSERT INTO l_unites (code_unite, libelle) VALUES ('175', 'mg/L'), ('180', 'mg/kg MS'), ('190', 'kg/j');"
            "INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm) VALUES"
            " ('1313', '175', '175', '180', '190'), ('1301', '175', '175', '180', '190');"
            "INSERT INTO l_remarque (code_remarque, mnemonique, utilise, signe) VALUES ('1', 'Normal', 'O', NULL),"
            " ('10', '<LQ', 'O', '<')"));
    }
};

} // namespace

TEST_F(InspectionsTabTest, AddModifyAndRefuse)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), PageMesureI, CardEdition{false, false});
    card.selectPage(PageMesureI);
    selectYear(card, QStringLiteral("2022"));
    auto* p = page<InspectionsPage>(card, PageMesureI);
    ASSERT_TRUE(p);
    // The title counts the year's measures; none are stored yet.
    EXPECT_EQ(p->GroupeListeMesure->title(), QStringLiteral(" Contrôles inopinés (Aucune mesure) "));
    EXPECT_TRUE(p->BoutonAjouter->isEnabled());

    // The first addition proposes 1 January of the year.
    p->Ajouter();
    EXPECT_TRUE(p->inEntryMode());
    // The date the first addition proposes is 1 January of the chosen year.
    EXPECT_EQ(p->DateMesure->date(), QDate(2022, 1, 1));
    // A zero value is refused.
    p->BoutonValiderClick();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("La valeur de la mesure doit être différente de zéro !")});
    EXPECT_TRUE(p->inEntryMode());
    p->DateMesure->setDate(QDate(2022, 4, 5));
    p->PointMesureS->setCurrentIndex(1); // B|Boues, a B point
    // The unit follows the point's file: B takes code_unite_tb, 180.
    EXPECT_EQ(p->LabelUnite->text(), QStringLiteral("mg/kg MS"));
    p->Valeur->setText(QStringLiteral("12,5"));
    // Saved with finality 9 and the point's analysed fraction 25; the decimal comma is read, so
    // "12,5" is stored as 12.5.
    p->BoutonValiderClick();
    EXPECT_FALSE(p->inEntryMode());
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ptm, date_mesure::date, finalite, code_u, f_analysee, valeur"
                                  " FROM t_mesures_step")),
              QStringList{QStringLiteral("11|2022-04-05|9|180|25|12.5")});
    EXPECT_EQ(p->GroupeListeMesure->title(), QStringLiteral(" Contrôles inopinés (1 mesure) "));
    // A new measure flags a recalculation starting from its date.
    EXPECT_TRUE(card.state().DoCalc);
    EXPECT_EQ(card.state().MinDateCalcul, QDate(2022, 4, 5));

    // The same key again: refused, the entry kept.
    prompts.clear();
    p->Ajouter();
    // The next addition proposes the last date entered.
    EXPECT_EQ(p->DateMesure->date(), QDate(2022, 4, 5));
    p->PointMesureS->setCurrentIndex(1);
    p->Valeur->setText(QStringLiteral("3"));
    // Same point, parameter and date as the stored row, so the key is already taken.
    p->BoutonValiderClick();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{QStringLiteral("Cette mesure existe déjà")});
    EXPECT_TRUE(p->inEntryMode());
    p->Annuler();

    // Moving the row widens the span by both dates.
    p->Modifier();
    p->DateMesure->setDate(QDate(2022, 9, 1));
    p->BoutonValiderClick();
    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure::date FROM t_mesures_step")), QStringList{"2022-09-01"});
    // The span keeps the earliest and latest of the old and new dates.
    EXPECT_EQ(card.state().MinDateCalcul, QDate(2022, 4, 5));
    EXPECT_EQ(card.state().MaxDateCalcul, QDate(2022, 9, 1));

    // A row brought by an import on a physical point: not modified here.
    prompts.clear();
    // Point 13 is the physical point.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur,"
                        " code_rem, code_u) VALUES (13, '2022-01-02', '9', '1313', '23', 1, '1', '175')"));
    // refresh reloads the list, where the 2 January row of point 13 comes first.
    p->refresh();
    ASSERT_EQ(p->RequeteListeMesure->rowCount(), 2);
    p->RequeteListeMesure->first();
    ASSERT_EQ(p->RequeteListeMesure->field(QStringLiteral("CODE_PTM")).toInt(), 13);
    p->Modifier();
    EXPECT_FALSE(p->inEntryMode());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Cette mesure ne peut pas être modifiée ici.")});

    // A deletion by the row's key.
    prompts.replyConfirm(true);
    p->Supprimer();
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ptm FROM t_mesures_step")), QStringList{"11"});
    EXPECT_EQ(card.state().MinDateCalcul, QDate(2022, 1, 2));
    card.reject();
}

int main(int argc, char** argv)
{
    // A QApplication is needed because the tests build widgets and use the clipboard.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
