/*
 * Shows one overflow day of a plant in a fixed-size, display-only form. Two radio groups choose
 * the parameter (button ids 0 to 4) and the point (id 0 is A2, id 1 is A5). Each click on either
 * group calls UpdateValues, which rereads readOverflowDay for the plant, the point, the day and
 * the parameter id, then writes every box. The helper functions build the groups and hand each new
 * box back through a pointer to the caller's field. This way the fields are all set while the
 * layout is built, before the first UpdateValues at the end of the constructor.
 */
#include "consultation/ui/DetailsA2A5.h"

#include "plant/ui/FormHelpers.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Every box of the form comes from here: display-only, vertically centred, at least 96 pixels
// wide, right-aligned unless told otherwise.
TEnhancedEdit* box(QWidget* parent, Qt::Alignment alignment = Qt::AlignRight)
{
    auto* e = new TEnhancedEdit(parent);
    makeDisplayOnly(e);
    e->SetEditAlignment(alignment | Qt::AlignVCenter);
    e->setMinimumWidth(96);
    return e;
}

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// A group of two columns of four boxes: the inflows on the left, the
// outflows on the right.
QGroupBox* twoSides(QWidget* parent, const QString& caption, const std::array<const char*, 4>& left,
                    const std::array<TEnhancedEdit**, 4>& leftBoxes, const std::array<const char*, 4>& right,
                    const std::array<TEnhancedEdit**, 4>& rightBoxes)
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    // Row i pairs left[i] with right[i]; the boxes are written through the caller's pointers, so
    // e.g. leftBoxes[0] == &A2E makes A2E the box of row 0, column 1.
    for (int i = 0; i < 4; ++i) {
        *leftBoxes[size_t(i)] = box(group);
        *rightBoxes[size_t(i)] = box(group);
        grid->addWidget(label(group, QString::fromLatin1(left[size_t(i)])), i, 0);
        grid->addWidget(*leftBoxes[size_t(i)], i, 1);
        grid->addWidget(label(group, QString::fromLatin1(right[size_t(i)])), i, 3);
        grid->addWidget(*rightBoxes[size_t(i)], i, 4);
    }
    // Column 2 holds no widget; its minimum width of 24 pixels is the gap between the two sides.
    grid->setColumnMinimumWidth(2, 24);
    return group;
}

// A fraction drawn as two boxes over each other with a rule between them,
// framed by its texts, then "=" and the result.
QGroupBox* formula(QWidget* parent, const QString& caption, const QString& before, const QString& top,
                   const QString& bottom, const QString& after, TEnhancedEdit** upper, TEnhancedEdit** lower,
                   TEnhancedEdit** result)
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    *upper = box(group);
    *lower = box(group);
    *result = box(group);
    auto* rule = new QFrame(group);
    rule->setFrameShape(QFrame::HLine);
    // The texts before and after span the three rows, so they sit level with the rule. The upper
    // box is in row 0, the rule in row 1 across the label and box columns, and the lower box in
    // row 2.
    grid->addWidget(label(group, before), 0, 0, 3, 1);
    grid->addWidget(label(group, top), 0, 1);
    grid->addWidget(*upper, 0, 2);
    grid->addWidget(rule, 1, 1, 1, 2);
    grid->addWidget(label(group, bottom), 2, 1);
    grid->addWidget(*lower, 2, 2);
    grid->addWidget(label(group, after), 0, 3, 3, 1);
    // The result spans rows 0 to 2 as well, so it is centred on the rule rather than on either
    // term.
    grid->addWidget(*result, 0, 4, 3, 1);
    return group;
}

// The three obligations (and the local rule): label, box, unit.
QGroupBox* obligations(QWidget* parent, const QString& caption, TEnhancedEdit** r, TEnhancedEdit** h,
                       TEnhancedEdit** c, TEnhancedEdit** etou)
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    // The three obligations in their fixed row order, each with its unit. Labels use fromLatin1,
    // so these texts must stay ASCII.
    const struct {
        const char* text;
        TEnhancedEdit** edit;
        const char* unit;
    } lines[] = {{"RENDEMENT D'ELIMINATION MINIMUM", r, "%"},
                 {"CONCENTRATION REDHIBITOIRE", h, "mg/l"},
                 {"CONCENTRATION MAXIMALE", c, "mg/l"}};
    int row = 0;
    for (const auto& l : lines) {
        *l.edit = box(group);
        grid->addWidget(label(group, QString::fromLatin1(l.text)), row, 0);
        grid->addWidget(*l.edit, row, 1);
        grid->addWidget(label(group, QString::fromLatin1(l.unit)), row, 2);
        ++row;
    }
    // Only when a pointer is given: the local group gets a fourth row, "ET / OU", while the
    // national group passes nullptr and keeps three.
    if (etou) {
        *etou = box(group, Qt::AlignHCenter);
        grid->addWidget(label(group, QStringLiteral("ET / OU")), row, 0);
        grid->addWidget(*etou, row, 1);
    }
    grid->setColumnStretch(0, 1);
    return group;
}

// Button ids are the items' positions, and the first item starts checked. The group is exclusive,
// so checkedId() never returns -1 afterwards.
QGroupBox* radioGroup(QWidget* parent, const QString& caption, const QStringList& items, QButtonGroup** buttons)
{
    auto* group = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(group);
    *buttons = new QButtonGroup(group);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], group);
        (*buttons)->addButton(radio, i);
        row->addWidget(radio);
    }
    (*buttons)->button(0)->setChecked(true);
    return group;
}

} // namespace

