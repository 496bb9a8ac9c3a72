#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "platform/events.hpp"

namespace clikora {

// One mouse button recorded for click debounce: the raw event type of its press,
// an optional button number (absent matches any number) and its debounce time.
// Stored as {"typeRaw", "buttonNumber" (only when present), "debounceTimeMs"}.
struct TargetButton {
  std::uint32_t typeRaw = 0;
  std::optional<std::int64_t> buttonNumber;
  std::int64_t debounceTimeMs = 0;

  // The row identity: typeRaw, "-", and the number (-1 when absent), e.g. "25-3", "1--1".
  [[nodiscard]] std::string id() const;
  // The event type number of the press (platform::event_type); every value is kept as is.
  [[nodiscard]] std::uint32_t eventType() const { return typeRaw; }
  [[nodiscard]] std::string buttonName() const;
  [[nodiscard]] std::string iconName() const;
  // True when the press of `type` with `number` is this button's: same type, and
  // the same number unless this record names none.
  [[nodiscard]] bool matches(std::uint32_t type, std::int64_t number) const;

  bool operator==(const TargetButton&) const = default;
};

}  // namespace clikora

template <>
struct clikora::json::Coder<clikora::TargetButton> {
  static Value encode(const TargetButton& button);
  static TargetButton decode(const Value& value);
};
