/*
 * Edits a plant's dimensions and regulatory values for a span of validity years. m_form holds the
 * values and everything derived from them, and the widgets only mirror it. Each handler copies the
 * widgets into m_form.values with gather(), lets m_form recompute, and then redraws with
 * showValues() or showObligations(). Editing needs both administrator mode and CanModify;
 * otherwise applyReadOnly disables the inputs and the editing handlers are never connected. On
 * Valider, m_form.save() either accepts or returns a refusal whose field receives the focus.
 */
#include "plant/ui/PollutionProduite.h"

#include "plant/ui/EditorFields.h"
#include "plant/ui/FormHelpers.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/UpDown.h"
#include "toolkit/ui/WindowGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

using namespace plant;

namespace {

// A box of the obligations block: read-only text.
TEnhancedEdit* obligationBox(QWidget* parent)
{
    // The obligation boxes are display-only and right-aligned, and showObligations fills them with
    // text that is already formatted.
    auto* e = new TEnhancedEdit(parent);
    e->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFixedWidth(80);
    makeDisplayOnly(e);
    return e;
}

QLabel* unit(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// Signals are blocked so that loading a value does not fire ArreteNationalChange or
// ModeSurvChange. An index of -1 leaves the combo with no item.
void selectCode(QComboBox* combo, const CodedList& list, const QString& code)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(list.indexOf(code));
}

// No selection gives an empty code, and an index past the codes also gives an empty code through
// QList::value.
QString codeOf(const QComboBox* combo, const CodedList& list)
{
    const int index = combo->currentIndex();
    return index >= 0 ? list.codes.value(index) : QString();
}

// Signals are blocked so that loading a box starts none of its handlers.
void setChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

} // namespace

