/*
 * Tests the simulated HID layer. This covers matching dictionaries against device properties,
 * typed property readers with a search up a device's ancestors, and a manager that filters devices
 * and reports arrivals and removals. It also covers per-device reports, with open-state checks,
 * failure injection, logs of what was sent and requested, input-report delivery and element
 * values. Devices are connected through the SimHidSystem fixture's registry. Callbacks and
 * injected input reports run only when the virtual scheduler's main queue is pumped with
 * runUntilIdle, which is why tests pump it before checking. The last test sends requests from a
 * worker thread while the main thread pumps.
 */
#include "platform/sim/sim_hid.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hid_test_support.hpp"
#include "platform/hid.hpp"

namespace clikora {
namespace {

using platform::hid::Bytes;
using platform::hid::DeviceRef;
using platform::hid::MatchingDictionary;
using platform::hid::ReportType;
using platform::hid::Status;
using sim::SimHidOperation;

// Matches a generic desktop mouse, usage page 1 with usage 2. Devices built by mouse() satisfy it.
const MatchingDictionary kMice{{"DeviceUsagePage", std::int64_t{1}},
                               {"DeviceUsage", std::int64_t{2}}};

// Adds the primary usage pair to a USB device so that kMice matches it. The product id lets tests
// tell several mice apart.
platform::hid::PropertyMap mouse(std::int64_t productID) {
  auto properties = testing::usbDevice(0x046d, productID);
  properties["PrimaryUsagePage"] = std::int64_t{1};
  properties["PrimaryUsage"] = std::int64_t{2};
  return properties;
}

// Records manager callbacks in order, so tests can compare whole vectors of handles.
class SimHid : public ::testing::Test {
 protected:
  // Collects what a manager reports, in order.
  void watch(platform::hid::Manager& manager) {
    subscriptions_.push_back(
        manager.onDeviceMatching([this](const DeviceRef& device) { arrivals.push_back(device); }));
    subscriptions_.push_back(
        manager.onDeviceRemoval([this](const DeviceRef& device) { removals.push_back(device); }));
  }

  testing::SimHidSystem system;
  std::vector<DeviceRef> arrivals;
  std::vector<DeviceRef> removals;

