#pragma once

// "Syst. Coll. (F9)": the days of the collection system's overflow points A1
// and R1 over the window's period (volume, duration, BOD5 concentration and
// load, weather and overflow state), filtered by size class, point,
// structure type, weather and overflow state, with the summary of the
// period under the list. An administrator changes a day's weather,
// declassifies an overflow day with a comment or cancels it; with write
// access the collection system's days are recomputed. A day opens the
// measurements of the three days before it.

#include "consultation/core/CollectionDays.h"
#include "consultation/ui/ConsultationAnalyse.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;
class TEnhancedEdit;
class TwoColumnCombo;

class TPageDeversementA1 : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageDeversementA1(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return consultation::RefreshOnglet8; }
    void refresh() override { DoRefreshOnglet8(); }

    // The list and its summary for the filters and the period.
    void DoRefreshOnglet8();
    consultation::CollectionFilter filter() const;

    void BoutonPluieClick();
    void BoutonDeversClick();
    void BoutonForcerRecalcul3Click();
    void BoutonExportation2Click();
    void GrilleDeversementA1DblClick();

    QCheckBox* CheckInf120;
    QCheckBox* CheckInf600;
    QCheckBox* CheckSup600;
    TwoColumnCombo* SelectionPointMesureA1;
    QPushButton* BoutonTousA1;
    QComboBox* TypeDO;
    QComboBox* CheckSec;
    QComboBox* CheckDevers;
    QPushButton* BoutonPluie;
    QPushButton* BoutonDevers;
    QPushButton* BoutonExportation2;
    QPushButton* BoutonLegende3;
    QGroupBox* GroupeDeversementA1;
    db::Query* RequeteDeversementA1;
    TEnhancedDBGrid* GrilleDeversementA1;
    TDBToolsUni* DBToolsDeversA1;
    QPushButton* BoutonForcerRecalcul3;
    std::array<TEnhancedEdit*, 10> LabelBilanAnnee;     // the captions
    std::array<TEnhancedEdit*, 10> LabelBilanAnneeData; // the values

private:
    void CheckDeversChange();
    void RequeteDeversA1AfterScroll();
    // The day of the current row, nothing without one.
    std::optional<consultation::CollectionDayKey> currentDay() const;
    // After a change: the list read again, on the same day.
    void reloadOn(const consultation::CollectionDayKey& day);
    // What a change did: the window told when data changed, the error shown.
    void changed(const consultation::DayChangeOutcome& outcome, const consultation::CollectionDayKey& day);
};

} // namespace quendal
