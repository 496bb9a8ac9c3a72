// A full metrics refresh of the simulated fleet through the real drivers: every
// metric of every mouse is due (a minute has passed), as when the Devices page
// comes back to them. Reported per refresh: the HID++ round trips per due metric
// (the goal is one once the feature indexes are cached) and the CPU time of every
// thread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/thread_serial_queue.hpp"
#include "devices/mouse_device_driver.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "drivers/razer/razer_mouse_driver.hpp"
#include "drivers/steelseries/steelseries_mouse_driver.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Fields = MouseDriverMetricFields;

// Replies reach a waiting request through the main queue; here it is a thread of
// its own, as the main run loop is beside the metrics queue.
class ThreadMainQueue final : public MainQueue {
 public:
  void async(Work work) override { queue_.async(std::move(work)); }
  WorkItem asyncAfter(Delay delay, Work work) override {
    return queue_.asyncAfter(delay, std::move(work));
  }
  void sync(Work work) override { queue_.sync(std::move(work)); }
  [[nodiscard]] bool isCurrent() const override { return queue_.isCurrent(); }

 private:
  ThreadSerialQueue queue_{"bench.main"};
};

MouseDeviceTarget target(const std::shared_ptr<sim::SimHidDevice>& device, std::string name,
                         std::int64_t productID, std::int64_t location) {
  return MouseDeviceTarget{
      device, name + "|" + std::to_string(productID), 0x046D, productID, std::move(name), location};
}

void BM_FleetMetricsRefresh(benchmark::State& state) {
  auto mainQueue = std::make_shared<ThreadMainQueue>();
  sim::SimHidRegistry registry(mainQueue);
  sim::SimMouseFleet fleet(registry);
  auto clock = std::make_shared<sim::VirtualScheduler>();
  const auto now = [clock] { return clock->uptime(); };
  const auto noPause = [](std::chrono::nanoseconds) {};

  const LogitechHIDPPOptions hidpp{600ms, clock};
  auto wired = LogitechHIDPPInterface::make(fleet.wiredInterface, hidpp);
  auto receiver = LogitechHIDPPInterface::make(fleet.receiverInterface, hidpp);
  std::vector<std::shared_ptr<MouseDeviceDriver>> hidppMice = {
      wired->makeSession(
          target(fleet.wiredMouseDevice, "G502 HERO", 0xC08B, sim::SimMouseFleet::kWiredLocation)),
      receiver->makeSession(target(fleet.pairedMouseDevice, "MX Master 3S", 0xB034,
                                   sim::SimMouseFleet::kReceiverLocation))};
  auto razer = RazerMouseDriver::make(fleet.razerDevice, {125, 500, 1000}, 0x3F,
                                      RazerMouseDriver::Timing{now, noPause});
  auto steelSeries = SteelSeriesMouseDriver::make(
      fleet.steelSeriesInterface,
      MouseDriverConfiguration{{500, 1000}, std::nullopt, 2, {400, 800, 1600}, 100},
      SteelSeriesTiming{now, noPause, 600ms});

  const auto refresh = [&] {
    for (const auto& mouse : hidppMice) benchmark::DoNotOptimize(mouse->readMetrics(Fields::all));
    benchmark::DoNotOptimize(razer->readMetrics(Fields::all));
    benchmark::DoNotOptimize(steelSeries->readMetrics(Fields::all));
  };
  refresh();  // first reads: feature lookups, names, capabilities, lighting
  clock->advance(61s);
  refresh();  // what stays due every minute, feature indexes now cached

  std::size_t roundTrips = 0;
  for (auto _ : state) {
    clock->advance(61s);
    const auto before = fleet.wiredBus->requests().size() + fleet.receiverBus->requests().size();
    refresh();
    roundTrips += fleet.wiredBus->requests().size() + fleet.receiverBus->requests().size() - before;
  }
  // Each HID++ mouse has its battery, DPI and report rate due once a minute; the
  // wired mouse has no battery feature, which costs no request once known.
  constexpr double kDueMetrics = 3 + 3;
  state.counters["hidpp_round_trips_per_due_metric"] = benchmark::Counter(
      static_cast<double>(roundTrips) / kDueMetrics, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FleetMetricsRefresh)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clikora
