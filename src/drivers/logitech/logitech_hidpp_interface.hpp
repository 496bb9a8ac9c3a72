#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/signal.hpp"
#include "devices/mouse_device_driver.hpp"
#include "drivers/logitech/hidpp_lighting.hpp"
#include "platform/hid.hpp"

namespace clikora {

class LogitechHIDPPSession;

// Settings of a HID++ interface that tests change: how long a request waits for
// its reply, and the monotonic clock that times index validation and pacing.
struct LogitechHIDPPOptions {
  std::chrono::nanoseconds replyTimeout = std::chrono::milliseconds(600);
  std::shared_ptr<const Clock> clock;  // none: the system clock
};

// The endpoint of one Logitech HID++ 2.0 vendor interface: a wired mouse's own, or
// a wireless receiver's, behind which each paired mouse answers at its own device
// index. It sends requests as long reports, matches replies from the input reports
// that the HID system delivers on the main queue, resolves which device index
// belongs to the mouse being served, and hands out one session per mouse. Every
// request blocks (up to the reply time-out) and belongs on the device metrics
// queue; the main thread only delivers input reports.
class LogitechHIDPPInterface final : public MouseDeviceDriver {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static constexpr std::int64_t kLogitechVendorID = 0x046D;
  // The low four bits of every request's function byte, echoed by the device.
  static constexpr std::uint8_t kSoftwareID = 0x0A;
  // The byte a ping sends and expects back.
  static constexpr std::uint8_t kPingData = 0x5A;
  static constexpr std::size_t kPendingLimit = 64;
  static constexpr std::size_t kLongReportLength = 20;

  // Builds the interface for a vendor HID device, or null when the device has no
  // location id, cannot take a long report, or does not open.
  static std::shared_ptr<LogitechHIDPPInterface> make(const platform::hid::DeviceRef& device,
                                                      LogitechHIDPPOptions options = {});
  ~LogitechHIDPPInterface() override;

  // MouseDeviceDriver ----------------------------------------------------------
  [[nodiscard]] std::string driverID() const override { return "logitech-hidpp"; }
  [[nodiscard]] std::int64_t locationID() const override { return locationID_; }
  [[nodiscard]] std::vector<std::int64_t> pollingRateOptions() const override;
  [[nodiscard]] bool canChangePollingRate() const override { return !pollingRateOptions().empty(); }
  [[nodiscard]] bool reportsConnectionState() const override { return true; }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override;
  [[nodiscard]] std::int64_t bindingScore(const MouseDeviceTarget& target) const override;
  [[nodiscard]] std::shared_ptr<MouseDeviceDriver> makeSession(
      const MouseDeviceTarget& target) override;
  using MouseDeviceDriver::readMetrics;
  // Reads the current target's metrics directly, without pacing.
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override;
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) override;
  bool setPollingRate(std::int64_t hz) override;
  bool setLighting(const MouseLightingZone& zone) override;
  [[nodiscard]] MouseLightingZone writtenLightingZone(const MouseLightingZone& zone) const override;

  [[nodiscard]] const platform::hid::DeviceRef& device() const { return device_; }
  [[nodiscard]] const std::shared_ptr<const Clock>& clock() const { return clock_; }

  // Runs one operation against one mouse: points the interface at the target and
  // keeps it there until the operation ends. Operations of one interface never
  // overlap.
  template <typename Operation>
  auto withTarget(const MouseDeviceTarget& target, Operation&& operation) {
    std::lock_guard lock(targetOperationMutex_);
    configureTarget(target.identifier, target.productID, target.productName);
    return std::forward<Operation>(operation)();
  }

  // Transport --------------------------------------------------------------------
  // Normalises one input report and queues it for a waiting request.
  void receive(std::uint8_t reportID, const Bytes& report);
  // One request and its reply: the reply's parameter bytes (at least 16), or none
  // on an error reply, a refused send or no reply in time.
  std::optional<Bytes> call(std::uint8_t deviceIndex, std::uint8_t featureIndex,
                            std::uint8_t function, const Bytes& parameters = {});
  // How many requests the mouse has answered (a reply or its own error reply) and
  // how many were sent or attempted, since the interface opened. Safe on any thread.
  [[nodiscard]] std::uint64_t answeredCallCount() const { return answeredCalls_.load(); }
  [[nodiscard]] std::uint64_t attemptedCallCount() const { return attemptedCalls_.load(); }
  // Whether the last call's send was refused or its reply never came (as opposed to
  // an error reply).
  [[nodiscard]] bool lastCallTimedOut() const { return lastCallTimedOut_.load(); }
  // The first queued report that passes the test, taken off the queue, or none.
  std::optional<Bytes> awaitResponse(std::chrono::nanoseconds timeout,
                                     const std::function<bool(const Bytes&)>& matching);
  // The feature's index on the device, or none when it lacks it or did not answer.
  std::optional<std::uint8_t> featureIndex(std::uint16_t featureID, std::uint8_t deviceIndex);
  // True when a HID++ 2.0 (or later) device answers at the index.
  bool ping(std::uint8_t deviceIndex);
  [[nodiscard]] std::size_t pendingCount() const;

