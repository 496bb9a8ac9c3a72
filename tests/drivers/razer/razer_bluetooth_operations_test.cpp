// Whole Bluetooth operations against the simulated mouse on virtual time: reads,
// DPI writes, the caches they fill and the back-off after failures.
#include <gtest/gtest.h>

#include "drivers/razer/razer_bluetooth_fixture.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Bytes = razer_bluetooth::Bytes;
using Mouse = sim::SimRazerBluetoothMouse;
namespace bt = platform::bluetooth;

// The metrics one full read of the fixture's mouse yields: battery 80, DPI 800 and three stage
// values. Tests compare whole answers against it.
const RazerBluetoothMetrics kFullRead{80, 800, {800, 1600, 3200}};

class RazerBluetoothOperations : public RazerBluetoothFixture {};

TEST_F(RazerBluetoothOperations, FirstReadDiscoversReadsTheBatteryThenTheStageTable) {
  const auto answer = read();
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(answer.metrics, kFullRead);
  // Discovery and the notify setup happen only on this first operation. Later tests see a lone
  // writeValue or readValue for a due metric, because the session stays open.
  EXPECT_EQ(calls(), (std::vector<Call>{Call::discoverServices, Call::discoverCharacteristics,
                                        Call::discoverCharacteristics, Call::readValue,
                                        Call::setNotifyValue, Call::writeValue}));
  // The first request carries id 0x31; the reply ends 0.12 s after its last frame.
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0x31, 0x00, 0x00, 0x00, 0x0B, 0x84, 0x01, 0x00}}));
  EXPECT_EQ(answer.took, 120ms);
  // Both caches are filled by this one read. The stage cache is what a DPI write later looks up to
  // choose a stage, so a write before any read is refused (see RefusedWritesSendNothing).
  const auto cached = transport->cachedMetrics(key());
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->batteryUpdatedAt, answer.took);
  EXPECT_EQ(transport->cachedStages(key())->values, kFullRead.dpiOptions);
}

TEST_F(RazerBluetoothOperations, ReadsArePacedPerMetric) {
  read();
  bluetooth->clearCalls();
  // Fresh values are answered from the cache, without traffic.
  scheduler.advance(700ms);
  // At 0.7 s both the DPI and the battery are still fresh.
  EXPECT_EQ(read().metrics, kFullRead);
  EXPECT_TRUE(calls().empty());
  // After 0.75 s the DPI is due again: one stage read over the open session, with
  // notifications still on; the battery waits for its 60 s.
  scheduler.advance(100ms);
  // Both values change on the mouse, but at 0.8 s only the DPI is read again. The answer therefore
  // mixes the new 3200 with the cached battery of 80.
  mouse.update([](Mouse::State& state) {
    state.activeStageID = 3;
    state.batteryLevel = 50;
  });
  EXPECT_EQ(read().metrics, (RazerBluetoothMetrics{80, 3200, {800, 1600, 3200}}));
  // Request id 0x32 follows the first read's 0x31, so the id counter lives on across operations of
  // one transport.
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0x32, 0x00, 0x00, 0x00, 0x0B, 0x84, 0x01, 0x00}}));
  EXPECT_EQ(calls(), std::vector<Call>{Call::writeValue});
  bluetooth->clearCalls();
  scheduler.advance(60s);
  // Sixty seconds on, only the battery is due: a single readValue and no vendor request.
  EXPECT_EQ(read(Fields::battery).metrics->batteryPercent, 50);
  EXPECT_EQ(calls(), std::vector<Call>{Call::readValue});
}

// Each of these fields alone, and all four together, is answered with no metrics. A central count
// of 0 shows that not even a central was created.
TEST_F(RazerBluetoothOperations, FieldsThatNeedNoBluetoothCauseNoTraffic) {
  for (const auto fields :
       {Fields::connection, Fields::pollingRate, Fields::name, Fields::lighting,
        Fields{Fields::connection, Fields::pollingRate, Fields::name, Fields::lighting}}) {
    const auto answer = read(fields);
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.metrics);
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(bluetooth->centralCount(), 0);
}

