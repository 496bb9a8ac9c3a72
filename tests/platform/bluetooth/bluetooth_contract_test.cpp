// What every Bluetooth back end owes the program, checked against the simulated
// radio and against BlueZ (a stand-in on the private bus of dbus-run-session):
// the radio's state, finding the mouse, its GATT table, reads, notifications
// frame by frame, acknowledged writes, lost links, and handles that change.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "base/thread_serial_queue.hpp"
#include "platform/bluetooth/bluez_stand_in.hpp"
#include "platform/bluetooth_peripheral_identifier.hpp"
#include "platform/linux/bluez_central.hpp"
#include "platform/sim/sim_bluetooth.hpp"

namespace clikora::platform {
namespace {

namespace bt = bluetooth;
using Bytes = bt::Bytes;

// Both UUIDs are built from 16-bit short forms; the test mouse offers the battery service, so
// mouse() can find it by this UUID together with the vendor service.
const bt::GattUuid batteryService = bt::GattUuid::fromShort(0x180F);
const bt::GattUuid batteryLevel = bt::GattUuid::fromShort(0x2A19);
// The dereference assumes parse succeeds on this text. The same digits in lowercase are the UUID
// strings BluezStandIn reports for the vendor service and characteristics.
const bt::GattUuid vendorService = *bt::GattUuid::parse("52401523-F97C-7F90-0E7F-6C6F4E36DB1C");
const bt::GattUuid vendorWrite = *bt::GattUuid::parse("52401524-F97C-7F90-0E7F-6C6F4E36DB1C");
const bt::GattUuid vendorNotify = *bt::GattUuid::parse("52401525-F97C-7F90-0E7F-6C6F4E36DB1C");

// The identifier is derived from the adapter and device addresses that BluezStandIn exposes, so
// the simulated device and the bus device answer to the same mouseID; both dereferences assume the
// derivation and the parse succeed.
const Uuid mouseID = *Uuid::parse(*bluetoothPeripheralIdentifier(
    bluez::BluezStandIn::adapterAddress, bluez::BluezStandIn::deviceAddress));

// The peer answers each write with two notifications: the bytes written and
// 0xA0, then 0xA1 alone.
std::vector<Bytes> answer(const Bytes& written) {
  // Worked example: writing {0x31, 0x00, 0x0B} gives the frames {0x31, 0x00, 0x0B, 0xA0} and
  // {0xA1}, which the log shows as "value success 49 0 11 160" and then "value success 161".
  Bytes first = written;
  first.push_back(0xA0);
  return {first, {0xA1}};
}

// One Bluetooth back end with one LE mouse (battery 80 %, the vendor service),
// and the controls a test needs of its world.
class World {
 public:
  virtual ~World() = default;
  // The simulated world is usable at once; BluezWorld overrides this to wait until its bus name is
  // settled.
  virtual bool ready() { return true; }
  virtual bt::CentralRef makeCentral(std::shared_ptr<SerialQueue> queue) = 0;
  virtual void setPowered(bool powered) = 0;
  virtual void dropLink() = 0;
  virtual void removeDevice() = 0;
  virtual void addDevice() = 0;
  virtual void removeVendorService() = 0;
  // Every value the program wrote to the vendor characteristic, in order, returned as a copy.
  [[nodiscard]] virtual std::vector<Bytes> writes() const = 0;
};

class SimWorld final : public World {
 public:
  // The device is created at construction, so the central sees a connected mouse from its first
  // report.
  SimWorld() { addDevice(); }
  bt::CentralRef makeCentral(std::shared_ptr<SerialQueue> queue) override {
    return system_.makeCentral(std::move(queue));
  }
  void setPowered(bool powered) override {
    system_.setState(powered ? bt::ManagerState::poweredOn : bt::ManagerState::poweredOff);
  }
  void dropLink() override { system_.disconnect(device_); }
  void removeDevice() override { system_.remove(device_); }
  void addDevice() override {
    // A new device object replaces device_ each time, so DeviceThatComesBackIsANewHandle gets a
    // fresh one; the handlers below are attached to that new object.
    device_ = system_.add(
        {mouseID,
         "Razer Orochi V2",
         {{batteryService, {batteryLevel}}, {vendorService, {vendorWrite, vendorNotify}}},
         true});
    device_->setReadHandler([](const bt::GattUuid&) { return Bytes{80}; });
    // The list is shared with writes(), which the test thread calls, so both sides take mutex_;
    // the lock is released before the notifications are sent.
    device_->setWriteHandler([this](const bt::GattUuid&, const Bytes& value) {
      {
        std::lock_guard lock(mutex_);
        writes_.push_back(value);
      }
      // Each frame of the answer is notified separately and in order, which is what lets the
      // contract check one value per frame.
      for (auto& frame : answer(value)) device_->notify(vendorNotify, frame);
    });
  }
  // Only the vendor service is invalidated, which the tests expect to see as "modified 1".
  void removeVendorService() override { device_->modifyServices({vendorService}); }
  [[nodiscard]] std::vector<Bytes> writes() const override {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  sim::SimBluetoothSystem system_;
  std::shared_ptr<sim::SimBluetoothDevice> device_;
  // Mutable so that the const writes() can lock it.
  mutable std::mutex mutex_;
  std::vector<Bytes> writes_;
};

class BluezWorld final : public World {
 public:
  // The same answer() as SimWorld, so both back ends must produce identical logs for a write.
  BluezWorld() { standIn_.setResponder(answer); }
  bool ready() override { return standIn_.ready(); }
  bt::CentralRef makeCentral(std::shared_ptr<SerialQueue> queue) override {
    return factory_.makeCentral(std::move(queue));
  }
  void setPowered(bool powered) override { standIn_.setPowered(powered); }
  void dropLink() override { standIn_.setConnected(false); }
  void removeDevice() override { standIn_.removeDevice(); }
  void addDevice() override { standIn_.addDevice(); }
  void removeVendorService() override { standIn_.removeVendorService(); }
  // Each control is forwarded to standIn_; its setters are posted to the bus thread, so their
  // effects arrive later and the tests wait on the log or on eventually().
  [[nodiscard]] std::vector<Bytes> writes() const override { return standIn_.writes(); }

