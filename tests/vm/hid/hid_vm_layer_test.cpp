// The HID layer on a real kernel: emulated devices made through /dev/uhid are
// found through udev, read through sysfs and reached through their hidraw nodes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid_descriptor.hpp"
#include "platform/hid_descriptor_fixtures.hpp"
#include "platform/linux/hidraw_manager.hpp"
#include "platform/linux/udev_hid_properties.hpp"
#include "support/log_capture.hpp"
#include "support/thread_main_queue.hpp"
#include "vm/support/uhid_bridge.hpp"
#include "vm/support/vm_wait.hpp"

namespace clikora::vm {
namespace {

using platform::hid::DeviceRef;
using platform::hid::ReportType;
using platform::hid::Status;
namespace fixtures = test::descriptors;

// An open vendor id for test devices; no kernel driver but hid-generic claims it.
constexpr std::uint32_t testVendor = 0x1209;

// Fixture owning the main queue, the manager factory over it, the simulated hardware behind each
// plugged device, and the lists of devices the manager reported arriving and leaving.
class HidLayer : public ::testing::Test {
 protected:
  // Reports still on the main queue's thread reach the handlers below; let them
  // finish before the members they touch go away.
  ~HidLayer() override {
    // The manager goes first, then the queue is drained, so handlers already queued run while the
    // lists and the mutex they use still exist.
    manager_.reset();
    mainQueue_->drain();
  }

  // A manager over the test vendor's devices, recording what it reports.
  void openManager(platform::hid::MatchingDictionary matching = {
                       {"VendorID", std::int64_t{testVendor}}}) {
    // A new manager each call; the test vendor is the default match, so devices of other vendors
    // are not reported.
    manager_ = factory_.makeManager();
    manager_->setDeviceMatching(std::move(matching));
    // Handlers run on the main queue's thread, hence the lock; the subscriptions are kept in
    // members so the handlers stay registered for the fixture's life.
    arrivals_ = manager_->onDeviceMatching([this](const DeviceRef& device) {
      std::lock_guard lock(mutex_);
      arrived_.push_back(device);
    });
    removals_ = manager_->onDeviceRemoval([this](const DeviceRef& device) {
      std::lock_guard lock(mutex_);
      removed_.push_back(device);
    });
    // An ASSERT here only returns from this helper; the calling test keeps running after a
    // failure.
    ASSERT_EQ(manager_->open(), Status::success);
  }

  // The product ID also names the device, as "Test Device " plus its decimal value: 0xA010 gives
  // "Test Device 40976". Returns null if the bridge cannot be made.
  std::unique_ptr<UhidBridge> plug(std::uint32_t product, Bytes descriptor,
                                   std::string phys = "usb-vm-1/input0",
                                   std::uint16_t bus = busUSB) {
    UhidDeviceSpec spec;
    spec.name = "Test Device " + std::to_string(product);
    spec.phys = std::move(phys);
    spec.bus = bus;
    spec.vendorID = testVendor;
    spec.productID = product;
    spec.descriptor = std::move(descriptor);
    // Kept in hardware_ so a test can program and inspect it; the latest plug's hardware is
    // hardware_.back().
    auto hardware = std::make_shared<sim::SimHidDevice>(sim::SimHidDeviceSpec{}, inlineMainQueue());
    hardware_.push_back(hardware);
    return UhidBridge::create(std::move(spec), hardware);
  }

  // A device plugged in under the running manager, once the manager has reported
  // it; `device` is null when the device could not be made or did not arrive.
  struct Plugged {
    std::unique_ptr<UhidBridge> bridge;
    DeviceRef device;
  };
  Plugged plugAndWaitForArrival(std::uint32_t product, Bytes descriptor) {
    // The device stays null when the bridge could not be made, without waiting.
    Plugged plugged{plug(product, std::move(descriptor)), nullptr};
    if (plugged.bridge) plugged.device = waitForArrival(product);
    return plugged;
  }

  // Scans every arrival on each poll and keeps the last one whose ProductID matches; null if none
  // came within waitFor's limit.
  DeviceRef waitForArrival(std::uint32_t product) {
    DeviceRef found;
    waitFor([&] {
      std::lock_guard lock(mutex_);
      for (const auto& device : arrived_)
        if (device->numberProperty("ProductID") == product) found = device;
      return found != nullptr;
    });
    return found;
  }

