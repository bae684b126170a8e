#pragma once

// The parameter picker "Liste des paramètres" (the obligation list, or a
// complete query of the caller's) and the read-only parameter card
// "Paramètre". After OK the caller reads CODE and LIB_LONG of the current
// row of the picker's LaRequete.

#include "platform/db/Connection.h"
#include "toolkit/ui/DefaultListDBUni.h"

class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TFicheListeParametre : public TFormDefaultListDBUni {
    Q_OBJECT
public:
    // The parameters that can carry a local obligation, in use.
    static const QString ObligationQuery;

    // `aParam`: the code to stand on (may be empty); `Oblig`: the obligation
    // list; `Filtre`: a complete query (returning CODE and LIB_LONG) that
    // replaces any other when not empty, with the values of its parameters
    // in `params`.
    TFicheListeParametre(QWidget* owner, const QString& aParam, bool Oblig, const QString& Filtre = {},
                         const db::Params& params = {});

    QPushButton* BoutonTrier;
    QPushButton* BoutonFiltrer;
    QPushButton* BoutonRechercher;
    QPushButton* BoutonAnnulation;
    QPushButton* BoutonAnnuler;
    QPushButton* BoutonValider;

    void LaRequeteAfterOpen();
    void LaGrilleDblClickValider();
};

class TFicheParametre : public QDialog {
    Q_OBJECT
public:
    TFicheParametre(QWidget* owner, const QString& aValue);

    TEnhancedEdit* Status;
    TEnhancedEdit* Nature;
    TEnhancedEdit* Sandre;
    TEnhancedEdit* Usuel;
    TEnhancedEdit* Long;
    TEnhancedEdit* Court;
    QPushButton* BoutonAnnuler;
};

} // namespace quendal
