#pragma once

// "Saisie des mesures pour la station <code> - <name> (AS)" (or "(Micro)"):
// the monthly grid in which the values of a plant's physical points are
// typed or pasted, one point and one month at a time, with the analysis
// metadata of each value behind a double-click. The work is done by the
// entry session (entry/core/EntrySession.h); the window shows it.

#include "entry/core/EntrySession.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QTabBar;

namespace quendal {

class MonthGridView;
class MonthTableModel;

class TFicheSaisieVisiteAS : public QDialog {
    Q_OBJECT
public:
    // `_Annee` 0: the current year, the year list free; `DFinalite` "1" or
    // "11". `computations` replace the engine's (tests).
    TFicheSaisieVisiteAS(QWidget* aOwner, const QString& aStep, int _Annee, const QString& DFinalite,
                         entry::EntryComputations computations = entry::plantEntryComputations());
    ~TFicheSaisieVisiteAS() override;

    QLabel* LabelAnnee;
    QComboBox* Annee;
    QLabel* LabelPointMesure;
    QComboBox* ListePointMesure;
    QPushButton* BoutonParametre;
    QPushButton* BoutonExcel;
    QPushButton* BoutonAideExcel;
    QTabBar* Classeur;
    MonthGridView* Grille;
    QMenu* MenuCollageExcel;
    QAction* MenuExcelMensuel;
    QAction* MenuExcelDebit;
    QAction* MenuExcelPluvio;

    entry::EntrySession& session() { return *m_session; }
    MonthTableModel& gridModel() { return *m_model; }

    // The handlers.
    void ClasseurChange(int index);
    void AnneeChange();
    void ListePointMesureChange();
    void BoutonParametreClick();
    void BoutonExcelClick();
    void MenuCollageExcelPopup();
    void BoutonAideExcelClick();
    void PasteFromExcel();
    void PasteParam(const QString& param);
    void ValeurASOnDblClick(const QModelIndex& index);

    // Closing in every way saves and recomputes first; a failed save keeps
    // the window.
    void done(int result) override;

private:
    void build();
    void connectHandlers();
    // The current cell's edit is written and its exit rules run, as when
    // the user leaves it for another control.
    void leaveCurrentCell();
    void cellLeft(const QModelIndex& previous);
    void reloaded();
    QString clipboardText() const;

    std::unique_ptr<entry::EntrySession> m_session;
    MonthTableModel* m_model = nullptr;
    bool m_closing = false;
};

} // namespace quendal
