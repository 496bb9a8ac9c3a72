#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/mouse_device_driver_factory.hpp"
#include "hid_test_support.hpp"

namespace clikora {
namespace {

using Factory = MouseDeviceDriverFactory;

// Records what each constructor was given and builds a plain driver.
class RecordedDriver final : public MouseDeviceDriver {
 public:
  // Keeps the device so represents() can answer by DeviceRef equality, with no lookup through the
  // simulated system.
  RecordedDriver(std::string id, platform::hid::DeviceRef device)
      : id_(std::move(id)), device_(std::move(device)) {}
  [[nodiscard]] std::string driverID() const override { return id_; }
  [[nodiscard]] std::int64_t locationID() const override { return 1; }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override {
    return device == device_;
  }
  MouseDriverMetrics readMetrics(MouseDriverMetricFields /*fields*/) override { return {}; }

  // Only the razerUSB and steelSeries recorders fill these fields, so each holds what the factory
  // passed to that constructor; every other driver leaves them empty.
  std::vector<std::int64_t> pollingRates;
  std::optional<std::uint8_t> transactionID;
  std::optional<MouseDriverConfiguration> configuration;

 private:
  std::string id_;
  platform::hid::DeviceRef device_;
};

class DriverFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each recorder bumps calls before it builds anything, so calls counts constructor calls,
    // refusals included, and stays 0 when make never reaches a constructor.
    Factory::Constructors recording;
    recording.logitechHIDPP = [this](const platform::hid::DeviceRef& hid) {
      ++calls;
      return std::make_shared<RecordedDriver>("logitech-hidpp", hid);
    };
    recording.razerUSB = [this](const platform::hid::DeviceRef& hid,
                                const MouseDriverConfiguration& configuration) {
      ++calls;
      auto driver = std::make_shared<RecordedDriver>("razer-vendor-90", hid);
      driver->pollingRates = configuration.pollingRateOptions;
      driver->transactionID = configuration.transactionID;
      return driver;
    };
    recording.razerBluetooth = [this](const platform::hid::DeviceRef& hid) {
      ++calls;
      // Setting refuse makes this constructor return nullptr, which stands for a driver that
      // declines the device.
      return refuse ? nullptr : std::make_shared<RecordedDriver>("razer-bluetooth", hid);
    };
    recording.steelSeries = [this](const platform::hid::DeviceRef& hid,
                                   const MouseDriverConfiguration& configuration) {
      ++calls;
      auto driver = std::make_shared<RecordedDriver>("steelseries", hid);
      driver->configuration = configuration;
      return driver;
    };
    // The previous set must be restored in TearDown, or later tests in the binary would go on
    // building RecordedDrivers.
    previous_ = Factory::setConstructors(std::move(recording));
  }
  void TearDown() override { Factory::setConstructors(std::move(previous_)); }

  // The cast to a reference throws std::bad_cast if make returned any other driver type, so a
  // wrapped or replaced driver fails the test.
  static RecordedDriver& recorded(const Factory::DriverPointer& driver) {
    return dynamic_cast<RecordedDriver&>(*driver);
  }

  testing::SimHidSystem system;
  // Declared after system, so system is built first and is ready when this initializer connects to
  // it.
  platform::hid::DeviceRef device = system.connect(testing::usbDevice(0x1532, 0x0084));
  int calls = 0;
  bool refuse = false;

 private:
  Factory::Constructors previous_;
};

// Lookups must match exactly: a change of case, an empty string, a trailing space or an
// unregistered vendor all give no attachment.
TEST(DriverRegistry, OrderIdsAndAttachments) {
  EXPECT_EQ(Factory::registrationIDs,
            (std::array<std::string_view, 4>{"logitech-hidpp", "razer-vendor-90", "razer-bluetooth",
                                             "steelseries"}));
  using Attachment = MouseDriverAttachment;
  EXPECT_EQ(Factory::attachment("logitech-hidpp"), Attachment::protocolInterface);
  EXPECT_EQ(Factory::attachment("razer-vendor-90"), Attachment::protocolInterface);
  EXPECT_EQ(Factory::attachment("razer-bluetooth"), Attachment::logicalDevice);
  EXPECT_EQ(Factory::attachment("steelseries"), Attachment::protocolInterface);
  for (const char* unknown : {"Logitech-HIDPP", "", "steelseries ", "corsair"})
    EXPECT_FALSE(Factory::attachment(unknown)) << unknown;
}

