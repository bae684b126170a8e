#pragma once

// The filter dialog "Filtre": up to 30 condition rows, each a field, an
// operator and one value (or the two bounds of "Entre", or a list for
// "Parmi"), bracketed by opening and closing parentheses and joined by "Et"
// or "Ou". On OK it checks the rows and builds the new statement of the list
// (its values as bound parameters) and the readable text of the filter; the
// grid companion applies them (TDBToolsUni::Filtrer).

#include "platform/db/Connection.h"
#include "toolkit/core/FilterRules.h"
#include "toolkit/ui/DBToolsUni.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quendal {

namespace db {
class Dataset;
}
class TEnhancedEdit;
class TUpDown;

class TFicheFiltrerUni : public QDialog {
    Q_OBJECT
public:
    // `fields`: the field names offered (the grid's visible columns);
    // `dataset`: the list filtered; `filterLines`: the number of rows (1 to
    // 30); `fieldExit` and `fieldKeyDown`: the owner's handlers, or none.
    TFicheFiltrerUni(QWidget* parent, const QStringList& fields, db::Dataset& dataset, int filterLines,
                     TFilterFieldExit fieldExit = {}, TFilterFieldKeyDown fieldKeyDown = {});

    // After OK: the complete new statement of a list read by SQL (empty when
    // it could not be built), the values of its new parameters, the new
    // conditions alone for a list that is not a database query, and the
    // readable text of the filter.
    const QString& GetNewWhere() const { return m_newWhere; }
    const db::Params& GetNewParams() const { return m_newParams; }
    const QString& GetNewFilter() const { return m_newFilter; }
    const QString& GetRealFilter() const { return m_realFilter; }

    // The rows as the user left them.
    QList<FilterCondition> conditions() const;
    FilterTarget target() const { return m_target; }
    int rowCount() const { return int(Valids.size()); }

    // The controls of each row (index 0 is row 1; Logics[k] joins rows k and
    // k + 1 and stands at the left of the line of row k + 1).
    QList<QCheckBox*> Valids;
    QList<TEnhancedEdit*> OpenValues;
    QList<TUpDown*> UpDownOpen;
    QList<QLabel*> LabelOpen;
    QList<QComboBox*> FieldsList;
    QList<QComboBox*> OperatorsList;
    QList<TEnhancedEdit*> CenterValues;
    QList<TEnhancedEdit*> LeftValues;
    QList<TEnhancedEdit*> RightValues;
    QList<QComboBox*> BooleanListValues;
    QList<QLabel*> LabelClose;
    QList<TEnhancedEdit*> CloseValues;
    QList<TUpDown*> UpDownClose;
    QList<QComboBox*> Logics;
    QList<QLabel*> Titles;
    QCheckBox* CheckCasse;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void fieldChanged(int r);
    void operatorChanged(int r);
    void activityChanged(int r);
    void valueLeft(int r, TEnhancedEdit* edit);
    void countLeft(TEnhancedEdit* edit, TUpDown* upDown);
    void okClicked();
    const db::FieldInfo* fieldOfRow(int r) const;
    std::optional<FilterOperator> operatorOfRow(int r) const;
    void setRowEnabled(int r, bool on);

    db::Dataset& m_dataset;
    FilterTarget m_target;
    TFilterFieldExit m_fieldExit;
    TFilterFieldKeyDown m_fieldKeyDown;
    QString m_newWhere;
    db::Params m_newParams;
    QString m_newFilter;
    QString m_realFilter;
};

} // namespace quendal