TEST_F(RazerBluetoothOperations, VendorBatteryStandsInForTheStandardOne) {
  // The level is the standard battery value the mouse reports, vendor is its vendor battery value,
  // and expected is the percent the read must give.
  struct Case {
    const char* name;
    std::optional<std::uint8_t> level;  // none: the Battery Level read fails
    std::uint8_t vendor;
    std::int64_t expected;
  };
  for (const auto& c : std::vector<Case>{{"read fails", std::nullopt, 101, 40},
                                         {"above 100", 101, 255, 100},
                                         {"a percentage", 0, 200, 0}}) {
    SCOPED_TRACE(c.name);
    // A fresh transport for each case drops the previous case's cache, so every case does its own
    // battery read.
    transport = RazerBluetoothTransport::make(bluetooth, queue, timing());
    mouse.update([&](Mouse::State& state) {
      state.batteryLevel = c.level;
      state.vendorBattery = c.vendor;
    });
    // Comparing the mouse's request count before and after shows whether the vendor battery was
    // asked for. It is asked only when the standard read fails or gives more than 100. A standard
    // 0 is kept as it is. Vendor 101 gives 40 and vendor 255 gives 100.
    const auto requestsBefore = mouse.requests().size();
    EXPECT_EQ(read(Fields::battery).metrics->batteryPercent, c.expected);
    const auto requests = mouse.requests();
    const bool vendorRead = requests.size() > requestsBefore;
    EXPECT_EQ(vendorRead, !c.level || *c.level > 100);
    if (vendorRead) {
      EXPECT_EQ(requests.back().key, Mouse::batteryKey);
    }
  }
}

TEST_F(RazerBluetoothOperations, DPIWriteSelectsTheStageAndUpdatesTheCaches) {
  read();
  bluetooth->clearCalls();
  const auto answer = write(1600);
  EXPECT_TRUE(answer.accepted);
  // The stage-table write: header, then 20 and 18 bytes; the stages as read.
  const auto sent = writes();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[0], (Bytes{0x32, 0x26, 0x00, 0x00, 0x0B, 0x04, 0x01, 0x00}));
  EXPECT_EQ(sent[1].size(), 20U);
  EXPECT_EQ(sent[2].size(), 18U);
  const auto request = mouse.requests().back();
  EXPECT_EQ(request.payload[0], 0x02);  // stage id 2 becomes active
  // Byte 1 of the payload is the count of stages read, 3 here.
  EXPECT_EQ(request.payload[1], 0x03);
  EXPECT_EQ(mouse.state().activeStageID, 2);
  // The accepted write is the DPI now, without another read.
  bluetooth->clearCalls();
  // The accepted write updated the cached DPI and the active index. Index 1 is 0-based and names
  // stage id 2.
  EXPECT_EQ(read().metrics, (RazerBluetoothMetrics{80, 1600, {800, 1600, 3200}}));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(transport->cachedStages(key())->activeIndex, 1U);
}

// With stages 2 and 3 both at 1600, the write picks stage id 2, the first match. The caller's
// options {800, 1600} need not list every stage.
TEST_F(RazerBluetoothOperations, RepeatedStageValueSelectsItsFirstStage) {
  mouse.update([](Mouse::State& state) {
    state.stages = {{1, 800, 800}, {2, 1600, 1600}, {3, 1600, 1600}};
  });
  read();
  EXPECT_TRUE(write(1600, {800, 1600}).accepted);
  EXPECT_EQ(transport->cachedStages(key())->activeIndex, 1U);
  EXPECT_EQ(mouse.state().activeStageID, 2);
}

