#include "entry/ui/PointMesurePhysiqueRes.h"

#include "entry/ui/DetailPTM.h"
#include "entry/ui/PointFields.h"
#include "plant/ui/FormHelpers.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFichePointMesurePhysiqueRes::TFichePointMesurePhysiqueRes(QWidget* aOwner, const QString& aStep, int aCodePTM)
    : QDialog(aOwner)
    , m_admin(GetAdmin())
{
    setWindowTitle(QStringLiteral("Point de mesure physique"));
    resize(784, 480);

    GroupeGeneral = new QGroupBox(this);
    Identifiant = new TEnhancedEdit(GroupeGeneral);
    Identifiant->setMaxLength(10);
    Libelle = new TEnhancedEdit(GroupeGeneral);
    Libelle->setMaxLength(25);
    Localisation = new LocalisationCombo(GroupeGeneral);
    BoutonPTM = moveButton(GroupeGeneral, QStringLiteral("..."));
    BoutonPTM->setToolTip(QStringLiteral("Détail du point de mesure"));
    BoutonPTM->setFixedWidth(28);
    auto* general = new QGridLayout(GroupeGeneral);
    general->addWidget(new QLabel(QStringLiteral("Code"), GroupeGeneral), 0, 0);
    general->addWidget(Identifiant, 0, 1);
    general->addWidget(new QLabel(QStringLiteral("Libellé"), GroupeGeneral), 1, 0);
    general->addWidget(Libelle, 1, 1);
    general->addWidget(new QLabel(QStringLiteral("Localisation"), GroupeGeneral), 2, 0);
    auto* loc = new QHBoxLayout;
    loc->addWidget(Localisation, 1);
    loc->addWidget(BoutonPTM);
    general->addLayout(loc, 2, 1);
    general->setColumnStretch(1, 1);

    GroupeCommentaire = new QGroupBox(QStringLiteral(" Commentaires "), this);
    Commentaire = new QPlainTextEdit(GroupeCommentaire);
    Commentaire->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Commentaire->setMaximumHeight(80);
    (new QVBoxLayout(GroupeCommentaire))->addWidget(Commentaire);

    RequeteParametreDispo = new db::MemoryDataset(
        {db::makeField(QStringLiteral("CODE"), db::FieldType::Text, 5),
         db::makeField(QStringLiteral("LIB_LONG"), db::FieldType::Text, 25)},
        this);
    RequeteParametre = new db::MemoryDataset(
        {db::makeField(QStringLiteral("CODE_PARAM"), db::FieldType::Text, 5),
         db::makeField(QStringLiteral("LIB_LONG"), db::FieldType::Text, 25)},
        this);
    for (db::MemoryDataset* d : {RequeteParametreDispo, RequeteParametre}) {
        d->setDisplayLabel(d->fieldInfo(0).name, QStringLiteral("Code"));
        d->setDisplayLabel(QStringLiteral("LIB_LONG"), QStringLiteral("Nom"));
        d->open();
    }
    GroupeParametreDispo = new QGroupBox(QStringLiteral(" Paramètres disponibles "), this);
    GrilleParametreDispo = parameterGrid(GroupeParametreDispo, RequeteParametreDispo);
    GrilleParametreDispo->SetColumnAlignment(QStringLiteral("CODE"), Qt::AlignCenter);
    GrilleParametreDispo->restoreColumnsLayout(QStringLiteral("CODE;40;0\nLIB_LONG;252;0"));
    (new QVBoxLayout(GroupeParametreDispo))->addWidget(GrilleParametreDispo);
    GroupeParametre = new QGroupBox(QStringLiteral(" Paramètres à mesurer "), this);
    GrilleParametre = parameterGrid(GroupeParametre, RequeteParametre);
    GrilleParametre->SetColumnAlignment(QStringLiteral("CODE_PARAM"), Qt::AlignCenter);
    GrilleParametre->restoreColumnsLayout(QStringLiteral("CODE_PARAM;40;0\nLIB_LONG;252;0"));
    (new QVBoxLayout(GroupeParametre))->addWidget(GrilleParametre);

    BoutonTous = moveButton(this, QStringLiteral("Tous >>"));
    BoutonUnA = moveButton(this, QStringLiteral("1 >"));
    BoutonUnM = moveButton(this, QStringLiteral("< 1"));
    BoutonAucun = moveButton(this, QStringLiteral("<< Aucun"));
    BoutonSysteme = moveButton(this, QStringLiteral("Sys. Col. >>"));
    BoutonOk = moveButton(this, QStringLiteral("Valider"));
    BoutonAnnuler = moveButton(this, QStringLiteral("Annuler"));

    auto* top = new QHBoxLayout;
    top->addWidget(GroupeGeneral, 1);
    top->addWidget(GroupeCommentaire, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {BoutonTous, BoutonSysteme, BoutonUnA, BoutonUnM, BoutonAucun})
        moves->addWidget(b);
    moves->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(GroupeParametreDispo, 1);
    lists->addLayout(moves);
    lists->addWidget(GroupeParametre, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    keepInCapitals(Identifiant);
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonTous, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonTousClick));
    connect(BoutonUnA, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonUnAClick));
    connect(BoutonUnM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonUnMClick));
    connect(BoutonAucun, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonAucunClick));
    connect(BoutonSysteme, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonSystemeClick));
    connect(BoutonPTM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonPTMClick));
    connect(GrilleParametreDispo, &TEnhancedDBGrid::titleClicked, this,
            [this](int column) { sortOn(GrilleParametreDispo, column); });
    connect(GrilleParametre, &TEnhancedDBGrid::titleClicked, this,
            [this](int column) { sortOn(GrilleParametre, column); });

    // A failure to read the point reaches the caller: the window is not made.
    m_point.load(dataConnection(), aStep, aCodePTM);
    Identifiant->setText(m_point.code);
    Libelle->setText(m_point.label);
    Commentaire->setPlainText(m_point.comment);
    for (const entry::Localisation& l : m_point.localisations()) {
        Localisation->addItem(l.code + QLatin1Char('|') + l.label);
        Code_Loc.append(l.code);
    }
    if (m_point.isNew())
        Localisation->setCurrentIndex(Localisation->count() > 0 ? 0 : -1);
    else
        Localisation->setCurrentIndex(int(Code_Loc.indexOf(m_point.oldLocalisation())));

    if (!m_admin) {
        for (TEnhancedEdit* e : {Identifiant, Libelle})
            makeReadOnly(e);
        Localisation->setEnabled(false);
        for (QPushButton* b : {BoutonTous, BoutonSysteme, BoutonUnA, BoutonUnM, BoutonAucun, BoutonPTM})
            b->setVisible(false);
    }
    setMemoEditable(Commentaire, m_admin);
    refreshLists();
    new TkEnterAsTab(this);
    new BarDiscarder(this);
}

