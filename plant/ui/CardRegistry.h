#pragma once

// What the plant card opens that other parts of the program provide: the
// pages of its tabs (obligations, points, conformity, indicators, entry,
// surprise inspections), the consultation window, the entry windows and
// journals, the point editors. Each part registers its own at start-up
// (app/Registration.cpp); a page not registered is not shown and its key
// does nothing, a button whose window is not registered is disabled.

#include "plant/core/CardState.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace quendal {

class TFicheStation;

// A tab of the plant card, built by its part for one card. The card reads
// it again through refresh() when it must (its refresher), and tells it
// about the access rights and the collection system.
class CardPage : public QWidget {
    Q_OBJECT
public:
    explicit CardPage(TFicheStation& card, QWidget* parent = nullptr);

    TFicheStation& card() const { return m_card; }

    // Reads the tab again for the year shown (the card's refresher of the
    // page; nothing for the pages that have none).
    virtual void refresh() {}
    // The card opened without administrator mode (`admin` false) or with
    // another workstation's lock (`holdsLock` false); `hasCollectionSystem`:
    // the plant has a collection-system code. Called once, after loading.
    virtual void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem)
    {
        (void)admin;
        (void)holdsLock;
        (void)hasCollectionSystem;
    }
    // The collection-system editor gave the plant a code (or none).
    virtual void collectionSystemChanged(bool hasCode, bool holdsLock)
    {
        (void)hasCode;
        (void)holdsLock;
    }
    // The conformity tab saves the administration's decision of the year
    // shown until now (AnneeCourante).
    virtual void saveAdministrationDecision() {}
    // The surprise-inspection tab cancels an edit in progress.
    virtual void cancelEdit() {}

private:
    TFicheStation& m_card;
};

// Result of a point editor: OK, and whether the recalculation must run.
struct PointEditorResult {
    bool ok = false;
    bool doCalcul = false;
};

struct CardWindowRegistry {
    using PageFactory = std::function<CardPage*(TFicheStation& card)>;
    // The tab pages by page index (plant::CardPageIndex); index 0, the
    // general tab, belongs to the card itself.
    std::array<PageFactory, plant::PageCount> pages;

    // The consultation window of the plant for the card's year text (a year
    // or "Toutes"); true when it recomputed or rewrote plant data.
    std::function<bool(QWidget* owner, const QString& step, const QString& annee)> consultation;

    // The entry windows and journals of the plant and of its collection
    // system, each for the plant's S_ID; they run their own recomputation.
    using PlantWindow = std::function<void(QWidget* owner, const QString& step)>;
    // The sludge journals also take the year the card shows (-1 for every
    // year), which their year filter starts on.
    using PlantYearWindow = std::function<void(QWidget* owner, const QString& step, int annee)>;
    PlantYearWindow saisieBoue;
    PlantYearWindow saisieBoue365;
    PlantYearWindow saisieBoueRes;
    PlantYearWindow saisieBoue365Res;
    PlantWindow saisieSousProduit;
    PlantWindow saisieEvenement;
    PlantWindow saisieCommentaire;
    PlantWindow saisieReut;
    PlantWindow saisieSousProduitRes;
    PlantWindow saisieEvenementRes;
    PlantWindow saisieCommentaireRes;
    PlantWindow listePointRes;
    // The monthly entry grid of the plant's physical points for a finality
    // ("1" self-monitoring, "11" micropollutants; year 0: the current year,
    // free).
    std::function<void(QWidget* owner, const QString& step, int annee, const QString& finalite)> saisieVisiteAS;
    // The monthly entry grid of the collection system's physical points
    // (year 0: the current year, free).
    std::function<void(QWidget* owner, const QString& step, int annee)> saisieVisiteASRes;

    // The point editors (code 0 for a new point).
    using PointEditor = std::function<PointEditorResult(QWidget* owner, const QString& step, int codePtm)>;
    PointEditor pointMesurePhysique;
    PointEditor pointMesureReglementaire;
    PointEditor pointMesurePhysiqueRes;
    PointEditor pointMesureReglementaireRes;
    // The kind of a new point (0 physical of the plant, 1 regulatory of the
    // plant, 2 physical of the collection system, 3 regulatory of the
    // collection system), or nothing when cancelled; `res` is the collection
    // system's code (empty: the plant has none).
    std::function<std::optional<int>(QWidget* owner, const QString& res)> selectionType;
    // The label of a duplicated point, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget* owner, const QString& libelle)> libellePoint;
};

CardWindowRegistry& cardWindows();

} // namespace quendal
