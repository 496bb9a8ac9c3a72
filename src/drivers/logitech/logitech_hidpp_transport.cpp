// Opening the vendor interface, queueing its input reports, and the request and
// reply primitive with the root feature's lookups.
#include <algorithm>

#include "drivers/logitech/hidpp_codec.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "drivers/logitech/logitech_hidpp_session.hpp"

namespace clikora {

namespace hid = platform::hid;

namespace {

// Wraps the process-wide system clock in a shared_ptr whose deleter does nothing, so an interface
// built without a clock option can hold it like any other clock.
std::shared_ptr<const Clock> systemClock() {
  // The system clock lives for the whole process; nothing to release.
  return std::shared_ptr<const Clock>(&SystemClock::shared(), [](const Clock*) {});
}

}  // namespace

LogitechHIDPPInterface::LogitechHIDPPInterface(Token, hid::DeviceRef device,
                                               std::int64_t locationID,
                                               LogitechHIDPPOptions options)
    : device_(std::move(device)),
      locationID_(locationID),
      replyTimeout_(options.replyTimeout),
      clock_(options.clock ? std::move(options.clock) : systemClock()) {}

// Returns null when the device is null, has no location id, has no maximum output report size, or
// that size is below kLongReportLength. Any of these means a long HID++ request cannot be sent.
std::shared_ptr<LogitechHIDPPInterface> LogitechHIDPPInterface::make(const hid::DeviceRef& device,
                                                                     LogitechHIDPPOptions options) {
  if (!device) return nullptr;
  const auto location = device->numberProperty(hid::keys::locationID);
  if (!location) return nullptr;
  const auto maxOutput = device->numberProperty(hid::keys::maxOutputReportSize);
  if (!maxOutput || *maxOutput < static_cast<std::int64_t>(kLongReportLength)) return nullptr;
  auto interface =
      std::make_shared<LogitechHIDPPInterface>(Token{}, device, *location, std::move(options));
  // The interface is built before the device is opened. If opening fails, the object is dropped
  // with opened_ still false, so its destructor does not close a device it never opened.
  if (device->open() != hid::Status::success) return nullptr;
  interface->open();
  return interface;
}

void LogitechHIDPPInterface::open() {
  opened_ = true;
  // The registration must not keep the interface alive: a report that arrives
  // while the interface goes away is dropped.
  std::weak_ptr<MouseDeviceDriver> weak = weak_from_this();
  // weak_from_this yields a weak pointer to the MouseDeviceDriver base, so the locked pointer is
  // cast back to this class before the report is delivered.
  inputSubscription_ = device_->onInputReport([weak](const hid::InputReport& report) {
    auto self = std::static_pointer_cast<LogitechHIDPPInterface>(weak.lock());
    if (!self) return;
    self->receive(report.reportID, report.bytes);
  });
}

// The subscription is released before the device is closed, and close runs only for an interface
// whose open() was called.
LogitechHIDPPInterface::~LogitechHIDPPInterface() {
  inputSubscription_.reset();
  if (opened_) device_->close();
}

bool LogitechHIDPPInterface::represents(const hid::DeviceRef& device) const {
  return device && device == device_;
}

std::vector<std::int64_t> LogitechHIDPPInterface::pollingRateOptions() const {
  std::lock_guard lock(metricsMutex_);
  return cachedPollingRateOptions_;
}

// Reports are queued after normalization. When the queue passes kPendingLimit, the oldest reports
// are dropped first. Waiters are woken after the queue lock is released.
void LogitechHIDPPInterface::receive(std::uint8_t reportID, const Bytes& report) {
  Bytes normalized = hidpp::normalizeInputReport(reportID, report);
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(normalized));
    while (pending_.size() > kPendingLimit) pending_.pop_front();
  }
  pendingCondition_.notify_all();
}

std::size_t LogitechHIDPPInterface::pendingCount() const {
  std::lock_guard lock(pendingMutex_);
  return pending_.size();
}

