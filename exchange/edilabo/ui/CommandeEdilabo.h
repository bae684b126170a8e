#pragma once

// The order form "Commande EDILABO : <plant> - <name>": one tab per
// physical point of the plant that carries laboratory parameters, one row
// per parameter (ticked when it was in the point's last order), raw or
// filtered water for BOD5 and COD; "Cocher tout", "Décocher tout" and "Idem
// dernière commande" act on the current tab; "Valider" asks for a folder
// and writes the order there (core/OrderFile.h), then closes. A failure of
// the order is shown and the form stays open, nothing changed.

#include "exchange/edilabo/core/OrderFile.h"
#include "exchange/edilabo/core/OrderSelection.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace quendal {

namespace db {
class Connection;
}

class TFicheCommandeEdilabo : public QDialog {
    Q_OBJECT
public:
    // `aType`: 0 self-monitoring ("AS"), any other micropollutant campaign ("R").
    TFicheCommandeEdilabo(QWidget* aOwner, const QString& aStep, const QDate& aDate, const QDate& aDatePrel, int aCode,
                          int aType);
    TFicheCommandeEdilabo(QWidget* aOwner, db::Connection& connection, const QString& aStep, const QDate& aDate,
                          const QDate& aDatePrel, int aCode, int aType);

    QTabWidget* Classeur;
    QStatusBar* BarreEtat;
    QLabel* PanelTrame;   // first panel: what was last written
    QLabel* PanelCompte;  // second panel: "Trame numéro : %d"
    QPushButton* BoutonTout;
    QPushButton* BoutonRien;
    QPushButton* BoutonIdem;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // Per tab, per row: the parameter's box and its two fractions.
    QList<QList<QCheckBox*>> Parametre;
    QList<QList<QRadioButton*>> FractionB;
    QList<QList<QRadioButton*>> FractionE;

    QString _Step;
    QDate _Date;
    QDate _DateP;
    int _Code = 0;
    QString FINALITEP;
    // The day and order number of the file (today and a drawn number).
    edilabo::OrderClock clock;

    const edilabo::OrderSelection& selection() const { return m_selection; }
    // The last order written by this form.
    const edilabo::OrderResult& lastOrder() const { return m_lastOrder; }

    void BoutonToutClick();
    void BoutonRienClick();
    void BoutonIdemClick();
    void BoutonOkClick();

private:
    void buildTab(int page);
    // The current tab's boxes and radios as the selection holds them.
    void showTab(int page);

    db::Connection& m_connection;
    edilabo::OrderSelection m_selection;
    edilabo::OrderResult m_lastOrder;
    bool m_running = false;
};

} // namespace quendal
