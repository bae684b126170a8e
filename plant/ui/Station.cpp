/*
 * Builds and runs the plant card dialog: a year chooser, a general tab built here, and further
 * tabs made by registered page factories for the card's edition. The constructor's order matters:
 * load fills the general fields, buildPages adds the tabs, fitTabs widens the card, the year list
 * is filled, access rules are applied, and only then are handlers connected. A CardState, created
 * first and given this card, holds the displayed year, refresh flags and the save and
 * recalculation logic, and most handlers forward to it. gather turns the general fields into a
 * PlantGeneral for saveGeneral. done closes the card only when the state's FormClose agrees.
 */
#include "plant/ui/Station.h"

#include "plant/ui/CardRegistry.h"
#include "plant/ui/DeclassRejet.h"
#include "plant/ui/FormHelpers.h"
#include "plant/ui/Intervenant.h"
#include "plant/ui/ListeZS.h"
#include "plant/ui/SystemeCollecte.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/IniSection.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/ListeCommune.h"
#include "toolkit/ui/WindowGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace quendal {

using namespace plant;

namespace {

// Display format for dates. dateOf parses the looser d/M/yyyy, so days and months without a
// leading zero are also read.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// Captions and tooltips of one stakeholder row. label10 is used when all stakeholder rows are
// shown; label8 is used when the two second laboratories are hidden.
struct RoleTexts {
    const char* label10;
    const char* label8; // empty: hidden with eight rows
    const char* updateHint;
    const char* infoHint;
};

// Indexed by role in buildGeneralTab and load, so the order must follow the role constants. The
// two second laboratories have an empty eight-row label because their rows are hidden in that
// case.
const RoleTexts kRoles[RoleCount] = {
    {"Service inst.", "Service inst.", "Mise à jour du service instructeur", "Informations sur le service instructeur"},
    {"Maître d'ouvrage", "Maître d'ouvrage", "Mise à jour du maître d'ouvrage", "Informations sur le maître d'ouvrage"},
    {"Exploitant", "Exploitant", "Mise à jour de l'exploitant", "Informations sur l'exploitant"},
    {"Agence de l'eau", "Agence de l'eau", "Mise à jour de l'agence de l'eau", "Informations sur l'agence de l'eau"},
    {"SATESE", "SATESE", "Mise à jour du SATESE", "Informations sur le SATESE"},
    {"Labo. (Macro) 1", "Labo. (Macro)", "Mise à jour du laboratoire (Macro)", "Informations sur le laboratoire (Macro)"},
    {"Labo. (Micro) 1", "Labo. (Micro)", "Mise à jour du laboratoire (Micro)", "Informations sur le laboratoire (Micro)"},
    {"Labo. (Macro) 2", "", "Mise à jour du laboratoire (Macro)", "Informations sur le laboratoire (Macro)"},
    {"Labo. (Micro) 2", "", "Mise à jour du laboratoire (Micro)", "Informations sur le laboratoire (Micro)"},
    {"Préleveur (RSDE)", "Préleveur (RSDE)", "Mise à jour du préleveur", "Informations sur le préleveur"},
};

// A free-text field. A maxLength of zero or below sets no limit here.
TEnhancedEdit* textEdit(QWidget* parent, int maxLength = 0)
{
    auto* e = new TEnhancedEdit(parent);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

TEnhancedEdit* displayEdit(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* e = new TEnhancedEdit(parent);
    e->SetEditAlignment(alignment | Qt::AlignVCenter);
    makeDisplayOnly(e);
    return e;
}

// A right-aligned numeric field of at most 13 characters that may be left empty. The maximum is
// passed to SetEditMaxValue as given.
TEnhancedEdit* numberEdit(QWidget* parent, TEditType type, int precision, qint64 maximum)
{
    auto* e = new TEnhancedEdit(parent);
    e->SetEditType(type);
    e->SetEditPrecision(precision);
    e->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaxLength(13);
    e->SetEditMaxValue(maximum);
    e->SetEditAllowNull(true);
    return e;
}

// A missing value shows as an empty field rather than 0.
QString numberText(const std::optional<double>& v, int decimals)
{
    return v ? formatNumber(*v, decimals) : QString();
}

// The reverse of numberText: an empty field reads back as no value.
std::optional<double> numberOf(const TEnhancedEdit* e)
{
    return e->IsNullT() ? std::nullopt : std::optional<double>(e->FloatOf());
}

QString dateText(const std::optional<QDate>& d)
{
    return d ? d->toString(kDateFormat) : QString();
}

// The date of a date field (normalised as leaving it would); empty: none.
std::optional<QDate> dateOf(TEnhancedEdit* e, const char* what)
{
    // The corrected text is written back into the field first, so the user sees the normalised
    // date even if the save stops at this field.
    e->setText(CorrectDateText(e->text()));
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Example: both 5/3/2020 and 05/03/2020 give 5 March 2020.
    const QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    // A bad date throws out of gather, so nothing after this field is gathered and nothing is
    // saved. The message names the field through what.
    if (!d.isValid())
        throw std::runtime_error(
            QStringLiteral("la date %1 « %2 » n'est pas valide").arg(QString::fromUtf8(what), t).toStdString());
    return d;
}

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// A label that wraps over two lines when its column is narrow.
QLabel* wrapped(QWidget* parent, const QString& text, int width = 104)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // The maximum width is what forces the wrap; 104 matches the minimum width of the description
    // grid's first column.
    l->setMaximumWidth(width);
    return l;
}

} // namespace

