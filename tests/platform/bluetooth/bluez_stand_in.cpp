/*
 * Takes the name org.bluez on the D-Bus session bus and serves an object tree of one adapter and
 * one connected device with a vendor GATT service, answering GetManagedObjects, adapter discovery
 * calls, Connect, and the characteristic calls StartNotify, StopNotify, ReadValue and WriteValue.
 * All data sits in one State shared through a shared_ptr by the control methods and by the bus
 * thread's fallback handler, guarded by its single mutex. Control methods post work to the bus
 * thread, which edits the object map under the lock and emits PropertiesChanged, InterfacesAdded
 * or InterfacesRemoved after releasing it. A write is acknowledged first and then played back as
 * one Value change per responder frame on the notify characteristic. ready() blocks until the bus
 * thread reports whether the name was taken.
 */
#include "platform/bluetooth/bluez_stand_in.hpp"

#include <chrono>
#include <map>

namespace clikora::platform::bluez {

namespace {

// The vendor UUIDs are lowercase strings; batteryService is the standard 16-bit 0x180F written out
// on the Bluetooth base UUID.
constexpr const char* vendorService = "52401523-f97c-7f90-0e7f-6c6f4e36db1c";
constexpr const char* vendorWrite = "52401524-f97c-7f90-0e7f-6c6f4e36db1c";
constexpr const char* vendorNotify = "52401525-f97c-7f90-0e7f-6c6f4e36db1c";
constexpr const char* batteryService = "0000180f-0000-1000-8000-00805f9b34fb";
constexpr const char* objectManager = "org.freedesktop.DBus.ObjectManager";

using Objects = std::map<std::string, Interfaces>;

// Object paths and the types their properties are sent as.
bool isPathProperty(const std::string& name) {
  // These properties carry object paths, so their strings are sent with type 'o'; all other
  // strings go as 's'.
  return name == "Adapter" || name == "Device" || name == "Service";
}

// Each alternative of Value is wrapped in a variant. A bool is passed as int because sd-bus reads
// 'b' as an int, and an integer is narrowed to one byte 'y', so Percentage 80 goes out as the byte
// 80.
void appendValue(sd_bus_message* m, const std::string& name, const Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) {
    sd_bus_message_append(m, "v", "b", static_cast<int>(*flag));
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    sd_bus_message_append(m, "v", "y", static_cast<std::uint8_t>(*number));
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    sd_bus_message_append(m, "v", isPathProperty(name) ? "o" : "s", text->c_str());
  } else if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
    // Two containers are opened: the variant holding "as", then the array inside it, and they are
    // closed in reverse.
    sd_bus_message_open_container(m, 'v', "as");
    sd_bus_message_open_container(m, 'a', "s");
    for (const auto& item : *list) sd_bus_message_append_basic(m, 's', item.c_str());
    sd_bus_message_close_container(m);
    sd_bus_message_close_container(m);
  } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    sd_bus_message_open_container(m, 'v', "ay");
    sd_bus_message_append_array(m, 'y', bytes->data(), bytes->size());
    sd_bus_message_close_container(m);
  }
}

// Builds an a{sv} dictionary with one entry per property, in the map's key order.
void appendProperties(sd_bus_message* m, const Properties& properties) {
  sd_bus_message_open_container(m, 'a', "{sv}");
  for (const auto& [name, value] : properties) {
    sd_bus_message_open_container(m, 'e', "sv");
    sd_bus_message_append_basic(m, 's', name.c_str());
    appendValue(m, name, value);
    sd_bus_message_close_container(m);
  }
  sd_bus_message_close_container(m);
}

// Builds a{sa{sv}}: each interface name with its property dictionary, the shape used by
// GetManagedObjects and InterfacesAdded.
void appendInterfaces(sd_bus_message* m, const Interfaces& interfaces) {
  sd_bus_message_open_container(m, 'a', "{sa{sv}}");
  for (const auto& [name, properties] : interfaces) {
    sd_bus_message_open_container(m, 'e', "sa{sv}");
    sd_bus_message_append_basic(m, 's', name.c_str());
    appendProperties(m, properties);
    sd_bus_message_close_container(m);
  }
  sd_bus_message_close_container(m);
}

