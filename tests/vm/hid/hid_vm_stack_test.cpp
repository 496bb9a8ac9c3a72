// The whole device stack on a real kernel: udev -> HidrawManagerFactory ->
// MouseDeviceManager -> driver factory -> vendor driver -> hidraw -> kernel ->
// uhid -> simulated mouse. Each mouse is two emulated devices on one physical
// path, as on USB: the pointer interface and the vendor protocol interface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "base/thread_serial_queue.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_manager.hpp"
#include "drivers/vendor_drivers.hpp"
#include "platform/hid_descriptor_fixtures.hpp"
#include "platform/linux/hidraw_manager.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/mice/sim_hidpp_mouse.hpp"
#include "platform/sim/mice/sim_razer_mouse.hpp"
#include "platform/sim/mice/sim_steelseries_mouse.hpp"
#include "support/log_capture.hpp"
#include "support/thread_main_queue.hpp"
#include "vm/support/uhid_bridge.hpp"
#include "vm/support/vm_wait.hpp"

namespace clikora::vm {
namespace {

using namespace std::chrono_literals;
namespace fixtures = test::descriptors;

// A vendor collection with one unnumbered 90-byte feature report.
const Bytes razerControl = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                            0x00, 0x75, 0x08, 0x95, 0x5A, 0x09, 0x01, 0xB1, 0x02, 0xC0};
// A vendor collection with an unnumbered 2-byte input report (the shortest reply,
// to the probe: the kernel drops input reports shorter than the descriptor says,
// and passes longer ones whole) and a 64-byte output report.
const Bytes steelSeriesControl = {0x06, 0xC0, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                                  0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x02, 0x09, 0x01,
                                  0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};
// The shipped protocol families with test rows: real vendor ids (the drivers
// check them), made-up product ids (no kernel driver knows them).
constexpr const char* testCatalog = R"({
  "schemaVersion": 2,
  "protocolFamilies": [
    {"id": "logitech-hidpp-usb", "driver": "logitech-hidpp", "supportLevel": "experimental",
     "match": {"bus": "usb", "vendorID": "0x046D", "primaryUsagePage": "0xFF00",
               "minimumOutputReportSize": 20}},
    {"id": "razer-feature-90", "driver": "razer-vendor-90", "supportLevel": "experimental",
     "match": {"bus": "usb", "vendorID": "0x1532", "featureReportSize": 90},
     "pollingRateOptions": [125, 500, 1000], "transactionID": "0xFF"},
    {"id": "steelseries-vendor", "driver": "steelseries", "supportLevel": "experimental",
     "match": {"bus": "usb", "vendorID": "0x1038", "minimumOutputReportSize": 31},
     "pollingRateOptions": [125, 250, 500, 1000]}
  ],
  "devices": [
    {"id": "test-hidpp-wired", "name": "Test HID++ Mouse", "driver": "logitech-hidpp",
     "supportLevel": "verified", "match": {"bus": "usb", "vendorID": "0x046D", "productID": "0xF001"},
     "pollingRateOptions": [125, 250, 500, 1000],
     "dpiRange": {"minimum": 100, "maximum": 6400, "step": 100}},
    {"id": "test-hidpp-receiver", "name": "Test Receiver", "driver": "logitech-hidpp",
     "supportLevel": "verified", "match": {"bus": "usb", "vendorID": "0x046D", "productID": "0xF002"},
     "pollingRateOptions": [125, 250, 500, 1000],
     "dpiRange": {"minimum": 100, "maximum": 6400, "step": 100}},
    {"id": "test-razer", "name": "Test Razer Mouse", "driver": "razer-vendor-90",
     "supportLevel": "verified", "match": {"bus": "usb", "vendorID": "0x1532", "productID": "0xF003"},
     "pollingRateOptions": [125, 500, 1000], "transactionID": "0x1F",
     "dpiRange": {"minimum": 100, "maximum": 20000, "step": 100}},
    {"id": "test-steelseries", "name": "Test SteelSeries Mouse", "driver": "steelseries",
     "supportLevel": "verified", "match": {"bus": "usb", "vendorID": "0x1038", "productID": "0xF004"},
     "pollingRateOptions": [500, 1000], "protocolVersion": 2,
     "dpiRange": {"minimum": 100, "maximum": 12000, "step": 100}}
  ]
})";