TEST_F(RazerBluetoothOperations, RefusedWritesSendNothing) {
  struct Case {
    const char* name;
    bool readFirst;
    std::int64_t dpi;
    std::vector<std::int64_t> options;
  };
  // Each case is refused before any traffic. Either no stage table is cached yet, the DPI is
  // outside the caller's options, or no stage holds the DPI even though the caller offers it. A
  // refusal counts as answered, takes no time and leaves dpiRetry at its default, so no back-off
  // starts.
  for (const auto& c : std::vector<Case>{
           {"before any stage read", false, 1600, {800, 1600, 3200}},
           {"not among the caller's options", true, 1600, {800, 3200}},
           {"no stage holds the value", true, 1000, {800, 1000, 1600}},
       }) {
    SCOPED_TRACE(c.name);
    transport = RazerBluetoothTransport::make(bluetooth, queue, timing());
    if (c.readFirst) read();
    bluetooth->clearCalls();
    const auto answer = write(c.dpi, c.options);
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.accepted);
    EXPECT_EQ(answer.took, 0ns);
    EXPECT_TRUE(calls().empty());
    // value_or covers the first case, where no read has made a cache entry at all.
    EXPECT_EQ(transport->cachedMetrics(key()).value_or(RazerBluetoothMetricCache{}).dpiRetry,
              RazerBluetoothRetryState{});
  }
}

TEST_F(RazerBluetoothOperations, WriteDuringAnOperationIsRefusedAndAReadNeverDropsAWrite) {
  read();
  // One second on, the DPI is due again, so a read would otherwise go to the mouse.
  scheduler.advance(1s);
  bool writeAccepted = false;
  int writeAnswers = 0;
  transport->write(3200, {800, 1600, 3200}, kMouseID, kMouseName, [&](bool accepted) {
    writeAccepted = accepted;
    ++writeAnswers;
  });
  scheduler.runUntilIdle();
  // The write is still in progress after runUntilIdle, so the next two calls meet a running
  // operation.
  ASSERT_TRUE(transport->isOperationRunning());
  bluetooth->clearCalls();
  // Another write is refused at once, with no traffic.
  const auto second = write(800);
  EXPECT_FALSE(second.accepted);
  EXPECT_EQ(second.took, 0ns);
  // A read that is due is answered from the cache and leaves the write running.
  const auto during = read();
  EXPECT_EQ(during.took, 0ns);
  EXPECT_EQ(during.metrics, kFullRead);
  EXPECT_TRUE(calls().empty());
  // The write's callback runs exactly once, only after the write ends, and stage 3 (3200) is then
  // active on the mouse.
  runUntil([&] { return writeAnswers > 0; });
  EXPECT_EQ(writeAnswers, 1);
  EXPECT_TRUE(writeAccepted);
  EXPECT_EQ(mouse.state().activeStageID, 3);
}

TEST_F(RazerBluetoothOperations, ReadDuringAReadAnswersTheCache) {
  int answers = 0;
  // This first read is left running. A second read meanwhile gets the still-empty cache at once,
  // rather than waiting or starting another operation.
  transport->read(kMouseID, kMouseName, Fields::all, [&](auto) { ++answers; });
  scheduler.runUntilIdle();
  const auto during = read();
  EXPECT_EQ(during.took, 0ns);
  EXPECT_FALSE(during.metrics);  // nothing cached yet
  runUntil([&] { return answers > 0; });
  EXPECT_EQ(transport->cachedMetrics(key())->metrics(), kFullRead);
}

TEST_F(RazerBluetoothOperations, RejectedWriteChangesNoCache) {
  read();
  const auto before = transport->cachedMetrics(key());
  // Both failing statuses answer the stage write. For each, the write is refused and neither cache
  // moves: the metric entry equals its snapshot and the active index stays at the first stage.
  for (const std::uint8_t status : {std::uint8_t{0x03}, std::uint8_t{0x05}}) {
    mouse.answerWithStatus(Mouse::stageWriteKey, status, 1);
    EXPECT_FALSE(write(1600).accepted);
    EXPECT_EQ(transport->cachedMetrics(key()), before);
    EXPECT_EQ(transport->cachedStages(key())->activeIndex, 0U);
  }
}