// Page is the tab to show first. With no edition given, the card builds one from
// IsVantorelEdition() and false.
TFicheStation::TFicheStation(QWidget* aOwner, const QString& aStep, int Page, std::optional<CardEdition> edition)
    : QDialog(aOwner)
    , _Step(aStep)
    , m_edition(edition ? *edition : CardEdition{IsVantorelEdition(), false})
    , m_admin(GetAdmin())
    , m_admin2(GetAdmin2())
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Fixed size; only fitTabs changes it later, and only its width.
    setFixedSize(1000, 718);
    // Created before any tab. It keeps this card, and every later operation forwards to it.
    m_state = std::make_unique<CardState>(_Step, m_admin, *this);

    // The top bar and the tabs.
    Panneau = new QWidget(this);
    AnneeStation = new QComboBox(Panneau);
    AnneeStation->setToolTip(QStringLiteral("Choix de l'année affichée"));
    AnneeStation->setMinimumWidth(90);
    BoutonConsultationAnalyse = new QPushButton(QStringLiteral("Voir détails sur les données"), Panneau);
    BoutonConsultationAnalyse->setAutoDefault(false);
    auto* bar = new QHBoxLayout(Panneau);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->addWidget(label(Panneau, QStringLiteral("Description et synthèse des résultats pour l'année ")));
    bar->addWidget(AnneeStation);
    bar->addStretch();
    bar->addWidget(BoutonConsultationAnalyse);
    Classeur = new QTabWidget(this);
    // A caption is never cut: the tabs that the card's width cannot show
    // scroll (fitTabs() widens the card first, as far as the screen allows).
    Classeur->setUsesScrollButtons(true);
    Classeur->tabBar()->setElideMode(Qt::ElideNone);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panneau);
    layout->addWidget(Classeur, 1);

    buildGeneralTab();
    Classeur->addTab(PageGeneral, pageCaption(plant::PageGeneral, m_edition));

    // The optional laboratory columns, then the lists and the plant.
    try {
        // A database error while probing the optional laboratory columns counts as their absence,
        // so the card still opens, with eight stakeholder rows.
        m_labo34 = hasOptionalLaboratories(dataConnection());
    } catch (const db::DbError&) {
        m_labo34 = false;
    }
    // Must come before applyAccess, which reads the collection system code that load puts in
    // CodeSysteme to decide hasSystem.
    load();
    applyEdition();
    buildPages();
    // Widened only after every tab exists, because the tab bar's size hint counts all the
    // captions.
    fitTabs();
    UpdateNomStation();
    UpdateListeAnneeStation();
    {
        // Signals are blocked so choosing the default year emits no change; the state's year is
        // set directly a few lines below.
        const QSignalBlocker block(AnneeStation);
        QStringList entries;
        for (int i = 0; i < AnneeStation->count(); ++i)
            entries.append(AnneeStation->itemText(i));
        // defaultYearIndex picks the entry from the list texts and today's date.
        AnneeStation->setCurrentIndex(defaultYearIndex(entries, QDate::currentDate()));
    }
    applyAccess();
    // The state learns the displayed year from the index and text that were just chosen.
    m_state->AnneeCourante = yearOfSelection(AnneeStation->currentIndex(), AnneeStation->currentText());

    // The tab asked for: in the sibling edition the entry tab's place is
    // taken by the surprise inspections; a tab not shown gives the general one.
    int first = Page;
    // Example: asking for PageMesure in the sibling edition, which has no such tab, opens
    // PageMesureI. If that tab is missing as well, the next test falls back to the general tab.
    if (!page(first) && first == PageMesure && !m_edition.vantorel)
        first = PageMesureI;
    if (!page(first))
        first = plant::PageGeneral;
    {
        // Selected without signals; the handlers are not connected yet, and the state is set up
        // after this.
        const QSignalBlocker block(Classeur);
        Classeur->setCurrentWidget(first == plant::PageGeneral ? PageGeneral : static_cast<QWidget*>(page(first)));
    }
    connectHandlers();
    // What an earlier card of the plant could not recompute when it closed,
    // now that this one may write, before any tab reads the results.
    if (m_admin2) {
        WaitCursor wait;
        m_state->runOwedRecalculation();
    }
    m_state->reset();
    // Both helpers are parented to the card, so they are deleted with it.
    new TkEnterAsTab(this);
    new BarDiscarder(this);
    // The name field gets the focus only when the general tab is the one shown.
    if (first == plant::PageGeneral)
        NomStation->setFocus();
}

TFicheStation::~TFicheStation() = default;

