/*
 * Simulates the platform's Bluetooth LE central against one shared world: radio state, devices,
 * weakly held centrals, a call log and a scan count, all guarded by one mutex. SimBluetoothSystem
 * and SimBluetoothDevice change the world from the test side; SimCentral and SimPeripheral serve
 * the host. A host call on a peripheral is first recorded and its one-shot hook run outside the
 * lock. It is then checked against the handle's currency, the radio and the link, and its fault
 * applies. The answer is posted to the central's serial queue with the device's delay, twice when
 * duplication is on. Changes to discovered services and notify state run just before delivery, so
 * the host sees them together with the event.
 */
#include "platform/sim/sim_bluetooth.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "base/signal.hpp"

namespace clikora::sim {

namespace bt = platform::bluetooth;
using bt::Bytes;
using bt::GattUuid;
using bt::ManagerState;
using bt::Status;

namespace {
class SimCentral;
class SimPeripheral;
}  // namespace

namespace detail {

struct SimBluetoothDeviceState {
  explicit SimBluetoothDeviceState(SimBluetoothDeviceSpec deviceSpec)
      : spec(std::move(deviceSpec)), connected(spec.connected) {}

  // A fault: a status to answer with, or none to leave the call unanswered.
  struct Fault {
    // An empty status means the call is dropped: nothing is posted back.
    std::optional<Status> status;
    // With no count the fault applies to every call; with a count it is spent down to 0, and the
    // entry then stays but no longer acts.
    std::optional<int> remaining;
  };

  SimBluetoothDeviceSpec spec;
  bool present = true;
  bool connected = false;
  // Only reachable devices are reported by scans, and a pending connection completes only once its
  // device is reachable.
  bool reachable = true;
  // The link state at power-off, so that powering on can restore it.
  bool linkedBeforePowerOff = false;
  int generation = 0;  // handles of older generations are stale
  std::map<SimBluetoothCall, Fault> faults;
  std::map<SimBluetoothCall, std::function<void()>> hooks;
  bool duplicate = false;
  std::chrono::nanoseconds delay{0};
  SimBluetoothDevice::ReadHandler readHandler;
  SimBluetoothDevice::WriteHandler writeHandler;

  [[nodiscard]] bool offers(const std::vector<GattUuid>& serviceUuids) const {
    // An empty filter matches every device, even one with no services.
    if (serviceUuids.empty()) return true;
    return std::any_of(spec.services.begin(), spec.services.end(),
                       [&](const SimGattService& s) { return bt::isWanted(serviceUuids, s.uuid); });
  }
};

struct SimBluetoothWorld {
  mutable std::mutex mutex;
  ManagerState state = ManagerState::poweredOn;
  std::vector<std::shared_ptr<SimBluetoothDeviceState>> devices;
  std::vector<std::weak_ptr<SimCentral>> centrals;
  std::vector<SimBluetoothCallRecord> calls;
  int scans = 0;

  std::vector<std::shared_ptr<SimCentral>> liveCentralsLocked() {
    std::vector<std::shared_ptr<SimCentral>> result;
    // Pruning changes the list itself, so callers must hold the mutex even though the method only
    // looks like a query.
    std::erase_if(centrals, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : centrals)
      if (auto central = weak.lock()) result.push_back(std::move(central));
    return result;
  }
};

}  // namespace detail

namespace {

using detail::SimBluetoothDeviceState;
using detail::SimBluetoothWorld;
using World = std::shared_ptr<SimBluetoothWorld>;
using DeviceState = std::shared_ptr<SimBluetoothDeviceState>;

class SimCharacteristic final : public bt::Characteristic {
 public:
  SimCharacteristic(World world, GattUuid uuid) : world_(std::move(world)), uuid_(uuid) {}
  [[nodiscard]] GattUuid uuid() const override { return uuid_; }
  [[nodiscard]] bool isNotifying() const override {
    std::lock_guard lock(world_->mutex);
    // The flag changes only through delivered set-notify events and through resets when the link
    // or the radio goes down.
    return notifying;
  }
  bool notifying = false;  // guarded by the world's mutex

