#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "base/thread_serial_queue.hpp"
#include "mouse_device_manager_test_support.hpp"

namespace clikora {
namespace {

using testing::mouseProperties;

// The metrics queue on a real thread: reads and writes run there while the main
// queue stays on virtual time.
class MetricsQueueThread : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.makeSerialQueue = [this](std::string label) {
      queue = std::make_shared<ThreadSerialQueue>(std::move(label));
      return queue;
    };
    harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "00AA", "razer-bluetooth"));
    harness.drivers.onBuild = [](testing::FakeDriver& driver) {
      driver.configure([](auto& answers) {
        answers.metrics = MouseDriverMetrics{
            true, 60, 800, 1000, "Threaded", std::vector<std::int64_t>{800, 1600}, std::nullopt};
      });
    };
    harness.connect(mouseProperties(0x1532, 0xaa, 1, "Mouse", "A"));
    harness.connect(mouseProperties(0x1234, 0x1, 2, "Plain", "P"));
    harness.start();
    harness.scheduler.runUntilIdle();
  }

  // Waits for the work queued so far on the metrics thread, then runs what it
  // handed back to the main queue.
  void settle() {
    queue->sync([] {});
    harness.scheduler.runUntilIdle();
  }

  const std::string id = "serial|5426|170|A";
  const std::string plainID = "serial|4660|1|P";
  testing::DeviceManagerHarness harness;
  std::shared_ptr<ThreadSerialQueue> queue;
};

TEST_F(MetricsQueueThread, BatchesAndWritesRunOffTheMainThreadInOrder) {
  auto& manager = *harness.manager;
  manager.addDevice(id);
  manager.addDevice(plainID);
  manager.setLiveUpdateDeviceID(id);
  manager.setMenuBarUpdateDeviceIDs({plainID});
  settle();
  EXPECT_EQ(harness.record("Mouse").modelName, "Threaded");
  ASSERT_TRUE(manager.setDPI(1600, id));
  manager.setPollingRate(500, id);
  for (int tick = 0; tick < 20; ++tick) {
    harness.scheduler.advance(std::chrono::seconds(1));
    settle();
  }
  const auto driver = harness.drivers.built.at(0);
  EXPECT_EQ(driver->writes(), (std::vector<std::string>{"dpi 1600", "rate 500"}));
  EXPECT_GE(driver->reads().size(), 20U);
  EXPECT_EQ(manager.updateError.get(), std::nullopt);
}

TEST_F(MetricsQueueThread, ManagerMayGoWhileItsWorkIsQueued) {
  harness.manager->addDevice(id);
  harness.manager->setLiveUpdateDeviceID(id);
  settle();
  harness.manager->setMenuBarUpdateDeviceIDs({id});  // another batch in flight
  ASSERT_TRUE(harness.manager->setDPI(1600, id));
  harness.manager.reset();
  settle();
  EXPECT_EQ(harness.drivers.built.at(0)->writes(), std::vector<std::string>{"dpi 1600"});
}

// Holds driver calls on the metrics thread until the test opens it.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    ++arrivals_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void awaitArrivals(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrivals_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrivals_ = 0;
  bool open_ = false;
};

// The thread on which a driver was destroyed.
struct Destruction {
  std::mutex mutex;
  std::optional<std::thread::id> thread;
  void record() {
    std::lock_guard lock(mutex);
    thread = std::this_thread::get_id();
  }
  std::optional<std::thread::id> get() {
    std::lock_guard lock(mutex);
    return thread;
  }
};

// A protocol driver's session: it holds its interface weakly and keeps it alive only
// for the length of a read, as the vendor sessions do.
class WeakSession final : public MouseDeviceDriver {
 public:
  explicit WeakSession(const std::shared_ptr<testing::FakeDriver>& interface)
      : interface_(interface), id_(interface->driverID()), location_(interface->locationID()) {}
  [[nodiscard]] std::string driverID() const override { return id_; }
  [[nodiscard]] std::int64_t locationID() const override { return location_; }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& /*device*/) const override {
    return false;
  }
  using MouseDeviceDriver::readMetrics;
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override {
    const auto interface = interface_.lock();
    return interface ? interface->readMetrics(fields) : MouseDriverMetrics{};
  }

 private:
  const std::weak_ptr<testing::FakeDriver> interface_;
  const std::string id_;
  const std::int64_t location_;
};

// An unplugged mouse whose read or write is in flight: the driver outlives the call
// and is released on the main queue, never on the metrics thread.
class UnplugDuringCall : public MetricsQueueThread {
 protected:
  // Holds the next calls of the bound driver at the gate; the test keeps no
  // reference of its own.
  std::weak_ptr<testing::FakeDriver> holdCalls(const platform::hid::DeviceRef& device) {
    std::shared_ptr<testing::FakeDriver> driver;
    for (const auto& built : harness.drivers.built)
      if (built->represents(device)) driver = built;
    driver->configure([this](auto& answers) {
      answers.onCall = [gate = gate] { gate->pass(); };
      answers.onDestroy = [destruction = destruction] { destruction->record(); };
    });
    harness.drivers.built.clear();
    return driver;
  }

  void unplugAndRelease(const std::shared_ptr<sim::SimHidDevice>& device) {
    harness.registry.disconnect(device);
    harness.scheduler.runUntilIdle();  // the removal's rebuild drops the driver
    gate->open();
    settle();
  }

  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::shared_ptr<Destruction> destruction = std::make_shared<Destruction>();
};

TEST_F(UnplugDuringCall, WriteWaitingOnTheMetricsThread) {
  auto& manager = harness.manager;
  manager->addDevice(id);
  manager->setLiveUpdateDeviceID(id);
  settle();
  const auto device = harness.registry.devices().front();
  const auto driver = holdCalls(device);
  ASSERT_TRUE(manager->setDPI(1600, id));
  gate->awaitArrivals(1);

  unplugAndRelease(device);
  EXPECT_TRUE(driver.expired());
  EXPECT_EQ(destruction->get(), std::this_thread::get_id());
  EXPECT_EQ(manager->updateError.get(), std::nullopt);  // an outcome for a mouse gone
}

TEST_F(UnplugDuringCall, ReadThroughASessionThatHoldsItsInterfaceWeakly) {
  harness.catalog.protocolFamilies.push_back(
      testing::protocolFamily("vendor", "046D", "logitech-hidpp"));
  harness.drivers.onBuild = [](testing::FakeDriver& driver) {
    driver.configure([](auto& answers) {
      answers.bindingScore = 90;
      answers.sessionMaker = [](const std::shared_ptr<testing::FakeDriver>& interface) {
        return std::make_shared<WeakSession>(interface);
      };
    });
  };
  const auto interface = harness.connect(testing::interfaceProperties(0x046d, 0xc539, 7));
  harness.connect(mouseProperties(0x046d, 0x4082, 7, "Receiver mouse", "R"));
  harness.manager.reset();
  harness.start();  // with the protocol family in its catalog
  harness.scheduler.runUntilIdle();
  const auto& record = harness.record("Receiver mouse");
  ASSERT_TRUE(record.driverActive);
  const std::string receiverMouse = record.id;
  const auto driver = holdCalls(interface);
  harness.manager->addDevice(receiverMouse);
  harness.manager->setLiveUpdateDeviceID(receiverMouse);
  gate->awaitArrivals(1);

  unplugAndRelease(interface);
  EXPECT_TRUE(driver.expired());
  EXPECT_EQ(destruction->get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace clikora