 private:
  // Holding these tokens keeps both callbacks registered for the life of the fixture. The
  // input-report test shows that resetting a subscription stops delivery.
  std::vector<Subscription> subscriptions_;
};

// The usage keys are matched against every pair in usagePairs, not only the primary usage. An
// empty dictionary matches any device.
TEST(HidMatching, DictionaryEntries) {
  testing::SimHidSystem system;
  sim::SimHidDeviceSpec spec;
  spec.properties = testing::usbDevice(0x1532, 0x0084);
  spec.properties["PrimaryUsagePage"] = std::int64_t{1};
  spec.properties["PrimaryUsage"] = std::int64_t{6};  // keyboard first
  spec.usagePairs = {{1, 6}, {1, 2}, {0xff00, 1}};
  const auto device = system.registry.connect(spec);

  struct Case {
    MatchingDictionary dictionary;
    bool matches;
  };
  // The fourth case fails because page 0xff00 pairs only with usage 1 here: page and usage must
  // come from the same pair, although page 1 does have usage 2. Values compare by type and exact
  // text, so "usb" does not match "USB", and a string "1532" does not match the integer id. A key
  // the device lacks never matches.
  const std::vector<Case> cases = {
      {{}, true},
      {kMice, true},  // any top-level usage counts
      {{{"DeviceUsagePage", std::int64_t{0xff00}}}, true},
      {{{"DeviceUsagePage", std::int64_t{0xff00}}, {"DeviceUsage", std::int64_t{2}}}, false},
      {{{"DeviceUsage", std::int64_t{3}}}, false},
      {{{"Transport", std::string("USB")}, {"VendorID", std::int64_t{0x1532}}}, true},
      {{{"Transport", std::string("usb")}}, false},
      {{{"VendorID", std::string("1532")}}, false},
      {{{"ProductID", std::int64_t{0x0085}}}, false},
      {{{"MaxFeatureReportSize", std::int64_t{90}}}, false},  // absent property
  };
  // The index in the message identifies which case failed.
  for (std::size_t index = 0; index < cases.size(); ++index)
    EXPECT_EQ(platform::hid::matches(cases[index].dictionary, *device), cases[index].matches)
        << "case " << index;
}

// A typed reader returns nothing when the stored value has a different type; no conversion is
// done.
TEST(HidProperties, TypedReadersAndAncestors) {
  testing::SimHidSystem system;
  sim::SimHidDeviceSpec spec;
  spec.properties = {{"Product", std::string(" Mouse ")},
                     {"VendorID", std::string("1133")},
                     {"Built-In", std::int64_t{1}},
                     {"BatteryPercent", std::int64_t{120}},
                     {"Data", Bytes{1, 2}}};
  spec.ancestors = {{{"BatteryPercent", std::int64_t{50}}, {"DPI", std::int64_t{800}}},
                    {{"DPI", std::int64_t{1600}}, {"MouseDPI", std::int64_t{400}}}};
  const auto device = system.registry.connect(spec);

  EXPECT_EQ(device->stringProperty("Product"), " Mouse ");
  EXPECT_FALSE(device->numberProperty("VendorID"));  // text is no number
  EXPECT_FALSE(device->stringProperty("Data"));
  EXPECT_FALSE(device->numberProperty("Missing"));
  // An integer 1 reads as true, but a string is no bool.
  EXPECT_EQ(device->boolProperty("Built-In"), true);
  EXPECT_FALSE(device->boolProperty("Product"));
  // The device itself first, then its parent, then that parent's parent.
  EXPECT_EQ(platform::hid::numberValue(device->searchProperty("BatteryPercent")), 120);
  EXPECT_EQ(platform::hid::numberValue(device->searchProperty("DPI")), 800);
  EXPECT_EQ(platform::hid::numberValue(device->searchProperty("MouseDPI")), 400);
  EXPECT_FALSE(device->searchProperty("Missing"));
  EXPECT_FALSE(device->property("DPI"));
}

// The manager lists nothing until a matching dictionary is set. Afterwards copyDevices holds only
// devices that match, so the 0xc52b device without mouse usages is left out.
TEST_F(SimHid, ManagerReportsArrivalsAndRemovalsOnTheMainQueue) {
  const auto present = system.connect(mouse(0xc08b));
  system.connect(testing::usbDevice(0x046d, 0xc52b));  // not a mouse
  auto manager = system.registry.makeManager();
  watch(*manager);
  EXPECT_TRUE(manager->copyDevices().empty());  // no matching yet
  manager->setDeviceMatching(kMice);
  EXPECT_EQ(manager->copyDevices(), std::vector<DeviceRef>{present});

  // Opening the manager also opens the devices it matched, but arrival callbacks are only queued.
  ASSERT_EQ(manager->open(), Status::success);
  EXPECT_TRUE(present->isOpen());
  EXPECT_TRUE(arrivals.empty());  // delivered later, on the main queue
  system.scheduler.runUntilIdle();
  EXPECT_EQ(arrivals, std::vector<DeviceRef>{present});

  const auto plugged = system.connect(mouse(0xc08d));
  system.scheduler.runUntilIdle();
  EXPECT_EQ(arrivals.back(), plugged);
  EXPECT_EQ(manager->copyDevices(), (std::vector<DeviceRef>{present, plugged}));

  // After a disconnect the old handle still exists, but every operation on it reports noDevice.
  system.registry.disconnect(plugged);
  system.scheduler.runUntilIdle();
  EXPECT_EQ(removals, std::vector<DeviceRef>{plugged});
  EXPECT_EQ(plugged->open(), Status::noDevice);
  EXPECT_EQ(plugged->setReport(ReportType::output, 0, Bytes{1}), Status::noDevice);

  // A device that comes back is a new handle.
  const auto replugged = system.connect(mouse(0xc08d));
  system.scheduler.runUntilIdle();
  EXPECT_NE(arrivals.back(), plugged);
  EXPECT_EQ(arrivals.back(), replugged);

  // Closing the manager closes the devices it opened.
  EXPECT_EQ(manager->close(), Status::success);
  EXPECT_FALSE(present->isOpen());
}

// The dictionaries are alternatives, and a device matching any one of them is listed, in
// connection order. An empty list matches nothing, while a list holding one empty dictionary
// matches every device.
TEST_F(SimHid, MultipleMatchingAndItsEmptyForms) {
  const auto g502 = system.connect(mouse(0xc08b));
  const auto razer = system.connect(testing::usbDevice(0x1532, 0x0084));

  auto manager = system.registry.makeSimManager();
  manager->setDeviceMatchingMultiple(
      {{{"VendorID", std::int64_t{0x1532}}}, {{"ProductID", std::int64_t{0xc08b}}}});
  EXPECT_EQ(manager->copyDevices(), (std::vector<DeviceRef>{g502, razer}));
  manager->setDeviceMatchingMultiple({});
  EXPECT_TRUE(manager->copyDevices().empty());
  manager->setDeviceMatchingMultiple({{}});
  EXPECT_EQ(manager->copyDevices().size(), 2u);
}

// failOpen with a count of 1 fails only the next open. The failed open queues no arrivals, and the
// open after it succeeds and reports the device.
TEST_F(SimHid, ManagerOpenFailureKnob) {
  auto manager = system.registry.makeSimManager();
  watch(*manager);
  manager->setDeviceMatching({});
  system.connect(mouse(1));
  manager->failOpen(Status::notPermitted, 1);
  EXPECT_EQ(manager->open(), Status::notPermitted);
  system.scheduler.runUntilIdle();
  EXPECT_TRUE(arrivals.empty());
  EXPECT_EQ(manager->open(), Status::success);
  system.scheduler.runUntilIdle();
  EXPECT_EQ(arrivals.size(), 1u);
}

// Calls on a closed device return notOpen but are still logged. An empty payload gives
// badArgument. fail with a count of 2 fails exactly the next two setReport calls and then
// recovers. The expected log lists every attempt with its status, in call order.
TEST_F(SimHid, ReportsNeedAnOpenDeviceAndAreLogged) {
  const auto device = system.connect(mouse(1));
  const Bytes request{0x11, 0xff, 0x00, 0x1a};
  EXPECT_EQ(device->setReport(ReportType::output, 0x11, request), Status::notOpen);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::notOpen);
  ASSERT_EQ(device->open(), Status::success);
  EXPECT_EQ(device->setReport(ReportType::output, 0x11, request), Status::success);
  EXPECT_EQ(device->setReport(ReportType::output, 0x11, Bytes{}), Status::badArgument);

