#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.hpp"
#include "base/json.hpp"
#include "base/uuid.hpp"
#include "settings/target_button.hpp"

namespace clikora {

class Clock;

// The kind of button an activity event concerns; stored by raw value
// ("left", "right", "middle", "side").
enum class MouseActivityButton { left, right, middle, side };

// What click debounce did; stored by raw value ("protectedClick", "preventedDoubleClick").
enum class MouseActivityKind { protectedClick, preventedDoubleClick };

std::string_view toString(MouseActivityButton button);
std::string_view toString(MouseActivityKind kind);
std::optional<MouseActivityButton> mouseActivityButtonFromString(std::string_view raw);
std::optional<MouseActivityKind> mouseActivityKindFromString(std::string_view raw);
std::string_view title(MouseActivityButton button);  // "Left", "Right", "Middle", "Side"
std::string_view title(MouseActivityKind kind);      // "Protected click", "Prevented repeat"
std::string_view iconName(MouseActivityKind kind);   // "cursorarrow.click", "shield.fill"

// The button kind of a press: left and right presses map to themselves, another
// button's press to middle for number 2 and side otherwise; other types to none.
std::optional<MouseActivityButton> resolveMouseActivityButton(std::uint32_t eventType,
                                                              std::int64_t buttonNumber);
// The same for a recorded button; another button without a number counts as side.
std::optional<MouseActivityButton> resolveMouseActivityButton(const TargetButton& button);

// The interceptor's report of one debounce decision.
struct MouseActivityEvent {
  struct ProtectedClick {
    MouseActivityButton button;
    std::optional<std::int64_t> gapMs;  // none when no earlier press is known
    std::int64_t debounceTimeMs;
  };
  struct PreventedDoubleClick {
    MouseActivityButton button;
    std::int64_t gapMs;
    std::int64_t debounceTimeMs;
  };

  static MouseActivityEvent protectedClick(MouseActivityButton button,
                                           std::optional<std::int64_t> gapMs,
                                           std::int64_t debounceTimeMs) {
    return {ProtectedClick{button, gapMs, debounceTimeMs}};
  }
  static MouseActivityEvent preventedDoubleClick(MouseActivityButton button, std::int64_t gapMs,
                                                 std::int64_t debounceTimeMs) {
    return {PreventedDoubleClick{button, gapMs, debounceTimeMs}};
  }

  std::variant<ProtectedClick, PreventedDoubleClick> value;
};

// One logged activity event.
struct MouseActivityLogEntry {
  Uuid id;
  Date date;
  MouseActivityButton button = MouseActivityButton::left;
  MouseActivityKind kind = MouseActivityKind::protectedClick;
  std::optional<std::int64_t> gapMs;
  std::int64_t debounceTimeMs = 0;

  bool operator==(const MouseActivityLogEntry&) const = default;
};

// The activity counters and the newest-first log (at most 60 entries after each
// recorded event), stored as JSON under "mouseActivityStats".
struct MouseActivityStats {
  static constexpr std::size_t maxLogEntries = 60;

  std::int64_t protectedClicks = 0;
  std::int64_t preventedDoubleClicks = 0;
  std::int64_t leftClicks = 0;
  std::int64_t rightClicks = 0;
  std::int64_t middleClicks = 0;
  std::int64_t sideClicks = 0;
  std::vector<MouseActivityLogEntry> logs;
  std::optional<Date> lastUpdated;

  // Counts one event: one total, one per-button counter, a new log entry at the
  // front (older entries beyond 60 dropped) and `lastUpdated`, all at the instant `now`.
  void record(const MouseActivityEvent& event, Date now);
  // The same, reading the wall clock once.
  void record(const MouseActivityEvent& event, const Clock& clock);

  // True when both totals are 0; the per-button counters and the log are not consulted.
  [[nodiscard]] bool isEmpty() const { return protectedClicks == 0 && preventedDoubleClicks == 0; }

  bool operator==(const MouseActivityStats&) const = default;

 private:
  void recordButton(MouseActivityButton button);
  void appendLog(MouseActivityLogEntry entry);
};

}  // namespace clikora

template <>
struct clikora::json::EnumCoding<clikora::MouseActivityButton> {
  static std::string_view toRaw(MouseActivityButton value) { return toString(value); }
  static std::optional<MouseActivityButton> fromRaw(std::string_view raw) {
    return mouseActivityButtonFromString(raw);
  }
};
template <>
struct clikora::json::EnumCoding<clikora::MouseActivityKind> {
  static std::string_view toRaw(MouseActivityKind value) { return toString(value); }
  static std::optional<MouseActivityKind> fromRaw(std::string_view raw) {
    return mouseActivityKindFromString(raw);
  }
};
template <>
struct clikora::json::Coder<clikora::MouseActivityLogEntry> {
  static Value encode(const MouseActivityLogEntry& entry);
  static MouseActivityLogEntry decode(const Value& value);
};
template <>
struct clikora::json::Coder<clikora::MouseActivityStats> {
  static Value encode(const MouseActivityStats& stats);
  static MouseActivityStats decode(const Value& value);
};
