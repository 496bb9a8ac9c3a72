/*
 * Drives the simulated Bluetooth central and peripherals through a virtual scheduler. The fixture
 * adds one device with two services, answers every read with 77, makes a central on a serial queue
 * and records each central and peripheral event as a short string. Answers to calls are queued, so
 * every step is followed by runUntilIdle or advance before events are checked. Injected faults,
 * hooks, delays, duplicates and link changes are then checked against those strings and the
 * system's call log.
 */
#include "platform/sim/sim_bluetooth.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/sim/virtual_scheduler.hpp"

namespace clikora::sim {
namespace {

using namespace std::chrono_literals;
namespace bt = platform::bluetooth;

// GATT UUIDs built from their short forms; in the simulated device, service holds level and other
// holds name.
const bt::GattUuid service = bt::GattUuid::fromShort(0x180F);
const bt::GattUuid level = bt::GattUuid::fromShort(0x2A19);
const bt::GattUuid other = bt::GattUuid::fromShort(0x1800);
const bt::GattUuid name = bt::GattUuid::fromShort(0x2A00);
// The fixed identifier used both to add the device and to retrieve its handles.
const Uuid deviceID = *Uuid::parse("AABBCCDD-EEFF-8000-8000-112233445566");

// The name of an event, with what it carries that tests look at.
std::string describe(const bt::CentralEvent& event) {
  // Statuses are spelled with bt::toString, so an expected string such as "connect failed failed"
  // is a word followed by the status name. Any alternative not named earlier reads as
  // "disconnected".
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, bt::StateUpdated>)
          return "state " + std::string(bt::toString(e.state));
        else if constexpr (std::is_same_v<E, bt::PeripheralDiscovered>)
          return "discovered";
        else if constexpr (std::is_same_v<E, bt::PeripheralConnected>)
          return "connected";
        else if constexpr (std::is_same_v<E, bt::PeripheralConnectFailed>)
          return "connect failed " + std::string(bt::toString(e.status));
        else
          return "disconnected";
      },
      event);
}

std::string describe(const bt::PeripheralEvent& event) {
  // ValueUpdated lists its bytes in decimal, so a read answered with {77} reads "value success
  // 77". The last branch gives the number of invalidated services.
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, bt::ServicesDiscovered>)
          return "services " + std::string(bt::toString(e.status));
        else if constexpr (std::is_same_v<E, bt::CharacteristicsDiscovered>)
          return "characteristics " + std::string(bt::toString(e.status));
        else if constexpr (std::is_same_v<E, bt::ValueUpdated>) {
          std::string text = "value " + std::string(bt::toString(e.status));
          for (const auto byte : e.value) text += " " + std::to_string(byte);
          return text;
        } else if constexpr (std::is_same_v<E, bt::NotificationStateUpdated>)
          return "notify " + std::string(bt::toString(e.status));
        else if constexpr (std::is_same_v<E, bt::ValueWritten>)
          return "written " + std::string(bt::toString(e.status));
        else
          return "modified " + std::to_string(e.invalidatedServices.size());
      },
      event);
}

class SimBluetoothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every read, whatever its UUID, is answered with the single byte 77.
    device = system.add({deviceID, "Mouse", {{service, {level}}, {other, {name}}}, true});
    device->setReadHandler([](const bt::GattUuid&) { return bt::Bytes{77}; });
    central = system.makeCentral(queue);
    // The central subscribes before the first runUntilIdle, so the state event a new central
    // reports is recorded.
    centralSubscription = central->onEvent(
        [this](const bt::CentralEvent& event) { centralEvents.push_back(describe(event)); });
    scheduler.runUntilIdle();
  }

  // Subscribes once per handle pointer, so repeated calls do not record events twice, while a
  // renewed handle gets its own subscription. On a failed lookup it returns null after the
  // EXPECT_EQ has already recorded the failure.
  bt::PeripheralRef peripheral() {
    auto found = central->retrievePeripherals({deviceID});
    EXPECT_EQ(found.size(), 1U);
    auto handle = found.empty() ? nullptr : found[0];
    if (handle && !subscriptions.count(handle.get()))
      subscriptions.emplace(handle.get(), handle->onEvent([this](const bt::PeripheralEvent& e) {
        peripheralEvents.push_back(describe(e));
      }));
    return handle;
  }

  // Discovers the battery service and its Battery Level characteristic.
  bt::CharacteristicRef discoverLevel(const bt::PeripheralRef& handle) {
    // Discovery is filtered to service, so exactly one service is expected and anything else
    // returns null. The empty list then asks for all of its characteristics.
    handle->discoverServices({service});
    scheduler.runUntilIdle();
    const auto services = handle->services();
    if (!services || services->size() != 1) return nullptr;
    handle->discoverCharacteristics({}, services->front());
    scheduler.runUntilIdle();
    const auto characteristics = services->front()->characteristics();
    return characteristics.empty() ? nullptr : characteristics.front();
  }

  // Members are initialized in declaration order, and queue's initializer uses scheduler, so
  // scheduler must stay declared first.
  VirtualScheduler scheduler;
  std::shared_ptr<SerialQueue> queue = scheduler.makeSerialQueue("bluetooth");
  SimBluetoothSystem system;
  std::shared_ptr<SimBluetoothDevice> device;
  bt::CentralRef central;
  Subscription centralSubscription;
  // Subscriptions are keyed by peripheral address, so each handle holds at most one.
  std::map<const bt::Peripheral*, Subscription> subscriptions;
  std::vector<std::string> centralEvents;
  std::vector<std::string> peripheralEvents;
};

