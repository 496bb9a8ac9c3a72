#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid.hpp"

namespace clikora {

// Which rule decides whether hardware changes may go through a driver: only for
// hardware-verified mice (the default), or whenever the driver reports that it can
// change DPI, polling rate or lighting.
enum class MouseDriverWritePolicy { verifiedDevice, runtimeCapabilities };

// How a driver is attached to mice: built for a mouse's own HID device, or for a
// vendor protocol interface that serves the mice at the same location.
enum class MouseDriverAttachment { logicalDevice, protocolInterface };

// The mouse a driver is asked to serve.
struct MouseDeviceTarget {
  platform::hid::DeviceRef device;  // the mouse's own HID device
  std::string identifier;           // the mouse's identity string
  std::optional<std::int64_t> vendorID;
  std::optional<std::int64_t> productID;
  std::string productName;
  std::optional<std::int64_t> locationID;
  bool operator==(const MouseDeviceTarget&) const = default;
};

// The settings a driver takes from the device catalog.
struct MouseDriverConfiguration {
  std::vector<std::int64_t> pollingRateOptions;  // Hz
  std::optional<std::uint8_t> transactionID;
  std::optional<std::int64_t> protocolVersion;
  std::vector<std::int64_t> dpiOptions;
  std::optional<std::int64_t> dpiStep;
  // The model's own wait between a request and its reply; none: the driver's default.
  std::optional<std::chrono::milliseconds> replyDelay;
  // The model has no battery, so none is asked for.
  bool wiredOnly = false;

  // What a driver gets when the catalog has nothing for it.
  static MouseDriverConfiguration empty() { return {}; }
  bool operator==(const MouseDriverConfiguration&) const = default;
};

}  // namespace clikora
