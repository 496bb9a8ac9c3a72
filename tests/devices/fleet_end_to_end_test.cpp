// The real device manager with the real vendor drivers over the simulated fleet:
// discovery, binding, live reads and writes, checked byte for byte on each mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/device_manager_fixture.hpp"
#include "drivers/vendor_drivers.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "support/report_bytes.hpp"

namespace clikora {
namespace {

using Bytes = platform::hid::Bytes;

bool contains(const std::vector<Bytes>& log, const Bytes& bytes) {
  return std::find(log.begin(), log.end(), bytes) != log.end();
}

std::vector<Bytes> sentBytes(const sim::SimHidDevice& device) {
  std::vector<Bytes> sent;
  for (const auto& report : device.sentReports()) sent.push_back(report.bytes);
  return sent;
}

class FleetEndToEnd : public testing::DeviceManagerFixture {
 protected:
  void SetUp() override {
    installVendorDrivers();
    // The shipped Razer row is experimental; the simulated mouse is vouched for.
    startManager("razer-deathadder-v2");
    for (const auto& device : manager->connectedDevices.get()) manager->addDevice(device.id);
  }

  // Shows one mouse on the Devices page until its read is in.
  const MouseDevice& readLive(const std::string& productName) {
    manager->setLiveUpdateDeviceID(record(productName).id);
    settle();
    return record(productName);
  }

  sim::SimMouseFleet fleet{registry};
};

TEST_F(FleetEndToEnd, EveryMouseIsDiscoveredAndBound) {
  std::vector<std::string> names;
  for (const auto& device : manager->connectedDevices.get()) {
    names.push_back(device.productName);
    EXPECT_TRUE(device.driverActive) << device.productName;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"G502 HERO Gaming Mouse", "Logitech G305",
                                             "Logitech MX Master 3S", "Razer DeathAdder V2",
                                             "SteelSeries Rival 310 eSports Mouse"}));
}

struct ListedAs {
  const char* productName;
  const char* manufacturer;
  MouseConnectionType connection;
};

// The names and connections the Linux HID layer gives each mouse.
TEST_F(FleetEndToEnd, EachMouseReadsAsOnLinux) {
  using Type = MouseConnectionType;
  for (const auto& expected :
       {ListedAs{"G502 HERO Gaming Mouse", "Logitech", Type::usb},
        ListedAs{"Logitech MX Master 3S", "Logitech USB Receiver", Type::wirelessReceiver},
        ListedAs{"Logitech G305", "Logitech USB Receiver", Type::wirelessReceiver},
        ListedAs{"Razer DeathAdder V2", "Razer", Type::usb},
        ListedAs{"SteelSeries Rival 310 eSports Mouse", "SteelSeries", Type::usb}}) {
    SCOPED_TRACE(expected.productName);
    const auto& device = record(expected.productName);
    EXPECT_EQ(device.manufacturer, expected.manufacturer);
    EXPECT_EQ(device.connectionType, expected.connection);
    EXPECT_EQ(device.rawTransport, "USB");
  }
  // Before a receiver's mouse is read, whether it is switched on is not known.
  EXPECT_EQ(record("Logitech G305").isConnected, std::nullopt);
}

TEST_F(FleetEndToEnd, LiveReadsShowEachMousesFacts) {
  const auto g502 = readLive("G502 HERO Gaming Mouse");
  EXPECT_EQ(g502.isConnected, true);
  EXPECT_EQ(g502.dpi, 1600);
  EXPECT_EQ(g502.pollingRateHz, 1000);
  EXPECT_EQ(g502.lightingZones.size(), 2u);

  const auto mx = readLive("Logitech MX Master 3S");
  EXPECT_EQ(mx.isConnected, true);
  EXPECT_EQ(mx.batteryPercent, 70);
  EXPECT_EQ(mx.dpi, 1000);
  EXPECT_EQ(mx.pollingRateHz, 125);

  const auto g305 = readLive("Logitech G305");
  EXPECT_EQ(g305.isConnected, false) << "switched off behind the receiver";
  EXPECT_EQ(g305.batteryPercent, std::nullopt);

  // The DeathAdder V2 is wired only: its battery is never asked for.
  const auto razer = readLive("Razer DeathAdder V2");
  EXPECT_EQ(razer.batteryPercent, std::nullopt);
  EXPECT_EQ(razer.dpi, 1600);
  EXPECT_EQ(razer.pollingRateHz, 1000);

  const auto steelSeries = readLive("SteelSeries Rival 310 eSports Mouse");
  EXPECT_EQ(steelSeries.isConnected, true);
  EXPECT_EQ(steelSeries.dpi, 800);
}

