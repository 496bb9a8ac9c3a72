/*
 * Exercises SteelSeriesMouseDriver over a simulated interface, a simulated mouse of protocol
 * version 1 to 4, and a scheduler whose clock the tests advance. A driver must be confirmed by a
 * probe before it offers DPI or polling rate changes. After that it reads a settings report on set
 * intervals and backs off after failures, keeping cached values. DPI writes send a frame and a
 * save and, on version 2, are confirmed by reading the settings back. The tests also cover build
 * refusals, binding scores, factory installation, and use from several threads while a request
 * waits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "devices/mouse_device_driver_factory.hpp"
#include "drivers/steelseries/steelseries_mouse_driver.hpp"
#include "platform/sim/mice/sim_steelseries_mouse.hpp"
#include "steelseries_fixture.hpp"
#include "support/report_bytes.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Bytes = platform::hid::Bytes;
using Fields = MouseDriverMetricFields;

MouseDriverConfiguration configuration(std::int64_t version,
                                       std::optional<std::int64_t> step = 100) {
  // Offers polling rates 125, 500 and 1000 and DPI options 400, 800 and 1600, with the given
  // protocol version and DPI step.
  return MouseDriverConfiguration{
      {125, 500, 1000}, std::nullopt, version, {400, 800, 1600}, step, {}, false};
}

// A SteelSeries vendor interface with a mouse of one protocol version behind it.
class SteelSeriesDriverTest : public testing::SteelSeriesFixture {
 protected:
  std::shared_ptr<SteelSeriesMouseDriver> makeDriver(int version,
                                                     std::optional<std::int64_t> step = 100,
                                                     std::chrono::nanoseconds timeout = 5s) {
    // Each call replaces the simulated mouse, so only the newest driver's mouse answers.
    mouse = std::make_unique<sim::SimSteelSeriesMouse>(device, version);
    return SteelSeriesMouseDriver::make(device, configuration(version, step), timing(timeout));
  }
  MouseDriverMetrics read(SteelSeriesMouseDriver& driver, MouseDriverMetricFields fields) {
    return onMetricsQueue([&] { return driver.readMetrics(fields); });
  }
  void clearLog() {
    device->clearLogs();
    clearPauses();
  }

  std::shared_ptr<sim::SimHidDevice> device = connect(testing::steelSeriesInterface());
  std::unique_ptr<sim::SimSteelSeriesMouse> mouse;
};

TEST_F(SteelSeriesDriverTest, VersionTwoProbesOnceThenReadsSettings) {
  auto driver = makeDriver(2);
  ASSERT_TRUE(driver);
  // Before the first probe no DPI change or polling rate is offered.
  EXPECT_FALSE(driver->canChangeDPI());
  EXPECT_TRUE(driver->pollingRateOptions().empty());
  mouse->update([](auto& state) {
    // Stage values decode as (value + 1) × step: with step 100, 0x07 is 800 and 0x0F is 1600.
    // Active stage 1 is 0-based here, so the DPI reads as 1600.
    state.activeStage = 1;
    state.stageValues = {0x07, 0x0F};
  });

  const auto metrics = read(*driver, Fields::connection | Fields::dpi | Fields::capabilities);

  const Bytes probe = testing::reportWith(64, {{1, 0x90}});
  const Bytes settings = testing::reportWith(64, {{1, 0x92}});
  EXPECT_EQ(outputs(*device), (std::vector<Bytes>{probe, settings}));
  EXPECT_EQ(metrics, (MouseDriverMetrics{true, std::nullopt, 1600, std::nullopt, std::nullopt,
                                         std::vector<std::int64_t>{400, 800, 1600}, std::nullopt}));
  EXPECT_TRUE(driver->canChangeDPI());
  EXPECT_EQ(driver->pollingRateOptions(), (std::vector<std::int64_t>{125, 500, 1000}));

  // Never probed again; the settings come every 0.75 s while the DPI is shown.
  clearLog();
  // At 700 ms the cached DPI is returned without I/O; at 750 ms the settings are read again and
  // show the new stage (800).
  scheduler.advance(700ms);
  EXPECT_EQ(read(*driver, Fields::dpi).dpi, 1600);
  EXPECT_TRUE(device->sentReports().empty());
  scheduler.advance(50ms);
  mouse->update([](auto& state) { state.activeStage = 0; });
  EXPECT_EQ(read(*driver, Fields::dpi).dpi, 800);
  EXPECT_EQ(commands(*device), (std::vector<int>{0x92}));
}

TEST_F(SteelSeriesDriverTest, UnansweredOrWrongSizedProbeBacksOff) {
  auto driver = makeDriver(3, 50, 20ms);
  // A 64-byte answer is outside version 3's 2- or 3-byte reply range, so the probe counts as
  // failed.
  mouse->update([](auto& state) { state.probeReplySize = 64; });
  EXPECT_EQ(read(*driver, Fields::all), MouseDriverMetrics{});
  EXPECT_EQ(commands(*device), (std::vector<int>{0x10}));

  clearLog();
  // No new probe before 5 s have passed.
  scheduler.advance(4900ms);
  EXPECT_EQ(read(*driver, Fields::all), MouseDriverMetrics{});
  EXPECT_TRUE(device->sentReports().empty());

  mouse->update([](auto& state) { state.probeReplySize = 3; });
  scheduler.advance(100ms);
  EXPECT_EQ(read(*driver, Fields::connection).isConnected, true);
  // On version 3 a confirmed probe is followed by a settings request with command 0x16.
  EXPECT_EQ(commands(*device), (std::vector<int>{0x10, 0x16}));
}

TEST_F(SteelSeriesDriverTest, VersionThreeTakesTheDPIOnlyFromWrites) {
  auto driver = makeDriver(3, 50);
  read(*driver, Fields::connection);  // probe and settings
  clearLog();
  scheduler.advance(20s);
  // On version 3 the settings never give a DPI, so none is known until the driver writes one.
  EXPECT_EQ(read(*driver, Fields::dpi).dpi, std::nullopt);
  EXPECT_TRUE(device->sentReports().empty());

  ASSERT_TRUE(onMetricsQueue([&] { return driver->setDPI(800, {400, 800, 1600}); }));
  // With step 50, 800 is encoded as 800 / 50 − 1 = 15 in byte 4, followed by save command 0x09.
  const Bytes frame = testing::reportWith(64, {{1, 0x03}, {3, 0x01}, {4, 0x0F}, {6, 0x42}});
  const Bytes save = testing::reportWith(64, {{1, 0x09}});
  EXPECT_EQ(outputs(*device), (std::vector<Bytes>{frame, save}));
  EXPECT_EQ(read(*driver, Fields::dpi).dpi, 800);
}

TEST_F(SteelSeriesDriverTest, VersionOneIsConnectedOnceConfirmed) {
  device->setProperty("MaxOutputReportSize", std::int64_t{31});
  auto driver = makeDriver(1, std::nullopt);
  ASSERT_TRUE(driver);
  EXPECT_EQ(read(*driver, Fields::connection).isConnected, true);
  // A maximum output size of 31 makes the driver use 32-byte reports.
  EXPECT_EQ(outputs(*device), (std::vector<Bytes>{testing::reportWith(32, {{1, 0x10}})}));

  clearLog();
  mouse->setSilent(true);
  // Once confirmed, version 1 stays connected with no further I/O, even though the mouse is now
  // silent.
  EXPECT_EQ(read(*driver, Fields::connection | Fields::dpi),
            (MouseDriverMetrics{true, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt}));
  EXPECT_TRUE(device->sentReports().empty());

  // Without a step, the value counts down the option list.
  ASSERT_TRUE(onMetricsQueue([&] { return driver->setDPI(800, {400, 800, 1600}); }));
  // Without a step, the value is the option count minus the 0-based position: 800 is at position 1
  // of three, so the byte is 0x02.
  EXPECT_EQ(outputs(*device)[0], testing::reportWith(32, {{1, 0x03}, {2, 0x01}, {3, 0x02}}));
}

TEST_F(SteelSeriesDriverTest, VersionFourOffersNothingAndSendsNothing) {
  auto driver = makeDriver(4);
  ASSERT_TRUE(driver);
  EXPECT_EQ(read(*driver, Fields::all), MouseDriverMetrics{});
  EXPECT_FALSE(driver->canChangeDPI());
  EXPECT_FALSE(driver->canChangePollingRate());
  EXPECT_FALSE(driver->setDPI(800, {400, 800, 1600}));
  EXPECT_FALSE(driver->setPollingRate(1000));
  EXPECT_TRUE(device->sentReports().empty());
}

TEST_F(SteelSeriesDriverTest, NothingAskedThatTheDriverReadsMeansNoIO) {
  auto driver = makeDriver(2);
  // None of these fields is read by this driver, so it does no probe at all.
  EXPECT_EQ(read(*driver, Fields::battery | Fields::name | Fields::lighting), MouseDriverMetrics{});
  EXPECT_TRUE(device->sentReports().empty());
}

TEST_F(SteelSeriesDriverTest, VersionTwoDPIWriteIsConfirmedBySettings) {
  auto driver = makeDriver(2);
  read(*driver, Fields::connection);
  clearLog();

  ASSERT_TRUE(onMetricsQueue([&] { return driver->setDPI(1600, {400, 800, 1600}); }));
  const Bytes frame = testing::reportWith(64, {{1, 0x53}, {3, 0x01}, {4, 0x0F}, {7, 0x42}});
  const Bytes save = testing::reportWith(64, {{1, 0x59}});
  const Bytes settings = testing::reportWith(64, {{1, 0x92}});
  // After the frame and the save (0x59), a settings read (0x92) checks that the DPI took effect.
  EXPECT_EQ(outputs(*device), (std::vector<Bytes>{frame, save, settings}));
  EXPECT_EQ(pauses(), (std::vector<std::chrono::nanoseconds>{10ms, 20ms, 10ms, 10ms}));
  EXPECT_EQ(mouse->state().saves, 1);

  // A mouse that takes the frames but keeps its DPI fails the write.
  mouse->update([](auto& state) { state.ignoreDPIFrames = true; });
  EXPECT_FALSE(onMetricsQueue([&] { return driver->setDPI(400, {400, 800, 1600}); }));
  // The failed write leaves the cached DPI at the last confirmed value.
  EXPECT_EQ(read(*driver, Fields::dpi).dpi, 1600);
}

TEST_F(SteelSeriesDriverTest, VersionTwoDecodesWithTheStepItEncodesWith) {
  for (const std::int64_t step : {50, 100}) {
    SCOPED_TRACE(step);
    device->clearLogs();
    auto driver = makeDriver(2, step);
    read(*driver, Fields::connection);
    ASSERT_TRUE(onMetricsQueue([&] { return driver->setDPI(400, {400, 800, 1600}); }));
    // Encoding is value / step − 1: 400 becomes 7 with step 50 and 3 with step 100.
    EXPECT_EQ(mouse->state().stageValues[0], 400 / step - 1);
    scheduler.advance(1s);
    EXPECT_EQ(read(*driver, Fields::dpi).dpi, 400);

    mouse->update([](auto& state) { state.stageValues[0] = 15; });
    scheduler.advance(1s);
    // The same raw 15 decodes as 800 with step 50 and 1600 with step 100, so decoding uses the
    // configured step.
    EXPECT_EQ(read(*driver, Fields::dpi).dpi, 16 * step);
  }
}

TEST_F(SteelSeriesDriverTest, DPIChangesNeedAUsableEncoding) {
  struct Case {
    int version;
    std::optional<std::int64_t> step;
    bool canChange;
  };
  // Versions 2 and 3 need a positive step, while version 1 can change the DPI without one.
  const Case cases[] = {{2, std::nullopt, false}, {3, std::nullopt, false}, {2, 0, false},
                        {3, -50, false},          {1, std::nullopt, true},  {2, 50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.version << " step " << c.step.value_or(-1));
    auto driver = makeDriver(c.version, c.step);
    read(*driver, Fields::connection);
    clearLog();
    EXPECT_EQ(driver->canChangeDPI(), c.canChange);
    if (!c.canChange) {
      EXPECT_FALSE(onMetricsQueue([&] { return driver->setDPI(800, {400, 800, 1600}); }));
      EXPECT_TRUE(device->sentReports().empty());
    }
  }
}

TEST_F(SteelSeriesDriverTest, InputReportFloodWhileTheDriverIsReleased) {
  auto driver = makeDriver(2);
  read(*driver, Fields::connection);
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    // 4000 unsolicited 64-byte reports arrive from another thread while the driver is being
    // released.
    mouse->sendUnsolicited(Bytes(64, 0xAB), 4000);
    flooding = false;
  });
  for (int round = 0; round < 20; ++round) scheduler.runUntilIdle();
  const std::weak_ptr<SteelSeriesMouseDriver> released = driver;
  driver.reset();
  // Reports still being delivered must not keep the driver alive.
  EXPECT_TRUE(released.expired());
  while (flooding) scheduler.runUntilIdle();
  flood.join();
  scheduler.runUntilIdle();
  // The interface is closed once the flood has drained.
  EXPECT_FALSE(device->isOpen());
}

TEST_F(SteelSeriesDriverTest, DPIWritesRefusedWithoutIO) {
  auto driver = makeDriver(2);
  // Refused because the protocol is not confirmed yet.
  EXPECT_FALSE(driver->setDPI(800, {400, 800, 1600}));  // protocol not confirmed yet
  read(*driver, Fields::connection);
  clearLog();
  EXPECT_FALSE(driver->setDPI(1200, {400, 800, 1200}));  // not a supported option
  EXPECT_FALSE(driver->setDPI(800, {400, 1600}));        // not among the caller's options

  device->clearLogs();
  auto big = SteelSeriesMouseDriver::make(
      device, MouseDriverConfiguration{{}, std::nullopt, 2, {30000}, 100, {}, false}, timing());
  read(*big, Fields::connection);
  clearLog();
  // 30000 / 100 − 1 = 299 exceeds a byte, so the write is refused before any I/O.
  EXPECT_FALSE(big->setDPI(30000, {30000}));  // 299 does not fit a byte
  EXPECT_TRUE(device->sentReports().empty());
}

TEST_F(SteelSeriesDriverTest, PollingRateWrite) {
  auto driver = makeDriver(2);
  EXPECT_FALSE(driver->setPollingRate(500));  // no options before the probe
  read(*driver, Fields::connection);
  clearLog();
  EXPECT_FALSE(driver->setPollingRate(250));  // not offered
  EXPECT_TRUE(device->sentReports().empty());

  ASSERT_TRUE(onMetricsQueue([&] { return driver->setPollingRate(500); }));
  // A rate write sends command 0x54, then save 0x59; 500 Hz is sent as 0x02.
  EXPECT_EQ(commands(*device), (std::vector<int>{0x54, 0x59}));
  EXPECT_EQ(mouse->state().rateByte, 0x02);
  EXPECT_EQ(read(*driver, Fields::pollingRate).pollingRateHz, 500);

  device->fail(sim::SimHidOperation::setReport, platform::hid::Status::ioError, 1);
  EXPECT_FALSE(onMetricsQueue([&] { return driver->setPollingRate(1000); }));
  // A failed send keeps the cached rate at the last value written.
  EXPECT_EQ(read(*driver, Fields::pollingRate).pollingRateHz, 500);
}

TEST_F(SteelSeriesDriverTest, FailedSettingsReadsBackOffAndKeepTheCache) {
  // Long enough for the first, answered read on a busy machine; every wait on the
  // silent mouse costs it in full.
  auto driver = makeDriver(2, 100, 250ms);
  EXPECT_EQ(read(*driver, Fields::connection | Fields::dpi).dpi, 800);
  mouse->setSilent(true);
  std::vector<double> attempts;
  // Reads every 250 ms for 40 s of scheduler time.
  for (int step = 0; step < 4 * 40; ++step) {
    scheduler.advance(250ms);
    const auto before = device->sentReports().size();
    const auto metrics = read(*driver, Fields::connection | Fields::dpi);
    EXPECT_EQ(metrics.dpi, 800);
    EXPECT_EQ(metrics.isConnected, std::nullopt);
    if (device->sentReports().size() != before) attempts.push_back(scheduler.uptimeSeconds());
  }
  // After the failure at 0.75 s, the retries come 5, 10 and 20 s apart, while the cached DPI of
  // 800 is still returned.
  EXPECT_EQ(attempts, (std::vector<double>{0.75, 5.75, 15.75, 35.75}));
}

TEST_F(SteelSeriesDriverTest, ConnectionAloneReadsSettingsEveryTenSeconds) {
  auto driver = makeDriver(2);
  EXPECT_EQ(read(*driver, Fields::connection).isConnected, true);
  clearLog();
  scheduler.advance(9s);
  // Asked alone, connection is re-read every 10 s, and between reads it is reported as unknown.
  EXPECT_EQ(read(*driver, Fields::connection).isConnected, std::nullopt);
  EXPECT_TRUE(device->sentReports().empty());
  scheduler.advance(1s);
  EXPECT_EQ(read(*driver, Fields::connection).isConnected, true);
  EXPECT_EQ(commands(*device), (std::vector<int>{0x92}));
}

TEST_F(SteelSeriesDriverTest, VanishedMouseReadsNothingAndAcceptsNothing) {
  auto driver = makeDriver(2, 100, 20ms);
  read(*driver, Fields::connection);
  registry.disconnect(device);
  scheduler.advance(20s);
  EXPECT_EQ(read(*driver, Fields::connection | Fields::dpi).isConnected, std::nullopt);
  EXPECT_FALSE(onMetricsQueue([&] { return driver->setDPI(800, {400, 800, 1600}); }));
  EXPECT_FALSE(onMetricsQueue([&] { return driver->setPollingRate(500); }));
}

TEST_F(SteelSeriesDriverTest, BuildRequirements) {
  struct Case {
    const char* name;
    std::function<void(sim::SimHidDevice&)> prepare;
    std::optional<std::int64_t> version;
    bool built;
  };
  // Only versions 1 to 4 are built. A LocationID is needed, and the maximum output size may be at
  // most one byte under the report size (63 for 64, 31 for 32).
  const Case cases[] = {
      {"version 2", [](auto&) {}, 2, true},
      {"version 4", [](auto&) {}, 4, true},
      {"no version", [](auto&) {}, std::nullopt, false},
      {"version 0", [](auto&) {}, 0, false},
      {"version 5", [](auto&) {}, 5, false},
      {"no location", [](auto& d) { d.removeProperty("LocationID"); }, 2, false},
      {"output 63 for 64", [](auto& d) { d.setProperty("MaxOutputReportSize", std::int64_t{63}); },
       2, true},
      {"output 62 for 64", [](auto& d) { d.setProperty("MaxOutputReportSize", std::int64_t{62}); },
       2, false},
      {"output 31 for 32", [](auto& d) { d.setProperty("MaxOutputReportSize", std::int64_t{31}); },
       1, true},
      {"output 30 for 32", [](auto& d) { d.setProperty("MaxOutputReportSize", std::int64_t{30}); },
       1, false},
      {"no output size", [](auto& d) { d.removeProperty("MaxOutputReportSize"); }, 1, false},
      {"cannot open",
       [](auto& d) { d.fail(sim::SimHidOperation::open, platform::hid::Status::notPermitted, 1); },
       2, false},
  };
  for (const auto& c : cases) {
    auto hid = connect(testing::steelSeriesInterface());
    c.prepare(*hid);
    auto config = configuration(2);
    config.protocolVersion = c.version;
    auto driver = SteelSeriesMouseDriver::make(hid, config, timing());
    EXPECT_EQ(driver != nullptr, c.built) << c.name;
    // A built driver holds the interface open once, and releasing it closes the interface.
    EXPECT_EQ(hid->openCount(), c.built ? 1 : 0) << c.name;
    driver.reset();
    EXPECT_EQ(hid->openCount(), 0) << c.name;
  }
}

TEST_F(SteelSeriesDriverTest, BindingScores) {
  auto vendorPage = makeDriver(2);
  device->setProperty("PrimaryUsagePage", std::int64_t{0x0001});
  auto genericPage = SteelSeriesMouseDriver::make(device, configuration(2), timing());
  auto mouseDevice = connect({});
  const MouseDeviceTarget sameMouse{mouseDevice, "id",    0x1038,
                                    0x1836,      "Mouse", testing::steelSeriesLocation};
  // Same vendor, product and location score 110 when the driver sits on the vendor usage page and
  // 90 on the generic page 0x0001; a target that is the driver's own device scores 100.
  EXPECT_EQ(vendorPage->bindingScore(sameMouse), 110);
  EXPECT_EQ(genericPage->bindingScore(sameMouse), 90);
  const MouseDeviceTarget own{device, "id", std::nullopt, std::nullopt, "Mouse", std::nullopt};
  EXPECT_EQ(genericPage->bindingScore(own), 100);
  auto other = sameMouse;
  other.vendorID = 0x1532;
  EXPECT_EQ(vendorPage->bindingScore(other), 0);
  other = sameMouse;
  other.productID = std::nullopt;
  // A different vendor ID or a missing product ID scores 0.
  EXPECT_EQ(vendorPage->bindingScore(other), 0);
  EXPECT_EQ(vendorPage->makeSession(sameMouse), vendorPage);
  EXPECT_EQ(vendorPage->sessionKey(),
            "steelseries|" + std::to_string(testing::steelSeriesLocation));
  EXPECT_EQ(vendorPage->writePolicy(), MouseDriverWritePolicy::runtimeCapabilities);
  EXPECT_TRUE(vendorPage->reportsConnectionState());
}

TEST_F(SteelSeriesDriverTest, CapabilitiesMayBeReadWhileARequestWaits) {
  auto driver = makeDriver(2);
  std::atomic<bool> done{false};
  // Reads and DPI writes run on one thread while the main thread keeps querying capabilities, so
  // those queries must not block on a waiting request.
  std::thread metricsQueue([&] {
    for (int i = 0; i < 20; ++i) {
      driver->readMetrics(Fields::all);
      driver->setDPI(800, {400, 800, 1600});
    }
    done = true;
  });
  while (!done) {
    // The main thread drives the scheduler so the other thread's requests can complete.
    scheduler.runUntilIdle();
    (void)driver->canChangeDPI();
    (void)driver->pollingRateOptions();
    std::this_thread::yield();
  }
  metricsQueue.join();
  EXPECT_TRUE(driver->canChangeDPI());
}

TEST_F(SteelSeriesDriverTest, InstallsInTheDriverFactory) {
  using Factory = MouseDeviceDriverFactory;
  auto constructors = Factory::standInConstructors();
  constructors.steelSeries = [](const platform::hid::DeviceRef& hid,
                                const MouseDriverConfiguration& config) -> Factory::DriverPointer {
    return SteelSeriesMouseDriver::make(hid, config);
  };
  // The previous constructors are restored right after use so other tests see the standard
  // factory.
  auto previous = Factory::setConstructors(constructors);
  const auto built = Factory::make("steelseries", device, configuration(3));
  // Without a configuration there is no protocol version, so no driver is built.
  const auto refused = Factory::make("steelseries", device);  // no protocol version
  Factory::setConstructors(std::move(previous));

  auto steelSeries = std::dynamic_pointer_cast<SteelSeriesMouseDriver>(built);
  ASSERT_TRUE(steelSeries);
  EXPECT_EQ(steelSeries->protocolVersion(), 3);
  EXPECT_EQ(refused, nullptr);
}

}  // namespace
}  // namespace clikora