  // Compared by reference identity, so the removal must be reported with the same object the
  // manager gave on arrival.
  bool waitForRemoval(const DeviceRef& device) {
    return waitFor([&] {
      std::lock_guard lock(mutex_);
      return std::find(removed_.begin(), removed_.end(), device) != removed_.end();
    });
  }

  // Shared with the factory, which posts the manager's work and notifications to it.
  std::shared_ptr<testing::ThreadMainQueue> mainQueue_ =
      std::make_shared<testing::ThreadMainQueue>();
  platform::HidrawManagerFactory factory_{mainQueue_};
  std::shared_ptr<platform::hid::Manager> manager_;
  std::vector<std::shared_ptr<sim::SimHidDevice>> hardware_;
  std::mutex mutex_;
  std::vector<DeviceRef> arrived_;
  std::vector<DeviceRef> removed_;
  Subscription arrivals_;
  Subscription removals_;
};

// `name` becomes the test name's suffix; `product` keeps each case's device apart.
struct DescriptorCase {
  std::string name;
  Bytes descriptor;
  std::uint32_t product;
};

class KernelDescriptor : public HidLayer, public ::testing::WithParamInterface<DescriptorCase> {};

// What the parser makes of a descriptor is what the kernel holds for the node, and
// the sizes and collections it gives are the device's properties.
TEST_P(KernelDescriptor, AgreesWithTheParser) {
  openManager();
  auto [bridge, device] = plugAndWaitForArrival(GetParam().product, GetParam().descriptor);
  ASSERT_TRUE(device);
  const auto parsed = platform::hid::parseReportDescriptor(GetParam().descriptor);
  EXPECT_EQ(device->usagePairs(), parsed.usagePairs);
  EXPECT_EQ(device->elements(), parsed.elements);
  EXPECT_EQ(device->numberProperty("MaxInputReportSize"),
            static_cast<std::int64_t>(parsed.maxInputReportSize));
  EXPECT_EQ(device->numberProperty("MaxOutputReportSize"),
            static_cast<std::int64_t>(parsed.maxOutputReportSize));
  EXPECT_EQ(device->numberProperty("MaxFeatureReportSize"),
            static_cast<std::int64_t>(parsed.maxFeatureReportSize));
  EXPECT_EQ(device->numberProperty("PrimaryUsagePage"),
            static_cast<std::int64_t>(parsed.usagePairs.front().usagePage));
  EXPECT_EQ(device->numberProperty("VendorID"), std::int64_t{testVendor});
  EXPECT_EQ(device->stringProperty("Transport"), "USB");
  EXPECT_EQ(device->stringProperty("Product"), "Test Device " + std::to_string(GetParam().product));
  // Derived from the phys string's part before "/input0".
  EXPECT_EQ(device->numberProperty("LocationID"), platform::usbLocationID("usb-vm-1"));

  // The kernel's own copy, read through the node.
  ASSERT_EQ(device->open(), Status::success);
  // The node path comes from the hidraw-specific device type; the raw descriptor is read from it
  // with ioctl.
  const int fd = ::open(std::dynamic_pointer_cast<platform::HidrawDevice>(device)->node().c_str(),
                        O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  hidraw_report_descriptor kernel{};
  int size = 0;
  // The size is asked for first because HIDIOCGRDESC reads as many bytes as kernel.size says.
  ASSERT_EQ(::ioctl(fd, HIDIOCGRDESCSIZE, &size), 0);
  kernel.size = static_cast<std::uint32_t>(size);
  ASSERT_EQ(::ioctl(fd, HIDIOCGRDESC, &kernel), 0);
  ::close(fd);
  EXPECT_EQ(Bytes(kernel.value, kernel.value + kernel.size), GetParam().descriptor);

  // An input report comes up with the id the numbering gives it.
  std::vector<platform::hid::InputReport> reports;
  std::mutex reportsMutex;
  auto subscription = device->onInputReport([&](const platform::hid::InputReport& report) {
    std::lock_guard lock(reportsMutex);
    reports.push_back(report);
  });
  // One report of the largest input size, filled with 0x01; for numbered reports the first byte is
  // the ID, and the hidpp case sets its own ID.
  Bytes input(parsed.maxInputReportSize, 0x01);
  if (parsed.numberedReports) input[0] = 0x02;  // the battery fixture's second report
  if (GetParam().name == "hidpp") input[0] = 0x11;
  ASSERT_TRUE(bridge->sendInput(input));
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(reportsMutex);
    return !reports.empty();
  }));
  std::lock_guard lock(reportsMutex);
  // Numbered reports carry the first byte as the ID, unnumbered ones ID 0; the bytes still begin
  // with that first byte.
  EXPECT_EQ(reports.front().reportID, parsed.numberedReports ? input[0] : 0);
  EXPECT_EQ(reports.front().bytes.front(), input.front());
  EXPECT_EQ(device->close(), Status::success);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, KernelDescriptor,
    ::testing::Values(DescriptorCase{"bootMouse", fixtures::bootMouse, 0xA001},
                      DescriptorCase{"hidpp", fixtures::hidppInterface, 0xA002},
                      DescriptorCase{"unnumberedFeature", fixtures::mouseWithFeature, 0xA003},
                      DescriptorCase{"battery", fixtures::mouseWithBattery, 0xA004}),
    [](const ::testing::TestParamInfo<DescriptorCase>& param) { return param.param.name; });

