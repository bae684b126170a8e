#pragma once

// "Mesures, commentaires et événement": one daily result of a plant
// explained (plant, parameter, finality, day): the local and national
// results, the reference inflow and the percentile of the year, in words
// whether the day was in normal operating conditions and whether it
// complied, the day's event and comments, the measurements behind it, and
// the year's obligations read-only. It writes nothing.

#include "consultation/core/DayDetail.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;
class TEnhancedEdit;

class TFicheEvtCom : public QDialog {
    Q_OBJECT
public:
    TFicheEvtCom(QWidget* aOwner, const QString& aStep, const QString& aParam, const QString& aFinalite,
                 const QDate& aDate);

    const consultation::DayDetail& detail() const { return m_detail; }

    void BoutonObligationClick();
    void BoutonObligationEClick();

    db::Query* RequeteListeMesure;
    TEnhancedDBGrid* GrilleListeMesure;
    TDBToolsUni* DBTools;
    TEnhancedEdit* Debit;
    TEnhancedEdit* PC95;
    TEnhancedEdit* Concentration;
    TEnhancedEdit* Rendement;
    TEnhancedEdit* FluxSortie;
    TEnhancedEdit* DebitSortie;
    TEnhancedEdit* ChargeGlobale;
    TEnhancedEdit* ConcentrationE;
    TEnhancedEdit* RendementE;
    TEnhancedEdit* FluxSortieE;
    TEnhancedEdit* DebitSortieE;
    TEnhancedEdit* ChargeGlobaleE;
    QPushButton* BoutonObligation;
    QPushButton* BoutonObligationE;
    db::Query* RequeteCommentaire;
    TEnhancedDBGrid* GrilleCommentaire;
    QPlainTextEdit* MemoCommentaire;
    TEnhancedEdit* DateEv;
    TEnhancedEdit* TypeEv;
    QPlainTextEdit* CommentaireEvenement;
    QTabWidget* ClasseurConformite;
    QWidget* PageNational;
    QWidget* PageLocal;
    QLabel* LabelCNF_Nat;
    QLabel* LabelConf_Nat;
    QLabel* LabelCNF_Loc;
    QLabel* LabelConf_Loc;

private:
    void obligation(bool national);

    consultation::DayDetail m_detail;
};

} // namespace quendal
