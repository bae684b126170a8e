#pragma once

// The sort dialog "Trier": the user composes the sort of a list (which
// fields, in which order, each ascending or descending) and gets back the
// list's SQL with a new ORDER BY clause. It opens on the sort the query has,
// including one made by a title click or written in the window's SQL
// ("A.S_NOM": a field named with its table's alias).

#include <QDialog>
#include <QStringList>

#include <array>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace quendal {

namespace db {
class Query;
}

class TFicheTrierUni : public QDialog {
    Q_OBJECT
public:
    // `fields`: the field names offered (the grid's visible columns);
    // `mapField`: the companion's MapField lines; `query`: the list's query,
    // open. When the query's sort cannot be shown, openError() tells why and
    // the dialog must not be shown.
    TFicheTrierUni(QWidget* parent, const QStringList& fields, const QStringList& mapField, db::Query& query);
    ~TFicheTrierUni() override;

    const QString& openError() const { return m_openError; }
    // The new SQL text after OK.
    const QString& GetNewSql() const { return m_newSql; }

    QGroupBox* FieldsGroup;
    QListWidget* FieldsList;
    QGroupBox* SortGroup;
    QListWidget* SortList;
    QToolButton* AddButton;
    QToolButton* DeleteButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Moves the selected item of one list to the end of the other (or of the
    // same sort list), as a drag and drop does.
    void moveSelected(QListWidget* source, QListWidget* target);
    // Direction of a position of the sort list: true ascending.
    bool isAscending(int position) const;
    // Inverts the direction of the selected position (a double-click).
    void invertSelected();

private:
    void okClicked();
    void updateButtons();
    void refreshMarks();
    QString sortKeyOf(int position) const;

    db::Query& m_query;
    QStringList m_mapField;
    QStringList m_oldQuery;
    // Directions belong to the positions of the sort list, not to its keys.
    std::array<bool, 101> m_ascDesc{};
    QString m_newSql;
    QString m_openError;
};

} // namespace quendal
