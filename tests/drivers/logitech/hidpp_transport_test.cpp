/*
 * Exercises the HID++ transport over a simulated HID device. Each test installs a reply rule that
 * turns every sent output report into an input report, builds the interface with makeInterface,
 * then checks what call, featureIndex and ping return and which reports went out. Replies are
 * matched to requests by device index, feature index and function byte. Error replies end the wait
 * early, and unmatched reports stay queued until the next request empties the queue. The time
 * limit given to makeInterface bounds each wait, so the tests can tell prompt answers from
 * time-outs.
 */
#include <chrono>
#include <functional>
#include <optional>

#include "logitech_test_support.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;

// Answers every request with what `answer` gives (as an input report with the
// given report id), or not at all.
void answerWith(const std::shared_ptr<sim::SimHidDevice>& device,
                std::function<std::optional<Bytes>(const Bytes& request)> answer) {
  // The lambda captures `answer` by value, so the rule outlives this function. A nullopt from it
  // injects nothing, which leaves the request to time out.
  device->setSentReportHandler([answer](sim::SimHidDevice& target, const sim::SentReport& sent) {
    // The first reply byte becomes the input report id, so every reply rule must begin with its
    // report id (0x10, 0x11 or 0x12 below).
    if (auto bytes = answer(sent.bytes)) target.injectInputReport((*bytes)[0], *bytes);
  });
}

// Appends the parameters to the header, then pads with zeros or cuts to `length`. For example, a
// four-byte header with {0xAA, 0xBB} and length 20 puts 0xAA and 0xBB at offsets 4 and 5, followed
// by fourteen zeros.
Bytes withParameters(Bytes head, std::initializer_list<std::uint8_t> parameters,
                     std::size_t length) {
  head.insert(head.end(), parameters);
  head.resize(length, 0);
  return head;
}

class HidppTransportTest : public LogitechTest {
 protected:
  // Every test here starts from one vendor interface with the receiver's product id; tests that
  // need other properties connect their own device.
  std::shared_ptr<sim::SimHidDevice> device = connectVendorInterface("USB Receiver", 0xC547);
};

// Each case lacks one thing the interface needs: a location id, an acceptable third argument to
// connectVendorInterface, a numeric output report size (the string "20" is refused) or a device
// that opens.
TEST_F(HidppTransportTest, RefusesInterfacesItCannotUse) {
  auto noLocation = connectVendorInterface("Receiver", 0xC547);
  noLocation->removeProperty("LocationID");
  EXPECT_EQ(makeInterface(noLocation), nullptr);
  EXPECT_EQ(makeInterface(connectVendorInterface("Receiver", 0xC547, 19)), nullptr);
  auto textSize = connectVendorInterface("Receiver", 0xC547);
  textSize->setProperty("MaxOutputReportSize", std::string("20"));
  EXPECT_EQ(makeInterface(textSize), nullptr);
  auto closed = connectVendorInterface("Receiver", 0xC547);
  closed->fail(sim::SimHidOperation::open, platform::hid::Status::notPermitted, 1);
  EXPECT_EQ(makeInterface(closed), nullptr);
  // A refused open leaves no open handle behind.
  EXPECT_EQ(closed->openCount(), 0);
}

TEST_F(HidppTransportTest, OpensForItsLifeAndReportsItsIdentity) {
  auto interface = makeInterface(device);
  ASSERT_NE(interface, nullptr);
  EXPECT_EQ(device->openCount(), 1);
  EXPECT_EQ(interface->driverID(), "logitech-hidpp");
  EXPECT_EQ(interface->locationID(), kLocation);
  EXPECT_TRUE(interface->reportsConnectionState());
  EXPECT_TRUE(interface->represents(device));
  EXPECT_FALSE(interface->represents(connectVendorInterface("Other", 1)));
  EXPECT_FALSE(interface->canChangePollingRate());
  EXPECT_EQ(interface->sessionKey(), "logitech-hidpp|" + std::to_string(kLocation));
  // Releasing the interface closes the device, so the device stays open exactly as long as the
  // interface lives.
  interface.reset();
  EXPECT_EQ(device->openCount(), 0);
}

