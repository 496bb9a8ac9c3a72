/*
 * Builds the test doubles for the mouse device manager: a scriptable driver, a registry that swaps
 * the factory's constructors for ones that build that driver, helpers for catalog rows and HID
 * property maps, and a harness. The harness wires a manager to a simulated HID registry, in-memory
 * defaults and a virtual scheduler. A test first adjusts the harness fields (catalog,
 * makeSerialQueue, drivers.onBuild) and connects devices, then calls start, which builds the
 * manager from those services. Afterwards record and watch read its published state. The driver
 * registry lives as long as the harness, so the factory's earlier constructors come back when the
 * harness is destroyed.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/mouse_device_driver_factory.hpp"
#include "devices/mouse_device_manager.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora::testing {

// A driver whose answers the test sets and whose calls it can inspect. Safe to use
// from the metrics queue while the test thread reads it.
class FakeDriver final : public MouseDeviceDriver {
 public:
  // Every answer the driver gives. Calls read a copy taken under the lock, so a change made
  // through configure shows on the next call.
  struct Answers {
    MouseDriverWritePolicy writePolicy = MouseDriverWritePolicy::runtimeCapabilities;
    bool canChangeDPI = true;
    bool canChangePollingRate = true;
    bool canChangeLighting = true;
    bool reportsConnectionState = false;
    std::vector<std::int64_t> pollingRateOptions = {125, 500, 1000};
    std::optional<std::int64_t> bindingScore;  // none: the default rule
    bool givesSessions = true;
    std::optional<std::string> sessionKey;  // none: the default
    MouseDriverMetrics metrics;
    bool writesSucceed = true;
    // Runs at the start of each read and write, outside the driver's lock (a test
    // holds a call in flight with it), and when the driver is destroyed.
    std::function<void()> onCall;
    std::function<void()> onDestroy;
    // Hands out sessions of its own (none: the driver serves as its own session).
    std::function<std::shared_ptr<MouseDeviceDriver>(const std::shared_ptr<FakeDriver>&)>
        sessionMaker;
  };

  // The location is read once from the device's LocationID property, and is 0 when that property
  // is absent.
  FakeDriver(std::string driverID, platform::hid::DeviceRef device)
      : driverID_(std::move(driverID)),
        device_(std::move(device)),
        location_(device_->numberProperty("LocationID").value_or(0)) {}
  // Runs onDestroy straight from answers_ without taking the lock; tests use it to record which
  // thread destroyed the driver.
  ~FakeDriver() override {
    if (answers_.onDestroy) answers_.onDestroy();
  }
  FakeDriver(const FakeDriver&) = delete;
  FakeDriver& operator=(const FakeDriver&) = delete;

  // Applies a change under the lock. The change must not call back into this driver, because
  // std::mutex is not recursive and answer() locks it again.
  void configure(const std::function<void(Answers&)>& change) {
    std::lock_guard lock(mutex_);
    change(answers_);
  }
  // Returns copies taken under the lock, so the test thread can read the logs while the metrics
  // queue appends to them.
  [[nodiscard]] std::vector<MouseDriverMetricFields> reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  [[nodiscard]] std::vector<std::string> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  [[nodiscard]] int sessionRequests() const {
    std::lock_guard lock(mutex_);
    return sessionRequests_;
  }

  [[nodiscard]] std::string driverID() const override { return driverID_; }
  [[nodiscard]] std::int64_t locationID() const override { return location_; }
  [[nodiscard]] std::vector<std::int64_t> pollingRateOptions() const override {
    return answer().pollingRateOptions;
  }
  [[nodiscard]] bool canChangeDPI() const override { return answer().canChangeDPI; }
  [[nodiscard]] bool canChangePollingRate() const override { return answer().canChangePollingRate; }
  [[nodiscard]] bool canChangeLighting() const override { return answer().canChangeLighting; }
  [[nodiscard]] bool reportsConnectionState() const override {
    return answer().reportsConnectionState;
  }
  [[nodiscard]] MouseDriverWritePolicy writePolicy() const override { return answer().writePolicy; }
  // An unset key falls back to the base class's session key; bindingScore below falls back to the
  // base rule in the same way.
  [[nodiscard]] std::string sessionKey() const override {
    return answer().sessionKey.value_or(MouseDeviceDriver::sessionKey());
  }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override {
    return device == device_;
  }
  [[nodiscard]] std::int64_t bindingScore(const MouseDeviceTarget& target) const override {
    const auto score = answer().bindingScore;
    return score ? *score : MouseDeviceDriver::bindingScore(target);
  }
  // Counts every request, even refused ones. The lock is released before shared_from_this and the
  // maker run, since answer() locks again. With no maker, the driver hands back itself as its own
  // session, which requires that it is owned by a shared_ptr.
  std::shared_ptr<MouseDeviceDriver> makeSession(const MouseDeviceTarget& /*target*/) override {
    {
      std::lock_guard lock(mutex_);
      ++sessionRequests_;
      if (!answers_.givesSessions) return nullptr;
    }
    auto self = std::static_pointer_cast<FakeDriver>(shared_from_this());
    if (const auto maker = answer().sessionMaker) return maker(self);
    return self;
  }
  using MouseDeviceDriver::readMetrics;
  // The hook runs before the lock is taken, so a blocking hook holds no mutex. The read log entry
  // and the returned metrics then come from a single locked step.
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override {
    callHook();
    std::lock_guard lock(mutex_);
    reads_.push_back(fields);
    return answers_.metrics;
  }
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& /*options*/) override {
    return record("dpi " + std::to_string(dpi));
  }
  bool setPollingRate(std::int64_t hz) override { return record("rate " + std::to_string(hz)); }
  // Logged as the zone id followed by the effect text, for example lighting 1 solid.
  bool setLighting(const MouseLightingZone& zone) override {
    return record("lighting " + std::to_string(zone.id) + " " + std::string(toString(zone.effect)));
  }

 private:
  // Returns a copy, so callers can use the answers after the lock is released.
  [[nodiscard]] Answers answer() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  // Copies the hook out under the lock and runs it outside the lock, so a hook may block without
  // holding the mutex.
  void callHook() const {
    if (const auto hook = answer().onCall) hook();
  }
  // Logs every write, then reports writesSucceed; a failing write still appears in the log.
  bool record(std::string write) {
    callHook();
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(write));
    return answers_.writesSucceed;
  }

  const std::string driverID_;
  const platform::hid::DeviceRef device_;
  const std::int64_t location_;
  mutable std::mutex mutex_;
  Answers answers_;
  std::vector<MouseDriverMetricFields> reads_;
  std::vector<std::string> writes_;
  int sessionRequests_ = 0;
};