void TFicheStation::buildGeneralTab()
{
    PageGeneral = new QWidget(Classeur);
    QWidget* p = PageGeneral;

    // Description.
    NomStation = textEdit(p, columnLength(QStringLiteral("S_NOM")));
    CodeSandre = displayEdit(p);
    TypeStation = displayEdit(p, Qt::AlignCenter);
    TypeStation->setFixedWidth(60);
    CodeSysteme = new QPushButton(p);
    CodeSysteme->setAutoDefault(false);
    // As for the other text fields, the limit is the length of the matching database column.
    NomSysteme = textEdit(p, columnLength(QStringLiteral("SY_LIBELLE")));
    Nature = new QComboBox(p);
    auto* description = new QGroupBox(QStringLiteral(" Description "), p);
    auto* d = new QGridLayout(description);
    d->setVerticalSpacing(2);
    d->addWidget(wrapped(description, QStringLiteral("Nom STEP")), 0, 0);
    d->addWidget(NomStation, 0, 1, 1, 3);
    d->addWidget(wrapped(description, QStringLiteral("Code STEP")), 1, 0);
    auto* codes = new QHBoxLayout;
    codes->addWidget(CodeSandre, 1);
    codes->addWidget(label(description, QStringLiteral("Type")));
    codes->addWidget(TypeStation);
    d->addLayout(codes, 1, 1, 1, 3);
    d->addWidget(wrapped(description, QStringLiteral("Code du système de collecte")), 2, 0);
    d->addWidget(CodeSysteme, 2, 1, 1, 3);
    d->addWidget(wrapped(description, QStringLiteral("Nom du système")), 3, 0);
    d->addWidget(NomSysteme, 3, 1, 1, 3);
    // Each role gets a label, a name display, a picker button and an info button on grid row 4 +
    // role. The picker button's tag holds the chosen stakeholder code.
    for (int role = 0; role < RoleCount; ++role) {
        StakeholderLabels[role] = wrapped(description, QString::fromUtf8(kRoles[role].label10));
        StakeholderNames[role] = displayEdit(description);
        StakeholderButtons[role] = new QPushButton(QStringLiteral("..."), description);
        StakeholderButtons[role]->setToolTip(QString::fromUtf8(kRoles[role].updateHint));
        StakeholderInfos[role] = new QPushButton(QStringLiteral("i"), description);
        StakeholderInfos[role]->setToolTip(QString::fromUtf8(kRoles[role].infoHint));
        for (QPushButton* b : {StakeholderButtons[role], StakeholderInfos[role]}) {
            b->setFixedSize(22, 20);
            b->setAutoDefault(false);
        }
        // -1 until load sets the stored code. StakeholderClick treats a negative tag as no current
        // choice; StakeholderInfoClick ignores any tag of zero or below.
        SetTag(StakeholderButtons[role], -1);
        d->addWidget(StakeholderLabels[role], 4 + role, 0);
        d->addWidget(StakeholderNames[role], 4 + role, 1);
        d->addWidget(StakeholderButtons[role], 4 + role, 2);
        d->addWidget(StakeholderInfos[role], 4 + role, 3);
    }
    // These named members point at the same widgets as StakeholderNames, so either name reaches
    // the same field.
    SPE = StakeholderNames[RoleService];
    MaitreOuvrage = StakeholderNames[RoleOwner];
    Exploitant = StakeholderNames[RoleOperator];
    AgenceEau = StakeholderNames[RoleAgency];
    Satese = StakeholderNames[RoleSatese];
    Laboratoire = StakeholderNames[RoleLabo];
    Laboratoire2 = StakeholderNames[RoleLabo2];
    Laboratoire3 = StakeholderNames[RoleLabo3];
    Laboratoire4 = StakeholderNames[RoleLabo4];
    Preleveur = StakeholderNames[RoleSampler];
    // The nature rows follow the last stakeholder row, at rows 4 + RoleCount and 5 + RoleCount.
    d->addWidget(label(description, QStringLiteral("Nature du système de traitement")), 4 + RoleCount, 0, 1, 4);
    d->addWidget(Nature, 5 + RoleCount, 0, 1, 4);
    d->setColumnMinimumWidth(0, 104);
    d->setColumnStretch(1, 1);

    // Location, agglomeration, dates, comments.
    CodeINSEE = displayEdit(p, Qt::AlignCenter);
    CodeINSEE->setFixedWidth(56);
    Commune = displayEdit(p);
    BoutonCommune = new QPushButton(QStringLiteral("..."), p);
    BoutonCommune->setToolTip(QStringLiteral("Mise à jour de la commune d'implantation"));
    BoutonCommune->setFixedSize(22, 20);
    BoutonCommune->setAutoDefault(false);
    // The plant's coordinates are integers of at most 1000000000.
    CoordX = numberEdit(p, EtInteger, 0, 1000000000);
    CoordY = numberEdit(p, EtInteger, 0, 1000000000);
    LieuDit = textEdit(p, columnLength(QStringLiteral("S_LIEU_DIT")));
    auto* location = new QGroupBox(QStringLiteral(" Localisation "), p);
    auto* l = new QGridLayout(location);
    l->setVerticalSpacing(2);
    l->addWidget(label(location, QStringLiteral("Commune d'implantation")), 0, 0, 1, 4);
    l->addWidget(CodeINSEE, 1, 0);
    l->addWidget(Commune, 1, 1, 1, 2);
    l->addWidget(BoutonCommune, 1, 3);
    l->addWidget(label(location, QStringLiteral("Coordonnée de la station")), 2, 0, 1, 4);
    auto* xy = new QHBoxLayout;
    xy->addWidget(label(location, QStringLiteral("X")));
    xy->addWidget(CoordX);
    xy->addWidget(label(location, QStringLiteral("Y")));
    xy->addWidget(CoordY);
    l->addLayout(xy, 3, 0, 1, 4);
    l->addWidget(label(location, QStringLiteral("Lieu-dit d'implantation")), 4, 0, 1, 4);
    l->addWidget(LieuDit, 5, 0, 1, 4);
    l->setColumnStretch(1, 1);

    CodeAgglo = textEdit(p, columnLength(QStringLiteral("S_CODE_AGGLO")));
    CodeAgglo->setToolTip(QStringLiteral("Code de l'agglomération d'assainissement"));
    Agglo = textEdit(p, columnLength(QStringLiteral("S_NOM_AGGLO")));
    Agglo->setToolTip(QStringLiteral("Nom de l'agglomération d'assainissement (définie - ou devant être définie si "
                                     "l'arrêté n'est pas encore pris - par l'arrêté d'agglomération du préfet)"));
    auto* agglomeration = new QGroupBox(QStringLiteral(" Agglomération d'assainissement "), p);
    auto* a = new QGridLayout(agglomeration);
    a->setVerticalSpacing(2);
    a->addWidget(label(agglomeration, QStringLiteral("Code")), 0, 0);
    a->addWidget(CodeAgglo, 0, 1);
    a->addWidget(label(agglomeration, QStringLiteral("Nom")), 1, 0);
    a->addWidget(Agglo, 1, 1);

    // Ten characters, the length of a dd/MM/yyyy date.
    DateMES = textEdit(p, 10);
    DateMHS = textEdit(p, 10);
    for (TEnhancedEdit* date : {DateMES, DateMHS}) {
        date->SetEditAlignment(Qt::AlignCenter);
        date->setFixedWidth(90);
    }
    auto* dates = new QGroupBox(QStringLiteral(" Dates de situation "), p);
    auto* ds = new QGridLayout(dates);
    ds->setVerticalSpacing(2);
    ds->addWidget(wrapped(dates, QStringLiteral("Mise en service initiale de l'ouvrage"), 200), 0, 0);
    ds->addWidget(DateMES, 0, 1);
    ds->addWidget(wrapped(dates, QStringLiteral("Mise hors service de l'ouvrage"), 200), 1, 0);
    ds->addWidget(DateMHS, 1, 1);

    Commentaire = new QPlainTextEdit(p);
    Commentaire->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* comments = new QGroupBox(QStringLiteral(" Commentaires "), p);
    (new QVBoxLayout(comments))->addWidget(Commentaire);

    // The discharge.
    TypeRejet = new QComboBox(p);
    TypeRejet->setToolTip(QStringLiteral("Indication du type de lieu de rejet de la station"));
    NomRejet = textEdit(p, columnLength(QStringLiteral("R_NOM")));
    NomRejet->setToolTip(QStringLiteral("Nom complet du milieu récepteur direct du rejet (rivière, lac...)"));
    BassinVersant = textEdit(p, columnLength(QStringLiteral("R_NZHYD")));
    BassinVersant->setToolTip(
        QStringLiteral("Nom du cours d'eau plus important dans lequel se rejette le milieu récepteur du rejet"));
    CommentaireRejet = new QPlainTextEdit(p);
    CommentaireRejet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommentaireRejet->setFixedHeight(40);
    auto* receiving = new QGroupBox(QStringLiteral(" Milieu récepteur du rejet "), p);
    auto* r = new QGridLayout(receiving);
    r->setVerticalSpacing(2);
    r->addWidget(label(receiving, QStringLiteral("Type")), 0, 0);
    r->addWidget(TypeRejet, 0, 1);
    r->addWidget(label(receiving, QStringLiteral("Nom")), 1, 0);
    r->addWidget(NomRejet, 1, 1);
    r->addWidget(label(receiving, QStringLiteral("Nom bassin versant")), 2, 0);
    r->addWidget(BassinVersant, 2, 1);
    r->addWidget(wrapped(receiving, QStringLiteral("Conditions particulières pour les rejets en mer ou estuaire"), 300), 3,
                 0, 1, 2);
    r->addWidget(CommentaireRejet, 4, 0, 1, 2);
    r->setColumnStretch(1, 1);

    BoutonZs = new QPushButton(p);
    BoutonZs->setAutoDefault(false);
    CodeSandreZS = displayEdit(p, Qt::AlignCenter);
    DateArreteZSN = displayEdit(p, Qt::AlignCenter);
    DateArreteZSP = displayEdit(p, Qt::AlignCenter);
    CritereSensibilite = displayEdit(p, Qt::AlignCenter);
    MemoZS = new QPlainTextEdit(p);
    MemoZS->setFixedHeight(34);
    setMemoEditable(MemoZS, false);
    MemoZS->setFocusPolicy(Qt::NoFocus);
    auto* sensitivity = new QGroupBox(QStringLiteral(" Sensibilité "), p);
    auto* s = new QGridLayout(sensitivity);
    s->setVerticalSpacing(2);
    s->addWidget(BoutonZs, 0, 0, 1, 2);
    s->addWidget(label(sensitivity, QStringLiteral("Code Sandre ZS")), 1, 0);
    s->addWidget(CodeSandreZS, 1, 1);
    s->addWidget(label(sensitivity, QStringLiteral("Date conformité ZS (N)")), 2, 0);
    s->addWidget(DateArreteZSN, 2, 1);
    s->addWidget(label(sensitivity, QStringLiteral("Date conformité ZS (P)")), 3, 0);
    s->addWidget(DateArreteZSP, 3, 1);
    s->addWidget(label(sensitivity, QStringLiteral("Critère de sensibilité")), 4, 0);
    s->addWidget(CritereSensibilite, 4, 1);
    s->addWidget(MemoZS, 5, 0, 1, 2);
    s->setColumnStretch(1, 1);

    CoordXR = numberEdit(p, EtInteger, 0, 0);
    CoordYR = numberEdit(p, EtInteger, 0, 0);
    AltitudeRejet = new QCheckBox(QStringLiteral("Altitude > 1500 m ?"), p);
    AltitudeRejet->setToolTip(QStringLiteral("Donnée indicative"));
    auto* dischargeLocation = new QGroupBox(QStringLiteral(" Localisation du rejet "), p);
    auto* dl = new QGridLayout(dischargeLocation);
    dl->setVerticalSpacing(2);
    dl->addWidget(label(dischargeLocation, QStringLiteral("Coordonnées X")), 0, 0);
    dl->addWidget(CoordXR, 0, 1);
    dl->addWidget(label(dischargeLocation, QStringLiteral("Coordonnées Y")), 1, 0);
    dl->addWidget(CoordYR, 1, 1);
    dl->addWidget(AltitudeRejet, 2, 0, 1, 2);
    dl->setColumnStretch(1, 1);

    // Radio buttons with ids 0 to 5, three per row. The id is the stored CLASSE: load checks
    // button(CLASSE) and gather reads checkedId(). Example: "Classe 4" has id 4 and sits in row 1,
    // column 1.
    Classe = new QGroupBox(p);
    ClasseItems = new QButtonGroup(this);
    auto* classes = new QGridLayout(Classe);
    classes->setVerticalSpacing(0);
    const QStringList classCaptions{QStringLiteral("Inconnu"),  QStringLiteral("Classe 1"), QStringLiteral("Classe 2"),
                                    QStringLiteral("Classe 3"), QStringLiteral("Classe 4"), QStringLiteral("Classe 5")};
    for (int i = 0; i < classCaptions.size(); ++i) {
        auto* b = new QRadioButton(classCaptions[i], Classe);
        ClasseItems->addButton(b, i);
        classes->addWidget(b, i / 3, i % 3);
    }
    // The QMNA5 flow, with two decimals.
    FluxTheo = numberEdit(p, EtFloat, 2, 1000000000);
    auto* hardness = new QGroupBox(QStringLiteral(" Dureté du milieu "), p);
    auto* h = new QGridLayout(hardness);
    h->setVerticalSpacing(2);
    h->addWidget(Classe, 0, 0, 1, 3);
    h->addWidget(label(hardness, QStringLiteral("QMNA5")), 1, 0);
    h->addWidget(FluxTheo, 1, 1);
    h->addWidget(label(hardness, QStringLiteral("m3/j")), 1, 2);

    BoutonSubstance = new QPushButton(QStringLiteral("Substances\ndéclassantes\npour le\nmilieu de rejet"), p);
    BoutonExportationConfiguration =
        new QPushButton(QStringLiteral("Exportation des\nDonnées de\nconfiguration\npour Vantorel"), p);
    for (QPushButton* b : {BoutonSubstance, BoutonExportationConfiguration}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(70);
    }

    auto* left = new QVBoxLayout;
    left->addWidget(description);
    left->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addWidget(location);
    middle->addWidget(agglomeration);
    middle->addWidget(dates);
    middle->addWidget(dischargeLocation);
    middle->addWidget(comments, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(receiving);
    right->addWidget(sensitivity);
    right->addWidget(hardness);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BoutonSubstance);
    buttons->addWidget(BoutonExportationConfiguration);
    right->addLayout(buttons);
    right->addStretch();
    // The stretch factors 38, 30 and 32 share the tab's width among the three columns.
    auto* columns = new QHBoxLayout(p);
    columns->setContentsMargins(4, 4, 4, 4);
    columns->addLayout(left, 38);
    columns->addLayout(middle, 30);
    columns->addLayout(right, 32);

    // The memos start editable; applyAccess later makes them read-only for non-administrators.
    for (QPlainTextEdit* memo : {Commentaire, CommentaireRejet})
        setMemoEditable(memo, true);
}

