#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "base/thread_serial_queue.hpp"
#include "devices/mouse_device_driver_factory.hpp"
#include "devices/mouse_device_manager.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora::testing {

// The shipped catalog with the row `rowID` vouched for: its rows are experimental,
// which keeps a driver that writes only to verified mice read-only.
inline DeviceCatalog shippedCatalogVerifying(const std::string& rowID) {
  std::ifstream file(std::string(CLIKORA_RESOURCE_DIR) + "/DeviceCatalog.json", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  auto catalog = DeviceCatalog::decode(text.str()).value_or(DeviceCatalog::empty());
  for (auto& row : catalog.devices)
    if (row.id == rowID) row.supportLevel = DeviceSupportLevel::verified;
  return catalog;
}

// The real device manager over a simulated HID system on virtual time, with its
// metrics work on a real thread. A test installs the vendor drivers, then starts
// the manager.
class DeviceManagerFixture : public ::testing::Test {
 protected:
  // settle() waits `settleRounds` times for the metrics thread, for work that queues
  // more; while the main queue is idle meanwhile, virtual time moves on by
  // `idleStep` (none: it stands still).
  explicit DeviceManagerFixture(int settleRounds = 2,
                                std::optional<std::chrono::nanoseconds> idleStep = std::nullopt)
      : settleRounds_(settleRounds), idleStep_(idleStep) {}

  void TearDown() override {
    manager.reset();
    settle();
    MouseDeviceDriverFactory::setConstructors(MouseDeviceDriverFactory::standInConstructors());
  }

  // Makes the manager with the shipped catalog, `verifiedRowID` vouched for, and
  // lets it discover the devices.
  void startManager(const std::string& verifiedRowID) {
    manager = std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
        defaults, scheduler.mainQueue(), scheduler, registry,
        [this](std::string label) {
          metricsQueue = std::make_shared<ThreadSerialQueue>(std::move(label));
          return metricsQueue;
        },
        shippedCatalogVerifying(verifiedRowID)});
    settle();
  }

  // Runs the main queue until the work queued so far on the metrics thread is done:
  // the drivers block there while the main queue delivers their replies.
  void settle() {
    for (int round = 0; round < settleRounds_; ++round) {
      auto done = std::make_shared<std::atomic<bool>>(false);
      if (metricsQueue) metricsQueue->async([done] { *done = true; });
      while (metricsQueue && !*done) {
        if (scheduler.runUntilIdle() == 0 && idleStep_) scheduler.advance(*idleStep_);
        std::this_thread::yield();
      }
      scheduler.runUntilIdle();
    }
  }

  // The record of the connected mouse named `productName`.
  const MouseDevice& record(const std::string& productName) {
    for (const auto& device : manager->connectedDevices.get())
      if (device.productName == productName) return device;
    throw std::runtime_error("no record for " + productName);
  }

  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};
  sim::MemoryUserDefaults defaults;
  std::shared_ptr<ThreadSerialQueue> metricsQueue;
  std::shared_ptr<MouseDeviceManager> manager;

 private:
  const int settleRounds_;
  const std::optional<std::chrono::nanoseconds> idleStep_;
};

}  // namespace clikora::testing
