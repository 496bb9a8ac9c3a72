#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "base/uuid.hpp"

// Bluetooth LE as a GATT client: a central that finds and connects peripherals,
// and peripherals whose services and characteristics it discovers, reads, writes
// and listens to. Every call returns at once; outcomes arrive as events, all on
// the serial queue the central was made with, in the order they happened. There
// are no exceptions: a failed step is an event whose status is not `success`.
//
// There is deliberately no way to drop a connection: the mice served here share
// one link with their HID input, and dropping it would stop the pointer.
namespace clikora::platform::bluetooth {

using Bytes = std::vector<std::uint8_t>;

// The type of a GATT service or characteristic: a 128-bit UUID. The Bluetooth
// SIG's 16-bit numbers ("180F") stand for UUIDs over the Bluetooth base UUID.
class GattUuid {
 public:
  GattUuid() = default;
  explicit GattUuid(const Uuid& uuid) : uuid_(uuid) {}
  // The SIG number over the base UUID 0000xxxx-0000-1000-8000-00805F9B34FB.
  static GattUuid fromShort(std::uint16_t number);
  // Four hex digits (a SIG number) or the 36-character form, either case.
  static std::optional<GattUuid> parse(std::string_view text);

  // Four upper-case hex digits for a SIG number, else the 36-character upper-case form.
  [[nodiscard]] std::string toString() const;
  [[nodiscard]] const Uuid& uuid() const { return uuid_; }

  auto operator<=>(const GattUuid&) const = default;

 private:
  Uuid uuid_;
};

// Whether `uuid` is among the UUIDs a call asks for; an empty list asks for every one.
[[nodiscard]] bool isWanted(const std::vector<GattUuid>& wanted, const GattUuid& uuid);

// Whether the system's Bluetooth can be used.
enum class ManagerState { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

enum class PeripheralState { disconnected, connecting, connected };

// Outcome of one step. Everything but `success` is a failure.
enum class Status {
  success,
  failed,        // unspecified failure, or the peer answered with an error
  notConnected,  // the peripheral is not connected
  notPermitted,  // the system or the peer refused access
  unsupported,   // no such attribute or operation
  timeout,
};

[[nodiscard]] std::string_view toString(ManagerState state);
[[nodiscard]] std::string_view toString(Status status);

// One characteristic of a discovered service. Handles compare by identity.
class Characteristic {
 public:
  Characteristic() = default;
  Characteristic(const Characteristic&) = delete;
  Characteristic& operator=(const Characteristic&) = delete;
  virtual ~Characteristic() = default;

  [[nodiscard]] virtual GattUuid uuid() const = 0;
  // True while value notifications are enabled on the current connection.
  [[nodiscard]] virtual bool isNotifying() const = 0;
};
using CharacteristicRef = std::shared_ptr<Characteristic>;

// One discovered service of a peripheral. Handles compare by identity.
class Service {
 public:
  Service() = default;
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  virtual ~Service() = default;

  [[nodiscard]] virtual GattUuid uuid() const = 0;
  // The characteristics discovered so far; empty before their discovery.
  [[nodiscard]] virtual std::vector<CharacteristicRef> characteristics() const = 0;
};
using ServiceRef = std::shared_ptr<Service>;

// Events of one peripheral. A characteristic discovery, read, notification set-up
// or write answers with the handle it was asked for.
struct ServicesDiscovered {
  Status status = Status::success;
};
struct CharacteristicsDiscovered {
  ServiceRef service;
  Status status = Status::success;
};
// A read's answer or one notification: each notification is one value, exactly as
// the peripheral sent it.
struct ValueUpdated {
  CharacteristicRef characteristic;
  Bytes value;
  Status status = Status::success;
};
struct NotificationStateUpdated {
  CharacteristicRef characteristic;
  Status status = Status::success;
};
// The acknowledgement of a write with response.
struct ValueWritten {
  CharacteristicRef characteristic;
  Status status = Status::success;
};
// The peripheral changed its GATT table: these services are gone, and with them
// their characteristics. Nothing is rediscovered by itself.
struct ServicesModified {
  std::vector<ServiceRef> invalidatedServices;
};
using PeripheralEvent = std::variant<ServicesDiscovered, CharacteristicsDiscovered, ValueUpdated,
                                     NotificationStateUpdated, ValueWritten, ServicesModified>;

// One remote LE device as one central sees it. A handle stands for one
// appearance of a device: a device that goes away and comes back, or that the
// system hands out afresh, is a new handle, so handles compare by identity.
class Peripheral {
 public:
  Peripheral() = default;
  Peripheral(const Peripheral&) = delete;
  Peripheral& operator=(const Peripheral&) = delete;
  virtual ~Peripheral() = default;

