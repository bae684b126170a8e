#pragma once

// The reports tab ("Editions (F7)") of a plant, as a page of its own that
// the consultation window places in its tab: the plant's three extra report
// parameters, the installation's reference documents, the report buttons
// (those whose builder the program registered) and the plant's reports
// folder. The page has no refresh: nothing on it depends on the period.

#include "reports/core/EditionTab.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TPageEdition : public QWidget {
    Q_OBJECT
public:
    // The plant `step`, its collection system's code `sySandre` (empty when
    // it has none); `rights`: administrator mode, or the plant open for
    // writing (the parameter buttons, and the saving of the parameters).
    TPageEdition(QWidget* parent, const QString& step, const QString& sySandre, bool rights);

    // --- controls -----------------------------------------------------------
    std::array<TEnhancedEdit*, 3> CodeParametre;
    std::array<TEnhancedEdit*, 3> Parametre;
    std::array<QPushButton*, 3> BoutonParametre;
    std::array<QPushButton*, 3> BoutonSupprimer;
    QComboBox* ListeDocument;
    QStringList ListeDocument_Code;
    QPushButton* BoutonVoir;
    QPushButton* BoutonVoirEtat;
    // The report buttons, in the order of reports::reportButtons().
    std::array<QPushButton*, reports::ReportCount> BoutonsEtat;
    QPushButton* button(reports::Report report) const { return BoutonsEtat[size_t(report)]; }
    QMenu* MenuEditionBoue;
    QAction* MenuEditionBoueS;
    QAction* MenuEditionBoueC;
    QMenu* MenuBilanBoue;
    QAction* MenuBilanBoueS;
    QAction* MenuBilanBoueC;

    // --- what the page does -------------------------------------------------------
    // The slots as the edits hold them.
    reports::ExtraParams extraParams() const;
    // Chooses the parameter of a slot (0 to 2) in the parameter picker.
    void BoutonParametreClick(int slot);
    // Empties a slot; nothing is written.
    void BoutonSupprimerClick(int slot);
    // Writes the slots for a user with rights; false when the database
    // refused (told to the user).
    bool SaveAutreParams();
    void BoutonVoirClick();
    void BoutonVoirEtatClick();
    // A report button: its builder run for the plant, the extra parameters
    // saved first for the reports that read them.
    void reportClicked(reports::Report report);
    // The sludge reports' menus: "Système de collecte" only with a
    // collection system.
    void MenuEditionBouePopup();
    void MenuBilanBouePopup();
    void sludgeReport(reports::Report report, const QString& kind);
    // The window closes: the parameters are saved.
    void closing();

    // --- what tests replace -------------------------------------------------
    // The picker of a parameter: the chosen code and label, nothing when
    // cancelled.
    std::function<std::optional<reports::ExtraParam>(const reports::PickerQuery& query, const QString& current)> pickParameter;
    // The run's context of a report started by `sender` (nullptr for the
    // sludge reports' menus).
    std::function<reports::ReportContext(QWidget* sender)> makeContext;
    // Shows a menu at the pointer; the item chosen, nullptr when none.
    std::function<QAction*(QMenu* menu)> showMenu;

private:
    void showSlot(int slot, const reports::ExtraParam& p);
    void sludgeButtonClicked(QPushButton* button, QMenu* menu);

    QString m_step;
    QString m_sySandre;
    bool m_rights;
};

} // namespace quendal
