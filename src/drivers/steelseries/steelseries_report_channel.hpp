#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/clock.hpp"
#include "base/signal.hpp"
#include "platform/hid.hpp"

namespace clikora {

// Where the SteelSeries driver takes the time, how it pauses between reports, and
// how long a request waits for its reply.
struct SteelSeriesTiming {
  std::function<Uptime()> now;
  std::function<void(std::chrono::nanoseconds)> pause;
  std::chrono::nanoseconds replyTimeout = std::chrono::milliseconds(600);
  // The monotonic system clock, real sleeps and the protocol's 0.6 s wait.
  static SteelSeriesTiming system();
};

// The report channel to a SteelSeries vendor interface. It keeps the interface open
// for its lifetime and queues the input reports that arrive on the main queue (at
// most 32, oldest dropped). A request sends an output report whose byte 1 is a
// command and waits, on the calling thread, for a queued report of an expected size;
// the main queue never waits for a request.
class SteelSeriesReportChannel {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Opens the interface without seizing it and starts queuing its input reports;
  // null when it cannot be opened.
  static std::unique_ptr<SteelSeriesReportChannel> open(platform::hid::DeviceRef device,
                                                        SteelSeriesTiming timing);
  ~SteelSeriesReportChannel();
  SteelSeriesReportChannel(const SteelSeriesReportChannel&) = delete;
  SteelSeriesReportChannel& operator=(const SteelSeriesReportChannel&) = delete;

  // Holds the channel for one transaction (a request and its wait, or a write of
  // several frames). Taken before any other lock of the driver.
  [[nodiscard]] std::unique_lock<std::mutex> beginTransaction() {
    return std::unique_lock(transactionLock_);
  }

  // Sends `command` in a report of `reportSize` bytes and returns the first report
  // received after the request began whose size lies within the bounds, or none on
  // a refused send or when no such report comes within the reply time-out.
  std::optional<Bytes> request(std::uint8_t command, std::size_t reportSize,
                               std::size_t minimumResponseSize,
                               std::optional<std::size_t> maximumResponseSize);
  // The same, for a caller that already holds the transaction.
  std::optional<Bytes> requestUnlocked(std::uint8_t command, std::size_t reportSize,
                                       std::size_t minimumResponseSize,
                                       std::optional<std::size_t> maximumResponseSize);
  // Sends a complete output report without waiting for a reply.
  bool send(std::span<const std::uint8_t> report);
  // Takes the oldest queued report within the size bounds, waiting up to `timeout`.
  std::optional<Bytes> awaitResponse(std::size_t minimumSize,
                                     std::optional<std::size_t> maximumSize,
                                     std::chrono::nanoseconds timeout);
  // Queues one input report as delivered: the report id is put in front when it is
  // not 0 and the bytes do not already begin with it.
  void receive(std::uint8_t reportID, std::span<const std::uint8_t> bytes);

  [[nodiscard]] const platform::hid::DeviceRef& device() const { return device_; }

 private:
  // What the input callback shares with the channel; it may outlive the channel
  // for the length of a delivery already under way.
  struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Bytes> reports;
    std::size_t maxReportSize = 64;
  };
  static void receiveInto(Inbox& inbox, std::uint8_t reportID, std::span<const std::uint8_t> bytes);

  SteelSeriesReportChannel(platform::hid::DeviceRef device, SteelSeriesTiming timing);

  const platform::hid::DeviceRef device_;
  const SteelSeriesTiming timing_;
  const std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::mutex transactionLock_;
  Subscription inputReports_;
};

}  // namespace clikora