 private:
  World world_;
  GattUuid uuid_;
};

class SimService final : public bt::Service {
 public:
  SimService(World world, GattUuid uuid) : world_(std::move(world)), uuid_(uuid) {}
  [[nodiscard]] GattUuid uuid() const override { return uuid_; }
  [[nodiscard]] std::vector<bt::CharacteristicRef> characteristics() const override {
    std::lock_guard lock(world_->mutex);
    return {characteristicsLocked.begin(), characteristicsLocked.end()};
  }
  std::vector<std::shared_ptr<SimCharacteristic>> characteristicsLocked;  // guarded

 private:
  World world_;
  GattUuid uuid_;
};

class SimCentral;

class SimPeripheral final : public bt::Peripheral,
                            public std::enable_shared_from_this<SimPeripheral> {
 public:
  SimPeripheral(World world, std::weak_ptr<SimCentral> central, DeviceState device)
      : world_(std::move(world)),
        central_(std::move(central)),
        device_(std::move(device)),
        identifier_(device_->spec.identifier),
        generation_(device_->generation) {}

  [[nodiscard]] Uuid identifier() const override { return identifier_; }
  [[nodiscard]] std::optional<std::string> name() const override {
    std::lock_guard lock(world_->mutex);
    return device_->spec.name;
  }
  [[nodiscard]] bt::PeripheralState state() const override;
  [[nodiscard]] std::optional<std::vector<bt::ServiceRef>> services() const override {
    std::lock_guard lock(world_->mutex);
    // An empty optional means no discovery has been delivered yet, which differs from a discovery
    // that found nothing.
    if (!servicesLocked) return std::nullopt;
    return std::vector<bt::ServiceRef>(servicesLocked->begin(), servicesLocked->end());
  }
  void discoverServices(const std::vector<GattUuid>& serviceUuids) override;
  void discoverCharacteristics(const std::vector<GattUuid>& characteristicUuids,
                               const bt::ServiceRef& service) override;
  void readValue(const bt::CharacteristicRef& characteristic) override;
  void setNotifyValue(bool enabled, const bt::CharacteristicRef& characteristic) override;
  void writeValue(const Bytes& value, const bt::CharacteristicRef& characteristic) override;
  [[nodiscard]] Subscription onEvent(
      std::function<void(const bt::PeripheralEvent&)> handler) override {
    return events_.connect(std::move(handler));
  }

  // Callers hold the world's mutex.
  [[nodiscard]] bool isCurrentLocked() const;
  void resetNotifyingLocked() {
    if (!servicesLocked) return;
    for (const auto& service : *servicesLocked)
      for (const auto& characteristic : service->characteristicsLocked)
        characteristic->notifying = false;
  }
  // Handles are matched by pointer, so a characteristic from another handle or from a removed
  // service is not found.
  std::shared_ptr<SimCharacteristic> findLocked(const bt::CharacteristicRef& handle) const {
    if (!servicesLocked) return nullptr;
    for (const auto& service : *servicesLocked)
      for (const auto& characteristic : service->characteristicsLocked)
        if (characteristic == handle) return characteristic;
    return nullptr;
  }
  // Posts `event` to the central's queue with the device's delay and duplication;
  // `apply` runs under the world's mutex just before each delivery.
  void postLocked(bt::PeripheralEvent event, std::function<void()> apply = {});

  const DeviceState& device() const { return device_; }

  // A host call arrives: it is recorded and the hook waiting for it runs.
  void arrive(SimBluetoothCall call, std::optional<GattUuid> attribute, const Bytes& value);
  // Callers hold the world's mutex. Applies the fault set for `call`: `failure` is
  // set when a failure is to be answered, `dropped` when nothing is.
  void applyFaultLocked(SimBluetoothCall call, std::optional<Status>& failure, bool& dropped);

  std::optional<std::vector<std::shared_ptr<SimService>>> servicesLocked;  // guarded

 private:
  // Admits a host call over the link: it arrives, then faults apply. Returns false
  // when nothing is to be answered; `failure` is set when a failure is to be answered.
  bool admit(SimBluetoothCall call, std::optional<GattUuid> attribute, const Bytes& value,
             std::optional<Status>& failure, bool& dropped);

  World world_;
  std::weak_ptr<SimCentral> central_;
  DeviceState device_;
  Uuid identifier_;
  int generation_;
  Signal<const bt::PeripheralEvent&> events_;
};

class SimCentral final : public bt::Central, public std::enable_shared_from_this<SimCentral> {
 public:
  SimCentral(World world, std::shared_ptr<SerialQueue> queue)
      : world_(std::move(world)), queue_(std::move(queue)) {}

