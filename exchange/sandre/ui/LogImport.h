#pragma once

// The journal of SANDRE imports "Journal des importations": the files
// imported into the database, newest first, with their sender and reference
// period; the context menu deletes one import or those of a period.

#include <QDialog>

class QAction;
class QLabel;
class QMenu;

namespace quendal {

class TDBToolsUni;
class TEnhancedDBGrid;
class TEnhancedEdit;

namespace db {
class Connection;
class Query;
} // namespace db

class TFicheLogImport : public QDialog {
    Q_OBJECT
public:
    // On the data module's connection, or on `connection`.
    explicit TFicheLogImport(QWidget* owner);
    TFicheLogImport(QWidget* owner, db::Connection& connection);
    ~TFicheLogImport() override;

    db::Query* LaRequete;
    TEnhancedDBGrid* LaGrille;
    TDBToolsUni* DBTools;
    QLabel* LabelFichier;
    TEnhancedEdit* Fichier;
    QLabel* LabelEmetteur;
    TEnhancedEdit* Emetteur;
    QMenu* MenuContextuel;
    QAction* MenuEffacerUn;
    QAction* MenuEffacerTous;

    // The context menu's state: both items need a listed import.
    void MenuContextuelPopup();
    // Deletes the current import, after a question.
    void MenuEffacerUnClick();
    // Deletes the imports of a period chosen in the period dialog, after a
    // question.
    void MenuEffacerTousClick();

private:
    void LaRequeteAfterOpen();
    bool hasCurrentRow() const;
    // Lists the journal again (its sort kept), on its first row.
    void refresh();
};

} // namespace quendal
