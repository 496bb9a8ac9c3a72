#pragma once

// What the SteelSeries fuzz target does with a vendor interface: the probe and
// settings reads of two metrics reads, then a DPI and a polling-rate write. The
// seed generator runs the same against the simulated mouse, so a transcript it
// records replays request for request.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "drivers/steelseries/steelseries_mouse_driver.hpp"
#include "platform/hid.hpp"

namespace clikora::fuzz {

inline platform::hid::PropertyMap steelSeriesInterfaceProperties() {
  return {{"VendorID", std::int64_t{0x1038}},       {"ProductID", std::int64_t{0x1836}},
          {"LocationID", std::int64_t{0x14300000}}, {"MaxOutputReportSize", std::int64_t{64}},
          {"MaxInputReportSize", std::int64_t{64}}, {"PrimaryUsagePage", std::int64_t{0xFFC0}}};
}

// The run a first input byte picks: protocol version 1 to 4 (bits 0-1) and the
// DPI step (bits 2-3: none, 100, 50, 0).
inline std::int64_t steelSeriesVersion(std::uint8_t selector) {
  return 1 + (selector & 0x03);
}
inline std::optional<std::int64_t> steelSeriesDPIStep(std::uint8_t selector) {
  switch ((selector >> 2) & 0x03) {
    case 0:
      return std::nullopt;
    case 1:
      return 100;
    case 2:
      return 50;
    default:
      return 0;
  }
}

inline void runSteelSeries(const platform::hid::DeviceRef& device, std::uint8_t selector) {
  const MouseDriverConfiguration configuration{{125, 500, 1000},
                                               std::nullopt,
                                               steelSeriesVersion(selector),
                                               {400, 800, 1600},
                                               steelSeriesDPIStep(selector)};
  // Virtual time that moves a minute per reading, so every read is due; no pauses,
  // and replies come while the request is sent, so none is waited for.
  auto clock = std::make_shared<Uptime>(0);
  const SteelSeriesTiming timing{[clock] { return *clock += std::chrono::minutes(1); },
                                 [](std::chrono::nanoseconds) {}, std::chrono::nanoseconds(0)};
  const auto driver = SteelSeriesMouseDriver::make(device, configuration, timing);
  if (!driver) return;
  (void)driver->readMetrics();
  const auto metrics = driver->readMetrics();
  (void)driver->setDPI(metrics.dpi.value_or(800) == 800 ? 1600 : 800, configuration.dpiOptions);
  (void)driver->setPollingRate(500);
}

}  // namespace clikora::fuzz