  [[nodiscard]] ManagerState state() const override {
    std::lock_guard lock(world_->mutex);
    return world_->state;
  }
  [[nodiscard]] std::vector<bt::PeripheralRef> retrievePeripherals(
      const std::vector<Uuid>& identifiers) override {
    std::lock_guard lock(world_->mutex);
    std::vector<bt::PeripheralRef> result;
    if (world_->state != ManagerState::poweredOn) return result;
    for (const auto& identifier : identifiers)
      for (const auto& device : world_->devices)
        if (device->spec.identifier == identifier) result.push_back(handleLocked(device));
    return result;
  }
  [[nodiscard]] std::vector<bt::PeripheralRef> retrieveConnectedPeripherals(
      const std::vector<GattUuid>& serviceUuids) override {
    std::lock_guard lock(world_->mutex);
    std::vector<bt::PeripheralRef> result;
    if (world_->state != ManagerState::poweredOn) return result;
    for (const auto& device : world_->devices)
      if (device->connected && device->offers(serviceUuids)) result.push_back(handleLocked(device));
    return result;
  }
  void scanForPeripherals(const std::vector<GattUuid>& serviceUuids) override {
    std::lock_guard lock(world_->mutex);
    scanning_ = true;
    ++world_->scans;
    if (world_->state != ManagerState::poweredOn) return;
    for (const auto& device : world_->devices)
      if (device->reachable && device->offers(serviceUuids))
        postLocked(bt::PeripheralDiscovered{handleLocked(device)}, *device);
  }
  void stopScan() override {
    std::lock_guard lock(world_->mutex);
    scanning_ = false;
  }
  [[nodiscard]] bool isScanning() const override {
    std::lock_guard lock(world_->mutex);
    return scanning_;
  }
  void connect(const bt::PeripheralRef& peripheral) override;
  [[nodiscard]] Subscription onEvent(
      std::function<void(const bt::CentralEvent&)> handler) override {
    return events_.connect(std::move(handler));
  }

  // Callers hold the world's mutex ------------------------------------------------------
  std::shared_ptr<SimPeripheral> handleLocked(const DeviceState& device) {
    auto& handle = handles_[device->spec.identifier];
    // A live current handle is reused, so repeated retrievals give the host the same object. A
    // stale one is replaced by a new handle of the current generation.
    if (!handle || !handle->isCurrentLocked())
      handle = std::make_shared<SimPeripheral>(world_, weak_from_this(), device);
    return handle;
  }
  // The current handle of the device, when this central has one.
  std::shared_ptr<SimPeripheral> currentHandleLocked(const DeviceState& device) const {
    auto it = handles_.find(device->spec.identifier);
    // A stale handle counts as none, so device-side events never reach old handles.
    if (it == handles_.end() || !it->second->isCurrentLocked()) return nullptr;
    return it->second;
  }
  void forgetHandleLocked(const DeviceState& device) { handles_.erase(device->spec.identifier); }
  [[nodiscard]] bool isPendingLocked(const SimPeripheral& handle) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const auto& entry) { return entry.get() == &handle; });
  }
  // Completes the pending connection requests of a device whose link is up.
  void completePendingLocked(const DeviceState& device) {
    auto handle = currentHandleLocked(device);
    if (!handle || !isPendingLocked(*handle)) return;
    // The handle is erased before posting, so a second completion for the same device finds
    // nothing pending and posts nothing.
    std::erase(pending_, handle);
    postLocked(bt::PeripheralConnected{handle}, *device);
  }
  void postLocked(bt::CentralEvent event, const SimBluetoothDeviceState& device) {
    // Duplication posts the same event twice, each with the device's delay.
    post(std::move(event), device.delay, device.duplicate ? 2 : 1);
  }
  void post(bt::CentralEvent event, std::chrono::nanoseconds delay = {}, int times = 1) {
    std::weak_ptr<SimCentral> weak = weak_from_this();
    for (int i = 0; i < times; ++i)
      queue_->asyncAfter(delay, [weak, event] {
        if (auto central = weak.lock()) central->events_.emit(event);
      });
  }
  [[nodiscard]] const std::shared_ptr<SerialQueue>& queue() const { return queue_; }

 private:
  World world_;
  std::shared_ptr<SerialQueue> queue_;
  Signal<const bt::CentralEvent&> events_;
  bool scanning_ = false;                                   // guarded
  std::map<Uuid, std::shared_ptr<SimPeripheral>> handles_;  // guarded
  std::vector<std::shared_ptr<SimPeripheral>> pending_;     // guarded: connections asked for
};

