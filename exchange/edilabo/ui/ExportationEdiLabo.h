#pragma once

// The order wizard "Commande EDILABO": the plant (code and name in two
// columns), the order date and the sampling date, one of the plant's
// laboratories and the kind of order; "Commander" checks that the
// installation's own organisation and the laboratory can be named in a file
// and that the plant has a parameter analysed in a laboratory, then opens
// the order form. The wizard stays open for another order.

#include <QComboBox>
#include <QDialog>
#include <QStringList>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quendal {

class TwoColumnCombo;

namespace db {
class Connection;
}

class TFicheExportationEdiLabo : public QDialog {
    Q_OBJECT
public:
    explicit TFicheExportationEdiLabo(QWidget* aOwner);
    TFicheExportationEdiLabo(QWidget* aOwner, db::Connection& connection);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label5;
    QGroupBox* GroupeStep;
    TwoColumnCombo* ComboStep;
    QGroupBox* GroupePeriode;
    QDateEdit* DateDemande;
    QGroupBox* GroupePeriode2;
    QDateEdit* DatePrelevement;
    QGroupBox* GroupeLabo;
    QComboBox* ComboLabo;
    QGroupBox* RadioType;
    QRadioButton* TypeAutosurveillance;
    QRadioButton* TypeRSDE;
    QPushButton* BoutonCommande;

    // The plant code, and the laboratory key, of each item.
    QStringList StepList;
    QStringList LaboList;

    void UpdateLaboList(int Init);
    void ComboStepChange();
    void BoutonCommandeClick();

private:
    db::Connection& m_connection;
};

} // namespace quendal