std::string hex(const Bytes& bytes, std::size_t limit = 24) {
  std::string text;
  char digits[4];
  for (std::size_t index = 0; index < bytes.size() && index < limit; ++index) {
    std::snprintf(digits, sizeof digits, "%02X ", bytes[index]);
    text += digits;
  }
  if (bytes.size() > limit) text += "...";
  return text;
}

// One emulated mouse: its interfaces in the kernel and the hardware behind the
// protocol interface.
struct EmulatedMouse {
  std::unique_ptr<UhidBridge> pointer;
  std::unique_ptr<UhidBridge> control;
  std::shared_ptr<sim::SimHidDevice> hardware;
};

EmulatedMouse plugMouse(std::uint32_t vendor, std::uint32_t product, const std::string& name,
                        const std::string& port, const Bytes& controlDescriptor,
                        std::uint16_t bus = busUSB) {
  EmulatedMouse mouse;
  mouse.hardware = std::make_shared<sim::SimHidDevice>(sim::SimHidDeviceSpec{}, inlineMainQueue());
  UhidDeviceSpec pointer{name,   port + "/input0", "",     bus,
                         vendor, product,          0x0100, fixtures::bootMouse};
  mouse.pointer = UhidBridge::create(
      pointer, std::make_shared<sim::SimHidDevice>(sim::SimHidDeviceSpec{}, inlineMainQueue()));
  if (!controlDescriptor.empty()) {
    UhidDeviceSpec control{name,   port + "/input2", "",     bus,
                           vendor, product,          0x0100, controlDescriptor};
    mouse.control = UhidBridge::create(control, mouse.hardware);
  }
  return mouse;
}

class DeviceStack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installVendorDrivers(); }

  void startManager() {
    auto catalog = DeviceCatalog::decode(testCatalog);
    ASSERT_TRUE(catalog);
    mainQueue_->sync([&] {
      manager_ = std::make_shared<MouseDeviceManager>(
          MouseDeviceManagerServices{defaults_, mainQueue_, SystemClock::shared(), factory_,
                                     [](std::string label) -> std::shared_ptr<SerialQueue> {
                                       return std::make_shared<ThreadSerialQueue>(std::move(label));
                                     },
                                     std::move(*catalog)});
    });
  }

  void TearDown() override {
    mainQueue_->sync([&] { manager_.reset(); });
  }

  std::optional<MouseDevice> record(const std::string& name) {
    std::optional<MouseDevice> found;
    mainQueue_->sync([&] {
      for (const auto& device : manager_->connectedDevices.get())
        if (device.productName == name) found = device;
    });
    return found;
  }

  // Waits until the mouse is listed and `ready` holds for its record.
  std::optional<MouseDevice> waitForRecord(const std::string& name,
                                           const std::function<bool(const MouseDevice&)>& ready,
                                           std::chrono::milliseconds limit = 10s) {
    std::optional<MouseDevice> found;
    waitFor(
        [&] {
          found = record(name);
          return found && ready(*found);
        },
        limit);
    return found;
  }

  // Shows the mouse live, as the Devices page does.
  void showLive(const std::string& id) {
    mainQueue_->sync([&] {
      manager_->addDevice(id);
      manager_->setDevicePageUpdatesEnabled(true);
      manager_->setLiveUpdateDeviceID(id);
    });
  }

  std::shared_ptr<testing::ThreadMainQueue> mainQueue_ =
      std::make_shared<testing::ThreadMainQueue>();
  sim::MemoryUserDefaults defaults_;
  platform::HidrawManagerFactory factory_{mainQueue_};
  std::shared_ptr<MouseDeviceManager> manager_;
};

struct MouseCase {
  std::string name;
  std::uint32_t vendor;
  std::uint32_t product;
  std::string productName;
  Bytes control;
  // Puts the simulated mouse behind the hardware; gives the DPI the mouse holds.
  std::function<std::function<std::int64_t()>(const std::shared_ptr<sim::SimHidDevice>&)> attach;
  std::int64_t dpi;
  std::optional<std::int64_t> battery;  // none: the protocol reports none
  bool readsRate = true;                // false: the rate is known once written
};

class VendorMice : public DeviceStack, public ::testing::WithParamInterface<MouseCase> {};

