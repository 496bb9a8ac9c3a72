/*
 * Drives the wired HID++ interface against a simulated mouse whose feature list and answers each
 * test sets, and checks both the values the interface returns and the exact requests it sends. The
 * tests cover which DPI, report-rate and battery feature is asked first, and how a silent or
 * malformed answer hands over to the next feature. They also cover how each setter writes and then
 * reads back to confirm. In the expected requests the first argument is the device index and the
 * second is the feature's place in the spec's list, counting from 1.
 */
#include <chrono>

#include "drivers/logitech/hidpp_codec.hpp"
#include "logitech_test_support.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using Values = std::vector<std::int64_t>;

// A wired mouse at index 0xFF whose features the test chooses.
class HidppFeaturesTest : public WiredLogitechTest {
 protected:
  // The requests sent after the feature lookups that the test does not look at.
  std::vector<Bytes> featureRequests() {
    std::vector<Bytes> requests;
    // Requests to index 0 are dropped, which leaves only those addressed to one of the mouse's
    // features.
    for (auto& bytes : takeSent(device))
      if (bytes[2] != 0) requests.push_back(bytes);
    return requests;
  }

  // The last two requests: a setter's write and the read that checks it.
  std::vector<Bytes> writeAndReadBack() {
    const auto requests = featureRequests();
    // With fewer than two requests the whole list is returned, so a comparison against a write and
    // a read fails visibly instead of reading before the start.
    if (requests.size() < 2) return requests;
    return {requests.end() - 2, requests.end()};
  }
};

SimHidppMouseSpec withFeatures(std::vector<std::uint16_t> features) {
  SimHidppMouseSpec spec;
  spec.features = std::move(features);
  return spec;
}

TEST_F(HidppFeaturesTest, HostileDPIListIsCutAtTheBound) {
  // The same 80 copies of one-then-a-range-to-65535 as in the codec test, sent through the
  // feature's list pages, show that the bound also holds end to end.
  auto spec = withFeatures({0x2202});
  spec.dpiList.clear();
  for (int copy = 0; copy < 80; ++copy)
    spec.dpiList.insert(spec.dpiList.end(), {0x00, 0x01, 0xE0, 0x01, 0xFF, 0xFF});
  auto interface = wired(spec);
  const auto options = interface->availableDPIOptions(0xFF);
  EXPECT_EQ(options.size(), hidpp::kMaxDPIOptions);
  EXPECT_EQ(options.back(), 1024);
}

TEST_F(HidppFeaturesTest, CurrentDPIPrefersTheExtendedFeature) {
  auto spec = withFeatures({0x2202, 0x2201});
  spec.dpi = 0;
  spec.defaultDPI = 1600;
  auto interface = wired(spec);
  EXPECT_EQ(interface->currentDPI(0xFF), 1600);
  // With the default now 0 the extended feature still answers, so the result is empty, and the
  // request list shows it was asked twice and the adjustable feature never.
  mouse->update([](SimHidppMouseSpec& s) { s.defaultDPI = 0; });
  EXPECT_EQ(interface->currentDPI(0xFF), std::nullopt);
  EXPECT_EQ(featureRequests(),
            (std::vector<Bytes>{request(0xFF, 1, 5, {0}), request(0xFF, 1, 5, {0})}))
      << "the adjustable feature is not asked once the extended one answered";
}

TEST_F(HidppFeaturesTest, CurrentDPIFallsBackWhenTheExtendedFeatureIsSilent) {
  auto spec = withFeatures({0x2202, 0x2201});
  spec.dpi = 800;
  // The short reply timeout keeps the wait for the silenced function brief before the feature at
  // place 2 answers 800.
  auto interface = wired(spec, kShortReplyTimeout);
  mouse->silence(0x2202, 5);
  EXPECT_EQ(interface->currentDPI(0xFF), 800);
  EXPECT_EQ(featureRequests(),
            (std::vector<Bytes>{request(0xFF, 1, 5, {0}), request(0xFF, 2, 2, {0})}));
}

