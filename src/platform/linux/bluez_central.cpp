/*
 * Presents BlueZ, reached over D-Bus, through the bt::Central, Peripheral, Service and
 * Characteristic interfaces. BluezCentral keeps a copy of BlueZ's object tree: GetManagedObjects
 * fills it, and InterfacesAdded, InterfacesRemoved and PropertiesChanged from the service's
 * current owner keep it current. All of this runs on the BusThread. Client calls lock mutex_, read
 * the tree and post D-Bus calls to the bus thread. Every event reaches subscribers through the
 * SerialQueue. Handles are created per object path on first use and reused, and each peripheral
 * method only finds its own object and forwards to the central.
 */
#include "platform/linux/bluez_central.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "base/signal.hpp"

namespace clikora::platform::bluez {

namespace bt = bluetooth;
using bt::GattUuid;
using bt::Status;

namespace {

constexpr const char* objectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// Short GATT uuids used to find the battery service and its level, and to present them when BlueZ
// keeps the battery to itself.
const GattUuid batteryService = GattUuid::fromShort(0x180F);
const GattUuid batteryLevel = GattUuid::fromShort(0x2A19);

// An empty filter accepts every device. Otherwise the device needs at least one advertised service
// uuid that bt::isWanted accepts.
bool offersAny(const DeviceInfo& device, const std::vector<GattUuid>& uuids) {
  if (uuids.empty()) return true;
  return std::any_of(device.serviceUuids.begin(), device.serviceUuids.end(),
                     [&](const GattUuid& uuid) { return bt::isWanted(uuids, uuid); });
}

// A characteristic handle identified by its D-Bus object path; handles are compared by pointer,
// never by path.
class BluezCharacteristic final : public bt::Characteristic {
 public:
  BluezCharacteristic(std::string path, GattUuid uuid) : path_(std::move(path)), uuid_(uuid) {}
  [[nodiscard]] GattUuid uuid() const override { return uuid_; }
  [[nodiscard]] bool isNotifying() const override { return notifying.load(); }
  [[nodiscard]] const std::string& path() const { return path_; }
  // The Battery Level that BlueZ keeps for itself (Battery1), not a GATT object.
  [[nodiscard]] bool isBatteryLevel() const { return path_.empty(); }
  // Set from StartNotify and StopNotify replies on the bus thread and cleared by stopNotifying;
  // read by isNotifying and propertiesChanged on other threads.
  std::atomic<bool> notifying = false;

 private:
  std::string path_;
  GattUuid uuid_;
};

// characteristics_ is replaced as a whole under mutex_ and readers get copies, so a list handed
// out stays unchanged while discovery builds a new one.
class BluezService final : public bt::Service {
 public:
  BluezService(std::string path, GattUuid uuid) : path_(std::move(path)), uuid_(uuid) {}
  [[nodiscard]] GattUuid uuid() const override { return uuid_; }
  [[nodiscard]] std::vector<bt::CharacteristicRef> characteristics() const override {
    std::lock_guard lock(mutex_);
    return {characteristics_.begin(), characteristics_.end()};
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] bool isBattery() const { return path_.empty(); }
  void setCharacteristics(std::vector<std::shared_ptr<BluezCharacteristic>> list) {
    std::lock_guard lock(mutex_);
    characteristics_ = std::move(list);
  }
  [[nodiscard]] std::vector<std::shared_ptr<BluezCharacteristic>> ownCharacteristics() const {
    std::lock_guard lock(mutex_);
    return characteristics_;
  }