  // Stable for one device seen through one adapter.
  [[nodiscard]] virtual Uuid identifier() const = 0;
  [[nodiscard]] virtual std::optional<std::string> name() const = 0;
  [[nodiscard]] virtual PeripheralState state() const = 0;
  // The services discovered so far; none before the first discovery.
  [[nodiscard]] virtual std::optional<std::vector<ServiceRef>> services() const = 0;

  // Each call is answered by one event: ServicesDiscovered,
  // CharacteristicsDiscovered, ValueUpdated, NotificationStateUpdated, ValueWritten.
  virtual void discoverServices(const std::vector<GattUuid>& serviceUuids) = 0;
  virtual void discoverCharacteristics(const std::vector<GattUuid>& characteristicUuids,
                                       const ServiceRef& service) = 0;
  virtual void readValue(const CharacteristicRef& characteristic) = 0;
  virtual void setNotifyValue(bool enabled, const CharacteristicRef& characteristic) = 0;
  // A write with response: the peer acknowledges it.
  virtual void writeValue(const Bytes& value, const CharacteristicRef& characteristic) = 0;

  [[nodiscard]] virtual Subscription onEvent(
      std::function<void(const PeripheralEvent&)> handler) = 0;
};
using PeripheralRef = std::shared_ptr<Peripheral>;

// Events of a central.
struct StateUpdated {
  ManagerState state = ManagerState::unknown;
};
struct PeripheralDiscovered {
  PeripheralRef peripheral;
};
struct PeripheralConnected {
  PeripheralRef peripheral;
};
struct PeripheralConnectFailed {
  PeripheralRef peripheral;
  Status status = Status::failed;
};
struct PeripheralDisconnected {
  PeripheralRef peripheral;
  Status status = Status::success;
};
using CentralEvent = std::variant<StateUpdated, PeripheralDiscovered, PeripheralConnected,
                                  PeripheralConnectFailed, PeripheralDisconnected>;

// The system's Bluetooth as a GATT client. A new central reports its state once,
// soon after it is made (handlers connected in the same queue turn receive it),
// and then every change.
class Central {
 public:
  Central() = default;
  Central(const Central&) = delete;
  Central& operator=(const Central&) = delete;
  virtual ~Central() = default;

  [[nodiscard]] virtual ManagerState state() const = 0;
  // The known peripherals with these identifiers, connected or not.
  [[nodiscard]] virtual std::vector<PeripheralRef> retrievePeripherals(
      const std::vector<Uuid>& identifiers) = 0;
  // The connected peripherals that offer any of these services.
  [[nodiscard]] virtual std::vector<PeripheralRef> retrieveConnectedPeripherals(
      const std::vector<GattUuid>& serviceUuids) = 0;
  // Reports peripherals that offer any of these services until stopScan().
  virtual void scanForPeripherals(const std::vector<GattUuid>& serviceUuids) = 0;
  virtual void stopScan() = 0;
  [[nodiscard]] virtual bool isScanning() const = 0;
  // Asks for a connection; it stays pending, without a time-out, until it is made
  // (PeripheralConnected) or fails (PeripheralConnectFailed).
  virtual void connect(const PeripheralRef& peripheral) = 0;

  [[nodiscard]] virtual Subscription onEvent(std::function<void(const CentralEvent&)> handler) = 0;
};
using CentralRef = std::shared_ptr<Central>;

// Makes centrals over the system's Bluetooth; events go to the queue given.
class CentralFactory {
 public:
  virtual ~CentralFactory() = default;
  [[nodiscard]] virtual CentralRef makeCentral(std::shared_ptr<SerialQueue> queue) = 0;
};

}  // namespace clikora::platform::bluetooth
