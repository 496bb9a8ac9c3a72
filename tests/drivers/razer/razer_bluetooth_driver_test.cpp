// The driver object: what it is built from, what it answers without Bluetooth, and
// how the transport's answer becomes a read-out.
#include "drivers/razer/bluetooth/razer_bluetooth_driver.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "devices/mouse_device_driver_factory.hpp"
#include "drivers/razer/razer_bluetooth_fixture.hpp"
#include "drivers/vendor_drivers.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using platform::hid::PropertyMap;

// The base property set every case edits. Location 0x5000 is 20480 in decimal, the number that
// ends the session key below.
PropertyMap bluetoothMouse() {
  return {{"LocationID", std::int64_t{0x5000}},
          {"Product", kMouseName},
          {"Transport", std::string("Bluetooth Low Energy")},
          {"PhysicalDeviceUniqueID", kMouseID.toString()}};
}

class RazerBluetoothDriverTest : public RazerBluetoothFixture {
 protected:
  // Each call connects a new simulated HID device with these properties and empty remaining spec
  // parts.
  platform::hid::DeviceRef device(PropertyMap properties) {
    return registry.connect({std::move(properties), {}, {}, {}});
  }
  std::shared_ptr<RazerBluetoothDriver> make(PropertyMap properties) {
    // The provider lambda reads the fixture's `transport` member when called, not when the driver
    // is made.
    return RazerBluetoothDriver::make(device(std::move(properties)), [this] { return transport; });
  }

  // Posts device events to the scheduler's main queue, so they run only as virtual time is run.
  sim::SimHidRegistry registry{scheduler.mainQueue()};
};

TEST_F(RazerBluetoothDriverTest, BuiltOnlyForABluetoothMouse) {
  struct Case {
    const char* name;
    std::function<void(PropertyMap&)> change;
    bool built;
  };
  // As expected here, the Transport value matches "ble" or "bluetooth" in any case and anywhere in
  // the text ("xBlEx" builds). LocationID must be an integer, and Product must exist but may be
  // empty. The identifier may be absent or not a UUID.
  const std::vector<Case> cases = {
      {"Bluetooth Low Energy", [](PropertyMap&) {}, true},
      {"BLUETOOTH", [](PropertyMap& p) { p["Transport"] = std::string("BLUETOOTH"); }, true},
      {"ble", [](PropertyMap& p) { p["Transport"] = std::string("ble"); }, true},
      {"mixed case BlE", [](PropertyMap& p) { p["Transport"] = std::string("xBlEx"); }, true},
      {"USB", [](PropertyMap& p) { p["Transport"] = std::string("USB"); }, false},
      {"no transport", [](PropertyMap& p) { p.erase("Transport"); }, false},
      {"no location", [](PropertyMap& p) { p.erase("LocationID"); }, false},
      {"location as text", [](PropertyMap& p) { p["LocationID"] = std::string("5000"); }, false},
      {"no product", [](PropertyMap& p) { p.erase("Product"); }, false},
      {"empty product", [](PropertyMap& p) { p["Product"] = std::string(); }, true},
      {"no identifier", [](PropertyMap& p) { p.erase("PhysicalDeviceUniqueID"); }, true},
      {"identifier not a UUID",
       [](PropertyMap& p) { p["PhysicalDeviceUniqueID"] = std::string("C8:2E:47:10:95:01"); },
       true},
  };
  for (const auto& c : cases) {
    auto properties = bluetoothMouse();
    c.change(properties);
    // make() returns null for a refused device.
    EXPECT_EQ(make(properties) != nullptr, c.built) << c.name;
  }
  auto unparsed = bluetoothMouse();
  unparsed["PhysicalDeviceUniqueID"] = std::string("not a uuid");
  // A device whose identifier fails to parse is still built, but it has no peripheral identifier
  // to match by.
  EXPECT_FALSE(make(unparsed)->peripheralIdentifier());
  EXPECT_EQ(make(bluetoothMouse())->peripheralIdentifier(), kMouseID);
}

TEST_F(RazerBluetoothDriverTest, AnswersWithoutBluetooth) {
  const auto driver = make(bluetoothMouse());
  EXPECT_EQ(driver->driverID(), "razer-bluetooth");
  EXPECT_EQ(driver->locationID(), 0x5000);
  EXPECT_TRUE(driver->canChangeDPI());
  EXPECT_FALSE(driver->canChangePollingRate());
  EXPECT_FALSE(driver->canChangeLighting());
  EXPECT_FALSE(driver->reportsConnectionState());
  EXPECT_TRUE(driver->pollingRateOptions().empty());
  EXPECT_EQ(driver->writePolicy(), MouseDriverWritePolicy::verifiedDevice);
  // The key is the driver ID, "|", and the decimal location: 0x5000 gives "razer-bluetooth|20480".
  EXPECT_EQ(driver->sessionKey(), "razer-bluetooth|20480");
  // Any device at the same location, another product included.
  auto sameLocation = bluetoothMouse();
  sameLocation["Product"] = std::string("Another Mouse");
  // Only the location is compared, so a different product at 0x5000 still counts.
  EXPECT_TRUE(driver->represents(device(sameLocation)));
  auto elsewhere = bluetoothMouse();
  elsewhere["LocationID"] = std::int64_t{0x6000};
  EXPECT_FALSE(driver->represents(device(elsewhere)));
  auto noLocation = bluetoothMouse();
  noLocation.erase("LocationID");
  EXPECT_FALSE(driver->represents(device(noLocation)));
  // None of these queries made a Bluetooth central.
  EXPECT_EQ(bluetooth->centralCount(), 0);
}