 private:
  mutable std::mutex mutex_;
  std::string path_;  // empty: the battery BlueZ keeps for itself
  GattUuid uuid_;
  std::vector<std::shared_ptr<BluezCharacteristic>> characteristics_;
};

class BluezCentral;

// Holds its central only weakly: each call locks central_ and does nothing once the central is
// gone.
class BluezPeripheral final : public bt::Peripheral,
                              public std::enable_shared_from_this<BluezPeripheral> {
 public:
  BluezPeripheral(std::weak_ptr<BluezCentral> central, std::string path, Uuid identifier)
      : central_(std::move(central)), path_(std::move(path)), identifier_(identifier) {}

  [[nodiscard]] Uuid identifier() const override { return identifier_; }
  [[nodiscard]] std::optional<std::string> name() const override;
  [[nodiscard]] bt::PeripheralState state() const override;
  // nullopt until a discovery has stored services, which is different from an empty list after a
  // discovery that found none.
  [[nodiscard]] std::optional<std::vector<bt::ServiceRef>> services() const override {
    std::lock_guard lock(mutex_);
    if (!services_) return std::nullopt;
    return std::vector<bt::ServiceRef>(services_->begin(), services_->end());
  }
  void discoverServices(const std::vector<GattUuid>& serviceUuids) override;
  void discoverCharacteristics(const std::vector<GattUuid>& characteristicUuids,
                               const bt::ServiceRef& service) override;
  void readValue(const bt::CharacteristicRef& characteristic) override;
  void setNotifyValue(bool enabled, const bt::CharacteristicRef& characteristic) override;
  void writeValue(const bt::Bytes& value, const bt::CharacteristicRef& characteristic) override;
  [[nodiscard]] Subscription onEvent(
      std::function<void(const bt::PeripheralEvent&)> handler) override {
    return events_.connect(std::move(handler));
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  void emit(const bt::PeripheralEvent& event) { events_.emit(event); }
  [[nodiscard]] std::vector<std::shared_ptr<BluezService>> ownServices() const {
    std::lock_guard lock(mutex_);
    return services_.value_or(std::vector<std::shared_ptr<BluezService>>{});
  }
  void setServices(std::vector<std::shared_ptr<BluezService>> services) {
    std::lock_guard lock(mutex_);
    services_ = std::move(services);
  }
  // Only objects this peripheral handed out match, since handles are compared by pointer. An
  // unknown handle gives null, and the calling operation is dropped without an event.
  [[nodiscard]] std::shared_ptr<BluezService> ownService(const bt::ServiceRef& handle) const {
    for (const auto& service : ownServices())
      if (service == handle) return service;
    return nullptr;
  }
  [[nodiscard]] std::shared_ptr<BluezCharacteristic> ownCharacteristic(
      const bt::CharacteristicRef& handle) const {
    for (const auto& service : ownServices())
      for (const auto& characteristic : service->ownCharacteristics())
        if (characteristic == handle) return characteristic;
    return nullptr;
  }
  // Clears every flag, so no Value change is forwarded once the device counts as disconnected.
  void stopNotifying() {
    for (const auto& service : ownServices())
      for (const auto& characteristic : service->ownCharacteristics())
        characteristic->notifying = false;
  }

 private:
  std::weak_ptr<BluezCentral> central_;
  std::string path_;
  Uuid identifier_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::shared_ptr<BluezService>>> services_;
  Signal<const bt::PeripheralEvent&> events_;
};

// State written on the bus thread and read by client calls is kept under mutex_. Events are only
// queued while it is held, and subscribers run later on the queue.
class BluezCentral final : public bt::Central, public std::enable_shared_from_this<BluezCentral> {
 public:
  BluezCentral(BusKind kind, std::shared_ptr<SerialQueue> queue)
      : kind_(kind), queue_(std::move(queue)) {}
  ~BluezCentral() override { bus_.reset(); }  // joins the bus thread before anything goes

  // Must follow make_shared: the start work may run at once, and post needs weak_from_this to be
  // bound.
  void start() {
    bus_ = std::make_unique<BusThread>(kind_, [this](sd_bus* bus) { started(bus); });
  }

  // bt::Central
  [[nodiscard]] bt::ManagerState state() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  // Empty unless the state is poweredOn. Otherwise, the known devices whose identifier is listed,
  // in tree order, each with its existing handle or a new one.
  [[nodiscard]] std::vector<bt::PeripheralRef> retrievePeripherals(
      const std::vector<Uuid>& identifiers) override {
    std::lock_guard lock(mutex_);
    std::vector<bt::PeripheralRef> result;
    if (state_ != bt::ManagerState::poweredOn) return result;
    for (const auto& device : devices(tree_))
      if (std::find(identifiers.begin(), identifiers.end(), device.identifier) != identifiers.end())
        result.push_back(handleLocked(device));
    return result;
  }
  // Same, for devices BlueZ reports connected and that offer any of the wanted services; an empty
  // list accepts every connected device.
  [[nodiscard]] std::vector<bt::PeripheralRef> retrieveConnectedPeripherals(
      const std::vector<GattUuid>& serviceUuids) override {
    std::lock_guard lock(mutex_);
    std::vector<bt::PeripheralRef> result;
    if (state_ != bt::ManagerState::poweredOn) return result;
    for (const auto& device : devices(tree_))
      if (device.connected && offersAny(device, serviceUuids))
        result.push_back(handleLocked(device));
    return result;
  }
  void scanForPeripherals(const std::vector<GattUuid>& serviceUuids) override;
  void stopScan() override;
  [[nodiscard]] bool isScanning() const override {
    std::lock_guard lock(mutex_);
    return scanning_;
  }
  void connect(const bt::PeripheralRef& peripheral) override;
  [[nodiscard]] Subscription onEvent(
      std::function<void(const bt::CentralEvent&)> handler) override {
    return events_.connect(std::move(handler));
  }

  // For the peripherals ------------------------------------------------------------------
  [[nodiscard]] std::optional<DeviceInfo> deviceInfo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return device(tree_, path);
  }
  // True only if this exact object is the one stored for its path. A handle dropped by
  // interfacesRemoved or by an owner change stays disconnected, even when a newer handle for the
  // same path connects.
  [[nodiscard]] bool isCurrent(const BluezPeripheral& handle) const {
    std::lock_guard lock(mutex_);
    auto found = handles_.find(handle.path());
    return found != handles_.end() && found->second.get() == &handle;
  }
  [[nodiscard]] bool isConnecting(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return pendingConnects_.count(path) > 0;
  }
  void discoverServices(const std::shared_ptr<BluezPeripheral>& handle,
                        std::vector<GattUuid> uuids);
  void discoverCharacteristics(const std::shared_ptr<BluezPeripheral>& handle,
                               const std::shared_ptr<BluezService>& service,
                               const std::vector<GattUuid>& uuids);
  void readValue(const std::shared_ptr<BluezPeripheral>& handle,
                 const std::shared_ptr<BluezCharacteristic>& characteristic);
  void setNotifyValue(const std::shared_ptr<BluezPeripheral>& handle,
                      const std::shared_ptr<BluezCharacteristic>& characteristic, bool enabled);
  void writeValue(const std::shared_ptr<BluezPeripheral>& handle,
                  const std::shared_ptr<BluezCharacteristic>& characteristic, bt::Bytes value);

 private:
  // Runs first on the bus thread.
  void started(sd_bus* bus);
  void loadObjects(sd_bus* bus);
  // Only signals whose sender is the unique name in owner_ are taken; until GetNameOwner answers,
  // owner_ is empty and every signal is ignored.
  [[nodiscard]] bool fromBluez(sd_bus_message* message) const {
    const char* sender = sd_bus_message_get_sender(message);
    std::lock_guard lock(mutex_);
    return sender && !owner_.empty() && owner_ == sender;
  }
  void interfacesAdded(sd_bus_message* message);
  void interfacesRemoved(sd_bus_message* message);
  void propertiesChanged(sd_bus_message* message);
  void nameOwnerChanged(sd_bus* bus, sd_bus_message* message);

  // Callers hold mutex_ ------------------------------------------------------------------
  std::shared_ptr<BluezPeripheral> handleLocked(const DeviceInfo& device) {
    // operator[] creates the entry on first use, so repeated calls for one path return the same
    // handle until the entry is erased.
    auto& handle = handles_[device.path];
    if (!handle)
      handle = std::make_shared<BluezPeripheral>(weak_from_this(), device.path, device.identifier);
    return handle;
  }
  // forced replaces the state worked out from the tree. A StateUpdated is posted only for a
  // change, or for the first report: two adapter changes that both leave poweredOn post one event.
  void updateStateLocked(std::optional<bt::ManagerState> forced = std::nullopt) {
    const bt::ManagerState state = forced.value_or(managerState(tree_));
    if (stateReported_ && state == state_) return;
    state_ = state;
    stateReported_ = true;
    post(bt::StateUpdated{state});
  }
  void completeDiscoveryLocked(const std::string& path, const std::vector<GattUuid>& uuids);
  // Only a weak pointer goes into the queue, so events still queued when the central is destroyed
  // are dropped.
  void post(bt::CentralEvent event) {
    std::weak_ptr<BluezCentral> weak = weak_from_this();
    queue_->async([weak, event = std::move(event)] {
      if (auto central = weak.lock()) central->events_.emit(event);
    });
  }
  void post(const std::shared_ptr<BluezPeripheral>& handle, bt::PeripheralEvent event) {
    std::weak_ptr<BluezPeripheral> weak = handle;
    queue_->async([weak, event = std::move(event)] {
      if (auto peripheral = weak.lock()) peripheral->emit(event);
    });
  }
  // The first path offering the adapter interface, in the order that tree_.paths returns; none
  // when no adapter is known.
  [[nodiscard]] std::optional<std::string> adapterPathLocked() const {
    const auto adapters = tree_.paths(adapterInterface);
    if (adapters.empty()) return std::nullopt;
    return adapters.front();
  }

  const BusKind kind_;
  const std::shared_ptr<SerialQueue> queue_;
  Signal<const bt::CentralEvent&> events_;

  mutable std::mutex mutex_;
  ObjectTree tree_;
  std::string owner_;  // the unique bus name that owns "org.bluez" now
  bt::ManagerState state_ = bt::ManagerState::unknown;
  bool stateReported_ = false;
  bool scanning_ = false;
  std::vector<GattUuid> scanFilter_;
  std::map<std::string, std::shared_ptr<BluezPeripheral>> handles_;
  // Device paths with a connect request whose outcome hasn't been reported. Whichever comes first,
  // the Connect reply or the Connected property change, removes the path and reports; the other
  // then does nothing.
  std::set<std::string> pendingConnects_;
  // Service filters of discoverServices calls waiting for ServicesResolved, by device path; a
  // later request for the same path replaces the earlier filter.
  std::map<std::string, std::vector<GattUuid>> pendingDiscoveries_;

  std::unique_ptr<BusThread> bus_;  // last: stopped first
};

// Bus side ----------------------------------------------------------------------------------

void BluezCentral::started(sd_bus* bus) {
  // Without a bus BlueZ can never be reached, so the state goes straight to unsupported.
  if (!bus) {
    std::lock_guard lock(mutex_);
    return updateStateLocked(bt::ManagerState::unsupported);
  }
  // The matches are installed before the owner is asked, so nothing sent after the answer is
  // missed; fromBluez drops them until owner_ is set.
  BusThread::matchSignal(bus, objectManager, "InterfacesAdded", [this](sd_bus_message* m) {
    if (fromBluez(m)) interfacesAdded(m);
  });
  BusThread::matchSignal(bus, objectManager, "InterfacesRemoved", [this](sd_bus_message* m) {
    if (fromBluez(m)) interfacesRemoved(m);
  });
  BusThread::matchSignal(bus, propertiesInterface, "PropertiesChanged", [this](sd_bus_message* m) {
    if (fromBluez(m)) propertiesChanged(m);
  });
  BusThread::matchSignal(bus, "org.freedesktop.DBus", "NameOwnerChanged",
                         [this, bus](sd_bus_message* m) {
                           // Only the bus itself says who owns a name.
                           const char* sender = sd_bus_message_get_sender(m);
                           if (sender && std::string_view(sender) == "org.freedesktop.DBus")
                             nameOwnerChanged(bus, m);
                         });
  // GetNameOwner fills owner_, and only after that is the tree loaded. An error or a missing name
  // means no owner, and the state becomes unsupported.
  sd_bus_message* call = nullptr;
  sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "GetNameOwner");
  sd_bus_message_append(call, "s", std::string(service).c_str());
  BusThread::callAsync(bus, call, [this, bus](sd_bus_message* reply, const sd_bus_error* error) {
    const char* owner = nullptr;
    if (error || !reply || sd_bus_message_read(reply, "s", &owner) < 0 || !owner) {
      std::lock_guard lock(mutex_);
      return updateStateLocked(bt::ManagerState::unsupported);
    }
    {
      std::lock_guard lock(mutex_);
      owner_ = owner;
    }
    loadObjects(bus);
  });
  sd_bus_message_unref(call);
}

// Replaces tree_ as a whole with the answer to GetManagedObjects and then recomputes the state. On
// error, managerStateForError picks the state from the D-Bus error name. A malformed entry stops
// the walk, keeping the objects read before it.
void BluezCentral::loadObjects(sd_bus* bus) {
  sd_bus_message* call = nullptr;
  sd_bus_message_new_method_call(bus, &call, std::string(service).c_str(), "/", objectManager,
                                 "GetManagedObjects");
  BusThread::callAsync(bus, call, [this](sd_bus_message* reply, const sd_bus_error* error) {
    std::lock_guard lock(mutex_);
    if (error || !reply)
      return updateStateLocked(managerStateForError(error && error->name ? error->name : ""));
    ObjectTree tree;
    if (sd_bus_message_enter_container(reply, 'a', "{oa{sa{sv}}}") > 0) {
      while (sd_bus_message_enter_container(reply, 'e', "oa{sa{sv}}") > 0) {
        const char* path = nullptr;
        Interfaces interfaces;
        if (sd_bus_message_read_basic(reply, 'o', &path) < 0 || !path ||
            !readInterfaces(reply, interfaces))
          break;
        tree.add(path, interfaces);
        sd_bus_message_exit_container(reply);
      }
    }
    tree_ = std::move(tree);
    updateStateLocked();
  });
  sd_bus_message_unref(call);
}

// Handles any change of owner for the service name. Each connected device with a handle is
// reported disconnected with notConnected, and all handles and the tree are dropped. With no new
// owner the state becomes unsupported; otherwise the tree is reloaded outside the lock.
void BluezCentral::nameOwnerChanged(sd_bus* bus, sd_bus_message* message) {
  const char* name = nullptr;
  const char* previous = nullptr;
  const char* owner = nullptr;
  if (sd_bus_message_read(message, "sss", &name, &previous, &owner) < 0 || !name ||
      std::string_view(name) != service)
    return;
  {
    std::lock_guard lock(mutex_);
    owner_ = owner ? owner : "";
    // Whatever the old owner told is void; a new owner is asked afresh.
    for (const auto& [path, handle] : handles_)
      if (auto info = device(tree_, path); info && info->connected) {
        handle->stopNotifying();
        post(bt::PeripheralDisconnected{handle, Status::notConnected});
      }
    handles_.clear();
    tree_ = ObjectTree{};
    if (owner_.empty()) return updateStateLocked(bt::ManagerState::unsupported);
  }
  loadObjects(bus);
}

// Adds the object to tree_. A new adapter can change the state; a new device during a scan is
// reported as discovered if it passes the scan filter.
void BluezCentral::interfacesAdded(sd_bus_message* message) {
  const char* path = nullptr;
  Interfaces interfaces;
  if (sd_bus_message_read_basic(message, 'o', &path) < 0 || !path ||
      !readInterfaces(message, interfaces))
    return;
  std::lock_guard lock(mutex_);
  tree_.add(path, interfaces);
  if (interfaces.count(std::string(adapterInterface))) updateStateLocked();
  if (interfaces.count(std::string(deviceInterface)) && scanning_)
    if (const auto info = device(tree_, path); info && offersAny(*info, scanFilter_))
      post(bt::PeripheralDiscovered{handleLocked(*info)});
}

// Erasing the handle means a device that returns gets a fresh handle. Every peripheral holding a
// removed GATT service drops it and posts ServicesModified with that service. tree_ is updated
// last because the connected check above reads the device before its removal.
void BluezCentral::interfacesRemoved(sd_bus_message* message) {
  const char* path = nullptr;
  std::vector<std::string> interfaces;
  if (sd_bus_message_read_basic(message, 'o', &path) < 0 || !path ||
      !readTextList(message, interfaces))
    return;
  const auto has = [&](std::string_view name) {
    return std::find(interfaces.begin(), interfaces.end(), name) != interfaces.end();
  };
  std::lock_guard lock(mutex_);
  if (has(deviceInterface)) {
    if (auto found = handles_.find(path); found != handles_.end()) {
      if (const auto info = device(tree_, path); info && info->connected) {
        found->second->stopNotifying();
        post(bt::PeripheralDisconnected{found->second, Status::notConnected});
      }
      handles_.erase(found);  // a device that comes back is a new handle
    }
  }
  if (has(gattServiceInterface)) {
    for (const auto& [devicePath, handle] : handles_) {
      auto services = handle->ownServices();
      const auto gone = std::find_if(services.begin(), services.end(),
                                     [&](const auto& s) { return s->path() == path; });
      if (gone == services.end()) continue;
      const std::shared_ptr<BluezService> invalidated = *gone;
      services.erase(gone);
      handle->setServices(std::move(services));
      post(handle, bt::ServicesModified{{invalidated}});
    }
  }
  tree_.remove(path, interfaces);
  if (has(adapterInterface)) updateStateLocked();
}

// For a device, the properties before and after the change are compared. Connected turning false
// posts PeripheralDisconnected with success; turning true posts PeripheralConnected only for a
// path still pending. ServicesResolved completes a waiting discovery. For a characteristic, a new
// Value goes to every notifying handle with that path.
void BluezCentral::propertiesChanged(sd_bus_message* message) {
  const char* interfaceName = nullptr;
  Properties changed;
  std::vector<std::string> invalidated;
  const char* pathText = sd_bus_message_get_path(message);
  if (!pathText || sd_bus_message_read_basic(message, 's', &interfaceName) < 0 || !interfaceName ||
      !readProperties(message, changed) || !readTextList(message, invalidated))
    return;
  const std::string path = pathText;
  const std::string_view interface = interfaceName;
  std::lock_guard lock(mutex_);
  const auto before = device(tree_, path);
  tree_.change(path, interface, changed, invalidated);
  if (interface == adapterInterface) return updateStateLocked();
  if (interface == deviceInterface) {
    const auto after = device(tree_, path);
    // Changes on a path that is not a device, both before and after, are ignored.
    if (!before || !after) return;
    auto handle = handles_.find(path);
    if (before->connected && !after->connected && handle != handles_.end()) {
      handle->second->stopNotifying();
      post(bt::PeripheralDisconnected{handle->second, Status::success});
    }
    if (!before->connected && after->connected && pendingConnects_.erase(path) > 0 &&
        handle != handles_.end())
      post(bt::PeripheralConnected{handle->second});
    if (after->servicesResolved) {
      if (auto pending = pendingDiscoveries_.find(path); pending != pendingDiscoveries_.end()) {
        // The filter is copied before erase, which destroys pending->second.
        const auto uuids = pending->second;
        pendingDiscoveries_.erase(pending);
        completeDiscoveryLocked(path, uuids);
      }
    }
    return;
  }
  if (interface == gattCharacteristicInterface) {
    const auto value = bytesValue(changed, "Value");
    if (!value) return;
    // Each change of the value is one notification, exactly as it came.
    for (const auto& [devicePath, handle] : handles_)
      for (const auto& service : handle->ownServices())
        for (const auto& characteristic : service->ownCharacteristics())
          if (characteristic->path() == path && characteristic->notifying)
            post(handle, bt::ValueUpdated{characteristic, *value, Status::success});
  }
}

// Client side -------------------------------------------------------------------------------

void BluezCentral::scanForPeripherals(const std::vector<GattUuid>& serviceUuids) {
  // Known devices that pass the filter are reported at once; new ones arrive later through
  // interfacesAdded. Without an adapter only the local flag and filter change, and no bus call is
  // made.
  std::optional<std::string> adapter;
  {
    std::lock_guard lock(mutex_);
    scanning_ = true;
    scanFilter_ = serviceUuids;
    adapter = adapterPathLocked();
    for (const auto& info : devices(tree_))
      if (offersAny(info, serviceUuids)) post(bt::PeripheralDiscovered{handleLocked(info)});
  }
  if (!adapter) return;
  std::vector<std::string> texts;
  for (const auto& uuid : serviceUuids) texts.push_back(uuid.uuid().toString());
  // SetDiscoveryFilter takes an a{sv} with UUIDs as a string list and Transport "le"; its reply is
  // ignored. StartDiscovery goes out right after on the same connection, also with its reply
  // ignored.
  bus_->post([adapter = *adapter, texts](sd_bus* bus) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus, &call, std::string(service).c_str(), adapter.c_str(),
                                   std::string(adapterInterface).c_str(), "SetDiscoveryFilter");
    sd_bus_message_open_container(call, 'a', "{sv}");
    sd_bus_message_open_container(call, 'e', "sv");
    sd_bus_message_append_basic(call, 's', "UUIDs");
    sd_bus_message_open_container(call, 'v', "as");
    sd_bus_message_open_container(call, 'a', "s");
    for (const auto& text : texts) sd_bus_message_append_basic(call, 's', text.c_str());
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    sd_bus_message_append(call, "{sv}", "Transport", "s", "le");
    sd_bus_message_close_container(call);
    BusThread::callAsync(bus, call, [](sd_bus_message*, const sd_bus_error*) {});
    sd_bus_message_unref(call);
    sd_bus_call_method_async(bus, nullptr, std::string(service).c_str(), adapter.c_str(),
                             std::string(adapterInterface).c_str(), "StartDiscovery", nullptr,
                             nullptr, "");
  });
}

