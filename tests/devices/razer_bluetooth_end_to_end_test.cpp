// The real device manager with the Razer Bluetooth driver over the simulated
// fleet's Bluetooth mouse: the HID device is discovered and bound, live reads and
// a DPI change go over the simulated radio, on virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/device_manager_fixture.hpp"
#include "devices/mouse_device_driver_factory.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "drivers/vendor_drivers.hpp"
#include "platform/linux/udev_hid_properties.hpp"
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
  EXPECT_EQ(record(kMouseName).manufacturer, "Razer")
      << "the catalog's maker, as the kernel names none";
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

// The properties the Linux HID layer gives a Razer mouse on Bluetooth LE, from the
// folders udev lists for it: HID over GATT through uhid, bus 0x0005, the mouse's
// address in HID_UNIQ and the adapter's in HID_PHYS, as BlueZ writes them.
TEST(RazerBluetoothOnLinux, TheMousesUdevPropertiesGiveTheRazerBluetoothDriver) {
  const std::vector<platform::SysfsNode> chain = {{"hid",
                                                   "",
                                                   "0005:1532:0095.0003",
                                                   {{"HID_ID", "0005:00001532:00000095"},
                                                    {"HID_NAME", "Razer Orochi V2"},
                                                    {"HID_PHYS", "00:1a:7d:da:71:13"},
                                                    {"HID_UNIQ", "c8:2e:47:10:95:01"}},
                                                   {}},
                                                  {"misc", "", "uhid", {}, {}}};
  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};
  sim::SimHidDeviceSpec spec;
  spec.properties = platform::hidDeviceProperties(chain, {});
  const auto device = registry.connect(std::move(spec));

  const auto row = testing::shippedCatalogVerifying("").deviceDefinition(*device);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->id, "razer-orochi-v2-bluetooth");
  ASSERT_EQ(row->driver, "razer-bluetooth");

  const VendorDriverInstallation drivers(std::make_shared<RazerBluetoothTransportSource>(
      std::make_shared<sim::SimBluetoothSystem>(),
      [&scheduler] { return scheduler.makeSerialQueue("razer-bluetooth"); }));
  const auto driver = MouseDeviceDriverFactory::make(*row->driver, device, row->configuration());
  ASSERT_NE(driver, nullptr) << "the driver takes only a mouse with an integer LocationID";
  EXPECT_EQ(driver->driverID(), "razer-bluetooth");
  EXPECT_EQ(driver->locationID(), platform::bluetoothLocationID("C8:2E:47:10:95:01"));
  EXPECT_TRUE(driver->represents(device));
}

}  // namespace
}  // namespace clikora
