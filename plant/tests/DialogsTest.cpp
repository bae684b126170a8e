// The plant's small windows, offscreen: the period and year dialogs, the
// special cases, the zone and parameter pickers, the colour button.

#include "plant/tests/PlantDbTest.h"
#include "plant/ui/CasParticulier.h"
#include "plant/ui/ColorButton.h"
#include "plant/ui/ListeParametre.h"
#include "plant/ui/ListeZS.h"
#include "plant/ui/PeriodDialogs.h"
#include "plant/ui/TwoColumnDelegate.h"

#include "platform/db/Query.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/FiltrerUni.h"
#include "toolkit/ui/UpDown.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace quendal;
using quendal::planttest::PlantDbTest;
using quendal::testing::whenModal;

// --- periods and years -----------------------------------------------------

TEST(PeriodDialogTest, OpensOnAMonthAndTurnsAReversedPeriodRound)
{
    TFicheSaisiePeriode d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sélection de la période"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(d.De->date(), today);
    EXPECT_EQ(d.A->date(), today.addMonths(1));
    EXPECT_EQ(d.De->displayFormat(), frenchLocale().dateFormat(QLocale::LongFormat));

    // A reversed period is entered on purpose, 30 June before 1 January, so the OK click must swap
    // the two dates. The month check works because the start field uses the long French date
    // format.
    d.De->setDate(QDate(2024, 6, 30));
    d.A->setDate(QDate(2024, 1, 1));
    EXPECT_TRUE(d.De->text().contains(QStringLiteral("juin 2024"))) << d.De->text().toStdString();
    d.BoutonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.De->date(), QDate(2024, 1, 1));
    EXPECT_EQ(d.A->date(), QDate(2024, 6, 30));

    // As the program's purge asks for it: nothing when cancelled.
    whenModal([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // Escape on the dialog makes choosePeriod give a false, empty result. The handler is
    // registered before the call because choosePeriod blocks while the dialog is modal.
    EXPECT_FALSE(choosePeriod(nullptr));
    whenModal([](QDialog* dialog) {
        auto* p = static_cast<TFicheSaisiePeriode*>(dialog);
        p->De->setDate(QDate(2023, 3, 1));
        p->A->setDate(QDate(2023, 2, 1));
        p->BoutonOk->click();
    });
    // The handler enters 1 March to 1 February, and the pair comes back ordered as (1 February, 1
    // March), as the dialog's own OK click does above.
    EXPECT_EQ(choosePeriod(nullptr), std::make_pair(QDate(2023, 2, 1), QDate(2023, 3, 1)));
}

// The fixture gives the tests the database, exec and the prompts recorder that the year checks
// compare against.
class YearDialogsTest : public PlantDbTest {};

TEST_F(YearDialogsTest, YearPairRefusesEqualAndReversedYears)
{
    // Each row changes only the end year. The start year stays at the 2023 the dialog opens on, so
    // each message depends on the end year alone.
    struct Row {
        int from, to;
        QString message; // empty: accepted
    };
    const QList<Row> rows{
        {2023, 2023, "L'année de fin doit être différente à l'année de début !"},
        {2023, 2022, "L'année de fin doit être supérieure à l'année de début !"},
        {2023, 2024, ""},
    };
    // Each row builds a fresh dialog and clears prompts, so a result or warning from one row
    // cannot leak into the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.to);
        prompts.clear();
        TFicheSaisieReconduction d(nullptr, 2023, 2030);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Années"));
        EXPECT_EQ(d.De->text(), QStringLiteral("2023"));
        EXPECT_EQ(d.A->text(), QStringLiteral("2030"));
        // SetPosition moves the end year. 2023 equal to 2023 gives the "différente" warning, 2022
        // below 2023 gives "supérieure", and 2024 is accepted with no prompt at all.
        d.UpDownA->SetPosition(r.to);
        d.BoutonOk->click();
        if (r.message.isEmpty()) {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_TRUE(prompts.messages().isEmpty());
        } else {
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{r.message});
        }
    }
    // The arrows keep the years within 1990..2100.
    TFicheSaisieReconduction d(nullptr, 1990, 2100);
    // The dialog opens on both bounds, so one press down on the start and one press up on the end
    // probe the edges of the range.
    d.UpDownDe->DownButton->click();
    d.UpDownA->UpButton->click();
    EXPECT_EQ(d.UpDownDe->Position(), 1990);
    EXPECT_EQ(d.UpDownA->Position(), 2100);
    // The start year cannot be typed; its value is read back through UpDownDe.
    EXPECT_TRUE(d.De->isReadOnly());
}

