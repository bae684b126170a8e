#pragma once

// The plant card's tab "Obligations locales && Dimensions (F2)": the yearly
// dimensions of the plant and its local obligations, each in a grid with its
// buttons (add, modify, delete, copy a year), the retrieval of a year's
// obligations from the 2015 order, the collection-system conformity type with
// its lock, and the certified absence of an A2 point. Every change is written
// at once and marks the card's recalculation over the years it touches; the
// conformity type, its lock and the A2 flag are saved with the general tab.

#include "plant/ui/CardRegistry.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
namespace plant {
class HistStepDataset;
}
class TEnhancedDBGrid;

class TObligationsPage : public CardPage {
    Q_OBJECT
public:
    explicit TObligationsPage(TFicheStation& card);
    ~TObligationsPage() override;

    QGroupBox* GroupeHistStep;
    TEnhancedDBGrid* GrilleHistStep;
    plant::HistStepDataset* RequeteHistStep;
    QPushButton* BoutonAjouteHistStep;
    QPushButton* BoutonModifieHistStep;
    QPushButton* BoutonSupprimeHistStep;
    QPushButton* BoutonCopieHistStep;

    QGroupBox* GroupeObligationLocale;
    TEnhancedDBGrid* GrilleObligationLocale;
    db::Query* RequeteObligationLocale;
    QPushButton* BoutonAjouteObligationLocale;
    QPushButton* BoutonModifieObligationLocale;
    QPushButton* BoutonSupprimeObligationLocale;
    QPushButton* BoutonCopieObligationLocale;
    QPushButton* BoutonNormeObligationLocale;

    QComboBox* TypeCalcul;
    QPushButton* BoutonCALC_VAL;
    QCheckBox* CheckA2;

    // DoRefreshOnglet1.
    void refresh() override;
    void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem) override;
    void collectionSystemChanged(bool hasCode, bool holdsLock) override;

    // The buttons, told apart by their Tag: 1 add, 2 modify, 0 delete.
    void BoutonsPollutionProduiteClick(int tag);
    void GrilleHistStepDblClick();
    void BoutonCopieHistStepClick();
    void BoutonsObligationLocaleClick(int tag);
    void GrilleObligationLocaleDblClick();
    void BoutonCopieObligationLocaleClick();
    void BoutonNormeObligationLocaleClick();
    void CheckA2Click();
    void BoutonCALC_VALClick();
    void TypeCalculChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RequeteHistStepAfterOpen();
    void RequeteObligationLocaleAfterOpen();
    // The year shown by the card: -1 for "Toutes".
    int selectedYear() const;
    // Rebuilds the card's year list and selects `text` again, without
    // running the year change.
    void reselect(const QString& text);
    // After a deletion: the remembered year again when it is still listed
    // (refreshing `dataset`), otherwise the latest year (or "Toutes") with
    // the card refreshed for it.
    void reselectAfterDeletion(const QString& text, bool dimensions);
    void copyYear(bool dimensions, int source);
    void setLock(bool locked);
    void updateConformityType();

    bool m_admin = false;
    bool m_hasSystem = false;
};

} // namespace quendal