void TFicheStation::load()
{
    db::Connection& c = dataConnection();
    // The lists are loaded before the general row because loadPlantGeneral takes them. The combos
    // are filled before their indexes are set below.
    m_lists = loadCardLists(c);
    m_general = loadPlantGeneral(c, _Step, m_lists, m_labo34);
    const PlantGeneral& g = m_general;
    Nature->addItems(m_lists.nature.labels);
    TypeRejet->addItems(m_lists.typeRejet.labels);

    NomStation->setText(g.S_NOM);
    // The code and the type show only for a plant that was found; otherwise they stay empty.
    CodeSandre->setText(g.plantFound ? _Step : QString());
    TypeStation->setText(g.plantFound ? QStringLiteral("STEP") : QString());
    CodeSysteme->setText(g.SY_SANDRE);
    NomSysteme->setText(g.SY_LIBELLE);
    CodeAgglo->setText(g.S_CODE_AGGLO);
    Agglo->setText(g.S_NOM_AGGLO);
    DateMES->setText(dateText(g.S_DATE_M_E_S));
    DateMHS->setText(dateText(g.S_DATE_M_H_S));
    CodeINSEE->setText(g.S_C_INSEE);
    Commune->setText(g.communeName);
    CoordX->setText(numberText(g.S_X, 0));
    CoordY->setText(numberText(g.S_Y, 0));
    LieuDit->setText(g.S_LIEU_DIT);
    Commentaire->setPlainText(g.S_COMMENTAIRE);
    for (int role = 0; role < RoleCount; ++role) {
        // The code goes into the picker button's tag and the name into the display; gather reads
        // the tags back.
        SetTag(StakeholderButtons[role], g.codes[role]);
        StakeholderNames[role]->setText(g.names[role]);
        StakeholderNames[role]->setCursorPosition(0); // the start of a long name shows
    }
    Nature->setCurrentIndex(m_lists.nature.indexOf(g.S_NATURE));
    TypeRejet->setCurrentIndex(m_lists.typeRejet.indexOf(g.R_TYPE));
    NomRejet->setText(g.R_NOM);
    BassinVersant->setText(g.R_NZHYD);
    CommentaireRejet->setPlainText(g.R_CPRM);
    CoordXR->setText(numberText(g.R_X, 0));
    CoordYR->setText(numberText(g.R_Y, 0));
    AltitudeRejet->setChecked(g.R_1500);
    ClasseItems->button(g.CLASSE)->setChecked(true);
    FluxTheo->setText(numberText(g.FLUX, 2));
    CodeSandreZS->setText(g.ZS_ID);
    // Fills the zone caption, memo, dates and criterion from the code just set.
    ReadZs();

    // Without the optional laboratories, eight stakeholder rows.
    if (!m_labo34) {
        for (int role : {RoleLabo3, RoleLabo4}) {
            StakeholderLabels[role]->hide();
            StakeholderNames[role]->hide();
            StakeholderButtons[role]->hide();
            StakeholderInfos[role]->hide();
        }
        // With eight rows, the first two laboratories lose the trailing number in their caption.
        StakeholderLabels[RoleLabo]->setText(QString::fromUtf8(kRoles[RoleLabo].label8));
        StakeholderLabels[RoleLabo2]->setText(QString::fromUtf8(kRoles[RoleLabo2].label8));
    }
}

