/*
 * Builds the search dialog: a combo of field labels beside a value edit. The constructor fills the
 * combo with the dataset's display labels, skipping names the dataset lacks, and GetSearchField
 * maps the chosen label back to a field name through GetFieldName, so the combo's order need not
 * match `fields`. Ok with an empty value closes as rejected.
 */
#include "toolkit/ui/Rechercher.h"

#include "platform/db/Dataset.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// A caption framed as a sunken panel, used for both labels of the search line.
QLabel* sunkenLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

} // namespace

TFicheRechercher::TFicheRechercher(QWidget* parent, const QStringList& fields, const db::Dataset& dataset,
                                   const QString& defaut)
    : QDialog(parent)
    , m_dataset(dataset)
{
    setWindowTitle(QStringLiteral("Rechercher"));
    LabelFields = sunkenLabel(QStringLiteral("Champ :"), this);
    FieldsBox = new QComboBox(this);
    FieldsBox->setToolTip(QStringLiteral("Champ de recherche"));
    LabelEqual = sunkenLabel(QStringLiteral("Commence par"), this);
    SearchValue = new TEnhancedEdit(this);
    SearchValue->setToolTip(QStringLiteral("Valeur à rechercher"));
    BoutonOk = new QPushButton(QStringLiteral("&Ok"), this);
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);

    auto* line = new QHBoxLayout;
    line->addWidget(LabelFields);
    line->addWidget(FieldsBox, 1);
    line->addWidget(LabelEqual);
    line->addWidget(SearchValue, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);

    // An index within the combo, not within `fields`: skipped names shift it. Example: fields
    // {NUMERO, X, NOM} with X missing and defaut "nom" gives 1. Stays 0 when defaut is not
    // offered.
    int preselected = 0;
    for (const QString& name : fields) {
        const int index = dataset.fieldIndex(name);
        if (index < 0)
            continue;
        if (name.compare(defaut, Qt::CaseInsensitive) == 0)
            preselected = FieldsBox->count();
        FieldsBox->addItem(dataset.fieldInfo(index).displayLabel);
    }
    // With no field added, -1 leaves the combo without a current item.
    FieldsBox->setCurrentIndex(FieldsBox->count() > 0 ? preselected : -1);
    // The value edit has focus first, and Tab from it goes to the field combo.
    setTabOrder(SearchValue, FieldsBox);
    SearchValue->setFocus();

    // Changing the field empties the value typed for the previous one.
    connect(FieldsBox, &QComboBox::currentIndexChanged, this, [this] {
        SearchValue->clear();
        SearchValue->setFocus();
    });
    connect(BoutonOk, &QPushButton::clicked, this, [this] {
        // An empty value is no search.
        if (SearchValue->text().isEmpty())
            reject();
        else
            accept();
    });
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFicheRechercher::GetSearchField() const
{
    return GetFieldName(m_dataset, FieldsBox->currentText());
}

QString TFicheRechercher::GetSearchValue() const
{
    // Ok tests the untrimmed text, so a value made only of spaces is accepted and comes back here
    // empty.
    return SearchValue->text().trimmed();
}

} // namespace quendal