TEST_F(RazerBluetoothOperations, FailedReadsBackOffUntilASuccess) {
  bluetooth->setState(bt::ManagerState::poweredOff);
  // The first operation's new central reports the radio off: it ends at once.
  const auto first = read();
  EXPECT_EQ(first.took, 0ns);
  EXPECT_FALSE(first.metrics);
  auto entry = transport->cachedMetrics(key());
  ASSERT_TRUE(entry);
  // The one failed operation starts both metrics' back-off with a first wait of 2 s.
  for (const auto& retry : {entry->batteryRetry, entry->dpiRetry}) {
    EXPECT_EQ(retry.failureCount, 1);
    EXPECT_EQ(retry.retryAfter, scheduler.uptime() + 2s);
  }
  // Later operations wait for the radio until their 3.5 s time-out.
  for (const auto wait : {4s, 8s, 16s, 32s, 60s, 60s}) {
    // Held back until the retry time: answered from the cache at once.
    EXPECT_EQ(read(Fields::battery).took, 0ns);
    // The test jumps exactly to the retry time, so the next battery read is allowed and runs until
    // the 3.5 s time-out. Each failure doubles the wait, up to a cap of 60 s.
    scheduler.advance(*transport->cachedMetrics(key())->batteryRetry.retryAfter -
                      scheduler.uptime());
    const auto answer = read(Fields::battery);
    EXPECT_EQ(answer.took, 3500ms);
    EXPECT_EQ(transport->cachedMetrics(key())->batteryRetry.retryAfter, scheduler.uptime() + wait);
  }
  // Seven failures in all, yet the count reads 6. It stops growing where the wait has reached its
  // 60 s cap.
  EXPECT_EQ(transport->cachedMetrics(key())->batteryRetry.failureCount, 6);
  bluetooth->setState(bt::ManagerState::poweredOn);
  // With the radio back on and the wait over, one successful read resets the retry state to its
  // default.
  scheduler.advance(60s);
  EXPECT_EQ(read(Fields::battery).metrics->batteryPercent, 80);
  EXPECT_EQ(transport->cachedMetrics(key())->batteryRetry, RazerBluetoothRetryState{});
}

TEST_F(RazerBluetoothOperations, TimeOutDeliversWhatWasCollected) {
  // The stage read's request is never acknowledged nor answered: the operation
  // times out after the battery was read.
  mouse.device()->drop(Call::writeValue);
  mouse.setSilent(true);
  const auto answer = read();
  EXPECT_EQ(answer.took, 3500ms);
  // The battery, read before the stage read, survives the time-out. The DPI stays unknown and the
  // options stay empty.
  EXPECT_EQ(answer.metrics, (RazerBluetoothMetrics{80, std::nullopt, {}}));
  const auto entry = transport->cachedMetrics(key());
  EXPECT_EQ(entry->batteryPercent, 80);
  EXPECT_EQ(entry->batteryRetry, RazerBluetoothRetryState{});
  // Only the DPI's back-off starts; the battery's success keeps its retry state clear.
  EXPECT_EQ(entry->dpiRetry.failureCount, 1);
}

TEST_F(RazerBluetoothOperations, ZeroBatteryIsAValue) {
  // A battery of 0 percent is a reading, not a failure, so the retry state stays clear.
  mouse.update([](Mouse::State& state) { state.batteryLevel = 0; });
  EXPECT_EQ(read(Fields::battery).metrics->batteryPercent, 0);
  EXPECT_EQ(transport->cachedMetrics(key())->batteryRetry, RazerBluetoothRetryState{});
}

