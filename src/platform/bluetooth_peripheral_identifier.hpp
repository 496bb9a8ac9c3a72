#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clikora::platform {

using BluetoothAddress = std::array<std::uint8_t, 6>;

// Reads a Bluetooth device address as the kernel and BlueZ write it: six
// two-digit hex bytes joined by ':' (either case), most significant first.
[[nodiscard]] std::optional<BluetoothAddress> parseBluetoothAddress(std::string_view text);

// The identifier the program gives a Bluetooth peripheral as one adapter sees it:
// a UUID text that carries both addresses, so the same mouse on the same adapter
// always gets the same identifier, whichever layer (HID or GATT) found it. The
// layout is a custom (version 8) UUID: the adapter address, the version and
// variant bytes, then the device address
// ("AABBCCDDEEFF" adapter, "112233445566" device -> "AABBCCDD-EEFF-8000-8000-112233445566").
// None when either address does not read.
[[nodiscard]] std::optional<std::string> bluetoothPeripheralIdentifier(
    std::string_view adapterAddress, std::string_view deviceAddress);

}  // namespace clikora::platform
