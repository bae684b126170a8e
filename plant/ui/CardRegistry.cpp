/*
 * Defines the card page base and the single registry, built on first call.
 */
#include "plant/ui/CardRegistry.h"

namespace quendal {

CardPage::CardPage(TFicheStation& card, QWidget* parent) : QWidget(parent), m_card(card) {}

CardWindowRegistry& cardWindows()
{
    static CardWindowRegistry registry;
    return registry;
}

} // namespace quendal
