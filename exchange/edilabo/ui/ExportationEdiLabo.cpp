/*
 * Builds the order wizard and fills the plant combo from wizardPlants, keeping each plant code in
 * StepList at the same index as its combo item. A change of plant refills the laboratory combo and
 * LaboList in step, and "Commander" is enabled only while at least one laboratory is listed.
 * "Commander" first asks orderRefusal about the chosen plant and laboratory: a refusal beeps and
 * is shown as a warning, otherwise a modal order form opens with the two dates, the laboratory key
 * as a number and the type 0 or 1.
 */
#include "exchange/edilabo/ui/ExportationEdiLabo.h"

#include "exchange/edilabo/core/OrderWizard.h"
#include "exchange/edilabo/ui/CommandeEdilabo.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

// The one-argument form works on the application's connection from dataConnection().
TFicheExportationEdiLabo::TFicheExportationEdiLabo(QWidget* aOwner)
    : TFicheExportationEdiLabo(aOwner, dataConnection())
{
}

// A fixed-size dialog with only a title bar and a close button.
TFicheExportationEdiLabo::TFicheExportationEdiLabo(QWidget* aOwner, db::Connection& connection)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_connection(connection)
{
    setWindowTitle(QStringLiteral("Commande EDILABO"));
    // The French locale gives both the date editors' language and their long display format.
    const QLocale french(QLocale::French, QLocale::France);

    Label1 = new QLabel(QStringLiteral("1- Choisir la station d'épuration"), this);
    Label2 = new QLabel(QStringLiteral("2- Indiquer la date de la commande et la date du prélèvement (date du bilan)"), this);
    Label3 = new QLabel(QStringLiteral("3- Choisir le laboratoire et le type de la commande"), this);
    Label5 = new QLabel(QStringLiteral("4- Cliquer sur le bouton \"Commander\""), this);

    GroupeStep = new QGroupBox(QStringLiteral(" Liste des stations d'épuration "), this);
    // Code and name in two columns, the line at a sixth of the width.
    ComboStep = new TwoColumnCombo(6, GroupeStep);
    ComboStep->setEditable(false);
    // Wide enough for a plant code before the line at a sixth of the width.
    ComboStep->setMinimumWidth(6 * (ComboStep->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 12));
    (new QVBoxLayout(GroupeStep))->addWidget(ComboStep);

    // Each date editor shows the French long format with a calendar popup and starts on today; its
    // minimum width is that of a long sample date plus a 40-pixel margin.
    const auto dateEdit = [&](QWidget* parent) {
        auto* d = new QDateEdit(parent);
        d->setLocale(french);
        d->setDisplayFormat(french.dateFormat(QLocale::LongFormat));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("mercredi 30 septembre 2000")) + 40);
        return d;
    };
    GroupePeriode = new QGroupBox(QStringLiteral(" Date de la demande "), this);
    DateDemande = dateEdit(GroupePeriode);
    (new QVBoxLayout(GroupePeriode))->addWidget(DateDemande);
    GroupePeriode2 = new QGroupBox(QStringLiteral(" Date du prélèvement "), this);
    DatePrelevement = dateEdit(GroupePeriode2);
    (new QVBoxLayout(GroupePeriode2))->addWidget(DatePrelevement);

    GroupeLabo = new QGroupBox(QStringLiteral(" Liste des laboratoires de la station "), this);
    ComboLabo = new QComboBox(GroupeLabo);
    ComboLabo->setEditable(false);
    (new QVBoxLayout(GroupeLabo))->addWidget(ComboLabo);

    RadioType = new QGroupBox(QStringLiteral("Type "), this);
    TypeAutosurveillance = new QRadioButton(QStringLiteral("Autosurveillance"), RadioType);
    TypeRSDE = new QRadioButton(QStringLiteral("RSDE"), RadioType);
    // Autosurveillance is ticked at start, so an untouched wizard passes type 0 to the order form.
    TypeAutosurveillance->setChecked(true);
    auto* types = new QHBoxLayout(RadioType);
    types->addWidget(TypeAutosurveillance);
    types->addWidget(TypeRSDE);

    BoutonCommande = new QPushButton(QStringLiteral("Commander"), this);
    BoutonCommande->setAutoDefault(false);
    BoutonCommande->setMinimumWidth(120);

    auto* dates = new QHBoxLayout;
    dates->addWidget(GroupePeriode);
    dates->addWidget(GroupePeriode2);
    auto* laboratory = new QHBoxLayout;
    // Stretch factors 2 and 1: the laboratory box takes two thirds of the row, the type box one
    // third.
    laboratory->addWidget(GroupeLabo, 2);
    laboratory->addWidget(RadioType, 1);
    auto* order = new QHBoxLayout;
    order->addWidget(Label5);
    order->addStretch(1);
    order->addWidget(BoutonCommande);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(GroupeStep);
    layout->addWidget(Label2);
    layout->addLayout(dates);
    layout->addWidget(Label3);
    layout->addLayout(laboratory);
    layout->addStretch(1);
    layout->addLayout(order);
    // The size is fixed at no less than 528 by 342 pixels, and larger where the layout's hint asks
    // for more.
    setFixedSize(std::max(528, sizeHint().width()), std::max(342, sizeHint().height()));
    // Keyboard focus follows the numbered steps: plant, the two dates, laboratory, type, then
    // "Commander".
    setTabOrder(ComboStep, DateDemande);
    setTabOrder(DateDemande, DatePrelevement);
    setTabOrder(DatePrelevement, ComboLabo);
    setTabOrder(ComboLabo, TypeAutosurveillance);
    setTabOrder(TypeAutosurveillance, BoutonCommande);

    // The item shows "code|name" for the two columns, while StepList keeps the code alone, so
    // combo index i maps to StepList[i].
    for (const edilabo::WizardEntry& plant : edilabo::wizardPlants(m_connection)) {
        ComboStep->addItem(plant.code + QLatin1Char('|') + plant.name);
        StepList << plant.code;
    }
    // Selects the first plant with its signal blocked and loads its laboratories; with no plant
    // the button is disabled.
    UpdateLaboList(0);

    connect(ComboStep, &QComboBox::currentIndexChanged, this,
            guardedSlot(this, [this] { ComboStepChange(); }));
    connect(BoutonCommande, &QPushButton::clicked, this, guardedSlot(this, &TFicheExportationEdiLabo::BoutonCommandeClick));
}

