/*
 * Builds the collection-system dialog by passing the base dialog a copy of the cell's input whose
 * kind is set to Network.
 */
#include "entry/ui/DetailsSaisieASRes.h"

namespace quendal {

namespace {

entry::MetadataInput ofNetwork(entry::MetadataInput input)
{
    input.kind = entry::GridKind::Network;
    return input;
}

} // namespace

TFicheDetailsSaisieASRes::TFicheDetailsSaisieASRes(QWidget* aOwner, entry::MetadataInput input)
    : TFicheDetailsSaisieAS(aOwner, ofNetwork(std::move(input)))
{
}

} // namespace quendal
