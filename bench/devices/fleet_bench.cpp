// A full metrics refresh of the simulated fleet through the real drivers: every
// metric of every mouse is due (a minute has passed), as when the Devices page
// comes back to them. Reported per refresh: the HID++ round trips per due metric
// (the goal is one once the feature indexes are cached) and the CPU time of every
// thread. A second case counts a minute of live read-outs with the page open.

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
                         std::int64_t productID) {
  const auto location = device->numberProperty(platform::hid::keys::locationID);
  return MouseDeviceTarget{
      device, name + "|" + std::to_string(productID), 0x046D, productID, std::move(name), location};
}

// The simulated fleet behind the real drivers, with every feature index cached.
class FleetUnderRead {
 public:
  FleetUnderRead() {
    const LogitechHIDPPOptions hidpp{600ms, clock_};
    wired_ = LogitechHIDPPInterface::make(fleet_.wiredInterface, hidpp);
    receiver_ = LogitechHIDPPInterface::make(fleet_.receiverInterface, hidpp);
    hidppMice_ = {wired_->makeSession(target(fleet_.wiredMouseDevice, "G502 HERO", 0xC08B)),
                  receiver_->makeSession(target(fleet_.pairedMouseDevice, "MX Master 3S", 0xB034))};
    const auto now = [clock = clock_] { return clock->uptime(); };
    const auto noPause = [](std::chrono::nanoseconds) {};
    razer_ = RazerMouseDriver::make(
        fleet_.razerDevice, MouseDriverConfiguration{{125, 500, 1000}, 0x3F, {}, {}, {}, {}, false},
        RazerMouseDriver::Timing{now, noPause});
    steelSeries_ = SteelSeriesMouseDriver::make(
        fleet_.steelSeriesInterface,
        MouseDriverConfiguration{{500, 1000}, std::nullopt, 2, {400, 800, 1600}, 100, {}, false},
        SteelSeriesTiming{now, noPause, 600ms});
    readAll();  // first reads: feature lookups, names, capabilities, lighting
    clock_->advance(61s);
    readAll();  // what stays due every minute, feature indexes now cached
  }

  // Every metric of every mouse, after `pause`.
  void readAll(std::chrono::nanoseconds pause = {}) {
    clock_->advance(pause);
    for (const auto& mouse : hidppMice_) benchmark::DoNotOptimize(mouse->readMetrics(Fields::all));
    benchmark::DoNotOptimize(razer_->readMetrics(Fields::all));
    benchmark::DoNotOptimize(steelSeries_->readMetrics(Fields::all));
  }

  [[nodiscard]] std::size_t hidppRoundTrips() const {
    return fleet_.wiredBus->requests().size() + fleet_.receiverBus->requests().size();
  }

 private:
  std::shared_ptr<ThreadMainQueue> mainQueue_ = std::make_shared<ThreadMainQueue>();
  sim::SimHidRegistry registry_{mainQueue_};
  sim::SimMouseFleet fleet_{registry_};
  std::shared_ptr<sim::VirtualScheduler> clock_ = std::make_shared<sim::VirtualScheduler>();
  std::shared_ptr<LogitechHIDPPInterface> wired_;
  std::shared_ptr<LogitechHIDPPInterface> receiver_;
  std::vector<std::shared_ptr<MouseDeviceDriver>> hidppMice_;
  std::shared_ptr<MouseDeviceDriver> razer_;
  std::shared_ptr<MouseDeviceDriver> steelSeries_;
};

// Each HID++ mouse has its battery, DPI and report rate due once a minute; the
// wired mouse has no battery feature, which costs no request once known.
constexpr double kDueMetricsPerFullRefresh = 3 + 3;

void reportRoundTrips(benchmark::State& state, std::size_t roundTrips, double dueMetrics) {
  state.counters["hidpp_round_trips_per_due_metric"] =
      benchmark::Counter(static_cast<double>(roundTrips) / dueMetrics);
}

// The Devices page comes back to the fleet after a minute away: every metric is
// due and nothing has answered lately, so the receiver slot's mouse is checked
// (where the device-information feature is, and its model) before any cached
// feature index is used. The wired mouse cannot have been replaced on its own
// node and is asked only for its metrics.
void BM_FleetMetricsRefresh(benchmark::State& state) {
  FleetUnderRead fleet;
  std::size_t roundTrips = 0;
  std::size_t refreshes = 0;
  for (auto _ : state) {
    const auto before = fleet.hidppRoundTrips();
    fleet.readAll(61s);
    roundTrips += fleet.hidppRoundTrips() - before;
    ++refreshes;
  }
  reportRoundTrips(state, roundTrips, kDueMetricsPerFullRefresh * static_cast<double>(refreshes));
}
BENCHMARK(BM_FleetMetricsRefresh)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A minute with the Devices page open: the live read-out asks every mouse for
// everything once a second. DPI is due at every read, battery and report rate
// once a minute, so each HID++ mouse has 60 + 2 due metrics a minute.
void BM_FleetLiveMinute(benchmark::State& state) {
  constexpr int kReadsPerMinute = 60;
  FleetUnderRead fleet;
  std::size_t roundTrips = 0;
  std::size_t minutes = 0;
  for (auto _ : state) {
    const auto before = fleet.hidppRoundTrips();
    for (int read = 0; read < kReadsPerMinute; ++read) fleet.readAll(1s);
    roundTrips += fleet.hidppRoundTrips() - before;
    ++minutes;
  }
  constexpr double kDueMetricsPerMinute = 2 * (kReadsPerMinute + 2);
  reportRoundTrips(state, roundTrips, kDueMetricsPerMinute * static_cast<double>(minutes));
}
BENCHMARK(BM_FleetLiveMinute)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clikora
