#pragma once

#include "platform/events.hpp"

namespace clikora {

// The usable delta of one wheel axis; `valid` when the event moves that axis.
struct SmoothScrollAxisData {
  bool valid = false;
  double usableValue = 0;
  bool operator==(const SmoothScrollAxisData&) const = default;
};

// The two wheel deltas of a scroll event, each taken from the most precise field
// that is set: the point delta, else the fixed-point delta, else the line delta.
struct SmoothScrollInput {
  SmoothScrollAxisData y;
  SmoothScrollAxisData x;

  explicit SmoothScrollInput(const platform::Event& event);

  // Axis 1 is vertical; any other number is horizontal.
  [[nodiscard]] static SmoothScrollAxisData axisData(const platform::Event& event, int axis);
};

}  // namespace clikora
