#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "base/uuid.hpp"
#include "devices/mouse_driver_metrics.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_types.hpp"
#include "platform/bluetooth.hpp"

namespace clikora {

// One peripheral the transport has met, with the characteristics found on it.
// Sessions outlive operations, so a mouse that stays connected needs no new
// discovery; `events` keeps the transport listening to the peripheral.
struct RazerBluetoothPeripheralSession {
  platform::bluetooth::PeripheralRef peripheral;
  platform::bluetooth::CharacteristicRef batteryCharacteristic;
  platform::bluetooth::CharacteristicRef vendorWriteCharacteristic;
  platform::bluetooth::CharacteristicRef vendorNotifyCharacteristic;
  Subscription events;
};

// Serves every Razer mouse connected over Bluetooth LE, one Bluetooth operation at
// a time for all of them: a metric read (the battery level, the DPI stage table)
// or a DPI write (making an existing stage active). It keeps per-mouse caches and
// stage tables for the life of the process, paces reads (battery at most every
// 60 s, DPI every 0.75 s) and backs off after failures (2 to 60 s). An operation
// ends within 3.5 s; a result that arrives after its caller stopped waiting still
// fills the caches. Peripherals stay connected between operations.
//
// Every step runs on the transport's own serial queue, Bluetooth events included;
// the blocking entry points hop onto it from the device metrics queue.
class RazerBluetoothTransport : public std::enable_shared_from_this<RazerBluetoothTransport> {
 public:
  using MetricsCompletion = std::function<void(std::optional<RazerBluetoothMetrics>)>;
  using WriteCompletion = std::function<void(bool)>;

  // Where the transport takes the time, and how long it waits.
  struct Timing {
    std::function<Uptime()> now;
    std::chrono::nanoseconds operationTimeout = std::chrono::milliseconds(3500);
    // How long a blocking caller waits for its answer.
    std::chrono::nanoseconds callerWait = std::chrono::seconds(4);
    // The end of a reply: quiet after its last notification, or after the last
    // acknowledgement when nothing follows it.
    std::chrono::nanoseconds replyQuietTime = std::chrono::milliseconds(120);
    std::chrono::nanoseconds acknowledgementQuietTime = std::chrono::milliseconds(700);
    // The monotonic system clock and the protocol's waits.
    static Timing system();
  };

  // How far the running operation has come.
  enum class Phase {
    locating,
    discovering,
    readingStandardBattery,
    enablingVendorNotifications,
    readingVendorBattery,
    readingDPI,
    writingDPI,
  };

  // Makes no central yet: the first operation does.
  static std::shared_ptr<RazerBluetoothTransport> make(
      std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth,
      std::shared_ptr<SerialQueue> queue, Timing timing = Timing::system());

  RazerBluetoothTransport(const RazerBluetoothTransport&) = delete;
  RazerBluetoothTransport& operator=(const RazerBluetoothTransport&) = delete;
  ~RazerBluetoothTransport();

  // The key a mouse's caches are kept under: the identifier's upper-case text when
  // one is known, else the normalized product name.
  [[nodiscard]] static std::string cacheKey(const std::optional<Uuid>& identifier,
                                            std::string_view name);

  // Blocking entry points, for the device metrics queue: each waits at most
  // `callerWait`, then answers none or false. Never call them on the transport's queue.
  std::optional<RazerBluetoothMetrics> readMetrics(const std::optional<Uuid>& identifier,
                                                   const std::string& name,
                                                   MouseDriverMetricFields fields);
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options,
              const std::optional<Uuid>& identifier, const std::string& name);

  // The same work without waiting: the answer comes on the transport's queue.
  void read(const std::optional<Uuid>& identifier, const std::string& name,
            MouseDriverMetricFields fields, MetricsCompletion answer);
  void write(std::int64_t dpi, const std::vector<std::int64_t>& options,
             const std::optional<Uuid>& identifier, const std::string& name,
             WriteCompletion answer);

  // What the transport knows, read on its queue (for tests and diagnostics).
  [[nodiscard]] std::optional<RazerBluetoothMetricCache> cachedMetrics(
      const std::string& key) const;
  [[nodiscard]] std::optional<RazerBluetoothDPIStages> cachedStages(const std::string& key) const;
  [[nodiscard]] Phase phase() const;
  [[nodiscard]] bool isOperationRunning() const;
  [[nodiscard]] std::size_t sessionCount() const;

 private:
  RazerBluetoothTransport(std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth,
                          std::shared_ptr<SerialQueue> queue, Timing timing);

  // Operations (razer_bluetooth_operations.cpp) ----------------------------------------
  void readWork(const std::string& key, MouseDriverMetricFields fields,
                const std::optional<Uuid>& identifier, const std::string& name,
                MetricsCompletion answer);
  void writeWork(const std::string& key, std::int64_t dpi, const std::vector<std::int64_t>& options,
                 const std::optional<Uuid>& identifier, const std::string& name,
                 WriteCompletion answer);
  void begin(bool readBattery, bool readDPI, const std::string& key,
             const std::optional<Uuid>& identifier, const std::string& name,
             MetricsCompletion completion);
  void beginDPIWrite(std::int64_t dpi, RazerBluetoothDPIStages snapshot, const std::string& key,
                     const std::optional<Uuid>& identifier, const std::string& name,
                     WriteCompletion completion);
  // The start both operations share, after their own fields are set.
  void start(const std::optional<Uuid>& identifier, const std::string& name);
  // Ends the running operation and hands over what it collected. With a token,
  // only the operation of that token is ended.
  void finish(bool success = false, const std::optional<Uuid>& token = std::nullopt);
  [[nodiscard]] bool operationRunning() const { return completion_ || dpiWriteCompletion_; }

