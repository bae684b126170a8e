#pragma once

// The commune picker "Liste des communes": the French communes with their
// department, region and basin, all of them or those of one department (a
// choice its caller keeps: the program in the section "COMMUNE" of the INI
// file), with the sort,
// filter and search tools of the grid companion. The plant card opens it on
// the plant's INSEE code and, after OK, reads NUMERO (INSEE code) and NOMMIN
// (name) from the current row of LaRequete.

#include "toolkit/ui/DBToolsUni.h"

#include <QDialog>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;

namespace quendal {

namespace db {
class Connection;
class Query;
} // namespace db
class SettingsSection;
class TEnhancedEdit;

class TFicheListeCommune : public QDialog {
    Q_OBJECT
public:
    // `commune`: the INSEE code to stand on, or empty. `choice` holds the
    // last choice of "all or one department" (keys TYPE and DEP), read at
    // opening and written on OK.
    TFicheListeCommune(QWidget* parent, db::Connection& connection, SettingsSection& choice,
                       const QString& commune);
    ~TFicheListeCommune() override;

    QGroupBox* GroupeAfficher;
    QRadioButton* RadioToute;
    QRadioButton* RadioDepartement;
    TEnhancedEdit* Departement;
    QPushButton* BoutonTrier;
    QPushButton* BoutonFiltrer;
    QPushButton* BoutonRechercher;
    QPushButton* BoutonAnnulation;
    TEnhancedDBGrid* LaGrille;
    db::Query* LaRequete;
    TDBToolsUni* DBTools;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;
    QMenu* MenuContextuel;
    QAction* MenuRechercher;
    QAction* MenuTrier;
    QAction* MenuFiltrer;
    QAction* MenuDefaut;

    // Builds the list again (all communes or the department's), staying on
    // the current commune when it is still listed.
    void BuildList();
    // True when a change of the department field to `text` rebuilds the
    // list: at least two characters, and not "97", which waits for a third.
    static bool RebuildsOn(const QString& text);

    void done(int result) override;

private:
    void afterOpen();
    void departmentLeftInFilter(QObject* sender, const QString& field);
    void validate();

    SettingsSection& m_choice;
};

} // namespace quendal
