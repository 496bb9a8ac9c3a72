#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hid.hpp"

namespace clikora {
class HexText;
}

// The readings the catalog's matching rests on: hexadecimal texts and the
// device's transport.
namespace clikora::catalog {

// Every "0x" (lower-case x) removed, the rest read whole as a signed 64-bit number
// in base 16 with an optional sign; none for anything else (empty text, blanks, a
// capital X, other characters, a value out of range).
std::optional<std::int64_t> hexValue(const std::optional<std::string>& text);
// The same reading of a catalog field, made when the field was set.
std::optional<std::int64_t> hexValue(const std::optional<HexText>& text);

// A transaction id byte: every "0x" removed, then one or more hexadecimal digits
// with an optional sign, at most 0xFF; a minus sign is accepted only for zero.
std::optional<std::uint8_t> transactionIDValue(const std::optional<std::string>& text);

// Whether the device's "Transport" fits a catalog bus: "usb" needs the transport
// "usb"; "bluetooth" a transport containing "bluetooth" or "ble"; both compared
// without letter case. Any other bus, or no transport text, fails.
// The transport is read in lower case beforehand (HIDMatchProperties).
bool matchesBus(std::string_view bus, const std::optional<std::string>& lowerCaseTransport);

// ASCII lower case; the catalog's texts and transports compare this way.
std::string lowercased(std::string_view text);

}  // namespace clikora::catalog