TEST(YearMonthDialogTest, OpensOnThisMonth)
{
    TFicheSaisieAnneeMois d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sélection de l'année et du mois"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(d.UpDownAnnee->Position(), today.year());
    // The month combo is zero-based, so its index is one less than the month number: December is
    // item 11.
    EXPECT_EQ(d.Mois->currentIndex() + 1, today.month());
    EXPECT_EQ(d.Mois->count(), 12);
    EXPECT_EQ(d.Mois->itemText(11), QStringLiteral("Décembre"));
}

// --- special cases ---------------------------------------------------------

class SpecialCasesDialogTest : public PlantDbTest {};

TEST_F(SpecialCasesDialogTest, ValiderAndRaz)
{
    // The arguments give case 1 June to August. The two zeros leave case 2 unselected, so its
    // combos read index -1. Months sit at index month-1, so June is 5 and August is 7, for plant
    // "P" and year 2024.
    TFicheCasParticulier d(nullptr, 6, 8, 0, 0, QStringLiteral("P"), 2024);
    d.show();
    EXPECT_EQ(d.Debut1->currentIndex(), 5);
    EXPECT_EQ(d.Fin1->currentIndex(), 7);
    EXPECT_EQ(d.Debut2->currentIndex(), -1);
    // August shared by both cases: refused, back on case 1.
    d.Debut2->setCurrentIndex(7);
    d.Fin2->setCurrentIndex(9);
    d.BoutonOk->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Les périodes des cas particuliers ne doivent pas se chevaucher"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    // After the refusal, focus returns to the start of case 1.
    EXPECT_EQ(d.focusWidget(), d.Debut1);

    // A stored obligation of the plant and year still uses case 2: kept.
    exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, CAS_PARTICULIER2) VALUES"
                        " ('P', '1313', 2024, 'O'), ('P', '1314', 2023, 'O')"));
    prompts.clear();
    // Resetting case 2 is refused with an information prompt, and its months stay as set.
    d.BoutonRaz2->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{"Il existe encore des valeurs sur certains paramètres pour le cas particulier 2"});
    EXPECT_EQ(d.Debut2->currentIndex(), 7);
    // Case 1 is used by none: cleared, and then "Valider" wants it back.
    d.BoutonRaz1->click();
    EXPECT_EQ(d.Debut1->currentIndex(), -1);
    EXPECT_EQ(d.Fin1->currentIndex(), -1);
    prompts.clear();
    // An empty case 1 blocks Valider with a warning naming case 1.
    d.BoutonOk->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Veuillez saisir une période valide pour le cas particulier numéro 1"});
    // January (0) to May (4) no longer meets case 2's August to October, so the dialog is
    // accepted.
    d.Debut1->setCurrentIndex(0);
    d.Fin1->setCurrentIndex(4);
    d.BoutonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// --- the zone picker -------------------------------------------------------

class ZonePickerTest : public PlantDbTest {};

TEST_F(ZonePickerTest, ListsTheZonesByNameAndSortsOnATitle)
{
    // Sorted by name, the zones are Adour (Z1), Bassin de la Garonne (Z2) and Charente (Z3). Only
    // Z2 has a date, stored as 2006-08-23.
    exec(QStringLiteral("INSERT INTO L_ZS (ZS_ID, ZS_NOM_C, ZS_AR_N, ZS_CRITERES) VALUES"
                        " ('Z2', 'Bassin de la Garonne', '2006-08-23', 'N'), ('Z1', 'Adour', NULL, 'P'),"
                        " ('Z3', 'Charente', NULL, 'N et P')"));
    TFicheListeZS d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Liste des bassins"));
    EXPECT_EQ(d.size(), QSize(756, 534));
    ASSERT_EQ(d.LaRequete->rowCount(), 3);
    EXPECT_EQ(d.currentZone(), QStringLiteral("Z1")); // the first by name
    const int date = d.LaRequete->fieldIndex(QStringLiteral("ZS_AR_N"));
    // Row 1 in name order is Z2, whose ISO date is displayed as 23/08/2006.
    EXPECT_EQ(d.LaGrille->model()->data(d.LaGrille->model()->index(1, date)).toString(), QStringLiteral("23/08/2006"));
    EXPECT_EQ(d.LaRequete->fieldInfo(d.LaRequete->fieldIndex(QStringLiteral("ZS_ID"))).displayLabel,
              QStringLiteral("Code SANDRE"));

    // "Nom" clicked twice: by name, descending.
    const int name = d.LaRequete->fieldIndex(QStringLiteral("ZS_NOM_C"));
    // The first click on the name title sorts ascending and the second sorts descending. first()
    // then puts the cursor on Charente, Z3.
    emit d.LaGrille->titleClicked(name);
    emit d.LaGrille->titleClicked(name);
    d.LaRequete->first();
    EXPECT_EQ(d.currentZone(), QStringLiteral("Z3"));

    d.show();
    // With rows present, Return validates the dialog.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    TFicheListeZS cancelled(nullptr);
    cancelled.show();
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);

    // An empty list: Enter does nothing, "Valider" gives an empty zone.
    c().exec(QStringLiteral("DELETE FROM L_ZS"));
    TFicheListeZS empty(nullptr);
    empty.show();
    QTest::keyClick(&empty, Qt::Key_Return);
    // With no rows, Return leaves the dialog open. The Valider button still accepts it, and the
    // current zone is then the empty string.
    EXPECT_TRUE(empty.isVisible());
    empty.BoutonValider->click();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(empty.currentZone(), QString());
}

