#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clikora::platform {

// Event type numbers, as the session's event stream numbers them.
namespace event_type {
inline constexpr std::uint32_t null = 0;
inline constexpr std::uint32_t leftMouseDown = 1;
inline constexpr std::uint32_t leftMouseUp = 2;
inline constexpr std::uint32_t rightMouseDown = 3;
inline constexpr std::uint32_t rightMouseUp = 4;
inline constexpr std::uint32_t mouseMoved = 5;
inline constexpr std::uint32_t leftMouseDragged = 6;
inline constexpr std::uint32_t rightMouseDragged = 7;
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t keyUp = 11;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t scrollWheel = 22;
inline constexpr std::uint32_t otherMouseDown = 25;
inline constexpr std::uint32_t otherMouseUp = 26;
inline constexpr std::uint32_t otherMouseDragged = 27;
inline constexpr std::uint32_t gesture = 29;
// Notices handed to a tap's own callback when the system has turned the tap off.
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFEu;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFFu;
}  // namespace event_type

// Event field numbers.
namespace event_field {
inline constexpr std::uint32_t mouseButtonNumber = 3;
inline constexpr std::uint32_t mouseEventDeltaX = 4;  // relative motion, points
inline constexpr std::uint32_t mouseEventDeltaY = 5;
inline constexpr std::uint32_t keyboardKeycode = 9;
inline constexpr std::uint32_t scrollWheelDeltaAxis1 = 11;  // vertical lines
inline constexpr std::uint32_t scrollWheelDeltaAxis2 = 12;  // horizontal lines
inline constexpr std::uint32_t targetUnixProcessID = 40;
inline constexpr std::uint32_t sourceUserData = 42;
inline constexpr std::uint32_t scrollWheelIsContinuous = 88;
inline constexpr std::uint32_t scrollWheelFixedPtDeltaAxis1 = 93;
inline constexpr std::uint32_t scrollWheelFixedPtDeltaAxis2 = 94;
inline constexpr std::uint32_t scrollWheelPointDeltaAxis1 = 96;
inline constexpr std::uint32_t scrollWheelPointDeltaAxis2 = 97;
inline constexpr std::uint32_t scrollWheelScrollPhase = 99;
inline constexpr std::uint32_t scrollWheelScrollCount = 100;
inline constexpr std::uint32_t gestureHIDType = 110;
inline constexpr std::uint32_t gestureZoomValue = 113;
inline constexpr std::uint32_t scrollWheelMomentumPhase = 123;
inline constexpr std::uint32_t gesturePhase = 132;
}  // namespace event_field

using EventFlags = std::uint64_t;
// Bit n selects event type n; types of 64 or more cannot be selected.
using EventMask = std::uint64_t;

// Modifier bits of an event's flags and of the session's modifier state.
namespace event_flag {
inline constexpr EventFlags alphaShift = 0x10000;  // caps lock
inline constexpr EventFlags shift = 0x20000;
inline constexpr EventFlags control = 0x40000;
inline constexpr EventFlags alternate = 0x80000;  // option
inline constexpr EventFlags command = 0x100000;
inline constexpr EventFlags numericPad = 0x200000;
inline constexpr EventFlags secondaryFn = 0x800000;
}  // namespace event_flag

constexpr EventMask maskBit(std::uint32_t type) {
  return type < 64 ? (EventMask{1} << type) : EventMask{0};
}
constexpr bool maskContains(EventMask mask, std::uint32_t type) {
  return (mask & maskBit(type)) != 0;
}

// A position in global display coordinates: points from the top-left corner of
// the primary display, y downward.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// One input event: its type, modifier flags, location and numbered fields. A field
// holds an integer or a double and reads back as either (a double read as an
// integer is truncated toward zero, saturated, NaN giving 0); a field never set
// reads as 0. Events are values: copying one never shares state with the original.
//
// location() is (0,0) where the system reports no pointer position (see
// EventSupport::pointerLocation). The flags of an event that is posted are advisory
// where the keyboard owns the modifier state (EventSupport::postedFlags false): the
// applications see the modifiers the keyboard holds, whatever the event says.
class Event {
 public:
  Event() = default;
  explicit Event(std::uint32_t type) : type_(type) {}

  [[nodiscard]] std::uint32_t type() const { return type_; }
  void setType(std::uint32_t type) { type_ = type; }
  [[nodiscard]] EventFlags flags() const { return flags_; }
  void setFlags(EventFlags flags) { flags_ = flags; }
  [[nodiscard]] Point location() const { return location_; }
  void setLocation(Point location) { location_ = location; }

