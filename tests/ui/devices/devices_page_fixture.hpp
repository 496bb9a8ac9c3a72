#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "devices/mouse_device_manager_test_support.hpp"
#include "ui/devices/device_card.hpp"
#include "ui/root_view_harness.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::testing {

// A mouse the simulated system can list: a USB mouse of the given product id, and
// when `driver` is set, a catalog row that binds a fake driver answering it.
struct TestMouse {
  std::string name;
  std::int64_t productID = 0;
  std::optional<FakeDriver::Answers> driver;
  std::optional<std::string> modelName;  // the catalog's name of the model
};

// The root view over the real device manager and simulated mice, showing the
// Devices page.
class DevicesPageTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kVendor = 0x1532;

  // Lists the mice in the catalog before the view is made; call before show().
  void declare(const TestMouse& mouse) {
    if (!mouse.driver) return;
    char product[8];
    std::snprintf(product, sizeof product, "%04llX",
                  static_cast<unsigned long long>(mouse.productID));
    auto row = catalogRow("row-" + mouse.name, "1532", product, std::string("razer-bluetooth"));
    row.name = mouse.modelName;
    harness.catalog.devices.push_back(std::move(row));
    answers[locationOf(mouse)] = *mouse.driver;
  }

  // Plugs the mouse in and returns its HID device.
  std::shared_ptr<sim::SimHidDevice> plug(const TestMouse& mouse) {
    sim::SimHidDeviceSpec spec;
    spec.properties =
        mouseProperties(kVendor, mouse.productID, locationOf(mouse), mouse.name, "SN" + mouse.name);
    auto device = harness.hid.connect(std::move(spec));
    harness.run();
    return device;
  }

  DevicesPageTest() {
    harness.drivers.onBuild = [this](FakeDriver& driver) {
      if (auto found = answers.find(driver.locationID()); found != answers.end())
        driver.configure([&](FakeDriver::Answers& set) { set = found->second; });
    };
  }

  // Makes the view, unless made already, and shows the Devices page.
  ui::ContentView& showDevicesPage() {
    auto& view = harness.show();
    view.setSelectedSection(ui::MainSection::devices);
    harness.run();
    return view;
  }

  // The identity of the listed mouse with the product name.
  std::string idOf(const std::string& name) const {
    for (const auto& device : harness.devices->connectedDevices.get())
      if (device.productName == name) return device.id;
    throw std::runtime_error("no mouse named " + name);
  }

  void add(const std::string& name) {
    harness.devices->addDevice(idOf(name));
    harness.run();
  }

  QWidget& page() const { return *harness.view->page(ui::MainSection::devices); }
  ui::DeviceCard* card() const { return page().findChild<ui::DeviceCard*>("devices.card"); }

  // The driver bound to the mouse at the product's location, or none.
  std::shared_ptr<FakeDriver> driverOf(const TestMouse& mouse) const {
    std::shared_ptr<FakeDriver> last;
    for (const auto& driver : harness.drivers.built)
      if (driver->locationID() == locationOf(mouse)) last = driver;
    return last;
  }

  static std::int64_t locationOf(const TestMouse& mouse) { return mouse.productID << 8; }

  RootViewHarness harness;
  std::map<std::int64_t, FakeDriver::Answers> answers;
};

// A driver that reads the given facts.
inline FakeDriver::Answers answering(const MouseDriverMetrics& metrics) {
  FakeDriver::Answers answers;
  answers.metrics = metrics;
  return answers;
}

}  // namespace clikora::testing
