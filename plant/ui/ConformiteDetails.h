#pragma once

// The two explanation windows of a parameter's yearly conformity, opened by
// a double-click on the conformity tab's grids: national (against T_OBLIG_E)
// and local (against T_OBLIG_L). Read-only; closed from the title bar or
// with Escape.

#include "plant/core/ConformityExplanations.h"

#include <QDialog>
#include <QList>

class QLabel;

namespace quendal {

class TFicheConformiteDetails : public QDialog {
    Q_OBJECT
public:
    QLabel* LabelConf_Type;
    QLabel* LabelConf_Verdict;
    QList<QLabel*> Legend;

protected:
    TFicheConformiteDetails(QWidget* owner, const plant::Explanation& texts, int legendLines);
};

class TFicheConformiteNat : public TFicheConformiteDetails {
    Q_OBJECT
public:
    // Reads the plant's year for the parameter; a database error raises and
    // nothing is shown.
    TFicheConformiteNat(QWidget* owner, const QString& aStep, const QString& aParam, int aAnnee);
};

class TFicheConformiteLoc : public TFicheConformiteDetails {
    Q_OBJECT
public:
    TFicheConformiteLoc(QWidget* owner, const QString& aStep, const QString& aParam, int aAnnee);
};

} // namespace quendal
