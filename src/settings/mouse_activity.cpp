/*
 * Gives raw values, titles and icon names for the activity enums, maps a press to a button kind,
 * and keeps the debounce activity counters and log. record() is the single entry point for an
 * event: it bumps one total and one per-button counter with saturation, puts a new log entry with
 * a random id at the front, trims the log to maxLogEntries and then stamps lastUpdated. The JSON
 * coders write and read every field by name; on decoding, only gapMs and lastUpdated may be
 * missing.
 */
#include "settings/mouse_activity.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/clock.hpp"

namespace clikora {
namespace {

// toString, title and fromRawValue use the enumerator's integer value as the index, so the order
// of these arrays must match the declaration order of the enums.
constexpr std::array<std::string_view, 4> kButtonRawValues = {"left", "right", "middle", "side"};
constexpr std::array<std::string_view, 4> kButtonTitles = {"Left", "Right", "Middle", "Side"};
constexpr std::array<std::string_view, 2> kKindRawValues = {"protectedClick",
                                                            "preventedDoubleClick"};

// Linear search in which the matching index becomes the enumerator: "middle" sits at index 2 and
// gives MouseActivityButton::middle.
template <typename E, std::size_t N>
std::optional<E> fromRawValue(const std::array<std::string_view, N>& rawValues,
                              std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i)
    if (rawValues[i] == raw) return static_cast<E>(i);
  return std::nullopt;
}

// Stored counters come from outside; one at the limit stays there instead of overflowing.
void increment(std::int64_t& counter) {
  if (counter < std::numeric_limits<std::int64_t>::max()) ++counter;
}

}  // namespace

std::string_view toString(MouseActivityButton button) {
  return kButtonRawValues[static_cast<std::size_t>(button)];
}
std::string_view toString(MouseActivityKind kind) {
  return kKindRawValues[static_cast<std::size_t>(kind)];
}
std::optional<MouseActivityButton> mouseActivityButtonFromString(std::string_view raw) {
  return fromRawValue<MouseActivityButton>(kButtonRawValues, raw);
}
std::optional<MouseActivityKind> mouseActivityKindFromString(std::string_view raw) {
  return fromRawValue<MouseActivityKind>(kKindRawValues, raw);
}
std::string_view title(MouseActivityButton button) {
  return kButtonTitles[static_cast<std::size_t>(button)];
}
std::string_view title(MouseActivityKind kind) {
  // Any kind other than protectedClick gets the second text, which with two kinds means
  // preventedDoubleClick.
  return kind == MouseActivityKind::protectedClick ? "Protected click" : "Prevented repeat";
}
std::string_view iconName(MouseActivityKind kind) {
  return kind == MouseActivityKind::protectedClick ? "cursorarrow.click" : "shield.fill";
}

std::optional<MouseActivityButton> resolveMouseActivityButton(std::uint32_t eventType,
                                                              std::int64_t buttonNumber) {
  // Only the three press event types resolve; any other event type gives none.
  switch (eventType) {
    case platform::event_type::leftMouseDown:
      return MouseActivityButton::left;
    case platform::event_type::rightMouseDown:
      return MouseActivityButton::right;
    case platform::event_type::otherMouseDown:
      // Number 2 is middle; any other number, such as 0, 3 or 4, counts as side.
      return buttonNumber == 2 ? MouseActivityButton::middle : MouseActivityButton::side;
    default:
      return std::nullopt;
  }
}

std::optional<MouseActivityButton> resolveMouseActivityButton(const TargetButton& button) {
  // An absent number (-1) is never 2, so another button without one counts as side.
  return resolveMouseActivityButton(button.eventType(), button.buttonNumber.value_or(-1));
}

// The visit picks the total and the kind from the alternative held. The button, the gap and the
// debounce time are copied alike for both, because the two share those field names; a prevented
// double click's gap always becomes a present gapMs.
void MouseActivityStats::record(const MouseActivityEvent& event, Date now) {
  MouseActivityLogEntry entry;
  entry.id = Uuid::random();
  entry.date = now;
  std::visit(
      [&](const auto& reported) {
        using Reported = std::decay_t<decltype(reported)>;
        if constexpr (std::is_same_v<Reported, MouseActivityEvent::ProtectedClick>) {
          increment(protectedClicks);
          entry.kind = MouseActivityKind::protectedClick;
        } else {
          increment(preventedDoubleClicks);
          entry.kind = MouseActivityKind::preventedDoubleClick;
        }
        recordButton(reported.button);
        entry.button = reported.button;
        entry.gapMs = reported.gapMs;
        entry.debounceTimeMs = reported.debounceTimeMs;
      },
      event.value);
  // The log and the timestamp use the same now, so lastUpdated equals the new entry's date.
  appendLog(std::move(entry));
  lastUpdated = now;
}