// A second stopScan does nothing. StopDiscovery is sent without waiting for a reply.
void BluezCentral::stopScan() {
  std::optional<std::string> adapter;
  {
    std::lock_guard lock(mutex_);
    if (!scanning_) return;
    scanning_ = false;
    adapter = adapterPathLocked();
  }
  if (!adapter) return;
  bus_->post([adapter = *adapter](sd_bus* bus) {
    sd_bus_call_method_async(bus, nullptr, std::string(service).c_str(), adapter.c_str(),
                             std::string(adapterInterface).c_str(), "StopDiscovery", nullptr,
                             nullptr, "");
  });
}

// Only handles issued by this central are accepted, and the device must still be in the tree. An
// already connected device gets PeripheralConnected at once; otherwise the path is marked pending
// and Connect is called.
void BluezCentral::connect(const bt::PeripheralRef& peripheral) {
  std::shared_ptr<BluezPeripheral> handle;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [path, candidate] : handles_)
      if (candidate == peripheral) handle = candidate;
    if (!handle) return;
    const auto info = device(tree_, handle->path());
    if (!info) return;
    if (info->connected) return post(bt::PeripheralConnected{handle});
    pendingConnects_.insert(handle->path());
  }
  bus_->post([this, handle](sd_bus* bus) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus, &call, std::string(service).c_str(), handle->path().c_str(),
                                   std::string(deviceInterface).c_str(), "Connect");
    BusThread::callAsync(bus, call, [this, handle](sd_bus_message*, const sd_bus_error* error) {
      std::lock_guard lock(mutex_);
      // If propertiesChanged already reported the connection, the path is gone from
      // pendingConnects_ and the reply is ignored. An error's name maps to a status through
      // statusForError.
      if (pendingConnects_.erase(handle->path()) == 0) return;
      if (error)
        post(bt::PeripheralConnectFailed{handle, statusForError(error->name ? error->name : "")});
      else
        post(bt::PeripheralConnected{handle});
    });
    sd_bus_message_unref(call);
  });
}

