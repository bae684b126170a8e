#pragma once

// The plant card "Station d'épuration : <code> <name>": the modal window in
// which the user works on one plant and its collection system. The frame
// holds the year selector, the tabs and their lazy reading, the function
// keys, the two editions, the read-only mode, the deferred recalculation
// (plant/core/CardState.h) and the general tab, which describes the plant
// and is saved to T_STEP and T_REJET when the card is left. The other tabs
// are pages that their parts register (plant/ui/CardRegistry.h).

#include "plant/core/CardState.h"
#include "plant/core/PlantGeneral.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quendal {

class CardPage;
class TEnhancedEdit;

class TFicheStation : public QDialog, public plant::CardHost {
    Q_OBJECT
public:
    // The card of plant `aStep`, on tab `Page` (0 general, 7 entry), in the
    // running program's edition unless another is given.
    TFicheStation(QWidget* aOwner, const QString& aStep, int Page,
                  std::optional<plant::CardEdition> edition = std::nullopt);
    ~TFicheStation() override;

    // --- the frame ---------------------------------------------------------
    QWidget* Panneau;
    QComboBox* AnneeStation;
    QPushButton* BoutonConsultationAnalyse;
    QTabWidget* Classeur;
    QWidget* PageGeneral;

    // --- the general tab ---------------------------------------------------
    TEnhancedEdit* NomStation;
    TEnhancedEdit* CodeSandre;
    TEnhancedEdit* TypeStation;
    QPushButton* CodeSysteme;
    TEnhancedEdit* NomSysteme;
    QComboBox* Nature;
    // The stakeholders, by plant::StakeholderRole: their label, name, update
    // button (its "Tag" is the organisation's code, -1 for none) and
    // information button.
    std::array<QLabel*, plant::RoleCount> StakeholderLabels;
    std::array<TEnhancedEdit*, plant::RoleCount> StakeholderNames;
    std::array<QPushButton*, plant::RoleCount> StakeholderButtons;
    std::array<QPushButton*, plant::RoleCount> StakeholderInfos;
    TEnhancedEdit* SPE;
    TEnhancedEdit* MaitreOuvrage;
    TEnhancedEdit* Exploitant;
    TEnhancedEdit* AgenceEau;
    TEnhancedEdit* Satese;
    TEnhancedEdit* Laboratoire;
    TEnhancedEdit* Laboratoire2;
    TEnhancedEdit* Laboratoire3;
    TEnhancedEdit* Laboratoire4;
    TEnhancedEdit* Preleveur;
    TEnhancedEdit* CodeINSEE;
    TEnhancedEdit* Commune;
    QPushButton* BoutonCommune;
    TEnhancedEdit* CoordX;
    TEnhancedEdit* CoordY;
    TEnhancedEdit* LieuDit;
    TEnhancedEdit* CodeAgglo;
    TEnhancedEdit* Agglo;
    TEnhancedEdit* DateMES;
    TEnhancedEdit* DateMHS;
    QPlainTextEdit* Commentaire;
    QComboBox* TypeRejet;
    TEnhancedEdit* NomRejet;
    TEnhancedEdit* BassinVersant;
    QPlainTextEdit* CommentaireRejet;
    QPushButton* BoutonZs;
    TEnhancedEdit* CodeSandreZS;
    TEnhancedEdit* DateArreteZSN;
    TEnhancedEdit* DateArreteZSP;
    TEnhancedEdit* CritereSensibilite;
    QPlainTextEdit* MemoZS;
    TEnhancedEdit* CoordXR;
    TEnhancedEdit* CoordYR;
    QCheckBox* AltitudeRejet;
    QGroupBox* Classe;
    QButtonGroup* ClasseItems; // ids 0 "Inconnu" to 5 "Classe 5"
    TEnhancedEdit* FluxTheo;
    QPushButton* BoutonSubstance;
    QPushButton* BoutonExportationConfiguration;

    // --- what the pages use ------------------------------------------------
    const QString& step() const { return _Step; }
    plant::CardState& state() { return *m_state; }
    const plant::CardEdition& edition() const { return m_edition; }
    const plant::CardLists& lists() const { return m_lists; }
    // The plant's description as loaded; the conformity type, its lock and
    // the A2 flag (dimensions tab) are kept here and saved with the general
    // tab.
    plant::PlantGeneral& general() { return m_general; }
    // The page of an index, or nullptr when it is not shown.
    CardPage* page(int index) const;
    // The page index shown.
    int currentPage() const;
    // Selects a page (when it is shown) and runs the tab change, as the keys
    // do.
    void selectPage(int index);
    bool admin() const { return m_admin; }
    bool holdsLock() const { return m_admin2; }

    // Rebuilds the year list; the caller selects an entry and runs
    // AnneeStationChange.
    void UpdateListeAnneeStation();
    void AnneeStationChange();
    void ClasseurChange();
    void UpdateNomStation();
    bool SaveToDataBase();
    bool DoRecalcul();
    // Marks a recalculation over all dates.
    void FieldsChange();

    // Handlers of the general tab.
    void StakeholderClick(int role);
    void StakeholderInfoClick(int role);
    void BoutonCommuneClick();
    void BoutonZsClick();
    void ReadZs();
    void CodeSystemeClick();
    void BoutonSubstanceClick();
    void BoutonConsultationAnalyseClick();

    // plant::CardHost
    void saveGeneral() override;
    void saveAdministrationDecision() override;
    void cancelInspectionEdit() override;
    void refresh(int refresher) override;
    void saveFailed(const QString& message) override;

    // Closing in every way (Escape, the close box, the export button's
    // result 9) saves and recomputes first; a failed save keeps the card
    // open once.
    void done(int result) override;

private:
    void buildGeneralTab();
    void buildPages();
    // Widens the card to show every tab's caption, within the screen's width.
    void fitTabs();
    void load();
    void applyEdition();
    void applyAccess();
    void connectHandlers();
    // The values of the general tab's controls.
    plant::PlantGeneral gather() const;
    void setCollectionSystemButtons();
    void keyPage(int key);

    QString _Step;
    plant::CardEdition m_edition;
    bool m_admin;
    bool m_admin2;
    bool m_labo34 = false;
    bool m_closing = false;
    plant::CardLists m_lists;
    plant::PlantGeneral m_general;
    std::unique_ptr<plant::CardState> m_state;
    std::array<CardPage*, plant::PageCount> m_pages{};
};

} // namespace quendal