  // Device-index resolution --------------------------------------------------------
  void configureTarget(const std::string& identifier, std::optional<std::int64_t> productID,
                       const std::string& productName);
  std::optional<std::uint8_t> resolvedDeviceIndex();
  int targetMatchScore(std::uint8_t deviceIndex, std::optional<std::int64_t> productID,
                       const std::string& productName);
  bool supportsMouseSettings(std::uint8_t deviceIndex);
  // Drops what is known about the mouse at a device index (feature indexes, name,
  // model ids, lighting), once it stops answering or another mouse answers there.
  void forgetDeviceIndex(std::uint8_t deviceIndex);
  // Whether the mouse at an index still answers and is the one whose facts are
  // cached. At a receiver slot with cached facts, the root feature is asked where
  // the device-information feature is and the model ids are read there: another
  // place or other ids mean another mouse, no answer a silent slot. Elsewhere a
  // ping tells whether it answers. Never sends a request to a cached feature index.
  enum class IndexCheck { silent, sameMouse, anotherMouse };
  IndexCheck recheckIndex(std::uint8_t deviceIndex);
  // True when the mouse at the current target's index answered within the trust
  // window, so that a read may rest on that answer without asking it anything.
  [[nodiscard]] bool targetAnsweredLately() const;
  // The current target's device index and how often what was known about it has
  // been dropped; a change tells a session that its cached facts are another
  // mouse's.
  struct SlotIdentity {
    std::uint8_t deviceIndex = 0;
    std::uint64_t generation = 0;
    bool operator==(const SlotIdentity&) const = default;
  };
  [[nodiscard]] std::optional<SlotIdentity> targetSlot() const;
  bool storeResolvedDeviceIndex(std::uint8_t deviceIndex, const std::string& identifier,
                                std::optional<std::int64_t> productID,
                                const std::string& productName);
  std::set<std::int64_t> deviceProductIDs(std::uint8_t deviceIndex);
  std::optional<std::string> deviceName(std::uint8_t deviceIndex);

  // DPI ------------------------------------------------------------------------------
  std::optional<std::int64_t> currentDPI(std::uint8_t deviceIndex);
  std::vector<std::int64_t> availableDPIOptions(std::uint8_t deviceIndex);
  std::vector<std::int64_t> dpiOptions(std::uint8_t deviceIndex, std::uint8_t featureIndex,
                                       std::uint8_t function, std::size_t prefixLength);

  // Report rate and battery -------------------------------------------------------------
  struct PollingMetrics {
    std::optional<std::int64_t> value;
    std::vector<std::int64_t> options;
  };
  PollingMetrics pollingMetrics(std::uint8_t deviceIndex, bool readsValue);
  std::optional<std::int64_t> batteryPercent(std::uint8_t deviceIndex);

  // Lighting --------------------------------------------------------------------------
  // The device's usable zones, discovered once per device index.
  std::vector<hidpp::LightingZoneMetadata> lightingMetadata(std::uint8_t deviceIndex);
  // The zones with the effects they show; none when the device has no lighting.
  std::optional<std::vector<MouseLightingZone>> lightingZones(std::uint8_t deviceIndex);