void TFicheStation::applyEdition()
{
    // The configuration export exists in the sibling edition only.
    BoutonExportationConfiguration->setVisible(!m_edition.vantorel);
}

void TFicheStation::buildPages()
{
    // Tabs are added in page-index order. A page is skipped when it has no factory, is not in the
    // edition, or its factory returns null. m_pages then holds null at that index, and page(),
    // currentPage() and applyAccess rely on this.
    for (int index = plant::PageGeneral + 1; index < PageCount; ++index) {
        const auto& factory = cardWindows().pages[index];
        if (!factory || !pageInEdition(index, m_edition))
            continue;
        CardPage* built = factory(*this);
        if (!built)
            continue;
        m_pages[index] = built;
        Classeur->addTab(built, pageCaption(index, m_edition));
    }
}

void TFicheStation::fitTabs()
{
    // The tab bar's whole width, the card's margins and the tab frame's edges.
    const int needed = Classeur->tabBar()->sizeHint().width() + 16;
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // What the screen leaves beside the window's frame.
    const int available = shown ? shown->availableGeometry().width() - 16 : width();
    // The card never narrows. Example: a 1000-pixel card whose tabs need 1250 becomes 1250 wide
    // when the screen leaves 1900, and 1100 wide when it leaves only 1100; tabs that still don't
    // fit scroll.
    setFixedWidth(std::max(width(), std::min(needed, available)));
}

