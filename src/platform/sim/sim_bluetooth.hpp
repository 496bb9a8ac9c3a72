#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/task_queue.hpp"
#include "base/uuid.hpp"
#include "platform/bluetooth.hpp"

namespace clikora::sim {

// The host calls a simulated peripheral sees; tests fail, drop or hook them.
enum class SimBluetoothCall {
  connect,
  discoverServices,
  discoverCharacteristics,
  readValue,
  setNotifyValue,
  writeValue,
};

// One host call as the radio saw it, refused and unanswered ones included.
struct SimBluetoothCallRecord {
  SimBluetoothCall call = SimBluetoothCall::connect;
  Uuid device;
  std::optional<platform::bluetooth::GattUuid> attribute;  // the service or characteristic
  platform::bluetooth::Bytes value;                        // what a write carried
  bool operator==(const SimBluetoothCallRecord&) const = default;
};

struct SimGattService {
  platform::bluetooth::GattUuid uuid;
  std::vector<platform::bluetooth::GattUuid> characteristics;
};

// What a simulated LE device is: its identifier, advertised name, GATT table and
// whether its link is up when it appears (a paired mouse in use is connected).
struct SimBluetoothDeviceSpec {
  Uuid identifier;
  std::optional<std::string> name;
  std::vector<SimGattService> services;
  bool connected = true;
};

namespace detail {
struct SimBluetoothWorld;
struct SimBluetoothDeviceState;
}  // namespace detail

// The hardware side of one simulated peripheral. Reads and writes reach the
// handlers a test or a simulated mouse installs, on the thread of the calling
// central's queue; a write is acknowledged before its handler runs, so whatever
// the handler notifies arrives after the acknowledgement, one event per frame.
// Thread-safe.
class SimBluetoothDevice {
 public:
  // Answers a read; none answers with a failure.
  using ReadHandler = std::function<std::optional<platform::bluetooth::Bytes>(
      const platform::bluetooth::GattUuid&)>;
  using WriteHandler = std::function<void(const platform::bluetooth::GattUuid& characteristic,
                                          const platform::bluetooth::Bytes& value)>;

  SimBluetoothDevice(std::shared_ptr<detail::SimBluetoothWorld> world,
                     std::shared_ptr<detail::SimBluetoothDeviceState> state);

  [[nodiscard]] Uuid identifier() const;
  [[nodiscard]] bool isConnected() const;

  void setReadHandler(ReadHandler handler);
  void setWriteHandler(WriteHandler handler);
  // Sends one notification of `characteristic` to every central listening to it.
  void notify(const platform::bluetooth::GattUuid& characteristic,
              platform::bluetooth::Bytes value);
  void setName(std::optional<std::string> name);

  // Faults ---------------------------------------------------------------------------
  // The next `times` calls of `call` (every call when none) are answered with `status`.
  void fail(SimBluetoothCall call, platform::bluetooth::Status status,
            std::optional<int> times = std::nullopt);
  // The next `times` calls of `call` (every call when none) are never answered; a
  // dropped write still reaches the write handler (only its acknowledgement is lost).
  void drop(SimBluetoothCall call, std::optional<int> times = std::nullopt);
  void clearFaults();
  // Runs `action` once, when the next `call` arrives and before it is answered (a
  // test drops the link or turns the radio off there). A call whose link is gone
  // by then is not answered.
  void onNextCall(SimBluetoothCall call, std::function<void()> action);
  // Every event of this device is delivered twice.
  void setDuplicateEvents(bool duplicate);
  // Every event of this device is delivered this much later.
  void setEventDelay(std::chrono::nanoseconds delay);
  // Out of range: connection requests stay pending until it is back in range.
  void setReachable(bool reachable);
  // The device changes its GATT table: the services of these types are invalidated
  // on every central that discovered them.
  void modifyServices(const std::vector<platform::bluetooth::GattUuid>& serviceUuids);

 private:
  std::shared_ptr<detail::SimBluetoothWorld> world_;
  std::shared_ptr<detail::SimBluetoothDeviceState> state_;
};

// The simulated system's Bluetooth: the radio, the devices in range, and the
// centrals made over them. Events go to each central's queue. Thread-safe.
class SimBluetoothSystem final : public platform::bluetooth::CentralFactory {
 public:
  explicit SimBluetoothSystem(
      platform::bluetooth::ManagerState state = platform::bluetooth::ManagerState::poweredOn);
  ~SimBluetoothSystem() override;

  [[nodiscard]] platform::bluetooth::CentralRef makeCentral(
      std::shared_ptr<SerialQueue> queue) override;
  [[nodiscard]] int centralCount() const;

  // The radio's state, reported to every central. Leaving the powered-on state
  // drops every link; coming back brings up again the links that were up.
  void setState(platform::bluetooth::ManagerState state);
  [[nodiscard]] platform::bluetooth::ManagerState state() const;

  std::shared_ptr<SimBluetoothDevice> add(SimBluetoothDeviceSpec spec);
  // The device goes away: its link drops and no lookup finds it any more.
  void remove(const std::shared_ptr<SimBluetoothDevice>& device);
  // The link drops (centrals that see the device are told) or comes up by itself.
  void disconnect(const std::shared_ptr<SimBluetoothDevice>& device);
  void reconnect(const std::shared_ptr<SimBluetoothDevice>& device);
  // Every central hands out a new handle for the device from now on; the old
  // handles read as disconnected and their calls go nowhere.
  void renewHandles(const std::shared_ptr<SimBluetoothDevice>& device);

  // Observation -----------------------------------------------------------------------
  [[nodiscard]] std::vector<SimBluetoothCallRecord> calls() const;
  void clearCalls();
  [[nodiscard]] int scanCount() const;  // scans started

 private:
  std::shared_ptr<detail::SimBluetoothWorld> world_;
};

}  // namespace clikora::sim
