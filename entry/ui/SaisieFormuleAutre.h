#pragma once

// "Mise à jour de la formule de calcul" of the other parameters of a
// regulatory point: the user picks one physical point of the work and its
// type ("Valider", OK), removes the formula ("Effacer", Yes) or cancels. The
// card builds the reference from the row picked; these windows write
// nothing. Without administrator mode "Valider" and "Effacer" are disabled.
// The plant's picker lists the points with other parameters ("A"); the
// collection system's, those with other or general parameters ("A", "G").

#include "entry/core/FormulaPoints.h"

#include <QDialog>

#include <optional>

class QPushButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class TFicheSaisieFormuleAutre : public QDialog {
    Q_OBJECT
public:
    // The result of "Effacer".
    static constexpr int Yes = 2;

    // `aStep` the plant, `PMO_LOC_GLOBALE` the regulatory point's
    // localisation.
    TFicheSaisieFormuleAutre(QWidget* aOwner, const QString& aStep, const QString& PMO_LOC_GLOBALE);
    ~TFicheSaisieFormuleAutre() override;

    TEnhancedDBGrid* PointPhysique;
    db::MemoryDataset* RequetePointPhysique; // CODE_PTM, PMO_CODE, PMO_LIBELLE, TYPE_PARAM, LIBELLE
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;
    QPushButton* BoutonEffacer;

    // CODE_PTM and TYPE_PARAM of the current row, nothing without one.
    std::optional<QPair<int, QChar>> currentRow() const;

protected:
    // The rows already read; `firstTitle` the caption of the code column.
    TFicheSaisieFormuleAutre(QWidget* aOwner, const QList<entry::FormulaPointRow>& rows, const QString& firstTitle);
};

class TFicheSaisieFormuleAutreRes : public TFicheSaisieFormuleAutre {
    Q_OBJECT
public:
    // `aRes` the collection system (SY_SANDRE).
    TFicheSaisieFormuleAutreRes(QWidget* aOwner, const QString& aRes, const QString& PMO_LOC_GLOBALE);
};

} // namespace quendal
