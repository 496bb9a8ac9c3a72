#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "drivers/logitech/logitech_hidpp_session.hpp"
#include "platform/sim/mice/sim_hidpp_mouse.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "support/thread_main_queue.hpp"

namespace clikora::testing {

using sim::Bytes;
using sim::directorySector;
using sim::reply;
using sim::request;
using sim::SimHidppBus;
using sim::SimHidppFault;
using sim::SimHidppMouse;
using sim::SimHidppMouseSpec;
using sim::SimLightingZone;
using sim::SimReplyFault;
using sim::withCRC;

inline constexpr std::int64_t kLocation = 0x14200000;
// The reply wait of tests that silence a feature: long enough for the answered
// requests on a busy machine, short enough for the silenced ones.
inline constexpr std::chrono::milliseconds kShortReplyTimeout{200};

// A simulated HID system whose input reports arrive on a real main-queue thread,
// a virtual clock for pacing, and helpers to build vendor interfaces and targets.
class LogitechTest : public ::testing::Test {
 protected:
  std::shared_ptr<ThreadMainQueue> mainQueue = std::make_shared<ThreadMainQueue>();
  sim::SimHidRegistry registry{mainQueue};
  std::shared_ptr<sim::VirtualScheduler> clock = std::make_shared<sim::VirtualScheduler>();

  // A vendor interface: Logitech, a location, room for a long report.
  std::shared_ptr<sim::SimHidDevice> connectVendorInterface(std::string product,
                                                            std::int64_t productID,
                                                            std::int64_t maxOutput = 20) {
    sim::SimHidDeviceSpec spec;
    spec.properties = {{"VendorID", std::int64_t{0x046D}},
                       {"ProductID", productID},
                       {"Product", std::move(product)},
                       {"LocationID", kLocation},
                       {"MaxOutputReportSize", maxOutput}};
    return registry.connect(std::move(spec));
  }

  std::shared_ptr<LogitechHIDPPInterface> makeInterface(
      const std::shared_ptr<sim::SimHidDevice>& device,
      std::chrono::nanoseconds timeout = std::chrono::milliseconds(500)) {
    return LogitechHIDPPInterface::make(device, {timeout, clock});
  }

  static MouseDeviceTarget target(platform::hid::DeviceRef device, std::string identifier,
                                  std::optional<std::int64_t> productID, std::string name,
                                  std::optional<std::int64_t> vendorID = 0x046D,
                                  std::optional<std::int64_t> location = kLocation) {
    return MouseDeviceTarget{std::move(device), std::move(identifier), vendorID,
                             productID,         std::move(name),       location};
  }

  // The output reports the device received, oldest first, and forgets them.
  static std::vector<Bytes> takeSent(const std::shared_ptr<sim::SimHidDevice>& device) {
    std::vector<Bytes> sent;
    for (const auto& report : device->sentReports()) sent.push_back(report.bytes);
    device->clearLogs();
    return sent;
  }

  void advance(std::chrono::nanoseconds by) { clock->advance(by); }
};

// One wired mouse, at index 0xFF, whose features the test chooses.
class WiredLogitechTest : public LogitechTest {
 protected:
  std::shared_ptr<LogitechHIDPPInterface> wired(
      SimHidppMouseSpec spec, std::chrono::nanoseconds timeout = std::chrono::milliseconds(500)) {
    device = connectVendorInterface(spec.name, 0xC099);
    mouse = std::make_shared<SimHidppMouse>(spec);
    bus = SimHidppBus::wired(device, mouse);
    auto interface = makeInterface(device, timeout);
    interface->configureTarget("mouse", 0xC099, spec.name);
    return interface;
  }

  std::shared_ptr<sim::SimHidDevice> device;
  std::shared_ptr<SimHidppMouse> mouse;
  std::shared_ptr<SimHidppBus> bus;
};

}  // namespace clikora::testing
