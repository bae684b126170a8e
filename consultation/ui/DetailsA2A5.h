#pragma once

// "Détails déversement": one overflow day of a plant at its bypass A2 or A5
// explained for one parameter at a time: the fluxes and flows in and out of
// the plant that day, the outlet concentration and the removal efficiency
// with the terms they are made of, and the national and local obligations
// of the parameter that day (local special cases included). It writes
// nothing; it closes from its title bar.

#include "consultation/core/Overflows.h"

#include <QDate>
#include <QDialog>

class QButtonGroup;
class QGroupBox;

namespace quendal {

class TEnhancedEdit;

class TFicheDetailsA2A5 : public QDialog {
    Q_OBJECT
public:
    // The plant `aStep`, the point `aLoc` ("A2" or "A5") and the day.
    TFicheDetailsA2A5(QWidget* aOwner, const QString& aStep, const QString& aLoc, const QDate& aDate);

    // Fills every box for the parameter and the point chosen.
    void UpdateValues();

    QGroupBox* GroupeParametre;
    QButtonGroup* Parametres;    // DBO5, DCO, MES, PT, NGL
    QGroupBox* GroupeLocalisation;
    QButtonGroup* Localisations; // A2, A5
    TEnhancedEdit *A2E, *A3E, *A7E, *ENTREE, *A2S, *A4S, *A5S, *SORTIE;
    TEnhancedEdit *A2DE, *A3DE, *A7DE, *DEBITE, *A2D, *A4D, *A5D, *DEBIT;
    TEnhancedEdit *CFS, *CDS, *CONCENTRATION;
    TEnhancedEdit *RFS, *RFE, *RENDEMENT;
    TEnhancedEdit *ORE, *OHE, *OCE;
    TEnhancedEdit *ORL, *OHL, *OCL, *ETOU;

private:
    QString _Step;
    QString _Loc;
    QDate _Date;
};

} // namespace quendal