// SimPeripheral ------------------------------------------------------------------------

bool SimPeripheral::isCurrentLocked() const {
  // A handle is current while its device is still present and its generation is unchanged since
  // the handle was made.
  return device_->present && device_->generation == generation_;
}

bt::PeripheralState SimPeripheral::state() const {
  std::lock_guard lock(world_->mutex);
  if (!isCurrentLocked()) return bt::PeripheralState::disconnected;
  if (device_->connected) return bt::PeripheralState::connected;
  auto central = central_.lock();
  // Connecting means the link is down and this handle has a connection request pending on its
  // central.
  if (central && central->isPendingLocked(*this)) return bt::PeripheralState::connecting;
  return bt::PeripheralState::disconnected;
}

void SimPeripheral::postLocked(bt::PeripheralEvent event, std::function<void()> apply) {
  auto central = central_.lock();
  if (!central) return;
  std::weak_ptr<SimPeripheral> weak = weak_from_this();
  const World world = world_;
  for (int i = 0; i < (device_->duplicate ? 2 : 1); ++i)
    central->queue()->asyncAfter(device_->delay, [weak, world, event, apply] {
      auto handle = weak.lock();
      if (!handle) return;
      // With duplication, apply also runs twice. The applies in this file allow that: discovery
      // adds only unknown entries, notify sets a fixed value, and modification erases by identity.
      if (apply) {
        std::lock_guard lock(world->mutex);
        apply();
      }
      handle->events_.emit(event);
    });
}

void SimPeripheral::arrive(SimBluetoothCall call, std::optional<GattUuid> attribute,
                           const Bytes& value) {
  std::function<void()> hook;
  {
    std::lock_guard lock(world_->mutex);
    // Every call is logged, even one that is later refused because the handle is stale or the link
    // is down.
    world_->calls.push_back({call, identifier_, attribute, value});
    if (auto it = device_->hooks.find(call); it != device_->hooks.end()) {
      // The hook fires once. It is moved out and erased under the lock, then run outside it, so it
      // can call test-side methods that take the same mutex.
      hook = std::move(it->second);
      device_->hooks.erase(it);
    }
  }
  if (hook) hook();
}

void SimPeripheral::applyFaultLocked(SimBluetoothCall call, std::optional<Status>& failure,
                                     bool& dropped) {
  auto it = device_->faults.find(call);
  if (it == device_->faults.end()) return;
  auto& fault = it->second;
  if (fault.remaining) {
    // A spent count leaves failure and dropped untouched, so the call proceeds normally. With
    // fail(readValue, failed, 2), two reads fail and the third succeeds.
    if (*fault.remaining <= 0) return;
    --*fault.remaining;
  }
  failure = fault.status;
  dropped = !fault.status;
}

bool SimPeripheral::admit(SimBluetoothCall call, std::optional<GattUuid> attribute,
                          const Bytes& value, std::optional<Status>& failure, bool& dropped) {
  // The call arrives before the checks, so a hook that disconnects the device makes this same call
  // go unanswered.
  arrive(call, attribute, value);
  std::lock_guard lock(world_->mutex);
  // A stale handle, a radio that is not powered on, or a link that is down gets no answer at all,
  // and the fault count is not spent.
  if (!isCurrentLocked() || world_->state != ManagerState::poweredOn || !device_->connected)
    return false;
  applyFaultLocked(call, failure, dropped);
  return true;
}

void SimPeripheral::discoverServices(const std::vector<GattUuid>& serviceUuids) {
  std::optional<Status> failure;
  bool dropped = false;
  if (!admit(SimBluetoothCall::discoverServices, std::nullopt, {}, failure, dropped) || dropped)
    return;
  std::lock_guard lock(world_->mutex);
  if (failure) return postLocked(bt::ServicesDiscovered{*failure});
  // Services are added only on delivery and only those the filter wants. Known SimService objects
  // are kept, so earlier service handles stay valid across rediscovery.
  postLocked(bt::ServicesDiscovered{Status::success}, [this, serviceUuids] {
    if (!servicesLocked) servicesLocked.emplace();
    for (const auto& spec : device_->spec.services) {
      if (!bt::isWanted(serviceUuids, spec.uuid)) continue;
      const bool known = std::any_of(servicesLocked->begin(), servicesLocked->end(),
                                     [&](const auto& s) { return s->uuid() == spec.uuid; });
      if (!known) servicesLocked->push_back(std::make_shared<SimService>(world_, spec.uuid));
    }
  });
}