// --- the parameter picker and card -----------------------------------------

class ParameterPickerTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        // The six rows are chosen to test the obligation filter: 1350 is frozen, 1301 has type M
        // and 1302 has LISTE_OBLIG N. FREQUENT and FREQUENTB then decide the order of the three
        // that remain.
        exec(QStringLiteral(R"SQL(
INSERT INTO L_PARAM_AS (CODE, NOM, LIB_LONG, LIB_COURT, STATUT, NATURE, TYPE_PARAM, LISTE_OBLIG, FREQUENT, FREQUENTB) VALUES
  ('1313', 'DBO5', 'Demande biochimique', 'DBO5', 'Validé', 'Chimique', 'C', 'O', 'A', 'Z'),
  ('1314', 'DCO', 'Demande chimique', 'DCO', 'Validé', 'Chimique', 'C', 'O', 'A', 'A'),
  ('1305', 'MES', 'Matières en suspension', 'MES', 'Validé', 'Physique', 'C', 'O', 'B', 'Z'),
  ('1350', 'Ptot', 'Phosphore total', 'P', 'Gelé', 'Chimique', 'C', 'O', 'A', 'Z'),
  ('1301', 'Température', 'Température', 'T', 'Validé', 'Physique', 'M', 'O', 'A', 'Z'),
  ('1302', 'pH', 'pH', 'pH', 'Validé', 'Physique', 'C', 'N', 'A', 'Z');
)SQL"));
    }
    // Collects the CODE of every row of the dataset in its current order, for comparing whole
    // lists at once.
    static QStringList codes(const db::Dataset& ds)
    {
        QStringList out;
        for (int row = 0; row < ds.rowCount(); ++row)
            out.append(ds.value(row, QStringLiteral("CODE")).toString());
        return out;
    }
};