// After an unplug the device leaves the list and refuses to open, but its properties can still be
// read.
TEST_F(HidLayer, DevicesComeAndGoWhileTheManagerRuns) {
  openManager();
  auto [bridge, device] = plugAndWaitForArrival(0xA010, fixtures::bootMouse);
  ASSERT_TRUE(device);
  EXPECT_EQ(manager_->copyDevices().size(), 1u);
  bridge->destroy();
  ASSERT_TRUE(waitForRemoval(device));
  EXPECT_TRUE(manager_->copyDevices().empty());
  EXPECT_EQ(device->open(), Status::noDevice);
  EXPECT_EQ(device->stringProperty("Product"), "Test Device 40976");
}

TEST_F(HidLayer, DevicesPresentAtOpenArriveOnce) {
  auto first = plug(0xA020, fixtures::bootMouse);
  auto second = plug(0xA021, fixtures::hidppInterface);
  ASSERT_TRUE(first && second);
  // Wait for both nodes before the manager starts.
  ASSERT_TRUE(waitFor([&] {
    // Counts every node in /sys/class/hidraw, so any other hidraw node present also counts toward
    // the two.
    return std::filesystem::exists("/sys/class/hidraw") &&
           std::distance(std::filesystem::directory_iterator("/sys/class/hidraw"),
                         std::filesystem::directory_iterator()) >= 2;
  }));
  openManager();
  ASSERT_TRUE(waitForArrival(0xA020));
  ASSERT_TRUE(waitForArrival(0xA021));
  // Lets any further queued arrival run before counting, so a device reported both at open and by
  // hotplug would show up as a third entry.
  mainQueue_->drain();
  std::lock_guard lock(mutex_);
  EXPECT_EQ(arrived_.size(), 2u);
}

TEST_F(HidLayer, FeatureAndOutputReportsReachTheDeviceByteForByte) {
  openManager();
  auto [bridge, device] = plugAndWaitForArrival(0xA030, fixtures::mouseWithFeature);
  ASSERT_TRUE(device);
  auto& hardware = *hardware_.back();
  // The hardware answers feature reads with 90 bytes of 0x5A; the 0x33 bytes written below are
  // only recorded, so the read still returns 0x5A.
  hardware.setStoredReport(ReportType::feature, 0, Bytes(90, 0x5A));
  ASSERT_EQ(device->open(), Status::success);
  const Bytes request(90, 0x33);
  EXPECT_EQ(device->setReport(ReportType::feature, 0, request), Status::success);
  const auto fetched = device->getReport(ReportType::feature, 0, 90);
  EXPECT_EQ(fetched.status, Status::success);
  EXPECT_EQ(fetched.bytes, Bytes(90, 0x5A));
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01, 0x02}), Status::success);
  // The two writes reach the hardware in order: the feature report, then the output report.
  ASSERT_TRUE(waitFor([&] { return hardware.sentReports().size() >= 2; }));
  const auto sent = hardware.sentReports();
  EXPECT_EQ(sent[0].type, ReportType::feature);
  EXPECT_EQ(sent[0].bytes, request);
  EXPECT_EQ(sent[1].type, ReportType::output);
  EXPECT_EQ(sent[1].bytes, (Bytes{0x01, 0x02}));
  // A device error comes back as one.
  hardware.fail(sim::SimHidOperation::getReport, Status::ioError);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::ioError);
  EXPECT_EQ(device->close(), Status::success);
}