 private:
  bluez::BluezStandIn standIn_;
  // The central talks over the session bus, the same bus where standIn_ takes the name org.bluez.
  bluez::BluezCentralFactory factory_{bluez::BusKind::session};
};

// Turns a central event into the text the tests wait for; any alternative other than the four
// named first is reported as "disconnected".
std::string describe(const bt::CentralEvent& event) {
  if (const auto* state = std::get_if<bt::StateUpdated>(&event))
    return "state " + std::string(bt::toString(state->state));
  if (std::holds_alternative<bt::PeripheralDiscovered>(event)) return "discovered";
  if (std::holds_alternative<bt::PeripheralConnected>(event)) return "connected";
  if (std::holds_alternative<bt::PeripheralConnectFailed>(event)) return "connect failed";
  return "disconnected";
}

// The final std::get assumes ServicesModified is the only alternative left after the five checked
// before it.
std::string describe(const bt::PeripheralEvent& event) {
  const auto status = [](bt::Status s) { return std::string(bt::toString(s)); };
  if (const auto* e = std::get_if<bt::ServicesDiscovered>(&event))
    return "services " + status(e->status);
  if (const auto* e = std::get_if<bt::CharacteristicsDiscovered>(&event))
    return "characteristics " + e->service->uuid().toString() + " " + status(e->status);
  if (const auto* e = std::get_if<bt::ValueUpdated>(&event)) {
    std::string text = "value " + status(e->status);
    // Bytes are printed in decimal, so a frame {0xA1} becomes "value success 161".
    for (const auto byte : e->value) text += " " + std::to_string(byte);
    return text;
  }
  if (const auto* e = std::get_if<bt::NotificationStateUpdated>(&event))
    return "notify " + status(e->status);
  if (const auto* e = std::get_if<bt::ValueWritten>(&event)) return "written " + status(e->status);
  // The count is the number of invalidated services, for example 1 when only the vendor service
  // goes.
  return "modified " +
         std::to_string(std::get<bt::ServicesModified>(event).invalidatedServices.size());
}

// Events in arrival order, waited for with a time-out (no sleeps).
class EventLog {
 public:
  void add(std::string entry) {
    {
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    // Waiters are woken after the lock is released, so they can take it at once.
    changed_.notify_all();
  }
  // True once `entry` has arrived (counting from the start).
  bool waitFor(const std::string& entry) {
    std::unique_lock lock(mutex_);
    // The predicate searches the whole log, so an entry that arrived before the call still counts;
    // tests call clear() between phases so stale entries cannot satisfy a later wait. The wait
    // gives up after 10 seconds and returns false.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    });
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

// Waits, without sleeping, until `done` holds on the queue's thread.
template <typename Predicate>
bool eventually(const std::shared_ptr<SerialQueue>& queue, Predicate done) {
  // done() runs inside queue->sync, on the queue's own thread, so it reads the central's state in
  // turn with the events that change it; between tries the loop yields rather than sleeps, for at
  // most 10 seconds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limit) {
    bool result = false;
    queue->sync([&] { result = done(); });
    if (result) return true;
    std::this_thread::yield();
  }
  return false;
}

class BluetoothContract : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // "sim" selects the simulated radio; any other parameter selects the BlueZ world.
    if (GetParam() == "sim")
      world = std::make_unique<SimWorld>();
    else
      world = std::make_unique<BluezWorld>();
    // BluezWorld is ready only once it holds its bus name, which needs a session bus.
    ASSERT_TRUE(world->ready()) << "no session bus: run under dbus-run-session";
    // Made and listened to in one turn of its queue, so that its first report is heard.
    queue->sync([this] {
      central = world->makeCentral(queue);
      centralEvents = central->onEvent([this](const bt::CentralEvent& e) { log.add(describe(e)); });
    });
    // The initial report must say the radio is on before any test starts.
    ASSERT_TRUE(log.waitFor("state poweredOn"));
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so log goes before the subscriptions and the
    // central; they are dropped here first and the empty sync drains any callback already queued,
    // so none can reach a destroyed log.
    subscriptions.clear();
    centralEvents.reset();
    central.reset();
    queue->sync([] {});
  }

