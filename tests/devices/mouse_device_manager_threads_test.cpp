#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace clikora
