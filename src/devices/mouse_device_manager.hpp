#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/observable.hpp"
#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device.hpp"
#include "devices/mouse_device_driver.hpp"
#include "devices/mouse_driver_metrics.hpp"
#include "platform/hid.hpp"
#include "platform/user_defaults.hpp"

namespace clikora {

// The last known read-outs of one mouse, kept in memory so that a rebuilt record
// keeps what live reads and writes have learnt.
struct CachedDeviceMetrics {
  std::optional<std::int64_t> batteryPercent;
  std::optional<std::int64_t> dpi;
  std::vector<std::int64_t> dpiOptions;
  std::optional<std::string> modelName;
  std::vector<MouseLightingZone> lightingZones;
  bool operator==(const CachedDeviceMetrics&) const = default;
};

// When the generic HID fallback last tried each metric of a mouse without a driver
// (monotonic time).
struct GenericMetricSchedule {
  std::optional<Uptime> lastBatteryAttempt;
  std::optional<Uptime> lastDPIAttempt;
  bool operator==(const GenericMetricSchedule&) const = default;
};

// What the device manager takes from its maker; every reference must outlive it.
struct MouseDeviceManagerServices {
  platform::UserDefaults& defaults;
  std::shared_ptr<MainQueue> mainQueue;
  const Clock& clock;
  platform::hid::ManagerFactory& hid;
  // Makes the serial queue on which every blocking driver call runs.
  std::function<std::shared_ptr<SerialQueue>(std::string label)> makeSerialQueue;
  DeviceCatalog catalog;
};

// The one device model of the program: which mice are connected, which the user
// has added, what the status menu shows for each, and whether the last hardware
// change failed. It discovers mice through two HID managers (ordinary mice and the
// catalog's vendor protocol interfaces), binds drivers, reads live metrics while a
// view shows them and sends DPI, polling-rate and lighting changes. Every driver
// read and write runs on its serial metrics queue; everything else, including
// every public member, belongs to the main queue. Make it with std::make_shared:
// its timers and queued work hold it weakly.
class MouseDeviceManager final : public ObservableObject,
                                 public std::enable_shared_from_this<MouseDeviceManager> {
 public:
  using DriverPointer = std::shared_ptr<MouseDeviceDriver>;

  // Loads the stored preferences, starts both HID managers and builds the first
  // device list before returning.
  explicit MouseDeviceManager(MouseDeviceManagerServices services);
  ~MouseDeviceManager() override;
  MouseDeviceManager(const MouseDeviceManager&) = delete;
  MouseDeviceManager& operator=(const MouseDeviceManager&) = delete;

  // Published state ---------------------------------------------------------------
  Published<std::vector<MouseDevice>> connectedDevices{this, {}};
  Published<std::set<std::string>> managedDeviceIDs{this, {}};
  Published<std::map<std::string, MenuBarDeviceDisplayMode>> menuBarDeviceDisplayModes{this, {}};
  Published<std::map<std::string, std::set<MenuBarDeviceInfoField>>> menuBarDeviceInfoFields{this,
                                                                                             {}};
  Published<std::optional<std::string>> updateError{this, {}};

  // Discovery ---------------------------------------------------------------------
  // Rebuilds the device list from the HID managers' current devices.
  void refresh();

  // Live metrics ------------------------------------------------------------------
  // The mouse the Devices page shows live; none when it shows none.
  void setLiveUpdateDeviceID(const std::optional<std::string>& id);
  // Whether the main window counts as visible.
  void setDevicePageUpdatesEnabled(bool enabled);
  [[nodiscard]] bool devicePageUpdatesEnabled() const { return devicePageUpdatesEnabled_; }
  // The mice whose facts the status item shows live.
  void setMenuBarUpdateDeviceIDs(const std::set<std::string>& ids);
  [[nodiscard]] const std::set<std::string>& menuBarUpdateDeviceIDs() const {
    return menuBarUpdateDeviceIDs_;
  }
  void clearUpdateError();
  // Whether the once-a-second live refresh is scheduled.
  [[nodiscard]] bool liveRefreshTimerRunning() const { return refreshTimer_.has_value(); }

  // Hardware writes ---------------------------------------------------------------
  // True when the change was accepted and queued; a refusal sets updateError.
  bool setDPI(std::int64_t dpi, const std::string& id);
  void setPollingRate(std::int64_t hz, const std::string& id);
  bool setLighting(const MouseLightingZone& zone, const std::string& id);
  // The polling rates offered for the mouse, ascending.
  [[nodiscard]] std::vector<std::int64_t> pollingRateOptions(const MouseDevice& device) const;

  // Per-device preferences ----------------------------------------------------------
  [[nodiscard]] std::vector<MouseDevice> managedDevices() const;
  [[nodiscard]] std::vector<MouseDevice> availableDevices() const;
  [[nodiscard]] std::string displayName(const MouseDevice& device) const;
  void setDisplayName(const std::string& name, const std::string& id);
  void addDevice(const std::string& id);
  void removeDevice(const std::string& id);
  [[nodiscard]] MenuBarDeviceDisplayMode menuBarDisplayMode(const std::string& id) const;
  void setMenuBarDisplayMode(MenuBarDeviceDisplayMode mode, const std::string& id);
  [[nodiscard]] bool isMenuBarInfoFieldVisible(MenuBarDeviceInfoField field,
                                               const std::string& id) const;
  [[nodiscard]] bool hasVisibleMenuBarInfo(const std::string& id) const;
  void setMenuBarInfoFieldVisible(MenuBarDeviceInfoField field, bool isVisible,
                                  const std::string& id);

  // The write rule: a driver is needed; a verifiedDevice driver writes only to
  // hardware-verified mice, a runtimeCapabilities driver whenever it reports one
  // capability. Safe on any thread.
  static bool canWriteHardwareSettings(DeviceSupportLevel supportLevel,
                                       const DriverPointer& driver);

 private:
  struct LiveMetricRequest;
  struct LiveMetricResult;
  using ScheduleMap = std::map<std::string, GenericMetricSchedule>;

  // Start-up.
  void loadPreferences();
  void startHIDManagers();
  void queueRefresh();

  // Discovery.
  void refreshProtocolDrivers();

  // Identity.
  std::optional<MouseDevice> makeDevice(const platform::hid::DeviceRef& device,
                                        const DriverPointer& driver,
                                        const std::optional<CatalogDeviceDefinition>& definition,
                                        DeviceSupportLevel supportLevel);

  // Live metrics.
  [[nodiscard]] std::optional<double> liveRefreshInterval() const;
  [[nodiscard]] std::set<std::string> liveMetricDeviceIDs() const;
  [[nodiscard]] MouseDriverMetricFields liveMetricFields(const std::string& id) const;
  void scheduleRefreshTimer();
  void armRefreshTimer(double interval);
  void refreshLiveMetrics();
  static std::vector<LiveMetricResult> readLiveMetrics(const std::vector<LiveMetricRequest>& list,
                                                       ScheduleMap& schedules, const Clock& clock);
  void applyLiveMetrics(const std::vector<LiveMetricResult>& results);

  // Hardware writes.
  [[nodiscard]] bool canWriteHardwareSettings(const MouseDevice& device) const;
  [[nodiscard]] DriverPointer boundDriver(const std::string& id) const;
  [[nodiscard]] std::optional<std::size_t> deviceIndex(const std::string& id) const;
  void refuse(std::string text);
  // Runs `write` on the metrics queue, then `completion` with its outcome on the
  // main queue while the manager lives.
  void submitWrite(DriverPointer driver, std::function<bool(MouseDeviceDriver&)> write,
                   std::function<void(MouseDeviceManager&, bool)> completion);
  void replaceRecord(std::size_t index, MouseDevice device);
  // The HID devices and drivers the maps hold.
  [[nodiscard]] std::vector<std::shared_ptr<void>> boundConnections() const;
  // Lets go of `dropped` once the reads and writes queued so far on the metrics
  // queue are done, on the main queue.
  void releaseAfterQueuedWork(std::vector<std::shared_ptr<void>> dropped);

  // Preferences.
  void persistManagedDeviceIDs();
  void persistMenuBarDeviceDisplayModes();
  void persistMenuBarDeviceInfoFields();

  // Fixed at construction.
  platform::UserDefaults& defaults_;
  const std::shared_ptr<MainQueue> mainQueue_;
  const Clock& clock_;
  const std::string managedDeviceIDsKey_;
  const std::string menuBarDeviceIDsKey_;
  const std::string menuBarDeviceDisplayModesKey_;
  const std::string menuBarDeviceInfoFieldsKey_;
  const std::string menuBarDeviceInfoFieldsVersionKey_;
  const std::string deviceNamesKey_;
  const std::shared_ptr<SerialQueue> metricsQueue_;
  const DeviceCatalog deviceCatalog_;
  std::shared_ptr<platform::hid::Manager> hidManager_;
  std::shared_ptr<platform::hid::Manager> protocolHIDManager_;
  std::vector<Subscription> hidSubscriptions_;

  // Main queue only.
  std::map<std::string, platform::hid::DeviceRef> hidDevicesByID_;
  std::map<std::string, DriverPointer> driversByDeviceID_;
  std::map<std::int64_t, std::vector<DriverPointer>> protocolDriversByLocation_;
  std::map<std::string, std::string> deviceNames_;
  std::map<std::string, CachedDeviceMetrics> cachedMetrics_;
  std::map<std::string, bool> connectionStates_;
  std::optional<WorkItem> refreshTimer_;
  std::optional<std::string> devicePageUpdateDeviceID_;
  bool devicePageUpdatesEnabled_ = true;
  std::set<std::string> menuBarUpdateDeviceIDs_;
  bool liveRefreshInProgress_ = false;

  // Metrics queue only; shared with its queued work, which must not keep the
  // manager alive.
  const std::shared_ptr<ScheduleMap> genericMetricSchedules_ = std::make_shared<ScheduleMap>();
};

}  // namespace clikora