TFichePointMesurePhysiqueRes::~TFichePointMesurePhysiqueRes()
{
    GrilleParametreDispo->setDataset(nullptr);
    GrilleParametre->setDataset(nullptr);
}

QString TFichePointMesurePhysiqueRes::selectedLocalisation() const
{
    const int index = Localisation->currentIndex();
    return index >= 0 && index < Code_Loc.size() ? Code_Loc.at(index) : QString();
}

void TFichePointMesurePhysiqueRes::refreshLists()
{
    fillParameters(RequeteParametreDispo, m_point.available(), m_sortDispo, m_descDispo);
    fillParameters(RequeteParametre, m_point.chosen(), m_sortChosen, m_descChosen);
    for (int column = 0; column < 2; ++column) {
        GrilleParametreDispo->SetSorted(column, column == m_sortDispo ? (m_descDispo ? -1 : 1) : 0);
        GrilleParametre->SetSorted(column, column == m_sortChosen ? (m_descChosen ? -1 : 1) : 0);
    }
    GrilleParametreDispo->ClearSelectedRows();
    GrilleParametre->ClearSelectedRows();
    if (m_admin) {
        const bool available = RequeteParametreDispo->rowCount() > 0;
        for (QPushButton* b : {BoutonTous, BoutonUnA, BoutonSysteme})
            b->setEnabled(available);
        const bool chosen = RequeteParametre->rowCount() > 0;
        BoutonAucun->setEnabled(chosen);
        BoutonUnM->setEnabled(chosen);
    }
}

void TFichePointMesurePhysiqueRes::sortOn(TEnhancedDBGrid* grid, int column)
{
    int& sorted = grid == GrilleParametreDispo ? m_sortDispo : m_sortChosen;
    bool& descending = grid == GrilleParametreDispo ? m_descDispo : m_descChosen;
    descending = sorted == column ? !descending : false;
    sorted = column;
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonTousClick()
{
    WaitCursor wait;
    m_point.addAll();
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonUnAClick()
{
    m_point.add(selectedParameterCodes(GrilleParametreDispo, RequeteParametreDispo));
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonUnMClick()
{
    m_point.remove(selectedParameterCodes(GrilleParametre, RequeteParametre));
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonAucunClick()
{
    m_point.removeAll();
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonSystemeClick()
{
    WaitCursor wait;
    m_point.presetSystem();
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonPTMClick()
{
    TFicheDetailPTM picker(this, entry::networkPhysicalLocalisationSql());
    if (picker.exec() != QDialog::Accepted)
        return;
    const int index = int(Code_Loc.indexOf(picker.currentCode()));
    if (index >= 0)
        Localisation->setCurrentIndex(index);
}

void TFichePointMesurePhysiqueRes::BoutonOkClick()
{
    if (!m_admin) {
        accept();
        return;
    }
    auto& c = dataConnection();
    using Refusal = entry::NetworkPhysicalPoint::Refusal;
    const Refusal refusal = m_point.check(c, Identifiant->text(), Libelle->text());
    const QString message = entry::NetworkPhysicalPoint::refusalMessage(refusal);
    switch (refusal) {
    case Refusal::None: break;
    case Refusal::NoCode:
    case Refusal::CodeExists: return ShowErrorAndFocus(message, Identifiant);
    case Refusal::NoLabel: return ShowErrorAndFocus(message, Libelle);
    case Refusal::NoParameter: return ShowErrorAndFocus(message, BoutonUnA);
    case Refusal::TooMany: return ShowErrorAndFocus(message);
    }
    // A stored point whose localisation is not listed keeps it; a new point
    // needs one.
    const QString localisation = selectedLocalisation();
    if (localisation.isEmpty() && m_point.isNew())
        return ShowErrorAndFocus(entry::NetworkPhysicalPoint::noLocalisationMessage(), Localisation);
    entry::NetworkPhysicalPoint::Saved saved;
    try {
        saved = m_point.save(c, Identifiant->text(), Libelle->text(), Commentaire->toPlainText(), localisation);
    } catch (const db::DbError& e) {
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
    m_doCalc = saved.doCalcul;
    accept();
}

} // namespace quendal
