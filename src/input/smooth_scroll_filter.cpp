/*
 * Per-axis smoothing: fill runs each step through polish, whose returned first point is the
 * previous state, so the output lags one frame.
 */
#include "input/smooth_scroll_filter.hpp"

namespace clikora {

ScrollAxes SmoothScrollFilter::fill(ScrollAxes steps) {
  curveWindowY_ = polish(curveWindowY_, steps.y);
  curveWindowX_ = polish(curveWindowX_, steps.x);
  return value();
}

ScrollAxes SmoothScrollFilter::value() const {
  return {curveWindowY_[0], curveWindowX_[0]};
}

void SmoothScrollFilter::reset() {
  curveWindowY_ = {0, 0};
  curveWindowX_ = {0, 0};
}

// Example: window {0, 0} and next 10 give {0, 2.3}.
SmoothScrollFilter::Window SmoothScrollFilter::polish(const Window& window, double next) {
  const double last = window[1];
  return {last, last + kFactor * (next - last)};
}

}  // namespace clikora