TEST_F(ParameterPickerTest, TheObligationListOpensOnItsParameter)
{
    // The dialog is opened on code 1313 with the flag set. The order follows from the data: 1313
    // and 1314 share FREQUENT A and come before 1305's B. Within A, 1314's FREQUENTB A comes
    // before 1313's Z.
    TFicheListeParametre picker(nullptr, QStringLiteral("1313"), true);
    // Frozen, non-"C" and non-obligation parameters are left out; ordered by
    // FREQUENT, FREQUENTB, name.
    EXPECT_EQ(codes(*picker.LaRequete), (QStringList{"1314", "1313", "1305"}));
    // Although 1313 is the second row, the cursor is on it.
    EXPECT_EQ((*picker.LaRequete)[QStringLiteral("CODE")].toString(), QStringLiteral("1313"));
    // The title carries the row count, three here.
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Liste des paramètres - 3 enregistrements"));
    EXPECT_TRUE(picker.BoutonValider->isEnabled());
    EXPECT_FALSE(picker.MenuModifier->isVisible());
    EXPECT_FALSE(picker.MenuAjouter->isVisible());
    EXPECT_TRUE(picker.MenuRechercher->isVisible());

    // Not listed: the first row.
    TFicheListeParametre other(nullptr, QStringLiteral("1350"), true);
    // Code 1350 is frozen and so not listed; the cursor falls back to the first row, 1314.
    EXPECT_EQ((*other.LaRequete)[QStringLiteral("CODE")].toString(), QStringLiteral("1314"));

    // Filtered down to nothing, then back.
    whenModal([](QDialog* dialog) {
        auto* f = qobject_cast<TFicheFiltrerUni*>(dialog);
        ASSERT_NE(f, nullptr);
        // The filter is Code starting with "9", which none of the codes match.
        f->FieldsList[0]->setCurrentIndex(f->FieldsList[0]->findText(QStringLiteral("Code")));
        f->OperatorsList[0]->setCurrentIndex(f->OperatorsList[0]->findText(QStringLiteral("Commence par")));
        f->CenterValues[0]->setText(QStringLiteral("9"));
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
    });
    picker.BoutonFiltrer->click();
    EXPECT_EQ(picker.LaRequete->rowCount(), 0);
    // An empty result disables Valider and Trier. The cancel button then brings back the three
    // rows and re-enables Valider.
    EXPECT_FALSE(picker.BoutonValider->isEnabled());
    EXPECT_FALSE(picker.BoutonTrier->isEnabled());
    picker.BoutonAnnulation->click();
    EXPECT_EQ(picker.LaRequete->rowCount(), 3);
    EXPECT_TRUE(picker.BoutonValider->isEnabled());

    // A double click chooses the row.
    picker.LaRequete->moveTo(2);
    emit picker.LaGrille->doubleClicked(picker.LaGrille->model()->index(2, 0));
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ((*picker.LaRequete)[QStringLiteral("CODE")].toString(), QStringLiteral("1305"));
    EXPECT_EQ((*picker.LaRequete)[QStringLiteral("LIB_LONG")].toString(), QStringLiteral("Matières en suspension"));
}

TEST_F(ParameterPickerTest, ACallersQueryReplacesTheList)
{
    // The caller's query replaces the built-in list. It keeps 1301 and 1302, which the obligation
    // list drops, in CODE order, and it becomes the default query of DBTools.
    TFicheListeParametre picker(nullptr, QString(), false,
                                QStringLiteral("SELECT CODE,NOM,LIB_LONG FROM L_PARAM_AS WHERE (NATURE = 'Physique')"
                                               " ORDER BY CODE"));
    EXPECT_EQ(codes(*picker.LaRequete), (QStringList{"1301", "1302", "1305"}));
    EXPECT_EQ(picker.DBTools->DefaultQuery().left(19), QStringLiteral("SELECT CODE,NOM,LIB"));
}

TEST_F(ParameterPickerTest, TheCardShowsOneParameter)
{
    // The card fills its fields from the row for code 1305. The unknown code 0000 below leaves
    // them empty.
    TFicheParametre card(nullptr, QStringLiteral("1305"));
    EXPECT_EQ(card.windowTitle(), QStringLiteral("Paramètre"));
    EXPECT_EQ(card.Sandre->text(), QStringLiteral("1305"));
    EXPECT_EQ(card.Status->text(), QStringLiteral("Validé"));
    EXPECT_EQ(card.Nature->text(), QStringLiteral("Physique"));
    EXPECT_EQ(card.Usuel->text(), QStringLiteral("MES"));
    EXPECT_EQ(card.Long->text(), QStringLiteral("Matières en suspension"));
    EXPECT_EQ(card.Court->text(), QStringLiteral("MES"));
    EXPECT_TRUE(card.Long->isReadOnly());
    TFicheParametre absent(nullptr, QStringLiteral("0000"));
    EXPECT_TRUE(absent.Sandre->text().isEmpty());
    EXPECT_TRUE(absent.Long->text().isEmpty());
}

// --- the colour button -----------------------------------------------------

namespace {

// grab() paints the button offscreen. Pixel (6,6) lies inside the border, so it shows the fill
// colour of the current face.
QColor faceOf(TColorButton& b)
{
    return b.grab().toImage().pixelColor(6, 6);
}

// Rows of the face holding a pixel dark enough to be text.
int textRows(const QImage& image)
{
    // Only rows at least 4 pixels from each edge are scanned, to keep the border out. The break
    // makes each row count once, however many dark pixels it holds.
    int rows = 0;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                ++rows;
                break;
            }
    return rows;
}

} // namespace

