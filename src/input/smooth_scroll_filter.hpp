#pragma once

#include <array>

namespace clikora {

// A value per scroll axis: y (vertical, axis 1) and x (horizontal, axis 2).
struct ScrollAxes {
  double y = 0;
  double x = 0;
  bool operator==(const ScrollAxes&) const = default;
};

// Smooths the per-frame step of each axis: an exponential smoothing with factor
// 0.23 that answers one frame late, so the first frame after a reset gives 0.
// Not thread-safe; the engine uses it under its state lock.
class SmoothScrollFilter {
 public:
  static constexpr double kFactor = 0.23;

  // Takes this frame's steps and returns the smoothed steps.
  ScrollAxes fill(ScrollAxes steps);
  // The current output of each axis.
  [[nodiscard]] ScrollAxes value() const;
  void reset();

  // One axis: the window's first point is the output, its second the state.
  using Window = std::array<double, 2>;
  [[nodiscard]] static Window polish(const Window& window, double next);

 private:
  Window curveWindowY_{0, 0};
  Window curveWindowX_{0, 0};
};

}  // namespace clikora