TFichePollutionProduite::TFichePollutionProduite(QWidget* aOwner, const QString& aStep, int AnneeValidite,
                                                 bool CanModify)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_form(dataConnection(), aStep, AnneeValidite, GetAdmin() && CanModify, QDate::currentDate().year())
{
    setWindowTitle(QStringLiteral("Dimensions et réglementation"));
    build();
    // The combos are filled before showValues, so selectCode can find each stored code's index.
    ArreteNational->addItems(m_form.orders.labels);
    ModeSurv->addItems(m_form.modes.labels);
    showYears(UpDownAnnee, UpDownAnneeFin, m_form.values.firstYear, m_form.values.lastYear);
    showValues();
    // An existing year is edited alone.
    if (!m_form.isNew()) {
        UpDownAnnee->setEnabled(false);
        UpDownAnneeFin->setEnabled(false);
    }
    // Runs after the values are shown, because the lock depends on the mode just loaded.
    lockSurveillance();

    // The handlers come once the values are loaded, so that loading runs none.
    if (m_form.writable()) {
        connect(UpDownAnnee, &TUpDown::positionChanged, this,
                guardedSlot(this, &TFichePollutionProduite::UpDownAnneeClick));
        connect(CapDBO5Kg, &TEnhancedEdit::exited, this, guardedSlot(this, &TFichePollutionProduite::CapDBO5KgExit));
        connect(Microbio, &QCheckBox::clicked, this, guardedSlot(this, &TFichePollutionProduite::MicrobioClick));
        // A change to the size only recomputes the obligations, through ValuesExit.
        connect(QuantiteDBO5, &TEnhancedEdit::exited, this, guardedSlot(this, &TFichePollutionProduite::ValuesExit));
        connect(ArreteNational, &QComboBox::currentIndexChanged, this,
                guardedSlot(this, &TFichePollutionProduite::ArreteNationalChange));
        connect(ModeSurv, &QComboBox::currentIndexChanged, this,
                guardedSlot(this, &TFichePollutionProduite::ModeSurvChange));
        connect(Objectif, &TEnhancedEdit::exited, this, guardedSlot(this, &TFichePollutionProduite::ObjectifExit));
    } else {
        applyReadOnly();
    }
    // DoMes, Auto and Valider are connected in both modes; in read-only mode DoMes is disabled, so
    // a user cannot click it.
    connect(DoMes, &QCheckBox::clicked, this, guardedSlot(this, &TFichePollutionProduite::DoMesClick));
    connect(Auto, &QPushButton::clicked, this, guardedSlot(this, &TFichePollutionProduite::AutoClick));
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFichePollutionProduite::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    new TkEnterAsTab(this);
    new BarDiscarder(this);
    // The size is fixed once everything is built and filled, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

// Lays out two columns, with the years and the dimension grid on the left. The right column holds
// the sensitive-zone boxes, the works, the wet-weather surveillance and the national obligations,
// with Valider/Annuler below.
void TFichePollutionProduite::build()
{
    // The years.
    QGroupBox* years = yearsBox(this, Annee, UpDownAnnee, AnneeFin, UpDownAnneeFin);

    // The dimensions.
    QuantiteDBO5 = numberField(this, 0, 0, 7, true);
    CBPO = numberField(this, 0, 0, 0, true);
    makeDisplayOnly(CBPO);
    Auto = new QPushButton(QStringLiteral("Auto"), this);
    Auto->setToolTip(QStringLiteral("Taille = CBPO + Déversement tps sec"));
    CapDBO5Kg = numberField(this, 2, 1000000000, 13, true);
    CapDBO5EH = numberField(this, 0, 0, 0, true);
    makeDisplayOnly(CapDBO5EH);
    DebitNominal = numberField(this, 2, 0, 10, true);
    FLUX_REF_E = numberField(this, 2, 1000000000, 13, false);
    PC95 = numberField(this, 2, 0, 0, true);
    makeDisplayOnly(PC95);
    PC952 = numberField(this, 2, 0, 0, true);
    makeDisplayOnly(PC952);
    LabelCausePC95 = new QLabel(this);
    LabelCausePC952 = new QLabel(this);
    LabelCausePCN = new QLabel(this);
    LabelCausePCN2 = new QLabel(this);
    SecDO = numberField(this, 2, 1000000000, 13, true);
    LabelSecDOInfos = new QLabel(this);
    ArreteNational = new QComboBox(this);
    ArreteNational->setMinimumWidth(220);
    auto* dims = new QGridLayout;
    dims->setVerticalSpacing(3);
    int row = 0;
    // Each line puts a caption, the field and its unit in columns 0 to 2, plus an optional widget
    // in column 3, then moves to the next row.
    auto line = [&](const QString& caption, TEnhancedEdit* edit, const QString& u, QWidget* extra = nullptr) {
        dims->addWidget(new QLabel(caption, this), row, 0);
        dims->addWidget(edit, row, 1);
        dims->addWidget(unit(this, u), row, 2);
        if (extra)
            dims->addWidget(extra, row, 3);
        ++row;
    };
    // Uses row - 1, so the two cause labels sit in column 3 beside the line just added; PC95's
    // causes sit beside PC95.
    auto causes = [&](QLabel* first, QLabel* second) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(first);
        box->addWidget(second);
        dims->addLayout(box, row - 1, 3);
    };
    line(QStringLiteral("Taille de l'Agglo"), QuantiteDBO5, QStringLiteral("EH"), Auto);
    line(QStringLiteral("CBPO max"), CBPO, QStringLiteral("EH"));
    line(QStringLiteral("Capacité nominale"), CapDBO5Kg, QStringLiteral("Kg DBO5/j"));
    line(QStringLiteral("Capacité nominale"), CapDBO5EH, QStringLiteral("EH"));
    line(QStringLiteral("Débit nominal"), DebitNominal, QStringLiteral("m3/j"));
    line(QStringLiteral("Débit de référence"), FLUX_REF_E, QStringLiteral("m3/j"));
    line(QStringLiteral("PC 95"), PC95, QStringLiteral("m3/j"));
    causes(LabelCausePC95, LabelCausePC952);
    line(QStringLiteral("PC 95 (n + 1)"), PC952, QStringLiteral("m3/j"));
    causes(LabelCausePCN, LabelCausePCN2);
    line(QStringLiteral("Estimation des rejets de temps sec"), SecDO, QStringLiteral("EH"));
    dims->addWidget(LabelSecDOInfos, row++, 0, 1, 4);
    dims->addWidget(new QLabel(QStringLiteral("Arrêté national"), this), row, 0);
    dims->addWidget(ArreteNational, row++, 1, 1, 3);
    dims->setColumnStretch(3, 1);

    // The receiving water and the works.
    Azote = new QCheckBox(QStringLiteral("Azote"), this);
    Phosphore = new QCheckBox(QStringLiteral("Phosphore"), this);
    // Nitrogen and phosphorus sensitivity cannot be changed here, but gather() still copies their
    // state back.
    Azote->setEnabled(false);
    Phosphore->setEnabled(false);
    Microbio = new QCheckBox(QStringLiteral("Microbio"), this);
    auto* zone = new QGroupBox(QStringLiteral(" Rejet en zone sensible "), this);
    auto* z = new QHBoxLayout(zone);
    z->addWidget(Azote);
    z->addWidget(Phosphore);
    z->addWidget(Microbio);
    TraitementMicroExistant = new QCheckBox(QStringLiteral("Traitement microbio existant"), this);
    ZeroA4 = new QCheckBox(QStringLiteral("Station sans exutoire"), this);
    ZeroA4->setToolTip(QStringLiteral("Station sans rejet dans le milieu naturel"));
    DoMes = new QCheckBox(QStringLiteral("Cocher pour prise en compte"), this);
    // DoMes is hidden but still loaded, gathered and connected.
    DoMes->hide();

    // The collection system in wet weather.
    ModeSurv = new QComboBox(this);
    Pourcentage = numberField(this, 2, 100, 6, false);
    Pourcentage->setToolTip(QStringLiteral("Niveau de surveillance actuel (% en flux ou en volume)"));
    Objectif = numberField(this, 2, 100, 6, true);
    Objectif->setToolTip(QStringLiteral("Objectif de surveillance à atteindre (% en flux ou en volume)"));
    CheckJ2 = new QCheckBox(QStringLiteral("Exclusion de J-2 pour l’estimation du temps de pluie"), this);
    CheckJ2->setToolTip(QStringLiteral("Si la case est cochée les calculs ne se feront dans ce cas qu’avec J et J-1"));
    auto* surveillance = new QGroupBox(QStringLiteral(" Type de surveillance du système de collecte (Temps de pluie) "), this);
    auto* s = new QGridLayout(surveillance);
    s->addWidget(new QLabel(QStringLiteral("Mode de surveillance"), surveillance), 0, 0);
    s->addWidget(ModeSurv, 0, 1, 1, 2);
    s->addWidget(new QLabel(QStringLiteral("Pourcentage surveillé"), surveillance), 1, 0);
    s->addWidget(Pourcentage, 1, 1);
    s->addWidget(unit(surveillance, QStringLiteral("%")), 1, 2);
    s->addWidget(new QLabel(QStringLiteral("Objectif"), surveillance), 2, 0);
    s->addWidget(Objectif, 2, 1);
    s->addWidget(unit(surveillance, QStringLiteral("%")), 2, 2);
    s->addWidget(CheckJ2, 3, 0, 1, 3);

    // The national obligations.
    auto* obligations = new QGroupBox(QStringLiteral(" Obligations "), this);
    auto* o = new QGridLayout(obligations);
    o->setVerticalSpacing(3);
    auto header = [&](int column, const QString& caption, const QString& second) {
        // Each heading spans two centred lines, the name and then its unit.
        auto* l = new QLabel(caption + QLatin1Char('\n') + second, obligations);
        l->setAlignment(Qt::AlignCenter);
        o->addWidget(l, 0, column);
    };
    header(1, QStringLiteral("Rendement"), QStringLiteral("(%)"));
    header(2, QStringLiteral("Concentration"), QStringLiteral("(mg/l)"));
    header(3, QStringLiteral("Rédhibitoire"), QStringLiteral("(mg/l)"));
    header(4, QStringLiteral("Nombre de mesure annuelles"), QStringLiteral("(Nationales)"));
    const QString names[NationalRowCount] = {QStringLiteral("DBO5"), QStringLiteral("DCO"), QStringLiteral("Ngl"),
                                             QStringLiteral("Pt"), QStringLiteral("MES")};
    for (int i = 0; i < NationalRowCount; ++i) {
        auto* name = new QLabel(names[i], obligations);
        Poucent[size_t(i)] = obligationBox(obligations);
        Concentration[size_t(i)] = obligationBox(obligations);
        Redihbitoire[size_t(i)] = obligationBox(obligations);
        Nb[size_t(i)] = obligationBox(obligations);
        o->addWidget(name, i + 1, 0);
        o->addWidget(Poucent[size_t(i)], i + 1, 1);
        o->addWidget(Concentration[size_t(i)], i + 1, 2);
        // Nitrogen and phosphorus have no redhibitory concentration.
        if (i == NationalNGL || i == NationalPT)
            Redihbitoire[size_t(i)]->hide();
        else
            o->addWidget(Redihbitoire[size_t(i)], i + 1, 3);
        // The yearly measurement count always goes in column 4, even on the rows whose redhibitory
        // box is hidden.
        o->addWidget(Nb[size_t(i)], i + 1, 4);
        // The suspended solids' row is filled but never shown.
        if (i == NationalMES)
            for (QWidget* w : std::initializer_list<QWidget*>{name, Poucent[size_t(i)], Concentration[size_t(i)],
                                                              Redihbitoire[size_t(i)], Nb[size_t(i)]})
                w->hide();
    }
    TraitementRequis = new QCheckBox(QStringLiteral("Traitement microbio requis"), obligations);
    // TraitementRequis only shows m_form's result.
    TraitementRequis->setEnabled(false);
    o->addWidget(TraitementRequis, NationalRowCount + 1, 0, 1, 5);

    QHBoxLayout* buttons = validateCancelRow(this, BoutonOk, BoutonAnnuler);
    // Without autoDefault, a focused button does not become the default, so Enter in a field does
    // not press Valider, Annuler or Auto.
    for (QPushButton* b : {BoutonOk, BoutonAnnuler, Auto})
        b->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(years);
    left->addLayout(dims);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(zone);
    right->addWidget(TraitementMicroExistant);
    right->addWidget(ZeroA4);
    right->addWidget(DoMes);
    right->addWidget(surveillance);
    right->addWidget(obligations);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Copies every input, including the two years and the read-only capacity in EH, into
// m_form.values. Every handler calls it first, so m_form always works on what is on screen.
void TFichePollutionProduite::gather()
{
    DimensionsValues& v = m_form.values;
    v.firstYear = UpDownAnnee->Position();
    v.lastYear = UpDownAnneeFin->Position();
    v.A_POL_P = integerOf(QuantiteDBO5);
    v.S_CAP_KG = decimalOf(CapDBO5Kg);
    v.S_CAP_EH = integerOf(CapDBO5EH);
    v.S_DEBIT_N = decimalOf(DebitNominal);
    // With nothing selected, the order and the mode are stored as empty codes.
    v.S_AR_NAT = codeOf(ArreteNational, m_form.orders);
    v.S_SENS_N = Azote->isChecked();
    v.S_SENS_P = Phosphore->isChecked();
    v.microbio = Microbio->isChecked();
    v.S_TRAIT_M = TraitementMicroExistant->isChecked();
    v.S_ZERO_SORTIE = ZeroA4->isChecked();
    v.PMO_SURVEILLANCE = codeOf(ModeSurv, m_form.modes);
    v.PMO_PSURV = decimalOf(Pourcentage);
    v.PMO_OBJ = decimalOf(Objectif);
    v.S_J2 = CheckJ2->isChecked();
    v.S_REJ_SEC = decimalOf(SecDO);
    v.FLUX_REF_E = decimalOf(FLUX_REF_E);
    v.DO_MES = DoMes->isChecked();
}

void TFichePollutionProduite::showValues()
{
    const DimensionsValues& v = m_form.values;
    // Converts an integer value to a double for showNumber, and an empty value stays empty.
    auto integer = [](const std::optional<qint64>& i) {
        return i ? std::optional<double>(double(*i)) : std::nullopt;
    };
    showNumber(QuantiteDBO5, integer(v.A_POL_P), 0);
    showNumber(CapDBO5Kg, v.S_CAP_KG, 2);
    showNumber(CapDBO5EH, integer(v.S_CAP_EH), 0);
    showNumber(DebitNominal, v.S_DEBIT_N, 2);
    selectCode(ArreteNational, m_form.orders, v.S_AR_NAT);
    setChecked(Azote, v.S_SENS_N);
    setChecked(Phosphore, v.S_SENS_P);
    setChecked(Microbio, v.microbio);
    setChecked(TraitementMicroExistant, v.S_TRAIT_M);
    setChecked(ZeroA4, v.S_ZERO_SORTIE);
    selectCode(ModeSurv, m_form.modes, v.PMO_SURVEILLANCE);
    showNumber(Pourcentage, v.PMO_PSURV, 2);
    showNumber(Objectif, v.PMO_OBJ, 2);
    setChecked(CheckJ2, v.S_J2);
    showNumber(SecDO, v.S_REJ_SEC, 2);
    showNumber(FLUX_REF_E, v.FLUX_REF_E, 2);
    setChecked(DoMes, v.DO_MES);

    // What the data say; an insufficient percentile keeps the value shown.
    if (m_form.pc95.value)
        showNumber(PC95, m_form.pc95.value, 2);
    // The cause texts are always replaced, while the percentile values are written only when
    // present.
    LabelCausePC95->setText(m_form.pc95.cause1);
    LabelCausePC952->setText(m_form.pc95.cause2);
    if (m_form.pc95Next.value)
        showNumber(PC952, m_form.pc95Next.value, 2);
    LabelCausePCN->setText(m_form.pc95Next.cause1);
    LabelCausePCN2->setText(m_form.pc95Next.cause2);
    // CBPO is shown with no decimals.
    showNumber(CBPO, m_form.cbpo, 0);
    LabelSecDOInfos->setText(m_form.dryWeatherInfo);
    showObligations();
}

void TFichePollutionProduite::showObligations()
{
    for (int i = 0; i < NationalRowCount; ++i) {
        const NationalRow& r = m_form.obligations.rows[size_t(i)];
        Poucent[size_t(i)]->setText(r.yield);
        Concentration[size_t(i)]->setText(r.concentration);
        Redihbitoire[size_t(i)]->setText(r.redhibitory);
        Nb[size_t(i)]->setText(r.count);
    }
    setChecked(TraitementRequis, m_form.obligations.treatmentRequired);
}

// The percentage and objective fields can be edited only when the form is writable and m_form does
// not lock surveillance for the current mode.
void TFichePollutionProduite::lockSurveillance()
{
    const bool locked = m_form.surveillanceLocked() || !m_form.writable();
    setFieldActive(Pourcentage, !locked);
    setFieldActive(Objectif, !locked);
}

// Runs only in read-only mode, where the editing handlers are not connected.
void TFichePollutionProduite::applyReadOnly()
{
    for (TEnhancedEdit* e : {QuantiteDBO5, CapDBO5Kg, SecDO, DebitNominal, FLUX_REF_E})
        makeReadOnly(e);
    ArreteNational->setEnabled(false);
    for (QCheckBox* b : {Azote, Phosphore, Microbio, TraitementMicroExistant, ZeroA4, CheckJ2, DoMes})
        b->setEnabled(false);
    ModeSurv->setEnabled(false);
    lockSurveillance();
}

// A new first year makes m_form work on that year, so every field is redrawn.
void TFichePollutionProduite::UpDownAnneeClick()
{
    gather();
    m_form.UpDownAnneeClick();
    showValues();
}

void TFichePollutionProduite::CapDBO5KgExit()
{
    gather();
    m_form.CapDBO5KgExit();
    showValues();
}

// Shared by size, Microbio and national order changes: these only change the obligations, so only
// that block is redrawn.
void TFichePollutionProduite::ValuesExit()
{
    gather();
    m_form.UpdateObligEurope();
    showObligations();
}

void TFichePollutionProduite::MicrobioClick()
{
    ValuesExit();
}

void TFichePollutionProduite::ArreteNationalChange()
{
    ValuesExit();
}

void TFichePollutionProduite::ModeSurvChange()
{
    gather();
    m_form.ModeSurvChange();
    showValues();
    // The new mode can change the lock, so the lock is applied again after the redraw.
    lockSurveillance();
}

void TFichePollutionProduite::ObjectifExit()
{
    gather();
    m_form.ObjectifExit();
    // Only the objective is redrawn, with whatever value m_form kept after its check.
    showNumber(Objectif, m_form.values.PMO_OBJ, 2);
}

void TFichePollutionProduite::DoMesClick()
{
    // Only checking the box recomputes the obligations; unchecking it changes nothing on screen.
    if (DoMes->isChecked())
        ValuesExit();
}

void TFichePollutionProduite::AutoClick()
{
    gather();
    // The button's tooltip gives the size as CBPO plus the dry-weather discharge; m_form computes
    // it and all fields are redrawn.
    m_form.AutoClick();
    showValues();
}

void TFichePollutionProduite::BoutonOkClick()
{
    gather();
    const auto refusal = m_form.save();
    // When nothing is refused, the dialog closes as accepted; after a refusal it stays open.
    if (!refusal) {
        accept();
        return;
    }
    QWidget* focus = nullptr;
    // Each refused field maps to its widget. DimensionsField::None shows the message without
    // moving the focus.
    switch (refusal->focus) {
    case DimensionsField::LastYear: focus = AnneeFin; break;
    case DimensionsField::Size: focus = QuantiteDBO5; break;
    case DimensionsField::CapacityKg: focus = CapDBO5Kg; break;
    case DimensionsField::None: break;
    }
    ShowErrorAndFocus(refusal->message, focus);
}

} // namespace quendal
