// The hidraw layer on the build machine, which has no hidraw nodes: the buffers and
// statuses of the report calls, and the device over a FIFO standing in for its node
// (reads, writes and the reader thread are the same; report ioctls are refused).
#include "platform/linux/hidraw_device.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <string>

#include "platform/hid_descriptor_fixtures.hpp"
#include "platform/linux/hidraw_io.hpp"
#include "platform/linux/hidraw_manager.hpp"
#include "platform/temp_directory.hpp"

namespace clikora::platform {
namespace {

using hid::Bytes;
using hid::ReportType;
using hid::Status;

// Names each parameterized case by its name field, so GoogleTest reports read as
// Errors/HidrawErrno.MapsToAStatus/noDevice. The names must therefore remain valid identifiers.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// One errno value paired with the Status that statusFromErrno must return for it.
struct ErrnoCase {
  std::string name;
  int error;
  Status expected;
};

class HidrawErrno : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(HidrawErrno, MapsToAStatus) {
  EXPECT_EQ(hidraw::statusFromErrno(GetParam().error), GetParam().expected);
}

// Several errno values share a status: ENODEV, ESHUTDOWN and ENOENT give noDevice, EACCES and
// EPERM give notPermitted, and EIO and EPIPE give ioError. ENOMEM represents a value outside the
// listed ones and expects the generic Status::error.
INSTANTIATE_TEST_SUITE_P(Errors, HidrawErrno,
                         ::testing::Values(ErrnoCase{"noDevice", ENODEV, Status::noDevice},
                                           ErrnoCase{"shutdown", ESHUTDOWN, Status::noDevice},
                                           ErrnoCase{"nodeGone", ENOENT, Status::noDevice},
                                           ErrnoCase{"access", EACCES, Status::notPermitted},
                                           ErrnoCase{"permission", EPERM, Status::notPermitted},
                                           ErrnoCase{"io", EIO, Status::ioError},
                                           ErrnoCase{"pipe", EPIPE, Status::ioError},
                                           ErrnoCase{"timedOut", ETIMEDOUT, Status::timeout},
                                           ErrnoCase{"invalid", EINVAL, Status::badArgument},
                                           ErrnoCase{"noSuchRequest", ENOTTY, Status::unsupported},
                                           ErrnoCase{"other", ENOMEM, Status::error}),
                         caseName<ErrnoCase>);

// Report ID 0 means the node's buffer carries one extra leading zero byte. outgoingBuffer prepends
// 0x00, fetchBuffer(0, 2) allocates 2 + 1 zeroed bytes, and fetchedReport drops the first of the 3
// bytes returned, leaving {0x0E, 0x01}.
TEST(HidrawBuffers, UnnumberedReportsTravelBehindAZeroByte) {
  const Bytes report = {0x0E, 0x01};
  EXPECT_EQ(hidraw::outgoingBuffer(0, report), (Bytes{0x00, 0x0E, 0x01}));
  EXPECT_EQ(hidraw::fetchBuffer(0, 2), (Bytes{0x00, 0x00, 0x00}));
  EXPECT_EQ(hidraw::fetchedReport(0, Bytes{0x00, 0x0E, 0x01}, 3), (Bytes{0x0E, 0x01}));
}

// A numbered report already starts with its ID, so outgoingBuffer returns it unchanged and
// fetchBuffer(0x11, 3) is 3 bytes with the ID in front. fetchedReport keeps the first count bytes,
// so a count of 2 gives {0x11, 0xFF}.
TEST(HidrawBuffers, NumberedReportsBeginWithTheirId) {
  const Bytes report = {0x11, 0xFF, 0x00};
  EXPECT_EQ(hidraw::outgoingBuffer(0x11, report), report);
  EXPECT_EQ(hidraw::fetchBuffer(0x11, 3), (Bytes{0x11, 0x00, 0x00}));
  EXPECT_EQ(hidraw::fetchedReport(0x11, Bytes{0x11, 0xFF, 0x00}, 2), (Bytes{0x11, 0xFF}));
}

// Each refusal comes back as nullopt: an empty report, a report whose first byte (0x11) differs
// from the given ID (0x10), and a fetch that returned zero bytes.
TEST(HidrawBuffers, RefusesWhatCannotBeAReport) {
  EXPECT_EQ(hidraw::outgoingBuffer(0, {}), std::nullopt);
  EXPECT_EQ(hidraw::outgoingBuffer(0x10, Bytes{0x11, 0x00}), std::nullopt);  // id mismatch
  EXPECT_EQ(hidraw::fetchedReport(0, Bytes{0x00}, 0), std::nullopt);         // nothing back
  // A count past the buffer is bounded by it.
  EXPECT_EQ(hidraw::fetchedReport(0, Bytes{0x00, 0x01}, 99), (Bytes{0x01}));
}

// A main queue the test drains; it wakes a waiting test when work arrives.
class WaitableMainQueue final : public MainQueue {
 public:
  // The item is queued under the lock and the waiters are notified after it is released. Work may
  // be posted from another thread, such as the reader's, while the test thread drains the queue.
  void async(Work work) override {
    {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
    }
    changed_.notify_all();
  }
  // The delay is ignored: the work runs the next time the test drains the queue, and the returned
  // WorkItem is default-constructed.
  WorkItem asyncAfter(Delay /*delay*/, Work work) override {
    async(std::move(work));
    return {};
  }
  // sync runs the work inline and isCurrent answers true, so the device treats every caller as
  // already on the main queue.
  void sync(Work work) override { work(); }
  [[nodiscard]] bool isCurrent() const override { return true; }