  // Connection (razer_bluetooth_connection.cpp) ----------------------------------------
  void locatePeripheral();
  [[nodiscard]] bool matchesTarget(const platform::bluetooth::Peripheral& peripheral) const;
  void attach(const platform::bluetooth::PeripheralRef& peripheral);
  void prepareConnectedPeripheral(const platform::bluetooth::PeripheralRef& peripheral);
  [[nodiscard]] bool hasRequiredCharacteristics() const;
  void beginReads();
  void beginVendorReads();
  void invalidatePeripheralSession(const platform::bluetooth::PeripheralRef& peripheral);
  void invalidateAllPeripheralSessions();
  void forgetCurrentPeripheral();
  [[nodiscard]] bool isCurrent(const platform::bluetooth::Peripheral& peripheral) const;
  void handleCentralEvent(const platform::bluetooth::CentralEvent& event);
  void handlePeripheralEvent(const platform::bluetooth::PeripheralRef& peripheral,
                             const platform::bluetooth::PeripheralEvent& event);
  void stateUpdated(platform::bluetooth::ManagerState state);
  void servicesDiscovered(const platform::bluetooth::PeripheralRef& peripheral,
                          platform::bluetooth::Status status);
  void characteristicsDiscovered(const platform::bluetooth::CharacteristicsDiscovered& event);
  void valueUpdated(const platform::bluetooth::ValueUpdated& event);
  void servicesModified(const platform::bluetooth::PeripheralRef& peripheral,
                        const platform::bluetooth::ServicesModified& event);

  // Vendor exchange (razer_bluetooth_vendor.cpp) ---------------------------------------
  void beginVendorOperation();
  void readVendorBattery();
  void readDPI();
  void writeDPI();
  void sendVendorRequest(const std::array<std::uint8_t, 4>& key,
                         const std::vector<std::uint8_t>& payload);
  void sendNextVendorWrite();
  void vendorWriteAcknowledged(platform::bluetooth::Status status);
  void vendorNotification(std::vector<std::uint8_t> frame);
  void scheduleVendorCompletion(std::chrono::nanoseconds delay);
  void completeVendorExchange(const Uuid& token);

  const std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth_;
  const std::shared_ptr<SerialQueue> queue_;
  const Timing timing_;

  // Everything below is confined to queue_.
  platform::bluetooth::CentralRef central_;
  Subscription centralEvents_;
  // The session of the peripheral the transport works with, while it has one.
  std::shared_ptr<RazerBluetoothPeripheralSession> session_;
  std::set<platform::bluetooth::GattUuid> pendingServiceUUIDs_;
  Phase phase_ = Phase::locating;
  std::optional<Uuid> targetIdentifier_;
  std::string targetName_;
  std::optional<std::string> peripheralCacheKey_;
  std::optional<Uuid> operationToken_;
  MetricsCompletion completion_;
  WriteCompletion dpiWriteCompletion_;
  bool readBatteryRequested_ = false;
  bool readDPIRequested_ = false;
  std::optional<std::int64_t> batteryPercent_;
  std::optional<std::int64_t> dpi_;
  std::optional<RazerBluetoothDPIStages> dpiStages_;
  std::optional<std::int64_t> requestedDPI_;
  std::optional<RazerBluetoothDPIStages> writeSnapshot_;
  std::optional<std::string> activeCacheKey_;
  std::uint8_t requestID_;
  std::optional<std::uint8_t> activeRequestID_;
  std::vector<std::vector<std::uint8_t>> notificationFrames_;
  std::vector<std::vector<std::uint8_t>> pendingVendorWrites_;
  bool vendorWriteOutstanding_ = false;  // a write awaits its acknowledgement
  std::optional<WorkItem> timeoutWorkItem_;
  std::optional<WorkItem> vendorIdleWorkItem_;
  std::map<std::string, RazerBluetoothMetricCache> cache_;
  std::map<std::string, RazerBluetoothDPIStages> stageCache_;
  std::map<Uuid, std::shared_ptr<RazerBluetoothPeripheralSession>> peripheralSessions_;
};

// Makes the one transport on first use, from whichever thread asks first, and
// hands the same one to every later caller. The application owns one source and
// gives it to the driver registry; tests make fresh ones. The transport ends with
// the source: work already queued for it (which holds it) runs first.
class RazerBluetoothTransportSource {
 public:
  RazerBluetoothTransportSource(
      std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth,
      std::function<std::shared_ptr<SerialQueue>()> makeQueue,
      RazerBluetoothTransport::Timing timing = RazerBluetoothTransport::Timing::system());
  ~RazerBluetoothTransportSource();
  RazerBluetoothTransportSource(const RazerBluetoothTransportSource&) = delete;
  RazerBluetoothTransportSource& operator=(const RazerBluetoothTransportSource&) = delete;

  std::shared_ptr<RazerBluetoothTransport> get();

 private:
  std::mutex mutex_;
  std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth_;
  std::function<std::shared_ptr<SerialQueue>()> makeQueue_;
  RazerBluetoothTransport::Timing timing_;
  std::shared_ptr<SerialQueue> queue_;  // the transport's, once it is made
  std::shared_ptr<RazerBluetoothTransport> transport_;
};

}  // namespace clikora
