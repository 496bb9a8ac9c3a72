/*
 * Reads both wheel deltas of an event: the constructor calls axisData for axis 1, then axis 2, and
 * each axis takes the first nonzero of point, fixed-point and line deltas.
 */
#include "input/smooth_scroll_input.hpp"

#include <cstdint>

namespace clikora {

namespace field = platform::event_field;

SmoothScrollInput::SmoothScrollInput(const platform::Event& event)
    : y(axisData(event, 1)), x(axisData(event, 2)) {}

SmoothScrollAxisData SmoothScrollInput::axisData(const platform::Event& event, int axis) {
  const bool vertical = axis == 1;
  const std::int64_t lines =
      event.integerField(vertical ? field::scrollWheelDeltaAxis1 : field::scrollWheelDeltaAxis2);
  const double points = event.doubleField(vertical ? field::scrollWheelPointDeltaAxis1
                                                   : field::scrollWheelPointDeltaAxis2);
  const double fixedPoint = event.doubleField(vertical ? field::scrollWheelFixedPtDeltaAxis1
                                                       : field::scrollWheelFixedPtDeltaAxis2);
  if (points != 0) return {true, points};
  if (fixedPoint != 0) return {true, fixedPoint};
  if (lines != 0) return {true, static_cast<double>(lines)};
  return {};
}

}  // namespace clikora