  // Runs the work posted so far.
  void runPending() {
    // Swapping the whole deque out under the lock lets the items run unlocked. Work that posts
    // more work therefore does not deadlock, and anything posted meanwhile waits for the next
    // call.
    std::deque<Work> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(work_);
    }
    for (auto& item : work) item();
  }

  // Runs posted work until `done` holds; false when nothing more comes within
  // the (generous) limit.
  bool runUntil(const std::function<bool()>& done) {
    // The deadline is fixed once for the whole wait rather than renewed per item.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      Work work;
      {
        std::unique_lock lock(mutex_);
        // wait_until returns false only when the deadline passes with the queue still empty. Each
        // item is popped and run outside the lock, and done is tested again before the next one.
        if (!changed_.wait_until(lock, limit, [this] { return !work_.empty(); })) return false;
        work = std::move(work_.front());
        work_.pop_front();
      }
      work();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Work> work_;
};

// Creates a FIFO named hidraw0 in a temporary directory and holds its other end as peer_, so the
// test can feed input and read output. It also starts the reader thread that devices made by
// makeDevice share.
class HidrawDeviceOverFifo : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = directory_.path() / "hidraw0";
    ASSERT_EQ(::mkfifo(node_.c_str(), 0600), 0);
    // Opening the FIFO read-write gives it both a reader and a writer. The device's own open of
    // the node then does not block, and writes do not fail for want of a reader. O_NONBLOCK makes
    // an empty read return at once.
    peer_ = ::open(node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(peer_, 0);
    // start can yield an empty pointer, which the assertion turns into a test failure.
    reader_ = HidrawReader::start();
    ASSERT_TRUE(reader_);
  }
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
  }

  // An empty node selects the fixture's FIFO. The parsed descriptor decides whether the device
  // treats its reports as numbered, and battery becomes the record's kernel battery percentage.
  std::shared_ptr<HidrawDevice> makeDevice(const Bytes& descriptor,
                                           std::optional<std::int64_t> battery = std::nullopt,
                                           std::string node = {}) {
    HidrawDeviceRecord record;
    record.syspath = "/sys/devices/virtual/misc/uhid/0003:1234:5678.0001/hidraw/hidraw0";
    record.node = node.empty() ? node_.string() : node;
    record.descriptor = hid::parseReportDescriptor(descriptor);
    record.properties = {{"Product", std::string("Test Mouse")}};
    record.batteryPercent = battery;
    return std::make_shared<HidrawDevice>(std::move(record), mainQueue_, reader_);
  }

  // Reads at most 64 bytes in one call. On the nonblocking peer, an empty FIFO gives -1, which
  // yields an empty result instead of a hang.
  Bytes readPeer() {
    Bytes buffer(64);
    const auto count = ::read(peer_, buffer.data(), buffer.size());
    buffer.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return buffer;
  }

  clikora::testing::TemporaryDirectory directory_;
  std::filesystem::path node_;
  int peer_ = -1;
  std::shared_ptr<WaitableMainQueue> mainQueue_ = std::make_shared<WaitableMainQueue>();
  std::shared_ptr<HidrawReader> reader_;
};

