#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace clikora {

// Converts a floating-point setting to an integer type without undefined
// behaviour: the value is truncated toward zero, values beyond the type's range
// give its nearest limit (infinities included), and NaN gives 0. Stored custom
// speeds and sensitivities are kept unclamped, so every conversion of them to an
// integer goes through here.
template <std::integral T>
requires(!std::same_as<T, bool>) constexpr T saturatingCast(double value) {
  if (value != value) return T{0};  // NaN
  constexpr double lower = static_cast<double>(std::numeric_limits<T>::min());
  // One past the maximum is a power of two and therefore exact as a double.
  constexpr double upperExclusive =
      static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (value <= lower) return std::numeric_limits<T>::min();
  if (value >= upperExclusive) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace clikora
