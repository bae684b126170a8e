/*
 * The local obligation dialog is a view over a plant::LocalObligationForm, m_form, which holds the
 * values and applies the rules. The constructor builds the widgets, fills the and/or combos from
 * m_form.words, then shows the years, values, parameter settings and months. Each handler that
 * changes state first calls gather() to copy the widgets into m_form.values, lets m_form decide,
 * then redraws through showValues, showParameter or showMonths. Plain edits only set
 * m_form.DoCalc. OK gathers and calls m_form.save(), accepting on success or focusing the widget
 * that the refusal names.
 */
#include "plant/ui/ObligationLocale.h"

#include "plant/core/Periods.h"
#include "plant/ui/CasParticulier.h"
#include "plant/ui/EditorFields.h"
#include "plant/ui/FormHelpers.h"
#include "plant/ui/ListeParametre.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/UpDown.h"
#include "toolkit/ui/WindowGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

using namespace plant;

namespace {

// A limit of a case: two decimals, at most 10 characters, may be empty.
TEnhancedEdit* limitField(QWidget* parent, qint64 maximum)
{
    return numberField(parent, 2, maximum, 10, true);
}

void selectWord(QComboBox* combo, const QString& word)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(std::max(0, combo->findText(word)));
}

QString monthName(int month)
{
    // Months 1 to 12 index monthNames() from zero, so 3 gives monthNames()[2]. A 0, meaning no
    // period, or any other value outside that range gives an empty name.
    return month >= 1 && month <= 12 ? monthNames().value(month - 1) : QString();
}

} // namespace

TFicheObligationLocale::TFicheObligationLocale(QWidget* aOwner, const QString& aStep, const QString& aParam,
                                               int AnneeValidite, bool CanModify)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_form(dataConnection(), aStep, aParam, AnneeValidite, GetAdmin() && CanModify, QDate::currentDate().year())
{
    setWindowTitle(QStringLiteral("Obligation locale"));
    build();
    // The words must be in the combos before showValues runs, because it selects each case's ETOU
    // and ETOU_F by text.
    for (int i = 0; i < CaseCount; ++i) {
        EtOuCas[size_t(i)]->addItems(m_form.words);
        EtOuFluxCas[size_t(i)]->addItems(m_form.words);
    }
    showYears(UpDownAnnee, UpDownAnneeFin, m_form.values.firstYear, m_form.values.lastYear);
    showValues();
    showParameter();
    showMonths();
    // An existing obligation is modified for its own year and parameter.
    if (!m_form.isNew())
        for (QWidget* w : std::initializer_list<QWidget*>{UpDownAnnee, UpDownAnneeFin, BoutonParametre})
            w->setEnabled(false);

    // Change handlers exist only in the writable case; otherwise every limit and the sample count
    // are made inactive, and the choice widgets are disabled.
    if (m_form.writable()) {
        connect(CasParticulier1, &QCheckBox::clicked, this,
                guardedSlot(this, &TFicheObligationLocale::CasParticulier1Click));
        connect(CasParticulier2, &QCheckBox::clicked, this,
                guardedSlot(this, &TFicheObligationLocale::CasParticulier2Click));
        connect(GroupeConformiteItems, &QButtonGroup::idClicked, this,
                guardedSlot(this, &TFicheObligationLocale::GroupeConformiteOnClick));
        // A change to a general combo is copied into both special cases through EtOuChange and
        // EtOuFluxChange.
        connect(EtOu, &QComboBox::currentIndexChanged, this, guardedSlot(this, &TFicheObligationLocale::EtOuChange));
        connect(EtOuFlux, &QComboBox::currentIndexChanged, this,
                guardedSlot(this, &TFicheObligationLocale::EtOuFluxChange));
        for (int i = 0; i < CaseCount; ++i) {
            for (TEnhancedEdit* e : {RendementMin[size_t(i)], ConcentrationMax[size_t(i)], FMaxSCas[size_t(i)],
                                     ConcentrationRhedib[size_t(i)]})
                connect(e, &QLineEdit::textEdited, this, [this] { valuesChange(); });
            // The general case's combos are left out here. Their changes set the special cases'
            // combos, whose own currentIndexChanged then calls valuesChange.
            if (i != CaseGeneral)
                for (QComboBox* combo : {EtOuCas[size_t(i)], EtOuFluxCas[size_t(i)]})
                    connect(combo, &QComboBox::currentIndexChanged, this, [this] { valuesChange(); });
        }
        connect(Mesure, &QLineEdit::textEdited, this, [this] { valuesChange(); });
    } else {
        for (int i = 0; i < CaseCount; ++i)
            for (TEnhancedEdit* e : {RendementMin[size_t(i)], ConcentrationMax[size_t(i)], FMaxSCas[size_t(i)],
                                     ConcentrationRhedib[size_t(i)]})
                setFieldActive(e, false);
        setFieldActive(Mesure, false);
        for (QWidget* w : std::initializer_list<QWidget*>{EtOu, EtOuFlux, GroupeConformite, CasParticulier1,
                                                          CasParticulier2, BoutonCasParticulier})
            w->setEnabled(false);
    }
    // These four buttons are connected in both modes; the code earlier in the constructor has
    // already disabled some of them for a read-only or existing obligation.
    connect(BoutonParametre, &QPushButton::clicked, this, guardedSlot(this, &TFicheObligationLocale::BoutonParametreClick));
    connect(BoutonInformation, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheObligationLocale::BoutonInformationClick));
    connect(BoutonCasParticulier, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheObligationLocale::BoutonCasParticulierClick));
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheObligationLocale::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    new TkEnterAsTab(this);
    new BarDiscarder(this);
    // The size is fixed after showParameter has hidden or shown the flux rows, so the hint matches
    // what is on screen.
    setFixedSize(sizeHint());
}