// A fresh copy of the device subtree, used both by the constructor and by addDevice.
Objects deviceObjects() {
  using Bytes = std::vector<std::uint8_t>;
  Objects objects;
  // The battery level is published as the Percentage property of the device, and the device starts
  // connected with services resolved.
  objects[BluezStandIn::devicePath] = {
      {std::string(deviceInterface),
       {{"Address", std::string(BluezStandIn::deviceAddress)},
        {"Adapter", std::string(BluezStandIn::adapterPath)},
        {"Name", std::string("Razer Orochi V2")},
        {"Connected", true},
        {"ServicesResolved", true},
        {"UUIDs", std::vector<std::string>{batteryService, vendorService}}}},
      {std::string(batteryInterface), {{"Percentage", std::int64_t{80}}}}};
  // Only the vendor service gets a GATT service object.
  objects[BluezStandIn::servicePath] = {{std::string(gattServiceInterface),
                                         {{"UUID", std::string(vendorService)},
                                          {"Device", std::string(BluezStandIn::devicePath)},
                                          {"Primary", true}}}};
  // Both characteristics start not notifying and with an empty Value.
  for (const auto& [path, uuid] : {std::pair{BluezStandIn::writePath, vendorWrite},
                                   std::pair{BluezStandIn::notifyPath, vendorNotify}})
    objects[path] = {{std::string(gattCharacteristicInterface),
                      {{"UUID", std::string(uuid)},
                       {"Service", std::string(BluezStandIn::servicePath)},
                       {"Notifying", false},
                       {"Value", Bytes{}}}}};
  return objects;
}

}  // namespace

// Shared by the BluezStandIn object and the bus-thread callback, so it lives as long as either
// holds the shared_ptr.
struct BluezStandIn::State {
  mutable std::mutex mutex;
  std::condition_variable nameSettled;
  // Empty until the bus thread has tried to take the name; ready() waits on nameSettled for it.
  std::optional<bool> named;  // whether the name was taken, once known
  Objects objects;
  Responder responder;
  bool denyAccess = false;
  // One-shot error name for the next Connect.
  std::optional<std::string> connectFailure;
  std::vector<Bytes> writes;
  std::vector<std::string> discoveryCalls;
  int connectCalls = 0;

