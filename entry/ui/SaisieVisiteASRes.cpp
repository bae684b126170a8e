/*
 * Builds the collection-system variant of the monthly entry window: the network entry session is
 * opened before the base window is constructed over it, and a double-click opens the collection
 * system's metadata dialog.
 */
#include "entry/ui/SaisieVisiteASRes.h"

#include "entry/ui/DetailsSaisieASRes.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"

namespace quendal {

namespace {

std::unique_ptr<entry::EntrySession> networkSession(const QString& step, int annee,
                                                    entry::EntryComputations computations)
{
    // The wait cursor stays up while the session is opened and is restored when the function
    // returns.
    WaitCursor wait;
    return entry::EntrySession::network(dataConnection(), step, annee, entry::EntrySession::recalcSetting(),
                                        std::move(computations));
}

} // namespace

TFicheSaisieVisiteASRes::TFicheSaisieVisiteASRes(QWidget* aOwner, const QString& aStep, int _Annee,
                                                 entry::EntryComputations computations)
    : TFicheSaisieVisiteAS(aOwner, networkSession(aStep, _Annee, std::move(computations)))
{
}

std::unique_ptr<TFicheDetailsSaisieAS> TFicheSaisieVisiteASRes::metadataDialog(const entry::MetadataInput& input)
{
    return std::make_unique<TFicheDetailsSaisieASRes>(this, input);
}

} // namespace quendal
