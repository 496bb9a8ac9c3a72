/*
 * Exercises the live metrics loop of MouseDeviceManager on virtual time: which managed mice are
 * read, when, for which fields, and how results merge into records. Reads are triggered by the
 * device page (setLiveUpdateDeviceID and setDevicePageUpdatesEnabled) and by the status menu
 * (setMenuBarUpdateDeviceIDs with per-field visibility), and a timer repeats batches each second.
 * Mice with a driver are read through FakeDriver, which logs the fields asked for. Driverless mice
 * fall back to HID properties on slower schedules.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mouse_device_manager_test_support.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Fields = MouseDriverMetricFields;
using testing::mouseProperties;

// Two mice with a logical driver each (a verified catalog row) and one without.
class LiveMetrics : public ::testing::Test {
 protected:
  // Draining the arrival rebuilds makes the drivers exist before lookup. The three ids are serial
  // identities (0x1532 is 5426, 0xaa is 170, 0x1234 is 4660), and each is added so the manager may
  // read it.
  void SetUp() override {
    harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
    harness.connect(mouseProperties(0x1532, 0xaa, 1, "Alpha", "A"));
    harness.connect(mouseProperties(0x1532, 0xaa, 2, "Beta", "B"));
    plain = harness.connect(mouseProperties(0x1234, 0x1, 3, "Plain", "P"));
    manager = &harness.start();
    harness.scheduler.runUntilIdle();
    alpha = driverFor("Alpha");
    beta = driverFor("Beta");
    for (const auto* id : {"serial|5426|170|A", "serial|5426|170|B", "serial|4660|1|P"})
      manager->addDevice(id);
  }

  std::shared_ptr<testing::FakeDriver> driverFor(const std::string& name) {
    for (const auto& driver : harness.drivers.built)
      if (driver->represents(deviceFor(name))) return driver;
    return nullptr;
  }
  platform::hid::DeviceRef deviceFor(const std::string& name) {
    for (const auto& device : harness.registry.devices())
      if (device->stringProperty("Product") == name) return device;
    return nullptr;
  }

  const std::string alphaID = "serial|5426|170|A";
  const std::string betaID = "serial|5426|170|B";
  const std::string plainID = "serial|4660|1|P";
  testing::DeviceManagerHarness harness;
  MouseDeviceManager* manager = nullptr;
  std::shared_ptr<sim::SimHidDevice> plain;
  std::shared_ptr<testing::FakeDriver> alpha;
  std::shared_ptr<testing::FakeDriver> beta;
};

// The first read asks for all fields, and 3 s of ticks add three reads, giving 4, while beta is
// never touched. Disabling the page stops the timer. Re-enabling it with a page mouse set reads
// once at once.
TEST_F(LiveMetrics, PageMouseIsReadAtOnceThenEverySecondWhileTheWindowShows) {
  EXPECT_FALSE(manager->liveRefreshTimerRunning());
  manager->setLiveUpdateDeviceID(alphaID);
  EXPECT_TRUE(manager->liveRefreshTimerRunning());
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(alpha->reads(), std::vector<Fields>{Fields::all});

  harness.scheduler.advance(3s);
  EXPECT_EQ(alpha->reads().size(), 4U);
  EXPECT_TRUE(beta->reads().empty());

  manager->setDevicePageUpdatesEnabled(false);
  EXPECT_FALSE(manager->liveRefreshTimerRunning());
  harness.scheduler.advance(3s);
  EXPECT_EQ(alpha->reads().size(), 4U);

  manager->setDevicePageUpdatesEnabled(true);  // a page mouse is set: read at once
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(alpha->reads().size(), 5U);
}

// Setting no mouse, or the same mouse again, starts nothing. Clearing the page mouse and passing
// an empty menu list stop the timer without a read.
TEST_F(LiveMetrics, SwitchesStartBatchesOnlyForRealChangesWithAMouse) {
  manager->setLiveUpdateDeviceID(std::nullopt);
  manager->setDevicePageUpdatesEnabled(true);
  EXPECT_EQ(harness.scheduler.pendingCount(), 0U);

  manager->setLiveUpdateDeviceID(alphaID);
  harness.scheduler.runUntilIdle();
  manager->setLiveUpdateDeviceID(alphaID);
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(alpha->reads().size(), 1U);

  manager->setLiveUpdateDeviceID(std::nullopt);
  EXPECT_FALSE(manager->liveRefreshTimerRunning());
  manager->setMenuBarUpdateDeviceIDs({});
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(alpha->reads().size(), 1U);
}

// A mouse removed from the managed set still keeps the timer running as the page id, but no batch
// ever reads it.
TEST_F(LiveMetrics, UnmanagedMiceKeepTheTimerButAreNeverRead) {
  manager->removeDevice(alphaID);
  manager->setLiveUpdateDeviceID(alphaID);
  EXPECT_TRUE(manager->liveRefreshTimerRunning());
  harness.scheduler.advance(2s);
  EXPECT_TRUE(alpha->reads().empty());
}

// Hiding DPI for alpha drops the dpi field from its read, while beta keeps all five menu fields;
// neither asks for all fields as the page does.
TEST_F(LiveMetrics, StatusMenuMiceAskOnlyForTheFactsTheyShow) {
  manager->setMenuBarInfoFieldVisible(MenuBarDeviceInfoField::dpi, false, alphaID);
  manager->setMenuBarUpdateDeviceIDs({alphaID, betaID});
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(alpha->reads(), std::vector<Fields>{Fields({Fields::connection, Fields::name,
                                                        Fields::battery, Fields::pollingRate})});
  EXPECT_EQ(beta->reads(),
            std::vector<Fields>{Fields({Fields::connection, Fields::name, Fields::battery,
                                        Fields::dpi, Fields::pollingRate})});
}

// A full page read fills every fact, and polling options make the rate changeable. The later menu
// read without DPI updates only battery and polling rate. DPI 400, the empty lists and the missing
// model name are ignored because those fields were not asked for. refresh keeps these values.
TEST_F(LiveMetrics, ReadValuesMergeOnlyForTheAskedFields) {
  MouseLightingZone zone;
  zone.id = 1;
  alpha->configure([&](auto& answers) {
    answers.metrics = MouseDriverMetrics{
        true, 80, 1600, 1000, "Alpha Pro", std::vector<std::int64_t>{800, 1600}, std::vector{zone}};
  });
  manager->setLiveUpdateDeviceID(alphaID);
  harness.scheduler.runUntilIdle();
  auto record = harness.record("Alpha");
  EXPECT_EQ(record.batteryPercent, 80);
  EXPECT_EQ(record.dpi, 1600);
  EXPECT_EQ(record.pollingRateHz, 1000);
  EXPECT_EQ(record.modelName, "Alpha Pro");
  EXPECT_EQ(record.dpiOptions, (std::vector<std::int64_t>{800, 1600}));
  EXPECT_EQ(record.lightingZones.size(), 1U);
  EXPECT_TRUE(record.canChangePollingRate);

  // Shown only in the menu without DPI: the DPI, options and zones stay.
  manager->setLiveUpdateDeviceID(std::nullopt);
  manager->setMenuBarInfoFieldVisible(MenuBarDeviceInfoField::dpi, false, alphaID);
  alpha->configure([](auto& answers) {
    answers.metrics = MouseDriverMetrics{true,
                                         70,
                                         400,
                                         500,
                                         std::nullopt,
                                         std::vector<std::int64_t>{},
                                         std::vector<MouseLightingZone>{}};
  });
  manager->setMenuBarUpdateDeviceIDs({alphaID});
  harness.scheduler.runUntilIdle();
  record = harness.record("Alpha");
  EXPECT_EQ(record.batteryPercent, 70);
  EXPECT_EQ(record.dpi, 1600);
  EXPECT_EQ(record.pollingRateHz, 500);
  EXPECT_EQ(record.modelName, "Alpha Pro");  // not read: kept
  EXPECT_EQ(record.dpiOptions.size(), 2U);

  // A rebuild keeps the live polling rate and the cached facts.
  manager->refresh();
  record = harness.record("Alpha");
  EXPECT_EQ(record.pollingRateHz, 500);
  EXPECT_EQ(record.dpi, 1600);
  EXPECT_EQ(record.modelName, "Alpha Pro");
}

// An away answer clears the live facts and lists but keeps the model name. The away state survives
// refresh, and the removed mouse is not offered by availableDevices.
TEST_F(LiveMetrics, AMouseReportedAwayLosesItsLiveFactsButNotItsName) {
  MouseLightingZone zone;
  alpha->configure([&](auto& answers) {
    answers.metrics = MouseDriverMetrics{
        true, 80, 1600, 1000, "Alpha Pro", std::vector<std::int64_t>{800}, std::vector{zone}};
  });
  manager->setLiveUpdateDeviceID(alphaID);
  harness.scheduler.runUntilIdle();
  alpha->configure([](auto& answers) { answers.metrics = testing::awayMetrics(); });
  harness.scheduler.advance(1s);
  auto record = harness.record("Alpha");
  EXPECT_EQ(record.isConnected, false);
  EXPECT_EQ(record.batteryPercent, std::nullopt);
  EXPECT_EQ(record.dpi, std::nullopt);
  EXPECT_EQ(record.pollingRateHz, std::nullopt);
  EXPECT_TRUE(record.dpiOptions.empty());
  EXPECT_TRUE(record.lightingZones.empty());
  EXPECT_EQ(record.modelName, "Alpha Pro");
  // The state is remembered across rebuilds, and such a mouse is not offered.
  manager->refresh();
  EXPECT_EQ(harness.record("Alpha").isConnected, false);
  manager->removeDevice(alphaID);
  for (const auto& device : manager->availableDevices()) EXPECT_NE(device.id, alphaID);
}

// The immediate read finds nothing. With no DPI known, the next attempt comes 10 s later, so 9 s
// shows none and 10 s gives 800. Once known, DPI is reread on each batch, so 1 s later it is 1200.
// Battery retries 60 s from the start: none at 59 s, 50 at 60 s.
TEST_F(LiveMetrics, DriverlessMiceReadHIDFactsOnTheirOwnSlowerSchedule) {
  manager->setLiveUpdateDeviceID(plainID);
  harness.scheduler.runUntilIdle();
  plain->setProperty("BatteryPercent", std::int64_t{50});
  plain->setProperty("DPI", std::int64_t{800});
  // No DPI known: the next DPI attempt waits 10 s; battery waits 60 s.
  harness.scheduler.advance(9s);
  EXPECT_EQ(harness.record("Plain").dpi, std::nullopt);
  harness.scheduler.advance(1s);
  EXPECT_EQ(harness.record("Plain").dpi, 800);
  EXPECT_EQ(harness.record("Plain").batteryPercent, std::nullopt);
  // With a DPI known, it is read again on the next batch 0.75 s on.
  plain->setProperty("DPI", std::int64_t{1200});
  harness.scheduler.advance(1s);
  EXPECT_EQ(harness.record("Plain").dpi, 1200);
  harness.scheduler.advance(48s);
  EXPECT_EQ(harness.record("Plain").batteryPercent, std::nullopt);
  harness.scheduler.advance(1s);
  EXPECT_EQ(harness.record("Plain").batteryPercent, 50);
  EXPECT_FALSE(harness.record("Plain").canChangePollingRate);
}

// A mouse with a driver ignores HID properties, so after 20 s of batches its DPI stays empty.
TEST_F(LiveMetrics, MiceWithADriverNeverFallBackToHIDReads) {
  auto alphaDevice = std::dynamic_pointer_cast<sim::SimHidDevice>(deviceFor("Alpha"));
  manager->setLiveUpdateDeviceID(alphaID);
  harness.scheduler.runUntilIdle();
  alphaDevice->setProperty("DPI", std::int64_t{800});
  harness.scheduler.advance(20s);
  EXPECT_EQ(harness.record("Alpha").dpi, std::nullopt);
}

// The old driver's answer, away with battery 80, is discarded whole. Neither the away state nor
// the battery reaches the record of the new binding.
TEST_F(LiveMetrics, ResultsForAReboundMouseAreDroppedWhole) {
  alpha->configure([](auto& answers) { answers.metrics = testing::awayMetrics(80); });
  manager->setLiveUpdateDeviceID(alphaID);
  // The read runs, then the mouse is unplugged and replugged before the results
  // reach the main queue: the new binding is another driver object.
  auto metricsRan = false;
  harness.scheduler.mainQueue()->async([&] {
    metricsRan = true;
    auto device = std::dynamic_pointer_cast<sim::SimHidDevice>(deviceFor("Alpha"));
    harness.registry.disconnect(device);
    harness.connect(mouseProperties(0x1532, 0xaa, 1, "Alpha", "A"));
    manager->refresh();
  });
  harness.scheduler.runUntilIdle();
  ASSERT_TRUE(metricsRan);
  EXPECT_EQ(alpha->reads().size(), 1U);
  EXPECT_EQ(harness.record("Alpha").isConnected, true);
  EXPECT_EQ(harness.record("Alpha").batteryPercent, std::nullopt);
}

// The menu change arrives while the page read is in flight, so it starts no batch of its own. Beta
// waits for the next tick, which reads both mice, and equal results publish nothing.
TEST_F(LiveMetrics, TriggersDuringABatchAreDroppedAndUnchangedResultsPublishNothing) {
  manager->setLiveUpdateDeviceID(alphaID);
  manager->setMenuBarUpdateDeviceIDs({betaID});  // a batch is in flight: dropped
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(alpha->reads().size(), 1U);
  EXPECT_TRUE(beta->reads().empty());

  auto watching = harness.watch();
  harness.scheduler.advance(1s);  // the next tick reads both, and nothing changed
  EXPECT_EQ(beta->reads().size(), 1U);
  EXPECT_EQ(harness.announcements, 0);
}

}  // namespace
}  // namespace clikora