  // If the signal cannot be created nothing is sent; the invalidated list is always empty.
  void emitPropertiesChanged(sd_bus* bus, const std::string& path, std::string_view interface,
                             const Properties& changed) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(bus, &m, path.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged") < 0)
      return;
    sd_bus_message_append_basic(m, 's', std::string(interface).c_str());
    appendProperties(m, changed);
    sd_bus_message_append(m, "as", 0);
    sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
  }
  // Sets properties of an object and tells the bus.
  void set(sd_bus* bus, const std::string& path, std::string_view interface,
           const Properties& changed) {
    // The map is updated under the lock and the signal is sent after it is released. An unknown
    // path or interface changes nothing and sends no signal.
    Properties* properties = nullptr;
    {
      std::lock_guard lock(mutex);
      auto object = objects.find(path);
      if (object == objects.end()) return;
      auto found = object->second.find(std::string(interface));
      if (found == object->second.end()) return;
      properties = &found->second;
      for (const auto& [name, value] : changed) (*properties)[name] = value;
    }
    emitPropertiesChanged(bus, path, interface, changed);
  }
  void emitAdded(sd_bus* bus, const std::string& path, const Interfaces& interfaces) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(bus, &m, "/", objectManager, "InterfacesAdded") < 0) return;
    sd_bus_message_append_basic(m, 'o', path.c_str());
    appendInterfaces(m, interfaces);
    sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
  }
  void emitRemoved(sd_bus* bus, const std::string& path, const Interfaces& interfaces) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(bus, &m, "/", objectManager, "InterfacesRemoved") < 0) return;
    sd_bus_message_append_basic(m, 'o', path.c_str());
    sd_bus_message_open_container(m, 'a', "s");
    for (const auto& [name, properties] : interfaces)
      sd_bus_message_append_basic(m, 's', name.c_str());
    sd_bus_message_close_container(m);
    sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
  }

  int handle(sd_bus* bus, sd_bus_message* m) {
    // Returning 0 tells sd-bus the message was not handled here, so unmatched calls fall through
    // to its default handling.
    if (!sd_bus_message_is_method_call(m, nullptr, nullptr)) return 0;
    const std::string interface =
        sd_bus_message_get_interface(m) ? sd_bus_message_get_interface(m) : "";
    const std::string member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
    const std::string path = sd_bus_message_get_path(m) ? sd_bus_message_get_path(m) : "";
    if (interface == objectManager && member == "GetManagedObjects") {
      // The reply is built under the lock so it shows one consistent snapshot of the objects, and
      // it is sent after unlocking; with denyAccess set, the call gets an AccessDenied error
      // instead.
      std::unique_lock lock(mutex);
      if (denyAccess)
        return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.AccessDenied",
                                          "not allowed");
      sd_bus_message* reply = nullptr;
      sd_bus_message_new_method_return(m, &reply);
      sd_bus_message_open_container(reply, 'a', "{oa{sa{sv}}}");
      for (const auto& [objectPath, interfaces] : objects) {
        sd_bus_message_open_container(reply, 'e', "oa{sa{sv}}");
        sd_bus_message_append_basic(reply, 'o', objectPath.c_str());
        appendInterfaces(reply, interfaces);
        sd_bus_message_close_container(reply);
      }
      sd_bus_message_close_container(reply);
      lock.unlock();
      sd_bus_send(bus, reply, nullptr);
      sd_bus_message_unref(reply);
      return 1;
    }
    // Any adapter call is recorded by member name and answered with an empty reply; the scan test
    // expects SetDiscoveryFilter, StartDiscovery and StopDiscovery.
    if (interface == adapterInterface) {
      {
        std::lock_guard lock(mutex);
        discoveryCalls.push_back(member);
      }
      return sd_bus_reply_method_return(m, "");
    }
    if (interface == deviceInterface && member == "Connect") {
      std::optional<std::string> failure;
      {
        std::lock_guard lock(mutex);
        ++connectCalls;
        // exchange consumes the failure, so only one Connect fails. On success Connected and
        // ServicesResolved are announced as two signals before the reply.
        failure = std::exchange(connectFailure, std::nullopt);
      }
      if (failure) return sd_bus_reply_method_errorf(m, failure->c_str(), "connection failed");
      set(bus, path, deviceInterface, {{"Connected", true}});
      set(bus, path, deviceInterface, {{"ServicesResolved", true}});
      return sd_bus_reply_method_return(m, "");
    }
    if (interface == gattCharacteristicInterface) {
      if (member == "StartNotify" || member == "StopNotify") {
        // The reply goes out first, then the Notifying change.
        sd_bus_reply_method_return(m, "");
        set(bus, path, gattCharacteristicInterface, {{"Notifying", member == "StartNotify"}});
        return 1;
      }
      // The stored Value is returned; a path with no object gives an empty array.
      if (member == "ReadValue") {
        Bytes value;
        {
          std::lock_guard lock(mutex);
          auto object = objects.find(path);
          if (object != objects.end())
            value = bytesValue(object->second[std::string(gattCharacteristicInterface)], "Value")
                        .value_or(Bytes{});
        }
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(m, &reply);
        sd_bus_message_append_array(reply, 'y', value.data(), value.size());
        sd_bus_send(bus, reply, nullptr);
        sd_bus_message_unref(reply);
        return 1;
      }
      if (member == "WriteValue") {
        const void* data = nullptr;
        std::size_t size = 0;
        // The byte array is read first, then the options dictionary that follows it in the call.
        sd_bus_message_read_array(m, 'y', &data, &size);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        Bytes written(bytes, bytes + (data ? size : 0));
        Properties options;
        readProperties(m, options);
        Responder answer;
        bool notifying = false;
        {
          std::lock_guard lock(mutex);
          // Only writes with response are expected.
          if (textValue(options, "type") != "request")
            return sd_bus_reply_method_errorf(m, "org.bluez.Error.NotSupported", "type");
          writes.push_back(written);
          // The responder is copied under the lock and called outside it.
          answer = responder;
          notifying =
              boolValue(objects[notifyPath][std::string(gattCharacteristicInterface)], "Notifying")
                  .value_or(false);
        }
        // The acknowledgement is sent before the frames, which is why clients see "written" ahead
        // of the values; frames are only emitted while the notify characteristic is notifying.
        sd_bus_reply_method_return(m, "");
        if (answer && notifying)
          for (const auto& frame : answer(written))
            set(bus, notifyPath, gattCharacteristicInterface, {{"Value", frame}});
        return 1;
      }
    }
    return 0;
  }
};

