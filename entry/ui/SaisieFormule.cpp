/*
 * Builds the formula editor and keeps the formula as a token list that the buttons, a grid
 * double-click and Effacer edit, and that showFormula redraws in readable form through labels read
 * once at construction. The grid lists the same rows those labels come from, so a double-click
 * appends a reference the display can name. On Valider the tokens are checked and turned into
 * their stored form in _Formule, which GetFormule returns. Every editing handler does nothing
 * outside administrator mode, and its controls are disabled too.
 */
#include "entry/ui/SaisieFormule.h"

#include "entry/core/FormulaPoints.h"
#include "entry/ui/PointFields.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quendal {

namespace {

// One fixed size for all small buttons lets 8 fit on the first row and 10 on the second;
// autoDefault off stops Enter in the dialog from pressing one.
QPushButton* small(QWidget* parent, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setFixedSize(32, 26);
    return b;
}

} // namespace

// Only the first character of aType reaches the label reader, and an empty type gives a null
// QChar.
TFicheSaisieFormule::TFicheSaisieFormule(QWidget* aOwner, const QString& aStep, const QString& aFormule,
                                         const QString& aType, const QString& PMO_LOC_GLOBALE)
    : TFicheSaisieFormule(aOwner,
                          entry::plantFormulaLabels(dataConnection(), aStep,
                                                    aType.isEmpty() ? QChar() : aType.at(0), PMO_LOC_GLOBALE),
                          aFormule)
{
}

TFicheSaisieFormule::TFicheSaisieFormule(QWidget* aOwner, const entry::FormulaLabels& labels,
                                         const QString& aFormule)
    : QDialog(aOwner)
    , m_labels(labels)
    , m_tokens(entry::FormulaTokens::fromStored(aFormule))
    , m_admin(GetAdmin())
{
    // build reads m_labels and m_admin, so the initialiser list sets both first; showFormula then
    // displays the formula passed in.
    build();
    showFormula();
}

TFicheSaisieFormule::~TFicheSaisieFormule()
{
    // The grid lets go of its dataset here, so it holds no pointer to it while the dialog's
    // children are destroyed.
    PointPhysique->setDataset(nullptr);
}

void TFicheSaisieFormule::build()
{
    setWindowTitle(QStringLiteral("Mise à jour de la formule de calcul"));
    setFixedSize(520, 398);

    GroupeOperateur = new QGroupBox(QStringLiteral(" Opérateurs disponibles "), this);
    BoutonPlus = small(GroupeOperateur, QStringLiteral("+"));
    BoutonMoins = small(GroupeOperateur, QStringLiteral("-"));
    BoutonMulti = small(GroupeOperateur, QStringLiteral("*"));
    BoutonDiv = small(GroupeOperateur, QStringLiteral("/"));
    BoutonPuissance = small(GroupeOperateur, QStringLiteral("^"));
    BoutonParentheseO = small(GroupeOperateur, QStringLiteral("("));
    BoutonParentheseF = small(GroupeOperateur, QStringLiteral(")"));
    for (int i = 0; i < 10; ++i)
        BoutonChiffres[i] = small(GroupeOperateur, QString::number(i));
    // The separator button shows the French decimal separator and, like the others, appends its
    // own caption.
    BoutonVirgule = small(GroupeOperateur, QString(frenchLocale().decimalPoint()));
    auto* operators = new QGridLayout(GroupeOperateur);
    operators->setSpacing(2);
    // Row 0 holds the seven operators and the separator, row 1 the digits 0 to 9 in order.
    const QList<QPushButton*> first{BoutonPlus, BoutonMoins, BoutonMulti, BoutonDiv,
                                    BoutonPuissance, BoutonParentheseO, BoutonParentheseF, BoutonVirgule};
    for (int i = 0; i < first.size(); ++i)
        operators->addWidget(first[i], 0, i);
    for (int i = 0; i < 10; ++i)
        operators->addWidget(BoutonChiffres[i], 1, i);

    GroupeFormule = new QGroupBox(QStringLiteral(" Formule "), this);
    Formule = new QPlainTextEdit(GroupeFormule);
    // Read-only and without focus: the formula changes only through the buttons and the grid.
    Formule->setReadOnly(true);
    Formule->setFocusPolicy(Qt::NoFocus);
    Formule->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BoutonEffacement = new QPushButton(QStringLiteral("Effacer"), GroupeFormule);
    BoutonEffacement->setAutoDefault(false);
    auto* formula = new QHBoxLayout(GroupeFormule);
    formula->addWidget(Formule, 1);
    formula->addWidget(BoutonEffacement, 0, Qt::AlignTop);

    GroupePointPhysique = new QGroupBox(QStringLiteral(" Points de mesure physique "), this);
    // The grid's rows are those held in m_labels, the points whose labels the formula shows.
    RequetePointPhysique = formulaPointData(this, m_labels.rows, QStringLiteral("Identifiant"));
    PointPhysique = formulaPointGrid(GroupePointPhysique, RequetePointPhysique);
    (new QVBoxLayout(GroupePointPhysique))->addWidget(PointPhysique);

    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonOk->setAutoDefault(false);
    BoutonAnnuler->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeOperateur);
    layout->addWidget(GroupeFormule);
    layout->addWidget(GroupePointPhysique, 1);
    layout->addLayout(buttons);

    // Each of the 18 appending buttons hands itself to BoutonsClick; outside administrator mode it
    // is both disabled and ignored by the handler.
    for (QPushButton* b : appendingButtons()) {
        connect(b, &QPushButton::clicked, this, guardedSlot(this, [this, b] { BoutonsClick(b); }));
        b->setEnabled(m_admin);
    }
    BoutonEffacement->setEnabled(m_admin);
    connect(BoutonEffacement, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheSaisieFormule::BoutonEffacementClick));
    connect(PointPhysique, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, &TFicheSaisieFormule::PointPhysiqueDblClick));
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheSaisieFormule::BoutonOkClick));
    // Annuler needs no guard: it only rejects and never touches the tokens.
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