void SimPeripheral::discoverCharacteristics(const std::vector<GattUuid>& characteristicUuids,
                                            const bt::ServiceRef& service) {
  std::shared_ptr<SimService> own;
  {
    std::lock_guard lock(world_->mutex);
    if (servicesLocked)
      for (const auto& candidate : *servicesLocked)
        if (candidate == service) own = candidate;
  }
  // A service that is not one of this handle's is ignored without being recorded as a call.
  if (!own) return;
  std::optional<Status> failure;
  bool dropped = false;
  if (!admit(SimBluetoothCall::discoverCharacteristics, own->uuid(), {}, failure, dropped) ||
      dropped)
    return;
  std::lock_guard lock(world_->mutex);
  if (failure) return postLocked(bt::CharacteristicsDiscovered{own, *failure});
  // Only characteristics of the matching service spec that the filter wants are added, each at
  // most once.
  postLocked(bt::CharacteristicsDiscovered{own, Status::success}, [this, own, characteristicUuids] {
    for (const auto& spec : device_->spec.services) {
      if (spec.uuid != own->uuid()) continue;
      for (const auto& uuid : spec.characteristics) {
        if (!bt::isWanted(characteristicUuids, uuid)) continue;
        auto& list = own->characteristicsLocked;
        const bool known =
            std::any_of(list.begin(), list.end(), [&](const auto& c) { return c->uuid() == uuid; });
        if (!known) list.push_back(std::make_shared<SimCharacteristic>(world_, uuid));
      }
    }
  });
}

void SimPeripheral::readValue(const bt::CharacteristicRef& characteristic) {
  std::shared_ptr<SimCharacteristic> own;
  SimBluetoothDevice::ReadHandler handler;
  {
    std::lock_guard lock(world_->mutex);
    own = findLocked(characteristic);
    handler = device_->readHandler;
  }
  // An unknown characteristic is neither recorded nor answered.
  if (!own) return;
  std::optional<Status> failure;
  bool dropped = false;
  if (!admit(SimBluetoothCall::readValue, own->uuid(), {}, failure, dropped) || dropped) return;
  std::optional<Bytes> value;
  // The read handler runs outside the lock. A missing handler, or one that returns none, makes the
  // read answer Status::failed.
  if (!failure && handler) value = handler(own->uuid());
  std::lock_guard lock(world_->mutex);
  if (failure) return postLocked(bt::ValueUpdated{own, {}, *failure});
  if (!value) return postLocked(bt::ValueUpdated{own, {}, Status::failed});
  postLocked(bt::ValueUpdated{own, *value, Status::success});
}

void SimPeripheral::setNotifyValue(bool enabled, const bt::CharacteristicRef& characteristic) {
  std::shared_ptr<SimCharacteristic> own;
  {
    std::lock_guard lock(world_->mutex);
    own = findLocked(characteristic);
  }
  if (!own) return;
  std::optional<Status> failure;
  bool dropped = false;
  if (!admit(SimBluetoothCall::setNotifyValue, own->uuid(), {}, failure, dropped) || dropped)
    return;
  std::lock_guard lock(world_->mutex);
  if (failure) return postLocked(bt::NotificationStateUpdated{own, *failure});
  // The flag changes only when the event is delivered, so a device notify sent before delivery
  // still finds notifying off and is not sent.
  postLocked(bt::NotificationStateUpdated{own, Status::success},
             [own, enabled] { own->notifying = enabled; });
}