// Nothing happens unless the device is connected. If BlueZ has already resolved its services the
// result comes at once; otherwise the filter waits until propertiesChanged sees ServicesResolved.
void BluezCentral::discoverServices(const std::shared_ptr<BluezPeripheral>& handle,
                                    std::vector<GattUuid> uuids) {
  std::lock_guard lock(mutex_);
  const auto info = device(tree_, handle->path());
  if (!info || !info->connected) return;
  if (info->servicesResolved) return completeDiscoveryLocked(handle->path(), uuids);
  pendingDiscoveries_[handle->path()] = std::move(uuids);
}

// Merges the services under the device path that pass the filter and aren't held yet into the
// existing list, so handles given out earlier stay valid. If the device has Battery1 but exports
// no battery service, a service with an empty path represents it.
void BluezCentral::completeDiscoveryLocked(const std::string& path,
                                           const std::vector<GattUuid>& uuids) {
  auto found = handles_.find(path);
  const auto info = device(tree_, path);
  if (found == handles_.end() || !info) return;
  const auto& handle = found->second;
  auto services = handle->ownServices();
  const auto known = [&](const std::string& servicePath) {
    return std::any_of(services.begin(), services.end(),
                       [&](const auto& s) { return s->path() == servicePath; });
  };
  bool batteryExported = false;
  for (const auto& object : gattServices(tree_, path)) {
    // This check runs before the filter, so an exported battery service suppresses the Battery1
    // service even when the filter doesn't want it.
    batteryExported = batteryExported || object.uuid == batteryService;
    if (bt::isWanted(uuids, object.uuid) && !known(object.path))
      services.push_back(std::make_shared<BluezService>(object.path, object.uuid));
  }
  // BlueZ keeps the Battery service for itself and offers its level as Battery1.
  if (info->hasBattery && !batteryExported && bt::isWanted(uuids, batteryService) && !known(""))
    services.push_back(std::make_shared<BluezService>("", batteryService));
  handle->setServices(std::move(services));
  post(handle, bt::ServicesDiscovered{Status::success});
}

