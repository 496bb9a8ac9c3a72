/*
 * Drives MouseDeviceManager discovery through DeviceManagerHarness. Each test fills the harness
 * catalog with protocol families or device rows, connects simulated HID mice and vendor
 * interfaces, and may set drivers.onBuild to shape each FakeDriver's answers as it is built. It
 * then calls start and inspects the built drivers and the published records. Interfaces and mice
 * pair up by LocationID, so tests set or erase that property to steer binding. Queued work runs
 * only when a test calls runUntilIdle or advance, so state can be checked before and after queued
 * rebuilds and reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "mouse_device_manager_test_support.hpp"

namespace clikora {
namespace {

using testing::interfaceProperties;
using testing::mouseProperties;

class DeviceDiscovery : public ::testing::Test {
 protected:
  testing::DeviceManagerHarness harness;

  // Returns the driver the harness built for the given HID device, or null if none represents it;
  // this tells drivers apart when several interfaces are connected.
  std::shared_ptr<testing::FakeDriver> builtOn(const platform::hid::DeviceRef& device) {
    for (const auto& driver : harness.drivers.built)
      if (driver->represents(device)) return driver;
    return nullptr;
  }
};

// Three interfaces share the mouse's location 7, but only two carry a LocationID. The one scoring
// 100 declines a session and the one scoring 80 gives one. Both are asked exactly once, so scores
// are tried from highest down until one yields a session, and the record binds the lower scorer.
TEST_F(DeviceDiscovery, ProtocolSessionsGoToTheBestScoreThatGivesOne) {
  harness.catalog.protocolFamilies.push_back(
      testing::protocolFamily("vendor", "046D", "logitech-hidpp"));
  auto low = harness.connect(interfaceProperties(0x046d, 0xc539, 7));
  auto high = harness.connect(interfaceProperties(0x046d, 0xc540, 7));
  auto noLocation = interfaceProperties(0x046d, 0xc541, 7);
  noLocation.erase("LocationID");
  harness.connect(noLocation);
  harness.drivers.onBuild = [&](testing::FakeDriver& driver) {
    const bool isHigh = driver.represents(high);
    driver.configure([&](auto& answers) {
      answers.bindingScore = isHigh ? 100 : 80;
      answers.givesSessions = !isHigh;
    });
  };
  harness.connect(mouseProperties(0x046d, 0x4082, 7, "Receiver mouse"));
  auto& manager = harness.start();

  ASSERT_EQ(harness.drivers.built.size(), 2U);  // the interface without a location has none
  const auto highDriver = builtOn(high);
  const auto lowDriver = builtOn(low);
  EXPECT_EQ(highDriver->sessionRequests(), 1);
  EXPECT_EQ(lowDriver->sessionRequests(), 1);
  const auto& record = harness.record("Receiver mouse");
  EXPECT_TRUE(record.driverActive);
  EXPECT_EQ(record.driverID, "logitech-hidpp");
  EXPECT_EQ(record.supportLevel, DeviceSupportLevel::experimental);
  // The low scorer's session is the bound driver: it serves the writes.
  EXPECT_EQ(manager.pollingRateOptions(record), (std::vector<std::int64_t>{125, 500, 1000}));
  // Managing the record and making it the live-update mouse queues a metrics read; after draining,
  // only the bound low scorer's driver has been read.
  manager.addDevice(record.id);
  manager.setLiveUpdateDeviceID(record.id);
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(lowDriver->reads().size(), 1U);
  EXPECT_TRUE(highDriver->reads().empty());
}

// A driver scoring 0 is never asked for a session, so the located mouse stays unbound; the mouse
// without a LocationID has no interface to pair with.
TEST_F(DeviceDiscovery, ZeroScoresAreNeverAskedAndMiceWithoutLocationGetNoSession) {
  harness.catalog.protocolFamilies.push_back(
      testing::protocolFamily("vendor", "046D", "logitech-hidpp"));
  harness.connect(interfaceProperties(0x046d, 0xc539, 7));
  harness.drivers.onBuild = [](testing::FakeDriver& driver) {
    driver.configure([](auto& answers) { answers.bindingScore = 0; });
  };
  harness.connect(mouseProperties(0x046d, 0x4082, 7, "Zero"));
  auto noLocation = mouseProperties(0x046d, 0x4083, 0, "Nowhere");
  noLocation.erase("LocationID");
  harness.connect(noLocation);
  harness.start();
  EXPECT_EQ(harness.drivers.built.at(0)->sessionRequests(), 0);
  EXPECT_FALSE(harness.record("Zero").driverActive);
  EXPECT_FALSE(harness.record("Nowhere").driverActive);
}

// A refresh reuses the driver while it still represents the same device, so the count stays at 1.
// Reconnecting the same identity yields a new device object, so a second driver is built and the
// record is active again.
TEST_F(DeviceDiscovery, LogicalDriversAreKeptWhileTheyRepresentTheDevice) {
  harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
  auto first = harness.connect(mouseProperties(0x1532, 0xaa, 3, "BT mouse", "SN"));
  harness.start();
  harness.scheduler.runUntilIdle();  // the arrival's own rebuild
  ASSERT_EQ(harness.drivers.built.size(), 1U);
  harness.manager->refresh();
  EXPECT_EQ(harness.drivers.built.size(), 1U);

  harness.registry.disconnect(first);
  harness.connect(mouseProperties(0x1532, 0xaa, 3, "BT mouse", "SN"));
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(harness.drivers.built.size(), 2U);
  EXPECT_TRUE(harness.record("BT mouse").driverActive);
}

// Both mice share vendor, product and serial, so they map to the single identity
// serial|5426|170|SN. The later connection replaces the record, and RefuseDriver leaves it
// unbound. The earlier mouse's driver must then get no reads or writes, setDPI must fail and
// polling options must be empty.
TEST_F(DeviceDiscovery, LaterMouseWithTheSameIdentityReplacesRecordDeviceAndDriverTogether) {
  harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
  harness.connect(mouseProperties(0x1532, 0xaa, 3, "Bound", "SN"));
  auto later = mouseProperties(0x1532, 0xaa, 4, "Unbound", "SN");
  later["RefuseDriver"] = true;
  const auto laterDevice = harness.connect(later);
  auto& manager = harness.start();

  ASSERT_EQ(manager.connectedDevices->size(), 1U);
  const MouseDevice record = manager.connectedDevices->front();
  EXPECT_EQ(record.productName, "Unbound");
  EXPECT_FALSE(record.driverActive);
  // The earlier mouse's driver no longer speaks for the record.
  EXPECT_TRUE(manager.pollingRateOptions(record).empty());
  manager.addDevice(record.id);
  EXPECT_FALSE(manager.setDPI(800, record.id));
  manager.setLiveUpdateDeviceID(record.id);
  harness.scheduler.runUntilIdle();
  EXPECT_TRUE(harness.drivers.built.at(0)->reads().empty());
  EXPECT_TRUE(harness.drivers.built.at(0)->writes().empty());
}

// The interface scores 90 and would give a session, yet the catalog row matching the mouse itself
// names razer-bluetooth, and that driver is recorded.
TEST_F(DeviceDiscovery, LogicalDriverWinsOverAProtocolSession) {
  harness.catalog.protocolFamilies.push_back(
      testing::protocolFamily("vendor", "1532", "razer-vendor-90"));
  harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
  harness.connect(interfaceProperties(0x1532, 0xaa, 3));
  harness.drivers.onBuild = [](testing::FakeDriver& driver) {
    driver.configure([](auto& answers) { answers.bindingScore = 90; });
  };
  harness.connect(mouseProperties(0x1532, 0xaa, 3, "Both"));
  harness.start();
  EXPECT_EQ(harness.record("Both").driverID, "razer-bluetooth");
}

// The row's driver binds only where the mouse has a location, so one driver is built. The mouse
// without a LocationID still takes the row's catalog and driver ids but stays inactive.
TEST_F(DeviceDiscovery, RowWithAProtocolDriverBindsOnlyThroughItsLocation) {
  harness.catalog.devices.push_back(
      testing::catalogRow("ss", "1038", "1824", "steelseries", DeviceSupportLevel::experimental));
  // The row makes the mouse's own interface a protocol interface at its location.
  harness.connect(mouseProperties(0x1038, 0x1824, 9, "Located"));
  auto nowhere = mouseProperties(0x1038, 0x1824, 0, "Nowhere");
  nowhere.erase("LocationID");
  harness.connect(nowhere);
  harness.start();
  EXPECT_EQ(harness.drivers.built.size(), 1U);
  EXPECT_TRUE(harness.record("Located").driverActive);
  const auto& record = harness.record("Nowhere");
  EXPECT_FALSE(record.driverActive);
  EXPECT_EQ(record.driverID, "steelseries");  // named by the row, not bound
  EXPECT_EQ(record.catalogID, "ss");
}

// The usage-page condition stops the row from matching the mouse directly. G305 binds through the
// vendor interface and then takes the row whose vendor and product match, gaining its catalog id
// and model name. Other binds the same way but has no row.
TEST_F(DeviceDiscovery, BoundMouseWithoutMatchingRowTakesTheRowOfItsIdentity) {
  harness.catalog.protocolFamilies.push_back(
      testing::protocolFamily("vendor", "046D", "logitech-hidpp"));
  auto row = testing::catalogRow("g305", "046D", "4074", "logitech-hidpp");
  row.match.primaryUsagePage = "FF43";  // never matches the mouse itself
  harness.catalog.devices.push_back(row);
  harness.connect(interfaceProperties(0x046d, 0xc539, 7));
  harness.drivers.onBuild = [](testing::FakeDriver& driver) {
    driver.configure([](auto& answers) { answers.bindingScore = 90; });
  };
  harness.connect(mouseProperties(0x046d, 0x4074, 7, "G305"));
  harness.connect(mouseProperties(0x046d, 0x4099, 7, "Other"));
  harness.start();
  EXPECT_EQ(harness.record("G305").catalogID, "g305");
  EXPECT_EQ(harness.record("G305").modelName, "g305 model");
  EXPECT_EQ(harness.record("Other").catalogID, std::nullopt);
  EXPECT_TRUE(harness.record("Other").driverActive);
}

// A product name containing Trackpad keeps the mouse out of the list even though a catalog row
// matches it.
TEST_F(DeviceDiscovery, RefusedDevicesAreNotListedEvenWithADriver) {
  harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
  harness.connect(mouseProperties(0x1532, 0xaa, 3, "Razer Trackpad"));
  auto& manager = harness.start();
  EXPECT_TRUE(manager.connectedDevices->empty());
}

// The receiver comes first, then the Bluetooth mouse, then USB mice by name ignoring letter case.
// beta and Beta tie, so identity decides: serial|1|3|S2 sorts before serial|1|4|S1. Mice without a
// serial get a device| identity from vendor, product, location, transport and name.
TEST_F(DeviceDiscovery, ListIsOrderedByConnectionTitleNameAndIdentity) {
  auto bluetooth = mouseProperties(1, 1, 1, "alpha");
  bluetooth["Transport"] = std::string("Bluetooth");
  harness.connect(bluetooth);
  harness.connect(mouseProperties(1, 2, 2, "Zed Receiver"));
  harness.connect(mouseProperties(1, 3, 3, "beta", "S2"));
  harness.connect(mouseProperties(1, 4, 4, "Beta", "S1"));
  // Equal without letter case only once folded: the identity decides.
  harness.connect(mouseProperties(1, 6, 6, "STRASSE", "S5"));
  harness.connect(mouseProperties(1, 5, 5, "Straße", "S6"));
  auto& manager = harness.start();
  std::vector<std::string> order;
  for (const auto& record : manager.connectedDevices.get()) order.push_back(record.id);
  const std::vector<std::string> expected = {"device|1|2|2|USB|Zed Receiver",
                                             "device|1|1|1|Bluetooth|alpha",
                                             "serial|1|3|S2",
                                             "serial|1|4|S1",
                                             "serial|1|5|S6",
                                             "serial|1|6|S5"};
  EXPECT_EQ(order, expected);
}

// A refresh with nothing changed announces nothing; after the battery property changes, a single
// refresh announces once and carries the new value.
TEST_F(DeviceDiscovery, PublishesOnlyWhenTheListChanges) {
  auto mouse = harness.connect(mouseProperties(1, 1, 1, "Mouse"));
  auto& manager = harness.start();
  auto watching = harness.watch();
  manager.refresh();
  EXPECT_EQ(harness.announcements, 0);
  mouse->setProperty("BatteryPercent", std::int64_t{42});
  manager.refresh();
  EXPECT_EQ(harness.announcements, 1);
  EXPECT_EQ(harness.record("Mouse").batteryPercent, 42);
}

// During start the list is built synchronously, and one task stays queued for the arrival reported
// on opening. Each later arrival costs two tasks, its delivery and the rebuild it triggers, so two
// mice drain as 4 tasks. No live device is set, so no refresh timer runs.
TEST_F(DeviceDiscovery, EveryHIDReportQueuesItsOwnRebuildAfterConstruction) {
  harness.connect(mouseProperties(1, 1, 1, "Early"));
  auto& manager = harness.start();
  EXPECT_EQ(manager.connectedDevices->size(), 1U);  // built inside construction
  EXPECT_EQ(harness.scheduler.pendingCount(), 1U);  // the arrival reported on opening
  harness.scheduler.runUntilIdle();

  harness.connect(mouseProperties(1, 2, 2, "Second"));
  harness.connect(mouseProperties(1, 3, 3, "Third"));
  EXPECT_EQ(manager.connectedDevices->size(), 1U);  // nothing inside the callbacks
  EXPECT_EQ(harness.scheduler.runUntilIdle(), 4U);  // delivery and rebuild for each
  EXPECT_EQ(manager.connectedDevices->size(), 3U);
  EXPECT_FALSE(manager.liveRefreshTimerRunning());
}

// A catalogued vendor interface gets a driver built for it but is not a mouse, so the list stays
// empty.
TEST_F(DeviceDiscovery, ManagersWatchMiceAndTheCatalogsInterfaces) {
  harness.catalog.protocolFamilies.push_back(
      testing::protocolFamily("vendor", "046D", "logitech-hidpp"));
  harness.connect(interfaceProperties(0x046d, 0xc539, 7));
  auto& manager = harness.start();
  EXPECT_TRUE(manager.connectedDevices->empty());  // an interface is no mouse
  EXPECT_EQ(harness.drivers.built.size(), 1U);
}

// With no families or rows, start still succeeds, builds no drivers and leaves the mouse unbound.
TEST_F(DeviceDiscovery, EmptyCatalogStillStartsAndBindsNothing) {
  harness.connect(interfaceProperties(0x046d, 0xc539, 7));
  harness.connect(mouseProperties(0x046d, 0x4082, 7, "Plain"));
  harness.start();
  EXPECT_TRUE(harness.drivers.built.empty());
  EXPECT_FALSE(harness.record("Plain").driverActive);
}

}  // namespace
}  // namespace clikora