TEST_F(HidLayer, AnUnplugInMidRequestFailsTheRequestWithoutAHang) {
  openManager();
  // Named references rather than a structured binding: the request thread and the waits capture
  // them, which clang before 16 refuses for bindings.
  const Plugged plugged = plugAndWaitForArrival(0xA040, fixtures::mouseWithFeature);
  const auto& bridge = plugged.bridge;
  const auto& device = plugged.device;
  ASSERT_TRUE(device);
  ASSERT_EQ(device->open(), Status::success);
  // The bridge holds requests without answering them, so the getReport below blocks.
  bridge->holdRequests(true);
  std::atomic<bool> done{false};
  Status status = Status::success;
  std::thread request([&] {
    status = device->getReport(ReportType::feature, 0, 90).status;
    done = true;
  });
  // Waits until the bridge holds the request, so the unplug falls in the middle of it.
  ASSERT_TRUE(waitFor([&] { return bridge->requestCount() > 0; }));
  const auto start = std::chrono::steady_clock::now();
  bridge->destroy();
  // A request still pending after 6 s counts as hung.
  const bool finished = waitFor([&] { return done.load(); }, std::chrono::seconds(6));
  // Joined whatever the outcome, since destroying a joinable std::thread ends the process.
  request.join();
  EXPECT_TRUE(finished);
  EXPECT_NE(status, Status::success);
  std::printf("figure: unplug mid-request: the request failed (%s) after %lld ms\n",
              std::string(platform::hid::toString(status)).c_str(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
  ASSERT_TRUE(waitForRemoval(device));
  // Once removal has been reported, new requests fail with noDevice.
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::noDevice);
  EXPECT_EQ(device->close(), Status::success);
}

// Runs its body with the effective user of nobody, as a desktop user without the
// hidraw rule; the nodes stay root's.
class UnprivilegedScope {
 public:
  // The group is changed first, while the effective user is still root; after seteuid to another
  // user, setegid would be refused.
  UnprivilegedScope() { ok_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0; }
  ~UnprivilegedScope() {
    // Restored in reverse order: the user first, because setegid(0) needs root as the effective
    // user.
    [[maybe_unused]] const int user = ::seteuid(0);
    [[maybe_unused]] const int group = ::setegid(0);
  }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST_F(HidLayer, WithoutAccessDevicesListAndRefuseReportsWithOneLogLine) {
  // The device is made before the scope drops privileges.
  auto bridge = plug(0xA050, fixtures::mouseWithFeature);
  ASSERT_TRUE(bridge);
  testing::LogCapture log;
  UnprivilegedScope unprivileged;
  ASSERT_TRUE(unprivileged.ok());
  openManager();
  const auto device = waitForArrival(0xA050);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->stringProperty("Product"), "Test Device 41040");
  // Properties still come from udev and sysfs without access to the node.
  EXPECT_EQ(device->numberProperty("MaxFeatureReportSize"), 90);
  EXPECT_EQ(device->open(), Status::notPermitted);
  // Two refused opens, so the check below shows that repeated refusals still log only once.
  EXPECT_EQ(device->open(), Status::notPermitted);
  // Opened through the manager, its reports answer the same refusal.
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::notPermitted);
  std::size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.find("no access to /dev/hidraw") != std::string::npos &&
        line.find("70-clikora.rules") != std::string::npos)
      ++lines;
  // Exactly one line naming the node and the rules file.
  EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace clikora::vm
