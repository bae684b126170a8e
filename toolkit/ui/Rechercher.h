#pragma once

// The search dialog "Rechercher": the user chooses a field and types the
// beginning of a value; the grid companion then moves the list to the first
// row whose field begins with it, ignoring case.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace quendal {

namespace db {
class Dataset;
}
class TEnhancedEdit;

class TFicheRechercher : public QDialog {
    Q_OBJECT
public:
    // `fields`: the field names offered (the grid's visible columns);
    // `dataset`: the list searched; `defaut`: the field preselected (any case).
    TFicheRechercher(QWidget* parent, const QStringList& fields, const db::Dataset& dataset, const QString& defaut);

    // Upper-cased name of the chosen field; empty when none.
    QString GetSearchField() const;
    // The typed value, trimmed.
    QString GetSearchValue() const;

    QLabel* LabelFields;
    QComboBox* FieldsBox;
    QLabel* LabelEqual;
    TEnhancedEdit* SearchValue;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

private:
    const db::Dataset& m_dataset;
};

} // namespace quendal