TEST_F(SimBluetoothTest, NewCentralReportsItsStateThenEveryChange) {
  // A new central first reports the current state, and each setState then adds one event in order.
  EXPECT_EQ(centralEvents, (std::vector<std::string>{"state poweredOn"}));
  system.setState(bt::ManagerState::poweredOff);
  system.setState(bt::ManagerState::unauthorized);
  scheduler.runUntilIdle();
  EXPECT_EQ(centralEvents, (std::vector<std::string>{"state poweredOn", "state poweredOff",
                                                     "state unauthorized"}));
  // While the radio is not powered on, neither lookup returns the device.
  EXPECT_TRUE(central->retrievePeripherals({deviceID}).empty());
  EXPECT_TRUE(central->retrieveConnectedPeripherals({service}).empty());
}

TEST_F(SimBluetoothTest, GattStepsAnswerWithEventsInOrder) {
  auto handle = peripheral();
  EXPECT_EQ(handle->state(), bt::PeripheralState::connected);
  EXPECT_EQ(handle->name(), "Mouse");
  EXPECT_FALSE(handle->services());
  const auto characteristic = discoverLevel(handle);
  ASSERT_TRUE(characteristic);
  EXPECT_EQ(characteristic->uuid(), level);

  handle->readValue(characteristic);
  handle->setNotifyValue(true, characteristic);
  scheduler.runUntilIdle();
  EXPECT_TRUE(characteristic->isNotifying());

  // A write is acknowledged before anything its handler notifies; each
  // notification is one event.
  device->setWriteHandler([this](const bt::GattUuid& uuid, const bt::Bytes& value) {
    device->notify(uuid, {value[0]});
    device->notify(uuid, {static_cast<std::uint8_t>(value[0] + 1)});
  });
  handle->writeValue({5}, characteristic);
  scheduler.runUntilIdle();
  // The write is acknowledged with "written success" before the two notifications its handler
  // sends, 5 and then 5 + 1 = 6.
  EXPECT_EQ(peripheralEvents,
            (std::vector<std::string>{"services success", "characteristics success",
                                      "value success 77", "notify success", "written success",
                                      "value success 5", "value success 6"}));
  const auto calls = system.calls();
  // The call log holds the five GATT calls made above, and the last records the write with its
  // characteristic and bytes.
  ASSERT_EQ(calls.size(), 5U);
  EXPECT_EQ(calls.back(),
            (SimBluetoothCallRecord{SimBluetoothCall::writeValue, deviceID, level, bt::Bytes{5}}));
}