// Merges characteristics the same way, by path. The Battery1 service gets one Battery Level
// characteristic with an empty path; any other service gets the wanted objects under its own path.
void BluezCentral::discoverCharacteristics(const std::shared_ptr<BluezPeripheral>& handle,
                                           const std::shared_ptr<BluezService>& service,
                                           const std::vector<GattUuid>& uuids) {
  std::lock_guard lock(mutex_);
  auto list = service->ownCharacteristics();
  const auto add = [&](const std::string& path, const GattUuid& uuid) {
    if (!bt::isWanted(uuids, uuid)) return;
    if (std::any_of(list.begin(), list.end(), [&](const auto& c) { return c->path() == path; }))
      return;
    list.push_back(std::make_shared<BluezCharacteristic>(path, uuid));
  };
  if (service->isBattery())
    add("", batteryLevel);
  else
    for (const auto& object : gattCharacteristics(tree_, service->path()))
      add(object.path, object.uuid);
  service->setCharacteristics(std::move(list));
  post(handle, bt::CharacteristicsDiscovered{service, Status::success});
}

// The battery level comes from the tree's Battery1 percentage as a single byte, without a bus
// call, and fails when there is none. Other reads call ReadValue with empty options and post
// either the bytes or the error's status.
void BluezCentral::readValue(const std::shared_ptr<BluezPeripheral>& handle,
                             const std::shared_ptr<BluezCharacteristic>& characteristic) {
  if (characteristic->isBatteryLevel()) {
    std::lock_guard lock(mutex_);
    const auto info = device(tree_, handle->path());
    if (info && info->batteryPercentage)
      return post(handle,
                  bt::ValueUpdated{characteristic, {*info->batteryPercentage}, Status::success});
    return post(handle, bt::ValueUpdated{characteristic, {}, Status::failed});
  }
  bus_->post([this, handle, characteristic](sd_bus* bus) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus, &call, std::string(service).c_str(),
                                   characteristic->path().c_str(),
                                   std::string(gattCharacteristicInterface).c_str(), "ReadValue");
    sd_bus_message_append(call, "a{sv}", 0);
    BusThread::callAsync(
        bus, call,
        [this, handle, characteristic](sd_bus_message* reply, const sd_bus_error* error) {
          const void* data = nullptr;
          std::size_t size = 0;
          // A reply that can't be read as a byte array, with no D-Bus error, reports failed.
          if (error || !reply || sd_bus_message_read_array(reply, 'y', &data, &size) < 0)
            return post(handle,
                        bt::ValueUpdated{characteristic,
                                         {},
                                         error ? statusForError(error->name ? error->name : "")
                                               : Status::failed});
          const auto* bytes = static_cast<const std::uint8_t*>(data);
          post(handle, bt::ValueUpdated{characteristic, bt::Bytes(bytes, bytes + (data ? size : 0)),
                                        Status::success});
        });
    sd_bus_message_unref(call);
  });
}

