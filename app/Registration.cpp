#include "Registration.h"

#include "consultation/ui/ConsultationAnalyse.h"
#include "consultation/ui/NetworkTabs.h"
#include "consultation/ui/PageEditions.h"
#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/RegulatoryPoints.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/ResultSteps.h"
#include "entry/ui/PointWindows.h"
#include "entry/ui/SaisieVisiteAS.h"
#include "entry/ui/SaisieVisiteASRes.h"
#include "exchange/edilabo/ui/ExportationEdiLabo.h"
#include "exchange/edilabo/ui/ImportationEdilabo.h"
#include "exchange/sandre/core/Validation.h"
#include "exchange/sandre/ui/Exportation.h"
#include "exchange/sandre/ui/LogImport.h"
#include "exchange/sandre/ui/ValidationWindows.h"
#include "exchange/sandre/ui/Importation.h"
#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/parametrisation/core/ReadParametrage.h"
#include "journal/ui/SaisieBoue.h"
#include "journal/ui/SaisieBoue365.h"
#include "journal/ui/ListePointRes.h"
#include "journal/ui/SaisieBoueReut.h"
#include "journal/ui/SaisieCommentaire.h"
#include "journal/ui/SaisieEvenement.h"
#include "journal/ui/SaisieSousProduit.h"
#include "plant/core/CardState.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/ConformityPage.h"
#include "plant/ui/IndicatorsPage.h"
#include "plant/ui/InspectionsPage.h"
#include "plant/ui/Intervenant.h"
#include "plant/ui/ObligationsPage.h"
#include "plant/ui/OffBalancePage.h"
#include "plant/ui/PageMesure.h"
#include "plant/ui/PagePointMesure.h"
#include "plant/ui/PageReut.h"
#include "plant/ui/PeriodDialogs.h"
#include "plant/ui/Station.h"
#include "reports/core/BilanBoues.h"
#include "reports/core/BilanConformiteRes.h"
#include "reports/core/BilanAnnuel.h"
#include "reports/core/BilanConformite.h"
#include "reports/core/BilanFluxAnnuel.h"
#include "reports/core/BilanInterAnnuel.h"
#include "reports/core/BilanMensuel.h"
#include "reports/core/Contacts.h"
#include "reports/core/EditionBoues.h"
#include "reports/core/SyntheseDonnees.h"
#include "shell/core/Tools.h"
#include "shell/ui/ConfigurationDialogs.h"
#include "shell/ui/Outils.h"
#include "shell/ui/Principale.h"
#include "shell/ui/WindowRegistry.h"