TEST_F(HidppFeaturesTest, DPIOptionsComeFromTheListPages) {
  const Bytes list = {0x01, 0x90, 0x03, 0x20, 0x06, 0x40, 0x0C, 0x80, 0x00, 0x00};
  {
    auto spec = withFeatures({0x2201});
    spec.dpiList = list;
    auto interface = wired(spec);
    EXPECT_EQ(interface->availableDPIOptions(0xFF), (Values{400, 800, 1600, 3200}));
    EXPECT_EQ(featureRequests(), std::vector<Bytes>{request(0xFF, 1, 1, {0, 0, 0})});
  }
  {
    // A malformed extended list gives way to the adjustable feature's list
    // (which this mouse encodes the same way).
    auto spec = withFeatures({0x2202, 0x2201});
    // A range with no value before it decodes to nothing; both features return these bytes, so
    // after asking each once the options are empty.
    spec.dpiList = {0xE0, 0x64, 0x0C, 0x80, 0x00, 0x00};
    auto interface = wired(spec);
    EXPECT_EQ(interface->availableDPIOptions(0xFF), Values{});
    EXPECT_EQ(featureRequests(),
              (std::vector<Bytes>{request(0xFF, 1, 2, {0, 0, 0}), request(0xFF, 2, 1, {0, 0, 0})}));
  }
  {
    auto spec = withFeatures({0x2202, 0x2201});
    spec.dpiList = list;
    auto interface = wired(spec, kShortReplyTimeout);
    mouse->silence(0x2202, 2);
    EXPECT_EQ(interface->availableDPIOptions(0xFF), (Values{400, 800, 1600, 3200}));
    mouse->silence(0x2201, 1);
    EXPECT_EQ(interface->availableDPIOptions(0xFF), Values{});
  }
}

TEST_F(HidppFeaturesTest, DPIListWithoutAnEndIsReadForAtMost32Pages) {
  auto spec = withFeatures({0x2201});
  spec.dpiList.clear();
  Values expected;
  // These are 240 two-byte values with no 0x0000 pair: the reader asks pages 0 to 31 and stops,
  // and all 240 values still arrive in that span.
  for (std::uint8_t value = 1; value <= 240; ++value) {
    spec.dpiList.push_back(0);
    spec.dpiList.push_back(value);
    expected.push_back(value);
  }
  auto interface = wired(spec);
  EXPECT_EQ(interface->availableDPIOptions(0xFF), expected);
  const auto requests = featureRequests();
  ASSERT_EQ(requests.size(), 32u);
  EXPECT_EQ(requests.back(), request(0xFF, 1, 1, {0, 0, 31}));
}

TEST_F(HidppFeaturesTest, SetDPIKeepsTheYResolutionAndLiftOffDistance) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> features;
    std::uint8_t sensorFlags;
    Bytes write;
    Bytes readBack;
  };
  // 1600 is written as 0x06 0x40, and the kept Y resolution 1200 as 0x04 0xB0 with lift-off 2.
  // With sensor flags 0 both are sent as zero, and the adjustable feature takes the DPI alone.
  const std::vector<Case> cases = {
      {"separate Y and LOD",
       {0x0005, 0x2202},
       0x03,
       request(0xFF, 2, 6, {0, 0x06, 0x40, 0x04, 0xB0, 0x02}),
       request(0xFF, 2, 5, {0})},
      {"neither supported",
       {0x0005, 0x2202},
       0x00,
       request(0xFF, 2, 6, {0, 0x06, 0x40, 0, 0, 0}),
       request(0xFF, 2, 5, {0})},
      {"adjustable DPI",
       {0x0005, 0x2201},
       0x03,
       request(0xFF, 2, 3, {0, 0x06, 0x40}),
       request(0xFF, 2, 2, {0})},
  };
  for (const auto& c : cases) {
    auto spec = withFeatures(c.features);
    spec.sensorFlags = c.sensorFlags;
    spec.yDPI = 1200;
    spec.lod = 2;
    auto interface = wired(spec);
    EXPECT_TRUE(interface->setDPI(1600, {800, 1600})) << c.name;
    EXPECT_EQ(writeAndReadBack(), (std::vector<Bytes>{c.write, c.readBack})) << c.name;
    EXPECT_EQ(mouse->state().dpi, 1600) << c.name;
  }
}

TEST_F(HidppFeaturesTest, SetDPIRefusesValuesOutsideTheOptionsAndFallsBack) {
  auto interface = wired(withFeatures({0x0005, 0x2202, 0x2201}), kShortReplyTimeout);
  EXPECT_FALSE(interface->setDPI(1500, {800, 1600}));
  EXPECT_TRUE(takeSent(device).empty());
  // With the extended setter silent, 800 (0x03 0x20) goes to the adjustable feature at place 3.
  mouse->silence(0x2202, 6);
  EXPECT_TRUE(interface->setDPI(800, {800, 1600}));
  EXPECT_EQ(writeAndReadBack(),
            (std::vector<Bytes>{request(0xFF, 3, 3, {0, 0x03, 0x20}), request(0xFF, 3, 2, {0})}));
}

