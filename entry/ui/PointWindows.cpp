/*
 * Fills the card window registry with factories that each build a modal point window on the stack,
 * run it with exec and turn the outcome into a plain value for the caller. The editor factories
 * report whether the user accepted and whether a recomputation is needed. The kind picker and the
 * label prompt return an empty optional on cancel. registerPointWindows sets the kind picker, the
 * plant's physical point editor and the label prompt; registerPointCards sets the three other
 * point cards.
 */
#include "entry/ui/PointWindows.h"

#include "entry/ui/LibellePoint.h"
#include "entry/ui/PointMesurePhysique.h"
#include "entry/ui/PointMesurePhysiqueRes.h"
#include "entry/ui/PointMesureReglementaire.h"
#include "entry/ui/SelectionType.h"
#include "plant/ui/CardRegistry.h"
#include "toolkit/ui/EnhancedEdit.h"

namespace quendal {

void registerPointWindows()
{
    CardWindowRegistry& w = cardWindows();
    w.pointMesurePhysique = [](QWidget* owner, const QString& step, int codePtm) {
        TFichePointMesurePhysique editor(owner, step, codePtm);
        // DoCalcul is read before the lambda returns and destroys the editor, and only on accept,
        // so a cancelled editor never asks for a recomputation.
        const bool ok = editor.exec() == QDialog::Accepted;
        return PointEditorResult{ok, ok && editor.DoCalcul()};
    };
    w.selectionType = [](QWidget* owner, const QString& res) -> std::optional<int> {
        TFicheSelectionType dialog(owner, res);
        // The kinds whose editor the program has.
        const CardWindowRegistry& editors = cardWindows();
        // A kind is offered only if its factory is already set when the picker opens: index 0 is
        // set just above, indexes 1 to 3 by registerPointCards.
        dialog.SetItemOffered(0, bool(editors.pointMesurePhysique));
        dialog.SetItemOffered(1, bool(editors.pointMesureReglementaire));
        dialog.SetItemOffered(2, bool(editors.pointMesurePhysiqueRes));
        dialog.SetItemOffered(3, bool(editors.pointMesureReglementaireRes));
        // A cancel and an accept with no row chosen both give no kind.
        if (dialog.exec() != QDialog::Accepted || dialog.ItemIndex() < 0)
            return std::nullopt;
        return dialog.ItemIndex();
    };
    w.libellePoint = [](QWidget* owner, const QString& libelle) -> std::optional<QString> {
        TFicheLibellePoint prompt(owner, libelle);
        if (prompt.exec() != QDialog::Accepted)
            return std::nullopt;
        return prompt.Libelle->text();
    };
}

void registerPointCards()
{
    CardWindowRegistry& w = cardWindows();
    w.pointMesureReglementaire = [](QWidget* owner, const QString& step, int codePtm) {
        TFichePointMesureReglementaire card(owner, step, codePtm);
        const bool ok = card.exec() == QDialog::Accepted;
        return PointEditorResult{ok, ok && card.DoCalcul()};
    };
    w.pointMesurePhysiqueRes = [](QWidget* owner, const QString& step, int codePtm) {
        TFichePointMesurePhysiqueRes card(owner, step, codePtm);
        const bool ok = card.exec() == QDialog::Accepted;
        return PointEditorResult{ok, ok && card.DoCalcul()};
    };
    w.pointMesureReglementaireRes = [](QWidget* owner, const QString& step, int codePtm) {
        TFichePointMesureReglementaireRes card(owner, step, codePtm);
        const bool ok = card.exec() == QDialog::Accepted;
        return PointEditorResult{ok, ok && card.DoCalcul()};
    };
}

} // namespace quendal
