/*
 * Tests the value types of the driver model and the defaults of MouseDeviceDriver. They cover the
 * bit set of metric fields, the table of lighting effects, equality of lighting zones and the
 * empty configuration. Two small subclasses supply only what the base class leaves abstract. The
 * tests then check each answer the base gives by default, and how its default makeSession follows
 * bindingScore.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/mouse_device_driver.hpp"
#include "devices/mouse_driver_metrics.hpp"
#include "devices/mouse_lighting.hpp"
#include "hid_test_support.hpp"

namespace clikora {
namespace {

using Fields = MouseDriverMetricFields;

// The seven members together give 127, which is the seven lowest bits. Removing connection leaves
// 126, so connection is the raw value 1.
TEST(MouseDriverMetricFields, RawValuesAndSetOperations) {
  EXPECT_EQ(Fields::all.rawValue, 127);
  EXPECT_EQ((Fields::all - Fields::connection).rawValue, 126);
  EXPECT_EQ((Fields{Fields::connection, Fields::battery, Fields::dpi, Fields::pollingRate,
                    Fields::name, Fields::capabilities, Fields::lighting}),
            Fields::all);

  // 0x80 lies outside all. The set is still not empty and contains none of the seven members. A
  // union with all gives 0xFF, so bits that are not known are kept, not masked away.
  const Fields unknownBit(0x80);
  EXPECT_FALSE(unknownBit.isEmpty());
  for (const auto member : {Fields::connection, Fields::battery, Fields::dpi, Fields::pollingRate,
                            Fields::name, Fields::capabilities, Fields::lighting})
    EXPECT_FALSE(unknownBit.contains(member));
  EXPECT_EQ((unknownBit | Fields::all).rawValue, 0xFF);  // unknown bits are kept

  Fields fields{Fields::battery, Fields::dpi};
  EXPECT_TRUE(fields.contains(Fields::dpi));
  EXPECT_FALSE(fields.contains(Fields::name));
  EXPECT_TRUE(fields.isSubset(Fields::all));
  EXPECT_TRUE(Fields::all.isSuperset(fields));
  EXPECT_EQ((fields & Fields{Fields::dpi, Fields::name}), Fields::dpi);
  // dpi is in both operands, so the symmetric difference drops it and leaves battery and name.
  EXPECT_EQ((fields ^ Fields{Fields::dpi, Fields::name}), (Fields{Fields::battery, Fields::name}));
  fields.insert(Fields::lighting);
  fields.remove(Fields::battery);
  EXPECT_EQ(fields, (Fields{Fields::dpi, Fields::lighting}));
  EXPECT_TRUE(Fields().isEmpty());
}

TEST(MouseLightingEffect, RawValuesTitlesAndFlags) {
  struct Case {
    MouseLightingEffect effect;
    const char* raw;
    const char* title;
    bool color, intensity, duration;
  };
  const std::vector<Case> cases = {
      {MouseLightingEffect::off, "off", "Off", false, false, false},
      {MouseLightingEffect::solid, "solid", "Solid", true, false, false},
      {MouseLightingEffect::cycle, "cycle", "Color cycle", false, true, true},
      {MouseLightingEffect::breathing, "breathing", "Breathing", true, true, true},
  };
  // The cases must list the effects in the order of kAllMouseLightingEffects. The loop also checks
  // that each raw string parses back to its effect.
  ASSERT_EQ(kAllMouseLightingEffects.size(), cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& testCase = cases[index];
    EXPECT_EQ(kAllMouseLightingEffects[index], testCase.effect);
    EXPECT_EQ(toString(testCase.effect), testCase.raw);
    EXPECT_EQ(mouseLightingEffectFromString(testCase.raw), testCase.effect);
    EXPECT_EQ(title(testCase.effect), testCase.title);
    EXPECT_EQ(usesColor(testCase.effect), testCase.color);
    EXPECT_EQ(supportsIntensity(testCase.effect), testCase.intensity);
    EXPECT_EQ(supportsDuration(testCase.effect), testCase.duration);
  }
  // Parsing is case-sensitive: a title such as "Solid" is no raw value, and an empty string parses
  // to nothing.
  EXPECT_FALSE(mouseLightingEffectFromString("Solid"));
  EXPECT_FALSE(mouseLightingEffectFromString(""));
}

// Equality compares supportedEffects in order, so the same effects in another order are unequal.
// It also compares each colour channel and the duration.
TEST(MouseLightingZone, EqualityCoversEveryField) {
  const MouseLightingZone zone{1,
                               "Logo",
                               {MouseLightingEffect::off, MouseLightingEffect::solid},
                               true,
                               MouseLightingEffect::solid,
                               {255, 0, 10},
                               100,
                               3000};
  EXPECT_EQ(zone, zone);
  auto reordered = zone;
  reordered.supportedEffects = {MouseLightingEffect::solid, MouseLightingEffect::off};
  EXPECT_NE(zone, reordered);
  auto slower = zone;
  slower.durationMs = 3001;
  EXPECT_NE(zone, slower);
  auto bluer = zone;
  bluer.color.blue = 11;
  EXPECT_NE(zone, bluer);
}

// A driver that provides only what has no default.
class MinimalDriver : public MouseDeviceDriver {
 public:
  explicit MinimalDriver(platform::hid::DeviceRef device) : device_(std::move(device)) {}
  [[nodiscard]] std::string driverID() const override { return "minimal"; }
  // sessionKey joins driverID and this locationID with '|', as DefaultAnswers expects.
  [[nodiscard]] std::int64_t locationID() const override { return 336592896; }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override {
    return device == device_;
  }
  // Records every fields argument, so a test can see what the base's no-argument readMetrics asks
  // for.
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override {
    askedFields.push_back(fields);
    return {};
  }

  std::vector<MouseDriverMetricFields> askedFields;

 private:
  platform::hid::DeviceRef device_;
};

// A driver that also serves other devices at its location, as the vendor-interface
// drivers do.
class LocationDriver final : public MinimalDriver {
 public:
  using MinimalDriver::MinimalDriver;
  // Scores 100 for its own device, 90 for another device at the same location, and 0 otherwise.
  [[nodiscard]] std::int64_t bindingScore(const MouseDeviceTarget& target) const override {
    return represents(target.device) ? 100 : (target.locationID == locationID() ? 90 : 0);
  }
};

TEST(MouseDeviceDriver, DefaultAnswers) {
  testing::SimHidSystem system;
  const platform::hid::DeviceRef own = system.connect(testing::usbDevice(1, 2));
  const platform::hid::DeviceRef other = system.connect(testing::usbDevice(1, 3));
  auto driver = std::make_shared<MinimalDriver>(own);

  EXPECT_TRUE(driver->pollingRateOptions().empty());
  EXPECT_FALSE(driver->canChangeDPI());
  EXPECT_FALSE(driver->canChangePollingRate());
  EXPECT_FALSE(driver->canChangeLighting());
  EXPECT_FALSE(driver->reportsConnectionState());
  EXPECT_EQ(driver->writePolicy(), MouseDriverWritePolicy::verifiedDevice);
  EXPECT_EQ(driver->sessionKey(), "minimal|336592896");

  // Both targets have the driver's location, so the default score rests on represents() alone: 100
  // for the own device and 0 for the other.
  const MouseDeviceTarget ownTarget{own, "id", 1, 2, "Mouse", 336592896};
  const MouseDeviceTarget otherTarget{other, "id2", 1, 3, "Mouse", 336592896};
  EXPECT_EQ(driver->bindingScore(ownTarget), 100);
  EXPECT_EQ(driver->bindingScore(otherTarget), 0);
  EXPECT_EQ(driver->makeSession(ownTarget), driver);
  EXPECT_EQ(driver->makeSession(otherTarget), nullptr);

  EXPECT_FALSE(driver->setDPI(800, {800, 1600}));
  EXPECT_FALSE(driver->setPollingRate(1000));
  EXPECT_FALSE(driver->setLighting({}));

  // The cast is needed because declaring readMetrics in MinimalDriver hides the base's no-argument
  // overload. That overload asks once, for all fields.
  static_cast<MouseDeviceDriver&>(*driver).readMetrics();
  EXPECT_EQ(driver->askedFields, std::vector{MouseDriverMetricFields::all});
}

// usbDevice gets the same arguments twice, but the two connections are distinct refs, so the
// driver does not represent mouse. Its own score of 90 is nonzero, and the base makeSession hands
// back the driver itself.
TEST(MouseDeviceDriver, DefaultSessionFollowsTheDriversOwnScore) {
  testing::SimHidSystem system;
  const platform::hid::DeviceRef vendorInterface = system.connect(testing::usbDevice(1, 2, 7));
  const platform::hid::DeviceRef mouse = system.connect(testing::usbDevice(1, 2, 7));
  auto driver = std::make_shared<LocationDriver>(vendorInterface);
  const MouseDeviceTarget target{mouse, "id", 1, 2, "Mouse", 336592896};
  ASSERT_FALSE(driver->represents(mouse));
  EXPECT_EQ(driver->bindingScore(target), 90);
  EXPECT_EQ(driver->makeSession(target), driver);
}

// An empty configuration has no value in any optional field and no entries in either list.
TEST(MouseDriverConfiguration, EmptyHasNothing) {
  const auto empty = MouseDriverConfiguration::empty();
  EXPECT_TRUE(empty.pollingRateOptions.empty());
  EXPECT_FALSE(empty.transactionID);
  EXPECT_FALSE(empty.protocolVersion);
  EXPECT_TRUE(empty.dpiOptions.empty());
  EXPECT_FALSE(empty.dpiStep);
}

}  // namespace
}  // namespace clikora