  [[nodiscard]] std::int64_t integerField(std::uint32_t field) const {
    const Field* found = find(field);
    if (found == nullptr) return 0;
    return found->isDouble ? toInteger(found->real) : found->integer;
  }
  [[nodiscard]] double doubleField(std::uint32_t field) const {
    const Field* found = find(field);
    if (found == nullptr) return 0;
    return found->isDouble ? found->real : static_cast<double>(found->integer);
  }
  void setIntegerField(std::uint32_t field, std::int64_t value) {
    Field& slot = slotFor(field);
    slot.isDouble = false;
    slot.integer = value;
    slot.real = 0;
  }
  void setDoubleField(std::uint32_t field, double value) {
    Field& slot = slotFor(field);
    slot.isDouble = true;
    slot.integer = 0;
    slot.real = value;
  }

  // The event-source user data (field 42), which a program may use to mark the
  // events it posts.
  [[nodiscard]] std::int64_t sourceUserData() const {
    return integerField(event_field::sourceUserData);
  }
  void setSourceUserData(std::int64_t value) {
    setIntegerField(event_field::sourceUserData, value);
  }

  bool operator==(const Event&) const = default;

 private:
  struct Field {
    std::uint32_t number = 0;
    bool isDouble = false;
    std::int64_t integer = 0;
    double real = 0;
    bool operator==(const Field&) const = default;
  };

  static std::int64_t toInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double upperExclusive = 9223372036854775808.0;  // 2^63
    if (value >= upperExclusive) return std::numeric_limits<std::int64_t>::max();
    if (value <= -upperExclusive) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
  }
  // The fields, sorted by number, so that equal events compare equal whatever the
  // order in which their fields were written. An event carries a dozen or so; up
  // to kInlineFields are held in the event itself, so that copying an event (as
  // every posted event is copied) allocates nothing.
  class Fields {
   public:
    static constexpr std::size_t kInlineFields = 16;

    [[nodiscard]] const Field* begin() const {
      return spilled_.empty() ? inline_.data() : spilled_.data();
    }
    [[nodiscard]] const Field* end() const { return begin() + size_; }
    Field* begin() { return spilled_.empty() ? inline_.data() : spilled_.data(); }
    Field* end() { return begin() + size_; }

    Field& insert(const Field* position, Field field) {
      const auto index = static_cast<std::size_t>(position - begin());
      ++size_;
      if (spilled_.empty() && size_ <= kInlineFields) {
        std::move_backward(inline_.begin() + static_cast<std::ptrdiff_t>(index),
                           inline_.begin() + static_cast<std::ptrdiff_t>(size_ - 1),
                           inline_.begin() + static_cast<std::ptrdiff_t>(size_));
        inline_[index] = field;
        return inline_[index];
      }
      if (spilled_.empty()) spilled_.assign(inline_.begin(), inline_.end());
      return *spilled_.insert(spilled_.begin() + static_cast<std::ptrdiff_t>(index), field);
    }

    bool operator==(const Fields& other) const {
      return std::equal(begin(), end(), other.begin(), other.end());
    }

   private:
    std::array<Field, kInlineFields> inline_{};
    std::size_t size_ = 0;
    std::vector<Field> spilled_;  // every field, once there are more than fit inline
  };

  [[nodiscard]] const Field* find(std::uint32_t number) const {
    for (const Field& field : fields_) {
      if (field.number == number) return &field;
    }
    return nullptr;
  }
  Field& slotFor(std::uint32_t number) {
    Field* position = std::lower_bound(
        fields_.begin(), fields_.end(), number,
        [](const Field& field, std::uint32_t wanted) { return field.number < wanted; });
    if (position != fields_.end() && position->number == number) return *position;
    return fields_.insert(position, Field{number, false, 0, 0});
  }

  std::uint32_t type_ = event_type::null;
  EventFlags flags_ = 0;
  Point location_;
  Fields fields_;
};

// Where a tap sits in the event stream: where hardware events enter it, where
// they enter the login session, or where they have been annotated for delivery to
// an application. Events pass the taps in that order.
enum class EventTapLocation { hid = 0, session = 1, annotatedSession = 2 };
// Whether a new tap goes before or after the taps already at its location.
enum class EventTapPlacement { headInsert = 0, tailAppend = 1 };
// An active tap may pass, drop or replace events; a listen-only tap only sees them.
enum class EventTapOptions { active = 0, listenOnly = 1 };