TEST_F(RazerBluetoothDriverTest, ReadOutCarriesOnlyTheAskedFields) {
  const auto driver = make(bluetoothMouse());
  struct Case {
    MouseDriverMetricFields fields;
    MouseDriverMetrics expected;
  };
  MouseDriverMetrics all;
  all.batteryPercent = 80;
  all.dpi = 800;
  all.dpiOptions = std::vector<std::int64_t>{800, 1600, 3200};
  MouseDriverMetrics withoutOptions = all;
  withoutOptions.dpiOptions.reset();
  MouseDriverMetrics batteryOnly;
  batteryOnly.batteryPercent = 80;
  // The connection field alone expects every metric absent, and battery plus DPI leaves the
  // options out.
  for (const auto& c : std::vector<Case>{{Fields::all, all},
                                         {Fields{Fields::battery, Fields::dpi}, withoutOptions},
                                         {Fields::battery, batteryOnly},
                                         {Fields::connection, MouseDriverMetrics{}}}) {
    // readMetrics blocks on the transport, so it runs on its own thread while this one pumps the
    // scheduler.
    EXPECT_EQ(onMetricsThread([&] { return driver->readMetrics(c.fields); }), c.expected)
        << int{c.fields.rawValue};
  }
}

TEST_F(RazerBluetoothDriverTest, NothingReadLeavesEveryFieldAbsentAndWritesRefused) {
  // With the radio off, the transport's first operation ends at once with nothing.
  bluetooth->setState(platform::bluetooth::ManagerState::poweredOff);
  const auto driver = make(bluetoothMouse());
  EXPECT_EQ(onMetricsThread([&] { return driver->readMetrics(Fields::all); }),
            MouseDriverMetrics{});
  EXPECT_FALSE(onMetricsThread([&] { return driver->setDPI(800, {800, 1600}); }));
}

TEST_F(RazerBluetoothDriverTest, RegistryBuildsItOnlyWithATransportSource) {
  const auto hidMouse = device(bluetoothMouse());
  installVendorDrivers();
  // Without a transport source, the factory builds no razer-bluetooth driver even for a matching
  // device.
  EXPECT_FALSE(MouseDeviceDriverFactory::make("razer-bluetooth", hidMouse));
  auto source = std::make_shared<RazerBluetoothTransportSource>(
      bluetooth, [this] { return queue; }, timing());
  installVendorDrivers(source);
  const auto driver = MouseDeviceDriverFactory::make("razer-bluetooth", hidMouse);
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->driverID(), "razer-bluetooth");
  // The transport is made by the first read, once for every driver.
  EXPECT_EQ(source->get(), source->get());
  // Restores the factory's constructors so the source installed here does not reach later tests.
  MouseDeviceDriverFactory::setConstructors(MouseDeviceDriverFactory::standInConstructors());
}

// What the application relies on at its end: once its installation is gone, the
// registry holds nothing of the Bluetooth transport.
TEST_F(RazerBluetoothDriverTest, AnInstallationHoldsItsTransportSourceOnlyWhileItLasts) {
  const auto hidMouse = device(bluetoothMouse());
  auto source = std::make_shared<RazerBluetoothTransportSource>(
      bluetooth, [this] { return queue; }, timing());
  // Observes the source without owning it, so the check below sees whether anything else still
  // holds it.
  const std::weak_ptr<RazerBluetoothTransportSource> held = source;
  {
    // The installation takes the only strong reference. Leaving the scope must drop it from the
    // factory as well.
    const VendorDriverInstallation installation(std::move(source));
    EXPECT_TRUE(MouseDeviceDriverFactory::make("razer-bluetooth", hidMouse));
  }
  EXPECT_TRUE(held.expired());
  EXPECT_FALSE(MouseDeviceDriverFactory::make("razer-bluetooth", hidMouse));
}

// A serial queue run by hand: its work waits for a synchronous call, which first
// runs what was queued before it, as a serial queue does. Delayed work never runs.
class HandRunQueue final : public SerialQueue {
 public:
  void async(Work work) override { pending_.push_back(std::move(work)); }
  // Delayed work is discarded and an empty WorkItem returned, so no timeout the transport arms
  // ever fires.
  WorkItem asyncAfter(Delay /*delay*/, Work /*work*/) override { return {}; }
  void sync(Work work) override {
    // Marks this queue as current while work runs, so isCurrent() holds inside the queued items.
    CurrentQueueScope scope(this);
    // The count is fixed before running, so items queued by the ones now running wait for the next
    // sync().
    for (auto count = pending_.size(); count > 0; --count) {
      Work next = std::move(pending_.front());
      pending_.pop_front();
      next();
    }
    work();
  }
  [[nodiscard]] bool isCurrent() const override { return CurrentQueueScope::current() == this; }
  [[nodiscard]] const std::string& label() const override { return label_; }

 private:
  std::deque<Work> pending_;
  std::string label_ = "razer-bluetooth";
};

TEST_F(RazerBluetoothDriverTest, TheTransportEndsWithItsSourceEvenWithAReadStillQueued) {
  // Nothing calls sync() here, so anything queued on it stays pending.
  const auto handRun = std::make_shared<HandRunQueue>();
  auto source = std::make_shared<RazerBluetoothTransportSource>(
      bluetooth, [handRun] { return handRun; }, timing());
  const std::weak_ptr<RazerBluetoothTransport> made = source->get();
  // The read's work stays in pending_ because the queue is never run.
  made.lock()->read(kMouseID, kMouseName, Fields::all, [](auto) {});
  ASSERT_FALSE(made.expired());
  // Before, the queued read kept the transport (and its queue's thread) alive past
  // its source, so it could still run after the application had ended.
  source.reset();
  // The transport is gone even though its read still sits in handRun's pending list.
  EXPECT_TRUE(made.expired());
}

}  // namespace
}  // namespace clikora
