// The real device manager with the Razer Bluetooth driver over the simulated
// fleet's Bluetooth mouse: the HID device is discovered and bound, live reads and
// a DPI change go over the simulated radio, on virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/thread_serial_queue.hpp"
#include "devices/mouse_device_driver_factory.hpp"
#include "devices/mouse_device_manager.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "drivers/vendor_drivers.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;

// The shipped catalog, with the Bluetooth mouse vouched for so that DPI changes
// are let through.
DeviceCatalog shippedCatalog() {
  std::ifstream file(std::string(CLIKORA_RESOURCE_DIR) + "/DeviceCatalog.json", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  auto catalog = DeviceCatalog::decode(text.str()).value_or(DeviceCatalog::empty());
  for (auto& row : catalog.devices)
    if (row.id == "razer-orochi-v2-bluetooth") row.supportLevel = DeviceSupportLevel::verified;
  return catalog;
}

class RazerBluetoothEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    RazerBluetoothTransport::Timing timing;
    timing.now = [this] { return scheduler.uptime(); };
    source = std::make_shared<RazerBluetoothTransportSource>(
        bluetooth, [this] { return scheduler.makeSerialQueue("razer-bluetooth"); }, timing);
    installVendorDrivers(source);
    manager = std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
        defaults, scheduler.mainQueue(), scheduler, registry,
        [this](std::string label) {
          metricsQueue = std::make_shared<ThreadSerialQueue>(std::move(label));
          return metricsQueue;
        },
        shippedCatalog()});
    settle();
    manager->addDevice(record().id);
  }

  void TearDown() override {
    manager.reset();
    settle();
    MouseDeviceDriverFactory::setConstructors(MouseDeviceDriverFactory::standInConstructors());
  }

  // Runs virtual time until the work queued so far on the metrics thread is done:
  // the driver blocks there while the transport's queue runs here.
  void settle() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (metricsQueue) metricsQueue->async([done] { *done = true; });
    while (metricsQueue && !*done) {
      if (scheduler.runUntilIdle() == 0) {
        scheduler.advance(10ms);
        std::this_thread::yield();
      }
    }
    scheduler.runUntilIdle();
  }

  const MouseDevice& record() {
    for (const auto& device : manager->connectedDevices.get())
      if (device.productName == "Razer Orochi V2") return device;
    throw std::runtime_error("the Bluetooth mouse was not discovered");
  }

  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};
  std::shared_ptr<sim::SimBluetoothSystem> bluetooth = std::make_shared<sim::SimBluetoothSystem>();
  sim::MemoryUserDefaults defaults;
  sim::SimMouseFleet fleet{registry, bluetooth.get()};
  std::shared_ptr<RazerBluetoothTransportSource> source;
  std::shared_ptr<ThreadSerialQueue> metricsQueue;
  std::shared_ptr<MouseDeviceManager> manager;
};

TEST_F(RazerBluetoothEndToEnd, ReadsAndChangesDPIOverTheRadio) {
  EXPECT_EQ(record().driverID, "razer-bluetooth");
  EXPECT_TRUE(record().driverActive);

  manager->setLiveUpdateDeviceID(record().id);
  settle();
  EXPECT_EQ(record().batteryPercent, 80);
  EXPECT_EQ(record().dpi, 800);
  EXPECT_EQ(record().dpiOptions, (std::vector<std::int64_t>{800, 1600, 3200}));

  ASSERT_TRUE(manager->setDPI(3200, record().id));
  settle();
  EXPECT_EQ(manager->updateError.get(), std::nullopt);
  EXPECT_EQ(fleet.razerBluetooth->state().activeStageID, 3);
  EXPECT_EQ(record().dpi, 3200);
}

TEST_F(RazerBluetoothEndToEnd, RadioOffKeepsWhatWasShown) {
  manager->setLiveUpdateDeviceID(record().id);
  settle();
  bluetooth->setState(platform::bluetooth::ManagerState::poweredOff);
  scheduler.advance(61s);
  settle();
  EXPECT_EQ(record().batteryPercent, 80);
  EXPECT_EQ(record().dpi, 800);
}

}  // namespace
}  // namespace clikora
