/*
 * Builds the context feature cards use from the root view; its help callback captures the root by
 * reference.
 */
#include "ui/features/feature_card_slots.hpp"

#include "ui/window/content_view.hpp"

namespace clikora::ui {

FeatureCardContext featureCardContext(ContentView& root) {
  return {root.models().appState, root.mainQueue(), root.urlOpener(),
          [&root] { root.showFixHelp(); }};
}

}  // namespace clikora::ui
