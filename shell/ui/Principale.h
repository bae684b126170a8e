#pragma once

// The main window: the list of plants and every command that is not tied to
// one plant's card.

#include <QWidget>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

class TFichePrincipale : public QWidget {
    Q_OBJECT
public:
    explicit TFichePrincipale(QWidget* parent = nullptr);
    ~TFichePrincipale() override;

    // Opens the plant's card on a tab, under the plant lock.
    void ShowStation(const QString& aStation, int Page);
    // The SANDRE export, with a plant to preselect.
    void Exporter(const QString& aStep);
    // The journal of SANDRE imports.
    void BoutonJournalClick();
    // Reopens the plant list, on the given plant when it is still there.
    void reopenList(const QString& plant = {});

    // The code of the current plant, empty when the list is empty.
    QString currentPlant() const;

    db::Query* LaRequete;
    TEnhancedDBGrid* LaGrille;
    TDBToolsUni* DBTools;
    QLabel* TitreGrille;
    QGroupBox* GroupeVersion;
    QLabel* LabelVersion;
    QLabel* LabelBase;
    QLabel* LabelInstance;
    QLabel* LabelServeur;
    QToolButton* LogoMariane;
    QLabel* Logo;

    QPushButton* BoutonAjoutStation;
    QPushButton* BoutonModifieStation;
    QPushButton* BoutonSaisie;
    QPushButton* BoutonAdmin;
    QPushButton* BoutonImportation;
    QPushButton* BoutonExporterSandre;
    QPushButton* BoutonVoirExport;
    QPushButton* BoutonVoirJournaux;
    QPushButton* BoutonJournal;
    QPushButton* BoutonOutils;
    QPushButton* BoutonSynthese;
    QPushButton* BoutonVoirEtat;
    QPushButton* BoutonQuitter;
    QPushButton* BoutonConfiguration;

    QMenu* MenuContextuel;
    QAction* MenuModifier;
    QAction* MenuSupprimer;
    QAction* MenuSupprimerDonnees;
    QAction* MenuChangerSANDRE;
    QAction* MenuRechercher;
    QAction* MenuTrier;
    QAction* MenuFiltrer;
    QAction* MenuDefaut;

    // The menus of the buttons that open one.
    QMenu* MenuImportation;
    QMenu* MenuExportation;
    QMenu* MenuSynthese;

    // Sets the enabled state of the context menu's items for the current row.
    void updateContextMenu();
    // The file of the list's column layout, beside the executable.
    static QString layoutFile();

    void BoutonAdminClick();
    void BoutonAjoutStationClick();
    void MenuSupprimerClick();
    void MenuSupprimerDonneesClick();
    void MenuChangerSANDREClick();
    void LogoMarianeClick();
    void followUp(bool plants);
    void importParametrisation(bool folder);
    // Runs `open` (a modal window of its own) with this window hidden, and
    // shows this window again however `open` ends. Meanwhile a dialog of no
    // window that closes (a message shown when no window is active) is not
    // taken for the program's last window.
    void hiddenWhile(const std::function<void()>& open);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void afterOpen();
    void updateAdminButtons();
    void saveLayout() const;
    void loadLayout();
    bool m_firstActivation = true;
};

extern TFichePrincipale* FichePrincipale;

} // namespace quendal
