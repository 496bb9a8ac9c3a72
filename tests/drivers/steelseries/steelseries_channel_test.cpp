/*
 * Tests SteelSeriesReportChannel against a simulated SteelSeries interface with a version-3 mouse
 * behind it. Input reports pushed with receive are queued with their report ID in front. The queue
 * keeps only the newest reports and cuts each one to the device's input report size. request sends
 * an output report and takes the first queued reply in the asked size range that arrived after the
 * send. The tests also check the pause recorded after each send, failure and disconnect handling,
 * and that the interface closes when the channel is released.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "drivers/steelseries/steelseries_report_channel.hpp"
#include "platform/sim/mice/sim_steelseries_mouse.hpp"
#include "steelseries_fixture.hpp"
#include "support/report_bytes.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Bytes = platform::hid::Bytes;

// The fixture connects a simulated interface and keeps a version-3 simulated mouse attached to it
// for every test.
class SteelSeriesChannelTest : public testing::SteelSeriesFixture {
 protected:
  std::unique_ptr<SteelSeriesReportChannel> open(std::chrono::nanoseconds timeout = 5s) {
    return SteelSeriesReportChannel::open(device, timing(timeout));
  }
  // A version-3 probe: any 2- or 3-byte reply.
  std::optional<Bytes> probe(SteelSeriesReportChannel& channel) {
    // Sends command 0x10 in a 64-byte report and accepts a reply of 2 or 3 bytes.
    return onMetricsQueue([&] { return channel.request(0x10, 64, 2, 3); });
  }

  std::shared_ptr<sim::SimHidDevice> device = connect(testing::steelSeriesInterface());
  sim::SimSteelSeriesMouse mouse{device, 3};
};

TEST_F(SteelSeriesChannelTest, QueuedReportsCarryTheirReportID) {
  auto channel = open();
  struct Case {
    std::uint8_t reportID;
    Bytes delivered;
    Bytes queued;
  };
  const Case cases[] = {
      {5, {0x01, 0x02}, {0x05, 0x01, 0x02}},
      {5, {0x05, 0x02}, {0x05, 0x02}},
      {0, {0x01, 0x02}, {0x01, 0x02}},
      {5, {}, {0x05}},
  };
  for (const auto& c : cases) {
    channel->receive(c.reportID, c.delivered);
    // A minimum of 0, no maximum and no wait take whatever is at the head of the queue.
    EXPECT_EQ(channel->awaitResponse(0, std::nullopt, 0ms), c.queued);
  }
  // Deliveries longer than the device's input reports are cut to that size.
  channel->receive(0, Bytes(500, 0x11));
  EXPECT_EQ(channel->awaitResponse(0, std::nullopt, 0ms), Bytes(64, 0x11));
}

TEST_F(SteelSeriesChannelTest, KeepsTheNewestThirtyTwoReports) {
  auto channel = open();
  // 33 one-byte reports go in, so the oldest ({0}) is pushed out and {1} is at the head.
  for (std::uint8_t i = 0; i < 33; ++i) channel->receive(0, Bytes{i});
  EXPECT_EQ(channel->awaitResponse(1, 1, 0ms), Bytes{1});
  // 31 more plus {1} make 32 kept reports, and after that the queue is empty.
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(channel->awaitResponse(1, 1, 0ms));
  EXPECT_EQ(channel->awaitResponse(1, 1, 0ms), std::nullopt);
}

TEST_F(SteelSeriesChannelTest, RequestTakesTheFirstReplyOfAFittingSize) {
  auto channel = open();
  mouse.setNoiseBeforeReply(true);  // a 64-byte report arrives first
  // The 64-byte noise falls outside 2 to 3 bytes, so it is skipped and the mouse's 2-byte reply is
  // returned.
  EXPECT_EQ(probe(*channel), (Bytes{0x01, 0x00}));
  EXPECT_EQ(outputs(*device), (std::vector<Bytes>{testing::reportWith(64, {{1, 0x10}})}));
  EXPECT_EQ(device->sentReports()[0].type, platform::hid::ReportType::output);
  EXPECT_EQ(device->sentReports()[0].reportID, 0);
  EXPECT_EQ(pauses(), (std::vector<std::chrono::nanoseconds>{10ms, 10ms}));
}

TEST_F(SteelSeriesChannelTest, ReportFromBeforeTheRequestNeverAnswersIt) {
  auto channel = open(20ms);
  // This 2-byte report fits the size range but arrived before the send, so it cannot answer the
  // probe, which times out at 20 ms.
  channel->receive(0, Bytes{0x01, 0x02});
  mouse.setSilent(true);
  EXPECT_EQ(probe(*channel), std::nullopt);
}

TEST_F(SteelSeriesChannelTest, LateReplyIsDroppedByTheNextRequest) {
  auto channel = open(20ms);
  mouse.setHoldReplies(true);
  EXPECT_EQ(probe(*channel), std::nullopt);
  mouse.releaseHeld();
  scheduler.runUntilIdle();  // the late 2-byte reply is queued now

  mouse.setHoldReplies(false);
  mouse.update([](auto& state) { state.probeReplySize = 3; });
  // The stale 2-byte reply would also fit; getting the 3-byte one shows the new request cleared it
  // first.
  EXPECT_EQ(probe(*channel), (Bytes{0x01, 0x00, 0x00}));
}

TEST_F(SteelSeriesChannelTest, RefusedSendEndsTheRequestWithoutWaiting) {
  auto channel = open(60s);
  device->fail(sim::SimHidOperation::setReport, platform::hid::Status::ioError, 1);
  // A refused send returns at once despite the 60 s timeout, and nothing is sent again.
  EXPECT_EQ(probe(*channel), std::nullopt);
  EXPECT_EQ(device->sentReports().size(), 1U);
}

TEST_F(SteelSeriesChannelTest, MouseThatVanishesAfterTheRequestLeavesNoHang) {
  auto channel = open(30ms);
  device->setSentReportHandler(
      [this](sim::SimHidDevice&, const sim::SentReport&) { registry.disconnect(device); });
  EXPECT_EQ(probe(*channel), std::nullopt);
  // Gone now: the next request is refused at once.
  EXPECT_EQ(probe(*channel), std::nullopt);
  // After the disconnect, the second probe's send is still logged but fails with noDevice instead
  // of waiting.
  EXPECT_EQ(device->sentReports().back().status, platform::hid::Status::noDevice);
}

TEST_F(SteelSeriesChannelTest, SaveFramesPauseLonger) {
  auto channel = open();
  const Bytes save = testing::reportWith(64, {{1, 0x59}});
  const Bytes dpi = testing::reportWith(64, {{1, 0x53}});
  const Bytes saveV1 = testing::reportWith(32, {{1, 0x09}});
  EXPECT_TRUE(channel->send(save));
  EXPECT_TRUE(channel->send(dpi));
  EXPECT_TRUE(channel->send(saveV1));
  // Save commands (0x59 in 64-byte reports, 0x09 in 32-byte ones) are followed by a 20 ms pause;
  // other commands get 10 ms.
  EXPECT_EQ(pauses(), (std::vector<std::chrono::nanoseconds>{20ms, 10ms, 20ms}));
}

TEST_F(SteelSeriesChannelTest, ClosesTheInterfaceWhenReleased) {
  auto channel = open();
  EXPECT_EQ(device->openCount(), 1);
  channel.reset();
  EXPECT_EQ(device->openCount(), 0);
  device->fail(sim::SimHidOperation::open, platform::hid::Status::notPermitted, 1);
  // When the open fails, no channel is returned.
  EXPECT_EQ(open(), nullptr);
}

}  // namespace
}  // namespace clikora
