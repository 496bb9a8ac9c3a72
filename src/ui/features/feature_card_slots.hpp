#pragma once

#include "ui/features/feature_card.hpp"

namespace clikora::ui {

class ContentView;

// What the Features page's cards work with inside the main window: the root
// view's model and queue, its link opener and its "Click debounce" help alert.
// The root view must outlive the cards (it owns the page they sit on).
[[nodiscard]] FeatureCardContext featureCardContext(ContentView& root);

}  // namespace clikora::ui