  bt::PeripheralRef mouse() {
    // Returns nullptr unless exactly one connected peripheral offers these services; a found
    // handle's events go to the log for the rest of the test, because its subscription is kept
    // until TearDown.
    auto found = central->retrieveConnectedPeripherals({batteryService, vendorService});
    if (found.size() != 1) return nullptr;
    auto handle = found.front();
    subscriptions.push_back(
        handle->onEvent([this](const bt::PeripheralEvent& e) { log.add(describe(e)); }));
    return handle;
  }

  bt::CharacteristicRef find(const bt::PeripheralRef& handle, const bt::GattUuid& uuid) {
    // services() is empty until discovery has run, so an undiscovered handle yields nullptr.
    for (const auto& service : handle->services().value_or(std::vector<bt::ServiceRef>{}))
      for (const auto& characteristic : service->characteristics())
        if (characteristic->uuid() == uuid) return characteristic;
    return nullptr;
  }

  // Discovers both services and their characteristics.
  bool discover(const bt::PeripheralRef& handle) {
    // Services are asked for first; characteristics can only be requested for services that
    // discovery has returned.
    handle->discoverServices({batteryService, vendorService});
    if (!log.waitFor("services success")) return false;
    for (const auto& service : handle->services().value_or(std::vector<bt::ServiceRef>{}))
      handle->discoverCharacteristics({}, service);
    // Each service reports its own completion, so both lines must be waited for.
    return log.waitFor("characteristics " + batteryService.toString() + " success") &&
           log.waitFor("characteristics " + vendorService.toString() + " success");
  }