QList<QPushButton*> TFicheSaisieFormule::appendingButtons() const
{
    QList<QPushButton*> list{BoutonPlus,      BoutonMoins,       BoutonMulti,       BoutonDiv,
                             BoutonPuissance, BoutonParentheseO, BoutonParentheseF, BoutonVirgule};
    for (QPushButton* b : BoutonChiffres)
        list.append(b);
    return list;
}

void TFicheSaisieFormule::showFormula()
{
    Formule->setPlainText(m_tokens.display(m_labels));
    // Scrolling to the bottom keeps the end of a long formula, where the next token goes, in view.
    Formule->verticalScrollBar()->setValue(Formule->verticalScrollBar()->maximum());
}

void TFicheSaisieFormule::PointPhysiqueDblClick()
{
    const int row = RequetePointPhysique->currentRow();
    // Nothing happens without administrator mode or a current row; a row with an empty TYPE_PARAM
    // is skipped too, since the reference needs a type letter.
    if (!m_admin || row < 0)
        return;
    const QString type = db::toText(RequetePointPhysique->value(row, QStringLiteral("TYPE_PARAM")));
    if (type.isEmpty())
        return;
    // The reference is the row's CODE_PTM with the first letter of its TYPE_PARAM; a row with
    // CODE_PTM 12 and type "D" appends (12, 'D').
    m_tokens.appendReference(int(db::toInteger(RequetePointPhysique->value(row, QStringLiteral("CODE_PTM")))),
                             type.at(0));
    showFormula();
}

void TFicheSaisieFormule::BoutonsClick(QPushButton* button)
{
    if (!m_admin)
        return;
    // The caption is what gets appended, so the separator button adds exactly the separator it
    // displays.
    m_tokens.appendText(button->text());
    showFormula();
}

void TFicheSaisieFormule::BoutonEffacementClick()
{
    if (!m_admin)
        return;
    // Effacer removes the last token of the list, not a single character of the shown text.
    m_tokens.eraseLast();
    showFormula();
}

void TFicheSaisieFormule::BoutonOkClick()
{
    // Without administrator mode Valider acts as Annuler and _Formule is never set.
    if (!m_admin) {
        reject();
        return;
    }
    // An empty formula skips the check and is returned as an empty stored form.
    if (m_tokens.isEmpty()) {
        _Formule.clear();
        accept();
        return;
    }
    // Two references side by side multiply; the user sees it.
    if (m_tokens.multiplyAdjacentReferences() > 0)
        showFormula();
    // The check runs after adjacent references are joined, so the tokens checked are the ones
    // stored; on error the dialog stays open with the tokens kept for correction.
    if (!entry::formulaIsValid(m_tokens, m_labels)) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("La formule comporte une erreur !"));
        return;
    }
    _Formule = m_tokens.stored();
    accept();
}

} // namespace quendal