void SimPeripheral::writeValue(const Bytes& value, const bt::CharacteristicRef& characteristic) {
  std::shared_ptr<SimCharacteristic> own;
  SimBluetoothDevice::WriteHandler handler;
  {
    std::lock_guard lock(world_->mutex);
    own = findLocked(characteristic);
    handler = device_->writeHandler;
  }
  if (!own) return;
  std::optional<Status> failure;
  bool dropped = false;
  // Unlike the other calls, a dropped write still reaches the write handler, only without an
  // acknowledgement. A failed write is acknowledged with the failure and never reaches the
  // handler.
  if (!admit(SimBluetoothCall::writeValue, own->uuid(), value, failure, dropped)) return;
  if (failure) {
    std::lock_guard lock(world_->mutex);
    return postLocked(bt::ValueWritten{own, *failure});
  }
  if (!dropped) {
    std::lock_guard lock(world_->mutex);
    postLocked(bt::ValueWritten{own, Status::success});
  }
  // The handler runs outside the lock and after the acknowledgement is posted, so it can call
  // notify, which takes the mutex.
  if (handler) handler(own->uuid(), value);
}

// SimCentral ---------------------------------------------------------------------------

void SimCentral::connect(const bt::PeripheralRef& peripheral) {
  std::shared_ptr<SimPeripheral> handle;
  {
    std::lock_guard lock(world_->mutex);
    // Only handles this central made are accepted; anything else is ignored before anything is
    // recorded.
    for (const auto& [identifier, candidate] : handles_)
      if (candidate == peripheral) handle = candidate;
  }
  if (!handle) return;
  const auto& device = handle->device();
  // A connection request needs neither the link nor the radio: it waits for them.
  handle->arrive(SimBluetoothCall::connect, std::nullopt, {});
  std::lock_guard lock(world_->mutex);
  // A stale handle is recorded but gets no answer.
  if (!handle->isCurrentLocked()) return;
  std::optional<Status> failure;
  bool dropped = false;
  handle->applyFaultLocked(SimBluetoothCall::connect, failure, dropped);
  if (dropped) return;
  if (failure) return postLocked(bt::PeripheralConnectFailed{handle, *failure}, *device);
  // A device that is already linked is reported connected at once and is not added to the pending
  // list.
  if (device->connected) return postLocked(bt::PeripheralConnected{handle}, *device);
  // Each handle is pending at most once, however often connect is called.
  if (!isPendingLocked(*handle)) pending_.push_back(handle);
  // Otherwise the request waits until setReachable(true), a power-on or reconnect completes it.
  if (device->reachable && world_->state == ManagerState::poweredOn) {
    device->connected = true;
    completePendingLocked(device);
  }
}

}  // namespace

// SimBluetoothDevice ----------------------------------------------------------------------

SimBluetoothDevice::SimBluetoothDevice(std::shared_ptr<detail::SimBluetoothWorld> world,
                                       std::shared_ptr<detail::SimBluetoothDeviceState> state)
    : world_(std::move(world)), state_(std::move(state)) {}

Uuid SimBluetoothDevice::identifier() const {
  return state_->spec.identifier;
}

bool SimBluetoothDevice::isConnected() const {
  std::lock_guard lock(world_->mutex);
  return state_->connected;
}

void SimBluetoothDevice::setReadHandler(ReadHandler handler) {
  std::lock_guard lock(world_->mutex);
  state_->readHandler = std::move(handler);
}

void SimBluetoothDevice::setWriteHandler(WriteHandler handler) {
  std::lock_guard lock(world_->mutex);
  state_->writeHandler = std::move(handler);
}

void SimBluetoothDevice::notify(const GattUuid& characteristic, Bytes value) {
  std::lock_guard lock(world_->mutex);
  // Notifications are lost while the link is down or the radio is off; they are not queued.
  if (!state_->connected || world_->state != ManagerState::poweredOn) return;
  for (const auto& central : world_->liveCentralsLocked()) {
    auto handle = central->currentHandleLocked(state_);
    // A value goes only to centrals whose current handle has discovered the characteristic and
    // enabled notifying on it. It is posted through postLocked, so delay and duplication apply.
    if (!handle || !handle->servicesLocked) continue;
    for (const auto& service : *handle->servicesLocked)
      for (const auto& own : service->characteristicsLocked)
        if (own->uuid() == characteristic && own->notifying)
          handle->postLocked(bt::ValueUpdated{own, value, Status::success});
  }
}

void SimBluetoothDevice::setName(std::optional<std::string> name) {
  std::lock_guard lock(world_->mutex);
  state_->spec.name = std::move(name);
}

void SimBluetoothDevice::fail(SimBluetoothCall call, Status status, std::optional<int> times) {
  std::lock_guard lock(world_->mutex);
  state_->faults[call] = {status, times};
}