TEST_F(RazerBluetoothOperations, UnknownIdentifierSharesOneEntryPerProductName) {
  // Without an identifier the key is the normalized name, and the mouse is found by it.
  const auto answer = read(Fields::all, std::nullopt, "Razer  orochi-V2");
  EXPECT_EQ(answer.metrics, kFullRead);
  // Both spellings normalize to razerorochiv2 (lowercased, spaces and hyphens dropped). The second
  // read therefore finds the same entry and sends nothing.
  EXPECT_TRUE(transport->cachedStages("razerorochiv2"));
  bluetooth->clearCalls();
  EXPECT_EQ(read(Fields::all, std::nullopt, "RAZER OROCHI V2").metrics, kFullRead);
  EXPECT_TRUE(calls().empty());
}

TEST_F(RazerBluetoothOperations, EachOperationEndsOnce) {
  int answers = 0;
  transport->read(kMouseID, kMouseName, Fields::all, [&](auto) { ++answers; });
  runUntil([&] { return answers > 0; });
  // The time-out of the ended operation and any stale quiet timer change nothing.
  scheduler.advance(10s);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(transport->isOperationRunning());
}

TEST_F(RazerBluetoothOperations, RequestIDsWrapAfter0xFF) {
  std::vector<std::uint8_t> ids;
  // There are 208 DPI-only reads, one second apart, each sending one request. The ids run from
  // 0x31 to 0x31 + 206 = 0xFF at index 0xCE, then wrap to 0x00.
  for (int i = 0; i < 0xD0; ++i) {
    read(Fields::dpi);
    scheduler.advance(1s);
  }
  for (const auto& request : mouse.requests()) ids.push_back(request.id);
  ASSERT_EQ(ids.size(), 0xD0U);
  EXPECT_EQ(ids.front(), 0x31);
  EXPECT_EQ(ids[0xCE], 0xFF);
  EXPECT_EQ(ids[0xCF], 0x00);
}

TEST_F(RazerBluetoothOperations, RepliesInlineOrInFramesAndAmongOtherFrames) {
  struct Case {
    const char* name;
    Mouse::ReplyLayout layout;
    std::vector<Bytes> leading;
  };
  // The payload may come inline in the header frame or in the frames that follow. It may also come
  // after a reply to another id (0x10) and an empty frame. In every case the same full read must
  // result.
  for (const auto& c : std::vector<Case>{
           {"inline", Mouse::ReplyLayout::inlinePayload, {}},
           {"separate frames", Mouse::ReplyLayout::separateFrames, {}},
           {"after a stale reply and an empty frame",
            Mouse::ReplyLayout::separateFrames,
            {{0x10, 0x01, 0, 0, 0, 0, 0, 0x02, 0x99}, {}}},
       }) {
    SCOPED_TRACE(c.name);
    // A fresh transport for each case, so every case reads from the mouse rather than the cache.
    transport = RazerBluetoothTransport::make(bluetooth, queue, timing());
    mouse.setReplyLayout(c.layout);
    mouse.setLeadingFrames(c.leading);
    EXPECT_EQ(read().metrics, kFullRead);
  }
}

TEST_F(RazerBluetoothOperations, RepeatedEventsDoNoHarm) {
  mouse.setReplyLayout(Mouse::ReplyLayout::inlinePayload);
  // Every device event arrives twice, yet the read still matches and the write below sends only
  // one request.
  mouse.device()->setDuplicateEvents(true);
  EXPECT_EQ(read().metrics, kFullRead);
  const auto before = mouse.requests().size();
  EXPECT_TRUE(write(3200).accepted);
  // One stage-table write reached the mouse, written once.
  ASSERT_EQ(mouse.requests().size(), before + 1);
  EXPECT_EQ(mouse.requests().back().key, Mouse::stageWriteKey);
  EXPECT_EQ(mouse.requests().back().payload.size(), razer_bluetooth::stageTableWriteSize);
}

}  // namespace
}  // namespace clikora