  device->fail(SimHidOperation::setReport, Status::ioError, 2);
  EXPECT_EQ(device->setReport(ReportType::feature, 0, request), Status::ioError);
  EXPECT_EQ(device->setReport(ReportType::feature, 0, request), Status::ioError);
  EXPECT_EQ(device->setReport(ReportType::feature, 0, request), Status::success);

  const std::vector<sim::SentReport> expected = {
      {ReportType::output, 0x11, request, Status::notOpen},
      {ReportType::output, 0x11, request, Status::success},
      {ReportType::output, 0x11, {}, Status::badArgument},
      {ReportType::feature, 0, request, Status::ioError},
      {ReportType::feature, 0, request, Status::ioError},
      {ReportType::feature, 0, request, Status::success},
  };
  EXPECT_EQ(device->sentReports(), expected);
  EXPECT_EQ(device->close(), Status::success);
  EXPECT_EQ(device->close(), Status::notOpen);
}

// With nothing stored and no handler, getReport returns unsupported.
TEST_F(SimHid, FetchedReportsComeFromTheHardware) {
  const auto device = system.connect(mouse(1));
  ASSERT_EQ(device->open(), Status::success);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::unsupported);

  device->setStoredReport(ReportType::feature, 0, Bytes(100, 0x02));
  const auto stored = device->getReport(ReportType::feature, 0, 90);
  EXPECT_EQ(stored.status, Status::success);
  // A stored report longer than the requested length is cut to that length, here 100 bytes down to
  // 90.
  EXPECT_EQ(stored.bytes, Bytes(90, 0x02));  // never more than asked for

  device->setGetReportHandler([](ReportType, std::uint8_t, std::size_t) {
    return std::optional<Bytes>(Bytes{1, 2, 3});
  });
  // A handler, once set, supplies the reply in place of the stored report.
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).bytes, (Bytes{1, 2, 3}));
  // With no count, the failure lasts until clearFailures.
  device->fail(SimHidOperation::getReport, Status::timeout);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::timeout);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::timeout);
  device->clearFailures();
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::success);
  // All six getReport calls are logged, including the unsupported one. Index 3 is the first
  // timeout.
  EXPECT_EQ(device->reportRequests().size(), 6u);
  EXPECT_EQ(device->reportRequests().at(3),
            (sim::ReportRequest{ReportType::feature, 0, 90, Status::timeout}));
}

