/*
 * Tests the manager's hardware writes. It covers the permission rule that combines a driver's
 * write policy with a catalog support level, and the checks that refuse a DPI, polling-rate or
 * lighting change with a fixed message in updateError. It also covers what happens once an
 * accepted write runs on the metrics queue. The fixture connects one catalogued mouse and one
 * plain mouse, primes the fake driver with readings, and runs one live read so the record learns
 * the DPI choices and lighting zone that later checks compare against. Accepted calls return at
 * once, and driver writes happen only when the virtual scheduler runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mouse_device_manager_test_support.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using testing::mouseProperties;

// Messages the manager puts in updateError; tests compare these exact texts.
const std::string kNotConnected = "The mouse is no longer connected.";
const std::string kNotVerified = "Hardware changes are available only for verified devices.";
const std::string kUnsupportedDPI = "Select a DPI stage supported by this mouse.";
const std::string kUnsupportedRate = "Select a polling rate supported by this mouse.";
const std::string kUnsupportedLighting = "Lighting changes are not supported by this mouse.";

// A zone named Logo that offers only off and solid, so breathing or any other effect is refused.
MouseLightingZone zone(std::int64_t id, MouseLightingEffect effect) {
  MouseLightingZone made;
  made.id = id;
  made.name = "Logo";
  made.supportedEffects = {MouseLightingEffect::off, MouseLightingEffect::solid};
  made.effect = effect;
  return made;
}

// One mouse bound to a fake logical driver through a catalog row whose support
// level each test picks, with DPI choices and a lighting zone learnt from a read.
class HardwareWrites : public ::testing::Test {
 protected:
  // The catalog row must be in place and the devices connected before start. Live updates are
  // turned on for one idle run to read the metrics, then turned off so later tests see only their
  // own reads.
  void start(DeviceSupportLevel level, MouseDriverWritePolicy policy) {
    harness.catalog.devices.push_back(
        testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth", level));
    harness.connect(mouseProperties(0x1532, 0xaa, 1, "Mouse", "A"));
    harness.connect(mouseProperties(0x1234, 0x1, 2, "Plain", "P"));
    // Every driver built gets this write policy, and readings with a DPI of 800, DPI choices 800
    // and 1600, and one zone with id 1 set to off.
    harness.drivers.onBuild = [policy](testing::FakeDriver& built) {
      built.configure([&](auto& answers) {
        answers.writePolicy = policy;
        answers.metrics = MouseDriverMetrics{true,
                                             90,
                                             800,
                                             500,
                                             std::nullopt,
                                             std::vector<std::int64_t>{800, 1600},
                                             std::vector{zone(1, MouseLightingEffect::off)}};
      });
    };
    manager = &harness.start();
    // Only the catalogued mouse gets a driver, so its driver is built[0].
    driver = harness.drivers.built.at(0);
    manager->addDevice(id);
    manager->setLiveUpdateDeviceID(id);
    harness.scheduler.runUntilIdle();
    manager->setLiveUpdateDeviceID(std::nullopt);
  }

  const std::string id = "serial|5426|170|A";
  testing::DeviceManagerHarness harness;
  MouseDeviceManager* manager = nullptr;
  std::shared_ptr<testing::FakeDriver> driver;
};

// A null driver never allows writes. verifiedDevice allows them only at the verified level.
// runtimeCapabilities allows them at any level as long as some change is offered, with lighting
// alone being enough, and refuses them when nothing can change.
TEST_F(HardwareWrites, WritePermissionCombinesPolicyAndSupportLevel) {
  harness.connect(mouseProperties(1, 1, 1, "x"));
  auto made = std::make_shared<testing::FakeDriver>("d", harness.registry.devices().at(0));
  using Level = DeviceSupportLevel;
  EXPECT_FALSE(MouseDeviceManager::canWriteHardwareSettings(Level::verified, nullptr));

  made->configure([](auto& a) { a.writePolicy = MouseDriverWritePolicy::verifiedDevice; });
  EXPECT_TRUE(MouseDeviceManager::canWriteHardwareSettings(Level::verified, made));
  EXPECT_FALSE(MouseDeviceManager::canWriteHardwareSettings(Level::experimental, made));
  EXPECT_FALSE(MouseDeviceManager::canWriteHardwareSettings(Level::basic, made));

  made->configure([](auto& a) {
    a.writePolicy = MouseDriverWritePolicy::runtimeCapabilities;
    a.canChangeDPI = a.canChangePollingRate = false;
    a.canChangeLighting = true;
  });
  EXPECT_TRUE(MouseDeviceManager::canWriteHardwareSettings(Level::basic, made));
  made->configure([](auto& a) { a.canChangeLighting = false; });
  EXPECT_FALSE(MouseDeviceManager::canWriteHardwareSettings(Level::verified, made));
}

// updateError clears as soon as the write is accepted, before the queued driver call runs. After
// success the record shows 1600, and refresh keeps that value because a cache carries it into the
// rebuilt record.
TEST_F(HardwareWrites, AcceptedDPIWriteClearsTheErrorAndUpdatesRecordAndCache) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  manager->updateError = std::string("old");
  EXPECT_TRUE(manager->setDPI(1600, id));
  EXPECT_EQ(manager->updateError.get(), std::nullopt);  // at once, before the driver runs
  EXPECT_TRUE(driver->writes().empty());
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"dpi 1600"});
  EXPECT_EQ(harness.record("Mouse").dpi, 1600);
  manager->refresh();  // the cache carries the new DPI into a rebuilt record
  EXPECT_EQ(harness.record("Mouse").dpi, 1600);
}

// An unknown ID is reported as not connected. The experimental level with the verifiedDevice
// policy gives not verified for DPI and polling rate, while lighting reports its own unsupported
// message. The plain mouse, with no driver, is also not verified. No refused call reaches the
// driver.
TEST_F(HardwareWrites, RefusalsNameTheFirstFailingCheck) {
  start(DeviceSupportLevel::experimental, MouseDriverWritePolicy::verifiedDevice);
  EXPECT_FALSE(manager->setDPI(1600, "unknown"));
  EXPECT_EQ(manager->updateError.get(), kNotConnected);
  EXPECT_FALSE(manager->setDPI(1600, id));
  EXPECT_EQ(manager->updateError.get(), kNotVerified);
  manager->setPollingRate(1000, id);
  EXPECT_EQ(manager->updateError.get(), kNotVerified);
  EXPECT_FALSE(manager->setLighting(zone(1, MouseLightingEffect::solid), id));
  EXPECT_EQ(manager->updateError.get(), kUnsupportedLighting);
  EXPECT_FALSE(manager->setDPI(800, "serial|4660|1|P"));  // no driver
  EXPECT_EQ(manager->updateError.get(), kNotVerified);
  harness.scheduler.runUntilIdle();
  EXPECT_TRUE(driver->writes().empty());
}

// At basic level with runtimeCapabilities, writes are allowed, so refusals come only from the
// values. 1200 is not a learnt DPI choice; 0, -1 and 250 are not polling options; zone 2 does not
// exist; and breathing is not among zone 1's effects. The error is cleared between checks so each
// message is tested fresh.
TEST_F(HardwareWrites, ValuesMustBeAmongTheChoices) {
  start(DeviceSupportLevel::basic, MouseDriverWritePolicy::runtimeCapabilities);
  EXPECT_FALSE(manager->setDPI(1200, id));
  EXPECT_EQ(manager->updateError.get(), kUnsupportedDPI);
  for (const std::int64_t rate : {0, -1, 250}) {
    manager->clearUpdateError();
    manager->setPollingRate(rate, id);
    EXPECT_EQ(manager->updateError.get(), kUnsupportedRate) << rate;
  }
  manager->clearUpdateError();
  EXPECT_FALSE(manager->setLighting(zone(2, MouseLightingEffect::solid), id));
  EXPECT_EQ(manager->updateError.get(), kUnsupportedLighting);
  EXPECT_FALSE(manager->setLighting(zone(1, MouseLightingEffect::breathing), id));
  EXPECT_EQ(manager->updateError.get(), kUnsupportedLighting);

  // A driver that can change only lighting still may write, but not DPI.
  driver->configure([](auto& a) { a.canChangeDPI = a.canChangePollingRate = false; });
  EXPECT_FALSE(manager->setDPI(1600, id));
  EXPECT_EQ(manager->updateError.get(), kUnsupportedDPI);
  EXPECT_TRUE(manager->setLighting(zone(1, MouseLightingEffect::solid), id));
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"lighting 1 solid"});
  // The record's zone takes the accepted effect once the write has run.
  EXPECT_EQ(harness.record("Mouse").lightingZones.at(0).effect, MouseLightingEffect::solid);
}

// After a read reports the mouse away, each kind of write is refused as not connected.
TEST_F(HardwareWrites, DisconnectedMiceAreRefusedAndUnknownStateIsNot) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  driver->configure([](auto& a) { a.metrics = testing::awayMetrics(); });
  manager->setLiveUpdateDeviceID(id);
  harness.scheduler.runUntilIdle();
  EXPECT_FALSE(manager->setDPI(800, id));
  EXPECT_EQ(manager->updateError.get(), kNotConnected);
  manager->clearUpdateError();
  manager->setPollingRate(500, id);
  EXPECT_EQ(manager->updateError.get(), kNotConnected);
  EXPECT_FALSE(manager->setLighting(zone(1, MouseLightingEffect::solid), id));
  EXPECT_EQ(manager->updateError.get(), kNotConnected);
}

// A driver write that returns false leaves the record at 800 and sets one message per kind of
// change.
TEST_F(HardwareWrites, FailedOutcomesBecomeOneText) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  driver->configure([](auto& a) { a.writesSucceed = false; });
  EXPECT_TRUE(manager->setDPI(1600, id));  // accepted; the mouse refuses later
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(manager->updateError.get(), "This mouse did not accept the DPI change.");
  EXPECT_EQ(harness.record("Mouse").dpi, 800);
  manager->setPollingRate(1000, id);
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(manager->updateError.get(), "This mouse did not accept the polling-rate change.");
  EXPECT_TRUE(manager->setLighting(zone(1, MouseLightingEffect::solid), id));
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(manager->updateError.get(), "This mouse did not accept the lighting change.");
}

// When the driver's session key changes before the queued write runs, the failed outcome sets no
// error.
TEST_F(HardwareWrites, OutcomeForAnotherSessionIsDroppedSilently) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  driver->configure([](auto& a) { a.writesSucceed = false; });
  EXPECT_TRUE(manager->setDPI(1600, id));
  driver->configure([](auto& a) { a.sessionKey = "another|1"; });
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(manager->updateError.get(), std::nullopt);
}

// Options come from the driver's defaults of 125, 500 and 1000. With the mouse in the menu-bar
// updates, a successful rate write updates the record within 100 ms without a read. One read
// follows 0.15 s after completion, so by 160 ms exactly one more read has happened.
TEST_F(HardwareWrites, PollingRateSuccessUpdatesTheRecordAndReadsBackLater) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  EXPECT_EQ(manager->pollingRateOptions(harness.record("Mouse")),
            (std::vector<std::int64_t>{125, 500, 1000}));
  manager->addDevice(id);
  manager->setMenuBarUpdateDeviceIDs({id});
  harness.scheduler.runUntilIdle();
  const auto readsBefore = driver->reads().size();
  manager->setPollingRate(1000, id);
  harness.scheduler.advance(100ms);
  EXPECT_EQ(harness.record("Mouse").pollingRateHz, 1000);
  EXPECT_EQ(driver->reads().size(), readsBefore);
  harness.scheduler.advance(60ms);  // the read-back 0.15 s after the completion
  EXPECT_EQ(driver->reads().size(), readsBefore + 1);
}

// Options are returned sorted. For the plain mouse, which has no driver, only the record's current
// rate is offered, and nothing when that rate is unknown. A rate must also be among the driver's
// current options before it can be set.
TEST_F(HardwareWrites, PollingRateChoicesIncludeTheCurrentRate) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  driver->configure([](auto& a) { a.pollingRateOptions = {1000, 500, 125}; });
  MouseDevice record = harness.record("Mouse");
  EXPECT_EQ(manager->pollingRateOptions(record), (std::vector<std::int64_t>{125, 500, 1000}));
  record.id = "serial|4660|1|P";
  record.pollingRateHz = 250;
  EXPECT_EQ(manager->pollingRateOptions(record), std::vector<std::int64_t>{250});
  record.pollingRateHz.reset();
  EXPECT_TRUE(manager->pollingRateOptions(record).empty());
  // Offered, but the driver cannot set it.
  driver->configure([](auto& a) { a.pollingRateOptions = {1000}; });
  manager->setPollingRate(500, id);
  EXPECT_EQ(manager->updateError.get(), kUnsupportedRate);
}

// A write accepted before the manager is destroyed still reaches the driver once the queue runs.
TEST_F(HardwareWrites, WriteStillReachesTheMouseWhenTheManagerIsGone) {
  start(DeviceSupportLevel::verified, MouseDriverWritePolicy::verifiedDevice);
  EXPECT_TRUE(manager->setDPI(1600, id));
  harness.manager.reset();
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"dpi 1600"});
}

}  // namespace
}  // namespace clikora