TEST_F(HidrawDeviceOverFifo, DeliversInputReportsOnTheMainQueueWhileSubscribed) {
  // hidppInterface has numbered reports, so the first byte written (0x11) is taken as the report
  // ID and the bytes are delivered whole.
  auto device = makeDevice(test::descriptors::hidppInterface);
  ASSERT_EQ(device->open(), Status::success);
  std::vector<hid::InputReport> received;
  auto subscription =
      device->onInputReport([&](const hid::InputReport& report) { received.push_back(report); });
  const Bytes report = {0x11, 0xFF, 0x00, 0x0E, 0x01};
  ASSERT_EQ(::write(peer_, report.data(), report.size()), 5);
  // The reader thread reads the node and posts delivery to the main queue, so nothing reaches the
  // callback until runUntil drains that queue.
  ASSERT_TRUE(mainQueue_->runUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received.front().reportID, 0x11);  // numbered: the first byte
  EXPECT_EQ(received.front().bytes, report);
  EXPECT_EQ(device->close(), Status::success);
}

TEST_F(HidrawDeviceOverFifo, UnnumberedInputReportsHaveIdZero) {
  // bootMouse declares no report IDs, so the ID is 0 and all four bytes arrive unchanged, with no
  // leading byte removed.
  auto device = makeDevice(test::descriptors::bootMouse);
  ASSERT_EQ(device->open(), Status::success);
  std::vector<hid::InputReport> received;
  auto subscription =
      device->onInputReport([&](const hid::InputReport& report) { received.push_back(report); });
  const Bytes report = {0x01, 0x02, 0x03, 0x00};
  ASSERT_EQ(::write(peer_, report.data(), report.size()), 4);
  ASSERT_TRUE(mainQueue_->runUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received.front().reportID, 0);
  EXPECT_EQ(received.front().bytes, report);
}

TEST_F(HidrawDeviceOverFifo, OutputReportsGoOutWholeAndReportIoctlsAnswerUnsupported) {
  auto device = makeDevice(test::descriptors::mouseWithFeature);
  // Report calls made before open answer notOpen.
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::notOpen);
  ASSERT_EQ(device->open(), Status::success);
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x0E, 0x01}), Status::success);
  // Output report 0 reaches the node with the zero byte from outgoingBuffer in front.
  EXPECT_EQ(readPeer(), (Bytes{0x00, 0x0E, 0x01}));
  // An empty report fails as badArgument before anything is written.
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{}), Status::badArgument);
  // A FIFO knows no report requests: the kernel's refusal comes through as such.
  EXPECT_EQ(device->setReport(ReportType::feature, 0, Bytes(90, 0)), Status::unsupported);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 90).status, Status::unsupported);
  // A zero length is refused as badArgument, before the node's refusal could answer unsupported.
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 0).status, Status::badArgument);
}

// Opens nest: two opens need two closes before calls answer notOpen, and a close with nothing open
// answers notOpen. An open held by the manager keeps the device usable by itself and is released
// with removeManagerOpen.
TEST_F(HidrawDeviceOverFifo, OpensAreCountedAndAManagerOpenCountsToo) {
  auto device = makeDevice(test::descriptors::bootMouse);
  EXPECT_EQ(device->close(), Status::notOpen);
  ASSERT_EQ(device->open(), Status::success);
  ASSERT_EQ(device->open(), Status::success);
  EXPECT_EQ(device->close(), Status::success);
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::success);
  EXPECT_EQ(device->close(), Status::success);
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::notOpen);
  device->addManagerOpen();
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::success);
  device->removeManagerOpen();
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::notOpen);
}

TEST_F(HidrawDeviceOverFifo, ARemovedDeviceAnswersNoDeviceAndDeliversNothingMore) {
  auto device = makeDevice(test::descriptors::bootMouse, 40);
  ASSERT_EQ(device->open(), Status::success);
  int delivered = 0;
  auto subscription = device->onInputReport([&](const hid::InputReport&) { ++delivered; });
  const Bytes report = {0x01, 0x00, 0x00, 0x00};
  ASSERT_EQ(::write(peer_, report.data(), report.size()), 4);
  // The four bytes may already be read and posted to the main queue, but after markRemoved that
  // delivery must not reach the callback.
  device->markRemoved();
  // Whatever was read before the removal is dropped on delivery.
  mainQueue_->runPending();
  EXPECT_EQ(delivered, 0);
  // Once removed, open, report and element-value calls all answer noDevice, while close still
  // succeeds for the open made before removal.
  EXPECT_EQ(device->open(), Status::noDevice);
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::noDevice);
  EXPECT_EQ(device->getReport(ReportType::input, 0, 4).status, Status::noDevice);
  EXPECT_EQ(device->value(device->elements().front()).status, Status::noDevice);
  // Its properties stay readable.
  EXPECT_EQ(device->stringProperty("Product"), "Test Mouse");
  EXPECT_EQ(device->close(), Status::success);
}

