#pragma once

// The consultation window of one plant (modal, opened by the plant card's
// "Voir détails sur les données" for the card's year): a period bar, and
// ten tabs rebuilt lazily when they are shown stale. The tabs are pages of
// their own over the window (ConsultationTab); the reports, overflow,
// collection-system and micropollutant tabs join it through
// consultationTabs() as their parts are built, and stay hidden, their key
// inert, until then.

#include "consultation/core/Frame.h"
#include "consultation/core/Header.h"
#include "plant/ui/IndicatorChart.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace quendal {

class TEnhancedDBGrid;
class TFicheConsultationAnalyse;

// A tab of the consultation window.
class ConsultationTab : public QWidget {
    Q_OBJECT
public:
    explicit ConsultationTab(TFicheConsultationAnalyse& window);

    TFicheConsultationAnalyse& window() const { return m_window; }

    // The flag of what refresh() rebuilds (for a tab of several views, the
    // view shown); none for a tab without refresh.
    virtual std::optional<consultation::Flag> refreshFlag() const = 0;
    // Rebuilds the tab for the window's period and clears its flag.
    virtual void refresh() {}
    // The window closes: called on every tab, in tab order, before the grid
    // layouts are saved.
    virtual void closing() {}

private:
    TFicheConsultationAnalyse& m_window;
};

// The tabs other parts of the program provide, by tab index (the reports,
// the plant's overflows, the collection system, the micropollutants). Each
// part registers its own at start-up; an index without a factory shows no
// tab.
struct ConsultationTabRegistry {
    using Factory = std::function<ConsultationTab*(TFicheConsultationAnalyse& window)>;
    std::array<Factory, consultation::TabCount> tabs;
};
ConsultationTabRegistry& consultationTabs();

// The grids whose column layouts the window keeps, each in its file: read
// when the window opens (after the design columns), written when it
// closes.
class GridLayoutFiles {
public:
    void add(TEnhancedDBGrid* grid, const QString& fileName);
    void restore() const;
    void save() const;

private:
    std::vector<std::pair<QPointer<TEnhancedDBGrid>, QString>> m_grids;
};

class TPageMesures;
class TPageBoues;
class TPageCommentaires;
class TPageResultats;
class TPageGraphiques;

class TFicheConsultationAnalyse : public QDialog {
    Q_OBJECT
public:
    // The plant `aStep` for the card's year text `Annee` ("Toutes" or a
    // year); `today` fixes the period list (tests), `mainEdition` the
    // edition (by default the running program's).
    TFicheConsultationAnalyse(QWidget* aOwner, const QString& aStep, const QString& Annee,
                              std::optional<QDate> today = std::nullopt,
                              std::optional<bool> mainEdition = std::nullopt);
    ~TFicheConsultationAnalyse() override;

    // True once an action of the window rewrote data or recomputed the
    // plant; read by the card after the window closed.
    bool Recalcul() const { return DoCalc; }

    // --- what the tabs share ----------------------------------------------
    const consultation::PlantHeader& header() const { return m_header; }
    const QString& step() const { return m_header.step; }
    const QString& sySandre() const { return m_header.sySandre; }
    bool mainEdition() const { return m_mainEdition; }
    // The period of every tab and action: the earlier picker's day to the
    // later one's.
    consultation::Period period() const;
    consultation::RefreshFlags& flags() { return m_flags; }
    // An action rewrote data or recomputed the plant.
    void setDoCalc() { DoCalc = true; }
    // Enabled by rights: administrator mode, or write access to the plant.
    static bool byRights();
    GridLayoutFiles& gridLayouts() { return m_layouts; }
    // The value hint of the window's charts.
    ChartHint& chartHint() { return m_hint; }
    ConsultationTab* tab(int index) const { return m_tabs[size_t(index)]; }

    // Rebuilds the visible tab and marks the others stale.
    void DoRefreshOnglets();
    // A tab became visible: rebuilt when stale.
    void ClasseurChange();
    // Shows the tab of a function key (nothing for a tab not shown).
    void keyTab(int key);

    // --- controls -------------------------------------------------------------
    QComboBox* Periode;
    QDateEdit* Debut;
    QDateEdit* Fin;
    QPushButton* BoutonRetour;
    QTabWidget* Classeur;

    TPageMesures* PageMesureFileEau;
    TPageBoues* PageFileBoue;
    TPageCommentaires* PageCommentaire;
    TPageCommentaires* PageCommentaireRes;
    TPageResultats* PageResultat;
    TPageGraphiques* PageGraphique;

protected:
    // Closing (Escape, "Retour à l'écran précédent", the close box): the
    // tabs' work on closing, then the grids' layouts saved.
    void done(int result) override;

private:
    void PeriodeChange();
    void DebutFinChange();
    void DebutFinExit();
    void setPickers(const QDate& debut, const QDate& fin);
    void FormClose();

    QDate m_today;
    bool m_fixedToday = false;
    bool m_mainEdition = true;
    consultation::PlantHeader m_header;
    consultation::RefreshFlags m_flags;
    bool DoCalc = false;
    bool m_closed = false;
    std::array<ConsultationTab*, consultation::TabCount> m_tabs{};
    GridLayoutFiles m_layouts;
    ChartHint m_hint;
    bool m_settingPickers = false;
    bool m_pickerEdited = false;
};

// The window as the plant card opens it: shown modally for the plant and
// the card's year text; true when it rewrote data or recomputed the plant.
bool showConsultation(QWidget* owner, const QString& step, const QString& annee);

} // namespace quendal