TEST_F(SimBluetoothTest, FaultsFailOrSilenceEachCall) {
  struct Case {
    SimBluetoothCall call;
    bool drop;
    std::string expected;  // the last event after the call, or "" for none
  };
  // fail makes the next matching call answer with the given status, while drop makes it go
  // unanswered, so no event follows.
  const std::vector<Case> cases = {
      {SimBluetoothCall::readValue, false, "value notPermitted"},
      {SimBluetoothCall::readValue, true, ""},
      {SimBluetoothCall::setNotifyValue, false, "notify notPermitted"},
      {SimBluetoothCall::setNotifyValue, true, ""},
      {SimBluetoothCall::writeValue, false, "written notPermitted"},
      {SimBluetoothCall::writeValue, true, ""},
  };
  auto handle = peripheral();
  const auto characteristic = discoverLevel(handle);
  ASSERT_TRUE(characteristic);
  for (const auto& c : cases) {
    peripheralEvents.clear();
    if (c.drop)
      device->drop(c.call, 1);
    else
      device->fail(c.call, bt::Status::notPermitted, 1);
    if (c.call == SimBluetoothCall::readValue) handle->readValue(characteristic);
    if (c.call == SimBluetoothCall::setNotifyValue) handle->setNotifyValue(true, characteristic);
    if (c.call == SimBluetoothCall::writeValue) handle->writeValue({1}, characteristic);
    scheduler.runUntilIdle();
    EXPECT_EQ(peripheralEvents.empty() ? "" : peripheralEvents.back(), c.expected);
  }
  // The faults were for one call each.
  peripheralEvents.clear();
  // A count of 1 is used up by a single call, so the next read answers normally.
  handle->readValue(characteristic);
  scheduler.runUntilIdle();
  EXPECT_EQ(peripheralEvents, (std::vector<std::string>{"value success 77"}));
}

TEST_F(SimBluetoothTest, DiscoveryFaults) {
  auto handle = peripheral();
  // The failed discovery leaves services unset, and the unfiltered retry then finds both services.
  device->fail(SimBluetoothCall::discoverServices, bt::Status::failed, 1);
  handle->discoverServices({});
  scheduler.runUntilIdle();
  EXPECT_FALSE(handle->services());
  handle->discoverServices({});
  scheduler.runUntilIdle();
  ASSERT_TRUE(handle->services());
  EXPECT_EQ(handle->services()->size(), 2U);
  // With no count given, the characteristics discovery fails and none are stored.
  device->fail(SimBluetoothCall::discoverCharacteristics, bt::Status::failed);
  handle->discoverCharacteristics({}, handle->services()->front());
  scheduler.runUntilIdle();
  EXPECT_TRUE(handle->services()->front()->characteristics().empty());
  EXPECT_EQ(peripheralEvents, (std::vector<std::string>{"services failed", "services success",
                                                        "characteristics failed"}));
}

TEST_F(SimBluetoothTest, HandlesAreStableUntilRenewedOrReAdded) {
  auto first = peripheral();
  // Both lookups return the same handle object, while an unknown service UUID matches nothing.
  EXPECT_EQ(central->retrievePeripherals({deviceID})[0], first);
  EXPECT_EQ(central->retrieveConnectedPeripherals({service})[0], first);
  EXPECT_TRUE(central->retrieveConnectedPeripherals({bt::GattUuid::fromShort(0x1234)}).empty());

  // Renewing gives a new handle with the same identifier, and the old one reads disconnected.
  // Removing and adding the device again also yields a different handle.
  system.renewHandles(device);
  auto second = central->retrievePeripherals({deviceID})[0];
  EXPECT_NE(second, first);
  EXPECT_EQ(second->identifier(), first->identifier());
  EXPECT_EQ(first->state(), bt::PeripheralState::disconnected);
  EXPECT_EQ(second->state(), bt::PeripheralState::connected);

  system.remove(device);
  EXPECT_TRUE(central->retrievePeripherals({deviceID}).empty());
  device = system.add({deviceID, "Mouse", {{service, {level}}}, true});
  EXPECT_NE(central->retrievePeripherals({deviceID})[0], second);
}

TEST_F(SimBluetoothTest, LinksDropAndComeBack) {
  auto handle = peripheral();
  const auto characteristic = discoverLevel(handle);
  handle->setNotifyValue(true, characteristic);
  scheduler.runUntilIdle();

  // Disconnecting also ends notifications, and reads over the down link get no answer at all.
  system.disconnect(device);
  scheduler.runUntilIdle();
  EXPECT_EQ(centralEvents.back(), "disconnected");
  EXPECT_EQ(handle->state(), bt::PeripheralState::disconnected);
  EXPECT_FALSE(characteristic->isNotifying());
  // Nothing is answered over a link that is down.
  peripheralEvents.clear();
  handle->readValue(characteristic);
  scheduler.runUntilIdle();
  EXPECT_TRUE(peripheralEvents.empty());

  // Out of range: the connection stays pending until the mouse is back.
  device->setReachable(false);
  // Connecting to an unreachable device leaves it connecting until it is reachable again.
  central->connect(handle);
  scheduler.runUntilIdle();
  EXPECT_EQ(handle->state(), bt::PeripheralState::connecting);
  device->setReachable(true);
  scheduler.runUntilIdle();
  EXPECT_EQ(centralEvents.back(), "connected");
  EXPECT_EQ(handle->state(), bt::PeripheralState::connected);

  // The radio going off drops the link; coming back brings it up again.
  system.setState(bt::ManagerState::poweredOff);
  EXPECT_EQ(handle->state(), bt::PeripheralState::disconnected);
  system.setState(bt::ManagerState::poweredOn);
  EXPECT_EQ(handle->state(), bt::PeripheralState::connected);

  // A connect fault is reported as PeripheralConnectFailed carrying the injected status.
  device->fail(SimBluetoothCall::connect, bt::Status::failed, 1);
  central->connect(handle);
  scheduler.runUntilIdle();
  EXPECT_EQ(centralEvents.back(), "connect failed failed");
}