TEST_F(HidppFeaturesTest, ReportRateOptionsFollowTheMasks) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> features;
    std::uint16_t extendedMask;
    std::uint8_t mask;
    Values options;
  };
  // In the extended mask, bits 0 to 3 give 125 to 1000 and bit 6 gives 8000, while in 0xFF88 only
  // bit 3 counts. Millisecond mask bit n means n+1 ms, listed highest rate first. An empty
  // extended mask hands over to it, where 0x02 means 2 ms, or 500.
  const std::vector<Case> cases = {
      {"extended low four", {0x8061}, 0x000F, 0, {125, 250, 500, 1000}},
      {"extended 1000 and 8000", {0x8061}, 0x0048, 0, {1000, 8000}},
      {"extended high bits ignored", {0x8061}, 0xFF88, 0, {1000}},
      {"milliseconds, highest first", {0x8060}, 0, 0xFF, {1000, 500, 333, 250, 200, 167, 143, 125}},
      {"empty extended mask falls back", {0x8061, 0x8060}, 0x0000, 0x02, {500}},
      {"neither feature", {0x1004}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    auto spec = withFeatures(c.features);
    spec.extendedRateMask = c.extendedMask;
    spec.rateMask = c.mask;
    auto interface = wired(spec);
    const auto metrics = interface->pollingMetrics(0xFF, false);
    EXPECT_EQ(metrics.options, c.options) << c.name;
    // Passing false skips reading the current rate, so value stays empty.
    EXPECT_EQ(metrics.value, std::nullopt) << c.name;
  }
}

TEST_F(HidppFeaturesTest, CurrentReportRateIsTheMatchingOption) {
  auto spec = withFeatures({0x8060});
  spec.rateMask = 0xFF;
  auto interface = wired(spec);
  // Byte 4 is 4 ms, or 250; 0 and 9 match no offered rate and give no value.
  for (const auto& [byte, rate] : std::vector<std::pair<std::uint8_t, std::optional<std::int64_t>>>{
           {4, 250}, {0, std::nullopt}, {9, std::nullopt}}) {
    mouse->update([b = byte](SimHidppMouseSpec& s) { s.rateMilliseconds = b; });
    EXPECT_EQ(interface->pollingMetrics(0xFF, true).value, rate) << int(byte);
  }
  EXPECT_EQ(interface->pollingMetrics(0xFF, false).options.size(), 8U);
  const auto current = request(0xFF, 1, 1);
  // Function 0 appears once across four calls, so the option list is kept and reused, while each
  // call passing true adds one current-rate read.
  EXPECT_EQ(featureRequests(), (std::vector<Bytes>{request(0xFF, 1, 0), current, current, current}))
      << "the offered rates are asked for once";
}

TEST_F(HidppFeaturesTest, SilentExtendedRateFeatureGivesWayToTheMillisecondFeature) {
  auto spec = withFeatures({0x8061, 0x8060});
  spec.rateMask = 0x01;
  spec.rateMilliseconds = 1;
  auto interface = wired(spec, kShortReplyTimeout);
  // Mask 0x01 offers only 1 ms, so both the options and the current 1 ms read as 1000.
  mouse->silence(0x8061, 1);
  const auto metrics = interface->pollingMetrics(0xFF, true);
  EXPECT_EQ(metrics.options, Values{1000});
  EXPECT_EQ(metrics.value, 1000);
}

TEST_F(HidppFeaturesTest, SetReportRateUsesTheFeatureThatOffersTheRate) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> features;
    std::int64_t rate;
    std::vector<Bytes> writeAndReadBack;  // empty: refused
  };
  // The extended feature writes the index of the rate's mask bit, 3 for 1000, and the millisecond
  // feature writes the interval. 333 exists only as 3 ms, so that write goes to the millisecond
  // feature at place 3 although the extended one is listed first.
  const std::vector<Case> cases = {
      {"extended index", {0x0005, 0x8061}, 1000, {request(0xFF, 2, 3, {3}), request(0xFF, 2, 2)}},
      {"milliseconds", {0x0005, 0x8060}, 1000, {request(0xFF, 2, 2, {1}), request(0xFF, 2, 1)}},
      {"only the millisecond feature offers it",
       {0x0005, 0x8061, 0x8060},
       333,
       {request(0xFF, 3, 2, {3}), request(0xFF, 3, 1)}},
      {"nobody offers it", {0x0005, 0x8061, 0x8060}, 8000, {}},
      {"neither feature", {0x0005}, 1000, {}},
  };
  for (const auto& c : cases) {
    auto spec = withFeatures(c.features);
    spec.rateMask = 0xFF;
    auto interface = wired(spec);
    EXPECT_EQ(interface->setPollingRate(c.rate), !c.writeAndReadBack.empty()) << c.name;
    if (!c.writeAndReadBack.empty()) {
      EXPECT_EQ(writeAndReadBack(), c.writeAndReadBack) << c.name;
    }
  }
}