BluezStandIn::BluezStandIn() : state_(std::make_shared<State>()) {
  // The adapter starts powered on.
  state_->objects[adapterPath] = {{std::string(adapterInterface),
                                   {{"Address", std::string(adapterAddress)}, {"Powered", true}}}};
  for (auto& [path, interfaces] : deviceObjects()) state_->objects[path] = interfaces;
  auto state = state_;
  // The callback may receive a null bus when no connection could be made; named then stays false
  // and ready() returns false.
  bus_ = std::make_unique<BusThread>(BusKind::session, [state](sd_bus* bus) {
    bool named = false;
    if (bus) {
      // A fallback at "/" sends calls for every object path to State::handle.
      sd_bus_add_fallback(
          bus, nullptr, "/",
          [](sd_bus_message* m, void* data, sd_bus_error*) {
            auto* self = static_cast<State*>(data);
            return self->handle(sd_bus_message_get_bus(m), m);
          },
          state.get());
      // Flags 0 neither replace an owner nor queue, so the request fails if another connection
      // already holds org.bluez.
      named = sd_bus_request_name(bus, "org.bluez", 0) >= 0;
    }
    std::lock_guard lock(state->mutex);
    state->named = named;
    state->nameSettled.notify_all();
  });
}

BluezStandIn::~BluezStandIn() {
  // Released in the destructor body, before any member is destroyed, so state_ is still there
  // while bus_ goes.
  bus_.reset();
}

bool BluezStandIn::ready() {
  std::unique_lock lock(state_->mutex);
  // Waits at most 10 seconds; a time-out or a failed name request gives false.
  state_->nameSettled.wait_for(lock, std::chrono::seconds(10),
                               [&] { return state_->named.has_value(); });
  return state_->named.value_or(false);
}

void BluezStandIn::setResponder(Responder responder) {
  std::lock_guard lock(state_->mutex);
  // Takes effect on the next write, which copies it.
  state_->responder = std::move(responder);
}

void BluezStandIn::setPowered(bool powered) {
  bus_->post([state = state_, powered](sd_bus* bus) {
    state->set(bus, adapterPath, adapterInterface, {{"Powered", powered}});
    // Powering off also disconnects the device; powering on does not reconnect it.
    if (!powered) state->set(bus, devicePath, deviceInterface, {{"Connected", false}});
  });
}

void BluezStandIn::setConnected(bool connected) {
  bus_->post([state = state_, connected](sd_bus* bus) {
    state->set(bus, devicePath, deviceInterface, {{"Connected", connected}});
  });
}

void BluezStandIn::setBatteryPercentage(std::uint8_t percentage) {
  bus_->post([state = state_, percentage](sd_bus* bus) {
    // Stored as int64 and sent as a single byte.
    state->set(bus, devicePath, batteryInterface, {{"Percentage", std::int64_t{percentage}}});
  });
}

void BluezStandIn::removeDevice() {
  bus_->post([state = state_](sd_bus* bus) {
    Objects removed;
    {
      std::lock_guard lock(state->mutex);
      for (auto it = state->objects.begin(); it != state->objects.end();) {
        // Prefix match removes the device and every object whose path begins with devicePath.
        if (it->first.rfind(devicePath, 0) == 0) {
          removed.insert(*it);
          it = state->objects.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Reverse key order: a path that extends devicePath sorts after it, so children are announced
    // removed before their parent.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
      state->emitRemoved(bus, it->first, it->second);
  });
}

void BluezStandIn::addDevice() {
  bus_->post([state = state_](sd_bus* bus) {
    const auto objects = deviceObjects();
    {
      std::lock_guard lock(state->mutex);
      for (const auto& [path, interfaces] : objects) state->objects[path] = interfaces;
    }
    // Map order emits each parent before the paths that extend it.
    for (const auto& [path, interfaces] : objects) state->emitAdded(bus, path, interfaces);
  });
}

void BluezStandIn::removeVendorService() {
  bus_->post([state = state_](sd_bus* bus) {
    Objects removed;
    {
      std::lock_guard lock(state->mutex);
      // Characteristics are removed before their service, and the signals follow the same order.
      for (const char* path : {notifyPath, writePath, servicePath}) {
        removed[path] = state->objects[path];
        state->objects.erase(path);
      }
    }
    for (const char* path : {notifyPath, writePath, servicePath})
      state->emitRemoved(bus, path, removed[path]);
  });
}

void BluezStandIn::denyAccess(bool denied) {
  std::lock_guard lock(state_->mutex);
  // Only affects later GetManagedObjects calls.
  state_->denyAccess = denied;
}

void BluezStandIn::failNextConnect(std::string errorName) {
  std::lock_guard lock(state_->mutex);
  state_->connectFailure = std::move(errorName);
}

std::vector<BluezStandIn::Bytes> BluezStandIn::writes() const {
  std::lock_guard lock(state_->mutex);
  // A copy, so the caller can read it while writes keep arriving.
  return state_->writes;
}

std::vector<std::string> BluezStandIn::discoveryCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->discoveryCalls;
}

int BluezStandIn::connectCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->connectCalls;
}

}  // namespace clikora::platform::bluez