TEST_F(HidrawDeviceOverFifo, AMissingNodeShowsOnTheDevicesOwnCalls) {
  // The node path does not exist, so open fails the way ENOENT maps: noDevice.
  auto device = makeDevice(test::descriptors::bootMouse, std::nullopt, "/dev/hidraw-missing");
  EXPECT_EQ(device->open(), Status::noDevice);
  // addManagerOpen reports no status, so the missing node shows only when the device's report
  // calls fail with noDevice.
  device->addManagerOpen();
  EXPECT_EQ(device->setReport(ReportType::output, 0, Bytes{0x01}), Status::noDevice);
  EXPECT_EQ(device->getReport(ReportType::feature, 0, 8).status, Status::noDevice);
  device->removeManagerOpen();
}

TEST_F(HidrawDeviceOverFifo, OnlyTheKernelsBatteryHasAValue) {
  // With mouseWithBattery, the last element is the battery element, and 50 is the kernel's
  // percentage the device answers with.
  auto device = makeDevice(test::descriptors::mouseWithBattery, 50);
  const auto elements = device->elements();
  const auto battery = elements.back();
  EXPECT_EQ(device->value(battery).status, Status::notOpen);
  ASSERT_EQ(device->open(), Status::success);
  const auto reading = device->value(battery);
  EXPECT_EQ(reading.status, Status::success);
  EXPECT_EQ(reading.value, 50);  // 0..100
  EXPECT_EQ(device->numberProperty("BatteryPercent"), 50);
  // Only the battery element has a value; others answer unsupported, and an element with a cookie
  // the device does not know (99) answers badArgument.
  EXPECT_EQ(device->value(elements.front()).status, Status::unsupported);
  auto foreign = battery;
  foreign.cookie = 99;
  EXPECT_EQ(device->value(foreign).status, Status::badArgument);
  // Clearing the percentage turns the battery's value into unsupported and removes the
  // BatteryPercent property.
  device->setBatteryPercent(std::nullopt);
  EXPECT_EQ(device->value(battery).status, Status::unsupported);
  EXPECT_EQ(device->property("BatteryPercent"), std::nullopt);
}

TEST(HidrawReader, RunsPostedWorkAndWatchedHandlersOnItsThread) {
  auto reader = HidrawReader::start();
  ASSERT_TRUE(reader);
  std::mutex mutex;
  std::condition_variable changed;
  bool ranOnReader = false;
  // The posted work checks isCurrent on the reader thread and signals back. The same call made
  // afterwards on the test thread must be false.
  reader->post([&] {
    std::lock_guard lock(mutex);
    ranOnReader = reader->isCurrent();
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return ranOnReader; }));
  EXPECT_FALSE(reader->isCurrent());
}

// The build machine may have no hidraw nodes at all; the manager still starts its
// watch and lists what there is, without access to any node.
TEST(HidrawManager, OpensItsWatchWithoutDevices) {
  auto mainQueue = std::make_shared<WaitableMainQueue>();
  HidrawManagerFactory factory(mainQueue);
  auto manager = factory.makeManager();
  manager->setDeviceMatching({});
  const auto status = manager->open();
  // Opening needs a udev monitor, so the test is skipped, not failed, where none is available.
  if (status != Status::success) GTEST_SKIP() << "no udev monitor in this sandbox";
  // A repeated open succeeds without nesting: the first close ends the watch and the second
  // answers notOpen, unlike the device's counted opens.
  EXPECT_EQ(manager->open(), Status::success);
  EXPECT_EQ(manager->close(), Status::success);
  EXPECT_EQ(manager->close(), Status::notOpen);
}

}  // namespace
}  // namespace clikora::platform