CardPage* TFicheStation::page(int index) const
{
    // Null for the general tab, an index out of range, or a page that was not built.
    return index > plant::PageGeneral && index < PageCount ? m_pages[index] : nullptr;
}

int TFicheStation::currentPage() const
{
    // The general tab, or any widget not in m_pages, counts as PageGeneral.
    QWidget* current = Classeur->currentWidget();
    for (int index = plant::PageGeneral + 1; index < PageCount; ++index)
        if (m_pages[index] && m_pages[index] == current)
            return index;
    return plant::PageGeneral;
}

void TFicheStation::selectPage(int index)
{
    // An unknown or unbuilt page is ignored. Otherwise the tab is switched without signals and
    // ClasseurChange is called once directly, so it runs even when that tab was already current.
    QWidget* target = index == plant::PageGeneral ? PageGeneral : static_cast<QWidget*>(page(index));
    if (!target)
        return;
    {
        const QSignalBlocker block(Classeur);
        Classeur->setCurrentWidget(target);
    }
    ClasseurChange();
}

void TFicheStation::applyAccess()
{
    const bool hasSystem = !CodeSysteme->text().isEmpty();
    // Non-administrators get every general field, memo, combo and picker read-only or disabled.
    if (!m_admin) {
        for (TEnhancedEdit* e : {NomStation, Commune, CoordX, CoordY, DateMES, DateMHS, MaitreOuvrage, Exploitant,
                                 NomRejet, CoordXR, CoordYR, BassinVersant, Agglo, LieuDit, NomSysteme, CodeAgglo,
                                 FluxTheo})
            makeReadOnly(e);
        for (QPlainTextEdit* memo : {Commentaire, CommentaireRejet})
            setMemoEditable(memo, false);
        for (QComboBox* combo : {Nature, TypeRejet})
            combo->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{AltitudeRejet, BoutonCommune, CodeSysteme, BoutonZs, Classe,
                                                          BoutonSubstance})
            w->setEnabled(false);
        for (QPushButton* b : StakeholderButtons)
            b->setEnabled(false);
    }
    // Each built page applies its own rules from the two administrator levels and whether a
    // collection system code is set.
    for (CardPage* p : m_pages)
        if (p)
            p->applyAccess(m_admin, m_admin2, hasSystem);
    // The consultation button works only when a consultation window is registered.
    BoutonConsultationAnalyse->setEnabled(bool(cardWindows().consultation));
}

void TFicheStation::connectHandlers()
{
    // Handlers that may throw go through guardedSlot; the field-change lambdas and the export
    // button are connected directly.
    connect(AnneeStation, &QComboBox::currentIndexChanged, this, guardedSlot(this, [this] { AnneeStationChange(); }));
    connect(Classeur, &QTabWidget::currentChanged, this, guardedSlot(this, [this] { ClasseurChange(); }));
    connect(BoutonConsultationAnalyse, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheStation::BoutonConsultationAnalyseClick));
    for (int role = 0; role < RoleCount; ++role) {
        connect(StakeholderButtons[role], &QPushButton::clicked, this,
                guardedSlot(this, [this, role] { StakeholderClick(role); }));
        connect(StakeholderInfos[role], &QPushButton::clicked, this,
                guardedSlot(this, [this, role] { StakeholderInfoClick(role); }));
    }
    connect(BoutonCommune, &QPushButton::clicked, this, guardedSlot(this, &TFicheStation::BoutonCommuneClick));
    connect(BoutonZs, &QPushButton::clicked, this, guardedSlot(this, &TFicheStation::BoutonZsClick));
    connect(CodeSysteme, &QPushButton::clicked, this, guardedSlot(this, &TFicheStation::CodeSystemeClick));
    connect(BoutonSubstance, &QPushButton::clicked, this, guardedSlot(this, &TFicheStation::BoutonSubstanceClick));
    // Closes the card with result 9. This goes through done, so FormClose can still keep the card
    // open.
    connect(BoutonExportationConfiguration, &QPushButton::clicked, this, [this] { done(9); });
    connect(TypeRejet, &QComboBox::currentIndexChanged, this, [this] { FieldsChange(); });
    connect(FluxTheo, &QLineEdit::textEdited, this, [this] { FieldsChange(); });
    // Dates are corrected when the user leaves the field.
    for (TEnhancedEdit* date : {DateMES, DateMHS})
        connect(date, &TEnhancedEdit::exited, date, [date] { CorrectDateExit(date); });
    // Only administrators can edit the name, so only for them does leaving it update the title and
    // the marker.
    if (m_admin)
        connect(NomStation, &TEnhancedEdit::exited, this, guardedSlot(this, [this] { UpdateNomStation(); }));

    // The keys select the tabs, whatever control has the focus.
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Window context: the shortcut works from any control inside the card.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, guardedSlot(this, [this, key] { keyPage(key); }));
    }
}