// The clock is read once, so the entry's date and lastUpdated agree.
void MouseActivityStats::record(const MouseActivityEvent& event, const Clock& clock) {
  record(event, clock.now());
}

void MouseActivityStats::recordButton(MouseActivityButton button) {
  // Exactly one per-button counter changes for each of the four enumerators; any other value
  // changes none.
  switch (button) {
    case MouseActivityButton::left:
      increment(leftClicks);
      break;
    case MouseActivityButton::right:
      increment(rightClicks);
      break;
    case MouseActivityButton::middle:
      increment(middleClicks);
      break;
    case MouseActivityButton::side:
      increment(sideClicks);
      break;
  }
}

// With 60 stored entries, kept is 59, so the result is the new entry plus the 59 newest old ones,
// and the oldest is dropped; with 100 stored, everything after the first 59 goes. maxLogEntries
// must stay above zero, or the subtraction wraps.
void MouseActivityStats::appendLog(MouseActivityLogEntry entry) {
  // The new entry goes first, followed by as many of the newest old entries as fit;
  // a longer stored log shrinks to the limit here without shifting all of it.
  const std::size_t kept = std::min(logs.size(), maxLogEntries - 1);
  std::vector<MouseActivityLogEntry> updated;
  updated.reserve(kept + 1);
  updated.push_back(std::move(entry));
  updated.insert(updated.end(), std::make_move_iterator(logs.begin()),
                 std::make_move_iterator(logs.begin() + static_cast<std::ptrdiff_t>(kept)));
  // The old vector is replaced whole, so the entries past kept are discarded with it.
  logs = std::move(updated);
}

}  // namespace clikora

namespace clikora::json {

// The keys written here must match the ones decode reads.
Value Coder<MouseActivityLogEntry>::encode(const MouseActivityLogEntry& entry) {
  return ObjectWriter()
      .field("id", entry.id)
      .field("date", entry.date)
      .field("button", entry.button)
      .field("kind", entry.kind)
      .field("gapMs", entry.gapMs)
      .field("debounceTimeMs", entry.debounceTimeMs)
      .take();
}

MouseActivityLogEntry Coder<MouseActivityLogEntry>::decode(const Value& value) {
  const ObjectReader reader(value);
  MouseActivityLogEntry entry;
  entry.id = reader.required<Uuid>("id");
  entry.date = reader.required<Date>("date");
  entry.button = reader.required<MouseActivityButton>("button");
  entry.kind = reader.required<MouseActivityKind>("kind");
  // gapMs is the only optional field of an entry; each other field must be present.
  entry.gapMs = reader.optional<std::int64_t>("gapMs");
  entry.debounceTimeMs = reader.required<std::int64_t>("debounceTimeMs");
  return entry;
}

Value Coder<MouseActivityStats>::encode(const MouseActivityStats& stats) {
  return ObjectWriter()
      .field("protectedClicks", stats.protectedClicks)
      .field("preventedDoubleClicks", stats.preventedDoubleClicks)
      .field("leftClicks", stats.leftClicks)
      .field("rightClicks", stats.rightClicks)
      .field("middleClicks", stats.middleClicks)
      .field("sideClicks", stats.sideClicks)
      .field("logs", stats.logs)
      .field("lastUpdated", stats.lastUpdated)
      .take();
}

MouseActivityStats Coder<MouseActivityStats>::decode(const Value& value) {
  const ObjectReader reader(value);
  MouseActivityStats stats;
  // Counters are taken as stored, even at the int64 limit, where increment then holds them.
  stats.protectedClicks = reader.required<std::int64_t>("protectedClicks");
  stats.preventedDoubleClicks = reader.required<std::int64_t>("preventedDoubleClicks");
  stats.leftClicks = reader.required<std::int64_t>("leftClicks");
  stats.rightClicks = reader.required<std::int64_t>("rightClicks");
  stats.middleClicks = reader.required<std::int64_t>("middleClicks");
  stats.sideClicks = reader.required<std::int64_t>("sideClicks");
  stats.logs = reader.requiredArray<MouseActivityLogEntry>("logs");
  // Optional because it stays none until the first recorded event.
  stats.lastUpdated = reader.optional<Date>("lastUpdated");
  return stats;
}

}  // namespace clikora::json