TEST(ColorButtonTest, ThreeFaces)
{
    // The three colours are distinct, so each face can be identified by a single pixel.
    TColorButton b(QStringLiteral("% de volume déversé (m3)"));
    b.resize(160, 40);
    b.SetColor(QColor(255, 204, 153));
    b.SetHoverColor(QColor(204, 255, 204));
    b.SetClickColor(QColor(0, 191, 0));
    EXPECT_EQ(faceOf(b), QColor(255, 204, 153));

    // An enter event at (5,5) is enough to set MouseEntered and switch the face to the hover
    // colour.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.MouseEntered());
    EXPECT_EQ(faceOf(b), QColor(204, 255, 204));

    // Pressed: the click colour, whatever the pointer.
    b.setDown(true);
    EXPECT_EQ(faceOf(b), QColor(0, 191, 0));
    // The button is released before the leave event, so the last face depends on the hover state
    // alone.
    b.setDown(false);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_FALSE(b.MouseEntered());
    EXPECT_EQ(faceOf(b), QColor(255, 204, 153));

    // Disabled: the caption twice, offset, the second in the shadow colour
    // over one in the highlight colour.
    const QImage enabled = b.grab().toImage();
    b.setEnabled(false);
    const QImage disabled = b.grab().toImage();
    const QColor light = b.palette().color(QPalette::Light);
    // Counts pixels equal to the Light colour inside the same 4-pixel margin used by textRows.
    const auto lightPixels = [&](const QImage& image) {
        int n = 0;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() - 4; ++x)
                if (image.pixelColor(x, y) == light)
                    ++n;
        return n;
    };
    EXPECT_EQ(lightPixels(enabled), 0);
    EXPECT_GT(lightPixels(disabled), 0);
}

TEST(ColorButtonTest, DefaultsMultiLineAndRepaints)
{
    TColorButton b(QStringLiteral("Un intitulé bien trop long pour tenir sur une ligne"));
    // Without setters, the face uses the palette's Base colour, and click and hover both use
    // Button.
    EXPECT_EQ(b.Color(), b.palette().color(QPalette::Base));
    EXPECT_EQ(b.ClickColor(), b.palette().color(QPalette::Button));
    EXPECT_EQ(b.HoverColor(), b.palette().color(QPalette::Button));
    EXPECT_FALSE(b.MultiLine());
    // At 90 by 60 the caption cannot fit on one line. Wrapped text must darken more than twice as
    // many pixel rows as the single line.
    b.resize(90, 60);
    const int single = textRows(b.grab().toImage());
    b.SetMultiLine(true);
    const int wrapped = textRows(b.grab().toImage());
    EXPECT_GT(wrapped, single * 2);

    b.show();
    // The window must be exposed, and pending events processed, before paintCount is read as a
    // baseline. Otherwise a late first paint would be counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QCoreApplication::processEvents();
    const int painted = b.paintCount();
    // Setting the same colour, or MultiLine to true again, must schedule no repaint. A real colour
    // change must, and QTRY_VERIFY waits for it.
    b.SetColor(b.Color());
    b.SetMultiLine(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.paintCount(), painted);
    b.SetColor(Qt::red);
    QTRY_VERIFY(b.paintCount() > painted);

    // A quick second click is one more click.
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    const QPointF at(10, 10);
    const auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, at, b.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&b, &e);
    };
    // Press, release, double click, release: the double click counts as a second press, so clicked
    // fires twice.
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, 2);
}

TEST(TwoColumnDelegateTest, DrawsTwoColumnsAroundTheLine)
{
    // The image is white, so any dark pixel found later was drawn by the delegate.
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // The text is split into two columns around a line. With a width of 200 and the value 5,
        // the line falls at x = 40.
        TwoColumnDelegate::ComboBoxDrawItem(&p, image.rect(), QStringLiteral("1313|DBO5"), QBrush(Qt::white), Qt::black,
                                            5);
    }
    // The line at a fifth of the width, the second column after it.
    EXPECT_EQ(image.pixelColor(40, 10), QColor(Qt::black));
    // The column just left of x = 40 stays white, so the line is one pixel wide there.
    EXPECT_EQ(image.pixelColor(39, 10), QColor(Qt::white));
    bool firstColumn = false, secondColumn = false;
    // Column 40 is skipped so the line itself counts as neither column. Dark pixels on either side
    // show that each column's text was drawn.
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            if (qGray(image.pixel(x, y)) < 128 && x != 40)
                (x < 40 ? firstColumn : secondColumn) = true;
    EXPECT_TRUE(firstColumn);
    EXPECT_TRUE(secondColumn);
}

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds a widget.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
