/*
 * Gives a recorded mouse button its row identity, display name and symbol name from its raw event
 * type and optional button number, and tests an incoming press against it. Names and symbols come
 * from a switch on the event type, with a fallback for any type not listed. The json Coder writes
 * and reads the record's three fields.
 */
#include "settings/target_button.hpp"

namespace clikora {

namespace event_type = platform::event_type;

std::string TargetButton::id() const {
  // An absent number is written as -1, so a record without a number gets a different id from any
  // record with a number other than -1.
  return std::to_string(typeRaw) + "-" + std::to_string(buttonNumber.value_or(-1));
}

std::string TargetButton::buttonName() const {
  switch (eventType()) {
    case event_type::leftMouseDown:
      return "Left";
    case event_type::rightMouseDown:
      return "Right";
    case event_type::scrollWheel:
      return "Scroll Wheel";
    case event_type::otherMouseDown:
      // Without a number the record stands for any other-button press, so no single button can be
      // named.
      if (!buttonNumber) return "Other/Side";
      if (*buttonNumber == 2) return "Middle (Wheel)";
      return "Side Button " + std::to_string(*buttonNumber);
    default:
      return "Unknown (" + std::to_string(typeRaw) + ")";
  }
}

std::string TargetButton::iconName() const {
  switch (eventType()) {
    case event_type::leftMouseDown:
      return "l.circle.fill";
    case event_type::rightMouseDown:
      return "r.circle.fill";
    case event_type::scrollWheel:
      return "arrow.up.and.down";
    case event_type::otherMouseDown:
      // Comparing the optional with 2 is false when the number is absent, so a numberless record
      // gets the generic plus symbol.
      return buttonNumber == 2 ? "m.circle.fill" : "plus.circle";
    default:
      return "questionmark.circle";
  }
}

bool TargetButton::matches(std::uint32_t type, std::int64_t number) const {
  // A record with no number accepts every number of its type: one with type t and no number
  // matches (t, 3) and (t, 7) alike.
  return type == typeRaw && (!buttonNumber || *buttonNumber == number);
}

}  // namespace clikora

namespace clikora::json {

Value Coder<TargetButton>::encode(const TargetButton& button) {
  return ObjectWriter()
      .field("typeRaw", button.typeRaw)
      .field("buttonNumber", button.buttonNumber)
      .field("debounceTimeMs", button.debounceTimeMs)
      .take();
}

TargetButton Coder<TargetButton>::decode(const Value& value) {
  const ObjectReader reader(value);
  TargetButton button;
  button.typeRaw = reader.required<std::uint32_t>("typeRaw");
  // Read as optional, so a stored record without "buttonNumber" decodes to a button that matches
  // any number.
  button.buttonNumber = reader.optional<std::int64_t>("buttonNumber");
  button.debounceTimeMs = reader.required<std::int64_t>("debounceTimeMs");
  return button;
}

}  // namespace clikora::json