// Discovered, identified and bound; battery, DPI and rate read; DPI and rate
// written and seen by the mouse (the hardware log prints the bytes it got).
TEST_P(VendorMice, AreBoundReadAndWrittenThroughTheKernel) {
  const auto& mouseCase = GetParam();
  auto mouse = plugMouse(mouseCase.vendor, mouseCase.product, mouseCase.productName,
                         "usb-vm-" + mouseCase.name, mouseCase.control);
  ASSERT_TRUE(mouse.pointer && mouse.control);
  const auto engineDPI = mouseCase.attach(mouse.hardware);
  startManager();

  const auto listed = waitForRecord(mouseCase.productName,
                                    [](const MouseDevice& device) { return device.driverActive; });
  ASSERT_TRUE(listed) << "not listed with an active driver";
  EXPECT_EQ(listed->vendorID, mouseCase.vendor);
  EXPECT_EQ(listed->productID, mouseCase.product);
  EXPECT_EQ(listed->rawTransport, "USB");
  mouse.hardware->clearLogs();
  showLive(listed->id);
  const auto read = waitForRecord(mouseCase.productName, [&](const MouseDevice& device) {
    return device.dpi && (!mouseCase.readsRate || device.pollingRateHz) &&
           (!mouseCase.battery || device.batteryPercent);
  });
  ASSERT_TRUE(read) << "metrics never read";
  EXPECT_EQ(read->dpi, mouseCase.dpi);
  if (mouseCase.battery) {
    EXPECT_EQ(read->batteryPercent, mouseCase.battery);
  }
  std::printf(
      "figure: %s: battery %lld, DPI %lld, rate %lld Hz; %zu requests for the first full "
      "metrics read\n",
      mouseCase.name.c_str(), static_cast<long long>(read->batteryPercent.value_or(-1)),
      static_cast<long long>(read->dpi.value_or(-1)),
      static_cast<long long>(read->pollingRateHz.value_or(-1)),
      mouse.hardware->sentReports().size());

  // A DPI from the mouse's own list, other than the current one.
  ASSERT_FALSE(read->dpiOptions.empty());
  std::int64_t newDPI = read->dpiOptions.front();
  for (const auto option : read->dpiOptions)
    if (option != *read->dpi) newDPI = option;
  mouse.hardware->clearLogs();
  bool accepted = false;
  mainQueue_->sync([&] { accepted = manager_->setDPI(newDPI, read->id); });
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(waitFor([&] { return engineDPI() == newDPI; }, 10s)) << "DPI " << newDPI;

  if (read->canChangePollingRate) {
    std::vector<std::int64_t> options;
    mainQueue_->sync([&] { options = manager_->pollingRateOptions(*read); });
    std::int64_t newRate = options.empty() ? 0 : options.front();
    for (const auto option : options)
      if (option != read->pollingRateHz) newRate = option;
    mainQueue_->sync([&] { manager_->setPollingRate(newRate, read->id); });
    EXPECT_TRUE(
        waitForRecord(mouseCase.productName,
                      [&](const MouseDevice& device) { return device.pollingRateHz == newRate; }))
        << "rate " << newRate;
  }
  for (const auto& sent : mouse.hardware->sentReports())
    std::printf("[ bytes   ] %s %s: %s\n", mouseCase.name.c_str(),
                sent.type == platform::hid::ReportType::feature ? "feature" : "output",
                hex(sent.bytes).c_str());
  mainQueue_->sync([&] { EXPECT_EQ(manager_->updateError.get(), std::nullopt); });
}

std::function<std::int64_t()> attachHidpp(const std::shared_ptr<sim::SimHidDevice>& hardware,
                                          bool receiver) {
  auto mouse = std::make_shared<sim::SimHidppMouse>();
  // A wired mouse names the product id it plugs in with among its model ids.
  if (!receiver) mouse->update([](sim::SimHidppMouseSpec& spec) { spec.modelIDs = {0xF001}; });
  auto bus = receiver ? sim::SimHidppBus::receiver(hardware, {{1, mouse}})
                      : sim::SimHidppBus::wired(hardware, mouse);
  return [mouse, bus] { return static_cast<std::int64_t>(mouse->state().dpi); };
}

