/*
 * Builds the Horizontal Scroll card's content from a context derived from the root view.
 */
#include "ui/features/feature_card_slots.hpp"
#include "ui/features/feature_cards.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeHorizontalScrollCardContent(ContentView& root) {
  return makeHorizontalScrollCard(featureCardContext(root));
}

}  // namespace clikora::ui