struct EventTapSpec {
  EventTapLocation location = EventTapLocation::hid;
  EventTapPlacement placement = EventTapPlacement::headInsert;
  EventTapOptions options = EventTapOptions::active;
  EventMask mask = 0;
  bool operator==(const EventTapSpec&) const = default;
};

// What a tap callback does with the event it was handed: let it pass unchanged,
// swallow it, or put another event in its place.
class TapDecision {
 public:
  enum class Kind { pass, swallow, replace };

  static TapDecision pass() { return TapDecision(Kind::pass); }
  static TapDecision swallow() { return TapDecision(Kind::swallow); }
  static TapDecision replace(Event event) {
    TapDecision decision(Kind::replace);
    decision.replacement_ = std::move(event);
    return decision;
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  // The replacing event; set only for `replace`.
  [[nodiscard]] const std::optional<Event>& replacement() const { return replacement_; }
  std::optional<Event>& replacement() { return replacement_; }

 private:
  explicit TapDecision(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<Event> replacement_;
};

// Handed to a tap callback: posts an event into the stream right after the tap,
// so that it reaches the taps behind it and the applications before the event
// the callback is handling.
class TapProxy {
 public:
  virtual ~TapProxy() = default;
  virtual void post(Event event) = 0;
};

// The callback of a tap, run on the thread whose loop the tap is attached to.
// The event is the one in the stream (or a tap-disabled notice of that type).
using EventTapCallback = std::function<TapDecision(TapProxy& proxy, const Event& event)>;

// An installed event tap. It sees nothing until it is attached to the run loop and
// enabled. Destroying it removes it from the stream for good.
class EventTap {
 public:
  virtual ~EventTap() = default;
  // Connects the tap's callback to the calling thread's loop (the main loop);
  // false when it cannot be connected.
  virtual bool attachToRunLoop() = 0;
  virtual void detachFromRunLoop() = 0;
  virtual void setEnabled(bool enabled) = 0;
  [[nodiscard]] virtual bool isEnabled() const = 0;
};

// What an event system can do. A feature it lacks degrades as each field says;
// nothing fails outright.
struct EventSupport {
  // postToProcess() reaches that one process; otherwise it goes to every application.
  bool processTargets = true;
  // Gesture events (zoom) are posted as gestures; otherwise they are translated.
  bool gestures = true;
  // combinedSessionFlags() and the flags of tapped events are the keyboard's state;
  // otherwise they are 0.
  bool modifierState = true;
  // Taps see keyboard events and key events can be posted as such.
  bool keyboardEvents = true;
  // The flags of a posted event are applied as its modifiers.
  bool postedFlags = true;
  // Events carry the pointer's position in location().
  bool pointerLocation = true;
  bool operator==(const EventSupport&) const = default;
};

// The session's event services: taps, event creation and copies, posting, and the
// live modifier state. Creation, copying and posting may be called from any
// thread; taps are created and removed on the main thread.
class EventSystem {
 public:
  virtual ~EventSystem() = default;

  // What this system can do; constant for its life.
  [[nodiscard]] virtual EventSupport support() const = 0;

  // A tap with the given spec whose callback handles the events its mask selects;
  // none when the tap cannot be made (usually for want of permission).
  virtual std::unique_ptr<EventTap> createTap(const EventTapSpec& spec,
                                              EventTapCallback callback) = 0;

  // A new event of type null with no fields, from no event source; none on failure.
  virtual std::optional<Event> createEvent() = 0;
  // A full copy of `event`; none on failure.
  virtual std::optional<Event> copyEvent(const Event& event) = 0;
  // A key-down or key-up event for a virtual key code, from no event source.
  virtual std::optional<Event> createKeyboardEvent(std::uint16_t virtualKey, bool keyDown) = 0;

  // Posts an event into the stream at a tap location; it passes the taps from there on.
  virtual void post(EventTapLocation location, Event event) = 0;
  // Posts an event straight to one process.
  virtual void postToProcess(std::int32_t processID, Event event) = 0;

  // The modifier flags held right now across the login session (keyboard state,
  // not the flags of any one event).
  [[nodiscard]] virtual EventFlags combinedSessionFlags() const = 0;
};

// Names the application in front, as its bundle identifier; none when no
// application is in front or it has no identifier.
class FrontmostApplication {
 public:
  virtual ~FrontmostApplication() = default;
  [[nodiscard]] virtual std::optional<std::string> bundleIdentifier() const = 0;
};

}  // namespace clikora::platform
