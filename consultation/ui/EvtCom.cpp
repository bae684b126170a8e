/*
 * Builds and fills a read-only dialog for one day's result of a plant. The constructor reads the
 * day's whole detail once into m_detail, then lays out the measurement grid, the local and
 * national result fields, the comment and event panes and the two explanation tabs. It then copies
 * the detail's values into the fields and opens the comment and measurement queries. The two
 * obligation buttons share obligation(), which takes the step, parameter and year from m_detail
 * rather than from the constructor's arguments, so it depends on the constructor having filled it.
 */
#include "consultation/ui/EvtCom.h"

#include "consultation/ui/Grids.h"
#include "plant/ui/FormHelpers.h"
#include "plant/ui/ObligationLocale.h"
#include "plant/ui/ResultWidgets.h"
#include "plant/ui/PollutionProduite.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Columns of the measurement grid, each given as field, caption, width in pixels and alignment;
// SIGNE also appears in the separate list passed with them to setGridColumns below.
const std::vector<GridColumn> kMeasureColumns{
    {"DATE_MESURE", "Date", 70, Qt::AlignCenter},
    {"PMO_LIBELLE", "Point de mesure", 160, Qt::AlignLeft},
    {"LIB_LONG", "Paramètre", 172, Qt::AlignLeft},
    {"SIGNE", " ", 20, Qt::AlignCenter},
    {"VALEUR", "Valeur", 60, Qt::AlignRight},
    {"LIB_UNITE", "Unité", 74, Qt::AlignCenter},
    {"LIB_FINALITE", "Finalité", 160, Qt::AlignCenter},
};

// The comment grid shows only the two dates; the comment text goes to the memo beside it, taken
// from the first row's COMMENTAIRE field.
const std::vector<GridColumn> kCommentColumns{
    {"DATE_DEBUT", "Date début", 70, Qt::AlignCenter},
    {"DATE_FIN", "Date fin", 70, Qt::AlignCenter},
};

// A read-only edit for one displayed value. Numbers are right-aligned and text left-aligned, so
// the result fields use the default true and the event's date and type pass false.
TEnhancedEdit* shown(QWidget* parent, bool number = true)
{
    auto* e = new TEnhancedEdit(parent);
    makeDisplayOnly(e);
    e->SetEditAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return e;
}

// A multi-line text that can't be edited and can't take focus, used for the day's comment and the
// event's comment.
QPlainTextEdit* shownMemo(QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    setMemoEditable(m, false);
    m->setFocusPolicy(Qt::NoFocus);
    return m;
}

