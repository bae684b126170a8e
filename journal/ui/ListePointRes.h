#pragma once

// "Liste des points de mesure" (TFicheListePointRes): the points of a
// plant's collection system that can carry events (journal/core/
// NetworkPointList.h), on the base list window without its context menu. A
// double click hides the list while the point's event journal is shown.

#include "toolkit/ui/DefaultListDBUni.h"

namespace quendal {

class TFicheListePointRes : public TFormDefaultListDBUni {
    Q_OBJECT
public:
    TFicheListePointRes(QWidget* aOwner, const QString& aStep);

    const QString& codeOuvrage() const { return CODE_OUVRAGE; }

    // Opens the event journal of the current row's point.
    void LaGrilleDblClick();

private:
    QString CODE_OUVRAGE;
};

} // namespace quendal
