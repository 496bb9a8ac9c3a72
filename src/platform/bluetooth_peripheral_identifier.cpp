/*
 * Parses colon-separated Bluetooth addresses and packs an adapter address and a device address
 * into one version-8 UUID text. Either address failing to parse yields none.
 */
#include "platform/bluetooth_peripheral_identifier.hpp"

#include <algorithm>
#include <charconv>

#include "base/uuid.hpp"

namespace clikora::platform {

std::optional<BluetoothAddress> parseBluetoothAddress(std::string_view text) {
  // Six two-digit bytes plus five colons.
  constexpr std::size_t textLength = 17;  // "AA:BB:CC:DD:EE:FF"
  if (text.size() != textLength) return std::nullopt;
  BluetoothAddress address{};
  for (std::size_t index = 0; index < address.size(); ++index) {
    // Byte i starts at character 3i, and its separating colon sits just before it. For example,
    // byte 2 starts at 6 with its colon at 5.
    const std::size_t offset = index * 3;
    if (index > 0 && text[offset - 1] != ':') return std::nullopt;
    const char* first = text.data() + offset;
    const auto isHex = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    // The explicit check makes from_chars read exactly two digits and rejects a sign or a space.
    if (!isHex(first[0]) || !isHex(first[1])) return std::nullopt;
    std::from_chars(first, first + 2, address[index], 16);
  }
  return address;
}

std::optional<std::string> bluetoothPeripheralIdentifier(std::string_view adapterAddress,
                                                         std::string_view deviceAddress) {
  const auto adapter = parseBluetoothAddress(adapterAddress);
  const auto device = parseBluetoothAddress(deviceAddress);
  if (!adapter || !device) return std::nullopt;
  // Bytes 0 to 5 hold the adapter, bytes 7 and 9 stay zero, and bytes 10 to 15 hold the device.
  Uuid::Bytes bytes{};
  std::copy(adapter->begin(), adapter->end(), bytes.begin());
  bytes[6] = 0x80;  // version 8
  bytes[8] = 0x80;  // the standard variant
  std::copy(device->begin(), device->end(), bytes.begin() + 10);
  return Uuid(bytes).toString();
}

}  // namespace clikora::platform