// Init -1 keeps the current plant, as the change signal needs; any other value first selects that
// index with signals blocked, so ComboStepChange does not run again. Both lab lists are cleared
// first so LaboList stays aligned with the combo.
void TFicheExportationEdiLabo::UpdateLaboList(int Init)
{
    LaboList.clear();
    ComboLabo->clear();
    if (ComboStep->count() == 0) {
        BoutonCommande->setEnabled(false);
        return;
    }
    if (Init != -1) {
        const QSignalBlocker quiet(ComboStep);
        ComboStep->setCurrentIndex(Init);
    }
    // An out-of-range plant index gives an empty code through QStringList::value.
    for (const edilabo::WizardEntry& labo :
         edilabo::wizardLaboratories(m_connection, StepList.value(ComboStep->currentIndex()))) {
        ComboLabo->addItem(labo.name);
        LaboList << labo.code;
    }
    // Without a laboratory no order can be addressed, so the button stays disabled.
    if (ComboLabo->count() > 0) {
        ComboLabo->setCurrentIndex(0);
        BoutonCommande->setEnabled(true);
    } else {
        BoutonCommande->setEnabled(false);
    }
}

void TFicheExportationEdiLabo::ComboStepChange()
{
    UpdateLaboList(-1);
}

void TFicheExportationEdiLabo::BoutonCommandeClick()
{
    // Nothing to order when there is no plant or no laboratory selected.
    if (ComboStep->count() == 0 || ComboLabo->currentIndex() < 0)
        return;
    const QString step = StepList.value(ComboStep->currentIndex());
    // A laboratory key that is not a number becomes 0 through toInt.
    const int labo = LaboList.value(ComboLabo->currentIndex()).toInt();
    // A returned message means the order is refused; no value lets it go on.
    if (const std::optional<QString> refusal = edilabo::orderRefusal(m_connection, step, labo)) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, *refusal);
        return;
    }
    // The form lives on the stack and runs modally, so it is destroyed on return and the wizard
    // stays for another order; 0 is the self-monitoring type and 1 the micropollutant campaign.
    TFicheCommandeEdilabo form(this, m_connection, step, DateDemande->date(), DatePrelevement->date(), labo,
                               TypeAutosurveillance->isChecked() ? 0 : 1);
    form.exec();
}

} // namespace quendal