void SimBluetoothDevice::drop(SimBluetoothCall call, std::optional<int> times) {
  std::lock_guard lock(world_->mutex);
  state_->faults[call] = {std::nullopt, times};
}

void SimBluetoothDevice::clearFaults() {
  std::lock_guard lock(world_->mutex);
  state_->faults.clear();
  state_->hooks.clear();
}

void SimBluetoothDevice::onNextCall(SimBluetoothCall call, std::function<void()> action) {
  std::lock_guard lock(world_->mutex);
  state_->hooks[call] = std::move(action);
}

void SimBluetoothDevice::setDuplicateEvents(bool duplicate) {
  std::lock_guard lock(world_->mutex);
  state_->duplicate = duplicate;
}

void SimBluetoothDevice::setEventDelay(std::chrono::nanoseconds delay) {
  std::lock_guard lock(world_->mutex);
  state_->delay = delay;
}

void SimBluetoothDevice::setReachable(bool reachable) {
  std::lock_guard lock(world_->mutex);
  state_->reachable = reachable;
  // Becoming unreachable does not drop an existing link; becoming reachable completes pending
  // connections when the radio is on.
  if (!reachable || !state_->present || world_->state != ManagerState::poweredOn) return;
  for (const auto& central : world_->liveCentralsLocked()) {
    auto handle = central->currentHandleLocked(state_);
    if (handle && central->isPendingLocked(*handle)) {
      state_->connected = true;
      central->completePendingLocked(state_);
    }
  }
}

void SimBluetoothDevice::modifyServices(const std::vector<GattUuid>& serviceUuids) {
  std::lock_guard lock(world_->mutex);
  for (const auto& central : world_->liveCentralsLocked()) {
    auto handle = central->currentHandleLocked(state_);
    if (!handle || !handle->servicesLocked) continue;
    std::vector<std::shared_ptr<SimService>> invalidated;
    for (const auto& service : *handle->servicesLocked)
      if (std::find(serviceUuids.begin(), serviceUuids.end(), service->uuid()) !=
          serviceUuids.end())
        invalidated.push_back(service);
    if (invalidated.empty()) continue;
    SimPeripheral* raw = handle.get();
    // The raw pointer is used only inside apply, which runs only after postLocked's weak lock has
    // succeeded, so the handle is still alive then.
    handle->postLocked(
        bt::ServicesModified{{invalidated.begin(), invalidated.end()}}, [raw, invalidated] {
          if (!raw->servicesLocked) return;
          std::erase_if(*raw->servicesLocked, [&](const auto& service) {
            return std::find(invalidated.begin(), invalidated.end(), service) != invalidated.end();
          });
        });
  }
}

// SimBluetoothSystem ----------------------------------------------------------------------

SimBluetoothSystem::SimBluetoothSystem(ManagerState state)
    : world_(std::make_shared<detail::SimBluetoothWorld>()) {
  world_->state = state;
}

SimBluetoothSystem::~SimBluetoothSystem() = default;

bt::CentralRef SimBluetoothSystem::makeCentral(std::shared_ptr<SerialQueue> queue) {
  auto central = std::make_shared<SimCentral>(world_, std::move(queue));
  std::lock_guard lock(world_->mutex);
  world_->centrals.push_back(central);
  // A new central's first event is the current radio state, posted with no delay.
  central->post(bt::StateUpdated{world_->state});
  return central;
}

int SimBluetoothSystem::centralCount() const {
  std::lock_guard lock(world_->mutex);
  return static_cast<int>(world_->liveCentralsLocked().size());
}

