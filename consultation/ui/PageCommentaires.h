#pragma once

// "Com. && Evts - Step (F3)" and "Com. && Evts - Réseau (F4)": the comments
// and events of the plant, or of its collection system with the events of
// its points, over the window's period. A double-click shows a comment or
// an event whole; an administrator may declassify an event (its year is
// then recomputed) and, in the sibling edition, delete a comment with the
// local access code.

#include "consultation/ui/ConsultationAnalyse.h"

class QAction;
class QMenu;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;
class TwoColumnCombo;

class TPageCommentaires : public ConsultationTab {
    Q_OBJECT
public:
    // The plant's tab (`network` false) or its collection system's.
    TPageCommentaires(TFicheConsultationAnalyse& window, bool network);

    std::optional<consultation::Flag> refreshFlag() const override
    {
        return m_network ? consultation::RefreshOnglet3 : consultation::RefreshOnglet2;
    }
    void refresh() override;

    bool network() const { return m_network; }

    // Double-clicks: the current comment shown whole; the current event of
    // a grid shown, and declassified by an administrator.
    void CommentaireDblClick();
    void EvenementDblClick(TEnhancedDBGrid* grid);
    // The popup's "&Supprimer": the current comment deleted after the
    // access code.
    void MenuSupprimerClick();

    db::Query* RequeteMBCommentaire;
    TEnhancedDBGrid* GrilleMBCommentaire;
    TDBToolsUni* DBToolsCommentaire;
    QMenu* MenuListeCommentaire = nullptr; // none in the main edition
    QAction* MenuSupprimer = nullptr;
    db::Query* RequeteMBEvenement;
    TEnhancedDBGrid* GrilleMBEvenement;
    TDBToolsUni* DBToolsEvenement;
    // The collection system's tab alone.
    TwoColumnCombo* PointMesureEvt = nullptr;
    QPushButton* BoutonTousEvt = nullptr;
    db::Query* RequeteMBEvtPtm = nullptr;
    TEnhancedDBGrid* GrilleEvtPtm = nullptr;
    TDBToolsUni* DBToolsEvtPtm = nullptr;

private:
    QString code() const;

    bool m_network;
};

} // namespace quendal