INSTANTIATE_TEST_SUITE_P(
    Mice, VendorMice,
    ::testing::Values(
        MouseCase{"hidppWired", 0x046D, 0xF001, "Test HID++ Mouse", fixtures::hidppInterface,
                  [](const auto& hardware) { return attachHidpp(hardware, false); }, 1600, 80},
        MouseCase{"hidppReceiver", 0x046D, 0xF002, "Test Receiver", fixtures::hidppInterface,
                  [](const auto& hardware) { return attachHidpp(hardware, true); }, 1600, 80},
        MouseCase{"razer", 0x1532, 0xF003, "Test Razer Mouse", razerControl,
                  [](const std::shared_ptr<sim::SimHidDevice>& hardware) {
                    auto mouse = std::make_shared<sim::SimRazerMouse>(hardware);
                    mouse->update([](sim::SimRazerMouse::State& state) {
                      state.dpi = 1600;
                      state.stages = {{1, 800, 800}, {2, 1600, 1600}, {3, 3200, 3200}};
                      state.activeStage = 2;
                    });
                    return std::function<std::int64_t()>(
                        [mouse] { return std::int64_t{mouse->state().dpi}; });
                  },
                  1600, std::nullopt},
        MouseCase{"steelSeries", 0x1038, 0xF004, "Test SteelSeries Mouse", steelSeriesControl,
                  [](const std::shared_ptr<sim::SimHidDevice>& hardware) {
                    auto mouse = std::make_shared<sim::SimSteelSeriesMouse>(hardware, 2);
                    mouse->update([](sim::SimSteelSeriesMouse::State& state) {
                      state.activeStage = 1;
                      state.stageValues = {7, 15};  // 800 and 1600 DPI
                    });
                    return std::function<std::int64_t()>([mouse] {
                      const auto state = mouse->state();
                      return std::int64_t{state.stageValues[state.activeStage] + 1} * 100;
                    });
                  },
                  1600, std::nullopt, false}),
    [](const ::testing::TestParamInfo<MouseCase>& param) { return param.param.name; });

// A touchpad on the I2C bus carries a Mouse collection, but is built in: not listed.
TEST_F(DeviceStack, ABuiltInPointerIsNotListed) {
  auto touchpad = plugMouse(0x04F3, 0xF005, "Test Touchpad", "i2c-TEST0001:00", {}, busI2C);
  auto external = plugMouse(0x1209, 0xF006, "Test Plain Mouse", "usb-vm-plain", {});
  ASSERT_TRUE(touchpad.pointer && external.pointer);
  startManager();
  ASSERT_TRUE(waitForRecord("Test Plain Mouse", [](const MouseDevice&) { return true; }));
  EXPECT_FALSE(record("Test Touchpad"));
}

// Without access to the nodes (no hidraw rule) a mouse is still listed with its
// name and ids, but has no hardware controls, and the log says why once.
TEST_F(DeviceStack, WithoutAccessAMouseIsListedWithoutHardwareControls) {
  auto mouse = plugMouse(0x1532, 0xF003, "Test Razer Mouse", "usb-vm-denied", razerControl);
  ASSERT_TRUE(mouse.pointer && mouse.control);
  auto engine = std::make_shared<sim::SimRazerMouse>(mouse.hardware);
  testing::LogCapture log;
  ASSERT_EQ(::setegid(65534), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  startManager();
  const auto listed = waitForRecord("Test Razer Mouse", [](const MouseDevice&) { return true; });
  std::this_thread::sleep_for(300ms);  // let binding settle
  const auto settled = record("Test Razer Mouse");
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
  ASSERT_TRUE(listed && settled);
  EXPECT_EQ(settled->vendorID, 0x1532);
  EXPECT_EQ(settled->productID, 0xF003);
  // Nothing read from the mouse, and a change is refused.
  EXPECT_EQ(settled->dpi, std::nullopt);
  EXPECT_TRUE(settled->dpiOptions.empty());
  bool accepted = true;
  mainQueue_->sync([&] { accepted = manager_->setDPI(800, settled->id); });
  EXPECT_FALSE(accepted);
  std::size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.find("no access to /dev/hidraw") != std::string::npos) {
      std::printf("[ log     ] %s\n", line.c_str());
      ++lines;
    }
  EXPECT_GE(lines, 1u);
}

}  // namespace
}  // namespace clikora::vm
