#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/main_window_store.hpp"
#include "app/menu_bar_manager.hpp"
#include "app_fixture.hpp"
#include "devices/mouse_device_manager_test_support.hpp"
#include "platform/sim/sim_status_item.hpp"

namespace clikora::testing {

// One simulated mouse of a menu-bar test: where its facts are shown, which are
// hidden, and what its driver reads.
struct MenuMouse {
  std::string name;
  MenuBarDeviceDisplayMode mode = MenuBarDeviceDisplayMode::menuBar;
  std::set<MenuBarDeviceInfoField> hiddenFields;
  MouseDriverMetrics metrics;
  // A receiver mouse whose driver reports connection: unknown until it does.
  bool wireless = false;
};

// The status-bar manager over the real central model and the real device manager
// (fake drivers behind simulated HID mice), a simulated status area and
// application, all on one virtual scheduler.
class MenuBarWorld {
 public:
  explicit MenuBarWorld(bool trusted = true) : accessibility(trusted) {
    devices.catalog.devices.push_back(catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
  }

  // Plugs the mice in, starts the device manager, manages every mouse under its
  // name with its display choices, then makes the model and the status-bar manager.
  void start(const std::vector<MenuMouse>& mice = {}) {
    for (std::size_t index = 0; index < mice.size(); ++index) {
      const std::string serial = "S" + std::to_string(index);
      devices.connect(mouseProperties(0x1532, 0xaa, static_cast<std::int64_t>(index) + 1,
                                      productName(mice[index].name), serial));
    }
    devices.start();
    run();
    for (std::size_t index = 0; index < mice.size(); ++index) {
      const MenuMouse& mouse = mice[index];
      const std::string id = "serial|5426|170|S" + std::to_string(index);
      ids.push_back(id);
      auto driver = driverFor(productName(mouse.name));
      driver->configure([&](FakeDriver::Answers& answers) {
        answers.metrics = mouse.metrics;
        answers.reportsConnectionState = mouse.wireless;
      });
      drivers.push_back(driver);
      devices.manager->addDevice(id);
      devices.manager->setDisplayName(mouse.name, id);
      devices.manager->setMenuBarDisplayMode(mouse.mode, id);
      for (const MenuBarDeviceInfoField field : mouse.hiddenFields)
        devices.manager->setMenuBarInfoFieldVisible(field, false, id);
    }
    run();
    state = AppState::make(AppStateServices{devices.defaults, *devices.scheduler.mainQueue(),
                                            devices.scheduler, interceptor, analytics,
                                            accessibility, loginItem, application});
    windowStore =
        MainWindowStore::make(application, *devices.scheduler.mainQueue(), devices.defaults);
    manager = MenuBarManager::make(MenuBarManagerServices{state, devices.manager, windowStore,
                                                          *devices.scheduler.mainQueue(),
                                                          application, makeStatusItem});
    run();
  }

  void run() { devices.scheduler.runUntilIdle(); }

  // The product name of a mouse that the user named `name`.
  static std::string productName(const std::string& name) { return name + " (product)"; }

  sim::SimStatusItem& item() const {
    sim::SimStatusItem* shown = statusBar.item();
    if (shown == nullptr) throw std::logic_error("no status item is shown");
    return *shown;
  }

  [[nodiscard]] const platform::StatusMenuEntry& entry(const std::string& title) const {
    for (const auto& candidate : item().menu().entries)
      if (candidate.title == title) return candidate;
    throw std::logic_error("no menu entry " + title);
  }

  // The device rows of the menu, by the mouse ids they show.
  [[nodiscard]] std::vector<const platform::StatusMenuEntry*> rows() const {
    std::vector<const platform::StatusMenuEntry*> found;
    for (const auto& candidate : item().menu().entries)
      if (candidate.kind == platform::StatusMenuEntryKind::deviceRow) found.push_back(&candidate);
    return found;
  }

  std::shared_ptr<FakeDriver> driverFor(const std::string& product) {
    for (const auto& device : devices.registry.devices()) {
      if (device->stringProperty("Product") != product) continue;
      for (const auto& driver : devices.drivers.built)
        if (driver->represents(device)) return driver;
    }
    throw std::logic_error("no driver for " + product);
  }

  DeviceManagerHarness devices;
  FakeInterceptor interceptor{devices.defaults};
  RecordingAnalytics analytics;
  sim::SimAccessibility accessibility;
  sim::SimLoginItem loginItem;
  sim::SimApplication application;
  sim::SimStatusBar statusBar;
  // Simulated items unless a test shows real ones.
  StatusItemFactory makeStatusItem = [this] { return statusBar.makeItem(); };
  std::vector<std::string> ids;
  std::vector<std::shared_ptr<FakeDriver>> drivers;
  std::shared_ptr<AppState> state;
  std::shared_ptr<MainWindowStore> windowStore;
  std::shared_ptr<MenuBarManager> manager;
};

// A connected read-out.
inline MouseDriverMetrics readout(std::optional<std::int64_t> battery,
                                  std::optional<std::int64_t> dpi, std::optional<std::int64_t> hz) {
  MouseDriverMetrics metrics;
  metrics.isConnected = true;
  metrics.batteryPercent = battery;
  metrics.dpi = dpi;
  metrics.pollingRateHz = hz;
  return metrics;
}

}  // namespace clikora::testing
