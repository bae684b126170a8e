/*
 * Builds the picker of one physical point for an "other" formula: the rows are read once, shown in
 * a grid, and the caller reads the choice through currentRow after exec. The dialog ends with
 * Accepted from Valider, Rejected from Annuler, or Yes, 2, from Effacer, distinct from the
 * standard 0 and 1. The plant's picker and the collection system's differ only in the work whose
 * rows are read.
 */
#include "entry/ui/SaisieFormuleAutre.h"

#include "entry/ui/PointFields.h"

#include "platform/db/Dataset.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

QList<entry::FormulaPointRow> otherRows(const entry::FormulaWork& work, const QString& localisation)
{
    // The type letters come from formulaTypes for this work and the letter 'A', and the rows are
    // read through the application's data connection with the localisation passed on.
    return entry::formulaPoints(dataConnection(), work, entry::formulaTypes(work, QLatin1Char('A')), localisation);
}

} // namespace

TFicheSaisieFormuleAutre::TFicheSaisieFormuleAutre(QWidget* aOwner, const QString& aStep,
                                                   const QString& PMO_LOC_GLOBALE)
    // The plant's picker has always titled its code column so.
    : TFicheSaisieFormuleAutre(aOwner, otherRows(entry::FormulaWork::plant(aStep), PMO_LOC_GLOBALE),
                               QStringLiteral("Identifiant"))
{
}

TFicheSaisieFormuleAutre::TFicheSaisieFormuleAutre(QWidget* aOwner, const QList<entry::FormulaPointRow>& rows,
                                                   const QString& firstTitle)
    : QDialog(aOwner)
{
    setWindowTitle(QStringLiteral("Mise à jour de la formule de calcul"));
    setFixedSize(520, 246);
    RequetePointPhysique = formulaPointData(this, rows, firstTitle);
    PointPhysique = formulaPointGrid(this, RequetePointPhysique);

    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonEffacer = new QPushButton(QStringLiteral("Effacer"), this);
    for (QPushButton* b : {BoutonOk, BoutonAnnuler, BoutonEffacer})
        b->setAutoDefault(false);
    // Without administrator mode only Annuler works, so the dialog can only end Rejected.
    const bool admin = GetAdmin();
    BoutonOk->setEnabled(admin);
    BoutonEffacer->setEnabled(admin);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BoutonEffacer);
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PointPhysique, 1);
    layout->addLayout(buttons);
    connect(BoutonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // done(Yes) makes exec return 2, which the caller tells apart from Accepted (1) and Rejected
    // (0).
    connect(BoutonEffacer, &QPushButton::clicked, this, [this] { done(Yes); });
}

TFicheSaisieFormuleAutre::~TFicheSaisieFormuleAutre()
{
    // The grid lets go of the dataset before the dialog's children are destroyed.
    PointPhysique->setDataset(nullptr);
}

std::optional<QPair<int, QChar>> TFicheSaisieFormuleAutre::currentRow() const
{
    const int row = RequetePointPhysique->currentRow();
    // No current row, or a row with an empty TYPE_PARAM, gives no choice, so an accepted dialog
    // may still return nothing.
    if (row < 0)
        return std::nullopt;
    const QString type = db::toText(RequetePointPhysique->value(row, QStringLiteral("TYPE_PARAM")));
    if (type.isEmpty())
        return std::nullopt;
    // The choice pairs the row's CODE_PTM with the first letter of its TYPE_PARAM.
    return QPair<int, QChar>{int(db::toInteger(RequetePointPhysique->value(row, QStringLiteral("CODE_PTM")))),
                             type.at(0)};
}

TFicheSaisieFormuleAutreRes::TFicheSaisieFormuleAutreRes(QWidget* aOwner, const QString& aRes,
                                                         const QString& PMO_LOC_GLOBALE)
    : TFicheSaisieFormuleAutre(aOwner, otherRows(entry::FormulaWork::network(aRes), PMO_LOC_GLOBALE),
                               QStringLiteral("Identifiant"))
{
}

} // namespace quendal