  // Onboard profiles --------------------------------------------------------------------
  // The active profile and its sector as read, checked by its CRC.
  struct OnboardProfileContext {
    std::uint8_t featureIndex = 0;
    std::int64_t profileIndex = 0;
    std::int64_t sector = 0;
    std::size_t sectorSize = 0;
    Bytes data;
  };
  std::optional<OnboardProfileContext> activeOnboardProfile(std::uint8_t deviceIndex);
  bool usesOneBasedProfileIndex(std::uint8_t deviceIndex);
  std::int64_t onboardLightingSlot(std::int64_t zoneID, std::uint8_t deviceIndex);
  std::optional<Bytes> readOnboardSector(std::int64_t sector, std::size_t size,
                                         std::uint8_t featureIndex, std::uint8_t deviceIndex);
  bool writeOnboardSector(Bytes data, std::int64_t sector, std::uint8_t featureIndex,
                          std::uint8_t deviceIndex);
  // Writes an 11-byte effect record into the active profile's lighting records.
  bool setOnboardLighting(const Bytes& record, std::int64_t zoneID, std::uint8_t deviceIndex);
  std::optional<std::vector<MouseLightingZone>> onboardLightingZones(
      const std::vector<hidpp::LightingZoneMetadata>& metadata, std::uint8_t deviceIndex);

  // Creation goes through make(); public only for make_shared.
  struct Token {};
  LogitechHIDPPInterface(Token, platform::hid::DeviceRef device, std::int64_t locationID,
                         LogitechHIDPPOptions options);

 private:
  struct TargetResolution {
    std::uint8_t deviceIndex = 0;
    // When the mouse last answered there; none once a request went unanswered.
    std::optional<Uptime> validatedAt;
  };
  struct RateOption {
    std::int64_t rate = 0;
    std::uint8_t value = 0;
  };
  struct ExtendedDPIState {
    std::int64_t y = 0;
    std::int64_t lod = 0;
    bool hasY = false;
    bool hasLOD = false;
  };

  [[nodiscard]] Uptime now() const { return clock_->uptime(); }
  void open();

  std::optional<ExtendedDPIState> extendedDPIState(std::uint8_t deviceIndex,
                                                   std::uint8_t featureIndex);
  std::vector<RateOption> extendedPollingRateOptions(std::uint8_t deviceIndex,
                                                     std::uint8_t featureIndex);
  std::vector<RateOption> adjustablePollingRateOptions(std::uint8_t deviceIndex,
                                                       std::uint8_t featureIndex);
  // The rates one report-rate feature offers, read once per device index.
  std::vector<RateOption> offeredRateOptions(std::uint8_t deviceIndex, std::uint16_t featureID,
                                             std::uint8_t featureIndex);

  // Every answer at a device index renews the trust in the mouse resolved there;
  // the first request it leaves unanswered ends it.
  void noteAnswer(std::uint8_t deviceIndex);
  void noteSilence(std::uint8_t deviceIndex);

  const platform::hid::DeviceRef device_;
  const std::int64_t locationID_;
  const std::chrono::nanoseconds replyTimeout_;
  const std::shared_ptr<const Clock> clock_;
  Subscription inputSubscription_;
  bool opened_ = false;

  mutable std::mutex pendingMutex_;
  std::condition_variable pendingCondition_;
  std::deque<Bytes> pending_;  // guarded by pendingMutex_

  std::mutex transactionMutex_;
  std::mutex targetOperationMutex_;
  mutable std::mutex metricsMutex_;
  std::mutex sessionsMutex_;

  std::atomic<std::uint64_t> answeredCalls_{0};
  std::atomic<std::uint64_t> attemptedCalls_{0};
  std::atomic<bool> lastCallTimedOut_{false};

  // Used only inside target operations, one thread at a time.
  std::map<std::uint8_t, std::map<std::uint16_t, std::uint8_t>> featureIndexes_;
  std::map<std::uint8_t, std::string> deviceNames_;
  std::map<std::uint8_t, std::set<std::int64_t>> slotModels_;
  std::map<std::uint8_t, std::map<std::uint16_t, std::vector<RateOption>>> rateOptions_;

  // Guarded by metricsMutex_.
  std::map<std::uint8_t, std::vector<hidpp::LightingZoneMetadata>> lightingMetadataByDevice_;
  std::map<std::uint8_t, std::map<std::int64_t, MouseLightingZone>> lightingZonesByDevice_;
  std::vector<std::int64_t> cachedPollingRateOptions_;
  std::string targetIdentifier_;
  std::optional<std::int64_t> targetProductID_;
  std::string targetProductName_;
  std::optional<std::uint8_t> deviceIndex_;
  std::map<std::string, TargetResolution> targetResolutions_;
  std::map<std::uint8_t, std::uint64_t> slotGenerations_;

  // Guarded by sessionsMutex_.
  std::map<std::string, std::shared_ptr<LogitechHIDPPSession>> sessions_;
};

}  // namespace clikora
