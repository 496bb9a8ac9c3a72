#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/hid.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora::testing {

// A simulated HID system on virtual time: callbacks run when the test drains the
// main queue.
struct SimHidSystem {
  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};

  std::shared_ptr<sim::SimHidDevice> connect(platform::hid::PropertyMap properties) {
    sim::SimHidDeviceSpec spec;
    spec.properties = std::move(properties);
    return registry.connect(std::move(spec));
  }
};

// Properties of a USB device with the given ids at a location.
inline platform::hid::PropertyMap usbDevice(std::int64_t vendorID, std::int64_t productID,
                                            std::int64_t locationID = 0x14100000) {
  return {{"Transport", std::string("USB")},
          {"VendorID", vendorID},
          {"ProductID", productID},
          {"LocationID", locationID}};
}

}  // namespace clikora::testing
