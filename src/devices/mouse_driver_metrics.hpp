#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "devices/mouse_lighting.hpp"

namespace clikora {

// The set of metrics a caller asks a driver to read: a set of bits over one byte.
// Unknown bits are kept as they are; bit 0x80 has no member.
struct MouseDriverMetricFields {
  std::uint8_t rawValue = 0;

  constexpr MouseDriverMetricFields() = default;
  constexpr explicit MouseDriverMetricFields(std::uint8_t raw) : rawValue(raw) {}
  constexpr MouseDriverMetricFields(std::initializer_list<MouseDriverMetricFields> members) {
    for (const auto member : members)
      rawValue = static_cast<std::uint8_t>(rawValue | member.rawValue);
  }

  static const MouseDriverMetricFields connection;    // isConnected
  static const MouseDriverMetricFields battery;       // batteryPercent
  static const MouseDriverMetricFields dpi;           // dpi
  static const MouseDriverMetricFields pollingRate;   // pollingRateHz
  static const MouseDriverMetricFields name;          // deviceName
  static const MouseDriverMetricFields capabilities;  // dpiOptions and the polling-rate choices
  static const MouseDriverMetricFields lighting;      // lightingZones
  static const MouseDriverMetricFields all;           // the seven above

  [[nodiscard]] constexpr bool isEmpty() const { return rawValue == 0; }
  // True when every bit of `other` is in this set (an empty `other` is always contained).
  [[nodiscard]] constexpr bool contains(MouseDriverMetricFields other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  [[nodiscard]] constexpr bool isSubset(MouseDriverMetricFields other) const {
    return other.contains(*this);
  }
  [[nodiscard]] constexpr bool isSuperset(MouseDriverMetricFields other) const {
    return contains(other);
  }
  [[nodiscard]] constexpr MouseDriverMetricFields unionWith(MouseDriverMetricFields other) const {
    return MouseDriverMetricFields(static_cast<std::uint8_t>(rawValue | other.rawValue));
  }
  [[nodiscard]] constexpr MouseDriverMetricFields intersection(
      MouseDriverMetricFields other) const {
    return MouseDriverMetricFields(static_cast<std::uint8_t>(rawValue & other.rawValue));
  }
  [[nodiscard]] constexpr MouseDriverMetricFields symmetricDifference(
      MouseDriverMetricFields other) const {
    return MouseDriverMetricFields(static_cast<std::uint8_t>(rawValue ^ other.rawValue));
  }
  [[nodiscard]] constexpr MouseDriverMetricFields subtracting(MouseDriverMetricFields other) const {
    return MouseDriverMetricFields(static_cast<std::uint8_t>(rawValue & ~other.rawValue));
  }
  constexpr void insert(MouseDriverMetricFields other) { *this = unionWith(other); }
  constexpr void remove(MouseDriverMetricFields other) { *this = subtracting(other); }
  constexpr void update(MouseDriverMetricFields other) { insert(other); }

  constexpr bool operator==(const MouseDriverMetricFields&) const = default;
};

inline constexpr MouseDriverMetricFields MouseDriverMetricFields::connection{0x01};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::battery{0x02};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::dpi{0x04};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::pollingRate{0x08};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::name{0x10};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::capabilities{0x20};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::lighting{0x40};
inline constexpr MouseDriverMetricFields MouseDriverMetricFields::all{0x7F};

constexpr MouseDriverMetricFields operator|(MouseDriverMetricFields a, MouseDriverMetricFields b) {
  return a.unionWith(b);
}
constexpr MouseDriverMetricFields operator&(MouseDriverMetricFields a, MouseDriverMetricFields b) {
  return a.intersection(b);
}
constexpr MouseDriverMetricFields operator^(MouseDriverMetricFields a, MouseDriverMetricFields b) {
  return a.symmetricDifference(b);
}
constexpr MouseDriverMetricFields operator-(MouseDriverMetricFields a, MouseDriverMetricFields b) {
  return a.subtracting(b);
}

// What one metric read returns. An absent field was not read this time or is
// undetermined (never zero or empty); a present empty list was read and is empty.
struct MouseDriverMetrics {
  std::optional<bool> isConnected;
  std::optional<std::int64_t> batteryPercent;
  std::optional<std::int64_t> dpi;
  std::optional<std::int64_t> pollingRateHz;
  std::optional<std::string> deviceName;
  std::optional<std::vector<std::int64_t>> dpiOptions;
  std::optional<std::vector<MouseLightingZone>> lightingZones;
  bool operator==(const MouseDriverMetrics&) const = default;
};

}  // namespace clikora
