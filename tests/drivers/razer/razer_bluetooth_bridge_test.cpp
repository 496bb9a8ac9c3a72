// The blocking entry points the device metrics queue calls: they wait on a real
// thread while the transport's queue runs on virtual time.
#include <gtest/gtest.h>

#include "drivers/razer/razer_bluetooth_fixture.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;

using RazerBluetoothBridge = RazerBluetoothFixture;

TEST_F(RazerBluetoothBridge, WaitsForTheAnswer) {
  const auto metrics =
      onMetricsThread([&] { return transport->readMetrics(kMouseID, kMouseName, Fields::all); });
  EXPECT_EQ(metrics, (RazerBluetoothMetrics{80, 800, {800, 1600, 3200}}));
  EXPECT_TRUE(onMetricsThread([&] {
    return transport->setDPI(3200, {800, 1600, 3200}, kMouseID, kMouseName);
  }));
  EXPECT_EQ(mouse.state().activeStageID, 3);
}

TEST_F(RazerBluetoothBridge, GivesUpAfterItsWaitAndTheLateResultStillFillsTheCache) {
  auto timing = this->timing();
  timing.callerWait = 20ms;
  transport = RazerBluetoothTransport::make(bluetooth, queue, timing);
  // Nothing runs the transport's queue while the caller waits.
  EXPECT_FALSE(transport->readMetrics(kMouseID, kMouseName, Fields::all));
  EXPECT_FALSE(transport->setDPI(800, {800}, kMouseID, kMouseName));
  runUntil([&] { return transport->cachedMetrics(key()).has_value(); });
  EXPECT_EQ(transport->cachedMetrics(key())->metrics(),
            (RazerBluetoothMetrics{80, 800, {800, 1600, 3200}}));
  bluetooth->clearCalls();
  EXPECT_EQ(read().metrics, (RazerBluetoothMetrics{80, 800, {800, 1600, 3200}}));
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace clikora