namespace quendal {

namespace {

// The results engine: the steps CalculGlobal runs, and the recomputation of
// one plant (or every plant) that the shell's commands ask for.
void registerResults()
{
    results::installDailyAndMonthlySteps();
    results::installAnnualSteps();
    windows().calculGlobal = [](const QString& plant, const QDateTime& from, const QDateTime& to) {
        results::CalculGlobal(plant.isEmpty() ? results::CodeList{} : results::CodeList{plant}, {}, QString(), from,
                              to, false, true);
    };
}

// The regulatory points of every plant, every finality, the whole span,
// silent: the tools window's purge.
void registerFormulas()
{
    windows().regulatoryPlants = [] {
        formulas::PtPhysique_To_PtLogique_Reglementaire({}, QString(), 0, 0, std::nullopt, std::nullopt, false);
    };
}

// The administrator's tools window, with the computations its commands run.
// The regulatory computations are taken from the registry when the window
// opens: the purge waits for both.
void registerTools()
{
    windows().tools = [](QWidget* owner) {
        ToolsHooks hooks;
        hooks.calculGlobal = [](const GlobalComputation& g) {
            return results::CalculGlobal(g.plants, {}, QString(), g.debut, g.fin, g.verbose, g.doRes);
        };
        hooks.regulatoryPlants = windows().regulatoryPlants;
        hooks.regulatoryNetworks = windows().regulatoryNetworks;
        hooks.reopenPlantList = [] {
            if (FichePrincipale)
                FichePrincipale->reopenList();
        };
        hooks.openLog = [](const QString& path) { results::logOpener()(path); };
        hooks.calcLogPath = [] { return results::calcLogPath(); };
        TFicheOutils window(owner, hooks);
        window.exec();
    };
}

// The plant card and its dialogs: the card opened from the main window, the
// period dialog of the purges, the organisation picker and card of the
// workstation's configuration. The card's tab pages and the windows it opens
// join cardWindows() as their parts are built; the collection system's
// regulatory points join its recalculation (cardComputations()) likewise.
void registerPlant()
{
    windows().plantCard = [](QWidget* owner, const QString& plant, int page) {
        TFicheStation card(owner, plant, page);
        card.exec();
    };
    windows().choosePeriod = [](QWidget* owner) { return choosePeriod(owner); };
    organisationWindows().chooseOrganisation = [](QWidget* owner, int code) -> std::optional<int> {
        TFicheListeIntervenant picker(owner, code < 0 ? QString() : QString::number(code), false);
        if (picker.exec() != QDialog::Accepted || picker.currentCode() < 0)
            return std::nullopt;
        return picker.currentCode();
    };
    organisationWindows().editOrganisation = [](QWidget* owner, int code) {
        TFicheIntervenant card(owner, QString::number(code), false);
        return card.exec() == QDialog::Accepted;
    };
}

// The plant overflows and the collection systems' days and conformity in
// CalculGlobal's road; the regulatory points of every collection system, every
// finality, the whole span, silent, without the days: the tools window's
// purge.
void registerNetworks()
{
    formulas::installNetworkSteps();
    windows().regulatoryNetworks = [] {
        formulas::PtPhysique_To_PtLogique_ReglementaireRes({}, QString(), 0, 0, std::nullopt, std::nullopt, false,
                                                           false);
    };
    // The plant card's recalculation: its collection system's regulatory
    // points over the card's span, not updating the days (CalculGlobal does).
    plant::cardComputations().regulatoryPointsRes = [](const QString& step, const QDateTime& from, const QDateTime& to) {
        formulas::PtPhysique_To_PtLogique_ReglementaireRes({step}, QString(), 0, 0, from, to, false, false);
    };
}

// The plant card's tab of yearly dimensions and local obligations (F2).
void registerObligations()
{
    cardWindows().pages[plant::PageValeurObligation] = [](TFicheStation& card) { return new TObligationsPage(card); };
}

// The plant card's result tabs: the conformity (F4), the conformity outside
// balance days and the surprise inspections of the sibling edition, the
// annual indicators.
void registerResultTabs()
{
    auto& pages = cardWindows().pages;
    pages[plant::PageConformite] = [](TFicheStation& card) -> CardPage* { return new ConformityPage(card); };
    pages[plant::PageConformite2] = [](TFicheStation& card) -> CardPage* { return new OffBalancePage(card); };
    pages[plant::PageSIA] = [](TFicheStation& card) -> CardPage* { return new IndicatorsPage(card); };
    pages[plant::PageMesureI] = [](TFicheStation& card) -> CardPage* { return new InspectionsPage(card); };
}

// The card's points tab (F3) and the windows it opens: the kind of a new
// point, the plant's physical point editor, the label of a duplicate; the
// plant's regulatory point card and the collection system's point cards.
void registerPoints()
{
    cardWindows().pages[plant::PagePointMesure] = makePagePointMesure;
    registerPointWindows();
    registerPointCards();
}

// The measurement entry: the card's entry tab and reuse indicators tab, and
// the plant's monthly grid that the entry tab opens.
void registerEntry()
{
    cardWindows().pages[plant::PageMesure] = [](TFicheStation& card) -> CardPage* { return new TPageMesure(card); };
    cardWindows().pages[plant::PageReut] = [](TFicheStation& card) -> CardPage* { return new TPageReut(card); };
    cardWindows().saisieVisiteAS = [](QWidget* owner, const QString& step, int annee, const QString& finalite) {
        TFicheSaisieVisiteAS grid(owner, step, annee, finalite);
        grid.exec();
    };
}

// The collection system's monthly grid, opened by the entry tab's
// "Saisie des Mesures" of the group "Système de collecte".
void registerNetworkEntry()
{
    cardWindows().saisieVisiteASRes = [](QWidget* owner, const QString& step, int annee) {
        TFicheSaisieVisiteASRes grid(owner, step, annee);
        grid.exec();
    };
}

// A journal window of the plant `step` (or of its collection system), shown
// over the card.
template <typename Window>
void showJournal(QWidget* owner, const QString& step)
{
    Window window(owner, step);
    window.exec();
}

// A journal whose year filter starts on the year the card shows.
template <typename Window>
void showJournalOnYear(QWidget* owner, const QString& step, int annee)
{
    Window window(owner, step, annee);
    window.exec();
}

// The sludge, by-product and reuse journals that the card's entry tab opens,
// of the plant and of its collection system; each recomputes what it must
// when it closes.
void registerJournals()
{
    CardWindowRegistry& w = cardWindows();
    w.saisieBoue = showJournalOnYear<TFicheSaisieBoue>;
    w.saisieBoueRes = showJournalOnYear<TFicheSaisieBoueRes>;
    w.saisieBoue365 = showJournalOnYear<TFicheSaisieBoue365>;
    w.saisieBoue365Res = showJournalOnYear<TFicheSaisieBoue365Res>;
    w.saisieSousProduit = showJournal<TFicheSaisieSousProduit>;
    w.saisieSousProduitRes = showJournal<TFicheSaisieSousProduitRes>;
    w.saisieReut = showJournal<TFicheSaisieReut>;
}

// The event journals and dated comments of the plant and of its collection
// system, and the list of the collection system's points whose event
// journals it opens; the event journals recompute the days they changed
// when they close.
void registerEventJournals()
{
    CardWindowRegistry& w = cardWindows();
    w.saisieEvenement = showJournal<TFicheSaisieEvenement>;
    w.saisieEvenementRes = showJournal<TFicheSaisieEvenementRes>;
    w.listePointRes = showJournal<TFicheListePointRes>;
    w.saisieCommentaire = showJournal<TFicheSaisieCommentaire>;
    w.saisieCommentaireRes = showJournal<TFicheSaisieCommentaireRes>;
}

// The SANDRE export, opened from the main window's menu "SANDRE/EDILABO".
void registerSandreExport()
{
    windows().sandreExport = [](QWidget* owner, const QString& plant) {
        TFicheExportation window(owner, plant);
        window.exec();
    };
}

// The journal of SANDRE imports, opened by the main window's "Journal des
// importations".
void registerImportJournal()
{
    windows().importJournal = [](QWidget* owner) {
        TFicheLogImport window(owner);
        window.exec();
    };
}

// The check of exchange files with its windows (wait, rule report, error),
// and the export's check of each exported document.
void registerSandreValidation()
{
    sandre::installValidationWindows();
    sandre::installExportFileCheck();
}

// The SANDRE import of a file or of a folder (Ctrl+Alt+Shift+F11 in the
// main window); each file is checked like an exported one before it is
// staged, with the scenario version read from the file itself.
void registerSandreImport()
{
    windows().sandreImport = [](QWidget* owner) {
        TFicheImportation window(owner);
        window.exec();
    };
    sandre::importFileCheck() = [](const QString& zip, const QString& xml, const QString& shown, bool verbose,
                                   bool& forced) {
        const QString scenario = QStringLiteral("FCT_ASSAIN");
        return sandre::TestXMLFile(zip, xml, scenario, sandre::GetXmlScenario(xml, scenario), verbose, forced, shown);
    };
}

// The consultation window that the card's "Voir détails sur les données"
// opens on the card's year; the card learns whether it recomputed.
void registerConsultation()
{
    cardWindows().consultation = showConsultation;
}

// The main window's parametrisation import, of one file or of each file of
// a folder.
void registerParametrisation()
{
    windows().readParametrage = [](QWidget*, const QString& file, QStringList& boxes) {
        return parametrisation::ReadParametrage(file, boxes);
    };
    windows().readParametrageFolder = [](QWidget*, const QString& folder) {
        return parametrisation::ReadParametrageFolder(folder);
    };
}

// The consultation window's tabs of the plant's overflows (F8), of its
// collection system's days (F9) and of its micropollutants (F10); the yearly
// follow-up grids of the main window's "Suivi mesures".
void registerNetworkConsultation()
{
    addNetworkTabs(consultationTabs());
    addFollowUpWindows(windows());
}

// The report builders the reports tab offers.
void registerReports()
{
    reports::reportBuilders()[reports::Report::Contacts] = reports::Contacts;
    reports::reportBuilders()[reports::Report::SyntheseDonnees] = reports::SyntheseDonnees;
    // The plant's regulatory workbooks.
    reports::reportBuilders()[reports::Report::BilanMensuel] = reports::BilanMensuel;
    reports::reportBuilders()[reports::Report::BilanAnnuel] = reports::BilanAnnuel;
    reports::reportBuilders()[reports::Report::BilanInterAnnuel] = reports::BilanInterAnnuel;
    reports::reportBuilders()[reports::Report::BilanConformite] = reports::BilanConformite;
    reports::reportBuilders()[reports::Report::BilanFluxAnnuel] = reports::BilanFluxAnnuel;
    // The sludge reports of the plant or of its collection system, and the
    // collection system's compliance.
    reports::reportBuilders()[reports::Report::EditionBoues] = reports::EditionBoues;
    reports::reportBuilders()[reports::Report::BilanBoues] = reports::BilanBoues;
    reports::reportBuilders()[reports::Report::BilanConformiteRes] = reports::BilanConformiteRes;
}

// The consultation window's reports tab (F7): the reports area's page.
void registerReportsTab()
{
    consultationTabs().tabs[consultation::TabEditions] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* {
        return new TPageEditions(w);
    };
}

// The EDILABO exchange, from the main window's menu "SANDRE/EDILABO": the
// order wizard and the import of a laboratory's results.
void registerEdilabo()
{
    windows().edilaboOrder = [](QWidget* owner) {
        TFicheExportationEdiLabo window(owner);
        window.exec();
    };
    windows().edilaboImport = [](QWidget* owner) {
        TFicheImportationEdilabo window(owner);
        window.exec();
    };
}

} // namespace

void registerEverything()
{
    registerResults();
    registerFormulas();
    registerTools();
    registerPlant();
    registerNetworks();
    registerObligations();
    registerResultTabs();
    registerPoints();
    registerEntry();
    registerNetworkEntry();
    registerJournals();
    registerEventJournals();
    registerSandreExport();
    registerImportJournal();
    registerSandreValidation();
    registerConsultation();
    registerParametrisation();
    registerNetworkConsultation();
    registerReports();
    registerReportsTab();
    registerSandreImport();
    registerEdilabo();
}

} // namespace quendal