// The configuration sets no transactionID, yet the driver gets 0xFF, so make supplies 0xFF when
// the field is absent. 0x00 passes through unchanged, so only an absent value is replaced, not a
// zero one.
TEST_F(DriverFactory, PassesEachDriverItsSettings) {
  MouseDriverConfiguration configuration;
  configuration.pollingRateOptions = {125, 500, 1000};
  configuration.protocolVersion = 2;
  configuration.dpiOptions = {800};
  configuration.dpiStep = 100;

  auto razer = Factory::make("razer-vendor-90", device, configuration);
  ASSERT_TRUE(razer);
  EXPECT_EQ(recorded(razer).transactionID, 0xFF);
  EXPECT_EQ(recorded(razer).pollingRates, configuration.pollingRateOptions);
  configuration.transactionID = 0x3F;
  EXPECT_EQ(recorded(Factory::make("razer-vendor-90", device, configuration)).transactionID, 0x3F);
  configuration.transactionID = 0x00;
  EXPECT_EQ(recorded(Factory::make("razer-vendor-90", device, configuration)).transactionID, 0x00);
  EXPECT_EQ(recorded(Factory::make("razer-vendor-90", device)).transactionID, 0xFF);

  auto steelSeries = Factory::make("steelseries", device, configuration);
  // SteelSeries gets the whole configuration; make without one passes
  // MouseDriverConfiguration::empty().
  EXPECT_EQ(recorded(steelSeries).configuration, configuration);
  EXPECT_EQ(recorded(Factory::make("steelseries", device)).configuration,
            MouseDriverConfiguration::empty());

  EXPECT_EQ(Factory::make("logitech-hidpp", device, configuration)->driverID(), "logitech-hidpp");
  EXPECT_EQ(Factory::make("razer-bluetooth", device, configuration)->driverID(), "razer-bluetooth");
}

// Unknown IDs are rejected before any constructor runs, which keeps calls at 0. A refusal is one
// real call whose nullptr make returns as is.
TEST_F(DriverFactory, UnknownIdsAndRefusalsBuildNothing) {
  EXPECT_EQ(Factory::make("Logitech-hidpp", device), nullptr);
  EXPECT_EQ(Factory::make("", device), nullptr);
  EXPECT_EQ(Factory::make("corsair", device), nullptr);
  EXPECT_EQ(calls, 0);

  refuse = true;
  EXPECT_EQ(Factory::make("razer-bluetooth", device), nullptr);
  EXPECT_EQ(calls, 1);
}

// make caches nothing: two calls for the same ID and device give two distinct drivers.
TEST_F(DriverFactory, EveryCallBuildsANewDriver) {
  auto first = Factory::make("logitech-hidpp", device);
  auto second = Factory::make("logitech-hidpp", device);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
}

TEST(DriverStandIns, KeepEveryIdRegisteredAndBuildNothing) {
  const auto previous = Factory::setConstructors(Factory::standInConstructors());
  testing::SimHidSystem system;
  const auto mouse = system.connect(testing::usbDevice(0x1532, 0x0084, 42));
  mouse->setProperty("MaxFeatureReportSize", std::int64_t{90});
  MouseDriverConfiguration configuration;
  configuration.protocolVersion = 2;
  for (const auto id : Factory::registrationIDs) {
    EXPECT_TRUE(Factory::attachment(id)) << id;
    EXPECT_EQ(Factory::make(id, mouse, configuration), nullptr) << id;
  }
  // Nothing was opened or sent.
  EXPECT_EQ(mouse->openCount(), 0);
  EXPECT_TRUE(mouse->sentReports().empty());
  Factory::setConstructors(previous);
}

}  // namespace
}  // namespace clikora