  std::unique_ptr<World> world;
  // One serial queue carries all central work and callbacks for the test.
  std::shared_ptr<SerialQueue> queue = std::make_shared<ThreadSerialQueue>("bluetooth-contract");
  bt::CentralRef central;
  Subscription centralEvents;
  std::vector<Subscription> subscriptions;
  EventLog log;
};

TEST_P(BluetoothContract, FindsTheConnectedMouseByServiceAndByIdentifier) {
  const auto handle = mouse();
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->identifier(), mouseID);
  EXPECT_EQ(handle->name(), "Razer Orochi V2");
  EXPECT_EQ(handle->state(), bt::PeripheralState::connected);
  // Nothing has been discovered yet, so services() has no value.
  EXPECT_FALSE(handle->services());
  const auto byIdentifier = central->retrievePeripherals({mouseID});
  ASSERT_EQ(byIdentifier.size(), 1U);
  // Looking the mouse up by identifier must return the very same handle object, not a second one
  // for the same device.
  EXPECT_EQ(byIdentifier.front(), handle);
  // A random identifier matches no peripheral.
  EXPECT_TRUE(central->retrievePeripherals({Uuid::random()}).empty());
}

TEST_P(BluetoothContract, ReadsTheBatteryAndExchangesFramesWithTheVendorService) {
  const auto handle = mouse();
  ASSERT_TRUE(handle && discover(handle));
  const auto level = find(handle, batteryLevel);
  const auto request = find(handle, vendorWrite);
  const auto reply = find(handle, vendorNotify);
  ASSERT_TRUE(level && request && reply);

  handle->readValue(level);
  // The battery level the world was set up with is 80.
  ASSERT_TRUE(log.waitFor("value success 80"));
  handle->setNotifyValue(true, reply);
  ASSERT_TRUE(log.waitFor("notify success"));
  // Notifications are enabled before writing, since BluezStandIn only plays an answer back while
  // the reply characteristic is notifying.
  EXPECT_TRUE(reply->isNotifying());

  log.clear();
  handle->writeValue({0x31, 0x00, 0x0B}, request);
  // 161 is 0xA1, the last frame of the answer, so by this point every entry has arrived.
  ASSERT_TRUE(log.waitFor("value success 161"));
  // The acknowledgement comes before the answer; each frame is one value.
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"written success", "value success 49 0 11 160",
                                                     "value success 161"}));
  EXPECT_EQ(world->writes(), (std::vector<Bytes>{{0x31, 0x00, 0x0B}}));
}

TEST_P(BluetoothContract, ReportsTheRadioGoingOffAndOn) {
  world->setPowered(false);
  ASSERT_TRUE(log.waitFor("state poweredOff"));
  EXPECT_EQ(central->state(), bt::ManagerState::poweredOff);
  // With the radio off no peripheral counts as connected; in the BlueZ world powering off also
  // clears the device's Connected property.
  EXPECT_TRUE(central->retrieveConnectedPeripherals({}).empty());
  log.clear();
  world->setPowered(true);
  ASSERT_TRUE(log.waitFor("state poweredOn"));
}

TEST_P(BluetoothContract, LostLinkIsReportedAndEndsNotifications) {
  const auto handle = mouse();
  ASSERT_TRUE(handle && discover(handle));
  const auto reply = find(handle, vendorNotify);
  handle->setNotifyValue(true, reply);
  ASSERT_TRUE(log.waitFor("notify success"));
  world->dropLink();
  // Losing the link must be reported and must also clear the notifying flag of the characteristic.
  ASSERT_TRUE(log.waitFor("disconnected"));
  EXPECT_EQ(handle->state(), bt::PeripheralState::disconnected);
  EXPECT_FALSE(reply->isNotifying());

  // Reconnecting the same handle; BluezStandIn's Connect sets Connected and ServicesResolved
  // again.
  central->connect(handle);
  ASSERT_TRUE(log.waitFor("connected"));
  EXPECT_EQ(handle->state(), bt::PeripheralState::connected);
}

TEST_P(BluetoothContract, DeviceThatComesBackIsANewHandle) {
  const auto first = mouse();
  ASSERT_TRUE(first);
  world->removeDevice();
  // Removal arrives asynchronously, so the lookup is retried on the queue until it finds nothing.
  ASSERT_TRUE(eventually(queue, [&] { return central->retrievePeripherals({mouseID}).empty(); }));
  world->addDevice();
  ASSERT_TRUE(eventually(queue, [&] { return !central->retrievePeripherals({mouseID}).empty(); }));
  const auto second = central->retrievePeripherals({mouseID}).front();
  // A device that returns is a new handle with the same identifier, and the old handle stays
  // disconnected.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->identifier(), first->identifier());
  EXPECT_EQ(first->state(), bt::PeripheralState::disconnected);
}

TEST_P(BluetoothContract, RemovedServiceIsReportedAsModified) {
  const auto handle = mouse();
  ASSERT_TRUE(handle && discover(handle));
  world->removeVendorService();
  ASSERT_TRUE(log.waitFor("modified 1"));
  const auto services = handle->services();
  ASSERT_TRUE(services);
  // After the invalidation the vendor service must no longer be listed.
  for (const auto& service : *services) EXPECT_NE(service->uuid(), vendorService);
}

