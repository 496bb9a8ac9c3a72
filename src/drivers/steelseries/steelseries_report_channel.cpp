/*
 * Opens a vendor interface and turns its input reports into a bounded queue that callers wait on.
 * The input callback holds only the shared inbox: it copies each delivery, cut to the device's
 * input report size, and wakes every waiter. A request runs under the transaction lock. It clears
 * the queue, pauses, sends an output report that carries the command in byte 1, and then blocks
 * until a queued report fits its size bounds or the reply time-out passes. Every pause goes
 * through the timing's `pause`, so the delays below are only as real as that function.
 */
#include "drivers/steelseries/steelseries_report_channel.hpp"

#include <algorithm>
#include <thread>
#include <utility>

namespace clikora {

using namespace std::chrono_literals;
using platform::hid::ReportType;
using platform::hid::Status;

namespace {

constexpr std::size_t maxQueuedReports = 32;
// Floor of the input copy size: a device that reports 8 bytes, nothing or 0 still gets 64-byte
// copies, and one that reports 512 gets 512.
constexpr std::size_t minimumInputBufferSize = 64;
// A request pauses twice before its output report goes out: 10 ms here and 10 ms more in `send`,
// so 20 ms in all.
constexpr auto requestDelay = 10ms;
constexpr auto frameDelay = 10ms;
constexpr auto saveFrameDelay = 20ms;

// Byte 1 is read only when it exists, so an empty or one-byte report always takes the shorter
// pause.
bool isSaveFrame(std::span<const std::uint8_t> report) {
  return report.size() > 1 && (report[1] == 0x09 || report[1] == 0x59);
}

}  // namespace

SteelSeriesTiming SteelSeriesTiming::system() {
  return SteelSeriesTiming{
      [] { return SystemClock::shared().uptime(); },
      [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }, 600ms};
}

std::unique_ptr<SteelSeriesReportChannel> SteelSeriesReportChannel::open(
    platform::hid::DeviceRef device, SteelSeriesTiming timing) {
  // A null device or a failed open returns before a channel exists, so the destructor's close only
  // ever runs on an interface that opened.
  if (!device || device->open() != Status::success) return nullptr;
  std::unique_ptr<SteelSeriesReportChannel> channel(
      new SteelSeriesReportChannel(std::move(device), std::move(timing)));
  // Input reports are never longer than the device says; the copy is bounded by it.
  const auto maxInput = channel->device_->numberProperty(platform::hid::keys::maxInputReportSize);
  channel->inbox_->maxReportSize = std::max<std::size_t>(
      minimumInputBufferSize, maxInput && *maxInput > 0 ? static_cast<std::size_t>(*maxInput) : 0);
  channel->inputReports_ = channel->device_->onInputReport(
      [inbox = channel->inbox_](const platform::hid::InputReport& report) {
        receiveInto(*inbox, report.reportID, report.bytes);
      });
  return channel;
}

SteelSeriesReportChannel::SteelSeriesReportChannel(platform::hid::DeviceRef device,
                                                   SteelSeriesTiming timing)
    : device_(std::move(device)), timing_(std::move(timing)) {}

SteelSeriesReportChannel::~SteelSeriesReportChannel() {
  inputReports_.reset();
  device_->close();
}

void SteelSeriesReportChannel::receive(std::uint8_t reportID, std::span<const std::uint8_t> bytes) {
  receiveInto(*inbox_, reportID, bytes);
}

void SteelSeriesReportChannel::receiveInto(Inbox& inbox, std::uint8_t reportID,
                                           std::span<const std::uint8_t> bytes) {
  // The cut happens before the id is put in front: with a 64-byte limit, a 100-byte delivery keeps
  // 64 bytes and may then grow to 65.
  Bytes copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(bytes.size(), inbox.maxReportSize)));
  // With id 3, bytes {5, 7} become {3, 5, 7} and bytes {3, 5} stay as they are; with id 0 nothing
  // is added.
  if (reportID != 0 && (copy.empty() || copy.front() != reportID))
    copy.insert(copy.begin(), reportID);
  {
    std::lock_guard lock(inbox.mutex);
    inbox.reports.push_back(std::move(copy));
    while (inbox.reports.size() > maxQueuedReports) inbox.reports.pop_front();
  }
  // Every waiter is woken outside the lock, because each one checks its own size bounds against
  // the queue.
  inbox.arrived.notify_all();
}

std::optional<SteelSeriesReportChannel::Bytes> SteelSeriesReportChannel::request(
    std::uint8_t command, std::size_t reportSize, std::size_t minimumResponseSize,
    std::optional<std::size_t> maximumResponseSize) {
  // The lock is held through the send and the whole reply wait, and it is released on return.
  const auto transaction = beginTransaction();
  return requestUnlocked(command, reportSize, minimumResponseSize, maximumResponseSize);
}

std::optional<SteelSeriesReportChannel::Bytes> SteelSeriesReportChannel::requestUnlocked(
    std::uint8_t command, std::size_t reportSize, std::size_t minimumResponseSize,
    std::optional<std::size_t> maximumResponseSize) {
  {
    // Only reports that arrive from now on can answer this request.
    std::lock_guard lock(inbox_->mutex);
    inbox_->reports.clear();
  }
  // At least two bytes, so that byte 1 exists: a `reportSize` of 0 or 1 sends {0, command}. Byte 0
  // stays 0.
  Bytes report(std::max<std::size_t>(reportSize, 2), 0x00);
  report[1] = command;
  timing_.pause(requestDelay);
  if (!send(report)) return std::nullopt;
  return awaitResponse(minimumResponseSize, maximumResponseSize, timing_.replyTimeout);
}

bool SteelSeriesReportChannel::send(std::span<const std::uint8_t> report) {
  if (report.empty()) return false;
  timing_.pause(isSaveFrame(report) ? saveFrameDelay : frameDelay);
  return device_->setReport(ReportType::output, 0, report) == Status::success;
}

std::optional<SteelSeriesReportChannel::Bytes> SteelSeriesReportChannel::awaitResponse(
    std::size_t minimumSize, std::optional<std::size_t> maximumSize,
    std::chrono::nanoseconds timeout) {
  // The deadline uses `steady_clock` directly, not `timing_.now`.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(inbox_->mutex);
  auto take = [&]() -> std::optional<Bytes> {
    auto& reports = inbox_->reports;
    // The oldest report that fits is taken, and the others stay queued: with a minimum of 8 and no
    // maximum, a queue of sizes 4 and 65 gives up the 65.
    const auto fits = std::find_if(reports.begin(), reports.end(), [&](const Bytes& report) {
      return report.size() >= minimumSize && (!maximumSize || report.size() <= *maximumSize);
    });
    if (fits == reports.end()) return std::nullopt;
    Bytes reply = std::move(*fits);
    reports.erase(fits);
    return reply;
  };
  while (true) {
    if (auto reply = take()) return reply;
    // The wait releases the inbox, so deliveries on the main queue go on meanwhile.
    if (inbox_->arrived.wait_until(lock, deadline) == std::cv_status::timeout) return take();
  }
}

}  // namespace clikora