TEST_F(SimBluetoothTest, ScanReportsMatchingDevicesUntilStopped) {
  // isScanning is true at once, but discovery events arrive only when the queue runs. scanCount
  // counts the scans started.
  central->scanForPeripherals({service});
  EXPECT_TRUE(central->isScanning());
  scheduler.runUntilIdle();
  EXPECT_EQ(centralEvents.back(), "discovered");
  central->stopScan();
  EXPECT_FALSE(central->isScanning());
  EXPECT_EQ(system.scanCount(), 1);
}

TEST_F(SimBluetoothTest, HooksRunBeforeTheAnswerAndCanCutTheLink) {
  auto handle = peripheral();
  const auto characteristic = discoverLevel(handle);
  // The hook runs before the read is answered, so the disconnect it makes leaves the read
  // unanswered.
  device->onNextCall(SimBluetoothCall::readValue, [this] { system.disconnect(device); });
  peripheralEvents.clear();
  handle->readValue(characteristic);
  scheduler.runUntilIdle();
  EXPECT_TRUE(peripheralEvents.empty());
  EXPECT_EQ(centralEvents.back(), "disconnected");
}

TEST_F(SimBluetoothTest, ServicesModifiedDropsTheInvalidatedServices) {
  auto handle = peripheral();
  handle->discoverServices({});
  scheduler.runUntilIdle();
  // Invalidating other leaves only service and reports one invalidated service.
  device->modifyServices({other});
  scheduler.runUntilIdle();
  EXPECT_EQ(peripheralEvents.back(), "modified 1");
  ASSERT_EQ(handle->services()->size(), 1U);
  EXPECT_EQ(handle->services()->front()->uuid(), service);
}

TEST_F(SimBluetoothTest, DuplicateAndLateEvents) {
  auto handle = peripheral();
  const auto characteristic = discoverLevel(handle);
  peripheralEvents.clear();
  device->setDuplicateEvents(true);
  // Each answer is delayed 5 s and sent twice, so nothing is seen after 4 s and both copies arrive
  // once the full 5 s have passed.
  device->setEventDelay(5s);
  handle->readValue(characteristic);
  scheduler.advance(4s);
  EXPECT_TRUE(peripheralEvents.empty());
  scheduler.advance(1s);
  EXPECT_EQ(peripheralEvents, (std::vector<std::string>{"value success 77", "value success 77"}));
}

TEST(GattUuid, ShortAndFullForms) {
  // Four hex digits in either case parse as a short UUID, and the full form built on the standard
  // Bluetooth base equals the short one. toString prints upper case, giving short UUIDs their
  // four-digit form.
  EXPECT_EQ(bt::GattUuid::parse("180f"), bt::GattUuid::fromShort(0x180F));
  EXPECT_EQ(bt::GattUuid::parse("0000180F-0000-1000-8000-00805F9B34FB"),
            bt::GattUuid::fromShort(0x180F));
  EXPECT_EQ(bt::GattUuid::fromShort(0x2A19).toString(), "2A19");
  EXPECT_EQ(bt::GattUuid::parse("52401523-f97c-7f90-0e7f-6c6f4e36db1c")->toString(),
            "52401523-F97C-7F90-0E7F-6C6F4E36DB1C");
  // An empty string, three digits, a non-hex digit, a sign and a full form one digit short are all
  // refused.
  for (const char* bad : {"", "18F", "180G", "+180", "0000180F-0000-1000-8000-00805F9B34F"})
    EXPECT_FALSE(bt::GattUuid::parse(bad)) << bad;
}

}  // namespace
}  // namespace clikora::sim