// This creates one case's widgets at index `which` of the arrays and lays them out in a grid. For
// the special cases it moves Debut/Fin, created in build, into a month row at the top, so those
// four edits must exist before buildCase(Case1) and buildCase(Case2).
QGroupBox* TFicheObligationLocale::buildCase(int which, const QString& caption)
{
    auto* group = new QGroupBox(caption, this);
    const size_t i = size_t(which);
    RendementMin[i] = limitField(group, 101);
    ConcentrationMax[i] = limitField(group, 10000000);
    FMaxSCas[i] = limitField(group, 10000000);
    ConcentrationRhedib[i] = limitField(group, 10000000);
    EtOuCas[i] = new QComboBox(group);
    EtOuFluxCas[i] = new QComboBox(group);
    UniteConcentrationMax[i] = new QLabel(QStringLiteral("mg/l"), group);
    UniteConcentrationRhedib[i] = new QLabel(QStringLiteral("mg/l"), group);
    UniteFluxMaxSCas[i] = new QLabel(QStringLiteral("Kg/j"), group);
    LabelEtOuFluxCas[i] = new QLabel(QStringLiteral("Et/Ou flux"), group);
    LabelFMaxSCas[i] = new QLabel(QStringLiteral("Flux maximum en sortie"), group);
    // The special cases' words follow the general case's: painted as
    // locked, out of the tab order.
    if (which != CaseGeneral)
        for (QComboBox* combo : {EtOuCas[i], EtOuFluxCas[i]}) {
            combo->setFocusPolicy(Qt::ClickFocus);
            QPalette p = combo->palette();
            // darker(105) makes the special cases' combos a little darker than the general case's.
            p.setColor(QPalette::Button, p.color(QPalette::Button).darker(105));
            combo->setPalette(p);
        }
    auto* g = new QGridLayout(group);
    g->setVerticalSpacing(3);
    int row = 0;
    if (which != CaseGeneral) {
        TEnhancedEdit* start = which == Case1 ? Debut1 : Debut2;
        TEnhancedEdit* end = which == Case1 ? Fin1 : Fin2;
        start->setParent(group);
        end->setParent(group);
        auto* months = new QHBoxLayout;
        months->addWidget(new QLabel(QStringLiteral("De début"), group));
        months->addWidget(start);
        months->addWidget(new QLabel(QStringLiteral("A fin"), group));
        months->addWidget(end);
        months->addStretch();
        // The month row spans the three columns of row 0, so a special case's limits start at row
        // 1.
        g->addLayout(months, row++, 0, 1, 3);
    }
    g->addWidget(new QLabel(QStringLiteral("Rendement d'élimination minimum"), group), row, 0);
    g->addWidget(RendementMin[i], row, 1);
    g->addWidget(new QLabel(QStringLiteral("%"), group), row++, 2);
    g->addWidget(new QLabel(QStringLiteral("Rendement et/ou concentration"), group), row, 0);
    g->addWidget(EtOuCas[i], row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Concentration maximale en sortie"), group), row, 0);
    g->addWidget(ConcentrationMax[i], row, 1);
    g->addWidget(UniteConcentrationMax[i], row++, 2);
    g->addWidget(LabelEtOuFluxCas[i], row, 0);
    g->addWidget(EtOuFluxCas[i], row++, 1);
    g->addWidget(LabelFMaxSCas[i], row, 0);
    g->addWidget(FMaxSCas[i], row, 1);
    g->addWidget(UniteFluxMaxSCas[i], row++, 2);
    g->addWidget(new QLabel(QStringLiteral("Concentration rédhibitoire en sortie"), group), row, 0);
    g->addWidget(ConcentrationRhedib[i], row, 1);
    g->addWidget(UniteConcentrationRhedib[i], row++, 2);
    // The group is stored at index `which` of GroupeCas and also returned, for build to keep under
    // the general or special name.
    GroupeCas[i] = group;
    return group;
}

void TFicheObligationLocale::build()
{
    QGroupBox* years = yearsBox(this, Annee, UpDownAnnee, AnneeFin, UpDownAnneeFin);

    CodeParametre = new TEnhancedEdit(this);
    CodeParametre->setFixedWidth(60);
    makeDisplayOnly(CodeParametre);
    Parametre = new TEnhancedEdit(this);
    Parametre->setMinimumWidth(260);
    makeDisplayOnly(Parametre);
    BoutonParametre = new QPushButton(QStringLiteral("..."), this);
    BoutonParametre->setToolTip(QStringLiteral("Mise à jour du paramètre"));
    BoutonInformation = new QPushButton(QStringLiteral("i"), this);
    BoutonInformation->setToolTip(QStringLiteral("Informations sur le paramètre"));
    for (QPushButton* b : {BoutonParametre, BoutonInformation})
        b->setFixedSize(22, 20);
    auto* parameter = new QGroupBox(QStringLiteral(" Paramètre "), this);
    auto* p = new QHBoxLayout(parameter);
    p->addWidget(CodeParametre);
    p->addWidget(Parametre, 1);
    p->addWidget(BoutonParametre);
    p->addWidget(BoutonInformation);

    auto monthField = [this] {
        auto* e = new TEnhancedEdit(this);
        e->setFixedWidth(90);
        makeDisplayOnly(e);
        return e;
    };
    // These are created here, before the buildCase calls for Case1 and Case2 move them into their
    // case boxes.
    Debut1 = monthField();
    Fin1 = monthField();
    Debut2 = monthField();
    Fin2 = monthField();

    GroupeCasGeneral = buildCase(CaseGeneral, QStringLiteral(" Cas général "));
    // The general case's named members are the same objects as index CaseGeneral of the arrays,
    // not copies.
    RendementMinG = RendementMin[CaseGeneral];
    EtOu = EtOuCas[CaseGeneral];
    ConcentrationMaxG = ConcentrationMax[CaseGeneral];
    EtOuFlux = EtOuFluxCas[CaseGeneral];
    FMaxS = FMaxSCas[CaseGeneral];
    ConcentrationRhedibG = ConcentrationRhedib[CaseGeneral];

    GroupeConformite = new QGroupBox(QStringLiteral(" Evaluation de la conformité "), this);
    GroupeConformiteItems = new QButtonGroup(GroupeConformite);
    auto* c = new QVBoxLayout(GroupeConformite);
    int id = 0;
    // The ids follow the list order: 0 is the annual mean and 1 is every sample. gather and
    // showValues both rely on id 1 meaning every sample.
    for (const QString& caption :
         {QStringLiteral("Moyenne annuelle"), QStringLiteral("Echantillonnage de toutes les mesures")}) {
        auto* radio = new QRadioButton(caption, GroupeConformite);
        GroupeConformiteItems->addButton(radio, id++);
        c->addWidget(radio);
    }
    // The annual sample count has no decimals, at most 4 characters, and may be empty.
    Mesure = numberField(this, 0, 0, 4, true);
    Mesure->SetEditExitEvent(false);
    auto* count = new QGroupBox(QStringLiteral(" Nombre de mesures annuelles "), this);
    (new QHBoxLayout(count))->addWidget(Mesure);
    BoutonCasParticulier = new QPushButton(QStringLiteral("Définition des périodes pour les cas particuliers"), this);

    CasParticulier1 = new QCheckBox(QStringLiteral("Cas particulier numéro 1"), this);
    // The special cases' boxes have no caption; the check box above each one serves as its title.
    GroupeCasParticulier1 = buildCase(Case1, QString());
    CasParticulier2 = new QCheckBox(QStringLiteral("Cas particulier numéro 2"), this);
    GroupeCasParticulier2 = buildCase(Case2, QString());

    QHBoxLayout* buttons = validateCancelRow(this, BoutonOk, BoutonAnnuler);
    // None of the push buttons is auto-default, so Enter never triggers one of them as a default
    // button.
    for (QPushButton* b : {BoutonParametre, BoutonInformation, BoutonCasParticulier, BoutonOk, BoutonAnnuler})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(years);
    top->addWidget(parameter, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(GroupeCasGeneral);
    left->addWidget(GroupeConformite);
    left->addWidget(count);
    left->addWidget(BoutonCasParticulier);
    left->addStretch();
    auto* special = new QVBoxLayout;
    special->addWidget(CasParticulier1);
    special->addWidget(GroupeCasParticulier1);
    special->addWidget(CasParticulier2);
    special->addWidget(GroupeCasParticulier2);
    special->addStretch();
    auto* cases = new QHBoxLayout;
    cases->addLayout(left);
    cases->addLayout(special);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(cases);
    layout->addLayout(buttons);
}

// Every widget is copied into m_form.values, so m_form always rules on what the screen shows.
void TFicheObligationLocale::gather()
{
    LocalObligationValues& v = m_form.values;
    v.firstYear = UpDownAnnee->Position();
    v.lastYear = UpDownAnneeFin->Position();
    v.NB_MES_AN = integerOf(Mesure);
    // everySample is true only for id 1; with no radio checked, checkedId() is -1 and the value
    // reads as the annual mean.
    v.everySample = GroupeConformiteItems->checkedId() == 1;
    for (int i = 0; i < CaseCount; ++i) {
        LocalCase& lc = v.cases[size_t(i)];
        lc.R_ELIM_MIN = decimalOf(RendementMin[size_t(i)]);
        lc.C_MAX_S = decimalOf(ConcentrationMax[size_t(i)]);
        lc.F_MAX_S = decimalOf(FMaxSCas[size_t(i)]);
        lc.C_REDHIB_S = decimalOf(ConcentrationRhedib[size_t(i)]);
        // The and/or choices are stored as text, and showValues selects them again by text.
        lc.ETOU = EtOuCas[size_t(i)]->currentText();
        lc.ETOU_F = EtOuFluxCas[size_t(i)]->currentText();
    }
    v.CAS_PARTICULIER1 = CasParticulier1->isChecked();
    v.CAS_PARTICULIER2 = CasParticulier2->isChecked();
}

// The values are redrawn from m_form.values. setText emits no textEdited, and the combos and check
// boxes are set with signals blocked, so redrawing never marks DoCalc or reruns tick.
void TFicheObligationLocale::showValues()
{
    const LocalObligationValues& v = m_form.values;
    CodeParametre->setText(v.CODE_PARAM);
    Parametre->setText(v.LIB_LONG);
    Parametre->setCursorPosition(0);
    // NB_MES_AN is optional: when absent the field is left empty, and when present it is shown
    // with no decimals.
    showNumber(Mesure, v.NB_MES_AN ? std::optional<double>(double(*v.NB_MES_AN)) : std::nullopt, 0);
    for (int i = 0; i < CaseCount; ++i) {
        const LocalCase& lc = v.cases[size_t(i)];
        showNumber(RendementMin[size_t(i)], lc.R_ELIM_MIN, 2);
        showNumber(ConcentrationMax[size_t(i)], lc.C_MAX_S, 2);
        showNumber(FMaxSCas[size_t(i)], lc.F_MAX_S, 2);
        showNumber(ConcentrationRhedib[size_t(i)], lc.C_REDHIB_S, 2);
        selectWord(EtOuCas[size_t(i)], lc.ETOU);
        selectWord(EtOuFluxCas[size_t(i)], lc.ETOU_F);
    }
    {
        const QSignalBlocker a(CasParticulier1);
        const QSignalBlocker b(CasParticulier2);
        CasParticulier1->setChecked(v.CAS_PARTICULIER1);
        CasParticulier2->setChecked(v.CAS_PARTICULIER2);
    }
    // A special case's limits can be used only while its box is ticked.
    GroupeCasParticulier1->setEnabled(v.CAS_PARTICULIER1);
    GroupeCasParticulier2->setEnabled(v.CAS_PARTICULIER2);
    // id 1 when everySample is set, id 0 otherwise, so exactly one radio ends up checked.
    GroupeConformiteItems->button(v.everySample ? 1 : 0)->setChecked(true);
    // Only the every-sample evaluation has redhibitory values.
    if (m_form.writable())
        for (TEnhancedEdit* e : ConcentrationRhedib)
            setFieldActive(e, v.everySample);
}

// This applies the chosen parameter's settings from m_form: which evaluation each radio allows,
// whether the flux rows show, and the units. It must run again whenever the parameter changes.
void TFicheObligationLocale::showParameter()
{
    GroupeConformiteItems->button(0)->setEnabled(m_form.evaluation.annualMeanEnabled);
    GroupeConformiteItems->button(1)->setEnabled(m_form.evaluation.everySampleEnabled);
    for (int i = 0; i < CaseCount; ++i) {
        for (QWidget* w : std::initializer_list<QWidget*>{LabelEtOuFluxCas[size_t(i)], EtOuFluxCas[size_t(i)],
                                                          LabelFMaxSCas[size_t(i)], FMaxSCas[size_t(i)],
                                                          UniteFluxMaxSCas[size_t(i)]})
            w->setVisible(m_form.fluxShown);
        UniteConcentrationMax[size_t(i)]->setText(m_form.concentrationUnit);
        UniteConcentrationRhedib[size_t(i)]->setText(m_form.concentrationUnit);
        UniteFluxMaxSCas[size_t(i)]->setText(m_form.fluxUnit);
    }
}

void TFicheObligationLocale::showMonths()
{
    // months holds four numbers: start and end of special case 1, then start and end of special
    // case 2.
    const auto& m = m_form.values.months;
    Debut1->setText(monthName(m[0]));
    Fin1->setText(monthName(m[1]));
    Debut2->setText(monthName(m[2]));
    Fin2->setText(monthName(m[3]));
}

void TFicheObligationLocale::valuesChange()
{
    m_form.DoCalc = true;
}

// Both special-case boxes share this: it gathers, then asks m_form.tick with the box's new state.
// On a refusal the box is set to what m_form.values now holds for that case, and the message is
// shown. Otherwise the whole form is redrawn.
void TFicheObligationLocale::tick(int which, QCheckBox* box)
{
    gather();
    const auto refusal = m_form.tick(which, box->isChecked());
    if (refusal) {
        // The box is put back without its handler running again.
        const QSignalBlocker block(box);
        box->setChecked(which == Case1 ? m_form.values.CAS_PARTICULIER1 : m_form.values.CAS_PARTICULIER2);
        ShowErrorAndFocus(*refusal);
        return;
    }
    showValues();
}

void TFicheObligationLocale::CasParticulier1Click()
{
    tick(Case1, CasParticulier1);
}

void TFicheObligationLocale::CasParticulier2Click()
{
    tick(Case2, CasParticulier2);
}

void TFicheObligationLocale::GroupeConformiteOnClick()
{
    // A change of evaluation goes through m_form, marks DoCalc, and redraws; showValues then turns
    // the redhibitory fields on only for the every-sample evaluation.
    gather();
    m_form.ConformiteChange();
    m_form.DoCalc = true;
    showValues();
}

void TFicheObligationLocale::EtOuChange()
{
    // Setting the special cases' index fires their currentIndexChanged, which marks DoCalc.
    for (int i : {Case1, Case2})
        EtOuCas[size_t(i)]->setCurrentIndex(EtOu->currentIndex());
}

void TFicheObligationLocale::EtOuFluxChange()
{
    for (int i : {Case1, Case2})
        EtOuFluxCas[size_t(i)]->setCurrentIndex(EtOuFlux->currentIndex());
}

void TFicheObligationLocale::BoutonParametreClick()
{
    // The picker opens on the obligation list, standing on the current parameter's code.
    TFicheListeParametre picker(this, m_form.values.CODE_PARAM, true, QString());
    // Nothing changes on cancel, or when the picker has no current row to read.
    if (picker.exec() != QDialog::Accepted || !picker.LaRequete->isOpen() || picker.LaRequete->currentRow() < 0)
        return;
    // The widgets are gathered first, so edits still on screen are not lost when showValues
    // redraws after the parameter changes.
    gather();
    m_form.parameterChosen((*picker.LaRequete)[QStringLiteral("CODE")].toString(),
                           (*picker.LaRequete)[QStringLiteral("LIB_LONG")].toString());
    showValues();
    // A new parameter can change the allowed evaluations, the flux rows and the units, so those
    // are shown again.
    showParameter();
}

void TFicheObligationLocale::BoutonInformationClick()
{
    TFicheParametre card(this, m_form.values.CODE_PARAM);
    card.exec();
}

void TFicheObligationLocale::BoutonCasParticulierClick()
{
    const auto& m = m_form.values.months;
    // The dialog gets the current four months, the step and the first year shown.
    TFicheCasParticulier dialog(this, m[0], m[1], m[2], m[3], m_form.step(), UpDownAnnee->Position());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A case without a start month has no period.
    auto period = [](QComboBox* start, QComboBox* end) {
        if (start->currentIndex() < 0)
            return std::pair<int, int>(0, 0);
        // Combo indexes start at 0 and months at 1: a start index of 3 and an end index of 5 give
        // (4, 6). An end with no selection (-1) gives 0.
        return std::pair<int, int>(start->currentIndex() + 1, end->currentIndex() + 1);
    };
    const auto one = period(dialog.Debut1, dialog.Fin1);
    const auto two = period(dialog.Debut2, dialog.Fin2);
    // The order matches months: case 1 start and end, then case 2 start and end.
    m_form.periodsChosen({one.first, one.second, two.first, two.second});
    showMonths();
}

// OK gathers and saves. When save returns no refusal, the dialog accepts; otherwise the refusal's
// focus picks the widget to focus. LocalField::None shows the message with no widget to focus.
void TFicheObligationLocale::BoutonOkClick()
{
    gather();
    const auto refusal = m_form.save();
    if (!refusal) {
        accept();
        return;
    }
    QWidget* focus = nullptr;
    switch (refusal->focus) {
    case LocalField::Parameter: focus = BoutonParametre; break;
    // The focus goes to the last-year edit rather than to its up-down.
    case LocalField::LastYear: focus = AnneeFin; break;
    case LocalField::RendementMinG: focus = RendementMinG; break;
    case LocalField::RendementMin1: focus = RendementMin[Case1]; break;
    case LocalField::CasParticulier1: focus = CasParticulier1; break;
    case LocalField::RendementMin2: focus = RendementMin[Case2]; break;
    case LocalField::ConcentrationRhedibG: focus = ConcentrationRhedibG; break;
    case LocalField::None: break;
    }
    ShowErrorAndFocus(refusal->message, focus);
}

} // namespace quendal
