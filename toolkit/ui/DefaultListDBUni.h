#pragma once

// The base form of the list windows: one table or query in a data grid,
// with a context menu (and its shortcuts) to open the current row's card,
// add a row, delete the current row, export the list to a spreadsheet,
// search, sort, filter and reset the list, and the record count at the end
// of the caption. A derived window sets its SQL (or its dataset) and the
// companion's settings, and opens its own card by overriding InsertEdit.

#include "toolkit/ui/DBToolsUni.h"

#include <QDialog>

class QAction;
class QMenu;

namespace quendal {

namespace db {
class Connection;
class Dataset;
class Query;
} // namespace db

class TFormDefaultListDBUni : public QDialog {
    Q_OBJECT
public:
    TFormDefaultListDBUni(QWidget* parent, db::Connection& connection);
    ~TFormDefaultListDBUni() override;

    TEnhancedDBGrid* LaGrille;
    // The list's query (SQL set by the derived window).
    db::Query* LaRequete;
    TDBToolsUni* DBTools;
    QMenu* MenuContextuel;
    QAction* MenuModifier;
    QAction* MenuAjouter;
    QAction* MenuSupprimer;
    QAction* MenuImprimer;
    QAction* MenuApercuEcran;
    QAction* MenuSeparateur;
    QAction* MenuRechercher;
    QAction* MenuTrier;
    QAction* MenuFiltrer;
    QAction* MenuDefaut;

    // Lists a dataset that is not a database query (a table held in memory)
    // in place of LaRequete; it is not owned. Such a list cannot be sorted.
    void UseTable(db::Dataset* table);
    db::Dataset* LaTable() const { return m_table; }
    // The dataset shown: LaTable when set, else LaRequete.
    db::Dataset* dataset() const;

    // Opens the list when it is not open (a query only when it has SQL),
    // then writes the record count in the caption. Run when the window is
    // first shown.
    void OpenList();
    // The caption with the record count: "Liste des ... - 3 enregistrements".
    void UpdateCaption();
    // Enables the menu items that need rows.
    void MenuState();
    // Opens the current row's card: InsertEdit with its key values joined
    // by ";" and the edit state.
    void Modifier();

    // Opens the card of a row: an empty key and dsInsert for a new row, the
    // key values joined by ";" and dsEdit for an existing one. The base form
    // has no card. A DbError or other std::exception raised by it (a card
    // that could not save) is shown to the user as "Erreur : " and its
    // message, and the list stays on the row that was being edited.
    virtual void InsertEdit(const QString& keyValues, TDataSetState state);

    // Handlers of the grid and the menu.
    void LaGrilleDblClick();
    void LaGrilleKeyPress(QChar key);
    void LaGrilleTitleClick(int column);
    void MenuContextuelPopup();
    void MenuModifierClick();
    void MenuAjouterClick();
    void MenuSupprimerClick();
    void MenuImprimerClick();
    void MenuApercuEcranClick();
    void MenuRechercherClick();
    void MenuTrierClick();
    void MenuFiltrerClick();
    void MenuDefautClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool acts(const QAction* item) const { return item->isVisible() && item->isEnabled(); }
    // InsertEdit, its failure shown.
    void openCard(const QString& keyValues, TDataSetState state);

    db::Dataset* m_table = nullptr;
    bool m_opened = false;
};

} // namespace quendal
