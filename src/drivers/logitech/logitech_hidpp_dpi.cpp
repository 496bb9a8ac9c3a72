// DPI over the extended adjustable-DPI feature, falling back to the adjustable-DPI
// feature; always sensor 0.
#include <algorithm>

#include "drivers/logitech/hidpp_codec.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

namespace {

constexpr std::uint16_t kExtendedDPI = 0x2202;
constexpr std::uint16_t kAdjustableDPI = 0x2201;
// Caps the paged list read, so a device that never sends the terminating zero costs at most 32
// requests.
constexpr std::uint8_t kMaxDPIPages = 32;

// Current DPI from bytes 1-2, else the default from bytes 3-4, else none.
std::optional<std::int64_t> dpiFromReply(const LogitechHIDPPInterface::Bytes& reply) {
  // call guarantees at least 16 bytes, so bytes 1 to 4 exist. For example, a current value of 0
  // with a default of 0x03 0x20 gives 800.
  const std::int64_t current = reply[1] * 256 + reply[2];
  const std::int64_t fallback = reply[3] * 256 + reply[4];
  if (current > 0) return current;
  if (fallback > 0) return fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> LogitechHIDPPInterface::currentDPI(std::uint8_t deviceIndex) {
  // An extended feature whose read fails falls through to the adjustable feature, which reads with
  // function 2 instead of 5.
  if (const auto extended = featureIndex(kExtendedDPI, deviceIndex))
    if (const auto reply = call(deviceIndex, *extended, 5, {0x00})) return dpiFromReply(*reply);
  if (const auto adjustable = featureIndex(kAdjustableDPI, deviceIndex)) {
    const auto reply = call(deviceIndex, *adjustable, 2, {0x00});
    if (!reply) return std::nullopt;
    return dpiFromReply(*reply);
  }
  return std::nullopt;
}

std::vector<std::int64_t> LogitechHIDPPInterface::availableDPIOptions(std::uint8_t deviceIndex) {
  if (const auto extended = featureIndex(kExtendedDPI, deviceIndex)) {
    // The extended list reply is read with function 2 and carries a 3-byte prefix before its
    // words. The adjustable one uses function 1 with a 1-byte prefix, and an empty extended list
    // also falls back to it.
    auto list = dpiOptions(deviceIndex, *extended, 2, 3);
    if (!list.empty()) return list;
  }
  if (const auto adjustable = featureIndex(kAdjustableDPI, deviceIndex))
    return dpiOptions(deviceIndex, *adjustable, 1, 1);
  return {};
}

std::vector<std::int64_t> LogitechHIDPPInterface::dpiOptions(std::uint8_t deviceIndex,
                                                             std::uint8_t featureIndexValue,
                                                             std::uint8_t function,
                                                             std::size_t prefixLength) {
  Bytes collected;
  for (std::uint8_t page = 0; page < kMaxDPIPages; ++page) {
    // The page number travels in the third parameter byte, after the sensor byte.
    const auto reply = call(deviceIndex, featureIndexValue, function, {0x00, 0x00, page});
    // A page that fails or carries nothing after its prefix discards the whole list.
    if (!reply || reply->size() <= prefixLength) return {};
    // The prefix is dropped from each page, so the collected bytes form one continuous run of
    // words.
    collected.insert(collected.end(), reply->begin() + static_cast<std::ptrdiff_t>(prefixLength),
                     reply->end());
    if (hidpp::hasDPIListEnd(collected)) break;
  }
  return hidpp::decodeDPIList(collected);
}

std::optional<LogitechHIDPPInterface::ExtendedDPIState> LogitechHIDPPInterface::extendedDPIState(
    std::uint8_t deviceIndex, std::uint8_t featureIndexValue) {
  const auto capabilities = call(deviceIndex, featureIndexValue, 1, {0x00});
  if (!capabilities) return std::nullopt;
  const auto state = call(deviceIndex, featureIndexValue, 5, {0x00});
  if (!state) return std::nullopt;
  ExtendedDPIState result;
  const std::int64_t y = (*state)[5] * 256 + (*state)[6];
  // Y is read from bytes 5 and 6, and when it is 0 the default in bytes 7 and 8 is used.
  result.y = y >= 1 ? y : (*state)[7] * 256 + (*state)[8];
  result.lod = (*state)[9];
  result.hasY = ((*capabilities)[2] & 0x01) != 0;
  // Capability byte 2: bit 0 means the device keeps a separate Y value, and bit 1 means it keeps a
  // lift-off distance.
  result.hasLOD = ((*capabilities)[2] & 0x02) != 0;
  return result;
}

bool LogitechHIDPPInterface::setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) {
  // Only a value from the offered list is ever sent.
  if (std::find(options.begin(), options.end(), dpi) == options.end()) return false;
  const auto deviceIndex = resolvedDeviceIndex();
  if (!deviceIndex) return false;
  // 1600 is sent as 0x06 0x40.
  const auto high = static_cast<std::uint8_t>((dpi >> 8) & 0xFF);
  const auto low = static_cast<std::uint8_t>(dpi & 0xFF);
  // A mouse in onboard-profile mode acknowledges the write and keeps its DPI, so
  // sensor 0 is read back once.
  const auto applied = [&](std::uint8_t feature, std::uint8_t readFunction) {
    const auto current = call(*deviceIndex, feature, readFunction, {0x00});
    return current && (*current)[1] * 256 + (*current)[2] == dpi;
  };
  if (const auto extended = featureIndex(kExtendedDPI, *deviceIndex)) {
    if (const auto state = extendedDPIState(*deviceIndex, *extended)) {
      // The current Y and LOD are written back so that setting the DPI keeps them; features
      // without them get 0.
      const std::int64_t y = state->hasY ? state->y : 0;
      const std::int64_t lod = state->hasLOD ? state->lod : 0;
      // Write function 6 takes the sensor, X, Y and LOD. A failed write falls through to the
      // adjustable feature, but a write whose read-back differs returns false without trying it.
      if (call(*deviceIndex, *extended, 6,
               {0x00, high, low, static_cast<std::uint8_t>((y >> 8) & 0xFF),
                static_cast<std::uint8_t>(y & 0xFF), static_cast<std::uint8_t>(lod & 0xFF)}))
        return applied(*extended, 5);
    }
  }
  if (const auto adjustable = featureIndex(kAdjustableDPI, *deviceIndex))
    return call(*deviceIndex, *adjustable, 3, {0x00, high, low}) && applied(*adjustable, 2);
  return false;
}

}  // namespace clikora