// Output reports are echoed back as input reports. Input injected while the device is closed is
// dropped, and delivery waits for the main queue. A report queued before a close is dropped at
// delivery. Once its subscription is reset, a subscriber gets nothing more.
TEST_F(SimHid, InputReportsReachSubscribersOnTheMainQueueWhileOpen) {
  const auto device = system.connect(mouse(1));
  // The hardware answers every output report with an input report.
  device->setSentReportHandler([](sim::SimHidDevice& hardware, const sim::SentReport& sent) {
    Bytes reply = sent.bytes;
    // The one output sent in this test has three bytes, so index 2 exists.
    reply[2] = 0x42;
    hardware.injectInputReport(sent.reportID, reply);
  });
  std::vector<platform::hid::InputReport> received;
  auto subscription = device->onInputReport(
      [&](const platform::hid::InputReport& report) { received.push_back(report); });

  device->injectInputReport(0x11, Bytes{0x11, 1});  // closed: lost
  ASSERT_EQ(device->open(), Status::success);
  ASSERT_EQ(device->setReport(ReportType::output, 0x11, Bytes{0x11, 0xff, 0x00}), Status::success);
  EXPECT_TRUE(received.empty());
  system.scheduler.runUntilIdle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].reportID, 0x11);
  EXPECT_EQ(received[0].bytes, (Bytes{0x11, 0xff, 0x42}));

  // Closed before delivery: lost.
  device->injectInputReport(0x11, Bytes{0x11, 2});
  ASSERT_EQ(device->close(), Status::success);
  system.scheduler.runUntilIdle();
  EXPECT_EQ(received.size(), 1u);

  ASSERT_EQ(device->open(), Status::success);
  subscription.reset();
  device->injectInputReport(0x11, Bytes{0x11, 3});
  system.scheduler.runUntilIdle();
  EXPECT_EQ(received.size(), 1u);
}

// Each spec element pairs an element with its starting value. setElementValue finds the element by
// its first field, which is 7 for elements[0]. Reading a value needs an open device, an element
// the device lacks gives badArgument, and fail with a count of 1 fails only one read.
TEST_F(SimHid, ElementValues) {
  sim::SimHidDeviceSpec spec;
  spec.properties = mouse(1);
  spec.elements = {{{7, 6, 0x20, 0, 255}, 128}, {{8, 9, 1, 0, 1}, 0}};
  const auto device = system.registry.connect(spec);
  const auto elements = device->elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0], (platform::hid::Element{7, 6, 0x20, 0, 255}));

  EXPECT_EQ(device->value(elements[0]).status, Status::notOpen);
  ASSERT_EQ(device->open(), Status::success);
  EXPECT_EQ(device->value(elements[0]).value, 128);
  device->setElementValue(7, 255);
  EXPECT_EQ(device->value(elements[0]).value, 255);
  EXPECT_EQ(device->value({99, 0, 0, 0, 0}).status, Status::badArgument);
  device->fail(SimHidOperation::elementValue, Status::error, 1);
  EXPECT_EQ(device->value(elements[0]).status, Status::error);
  EXPECT_EQ(device->value(elements[0]).status, Status::success);
}

// A request/reply exchange from a worker thread while the main queue delivers the
// replies, as a driver on the metrics queue would do.
TEST_F(SimHid, RepliesFlowBetweenAWorkerAndTheMainQueue) {
  const auto device = system.connect(mouse(1));
  ASSERT_EQ(device->open(), Status::success);
  // Echoing every output gives exactly one reply per request.
  device->setSentReportHandler([](sim::SimHidDevice& hardware, const sim::SentReport& sent) {
    hardware.injectInputReport(sent.reportID, sent.bytes);
  });
  std::atomic<int> received{0};
  auto subscription = device->onInputReport([&](const platform::hid::InputReport&) { ++received; });

  constexpr int kRequests = 200;
  // The worker sets this flag and the main loop reads it to know that no further requests are
  // coming.
  std::atomic<bool> done{false};
  // setReport runs on this thread while the main thread drains the queue that delivers the
  // replies.
  std::thread worker([&] {
    for (int index = 0; index < kRequests; ++index)
      EXPECT_EQ(device->setReport(ReportType::output, 0x11,
                                  Bytes{0x11, static_cast<std::uint8_t>(index)}),
                Status::success);
    done = true;
  });
  // Pump the main queue until every reply is in, or the worker is done and nothing
  // is left to deliver.
  while (received.load() < kRequests && !(done.load() && system.scheduler.pendingCount() == 0))
    system.scheduler.runUntilIdle();
  // After the join, one more pump delivers any reply posted after the loop's last check.
  worker.join();
  system.scheduler.runUntilIdle();
  EXPECT_EQ(received.load(), kRequests);
  // The sent log holds every request sent from the worker.
  EXPECT_EQ(device->sentReports().size(), static_cast<std::size_t>(kRequests));
}

}  // namespace
}  // namespace clikora
