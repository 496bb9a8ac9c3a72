/*
 * Converts GATT UUIDs between 16-bit SIG numbers, 128-bit values and text, filters UUIDs against a
 * wanted list, and names manager states and statuses. A SIG number is stored as the base UUID with
 * bytes 2 and 3 replaced. isShort recognises exactly that layout, so toString can print such a
 * value back as four digits.
 */
#include "platform/bluetooth.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace clikora::platform::bluetooth {
namespace {

// The Bluetooth base UUID, 00000000-0000-1000-8000-00805F9B34FB; bytes 2 and 3
// carry a SIG number.
constexpr Uuid::Bytes baseUuid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                  0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

// Bytes 2 and 3 may hold anything, so each SIG number, 0000 included, counts as short.
bool isShort(const Uuid::Bytes& bytes) {
  return bytes[0] == 0 && bytes[1] == 0 &&
         std::equal(bytes.begin() + 4, bytes.end(), baseUuid.begin() + 4);
}

}  // namespace

// The number goes in most significant byte first: 0x180F gives bytes[2] = 0x18 and bytes[3] =
// 0x0F.
GattUuid GattUuid::fromShort(std::uint16_t number) {
  Uuid::Bytes bytes = baseUuid;
  bytes[2] = static_cast<std::uint8_t>(number >> 8);
  bytes[3] = static_cast<std::uint8_t>(number & 0xFF);
  return GattUuid(Uuid(bytes));
}

// The digit check comes first because from_chars stops at the first non-hex character. Four
// checked digits are at most 0xFFFF, which fits the uint16_t. Any other length goes to
// Uuid::parse.
std::optional<GattUuid> GattUuid::parse(std::string_view text) {
  if (text.size() == 4) {
    std::uint16_t number = 0;
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (!std::all_of(text.begin(), text.end(), isHex)) return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), number, 16);
    return fromShort(number);
  }
  if (const auto uuid = Uuid::parse(text)) return GattUuid(*uuid);
  return std::nullopt;
}

// In the 36-character form, characters 4 to 7 are the hex digits of bytes 2 and 3.
std::string GattUuid::toString() const {
  const std::string full = uuid_.toString();
  return isShort(uuid_.bytes()) ? full.substr(4, 4) : full;
}

bool isWanted(const std::vector<GattUuid>& wanted, const GattUuid& uuid) {
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), uuid) != wanted.end();
}

std::string_view toString(ManagerState state) {
  switch (state) {
    case ManagerState::unknown:
      return "unknown";
    case ManagerState::resetting:
      return "resetting";
    case ManagerState::unsupported:
      return "unsupported";
    case ManagerState::unauthorized:
      return "unauthorized";
    case ManagerState::poweredOff:
      return "poweredOff";
    case ManagerState::poweredOn:
      return "poweredOn";
  }
  // Reached only for a value outside the enumerators, because each named state returns inside the
  // switch.
  return "unknown";
}

std::string_view toString(Status status) {
  switch (status) {
    case Status::success:
      return "success";
    case Status::failed:
      return "failed";
    case Status::notConnected:
      return "notConnected";
    case Status::notPermitted:
      return "notPermitted";
    case Status::unsupported:
      return "unsupported";
    case Status::timeout:
      return "timeout";
  }
  // Same fallback for a status value outside the enumerators.
  return "failed";
}

}  // namespace clikora::platform::bluetooth