// Installs fake drivers behind every registration for the life of the object and
// keeps each one built, in order. A device property "RefuseDriver" makes the
// constructors refuse it.
class FakeDriverRegistry {
 public:
  // Replaces all four factory constructors with ones that build fake drivers tagged by an id,
  // ignoring any configuration argument. The factory's earlier set is kept so the destructor can
  // put it back.
  FakeDriverRegistry() {
    MouseDeviceDriverFactory::Constructors constructors;
    constructors.logitechHIDPP = [this](const platform::hid::DeviceRef& device) {
      return build("logitech-hidpp", device);
    };
    constructors.razerUSB = [this](const platform::hid::DeviceRef& device,
                                   const MouseDriverConfiguration& /*configuration*/) {
      return build("razer-vendor-90", device);
    };
    constructors.razerBluetooth = [this](const platform::hid::DeviceRef& device) {
      return build("razer-bluetooth", device);
    };
    constructors.steelSeries = [this](const platform::hid::DeviceRef& device,
                                      const MouseDriverConfiguration& /*configuration*/) {
      return build("steelseries", device);
    };
    previous_ = MouseDeviceDriverFactory::setConstructors(std::move(constructors));
  }
  ~FakeDriverRegistry() { MouseDeviceDriverFactory::setConstructors(std::move(previous_)); }
  FakeDriverRegistry(const FakeDriverRegistry&) = delete;
  FakeDriverRegistry& operator=(const FakeDriverRegistry&) = delete;

  // Every driver built so far, and a hook that adjusts each new one.
  std::vector<std::shared_ptr<FakeDriver>> built;
  // Called on each new driver before it is kept and returned, so answers set here are in place
  // before the manager first uses the driver.
  std::function<void(FakeDriver&)> onBuild;

 private:
  // A device whose RefuseDriver property is true gets no driver and is not recorded. Otherwise the
  // new driver is adjusted, appended to built and returned.
  std::shared_ptr<MouseDeviceDriver> build(const std::string& id,
                                           const platform::hid::DeviceRef& device) {
    if (device->boolProperty("RefuseDriver").value_or(false)) return nullptr;
    auto driver = std::make_shared<FakeDriver>(id, device);
    if (onBuild) onBuild(*driver);
    built.push_back(driver);
    return driver;
  }

  MouseDeviceDriverFactory::Constructors previous_;
};

// What a driver reads from a mouse it finds away.
inline MouseDriverMetrics awayMetrics(std::optional<std::int64_t> battery = std::nullopt) {
  // Every other metrics field keeps its default.
  MouseDriverMetrics metrics;
  metrics.isConnected = false;
  metrics.batteryPercent = battery;
  return metrics;
}

