#pragma once

// What the HID++ fuzz target does with a vendor interface: one full metrics read
// of a mouse through its session, then the writes the read makes possible. The
// seed generator runs the same against the simulated mice, so a transcript it
// records replays request for request.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/mouse_driver_metrics.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "platform/hid.hpp"

namespace clikora::fuzz {

inline constexpr std::int64_t kHidppLocation = 0x14200000;

// The mouse the run reads, picked by the first byte of the input.
enum HidppRunFlags : std::uint8_t {
  kWriteDPI = 0x01,
  kWritePollingRate = 0x02,
  kWriteLighting = 0x04,
  kReceiverTarget = 0x08,  // a mouse behind a receiver, named by the receiver only
};

inline platform::hid::PropertyMap hidppInterfaceProperties() {
  return {{"VendorID", std::int64_t{0x046D}},        {"ProductID", std::int64_t{0xC099}},
          {"Product", std::string("G502 X PLUS")},   {"LocationID", kHidppLocation},
          {"MaxOutputReportSize", std::int64_t{20}}, {"MaxInputReportSize", std::int64_t{20}}};
}

inline void runHidpp(const platform::hid::DeviceRef& device, std::uint8_t flags) {
  // Replies come while the request is sent; none is worth waiting for after that.
  auto interface = LogitechHIDPPInterface::make(device, {std::chrono::nanoseconds(0), nullptr});
  if (!interface) return;
  const bool receiver = (flags & kReceiverTarget) != 0;
  const MouseDeviceTarget target{device,
                                 "fuzz-mouse",
                                 LogitechHIDPPInterface::kLogitechVendorID,
                                 receiver ? std::nullopt : std::optional<std::int64_t>(0xC099),
                                 receiver ? "USB Receiver" : "G502 X PLUS",
                                 kHidppLocation};
  const auto session = interface->makeSession(target);
  if (!session) return;
  const auto metrics = session->readMetrics();
  if ((flags & kWriteDPI) != 0 && metrics.dpiOptions && !metrics.dpiOptions->empty())
    (void)session->setDPI(metrics.dpiOptions->back(), *metrics.dpiOptions);
  if ((flags & kWritePollingRate) != 0) {
    const auto rates = session->pollingRateOptions();
    if (!rates.empty()) (void)session->setPollingRate(rates.front());
  }
  if ((flags & kWriteLighting) != 0 && metrics.lightingZones && !metrics.lightingZones->empty()) {
    MouseLightingZone zone = metrics.lightingZones->front();
    zone.effect = MouseLightingEffect::solid;
    zone.color = {0x12, 0x34, 0x56};
    zone.intensityPercent = 70;
    (void)session->setLighting(zone);
  }
}

}  // namespace clikora::fuzz