std::optional<LogitechHIDPPInterface::Bytes> LogitechHIDPPInterface::call(std::uint8_t deviceIndex,
                                                                          std::uint8_t featureIndex,
                                                                          std::uint8_t function,
                                                                          const Bytes& parameters) {
  // Only one request is in flight per interface, so a reply cannot be claimed by another caller's
  // request.
  std::lock_guard transaction(transactionMutex_);
  // The function number goes in the high nibble and kSoftwareID in the low one. Replies echo this
  // byte, and the matcher below relies on that.
  const auto functionByte = static_cast<std::uint8_t>((function << 4) | kSoftwareID);
  Bytes request(kLongReportLength, 0);
  request[0] = 0x11;
  request[1] = deviceIndex;
  request[2] = featureIndex;
  request[3] = functionByte;
  std::copy_n(parameters.begin(), std::min<std::size_t>(parameters.size(), 16),
              request.begin() + 4);
  {
    // Reports that arrived before this request cannot answer it.
    std::lock_guard lock(pendingMutex_);
    pending_.clear();
  }
  ++attemptedCalls_;
  // The flag stays true on a send failure or a timeout, and is cleared only once a matching report
  // arrives.
  lastCallTimedOut_ = true;
  if (device_->setReport(hid::ReportType::output, 0x11, request) != hid::Status::success) {
    noteSilence(deviceIndex);
    return std::nullopt;
  }
  auto reply = awaitResponse(replyTimeout_, [&](const Bytes& report) {
    if (report.size() < 5) return false;
    // A reply matches when its device byte is this index or 0. Error reports (0xFF, 0x8F) shift
    // the feature and function bytes one place later, to offsets 3 and 4. Non-matching reports
    // stay queued.
    if (report[1] != deviceIndex && report[1] != 0) return false;
    if (report[2] == 0xFF || report[2] == 0x8F)
      return report[3] == featureIndex && report[4] == functionByte;
    return report[2] == featureIndex && report[3] == functionByte;
  });
  if (!reply) {
    noteSilence(deviceIndex);
    return std::nullopt;
  }
  lastCallTimedOut_ = false;
  // A receiver's own error (0x8F) says the mouse is out of reach; only the mouse's
  // reply or its own error reply (0xFF) shows that it answered.
  if ((*reply)[2] == 0x8F) {
    noteSilence(deviceIndex);
    return std::nullopt;
  }
  ++answeredCalls_;
  noteAnswer(deviceIndex);
  if ((*reply)[2] == 0xFF) return std::nullopt;
  Bytes result(reply->begin() + 4, reply->end());
  // Callers index parameter bytes 0 to 15 without size checks, so a short reply is padded with
  // zeros. For example, a 12-byte report yields 8 payload bytes plus 8 zeros.
  if (result.size() < 16) result.resize(16, 0);
  return result;
}

// Takes the first queued report the predicate accepts and removes only that one. The deadline is
// fixed before waiting, so spurious or unrelated wakeups never extend the total wait.
std::optional<LogitechHIDPPInterface::Bytes> LogitechHIDPPInterface::awaitResponse(
    std::chrono::nanoseconds timeout, const std::function<bool(const Bytes&)>& matching) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(pendingMutex_);
  while (true) {
    const auto found = std::find_if(pending_.begin(), pending_.end(), matching);
    if (found != pending_.end()) {
      Bytes report = std::move(*found);
      pending_.erase(found);
      return report;
    }
    if (pendingCondition_.wait_until(lock, deadline) == std::cv_status::timeout)
      return std::nullopt;
  }
}

// Feature lookups go through the root feature, at index 0, function 0. A returned index of 0 is
// cached as "not supported", so absent features are not asked again. A failed call caches nothing
// and is retried next time.
std::optional<std::uint8_t> LogitechHIDPPInterface::featureIndex(std::uint16_t featureID,
                                                                 std::uint8_t deviceIndex) {
  auto& known = featureIndexes_[deviceIndex];
  if (const auto it = known.find(featureID); it != known.end()) {
    if (it->second == 0) return std::nullopt;
    return it->second;
  }
  const auto reply = call(
      deviceIndex, 0, 0,
      {static_cast<std::uint8_t>(featureID >> 8), static_cast<std::uint8_t>(featureID & 0xFF)});
  if (!reply) return std::nullopt;
  const std::uint8_t index = (*reply)[0];
  known[featureID] = index;
  if (index == 0) return std::nullopt;
  return index;
}

// Ping is root function 1. The reply counts only when its first byte is at least 2 and the third
// byte echoes kPingData.
bool LogitechHIDPPInterface::ping(std::uint8_t deviceIndex) {
  const auto reply = call(deviceIndex, 0, 1, {0, 0, kPingData});
  return reply && (*reply)[0] >= 2 && (*reply)[2] == kPingData;
}

}  // namespace clikora