// Battery1 can't notify, so enabling notifications on it reports unsupported. The notifying flag
// changes only on success, and propertiesChanged checks that flag before forwarding Value changes.
void BluezCentral::setNotifyValue(const std::shared_ptr<BluezPeripheral>& handle,
                                  const std::shared_ptr<BluezCharacteristic>& characteristic,
                                  bool enabled) {
  if (characteristic->isBatteryLevel())
    return post(handle, bt::NotificationStateUpdated{characteristic, Status::unsupported});
  bus_->post([this, handle, characteristic, enabled](sd_bus* bus) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(
        bus, &call, std::string(service).c_str(), characteristic->path().c_str(),
        std::string(gattCharacteristicInterface).c_str(), enabled ? "StartNotify" : "StopNotify");
    BusThread::callAsync(
        bus, call,
        [this, handle, characteristic, enabled](sd_bus_message*, const sd_bus_error* error) {
          if (!error) characteristic->notifying = enabled;
          post(handle, bt::NotificationStateUpdated{
                           characteristic, error ? statusForError(error->name ? error->name : "")
                                                 : Status::success});
        });
    sd_bus_message_unref(call);
  });
}

// Battery1 can't be written. Other writes send the bytes with WriteValue and post ValueWritten
// with success or the error's status.
void BluezCentral::writeValue(const std::shared_ptr<BluezPeripheral>& handle,
                              const std::shared_ptr<BluezCharacteristic>& characteristic,
                              bt::Bytes value) {
  if (characteristic->isBatteryLevel())
    return post(handle, bt::ValueWritten{characteristic, Status::unsupported});
  bus_->post([this, handle, characteristic, value = std::move(value)](sd_bus* bus) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus, &call, std::string(service).c_str(),
                                   characteristic->path().c_str(),
                                   std::string(gattCharacteristicInterface).c_str(), "WriteValue");
    sd_bus_message_append_array(call, 'y', value.data(), value.size());
    // A write with response: the peripheral acknowledges it.
    sd_bus_message_append(call, "a{sv}", 1, "type", "s", "request");
    BusThread::callAsync(
        bus, call, [this, handle, characteristic](sd_bus_message*, const sd_bus_error* error) {
          post(handle, bt::ValueWritten{characteristic,
                                        error ? statusForError(error->name ? error->name : "")
                                              : Status::success});
        });
    sd_bus_message_unref(call);
  });
}

