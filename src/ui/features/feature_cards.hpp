#pragma once

#include <vector>

#include "ui/features/click_debounce_card.hpp"
#include "ui/features/feature_card.hpp"

namespace clikora::ui {

// Zoom with Wheel: the shortcut, the zoom speed and, for "Custom", its sensitivity.
// Its switch stays operable without the permission.
[[nodiscard]] FeatureCard* makeZoomCard(const FeatureCardContext& context);
// Smooth Scroll: the scroll speed and the smoothness, each with a custom value.
[[nodiscard]] FeatureCard* makeSmoothScrollCard(const FeatureCardContext& context);
// Horizontal Scroll: the shortcut, the scroll speed and, for "Custom", its speed.
[[nodiscard]] FeatureCard* makeHorizontalScrollCard(const FeatureCardContext& context);
// Safari Navigation: the switch alone.
[[nodiscard]] FeatureCard* makeSafariNavigationCard(const FeatureCardContext& context);

// The five cards of the Features page in page order: Click debounce, Zoom with
// Wheel, Smooth Scroll, Horizontal Scroll, Safari Navigation.
[[nodiscard]] std::vector<FeatureCard*> makeFeatureCards(const FeatureCardContext& context);

}  // namespace clikora::ui