// The parameter string is used as the test-name suffix, giving one run per back end.
INSTANTIATE_TEST_SUITE_P(Backends, BluetoothContract, testing::Values("sim", "bluez"),
                         [](const auto& testInfo) { return testInfo.param; });

// What only the BlueZ back end does.
class BluezCentralTest : public testing::Test {
 protected:
  // Kept out of SetUp so a test can configure standIn first, as RefusedAccessIsUnauthorized does
  // with denyAccess.
  void start() {
    ASSERT_TRUE(standIn.ready());
    queue->sync([this] {
      central = factory.makeCentral(queue);
      events = central->onEvent([this](const bt::CentralEvent& e) { log.add(describe(e)); });
    });
  }
  void TearDown() override {
    events.reset();
    central.reset();
    queue->sync([] {});  // the last events are delivered before the log goes
  }

  bluez::BluezStandIn standIn;
  bluez::BluezCentralFactory factory{bluez::BusKind::session};
  std::shared_ptr<SerialQueue> queue = std::make_shared<ThreadSerialQueue>("bluez");
  bt::CentralRef central;
  Subscription events;
  EventLog log;
};

TEST_F(BluezCentralTest, RefusedAccessIsUnauthorized) {
  // GetManagedObjects is refused from now on, which the central must report as unauthorized.
  standIn.denyAccess(true);
  start();
  EXPECT_TRUE(log.waitFor("state unauthorized"));
}

TEST_F(BluezCentralTest, ScanAsksForLowEnergyDevicesOfTheServices) {
  start();
  ASSERT_TRUE(log.waitFor("state poweredOn"));
  central->scanForPeripherals({batteryService, vendorService});
  EXPECT_TRUE(log.waitFor("discovered"));
  central->stopScan();
  // The stop call reaches the bus thread asynchronously, so the recorded calls are polled until
  // all three are there.
  ASSERT_TRUE(eventually(queue, [&] { return standIn.discoveryCalls().size() == 3; }));
  EXPECT_EQ(standIn.discoveryCalls(),
            (std::vector<std::string>{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}));
}

TEST_F(BluezCentralTest, FailedConnectionIsReported) {
  start();
  ASSERT_TRUE(log.waitFor("state poweredOn"));
  const auto handle = central->retrievePeripherals({mouseID}).front();
  // The mouse starts connected; it is disconnected first so that connect() has to make a Connect
  // call.
  standIn.setConnected(false);
  ASSERT_TRUE(log.waitFor("disconnected"));
  // failNextConnect affects exactly one Connect; connectCalls() then shows the central made a
  // single attempt and did not retry.
  standIn.failNextConnect("org.bluez.Error.Failed");
  central->connect(handle);
  EXPECT_TRUE(log.waitFor("connect failed"));
  EXPECT_EQ(standIn.connectCalls(), 1);
}

TEST_F(BluezCentralTest, SignalsFromOtherPeersAreIgnored) {
  start();
  ASSERT_TRUE(log.waitFor("state poweredOn"));
  const auto handle = central->retrievePeripherals({mouseID}).front();
  // Another peer on the bus claims to be BlueZ and renames the mouse.
  sd_bus* other = nullptr;
  // A second, separate bus connection, which does not own the name org.bluez.
  ASSERT_GE(sd_bus_open_user(&other), 0);
  sd_bus_message* spoof = nullptr;
  ASSERT_GE(sd_bus_message_new_signal(other, &spoof, bluez::BluezStandIn::devicePath,
                                      "org.freedesktop.DBus.Properties", "PropertiesChanged"),
            0);
  // Signature sa{sv}as: the interface, one entry setting Name to "Spoofed", and an empty
  // invalidated list.
  sd_bus_message_append(spoof, "sa{sv}as", "org.bluez.Device1", 1, "Name", "s", "Spoofed", 0);
  ASSERT_GE(sd_bus_send(other, spoof, nullptr), 0);
  sd_bus_flush(other);
  sd_bus_message_unref(spoof);
  sd_bus_flush_close_unref(other);
  // What BlueZ itself says afterwards is taken.
  standIn.setConnected(false);
  ASSERT_TRUE(log.waitFor("disconnected"));
  EXPECT_EQ(handle->name(), "Razer Orochi V2");
}

}  // namespace
}  // namespace clikora::platform