void TFicheStation::keyPage(int key)
{
    // pageForKey gives a negative value for a key that has no tab in this edition.
    const int target = pageForKey(key, m_edition);
    if (target >= 0)
        selectPage(target);
}

// --- the frame's operations ------------------------------------------------

void TFicheStation::UpdateListeAnneeStation()
{
    // Refilled without emitting a change; the callers choose the selection themselves.
    const QSignalBlocker block(AnneeStation);
    AnneeStation->clear();
    AnneeStation->addItems(plantYears(dataConnection(), _Step, m_edition.vantorel));
}

void TFicheStation::AnneeStationChange()
{
    WaitCursor wait;
    // The state reloads for the new year and the current tab under the wait cursor.
    m_state->AnneeStationChange(AnneeStation->currentIndex(), AnneeStation->currentText(), currentPage());
}

void TFicheStation::ClasseurChange()
{
    WaitCursor wait;
    m_state->ClasseurChange(currentPage());
}

void TFicheStation::UpdateNomStation()
{
    // The title carries the code and the current name. A warning returned by writePlantMarker is
    // shown with a beep.
    setWindowTitle(QStringLiteral("Station d'épuration : ") + _Step + QLatin1Char(' ') + NomStation->text());
    if (const auto warning = writePlantMarker(_Step, NomStation->text())) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, *warning);
    }
}

bool TFicheStation::SaveToDataBase()
{
    return m_state->SaveToDataBase();
}

bool TFicheStation::DoRecalcul()
{
    WaitCursor wait;
    return m_state->DoRecalcul();
}

void TFicheStation::FieldsChange()
{
    m_state->FieldsChange();
}

PlantGeneral TFicheStation::gather() const
{
    // Starts from the loaded row so that values not shown on this tab are kept. It may throw from
    // dateOf on a bad date.
    PlantGeneral g = m_general;
    g.S_NOM = NomStation->text();
    g.SY_SANDRE = CodeSysteme->text();
    g.SY_LIBELLE = NomSysteme->text();
    g.S_CODE_AGGLO = CodeAgglo->text();
    g.S_NOM_AGGLO = Agglo->text();
    g.S_DATE_M_E_S = dateOf(DateMES, "de mise en service");
    g.S_DATE_M_H_S = dateOf(DateMHS, "de mise hors service");
    g.S_C_INSEE = CodeINSEE->text();
    g.S_X = numberOf(CoordX);
    g.S_Y = numberOf(CoordY);
    g.S_LIEU_DIT = LieuDit->text();
    g.S_COMMENTAIRE = Commentaire->toPlainText();
    for (int role = 0; role < RoleCount; ++role)
        g.codes[role] = TagOf(StakeholderButtons[role]);
    const int nature = Nature->currentIndex();
    // With no selection the code is empty. value() also gives an empty string for an index past
    // the code list.
    g.S_NATURE = nature >= 0 ? m_lists.nature.codes.value(nature) : QString();
    const int type = TypeRejet->currentIndex();
    g.R_TYPE = type >= 0 ? m_lists.typeRejet.codes.value(type) : QString();
    g.R_NOM = NomRejet->text();
    g.R_NZHYD = BassinVersant->text();
    g.R_CPRM = CommentaireRejet->toPlainText();
    g.R_X = numberOf(CoordXR);
    g.R_Y = numberOf(CoordYR);
    g.R_1500 = AltitudeRejet->isChecked();
    // checkedId() is -1 when no button is checked; it is clamped to 0, the "Inconnu" class.
    g.CLASSE = std::max(0, ClasseItems->checkedId());
    g.FLUX = numberOf(FluxTheo);
    g.ZS_ID = CodeSandreZS->text();
    return g;
}

void TFicheStation::saveGeneral()
{
    // If gather or the save throws, m_general is not replaced, so it still holds the values last
    // saved.
    const PlantGeneral g = gather();
    savePlantGeneral(dataConnection(), g, m_labo34, QDate::currentDate().year());
    m_general = g;
}

void TFicheStation::saveAdministrationDecision()
{
    if (CardPage* p = page(PageConformite))
        p->saveAdministrationDecision();
}

void TFicheStation::cancelInspectionEdit()
{
    if (CardPage* p = page(PageMesureI))
        p->cancelEdit();
}

void TFicheStation::refresh(int refresher)
{
    // Maps refresher numbers 1 to 8 to pages; entry 0 is never used.
    static const int pageOfRefresher[9] = {-1,
                                           PageValeurObligation,
                                           PagePointMesure,
                                           PageConformite,
                                           PageConformite2,
                                           PageSIA,
                                           PageReut,
                                           PageMesureI,
                                           PageTBS6};
    // Example: 3 refreshes PageConformite. Other numbers, and pages that were not built, do
    // nothing.
    if (refresher < 1 || refresher > 8)
        return;
    if (CardPage* p = page(pageOfRefresher[refresher]))
        p->refresh();
}

void TFicheStation::saveFailed(const QString& message)
{
    ShowErrorAndFocus(message);
}

