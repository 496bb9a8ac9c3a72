#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "platform/hid.hpp"

namespace clikora::sim {

// One element of a simulated device with the value it reads.
struct SimHidElement {
  platform::hid::Element element;
  std::int64_t value = 0;
};

// What a simulated device is made of: its properties, the property maps of its
// ancestors (parent first, as a search walks them), its elements and its top-level
// usage pairs (empty: the primary usage page and usage from the properties).
struct SimHidDeviceSpec {
  platform::hid::PropertyMap properties;
  std::vector<platform::hid::PropertyMap> ancestors;
  std::vector<SimHidElement> elements;
  std::vector<platform::hid::UsagePair> usagePairs;
};

// One setReport call as the device saw it, refused ones included.
struct SentReport {
  platform::hid::ReportType type = platform::hid::ReportType::output;
  std::uint8_t reportID = 0;
  platform::hid::Bytes bytes;
  platform::hid::Status status = platform::hid::Status::success;
  bool operator==(const SentReport&) const = default;
};

// One getReport call as the device saw it.
struct ReportRequest {
  platform::hid::ReportType type = platform::hid::ReportType::feature;
  std::uint8_t reportID = 0;
  std::size_t length = 0;
  platform::hid::Status status = platform::hid::Status::success;
  bool operator==(const ReportRequest&) const = default;
};

// Device calls whose failure a test can force.
enum class SimHidOperation { open, setReport, getReport, elementValue };

namespace detail {
struct SimHidRegistryState;
}

// A simulated HID device: the handle the program sees and the hardware behind it.
// The hardware answers through handlers a test (or a simulated mouse) installs:
// a sent report runs the sent-report handler on the sending thread, which may
// inject input reports or store reports for later fetches. Thread-safe.
class SimHidDevice final : public platform::hid::Device,
                           public std::enable_shared_from_this<SimHidDevice> {
 public:
  using SentReportHandler = std::function<void(SimHidDevice& device, const SentReport& report)>;
  // Answers a fetch; none falls back to the stored report of that type and id.
  using GetReportHandler = std::function<std::optional<platform::hid::Bytes>(
      platform::hid::ReportType type, std::uint8_t reportID, std::size_t length)>;

  SimHidDevice(SimHidDeviceSpec spec, std::shared_ptr<MainQueue> mainQueue);

  // platform::hid::Device
  [[nodiscard]] std::optional<platform::hid::PropertyValue> property(
      std::string_view key) const override;
  [[nodiscard]] std::optional<platform::hid::PropertyValue> searchProperty(
      std::string_view key) const override;
  [[nodiscard]] std::vector<platform::hid::UsagePair> usagePairs() const override;
  [[nodiscard]] std::vector<platform::hid::Element> elements() const override;
  [[nodiscard]] platform::hid::ElementValue value(const platform::hid::Element& element) override;
  platform::hid::Status open() override;
  platform::hid::Status close() override;
  platform::hid::Status setReport(platform::hid::ReportType type, std::uint8_t reportID,
                                  std::span<const std::uint8_t> bytes) override;
  platform::hid::ReportResult getReport(platform::hid::ReportType type, std::uint8_t reportID,
                                        std::size_t length) override;
  [[nodiscard]] Subscription onInputReport(platform::hid::InputReportHandler handler) override;

  // The hardware side -----------------------------------------------------------
  void setSentReportHandler(SentReportHandler handler);
  void setGetReportHandler(GetReportHandler handler);
  void setStoredReport(platform::hid::ReportType type, std::uint8_t reportID,
                       platform::hid::Bytes bytes);
  // Delivers an input report on the main queue if the device is open when it is
  // sent and still open when it is delivered; otherwise it is lost, as on a bus.
  void injectInputReport(std::uint8_t reportID, platform::hid::Bytes bytes);

  void setProperty(const std::string& key, platform::hid::PropertyValue value);
  void removeProperty(std::string_view key);
  void setElementValue(std::uint32_t cookie, std::int64_t value);

  // The next `times` calls of `operation` (every call when none) fail with `status`.
  void fail(SimHidOperation operation, platform::hid::Status status,
            std::optional<int> times = std::nullopt);
  void clearFailures();

  // Observation -------------------------------------------------------------------
  [[nodiscard]] std::vector<SentReport> sentReports() const;
  [[nodiscard]] std::vector<ReportRequest> reportRequests() const;
  void clearLogs();
  [[nodiscard]] int openCount() const;  // direct opens only
  [[nodiscard]] bool isOpen() const;    // directly or through an open manager
  [[nodiscard]] bool isPresent() const;

  // Used by the registry and its managers.
  void markRemoved();
  void addManagerOpen();
  void removeManagerOpen();

 private:
  struct Failure {
    platform::hid::Status status;
    std::optional<int> remaining;
  };
  struct StoredReport {
    platform::hid::ReportType type;
    std::uint8_t reportID;
    platform::hid::Bytes bytes;
  };

  // Callers hold mutex_. Returns the status the call gets before any hardware
  // answer: absent, not open, or a forced failure.
  platform::hid::Status admit(SimHidOperation operation, bool needsOpen);
  [[nodiscard]] bool isOpenLocked() const { return openCount_ + managerOpens_ > 0; }

  const std::shared_ptr<MainQueue> mainQueue_;
  mutable std::mutex mutex_;
  SimHidDeviceSpec spec_;
  bool present_ = true;
  int openCount_ = 0;
  int managerOpens_ = 0;
  std::array<std::optional<Failure>, 4> failures_;
  std::vector<SentReport> sent_;
  std::vector<ReportRequest> requests_;
  std::vector<StoredReport> stored_;
  SentReportHandler sentHandler_;
  GetReportHandler getHandler_;
  Signal<const platform::hid::InputReport&> inputReports_;
};

// A simulated HID manager over the registry's devices.
class SimHidManager final : public platform::hid::Manager,
                            public std::enable_shared_from_this<SimHidManager> {
 public:
  SimHidManager(std::shared_ptr<detail::SimHidRegistryState> registry,
                std::shared_ptr<MainQueue> mainQueue);
  ~SimHidManager() override;

  void setDeviceMatching(platform::hid::MatchingDictionary dictionary) override;
  void setDeviceMatchingMultiple(
      std::vector<platform::hid::MatchingDictionary> dictionaries) override;
  [[nodiscard]] Subscription onDeviceMatching(platform::hid::DeviceHandler handler) override;
  [[nodiscard]] Subscription onDeviceRemoval(platform::hid::DeviceHandler handler) override;
  platform::hid::Status open() override;
  platform::hid::Status close() override;
  [[nodiscard]] std::vector<platform::hid::DeviceRef> copyDevices() const override;

  // The next `times` opens (every open when none) fail with `status`.
  void failOpen(platform::hid::Status status, std::optional<int> times = std::nullopt);
  [[nodiscard]] bool isOpen() const;
  // The matching last set, none before any.
  [[nodiscard]] std::optional<std::vector<platform::hid::MatchingDictionary>> matching() const;

  // Used by the registry.
  void deviceArrived(const std::shared_ptr<SimHidDevice>& device);
  void deviceRemoved(const std::shared_ptr<SimHidDevice>& device);

 private:
  [[nodiscard]] bool matchesLocked(const SimHidDevice& device) const;
  // Opens newly matched devices and lets go of unmatched ones while open.
  void reconcileLocked();
  void post(bool arrival, std::shared_ptr<SimHidDevice> device);

  const std::shared_ptr<detail::SimHidRegistryState> registry_;
  const std::shared_ptr<MainQueue> mainQueue_;
  mutable std::mutex mutex_;
  std::optional<std::vector<platform::hid::MatchingDictionary>> matching_;
  bool open_ = false;
  std::optional<platform::hid::Status> openFailure_;
  std::optional<int> openFailureRemaining_;
  std::vector<std::shared_ptr<SimHidDevice>> opened_;
  Signal<const platform::hid::DeviceRef&> arrivals_;
  Signal<const platform::hid::DeviceRef&> removals_;
};

// The simulated system's HID devices: tests connect and disconnect devices and
// make managers over them. Callbacks go to the given main queue.
class SimHidRegistry final : public platform::hid::ManagerFactory {
 public:
  explicit SimHidRegistry(std::shared_ptr<MainQueue> mainQueue);
  ~SimHidRegistry() override;

  [[nodiscard]] std::shared_ptr<platform::hid::Manager> makeManager() override;
  [[nodiscard]] std::shared_ptr<SimHidManager> makeSimManager();

  // A device arrives; every open manager that matches it opens it and reports it.
  std::shared_ptr<SimHidDevice> connect(SimHidDeviceSpec spec);
  // The device goes away; managers that had it report its removal.
  void disconnect(const std::shared_ptr<SimHidDevice>& device);
  // The devices present, in arrival order.
  [[nodiscard]] std::vector<std::shared_ptr<SimHidDevice>> devices() const;

 private:
  std::shared_ptr<MainQueue> mainQueue_;
  std::shared_ptr<detail::SimHidRegistryState> state_;
};

}  // namespace clikora::sim
