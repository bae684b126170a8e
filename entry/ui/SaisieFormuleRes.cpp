/*
 * Builds the plant's formula editor over the collection system's labels: only the work given to
 * formulaLabels differs, while token editing, checks and the stored form stay those of
 * TFicheSaisieFormule.
 */
#include "entry/ui/SaisieFormuleRes.h"

#include "entry/core/FormulaPoints.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal {

TFicheSaisieFormuleRes::TFicheSaisieFormuleRes(QWidget* aOwner, const QString& aRes, const QString& aFormule,
                                               const QString& aType, const QString& PMO_LOC_GLOBALE)
    : TFicheSaisieFormule(aOwner,
                          entry::formulaLabels(dataConnection(), entry::FormulaWork::network(aRes),
                                               aType.isEmpty() ? QChar() : aType.at(0), PMO_LOC_GLOBALE),
                          aFormule)
{
}

} // namespace quendal