void SimBluetoothSystem::setState(ManagerState state) {
  std::lock_guard lock(world_->mutex);
  const ManagerState previous = world_->state;
  world_->state = state;
  const auto centrals = world_->liveCentralsLocked();
  if (state != ManagerState::poweredOn) {
    for (const auto& device : world_->devices) {
      // The link is remembered only when leaving poweredOn, so a chain such as poweredOn,
      // resetting, poweredOff keeps the memory from the first step. No disconnect events are
      // posted; the host learns of the loss from the state event.
      if (previous == ManagerState::poweredOn) device->linkedBeforePowerOff = device->connected;
      device->connected = false;
      for (const auto& central : centrals)
        if (auto handle = central->currentHandleLocked(device)) handle->resetNotifyingLocked();
    }
  } else if (previous != ManagerState::poweredOn) {
    // Remembered links come back silently; linkedBeforePowerOff is left as it is.
    for (const auto& device : world_->devices)
      if (device->linkedBeforePowerOff) device->connected = true;
  }
  for (const auto& central : centrals) central->post(bt::StateUpdated{state});
  // Pending connections of reachable devices complete after the state events are posted.
  if (state == ManagerState::poweredOn)
    for (const auto& device : world_->devices)
      if (device->reachable)
        for (const auto& central : centrals)
          if (auto handle = central->currentHandleLocked(device);
              handle && central->isPendingLocked(*handle)) {
            device->connected = true;
            central->completePendingLocked(device);
          }
}

ManagerState SimBluetoothSystem::state() const {
  std::lock_guard lock(world_->mutex);
  return world_->state;
}

std::shared_ptr<SimBluetoothDevice> SimBluetoothSystem::add(SimBluetoothDeviceSpec spec) {
  auto state = std::make_shared<detail::SimBluetoothDeviceState>(std::move(spec));
  std::lock_guard lock(world_->mutex);
  // A device added while the radio is off keeps its specified link for the next power-on.
  if (world_->state != ManagerState::poweredOn) {
    state->linkedBeforePowerOff = state->connected;
    state->connected = false;
  }
  world_->devices.push_back(state);
  // Each call returns a new device object over the new state.
  return std::make_shared<SimBluetoothDevice>(world_, state);
}

namespace {
// Drops the device's link and tells every central that holds a handle for it.
void dropLinkLocked(SimBluetoothWorld& world, const DeviceState& device) {
  // A link that is already down posts nothing.
  if (!device->connected) return;
  device->connected = false;
  for (const auto& central : world.liveCentralsLocked())
    if (auto handle = central->currentHandleLocked(device)) {
      handle->resetNotifyingLocked();
      central->postLocked(bt::PeripheralDisconnected{handle, Status::success}, *device);
    }
}
}  // namespace

void SimBluetoothSystem::remove(const std::shared_ptr<SimBluetoothDevice>& device) {
  std::lock_guard lock(world_->mutex);
  for (const auto& state : world_->devices)
    if (state->spec.identifier == device->identifier()) {
      dropLinkLocked(*world_, state);
      // Clearing present makes every handle for the device stale; then every device with this
      // identifier leaves the world.
      state->present = false;
    }
  std::erase_if(world_->devices, [](const auto& state) { return !state->present; });
}

void SimBluetoothSystem::disconnect(const std::shared_ptr<SimBluetoothDevice>& device) {
  std::lock_guard lock(world_->mutex);
  for (const auto& state : world_->devices)
    if (state->spec.identifier == device->identifier()) dropLinkLocked(*world_, state);
}

void SimBluetoothSystem::reconnect(const std::shared_ptr<SimBluetoothDevice>& device) {
  std::lock_guard lock(world_->mutex);
  // Reconnecting is ignored while the radio is not powered on.
  if (world_->state != ManagerState::poweredOn) return;
  for (const auto& state : world_->devices) {
    if (state->spec.identifier != device->identifier()) continue;
    state->connected = true;
    // The link comes up even with no pending request; then no event is posted.
    for (const auto& central : world_->liveCentralsLocked()) central->completePendingLocked(state);
  }
}

void SimBluetoothSystem::renewHandles(const std::shared_ptr<SimBluetoothDevice>& device) {
  std::lock_guard lock(world_->mutex);
  for (const auto& state : world_->devices) {
    if (state->spec.identifier != device->identifier()) continue;
    // Bumping the generation makes existing handles stale, so their calls are ignored. Forgetting
    // them makes the next retrieval build new handles.
    ++state->generation;
    for (const auto& central : world_->liveCentralsLocked()) central->forgetHandleLocked(state);
  }
}

std::vector<SimBluetoothCallRecord> SimBluetoothSystem::calls() const {
  std::lock_guard lock(world_->mutex);
  return world_->calls;
}

void SimBluetoothSystem::clearCalls() {
  std::lock_guard lock(world_->mutex);
  world_->calls.clear();
}

int SimBluetoothSystem::scanCount() const {
  std::lock_guard lock(world_->mutex);
  return world_->scans;
}

}  // namespace clikora::sim