TEST_F(HidppTransportTest, SendsOneLongReportAndYieldsTheReplyParameters) {
  answerWith(device, [](const Bytes& request) {
    return withParameters({0x11, request[1], request[2], request[3]}, {0xAA, 0xBB}, 20);
  });
  auto interface = makeInterface(device);
  const Bytes twenty = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // This asks device 2, feature index 5, function 3, with twenty parameter bytes.
  const auto result = interface->call(0x02, 0x05, 0x03, twenty);
  ASSERT_TRUE(result);
  // The four header bytes are stripped, and the remaining sixteen bytes of the 20-byte reply come
  // back with their trailing zeros.
  EXPECT_EQ(*result, withParameters({}, {0xAA, 0xBB}, 16));
  const auto sent = device->sentReports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, platform::hid::ReportType::output);
  EXPECT_EQ(sent[0].reportID, 0x11);
  // The function goes into the high nibble with 0xA in the low nibble, so 0x03 becomes 0x3A. Only
  // the first sixteen of the twenty parameters fit after the four header bytes.
  EXPECT_EQ(sent[0].bytes,
            (Bytes{0x11, 0x02, 0x05, 0x3A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(HidppTransportTest, MatchesRepliesByDeviceFeatureAndFunction) {
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes& request)> reply;
    std::optional<Bytes> result;
  };
  const Bytes sixteenZeros(16, 0);
  // Short 0x10 replies are padded to sixteen parameter bytes, and 64-byte 0x12 replies keep all
  // sixty. Both error forms put a marker (0xFF, or 0x8F for HID++ 1.0) after the device index,
  // followed by the request's feature and function bytes.
  const std::vector<Case> cases = {
      {"device index 0 answers any index",
       [](const Bytes& r) {
         // A reply from device index 0 is accepted for a request to device 3.
         return withParameters({0x11, 0x00, r[2], r[3]}, {7}, 20);
       },
       withParameters({}, {7}, 16)},
      {"short report: three parameters and zeros",
       [](const Bytes& r) { return Bytes{0x10, r[1], r[2], r[3], 1, 2, 3}; },
       withParameters({}, {1, 2, 3}, 16)},
      {"very long report keeps 60 parameter bytes",
       [](const Bytes& r) {
         // Sixty-four bytes minus the four header bytes leaves the sixty parameter bytes expected.
         return withParameters({0x12, r[1], r[2], r[3]}, {9}, 64);
       },
       withParameters({}, {9}, 60)},
      {"HID++ 2.0 error reply",
       [](const Bytes& r) {
         // Because r[2] and r[3] shift one place right, the error code 0x05 sits at offset 5. The
         // call yields nullopt.
         return withParameters({0x11, r[1], 0xFF, r[2], r[3]}, {0x05}, 20);
       },
       std::nullopt},
      {"HID++ 1.0 error reply",
       [](const Bytes& r) { return Bytes{0x10, r[1], 0x8F, r[2], r[3], 0x09, 0}; }, std::nullopt},
  };
  // Each case gets a fresh interface with a five-second limit. The timing check shows that both
  // matching replies and error replies end the wait at once.
  for (const auto& c : cases) {
    answerWith(device, c.reply);
    auto interface = makeInterface(device, 5s);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(interface->call(0x03, 0x04, 0x01), c.result) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.name << ": answered at once";
  }
}

TEST_F(HidppTransportTest, IgnoresRepliesToOtherRequestsUntilTheTimeOut) {
  // Each stranger differs from the request of call(0x03, 0x04, 0x01), whose function byte is 0x1A,
  // in one way: device index 4, feature index 9, software id 1 in the function byte, an error
  // about feature 9, or no parameter bytes at all.
  const std::vector<std::function<Bytes(const Bytes&)>> strangers = {
      [](const Bytes& r) {
        return withParameters({0x11, 0x04, r[2], r[3]}, {1}, 20);
      },
      [](const Bytes& r) {
        return withParameters({0x11, r[1], 0x09, r[3]}, {1}, 20);
      },
      // Another software id in the function byte.
      [](const Bytes& r) {
        return withParameters({0x11, r[1], r[2], 0x11}, {1}, 20);
      },
      // An error reply about another feature index.
      [](const Bytes& r) {
        return withParameters({0x11, r[1], 0xFF, 0x09, r[3]}, {5}, 20);
      },
      [](const Bytes& r) {
        return Bytes{0x11, r[1], r[2], r[3]};
      },  // too short to judge
  };
  for (const auto& stranger : strangers) {
    answerWith(device, stranger);
    auto interface = makeInterface(device, 30ms);
    // With no matching reply, the call ends at the 30 ms limit with nullopt.
    EXPECT_EQ(interface->call(0x03, 0x04, 0x01), std::nullopt);
    // Draining the main queue delivers any report still in flight, so the count below includes the
    // stranger itself.
    mainQueue->drain();
    EXPECT_EQ(interface->pendingCount(), 1u) << "stays queued until the next request";
  }
}

TEST_F(HidppTransportTest, RefusedSendYieldsNothingWithoutWaiting) {
  auto interface = makeInterface(device, 5s);
  // Only the next setReport fails, so the first call is refused at the send rather than timing
  // out.
  device->fail(sim::SimHidOperation::setReport, platform::hid::Status::ioError, 1);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(interface->call(0xFF, 0x00, 0x01), std::nullopt);
  registry.disconnect(device);
  // A call on a disconnected device is refused too. The two-second check shows that neither call
  // waited out the five-second limit.
  EXPECT_EQ(interface->call(0xFF, 0x00, 0x01), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(HidppTransportTest, EmptiesTheQueueBeforeEachRequestAndKeepsItBounded) {
  auto interface = makeInterface(device, 20ms);
  // These are sixty-five reports for device 1, feature 0, function byte 0x1A, each carrying its
  // loop count as the first parameter.
  for (int i = 0; i < 65; ++i)
    interface->receive(
        0x11, withParameters({0x11, 0x01, 0x00, 0x1A}, {static_cast<std::uint8_t>(i)}, 20));
  // The queue holds at most 64 reports and drops the oldest when a new one arrives.
  EXPECT_EQ(interface->pendingCount(), 64u);
  // The oldest (parameter 0) was pushed out; the next oldest is first in line.
  const auto first = interface->awaitResponse(0ms, [](const Bytes&) { return true; });
  ASSERT_TRUE(first);
  // Offset 4 is the first parameter, so the value 1 shows that the second report is now the
  // oldest.
  EXPECT_EQ((*first)[4], 1);
  // A stale report that would match is dropped when the request goes out.
  EXPECT_EQ(interface->call(0x01, 0x00, 0x01), std::nullopt);
  // The call's header matches the stale reports, yet it yields nullopt. The queue is emptied
  // before the request goes out, nothing answers, and the queue stays empty.
  EXPECT_EQ(interface->pendingCount(), 0u);
}

TEST_F(HidppTransportTest, CachesFeatureIndexesIncludingMissingFeatures) {
  auto mouse = std::make_shared<SimHidppMouse>();
  auto bus = SimHidppBus::wired(device, mouse);
  auto interface = makeInterface(device);
  // The simulated mouse answers the root feature's lookup of 0x2202 with index 3 and reports
  // 0x8070 as absent.
  EXPECT_EQ(interface->featureIndex(0x2202, 0xFF), std::optional<std::uint8_t>(3));
  EXPECT_EQ(interface->featureIndex(0x8070, 0xFF), std::nullopt);
  EXPECT_EQ(takeSent(device), (std::vector<Bytes>{request(0xFF, 0, 0, {0x22, 0x02}),
                                                  request(0xFF, 0, 0, {0x80, 0x70})}));
  // Both repeats come from the cache, including the absent feature, so neither sends a request.
  EXPECT_EQ(interface->featureIndex(0x2202, 0xFF), std::optional<std::uint8_t>(3));
  EXPECT_EQ(interface->featureIndex(0x8070, 0xFF), std::nullopt);
  EXPECT_TRUE(takeSent(device).empty());
}

TEST_F(HidppTransportTest, AsksAgainWhenTheRootFeatureDidNotAnswer) {
  auto mouse = std::make_shared<SimHidppMouse>();
  auto bus = SimHidppBus::wired(device, mouse);
  auto interface = makeInterface(device, kShortReplyTimeout);
  // With replies dropped, the lookup times out. Unlike an answered absence, this failure is not
  // cached, so the next lookup asks again and gets 3.
  bus->dropReplies(true);
  EXPECT_EQ(interface->featureIndex(0x2202, 0xFF), std::nullopt);
  bus->dropReplies(false);
  EXPECT_EQ(interface->featureIndex(0x2202, 0xFF), std::optional<std::uint8_t>(3));
  EXPECT_EQ(takeSent(device).size(), 2u);
}

TEST_F(HidppTransportTest, PingNeedsHidpp20AndTheEchoedByte) {
  auto interface = makeInterface(device);
  struct Case {
    const char* name;
    std::uint8_t major;
    std::uint8_t echo;
    bool present;
  };
  // A reply passes only when its first parameter, the major version, is at least 2 (4 and 2 pass,
  // 1 fails) and its third parameter echoes kPingData.
  for (const auto& c : {Case{"HID++ 4.2", 4, LogitechHIDPPInterface::kPingData, true},
                        Case{"HID++ 2.0", 2, LogitechHIDPPInterface::kPingData, true},
                        Case{"HID++ 1.0", 1, LogitechHIDPPInterface::kPingData, false},
                        Case{"other echo", 4, 0x00, false}}) {
    answerWith(device, [c](const Bytes& r) {
      return withParameters({0x11, r[1], r[2], r[3]}, {c.major, 0, c.echo}, 20);
    });
    EXPECT_EQ(interface->ping(0x01), c.present) << c.name;
  }
  // The ping is function 1 of the root feature at index 0 on the given device, with kPingData as
  // its third parameter byte.
  EXPECT_EQ(takeSent(device).back(),
            request(0x01, 0, 1, {0, 0, LogitechHIDPPInterface::kPingData}));
}

}  // namespace
}  // namespace clikora::testing
