// The real device manager with the Razer Bluetooth driver over the simulated
// fleet's Bluetooth mouse: the HID device is discovered and bound, live reads and
// a DPI change go over the simulated radio, on virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/device_manager_fixture.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "drivers/vendor_drivers.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;

const std::string kMouseName = "Razer Orochi V2";

class RazerBluetoothEndToEnd : public testing::DeviceManagerFixture {
 protected:
  // The driver waits on the metrics thread while the transport's queue runs here
  // on virtual time.
  RazerBluetoothEndToEnd() : DeviceManagerFixture(1, 10ms) {}

  void SetUp() override {
    RazerBluetoothTransport::Timing timing;
    timing.now = [this] { return scheduler.uptime(); };
    source = std::make_shared<RazerBluetoothTransportSource>(
        bluetooth, [this] { return scheduler.makeSerialQueue("razer-bluetooth"); }, timing);
    installVendorDrivers(source);
    // The Bluetooth mouse is vouched for so that DPI changes are let through.
    startManager("razer-orochi-v2-bluetooth");
    manager->addDevice(record(kMouseName).id);
  }

  std::shared_ptr<sim::SimBluetoothSystem> bluetooth = std::make_shared<sim::SimBluetoothSystem>();
  sim::SimMouseFleet fleet{registry, bluetooth.get()};
  std::shared_ptr<RazerBluetoothTransportSource> source;
};

TEST_F(RazerBluetoothEndToEnd, ReadsAndChangesDPIOverTheRadio) {
  EXPECT_EQ(record(kMouseName).driverID, "razer-bluetooth");
  EXPECT_TRUE(record(kMouseName).driverActive);

  manager->setLiveUpdateDeviceID(record(kMouseName).id);
  settle();
  EXPECT_EQ(record(kMouseName).batteryPercent, 80);
  EXPECT_EQ(record(kMouseName).dpi, 800);
  EXPECT_EQ(record(kMouseName).dpiOptions, (std::vector<std::int64_t>{800, 1600, 3200}));

  ASSERT_TRUE(manager->setDPI(3200, record(kMouseName).id));
  settle();
  EXPECT_EQ(manager->updateError.get(), std::nullopt);
  EXPECT_EQ(fleet.razerBluetooth->state().activeStageID, 3);
  EXPECT_EQ(record(kMouseName).dpi, 3200);
}

TEST_F(RazerBluetoothEndToEnd, RadioOffKeepsWhatWasShown) {
  manager->setLiveUpdateDeviceID(record(kMouseName).id);
  settle();
  bluetooth->setState(platform::bluetooth::ManagerState::poweredOff);
  scheduler.advance(61s);
  settle();
  EXPECT_EQ(record(kMouseName).batteryPercent, 80);
  EXPECT_EQ(record(kMouseName).dpi, 800);
}

}  // namespace
}  // namespace clikora