void TFicheStation::done(int result)
{
    // m_closing is set only around QDialog::done, so a nested done call made while closing returns
    // at once.
    if (m_closing)
        return;
    bool mayClose = false;
    {
        WaitCursor wait;
        // If FormClose throws inside guarded, mayClose stays false and the card stays open.
        guarded(this, [&] { mayClose = m_state->FormClose(); });
    }
    if (!mayClose)
        return;
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

// --- the general tab's handlers ----------------------------------------

void TFicheStation::StakeholderClick(int role)
{
    const int code = TagOf(StakeholderButtons[role]);
    // The current code preselects the picker; a negative code is passed as empty text.
    TFicheListeIntervenant picker(this, code < 0 ? QString() : QString::number(code), stakeholderIsLaboratory(role));
    // Cancel, or a picker with no current code, leaves the row as it was.
    if (picker.exec() != QDialog::Accepted || picker.currentCode() < 0)
        return;
    // Written by the next save; choosing a stakeholder recomputes nothing.
    SetTag(StakeholderButtons[role], picker.currentCode());
    StakeholderNames[role]->setText(picker.currentName());
    StakeholderNames[role]->setCursorPosition(0);
}

void TFicheStation::StakeholderInfoClick(int role)
{
    const int code = TagOf(StakeholderButtons[role]);
    // Only a positive code opens the stakeholder's card.
    if (code <= 0)
        return;
    TFicheIntervenant card(this, QString::number(code), stakeholderIsLaboratory(role));
    // The name is copied back only after OK and only for an administrator.
    if (card.exec() == QDialog::Accepted && m_admin) {
        StakeholderNames[role]->setText(card.Nom->text());
        StakeholderNames[role]->setCursorPosition(0);
    }
}

void TFicheStation::BoutonCommuneClick()
{
    IniSection choice(globals()._Ini, QStringLiteral("COMMUNE"));
    TFicheListeCommune picker(this, dataConnection(), choice, CodeINSEE->text());
    // Nothing changes unless OK was pressed on an open query that has a current row.
    if (picker.exec() != QDialog::Accepted || !picker.LaRequete->isOpen() || picker.LaRequete->currentRow() < 0)
        return;
    const QString numero = (*picker.LaRequete)[QStringLiteral("NUMERO")].toString();
    const QString name = (*picker.LaRequete)[QStringLiteral("NOMMIN")].toString();
    // The state hears of a change only when the INSEE number actually differs.
    if (numero != CodeINSEE->text())
        FieldsChange();
    CodeINSEE->setText(numero);
    Commune->setText(name);
}

void TFicheStation::ReadZs()
{
    // Used by load and after a zone is chosen; every zone field comes from readZone for the code
    // in CodeSandreZS.
    const ZoneInfo zone = readZone(dataConnection(), CodeSandreZS->text());
    BoutonZs->setText(zone.caption);
    MemoZS->setPlainText(zone.longName);
    DateArreteZSN->setText(dateText(zone.dateN));
    DateArreteZSP->setText(dateText(zone.dateP));
    CritereSensibilite->setText(zone.criteria);
}

void TFicheStation::BoutonZsClick()
{
    // Only administrators choose a zone. Choosing the zone already set changes nothing.
    if (!m_admin)
        return;
    TFicheListeZS picker(this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString zone = picker.currentZone();
    if (zone == CodeSandreZS->text())
        return;
    CodeSandreZS->setText(zone);
    // Example: a plant with years 2015 to 2020 widens the recalculation from 1 January 2015 to 31
    // December 2020. With no year range, nothing is widened.
    ReadZs();
    // The national obligations of the plant's years depend on the zone.
    if (const auto years = plantYearRange(dataConnection(), _Step))
        m_state->widen(QDate(years->first, 1, 1), QDate(years->second, 12, 31));
}

void TFicheStation::setCollectionSystemButtons()
{
    // Each built page is told whether a system code is now set.
    const bool hasCode = !CodeSysteme->text().isEmpty();
    for (CardPage* p : m_pages)
        if (p)
            p->collectionSystemChanged(hasCode, m_admin2);
}

void TFicheStation::CodeSystemeClick()
{
    // The editor works on the saved plant row.
    if (!SaveToDataBase())
        return;
    // Reached only after a successful save; a failed save keeps the editor closed.
    TFicheSystemeCollecte editor(this, _Step, CodeSysteme->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    // The name is replaced only when the editor returns a non-empty one.
    CodeSysteme->setText(editor.CodeSysteme->text());
    if (!editor.GetNomSysteme().isEmpty())
        NomSysteme->setText(editor.GetNomSysteme());
    m_state->RefreshOnglet[3] = true;
    // The conformity type's lock is set back to "Verrouillé".
    m_general.S_CALC_VAL = false;
    setCollectionSystemButtons();
}

void TFicheStation::BoutonSubstanceClick()
{
    if (!m_admin)
        return;
    TFicheDelcassRejet editor(this, _Step);
    // Only an editor closed with OK that reports a change counts as a field change.
    if (editor.exec() == QDialog::Accepted && editor.IsModified())
        FieldsChange();
}

void TFicheStation::BoutonConsultationAnalyseClick()
{
    const auto& consultation = cardWindows().consultation;
    if (!consultation)
        return;
    {
        WaitCursor wait;
        // beforeConsultation can refuse, which ends here. Its wait cursor ends before the
        // consultation opens.
        if (!m_state->beforeConsultation())
            return;
    }
    // The consultation opens over the card, which stays where it is (hiding
    // a modal window would end it).
    const bool recalcul = consultation(this, _Step, AnneeStation->currentText());
    WaitCursor wait;
    // The state then refreshes the current tab.
    m_state->afterConsultation(recalcul, currentPage());
}

} // namespace quendal
