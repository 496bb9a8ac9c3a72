#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../../devices/mouse_device_manager_test_support.hpp"
#include "base/thread_serial_queue.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "platform/sim/mice/sim_hidpp_mouse.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kLocation = 0x14200000;

// The device manager over the real HID++ driver and a simulated wired mouse. The
// metrics queue is a real thread whose requests wait for replies that the main
// queue delivers, so the test thread keeps the virtual main queue running.
class LogitechManagerWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    auto constructors = MouseDeviceDriverFactory::standInConstructors();
    constructors.logitechHIDPP =
        [](const platform::hid::DeviceRef& device) -> MouseDeviceDriverFactory::DriverPointer {
      return LogitechHIDPPInterface::make(device);
    };
    // The harness's registry restores the original constructors when it goes.
    MouseDeviceDriverFactory::setConstructors(std::move(constructors));
    harness.makeSerialQueue = [this](std::string label) {
      queue = std::make_shared<ThreadSerialQueue>(std::move(label));
      return queue;
    };
    harness.catalog.protocolFamilies.push_back(
        testing::protocolFamily("hidpp", "046D", "logitech-hidpp"));
    harness.catalog.devices.push_back(testing::catalogRow("g502", "046D", "C099", "logitech-hidpp",
                                                          DeviceSupportLevel::experimental));

    auto vendorInterface = testing::interfaceProperties(0x046d, 0xc099, kLocation);
    vendorInterface["MaxOutputReportSize"] = std::int64_t{20};
    bus = sim::SimHidppBus::wired(harness.connect(vendorInterface), mouse);
    harness.connect(testing::mouseProperties(0x046d, 0xc099, kLocation, "G502 X PLUS", "A"));
    harness.start();
    harness.manager->addDevice(id);
    harness.manager->setLiveUpdateDeviceID(id);
    ASSERT_TRUE(runMainQueueUntil([&] { return !record().dpiOptions.empty(); }));
  }

  void TearDown() override {
    harness.manager.reset();
    if (queue) queue->sync([] {});
  }

  // Runs the main queue until `done` holds; false when it does not within a
  // generous bound (each request is answered at once).
  template <typename Condition>
  bool runMainQueueUntil(Condition done) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      harness.scheduler.runUntilIdle();
      std::this_thread::yield();
    }
    return true;
  }

  const MouseDevice& record() const { return harness.record("G502 X PLUS"); }

  const std::string id = "serial|1133|49305|A";
  testing::DeviceManagerHarness harness;
  std::shared_ptr<ThreadSerialQueue> queue;
  std::shared_ptr<sim::SimHidppMouse> mouse = std::make_shared<sim::SimHidppMouse>();
  std::shared_ptr<sim::SimHidppBus> bus;
};

TEST_F(LogitechManagerWrite, AcknowledgedButUnappliedDPIWriteIsShownAsRefused) {
  EXPECT_EQ(record().dpi, 1600);
  mouse->update([](sim::SimHidppMouseSpec& s) { s.acknowledgesWithoutApplying = true; });

  ASSERT_TRUE(harness.manager->setDPI(800, id));
  ASSERT_TRUE(runMainQueueUntil([&] { return harness.manager->updateError.get().has_value(); }));
  EXPECT_EQ(harness.manager->updateError.get(), "This mouse did not accept the DPI change.");
  EXPECT_EQ(record().dpi, 1600);
  EXPECT_EQ(mouse->state().dpi, 1600);

  // Once the mouse applies writes again, the same change goes through.
  harness.manager->clearUpdateError();
  mouse->update([](sim::SimHidppMouseSpec& s) { s.acknowledgesWithoutApplying = false; });
  ASSERT_TRUE(harness.manager->setDPI(800, id));
  ASSERT_TRUE(runMainQueueUntil([&] { return record().dpi == 800; }));
  EXPECT_EQ(harness.manager->updateError.get(), std::nullopt);
  EXPECT_EQ(mouse->state().dpi, 800);
}

}  // namespace
}  // namespace clikora