TEST_F(FleetEndToEnd, WritesReachEachMouseByteForByte) {
  for (const auto* name : {"G502 HERO Gaming Mouse", "Logitech MX Master 3S", "Razer DeathAdder V2",
                           "SteelSeries Rival 310 eSports Mouse"})
    readLive(name);
  fleet.wiredInterface->clearLogs();
  fleet.receiverInterface->clearLogs();
  fleet.razerDevice->clearLogs();
  fleet.steelSeriesInterface->clearLogs();

  ASSERT_TRUE(manager->setDPI(800, record("G502 HERO Gaming Mouse").id));
  manager->setPollingRate(500, record("G502 HERO Gaming Mouse").id);
  ASSERT_TRUE(manager->setDPI(400, record("Logitech MX Master 3S").id));
  ASSERT_TRUE(manager->setDPI(800, record("Razer DeathAdder V2").id));
  manager->setPollingRate(500, record("Razer DeathAdder V2").id);
  ASSERT_TRUE(manager->setDPI(1600, record("SteelSeries Rival 310 eSports Mouse").id));
  settle();
  EXPECT_EQ(manager->updateError.get(), std::nullopt);

  // Wired HID++: extended DPI (index 3, function 6) and extended rate (index 4,
  // function 3, rate index 2 = 500 Hz).
  const auto wired = sentBytes(*fleet.wiredInterface);
  EXPECT_TRUE(contains(wired, sim::request(0xFF, 3, 6, {0x00, 0x03, 0x20, 0x00, 0x00, 0x00})));
  EXPECT_TRUE(contains(wired, sim::request(0xFF, 4, 3, {0x02})));
  EXPECT_EQ(fleet.wiredMouse->state().dpi, 800);
  EXPECT_EQ(fleet.wiredMouse->state().extendedRateIndex, 2);

  // Behind the receiver: slot 1, adjustable DPI (index 3, function 3).
  EXPECT_TRUE(
      contains(sentBytes(*fleet.receiverInterface), sim::request(1, 3, 3, {0x00, 0x01, 0x90})));
  EXPECT_EQ(fleet.pairedMouse->state().dpi, 400);

  // Razer: the whole stage table with 800 active, then the 500 Hz rate code.
  Bytes stages(90, 0x00);
  const Bytes head{0x00, 0x3F, 0x00, 0x00, 0x00, 0x26, 0x04, 0x06, 0x01, 0x01, 0x03,
                   0x00, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00, 0x01, 0x06, 0x40, 0x06,
                   0x40, 0x00, 0x00, 0x02, 0x0C, 0x80, 0x0C, 0x80, 0x00, 0x00};
  std::copy(head.begin(), head.end(), stages.begin());
  stages[88] = sim::SimRazerMouse::checksum(stages);
  const auto razer = sentBytes(*fleet.razerDevice);
  EXPECT_TRUE(contains(razer, stages));
  EXPECT_EQ(fleet.razer->state().dpi, 800);
  EXPECT_EQ(fleet.razer->state().pollingCode, 0x02);

  // SteelSeries version 2: the stage-1 frame (1600 / 100 - 1), the save frame, then
  // the settings request that confirms it.
  const Bytes frame = testing::reportWith(64, {{1, 0x53}, {3, 0x01}, {4, 0x0F}, {7, 0x42}});
  const Bytes save = testing::reportWith(64, {{1, 0x59}});
  const Bytes settings = testing::reportWith(64, {{1, 0x92}});
  EXPECT_EQ(sentBytes(*fleet.steelSeriesInterface), (std::vector<Bytes>{frame, save, settings}));
  EXPECT_EQ(fleet.steelSeries->state().stageValues[0], 0x0F);
  EXPECT_EQ(record("SteelSeries Rival 310 eSports Mouse").dpi, 1600);
}

TEST_F(FleetEndToEnd, LightingShownIsTheZoneAsWritten) {
  const auto g502 = readLive("G502 HERO Gaming Mouse");
  ASSERT_FALSE(g502.lightingZones.empty());
  auto zone = g502.lightingZones.front();
  zone.effect = MouseLightingEffect::breathing;
  zone.intensityPercent = 0;  // below what the mouse takes
  zone.durationMs = 60000;    // above what the mouse takes
  ASSERT_TRUE(manager->setLighting(zone, g502.id));
  settle();
  EXPECT_EQ(manager->updateError.get(), std::nullopt);
  const auto shown = record("G502 HERO Gaming Mouse").lightingZones.front();
  EXPECT_EQ(shown.effect, MouseLightingEffect::breathing);
  EXPECT_EQ(shown.intensityPercent, 1);
  EXPECT_EQ(shown.durationMs, 20000);
}

}  // namespace
}  // namespace clikora