TFicheDetailsA2A5::TFicheDetailsA2A5(QWidget* aOwner, const QString& aStep, const QString& aLoc, const QDate& aDate)
    : QDialog(aOwner), _Step(aStep), _Loc(aLoc), _Date(aDate)
{
    setWindowTitle(QStringLiteral("Détails déversement"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The item order fixes the ids, and the id is the parameter passed to readOverflowDay: DBO5 is
    // 0 and NGL is 4. Reordering the items changes what is read.
    GroupeParametre = radioGroup(this, QStringLiteral(" Paramètres "),
                                 {QStringLiteral("DBO5"), QStringLiteral("DCO"), QStringLiteral("MES"),
                                  QStringLiteral("PT"), QStringLiteral("NGL")},
                                 &Parametres);
    GroupeLocalisation =
        radioGroup(this, QStringLiteral(" Localisation "), {QStringLiteral("A2"), QStringLiteral("A5")}, &Localisations);
    auto* selectors = new QHBoxLayout;
    selectors->addWidget(GroupeParametre, 5);
    selectors->addWidget(GroupeLocalisation, 2);

    QGroupBox* flux = twoSides(this, QStringLiteral(" Flux (Kg/j) "), {"A2", "A3", "A7", "ENTREE"},
                               {&A2E, &A3E, &A7E, &ENTREE}, {"A2", "A4", "A5", "SORTIE"}, {&A2S, &A4S, &A5S, &SORTIE});
    QGroupBox* debits = twoSides(this, QStringLiteral(" Débits (m3/j) "), {"A2", "A3", "A7", "ENTREE"},
                                 {&A2DE, &A3DE, &A7DE, &DEBITE}, {"A2", "A4", "A5", "SORTIE"},
                                 {&A2D, &A4D, &A5D, &DEBIT});
    QGroupBox* concentration = formula(this, QStringLiteral(" Concentration (mg/l)"), QStringLiteral("1000 * ("),
                                       QStringLiteral("FLUX SORTIE"), QStringLiteral("DEBIT SORTIE"),
                                       QStringLiteral(") ="), &CFS, &CDS, &CONCENTRATION);
    QGroupBox* rendement = formula(this, QStringLiteral(" Rendement (%) "), QStringLiteral("(1 - ("),
                                   QStringLiteral("FLUX SORTIE"), QStringLiteral("FLUX ENTREE"),
                                   QStringLiteral(")) * 100 ="), &RFS, &RFE, &RENDEMENT);
    QGroupBox* nationales =
        obligations(this, QStringLiteral(" Obligations Nationales "), &ORE, &OHE, &OCE, nullptr);
    QGroupBox* locales = obligations(this, QStringLiteral(" Obligations Locales "), &ORL, &OHL, &OCL, &ETOU);
    auto* obligationsRow = new QHBoxLayout;
    obligationsRow->addWidget(nationales, 1, Qt::AlignTop);
    obligationsRow->addWidget(locales, 1, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(selectors);
    layout->addWidget(flux);
    layout->addWidget(debits);
    layout->addWidget(concentration);
    layout->addWidget(rendement);
    layout->addLayout(obligationsRow);
    // The dialog takes the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Only the exact text "A5" selects A5. Anything else leaves A2 checked, and UpdateValues then
    // resets _Loc from the buttons, so "a5" is read as A2.
    if (_Loc == QLatin1String("A5"))
        Localisations->button(1)->setChecked(true);
    // idClicked fires even on the button already checked, so such a click also rereads the day.
    connect(Parametres, &QButtonGroup::idClicked, this, guardedSlot(this, [this] { UpdateValues(); }));
    connect(Localisations, &QButtonGroup::idClicked, this, guardedSlot(this, [this] { UpdateValues(); }));
    // The first fill, with the initial choices, once every box exists.
    UpdateValues();
}

void TFicheDetailsA2A5::UpdateValues()
{
    WaitCursor wait;
    // _Loc always follows the buttons, so it can only hold "A2" or "A5" from here on.
    _Loc = Localisations->checkedId() == 1 ? QStringLiteral("A5") : QStringLiteral("A2");
    const OverflowDayDetail d = readOverflowDay(dataConnection(), _Step, _Loc, _Date, Parametres->checkedId());
    const OverflowDayValues& v = d.values;
    // Twenty-two boxes, each with its number. DEBITE is the one taken from the detail itself
    // rather than from its values; every number goes through detailNumber.
    const std::pair<TEnhancedEdit*, double> numbers[] = {
        {A2E, v.A2E},   {A3E, v.A3E},   {A7E, v.A7E},   {ENTREE, v.ENTREE}, {A2S, v.A2S},
        {A4S, v.A4S},   {A5S, v.A5S},   {SORTIE, v.SORTIE}, {A2DE, v.A2DE}, {A3DE, v.A3DE},
        {A7DE, v.A7DE}, {DEBITE, d.DEBITE}, {A2D, v.A2D}, {A4D, v.A4D},   {A5D, v.A5D},
        {DEBIT, v.DEBIT}, {CFS, v.CFS}, {CDS, v.CDS},   {CONCENTRATION, v.CONCENTRATION},
        {RFS, v.RFS},   {RFE, v.RFE},   {RENDEMENT, v.RENDEMENT}};
    for (const auto& [edit, value] : numbers)
        edit->setText(detailNumber(value));
    // The obligations come as ready-made texts and are shown as given, with no number formatting.
    const OverflowObligations& o = d.obligations;
    ORE->setText(o.ORE);
    OHE->setText(o.OHE);
    OCE->setText(o.OCE);
    ORL->setText(o.ORL);
    OHL->setText(o.OHL);
    OCL->setText(o.OCL);
    ETOU->setText(o.ETOU);
}

} // namespace quendal