// A catalog row matched by vendor and product id (hexadecimal texts).
inline CatalogDeviceDefinition catalogRow(std::string id, std::string vendor, std::string product,
                                          std::optional<std::string> driver,
                                          DeviceSupportLevel level = DeviceSupportLevel::verified) {
  // The name is the id plus " model", so catalogRow("bt", ...) is named "bt model".
  CatalogDeviceDefinition row;
  row.id = std::move(id);
  row.name = row.id + " model";
  row.driver = std::move(driver);
  row.supportLevel = level;
  row.match.vendorID = std::move(vendor);
  row.match.productID = std::move(product);
  return row;
}

// A protocol family matched by vendor id and vendor usage page.
inline ProtocolFamilyDefinition protocolFamily(std::string id, std::string vendor,
                                               std::string driver) {
  // Families match on vendor usage page FF00 and are always marked experimental.
  ProtocolFamilyDefinition family;
  family.id = std::move(id);
  family.driver = std::move(driver);
  family.supportLevel = DeviceSupportLevel::experimental;
  family.match.vendorID = std::move(vendor);
  family.match.primaryUsagePage = "FF00";
  return family;
}

// Properties of an external USB mouse.
inline platform::hid::PropertyMap mouseProperties(std::int64_t vendor, std::int64_t product,
                                                  std::int64_t location, std::string name,
                                                  std::string serial = {}) {
  // Usage page 1 with usage 2 is the HID generic-desktop mouse usage.
  platform::hid::PropertyMap properties{{"Transport", std::string("USB")},
                                        {"VendorID", vendor},
                                        {"ProductID", product},
                                        {"LocationID", location},
                                        {"Product", std::move(name)},
                                        {"PrimaryUsagePage", std::int64_t{1}},
                                        {"PrimaryUsage", std::int64_t{2}}};
  // An empty serial leaves the SerialNumber key out rather than storing empty text.
  if (!serial.empty()) properties["SerialNumber"] = std::move(serial);
  return properties;
}

// A vendor protocol interface at a location.
inline platform::hid::PropertyMap interfaceProperties(std::int64_t vendor, std::int64_t product,
                                                      std::int64_t location) {
  // Same transport and location fields as a mouse, but on usage page 0xFF00, so a protocolFamily
  // row can match it.
  return {{"Transport", std::string("USB")},
          {"VendorID", vendor},
          {"ProductID", product},
          {"LocationID", location},
          {"Product", std::string("Vendor interface")},
          {"PrimaryUsagePage", std::int64_t{0xFF00}},
          {"PrimaryUsage", std::int64_t{1}}};
}

// A manager over a simulated HID system, user defaults and fake drivers, on
// virtual time. The metrics queue is a virtual queue unless a test supplies one.
class DeviceManagerHarness {
 public:
  // Declaration order matters: registry is built from the scheduler's main queue, so scheduler
  // must be constructed first.
  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};
  sim::MemoryUserDefaults defaults;
  FakeDriverRegistry drivers;
  DeviceCatalog catalog;
  // The default factory records the requested label, which tests check, and returns a virtual
  // queue. A test may replace it before start to use a real thread.
  std::function<std::shared_ptr<SerialQueue>(std::string)> makeSerialQueue =
      [this](std::string label) {
        queueLabel = label;
        return scheduler.makeSerialQueue(std::move(label));
      };
  std::string queueLabel;
  std::shared_ptr<MouseDeviceManager> manager;

  // Builds a spec from the properties, elements and ancestor property maps and connects it; the
  // returned device can later be disconnected.
  std::shared_ptr<sim::SimHidDevice> connect(
      platform::hid::PropertyMap properties, std::vector<sim::SimHidElement> elements = {},
      std::vector<platform::hid::PropertyMap> ancestors = {}) {
    sim::SimHidDeviceSpec spec;
    spec.properties = std::move(properties);
    spec.elements = std::move(elements);
    spec.ancestors = std::move(ancestors);
    return registry.connect(std::move(spec));
  }

  // Each call builds a new manager from the current services and replaces any previous one, so
  // changes to the catalog or the queue factory must come first.
  MouseDeviceManager& start() {
    manager = std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
        defaults, scheduler.mainQueue(), scheduler, registry, makeSerialQueue, catalog});
    return *manager;
  }

  // The listed record with the given product name.
  [[nodiscard]] const MouseDevice& record(const std::string& productName) const {
    // Returns the first connected record with that product name, and throws when there is none.
    for (const auto& device : manager->connectedDevices.get())
      if (device.productName == productName) return device;
    throw std::runtime_error("no record named " + productName);
  }

  // Counts the manager's change announcements.
  int announcements = 0;
  // Counts each objectWillChange signal; tests keep the returned subscription alive for as long as
  // they want to count.
  Subscription watch() {
    return manager->objectWillChange.connect([this] { ++announcements; });
  }
};

}  // namespace clikora::testing
