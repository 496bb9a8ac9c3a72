/*
 * Builds the zoom card's content from the root view's feature card context.
 */
#include "ui/features/feature_card_slots.hpp"
#include "ui/features/feature_cards.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeZoomCardContent(ContentView& root) {
  return makeZoomCard(featureCardContext(root));
}

}  // namespace clikora::ui