TEST_F(HidppFeaturesTest, BatteryFallsThroughTheThreeFeatures) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> features;
    std::uint8_t unified;
    std::uint8_t status;
    std::optional<std::int64_t> percent;
  };
  // 0x0F13 millivolts is 3859, which the voltage curve puts at 60. A unified or status value above
  // 100 is not believed and hands over to the next feature.
  const std::vector<Case> cases = {
      {"unified", {0x1004, 0x1000}, 64, 55, 64},
      {"unified above 100 gives way", {0x1004, 0x1000}, 101, 55, 55},
      {"status above 100 gives way to voltage", {0x1000, 0x1001}, 0, 200, 60},
      {"voltage", {0x1001}, 0, 0, 60},
      {"none", {0x2201}, 50, 50, std::nullopt},
  };
  for (const auto& c : cases) {
    auto spec = withFeatures(c.features);
    spec.batteryPercent = c.unified;
    spec.statusBatteryPercent = c.status;
    spec.batteryMillivolts = 0x0F13;
    auto interface = wired(spec);
    EXPECT_EQ(interface->batteryPercent(0xFF), c.percent) << c.name;
  }
}

TEST_F(HidppFeaturesTest, WritesTheMouseAcknowledgesButKeepsAreReportedAsFailed) {
  // In onboard-profile mode a mouse answers DPI and report-rate writes as if it
  // took them and keeps its own settings.
  struct Case {
    const char* name;
    std::vector<std::uint16_t> features;
  };
  const std::vector<Case> cases = {
      {"extended DPI and extended rate", {0x0005, 0x2202, 0x8061}},
      {"adjustable DPI and millisecond rate", {0x0005, 0x2201, 0x8060}},
  };
  for (const auto& c : cases) {
    auto spec = withFeatures(c.features);
    spec.rateMask = 0xFF;
    spec.acknowledgesWithoutApplying = true;
    auto interface = wired(spec);
    EXPECT_FALSE(interface->setDPI(800, {800, 1600})) << c.name;
    // The read-back still shows 1600 DPI, extended rate index 3 and 1 ms, so each acknowledged
    // write is reported as failed.
    EXPECT_EQ(mouse->state().dpi, 1600) << c.name;
    EXPECT_FALSE(interface->setPollingRate(250)) << c.name;
    EXPECT_EQ(mouse->state().extendedRateIndex, 3) << c.name;
    EXPECT_EQ(mouse->state().rateMilliseconds, 1) << c.name;

    // Once the mouse applies writes, the same interface succeeds with the same values.
    mouse->update([](SimHidppMouseSpec& s) { s.acknowledgesWithoutApplying = false; });
    EXPECT_TRUE(interface->setDPI(800, {800, 1600})) << c.name;
    EXPECT_TRUE(interface->setPollingRate(250)) << c.name;
  }
}

TEST_F(HidppFeaturesTest, UnifiedBatteryWithoutAChargeReadsTheLevel) {
  // Some mice report a state of charge of 0 and only the level bits.
  struct Case {
    std::uint8_t charge;
    std::uint8_t levels;
    std::optional<std::int64_t> percent;
  };
  // With charge 0 the highest set level bit decides: 0x08 is 90, 0x04 is 50, 0x02 is 20 and 0x01
  // is 5, so 0x0C reads 90 and no bits read 0. A nonzero charge such as 37 is taken as it is.
  const std::vector<Case> cases = {
      {0, 0x08, 90}, {0, 0x04, 50}, {0, 0x02, 20},  {0, 0x01, 5},
      {0, 0x0C, 90}, {0, 0x00, 0},  {37, 0x04, 37},
  };
  for (const auto& c : cases) {
    auto spec = withFeatures({0x1004});
    spec.batteryPercent = c.charge;
    spec.batteryLevels = c.levels;
    auto interface = wired(spec);
    EXPECT_EQ(interface->batteryPercent(0xFF), c.percent)
        << int{c.charge} << " with levels " << int{c.levels};
  }
}

}  // namespace
}  // namespace clikora::testing
