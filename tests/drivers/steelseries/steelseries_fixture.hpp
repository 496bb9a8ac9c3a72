#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "drivers/steelseries/steelseries_report_channel.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora::testing {

inline constexpr std::int64_t steelSeriesLocation = 0x14300000;

inline platform::hid::PropertyMap steelSeriesInterface() {
  return {{"Transport", std::string("USB")},         {"VendorID", std::int64_t{0x1038}},
          {"ProductID", std::int64_t{0x1836}},       {"LocationID", steelSeriesLocation},
          {"MaxOutputReportSize", std::int64_t{64}}, {"MaxInputReportSize", std::int64_t{64}},
          {"PrimaryUsagePage", std::int64_t{0xFFC0}}};
}

// A simulated HID system on virtual time. Requests run on a real thread, as on the
// device metrics queue, while the test thread runs the main queue that delivers
// the replies. Pauses are recorded, never slept.
class SteelSeriesFixture : public ::testing::Test {
 protected:
  using Bytes = platform::hid::Bytes;

  // Replies come at once, so the long time-out is only a bound; time-out cases
  // pass a short one.
  SteelSeriesTiming timing(std::chrono::nanoseconds replyTimeout = std::chrono::seconds(5)) {
    return SteelSeriesTiming{[this] { return scheduler.uptime(); },
                             [this](std::chrono::nanoseconds duration) {
                               std::lock_guard lock(pauseMutex_);
                               pauses_.push_back(duration);
                             },
                             replyTimeout};
  }

  std::shared_ptr<sim::SimHidDevice> connect(platform::hid::PropertyMap properties) {
    return registry.connect({std::move(properties), {}, {}, {}});
  }

  // Runs `work` on another thread and the main queue here until it is done.
  template <typename Work>
  auto onMetricsQueue(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      scheduler.runUntilIdle();
    scheduler.runUntilIdle();
    return result.get();
  }

  std::vector<std::chrono::nanoseconds> pauses() {
    std::lock_guard lock(pauseMutex_);
    return pauses_;
  }
  void clearPauses() {
    std::lock_guard lock(pauseMutex_);
    pauses_.clear();
  }

  // The bytes of every output report sent, refused ones included.
  static std::vector<Bytes> outputs(const sim::SimHidDevice& device) {
    std::vector<Bytes> result;
    for (const auto& report : device.sentReports()) result.push_back(report.bytes);
    return result;
  }
  // Byte 1 (the command or frame kind) of every output report sent.
  static std::vector<int> commands(const sim::SimHidDevice& device) {
    std::vector<int> result;
    for (const auto& report : device.sentReports()) result.push_back(report.bytes.at(1));
    return result;
  }

  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry{scheduler.mainQueue()};

 private:
  std::mutex pauseMutex_;
  std::vector<std::chrono::nanoseconds> pauses_;
};

}  // namespace clikora::testing
