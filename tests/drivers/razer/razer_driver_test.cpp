/*
 * Tests the Razer USB mouse driver against a simulated HID vendor interface and a simulated mouse,
 * on a virtual clock. The fixture gives the driver a Timing whose clock reads the scheduler and
 * whose pause logs each wait. Unless pausesTakeTime is false, the pause also advances the clock,
 * so tests can assert both the exact waits before each reply and the pacing that depends on
 * elapsed time. Each exchange sends one 90-byte feature report and reads one back; sentCommands
 * and the request() helper decode and rebuild these reports. Cases cover read order and caching,
 * bad replies, back-off, stage and polling-rate writes, construction, binding and factory
 * installation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "devices/mouse_device_driver_factory.hpp"
#include "drivers/razer/razer_mouse_driver.hpp"
#include "platform/sim/mice/sim_razer_mouse.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Bytes = platform::hid::Bytes;
using Fields = MouseDriverMetricFields;
using platform::hid::ReportType;
using platform::hid::Status;

// The interface's LocationID; binding scores and the session key are checked against it.
constexpr std::int64_t location = 0x14200000;

// Properties of a 90-byte vendor interface. The driver is built only while MaxFeatureReportSize is
// the integer 90 and a LocationID is present (see BuildsOnlyForALocatedNinetyByteInterface).
platform::hid::PropertyMap vendorInterface() {
  return {{"Transport", std::string("USB")},          {"VendorID", std::int64_t{0x1532}},
          {"ProductID", std::int64_t{0x0084}},        {"LocationID", location},
          {"MaxFeatureReportSize", std::int64_t{90}}, {"PrimaryUsagePage", std::int64_t{0x0001}}};
}

// A Razer vendor interface, open as the device manager holds it, with a mouse
// behind it, and a driver on virtual time. Pauses are recorded and, unless
// `pausesTakeTime` is false, move the clock as real sleeps would.
class RazerDriverTest : public ::testing::Test {
 protected:
  // Defaults are the rates {125, 500, 1000} and transaction id 0x1F; the other configuration
  // fields keep their defaults.
  std::shared_ptr<RazerMouseDriver> makeDriver(std::vector<std::int64_t> rates = {125, 500, 1000},
                                               std::uint8_t transactionID = 0x1F) {
    MouseDriverConfiguration configuration;
    configuration.pollingRateOptions = std::move(rates);
    configuration.transactionID = transactionID;
    return makeModelDriver(configuration);
  }
  std::shared_ptr<RazerMouseDriver> makeModelDriver(const MouseDriverConfiguration& configuration) {
    // Every driver made here shares this fixture's clock and pause log, so a test that makes
    // several drivers calls clear() between them.
    RazerMouseDriver::Timing timing{[this] { return scheduler.uptime(); },
                                    [this](std::chrono::nanoseconds duration) {
                                      pauses.push_back(duration);
                                      if (pausesTakeTime) scheduler.advance(duration);
                                    }};
    return RazerMouseDriver::make(device, configuration, std::move(timing));
  }

  // (class, id) of every feature report sent since the last clear.
  std::vector<std::pair<int, int>> sentCommands() const {
    std::vector<std::pair<int, int>> commands;
    // Bytes 6 and 7 of a request hold the command class and command id.
    for (const auto& report : device->sentReports())
      commands.emplace_back(report.bytes[6], report.bytes[7]);
    return commands;
  }
  // Empties the device's report logs and the pause log, but not the driver's caches, so a test
  // sees only the traffic that comes next.
  void clear() {
    device->clearLogs();
    pauses.clear();
  }
  // Replaces the mouse's stages; each stage id is its 0-based position, and both values of a stage
  // are equal.
  void useStages(std::uint8_t active, std::vector<std::uint16_t> xs) {
    mouse.update([&](auto& state) {
      state.activeStage = active;
      state.stages.clear();
      for (std::size_t k = 0; k < xs.size(); ++k)
        state.stages.push_back({static_cast<std::uint8_t>(k), xs[k], xs[k]});
    });
  }

  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};
  std::shared_ptr<sim::SimHidDevice> device = [this] {
    auto hid = registry.connect({vendorInterface(), {}, {}, {}});
    hid->open();
    return hid;
  }();
  sim::SimRazerMouse mouse{device};
  std::vector<std::chrono::nanoseconds> pauses;
  bool pausesTakeTime = true;
};

const std::pair<int, int> battery{0x07, 0x80};
const std::pair<int, int> dpiRead{0x04, 0x85};
const std::pair<int, int> rateRead{0x00, 0x85};
const std::pair<int, int> stagesRead{0x04, 0x86};

TEST_F(RazerDriverTest, FirstFullReadSendsTheFourReadsInOrder) {
  mouse.update([](auto& state) {
    state.batteryRaw = 0x80;
    state.dpi = 1600;
    state.pollingCode = 0x02;
  });
  useStages(2, {800, 1600, 3200});
  auto driver = makeDriver();
  ASSERT_TRUE(driver);
  // The DPI cannot be changed before the stage table has been read.
  EXPECT_FALSE(driver->canChangeDPI());

  const MouseDriverMetrics metrics = driver->readMetrics();

  EXPECT_EQ(sentCommands(), (std::vector{battery, dpiRead, rateRead, stagesRead}));
  // Only bytes 1, 5, 6 and 7 are non-zero, so the XOR checksum at byte 88 reduces to 0x07 ^ 0x04 ^
  // 0x85.
  Bytes expectedDPIRequest(90, 0x00);
  expectedDPIRequest[1] = 0x1F;
  expectedDPIRequest[5] = 0x07;
  expectedDPIRequest[6] = 0x04;
  expectedDPIRequest[7] = 0x85;
  expectedDPIRequest[88] = 0x07 ^ 0x04 ^ 0x85;
  const auto sent = device->sentReports();
  EXPECT_EQ(sent[1],
            (sim::SentReport{ReportType::feature, 0, expectedDPIRequest, Status::success}));
  // Every reply read asks for a 90-byte feature report.
  for (const auto& request : device->reportRequests())
    EXPECT_EQ(request, (sim::ReportRequest{ReportType::feature, 0, 90, Status::success}));
  // Each of the four requests waits the default 31 ms before its reply is read.
  EXPECT_EQ(pauses, std::vector<std::chrono::nanoseconds>(4, 31ms));

  // Raw battery 0x80 is reported as 50 and polling code 0x02 as 500 Hz. The connection is reported
  // because requests were answered.
  EXPECT_EQ(metrics,
            (MouseDriverMetrics{true, 50, 1600, 500, std::nullopt,
                                std::vector<std::int64_t>{800, 1600, 3200}, std::nullopt}));
  EXPECT_TRUE(driver->canChangeDPI());

  // At once again: everything comes from the caches and nothing is sent.
  clear();
  const MouseDriverMetrics cached = driver->readMetrics();
  EXPECT_TRUE(device->sentReports().empty());
  // With nothing sent, the connection field stays empty while every other value comes from the
  // caches.
  EXPECT_EQ(cached, (MouseDriverMetrics{std::nullopt, 50, 1600, 500, std::nullopt,
                                        std::vector<std::int64_t>{800, 1600, 3200}, std::nullopt}));
}

// A 90-byte request as the mouse expects it: transaction id, data size, command
// class and id, arguments, and the XOR of bytes 2 to 87 at byte 88.
Bytes request(std::uint8_t transactionID, std::uint8_t size, std::uint8_t commandClass,
              std::uint8_t commandID, std::vector<std::uint8_t> arguments = {}) {
  Bytes bytes(90, 0x00);
  bytes[1] = transactionID;
  bytes[5] = size;
  bytes[6] = commandClass;
  bytes[7] = commandID;
  std::copy(arguments.begin(), arguments.end(), bytes.begin() + 8);
  // Byte 88 starts at zero, so XOR-ing bytes 2 to 87 into it leaves their combined XOR.
  for (std::size_t i = 2; i < 88; ++i) bytes[88] ^= bytes[i];
  return bytes;
}

TEST_F(RazerDriverTest, WaitsForEachReplyAsLongAsTheModelNeeds) {
  useStages(1, {800});
  struct Case {
    const char* model;
    std::optional<std::chrono::milliseconds> replyDelay;
    std::chrono::milliseconds expected;
  };
  // The pause before each reply is 31 ms unless the model names its own replyDelay. A rejected
  // reply adds a 10 ms pause before the request goes out again.
  const Case cases[] = {
      {"no wait named (most models)", std::nullopt, 31ms},
      {"Viper Ultimate, DeathAdder V2 Pro", 60ms, 60ms},
  };
  for (const auto& model : cases) {
    SCOPED_TRACE(model.model);
    clear();
    MouseDriverConfiguration configuration{{125, 500, 1000}, 0xFF, {}, {}, {}, {}, false};
    configuration.replyDelay = model.replyDelay;
    auto driver = makeModelDriver(configuration);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->readMetrics().dpi, 800);
    EXPECT_EQ(pauses, std::vector<std::chrono::nanoseconds>(4, model.expected));

    // A rejected reply waits as long again after the request is sent once more.
    clear();
    // One second later the DPI read is due again, so it is sent.
    scheduler.advance(1s);
    mouse.tamperNext({[](Bytes& r) { r[0] = 0x03; }});
    EXPECT_EQ(driver->readMetrics(Fields::dpi).dpi, 800);
    EXPECT_EQ(pauses,
              (std::vector<std::chrono::nanoseconds>{model.expected, 10ms, model.expected}));
  }
}

TEST_F(RazerDriverTest, NeverAsksAWiredOnlyMouseForABattery) {
  // A wired mouse answers the battery command with 0, which would read as empty.
  mouse.update([](auto& state) {
    state.batteryRaw = 0x00;
    state.dpi = 1600;
    state.pollingCode = 0x01;
  });
  useStages(1, {800, 1600});
  MouseDriverConfiguration configuration{{125, 500, 1000}, 0x3F, {}, {}, {}, {}, false};
  configuration.wiredOnly = true;
  auto driver = makeModelDriver(configuration);

  const auto metrics = driver->readMetrics();

  std::vector<Bytes> sent;
  for (const auto& report : device->sentReports()) sent.push_back(report.bytes);
  // Only the DPI, polling-rate and stage reads go out, each with its own data size and arguments;
  // the battery command is left out.
  EXPECT_EQ(sent, (std::vector<Bytes>{request(0x3F, 0x07, 0x04, 0x85, {0x00}),
                                      request(0x3F, 0x01, 0x00, 0x85),
                                      request(0x3F, 0x26, 0x04, 0x86, {0x01})}));
  EXPECT_EQ(metrics.batteryPercent, std::nullopt);
  EXPECT_EQ(metrics.dpi, 1600);
  EXPECT_EQ(metrics.pollingRateHz, 1000);
  EXPECT_EQ(metrics.isConnected, true);

  // Nor later, when a battery read would be due again; asked for the battery
  // alone, it sends nothing and answers none.
  clear();
  scheduler.advance(61s);
  EXPECT_EQ(driver->readMetrics(Fields::battery), MouseDriverMetrics{});
  EXPECT_TRUE(device->sentReports().empty());
  // A full read now also sends no battery command (id 0x80).
  driver->readMetrics();
  for (const auto& report : device->sentReports()) EXPECT_NE(report.bytes[7], 0x80);
}

TEST_F(RazerDriverTest, EachBadReplyCostsOneAttempt) {
  mouse.update([](auto& state) { state.dpi = 1600; });
  auto driver = makeDriver();
  using Tamper = std::function<void(Bytes&)>;
  // Each tamper spoils one reply: a status that is neither 0x01 nor 0x02, a broken checksum, a
  // different command id, another transaction id, or a reply one byte short. Each costs exactly
  // one extra attempt, and the second attempt still gives 1600.
  const std::pair<const char*, Tamper> cases[] = {
      {"status 0x00", [](Bytes& r) { r[0] = 0x00; }},
      {"status 0x03", [](Bytes& r) { r[0] = 0x03; }},
      {"checksum bit", [](Bytes& r) { r[88] ^= 0x01; }},
      {"other command",
       [](Bytes& r) {
         r[7] = 0x86;
         // The checksum is XOR-ed by the same change, so only the command id is wrong.
         r[88] ^= 0x85 ^ 0x86;
       }},
      {"other transaction", [](Bytes& r) { r[1] = 0x3F; }},
      {"short reply", [](Bytes& r) { r.pop_back(); }},
  };
  for (const auto& [name, tamper] : cases) {
    clear();
    scheduler.advance(1s);
    mouse.tamperNext({tamper});
    EXPECT_EQ(driver->readMetrics(Fields::dpi).dpi, 1600) << name;
    EXPECT_EQ(device->sentReports().size(), 2U) << name;
    EXPECT_EQ(pauses, (std::vector<std::chrono::nanoseconds>{31ms, 10ms, 31ms})) << name;
  }
  // Status 0x01 is as good as 0x02.
  clear();
  scheduler.advance(1s);
  mouse.tamperNext({[](Bytes& r) { r[0] = 0x01; }});
  EXPECT_EQ(driver->readMetrics(Fields::dpi).dpi, 1600);
  EXPECT_EQ(device->sentReports().size(), 1U);
}

TEST_F(RazerDriverTest, FiveRejectedRepliesGiveNothing) {
  auto driver = makeDriver();
  // Every reply to a 0x85 command is rejected. That means five attempts, each a 31 ms wait and a
  // 10 ms pause (including after the last), and then nothing at all, not even a connection state.
  mouse.answerWithStatus(0x85, 0x03);
  const auto metrics = driver->readMetrics(Fields::dpi | Fields::connection);
  EXPECT_EQ(device->sentReports().size(), 5U);
  EXPECT_EQ(device->reportRequests().size(), 5U);
  std::vector<std::chrono::nanoseconds> expected;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {31ms, 10ms});
  EXPECT_EQ(pauses, expected);
  EXPECT_EQ(metrics, MouseDriverMetrics{});
}

TEST_F(RazerDriverTest, RefusedSendEndsTheExchangeAtOnce) {
  auto driver = makeDriver();
  // A send the device refuses ends the exchange at once: no reply is read, there is no pause and
  // no retry.
  device->fail(sim::SimHidOperation::setReport, Status::ioError, 1);
  const auto metrics = driver->readMetrics(Fields::dpi);
  EXPECT_EQ(device->sentReports().size(), 1U);
  EXPECT_TRUE(device->reportRequests().empty());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(metrics.dpi, std::nullopt);
}

TEST_F(RazerDriverTest, VanishedMouseAnswersNothingWithoutWaiting) {
  useStages(1, {800});
  auto driver = makeDriver();
  // Once the mouse is disconnected, each of the four reads makes one send that fails and stops,
  // and both writes are refused.
  registry.disconnect(device);
  EXPECT_EQ(driver->readMetrics(), MouseDriverMetrics{});
  EXPECT_EQ(device->sentReports().size(), 4U);  // one refused send per read
  EXPECT_TRUE(device->reportRequests().empty());
  EXPECT_TRUE(pauses.empty());
  EXPECT_FALSE(driver->setDPI(800, {800}));
  EXPECT_FALSE(driver->setPollingRate(500));
}

TEST_F(RazerDriverTest, ConnectionProbeIsADPIReadThatDecodesNothing) {
  mouse.update([](auto& state) { state.dpi = 800; });
  auto driver = makeDriver();
  ASSERT_EQ(driver->readMetrics(Fields::dpi | Fields::connection).dpi, 800);
  mouse.update([](auto& state) { state.dpi = 1600; });

  // Within 10 s of the last read nothing is due, so nothing is sent.
  scheduler.advance(3s);
  clear();
  EXPECT_EQ(driver->readMetrics(Fields::connection), MouseDriverMetrics{});
  EXPECT_TRUE(device->sentReports().empty());

  // At exactly 10 s since the last read, the probe goes out as a single DPI read and reports the
  // mouse as connected.
  scheduler.advance(7s);
  const auto probed = driver->readMetrics(Fields::connection);
  EXPECT_EQ(probed.isConnected, true);
  EXPECT_EQ(sentCommands(), (std::vector{dpiRead}));

  // The probe's reply did not replace the cached DPI.
  mouse.setSilent(true);
  // With the mouse silent, no new DPI read can succeed, so this 800 comes from the cache, not the
  // 1600 the probe's reply carried.
  EXPECT_EQ(driver->readMetrics(Fields::dpi).dpi, 800);
}

// A battery read is a recent exchange too, so 3 s later the connection needs no probe and reports
// no state.
TEST_F(RazerDriverTest, ConnectionSoonAfterABatteryReadSendsNothing) {
  auto driver = makeDriver();
  ASSERT_EQ(driver->readMetrics(Fields::battery).batteryPercent, 100);
  scheduler.advance(3s);
  clear();
  EXPECT_EQ(driver->readMetrics(Fields::connection).isConnected, std::nullopt);
  EXPECT_TRUE(device->sentReports().empty());
}

TEST_F(RazerDriverTest, FailedReadsBackOffThenReturnToTheirPace) {
  // Pauses do not move the clock here, so attempt times are exact multiples of the 250 ms polling
  // steps.
  pausesTakeTime = false;
  auto driver = makeDriver();
  mouse.answerWithStatus(0x85, 0x03);
  std::vector<double> attempts;
  // Polls every 0.25 s for the given span and logs the uptime of each poll that actually sent
  // something.
  auto run = [&](double seconds) {
    for (double elapsed = 0; elapsed < seconds; elapsed += 0.25) {
      const auto before = device->sentReports().size();
      driver->readMetrics(Fields::dpi);
      if (device->sentReports().size() != before) attempts.push_back(scheduler.uptimeSeconds());
      scheduler.advance(250ms);
    }
  };
  run(196);
  // 0, then 5, 10, 20, 40, 60, 60 s later.
  EXPECT_EQ(attempts, (std::vector<double>{0, 5, 15, 35, 75, 135, 195}));

  attempts.clear();
  // From here on, replies to 0x85 carry the success status 0x02.
  mouse.answerWithStatus(0x85, 0x02, 0);
  run(62);
  ASSERT_GE(attempts.size(), 3U);
  // The next attempt comes one 60 s wait after 195 s, at 255 s. After that success, DPI reads
  // return to being 0.75 s apart.
  EXPECT_DOUBLE_EQ(attempts[0], 255);
  EXPECT_DOUBLE_EQ(attempts[1] - attempts[0], 0.75);
  EXPECT_DOUBLE_EQ(attempts[2] - attempts[1], 0.75);
}

TEST_F(RazerDriverTest, StageTableSuppliesTheDPIWhenTheDPIReadFails) {
  useStages(2, {800, 1600});
  mouse.answerWithStatus(0x85, 0x03);
  auto driver = makeDriver();
  // The DPI read is rejected, so the active stage's 1600 from the stage table stands in for it.
  const auto metrics = driver->readMetrics(Fields::dpi | Fields::capabilities);
  EXPECT_EQ(metrics.dpi, 1600);
  EXPECT_EQ(metrics.dpiOptions, (std::vector<std::int64_t>{800, 1600}));
}

TEST_F(RazerDriverTest, EmptyStageTableIsAFailureRetriedAfterFiveSeconds) {
  pausesTakeTime = false;
  // Stages of value 0 leave the table unresolved: no options and no DPI change. The stage read is
  // retried after 5 s, and not before, as the silence at 4.9 s shows.
  useStages(1, {0, 0, 0});
  auto driver = makeDriver();
  EXPECT_EQ(driver->readMetrics(Fields::capabilities).dpiOptions, std::nullopt);
  EXPECT_FALSE(driver->canChangeDPI());
  EXPECT_EQ(sentCommands(), (std::vector{stagesRead}));

  clear();
  scheduler.advance(4900ms);
  driver->readMetrics(Fields::capabilities);
  EXPECT_TRUE(device->sentReports().empty());
  // The table changes before the 5 s mark, so the retry reads the new 400 and 800.
  useStages(1, {400, 800});
  scheduler.advance(100ms);
  EXPECT_EQ(driver->readMetrics(Fields::capabilities).dpiOptions,
            (std::vector<std::int64_t>{400, 800}));
  // Once resolved, the table is not read again.
  clear();
  scheduler.advance(60s);
  driver->readMetrics(Fields::capabilities);
  EXPECT_TRUE(device->sentReports().empty());
}

TEST_F(RazerDriverTest, StageTablesBeyondFiveStagesAreRefusedUnsent) {
  auto driver = makeDriver();
  // A successful write caches three stages first. Tables of 6 or 12 stages are then refused before
  // anything is sent, and the mouse keeps its three stages.
  ASSERT_TRUE(driver->setDPI(1600, {800, 1600, 3200}));
  clear();
  for (const std::size_t count : {6U, 12U}) {
    std::vector<std::int64_t> options;
    for (std::size_t k = 1; k <= count; ++k) options.push_back(static_cast<std::int64_t>(k) * 400);
    EXPECT_FALSE(driver->setDPI(400, options)) << count << " stages";
  }
  EXPECT_TRUE(device->sentReports().empty());
  EXPECT_EQ(mouse.state().stages.size(), 3U);
  EXPECT_EQ(driver->readMetrics(Fields::dpi | Fields::capabilities).dpiOptions,
            (std::vector<std::int64_t>{800, 1600, 3200}))
      << "the cache still matches the mouse";
}

TEST_F(RazerDriverTest, SetDPIWritesTheWholeStageTable) {
  auto driver = makeDriver();
  // 1200 is not among the options, so nothing is sent.
  EXPECT_FALSE(driver->setDPI(1200, {800, 1600, 3200}));
  EXPECT_TRUE(device->sentReports().empty());

  ASSERT_TRUE(driver->setDPI(1600, {800, 1600, 3200}));
  Bytes expected(90, 0x00);
  // No table has been read, so the entries come from the caller's options, with ids 0, 1 and 2.
  // The report carries transaction id 0x1F, size 0x26 (38) and command 0x04 0x06. After three more
  // bytes come 7-byte entries with each value twice, high byte first: 0x03 0x20 is 800 and 0x0C
  // 0x80 is 3200.
  const Bytes head{0x00, 0x1F, 0x00, 0x00, 0x00, 0x26, 0x04, 0x06, 0x01, 0x02, 0x03,
                   0x00, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00, 0x01, 0x06, 0x40, 0x06,
                   0x40, 0x00, 0x00, 0x02, 0x0C, 0x80, 0x0C, 0x80, 0x00, 0x00};
  std::copy(head.begin(), head.end(), expected.begin());
  // The simulated mouse's own checksum fills byte 88, so only the head needs spelling out.
  expected[88] = sim::SimRazerMouse::checksum(expected);
  ASSERT_EQ(device->sentReports().size(), 1U);
  EXPECT_EQ(device->sentReports()[0].bytes, expected);
  EXPECT_EQ(mouse.state().dpi, 1600);

  // The accepted write makes the DPI changeable and fills the caches, so the next read sends
  // nothing.
  EXPECT_TRUE(driver->canChangeDPI());
  clear();
  const auto metrics = driver->readMetrics(Fields::dpi | Fields::capabilities);
  EXPECT_TRUE(device->sentReports().empty());
  EXPECT_EQ(metrics.dpi, 1600);
  EXPECT_EQ(metrics.dpiOptions, (std::vector<std::int64_t>{800, 1600, 3200}));
}

TEST_F(RazerDriverTest, UnansweredDPIWriteChangesNothing) {
  auto driver = makeDriver();
  // Silence costs the full five attempts, and the failed write leaves the DPI unchangeable.
  mouse.setSilent(true);
  EXPECT_FALSE(driver->setDPI(800, {800, 1600}));
  EXPECT_EQ(device->sentReports().size(), 5U);
  EXPECT_FALSE(driver->canChangeDPI());
  // 70000 is above 65535, the most that two bytes can hold.
  EXPECT_FALSE(driver->setDPI(800, {800, 70000}));  // cannot be carried: nothing more sent
  EXPECT_EQ(device->sentReports().size(), 5U);
}

TEST_F(RazerDriverTest, SetPollingRate) {
  auto driver = makeDriver();
  EXPECT_TRUE(driver->canChangePollingRate());
  // 250 Hz is not among the configured rates, so it is refused unsent.
  EXPECT_FALSE(driver->setPollingRate(250));
  EXPECT_TRUE(device->sentReports().empty());

  ASSERT_TRUE(driver->setPollingRate(500));
  const auto sent = device->sentReports();
  ASSERT_EQ(sent.size(), 1U);
  // Bytes 5 to 8 are size 1, command 0x00 0x05, and code 0x02 for 500 Hz.
  EXPECT_EQ(std::vector<std::uint8_t>(sent[0].bytes.begin() + 5, sent[0].bytes.begin() + 9),
            (std::vector<std::uint8_t>{0x01, 0x00, 0x05, 0x02}));
  EXPECT_EQ(mouse.state().pollingCode, 0x02);
  clear();
  EXPECT_EQ(driver->readMetrics(Fields::pollingRate).pollingRateHz, 500);
  EXPECT_TRUE(device->sentReports().empty());

  mouse.setSilent(true);
  EXPECT_FALSE(driver->setPollingRate(1000));
  // With no configured rates, the polling rate cannot be changed.
  EXPECT_FALSE(makeDriver({})->canChangePollingRate());
}

TEST_F(RazerDriverTest, BuildsOnlyForALocatedNinetyByteInterface) {
  EXPECT_TRUE(makeDriver());
  EXPECT_EQ(makeDriver({}, 0x3F)->transactionID(), 0x3F);
  // A MaxFeatureReportSize of 64, a missing one, or the string "90" each blocks the build, as does
  // a missing LocationID.
  device->setProperty("MaxFeatureReportSize", std::int64_t{64});
  EXPECT_FALSE(makeDriver());
  device->removeProperty("MaxFeatureReportSize");
  EXPECT_FALSE(makeDriver());
  device->setProperty("MaxFeatureReportSize", std::string("90"));
  EXPECT_FALSE(makeDriver());
  device->setProperty("MaxFeatureReportSize", std::int64_t{90});
  device->removeProperty("LocationID");
  EXPECT_FALSE(makeDriver());
}

TEST_F(RazerDriverTest, BindingScores) {
  auto driver = makeDriver();
  auto mouseDevice = registry.connect({});
  struct Case {
    const char* name;
    platform::hid::DeviceRef device;
    std::optional<std::int64_t> vendor;
    std::optional<std::int64_t> product;
    std::optional<std::int64_t> location;
    std::int64_t score;
  };
  // The driver's own interface scores 100 whatever vendor and product the target names. Another
  // device scores 90 only when its vendor is 0x1532 and its product and location match the
  // interface's; otherwise it scores 0.
  const Case cases[] = {
      {"own interface", device, 0x046D, 1, std::nullopt, 100},
      {"same location and product", mouseDevice, 0x1532, 0x0084, location, 90},
      {"other vendor", mouseDevice, 0x046D, 0x0084, location, 0},
      {"no vendor", mouseDevice, std::nullopt, 0x0084, location, 0},
      {"other product", mouseDevice, 0x1532, 0x0085, location, 0},
      {"product unknown", mouseDevice, 0x1532, std::nullopt, location, 0},
      {"other location", mouseDevice, 0x1532, 0x0084, location + 1, 0},
      {"no location", mouseDevice, 0x1532, 0x0084, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const MouseDeviceTarget target{c.device, "id", c.vendor, c.product, "Mouse", c.location};
    EXPECT_EQ(driver->bindingScore(target), c.score) << c.name;
    // makeSession returns this very driver exactly when the score is positive.
    EXPECT_EQ(driver->makeSession(target) == driver, c.score > 0) << c.name;
  }
  // The session key joins the driver kind and the interface's location, written in decimal.
  EXPECT_EQ(driver->sessionKey(), "razer-vendor-90|" + std::to_string(location));
  EXPECT_EQ(driver->writePolicy(), MouseDriverWritePolicy::verifiedDevice);
  EXPECT_TRUE(driver->reportsConnectionState());
  EXPECT_FALSE(driver->canChangeLighting());

  // Both product ids absent count as equal.
  device->removeProperty("ProductID");
  auto productless = makeDriver();
  EXPECT_EQ(productless->bindingScore({mouseDevice, "id", 0x1532, std::nullopt, "Mouse", location}),
            90);
}

TEST_F(RazerDriverTest, CapabilitiesMayBeReadWhileAReadRuns) {
  useStages(1, {800, 1600});
  pausesTakeTime = false;
  // The worker thread uses the system clock and no-op pauses for 50 rounds of full reads and DPI
  // writes. Meanwhile the main thread keeps calling the capability getters until the worker is
  // done.
  RazerMouseDriver::Timing timing{[] { return SystemClock::shared().uptime(); },
                                  [](std::chrono::nanoseconds) {}};
  auto driver = RazerMouseDriver::make(
      device, MouseDriverConfiguration{{500}, 0x1F, {}, {}, {}, {}, false}, timing);
  std::atomic<bool> done{false};
  std::thread metricsQueue([&] {
    for (int i = 0; i < 50; ++i) {
      driver->readMetrics();
      driver->setDPI(800, {800, 1600});
    }
    done = true;
  });
  while (!done) {
    (void)driver->canChangeDPI();
    (void)driver->pollingRateOptions();
  }
  metricsQueue.join();
  EXPECT_TRUE(driver->canChangeDPI());
}

TEST_F(RazerDriverTest, InstallsInTheDriverFactory) {
  using Factory = MouseDeviceDriverFactory;
  auto constructors = Factory::standInConstructors();
  constructors.razerUSB =
      [](const platform::hid::DeviceRef& hid,
         const MouseDriverConfiguration& configuration) -> Factory::DriverPointer {
    return RazerMouseDriver::make(hid, configuration);
  };
  auto previous = Factory::setConstructors(constructors);
  const auto built = Factory::make("razer-vendor-90", device);
  const auto withID = Factory::make("razer-vendor-90", device,
                                    MouseDriverConfiguration{{500}, 0x3F, {}, {}, {}, {}, false});
  device->setProperty("MaxFeatureReportSize", std::int64_t{64});
  const auto refused = Factory::make("razer-vendor-90", device);
  Factory::setConstructors(std::move(previous));

  auto razer = std::dynamic_pointer_cast<RazerMouseDriver>(built);
  ASSERT_TRUE(razer);
  // Built without a configuration, the driver's transaction id is 0xFF.
  EXPECT_EQ(razer->transactionID(), 0xFF);
  EXPECT_EQ(std::dynamic_pointer_cast<RazerMouseDriver>(withID)->transactionID(), 0x3F);
  EXPECT_EQ(withID->pollingRateOptions(), (std::vector<std::int64_t>{500}));
  // Once the report size is 64, the factory returns null instead of a driver.
  EXPECT_EQ(refused, nullptr);
}

}  // namespace
}  // namespace clikora