// The five results of one side.
QGroupBox* resultGroup(QWidget* parent, const QString& caption, TEnhancedEdit** fields)
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    const char* const labels[] = {"Concentration", "Rendement", "Flux sortie", "Débit sortie",
                                  "Charge globale en entrée"};
    // fields must have room for five pointers. They are filled in label order, so index 0 is the
    // concentration and index 4 is the overall inflow load; the constructor relies on this order
    // when it copies local[] and national[] into its named members.
    for (int i = 0; i < 5; ++i) {
        fields[i] = shown(group);
        fields[i]->setMinimumWidth(80);
        auto* label = new QLabel(QString::fromUtf8(labels[i]), group);
        label->setWordWrap(true); // "Charge globale en entrée" on two lines when narrow
        grid->addWidget(label, i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    return group;
}

// Word-wrapped because the explanation texts come from the detail and their length isn't fixed.
QLabel* explanation(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

TFicheEvtCom::TFicheEvtCom(QWidget* aOwner, const QString& aStep, const QString& aParam, const QString& aFinalite,
                           const QDate& aDate)
    : QDialog(aOwner)
{
    // The wait cursor stays until the constructor returns, so it covers reading the detail and
    // opening both queries.
    WaitCursor wait;
    setWindowTitle(QStringLiteral("Mesures, commentaires et événement"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size is fixed, and the tab captions are shrunk further down so they fit this width.
    setFixedSize(778, 735);
    // Every value shown in the fields comes from this one read; the steps below read it through d.
    m_detail = readDayDetail(dataConnection(), aStep, aParam, aFinalite, aDate);
    const DayDetail& d = m_detail;

    // The measurements.
    auto* mesures = new QGroupBox(QStringLiteral(" Liste des mesures "), this);
    // Created with empty text; the statement is set and opened at the end, once the grid and its
    // columns exist.
    RequeteListeMesure = new db::Query(dataConnection(), QString(), this);
    DBTools = new TDBToolsUni(this);
    GrilleListeMesure = consultationGrid(mesures, RequeteListeMesure, DBTools, 16, true);
    setGridColumns(GrilleListeMesure, RequeteListeMesure, kMeasureColumns, {QStringLiteral("SIGNE")});
    (new QVBoxLayout(mesures))->addWidget(GrilleListeMesure);
    mesures->setMinimumHeight(200);

    // The reference inflows and the results.
    auto* GroupeCharge = new QGroupBox(this);
    Debit = shown(GroupeCharge);
    PC95 = shown(GroupeCharge);
    auto* charge = new QGridLayout(GroupeCharge);
    charge->addWidget(new QLabel(QStringLiteral("Débit de référence"), GroupeCharge), 0, 0);
    charge->addWidget(Debit, 0, 1);
    charge->addWidget(new QLabel(QStringLiteral("m3/j"), GroupeCharge), 0, 2);
    charge->addWidget(new QLabel(QStringLiteral("PC 95"), GroupeCharge), 1, 0);
    charge->addWidget(PC95, 1, 1);
    charge->addWidget(new QLabel(QStringLiteral("m3/j"), GroupeCharge), 1, 2);
    // Filled by resultGroup in its label order: 0 concentration, 1 rendement, 2 flux sortie, 3
    // débit sortie, 4 charge globale.
    TEnhancedEdit* local[5];
    TEnhancedEdit* national[5];
    QGroupBox* GroupeResult = resultGroup(this, QStringLiteral(" Local "), local);
    QGroupBox* GroupeResultE = resultGroup(this, QStringLiteral(" National "), national);
    Concentration = local[0];
    Rendement = local[1];
    FluxSortie = local[2];
    DebitSortie = local[3];
    ChargeGlobale = local[4];
    ConcentrationE = national[0];
    RendementE = national[1];
    FluxSortieE = national[2];
    DebitSortieE = national[3];
    ChargeGlobaleE = national[4];
    BoutonObligation = new QPushButton(QStringLiteral("Obligations locales"), this);
    BoutonObligationE = new QPushButton(QStringLiteral("Obligations nationales"), this);
    auto* results = new QGridLayout;
    results->addWidget(GroupeCharge, 0, 0, 1, 2);
    results->addWidget(GroupeResult, 1, 0);
    results->addWidget(GroupeResultE, 1, 1);
    results->addWidget(BoutonObligation, 2, 0);
    results->addWidget(BoutonObligationE, 2, 1);
    // The empty fourth row takes any extra height, so the results stay at the top of their column.
    results->setRowStretch(3, 1);

    // The comments and the event.
    auto* commentaires = new QGroupBox(QStringLiteral(" Commentaires "), this);
    RequeteCommentaire = new db::Query(dataConnection(), QString(), this);
    GrilleCommentaire = resultGrid(commentaires, 16);
    GrilleCommentaire->setDataset(RequeteCommentaire);
    setGridColumns(GrilleCommentaire, RequeteCommentaire, kCommentColumns);
    MemoCommentaire = shownMemo(commentaires);
    // The width is two dates of the form 00/00/0000 in the grid's font plus 50 pixels. For
    // example, a date 60 pixels wide gives 2 × 60 + 50 = 170.
    GrilleCommentaire->setFixedWidth(2 * GrilleCommentaire->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000"))
                                     + 50);
    auto* comments = new QHBoxLayout(commentaires);
    comments->addWidget(GrilleCommentaire);
    comments->addWidget(MemoCommentaire, 1);
    auto* evenement = new QGroupBox(QStringLiteral(" Evénement "), this);
    DateEv = shown(evenement, false);
    TypeEv = shown(evenement, false);
    CommentaireEvenement = shownMemo(evenement);
    auto* event = new QGridLayout(evenement);
    event->addWidget(new QLabel(QStringLiteral("Date"), evenement), 0, 0);
    event->addWidget(DateEv, 0, 1);
    event->addWidget(new QLabel(QStringLiteral("Type"), evenement), 1, 0);
    event->addWidget(TypeEv, 1, 1);
    event->addWidget(CommentaireEvenement, 2, 0, 1, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(commentaires, 1);
    side->addWidget(evenement, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(results, 4);
    middle->addLayout(side, 3);

    // The explanations.
    ClasseurConformite = new QTabWidget(this);
    PageNational = new QWidget;
    PageLocal = new QWidget;
    LabelCNF_Nat = explanation(PageNational, d.explanations.cnfNational);
    LabelConf_Nat = explanation(PageNational, d.explanations.confNational);
    LabelCNF_Loc = explanation(PageLocal, d.explanations.cnfLocal);
    LabelConf_Loc = explanation(PageLocal, d.explanations.confLocal);
    // Both pages get the same layout: the normal-operation text above, the conformity text below,
    // and a stretch that keeps both at the top.
    for (auto [page, cnf, conf] : {std::tuple{PageNational, LabelCNF_Nat, LabelConf_Nat},
                                   std::tuple{PageLocal, LabelCNF_Loc, LabelConf_Loc}}) {
        auto* l = new QVBoxLayout(page);
        l->addWidget(cnf);
        l->addWidget(conf);
        l->addStretch();
    }
    ClasseurConformite->addTab(PageNational,
                               QStringLiteral("National : Condition normale de fonctionnement && conformité"));
    ClasseurConformite->addTab(PageLocal, QStringLiteral("Local : Condition normale de fonctionnement && conformité"));
    ClasseurConformite->setCurrentWidget(PageNational);
    ClasseurConformite->setFixedHeight(110);
    // Both captions whole on the window's width.
    QFont tabs = ClasseurConformite->tabBar()->font();
    // Scales the tab font to 85 %, so 9 pt becomes 7.65 pt; ElideNone stops Qt from cutting the
    // long captions short with an ellipsis.
    tabs.setPointSizeF(tabs.pointSizeF() * 0.85);
    ClasseurConformite->tabBar()->setFont(tabs);
    ClasseurConformite->tabBar()->setElideMode(Qt::ElideNone);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(mesures, 2);
    layout->addLayout(middle, 3);
    layout->addWidget(ClasseurConformite);
    // No button may act as the dialog's auto-default button, so pressing Enter doesn't open an
    // obligation dialog.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // The day's values.
    const DayResult& r = d.result;
    // When the day has no result, every local and national field stays empty.
    if (r.exists) {
        Concentration->setText(dayNumber(r.concentration));
        Rendement->setText(dayNumber(r.rendement));
        FluxSortie->setText(dayNumber(r.fluxSortie));
        DebitSortie->setText(dayNumber(r.debitSortie));
        // A negative inflow is left blank; zero and above are shown. The national inflow below
        // follows the same rule.
        if (r.fluxEntree >= 0)
            ChargeGlobale->setText(dayNumber(r.fluxEntree));
        ConcentrationE->setText(dayNumber(r.concentrationEu));
        RendementE->setText(dayNumber(r.rendementEu));
        FluxSortieE->setText(dayNumber(r.fluxSortieEu));
        DebitSortieE->setText(dayNumber(r.debitSortieEu));
        if (r.fluxEntreeEu >= 0)
            ChargeGlobaleE->setText(dayNumber(r.fluxEntreeEu));
    }
    if (d.hasEvent) {
        DateEv->setText(d.eventDate.toString(QStringLiteral("dd/MM/yyyy")));
        TypeEv->setText(d.eventName);
        CommentaireEvenement->setPlainText(d.eventComment);
    }
    Debit->setText(dayNumber(d.debitReference));
    // A pc95 of -1 leaves the field empty. The tooltip from pc95Hint is set either way, from the
    // value and the years it covers.
    if (d.pc95 != -1)
        PC95->setText(dayNumber(d.pc95));
    PC95->setToolTip(pc95Hint(d.pc95, d.pc95Years));

    // Comments are selected by step, finality and date only, without the parameter, unlike the
    // measurements below.
    openStatement(RequeteCommentaire, dayComments(aStep, aFinalite, aDate));
    RequeteCommentaire->setDisplayFormat(QStringLiteral("DATE_DEBUT"), QStringLiteral("DD/MM/YYYY"));
    RequeteCommentaire->setDisplayFormat(QStringLiteral("DATE_FIN"), QStringLiteral("DD/MM/YYYY"));
    // The memo shows only the first comment row's text; when there is no comment it is set to an
    // empty string.
    MemoCommentaire->setPlainText(RequeteCommentaire->isEmpty()
                                      ? QString()
                                      : RequeteCommentaire->value(0, QStringLiteral("COMMENTAIRE")).toString());
    const Statement measures = dayMeasures(aStep, aParam, aFinalite, aDate);
    // The same statement is registered as the grid tools' default and then opened on the query.
    setDefaultStatement(DBTools, RequeteListeMesure, measures);
    openStatement(RequeteListeMesure, measures);
    RequeteListeMesure->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    RequeteListeMesure->setDisplayFormat(QStringLiteral("VALEUR"), QStringLiteral("#,###,##0.00"));

    colourByFinality(GrilleListeMesure, RequeteListeMesure, QStringLiteral("QUALIF"), QStringLiteral("2"));
    connect(BoutonObligation, &QPushButton::clicked, this, guardedSlot(this, &TFicheEvtCom::BoutonObligationClick));
    connect(BoutonObligationE, &QPushButton::clicked, this, guardedSlot(this, &TFicheEvtCom::BoutonObligationEClick));
}

void TFicheEvtCom::obligation(bool national)
{
    const DayDetail& d = m_detail;
    // With no obligation for this step, parameter and year, the user gets a beep and an
    // information message built by noObligationMessage, and no dialog opens.
    if (!hasObligation(dataConnection(), national, d.step, d.param, d.year)) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Information,
                              noObligationMessage(dataConnection(), national, d.param, d.year));
        return;
    }
    // National obligations open TFichePollutionProduite, which takes no parameter; local ones open
    // TFicheObligationLocale for this parameter. Both are run modally and passed false.
    if (national) {
        TFichePollutionProduite dialog(this, d.step, d.year, false);
        dialog.exec();
    } else {
        TFicheObligationLocale dialog(this, d.step, d.param, d.year, false);
        dialog.exec();
    }
}

// Shows the local obligations of the day's year.
void TFicheEvtCom::BoutonObligationClick()
{
    obligation(false);
}

// Shows the national obligations of the day's year.
void TFicheEvtCom::BoutonObligationEClick()
{
    obligation(true);
}

} // namespace quendal