// BluezPeripheral ---------------------------------------------------------------------------

std::optional<std::string> BluezPeripheral::name() const {
  // Read from the current tree each time; nullopt once the central is gone or the path has left
  // the tree.
  auto central = central_.lock();
  if (!central) return std::nullopt;
  const auto info = central->deviceInfo(path_);
  return info ? info->name : std::nullopt;
}

// A handle that is no longer current for its path reads as disconnected, even if its device is
// connected.
bt::PeripheralState BluezPeripheral::state() const {
  auto central = central_.lock();
  if (!central || !central->isCurrent(*this)) return bt::PeripheralState::disconnected;
  const auto info = central->deviceInfo(path_);
  if (info && info->connected) return bt::PeripheralState::connected;
  return central->isConnecting(path_) ? bt::PeripheralState::connecting
                                      : bt::PeripheralState::disconnected;
}

void BluezPeripheral::discoverServices(const std::vector<GattUuid>& serviceUuids) {
  if (auto central = central_.lock()) central->discoverServices(shared_from_this(), serviceUuids);
}

void BluezPeripheral::discoverCharacteristics(const std::vector<GattUuid>& characteristicUuids,
                                              const bt::ServiceRef& service) {
  // The service must be one this peripheral handed out; an unknown one drops the call.
  auto central = central_.lock();
  auto own = ownService(service);
  if (central && own)
    central->discoverCharacteristics(shared_from_this(), own, characteristicUuids);
}

void BluezPeripheral::readValue(const bt::CharacteristicRef& characteristic) {
  auto central = central_.lock();
  auto own = ownCharacteristic(characteristic);
  if (central && own) central->readValue(shared_from_this(), own);
}

void BluezPeripheral::setNotifyValue(bool enabled, const bt::CharacteristicRef& characteristic) {
  auto central = central_.lock();
  auto own = ownCharacteristic(characteristic);
  if (central && own) central->setNotifyValue(shared_from_this(), own, enabled);
}

void BluezPeripheral::writeValue(const bt::Bytes& value,
                                 const bt::CharacteristicRef& characteristic) {
  auto central = central_.lock();
  auto own = ownCharacteristic(characteristic);
  if (central && own) central->writeValue(shared_from_this(), own, value);
}

}  // namespace

// start runs only after make_shared, so the start work can already use weak_from_this when it
// posts events.
bt::CentralRef BluezCentralFactory::makeCentral(std::shared_ptr<SerialQueue> queue) {
  auto central = std::make_shared<BluezCentral>(bus_, std::move(queue));
  central->start();
  return central;
}

}  // namespace clikora::platform::bluez
