/*
 * Presents one hidraw node as a HID device. Properties, descriptor elements and the kernel's
 * battery reading come from the discovery record. The node itself is opened only while opensLocked
 * reports an open, and closed by releaseIfUnusedLocked. updateWatchLocked registers the descriptor
 * with the shared reader only when it is open, not removed, still readable and has subscribers.
 * readReady drains the node on the reader's side and posts each report to the main queue, where
 * deliver emits it. Report calls copy the shared descriptor handle under the mutex and do their
 * system call after releasing it, so a concurrent close cannot close the descriptor during the
 * call.
 */
#include "platform/linux/hidraw_device.hpp"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>

#include "base/log.hpp"
#include "platform/linux/hidraw_io.hpp"

namespace clikora::platform {

using hid::ReportType;
using hid::Status;

namespace {

// Usage page and usage that together mark a battery-strength element; isBattery requires both to
// match.
constexpr std::uint32_t genericDeviceControlsPage = 0x06;
constexpr std::uint32_t batteryStrengthUsage = 0x20;
// This key is answered from batteryPercent_ under the mutex, not from the record, so values given
// to setBatteryPercent are seen.
constexpr std::string_view batteryPercentKey = "BatteryPercent";
// The largest report the kernel passes (HID_MAX_BUFFER_SIZE).
constexpr std::size_t maxReportBuffer = 16384;

bool isBattery(const hid::Element& element) {
  return element.usagePage == genericDeviceControlsPage && element.usage == batteryStrengthUsage;
}

}  // namespace

// An open node; closed when the last user (the device or a call in flight) lets go.
class HidrawDevice::FileDescriptor {
 public:
  // Owns an already opened descriptor. It is shared so that readReady and the report calls can
  // keep it open past a close().
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { ::close(fd_); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// The battery reading starts from the record's value; setBatteryPercent replaces it later.
HidrawDevice::HidrawDevice(HidrawDeviceRecord record, std::shared_ptr<MainQueue> mainQueue,
                           std::shared_ptr<HidrawReader> reader)
    : record_(std::move(record)),
      mainQueue_(std::move(mainQueue)),
      reader_(std::move(reader)),
      batteryPercent_(record_.batteryPercent) {}

// Drops the reader's watch so the reader stops calling back for a descriptor about to be closed.
HidrawDevice::~HidrawDevice() {
  if (watch_) reader_->unwatch(*watch_);
}

std::optional<hid::PropertyValue> HidrawDevice::property(std::string_view key) const {
  if (key == batteryPercentKey) {
    std::lock_guard lock(mutex_);
    if (batteryPercent_) return hid::PropertyValue{*batteryPercent_};
    return std::nullopt;
  }
  const auto found = record_.properties.find(key);
  if (found == record_.properties.end()) return std::nullopt;
  return found->second;
}

// The device's own properties, battery included, win. After them each ancestor is searched in
// record order, and the first match is returned.
std::optional<hid::PropertyValue> HidrawDevice::searchProperty(std::string_view key) const {
  if (auto own = property(key)) return own;
  for (const auto& ancestor : record_.ancestors)
    if (const auto found = ancestor.find(key); found != ancestor.end()) return found->second;
  return std::nullopt;
}

std::vector<hid::UsagePair> HidrawDevice::usagePairs() const {
  return record_.descriptor.usagePairs;
}

std::vector<hid::Element> HidrawDevice::elements() const {
  return record_.descriptor.elements;
}

// The cookie is a 1-based index into the descriptor's elements. Cookie 0 or past the end is
// rejected, and the element must equal the stored one.
hid::ElementValue HidrawDevice::value(const hid::Element& element) {
  std::lock_guard lock(mutex_);
  if (removed_) return {Status::noDevice, 0};
  if (opensLocked() == 0) return {Status::notOpen, 0};
  const auto& elements = record_.descriptor.elements;
  if (element.cookie == 0 || element.cookie > elements.size() ||
      elements[element.cookie - 1] != element)
    return {Status::badArgument, 0};
  // hidraw has no per-element read; only the battery the kernel keeps is known.
  if (!isBattery(element) || !batteryPercent_) return {Status::unsupported, 0};
  // Scales the percentage into the element's logical range: with minimum 0, maximum 255 and 50 %,
  // the value is 0 + round(127.5) = 128.
  const double span =
      static_cast<double>(element.logicalMaximum) - static_cast<double>(element.logicalMinimum);
  const double value = static_cast<double>(element.logicalMinimum) +
                       std::round(span * static_cast<double>(*batteryPercent_) / 100.0);
  return {Status::success, static_cast<std::int64_t>(value)};
}

Status HidrawDevice::ensureDescriptorLocked() {
  if (fd_) return Status::success;
  // O_NONBLOCK lets readReady's loop end on EAGAIN once the node is drained instead of blocking
  // the reader.
  const int fd = ::open(record_.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Kept so that reportDescriptor can tell callers why no descriptor is held.
    openStatus_ = hidraw::statusFromErrno(errno);
    // The permission hint is logged at most once per device object.
    if (openStatus_ == Status::notPermitted && !permissionLogged_) {
      permissionLogged_ = true;
      logLine(
          "HID: no access to " + record_.node + " (" +
          hid::stringValue(property(hid::keys::product)).value_or("unknown device") +
          "); install the hidraw udev rule (70-clikora.rules, made by the build; `make install`) "
          "to read its battery, DPI and report rate");
    }
    return openStatus_;
  }
  fd_ = std::make_shared<FileDescriptor>(fd);
  openStatus_ = Status::success;
  // A fresh descriptor clears readFailed_, so a watch may be registered again.
  readFailed_ = false;
  return Status::success;
}

void HidrawDevice::releaseIfUnusedLocked() {
  // A removed device keeps its descriptor until it is destroyed.
  if (opensLocked() == 0 && !removed_) fd_.reset();
  updateWatchLocked();
}

void HidrawDevice::updateWatchLocked() {
  // A watch is wanted only when every condition holds; any change to them must be followed by a
  // call here.
  const bool wanted = fd_ && !removed_ && !readFailed_ && opensLocked() > 0 && subscribers_ > 0;
  if (wanted && !watch_) {
    // The reader holds only a weak pointer, so it never keeps the device alive, and a destroyed
    // device is skipped.
    std::weak_ptr<HidrawDevice> weak = weak_from_this();
    watch_ = reader_->watch(fd_->get(), [weak] {
      if (auto device = weak.lock()) device->readReady();
    });
  } else if (!wanted && watch_) {
    reader_->unwatch(*watch_);
    watch_.reset();
  }
}

Status HidrawDevice::open() {
  std::lock_guard lock(mutex_);
  if (removed_) return Status::noDevice;
  const Status status = ensureDescriptorLocked();
  if (status != Status::success) return status;
  // Counted only after the descriptor exists, so a failed open leaves the count unchanged.
  ++openCount_;
  updateWatchLocked();
  return Status::success;
}

Status HidrawDevice::close() {
  std::lock_guard lock(mutex_);
  if (openCount_ == 0) return Status::notOpen;
  --openCount_;
  releaseIfUnusedLocked();
  return Status::success;
}

void HidrawDevice::addManagerOpen() {
  std::lock_guard lock(mutex_);
  ++managerOpens_;
  // A manager open is counted even when the node cannot be opened or is removed; the open status
  // is ignored here.
  if (!removed_) (void)ensureDescriptorLocked();
  updateWatchLocked();
}

void HidrawDevice::removeManagerOpen() {
  std::lock_guard lock(mutex_);
  // An unmatched removal is ignored rather than underflowing the count.
  if (managerOpens_ == 0) return;
  --managerOpens_;
  releaseIfUnusedLocked();
}

void HidrawDevice::markRemoved() {
  std::lock_guard lock(mutex_);
  // The descriptor stays open; only the watch goes, since a removed device is never wanted.
  removed_ = true;
  updateWatchLocked();
}

void HidrawDevice::setBatteryPercent(std::optional<std::int64_t> percent) {
  std::lock_guard lock(mutex_);
  batteryPercent_ = percent;
}

// Returns a copy of the shared handle so the descriptor outlives the lock for the duration of one
// call.
std::pair<std::shared_ptr<HidrawDevice::FileDescriptor>, Status> HidrawDevice::reportDescriptor() {
  std::lock_guard lock(mutex_);
  if (removed_) return {nullptr, Status::noDevice};
  if (opensLocked() == 0) return {nullptr, Status::notOpen};
  // Opens are held but no descriptor exists, because a manager open's attempt failed. Gives that
  // failure, or a generic error if none was recorded.
  if (!fd_) return {nullptr, openStatus_ == Status::success ? Status::error : openStatus_};
  return {fd_, Status::success};
}

Status HidrawDevice::failure(int error) const {
  std::lock_guard lock(mutex_);
  // Removal takes precedence, since I/O on a vanished node fails with an unrelated errno.
  return removed_ ? Status::noDevice : hidraw::statusFromErrno(error);
}

Status HidrawDevice::setReport(ReportType type, std::uint8_t reportID,
                               std::span<const std::uint8_t> bytes) {
  const auto buffer = hidraw::outgoingBuffer(reportID, bytes);
  // outgoingBuffer gives nothing when the ID and bytes cannot form a report.
  if (!buffer) return Status::badArgument;
  const auto [fd, status] = reportDescriptor();
  if (!fd) return status;
  auto data = *buffer;
  long result = 0;
  switch (type) {
    case ReportType::output:
      result = ::write(fd->get(), data.data(), data.size());
      break;
    case ReportType::feature:
      result = ::ioctl(fd->get(), HIDIOCSFEATURE(data.size()), data.data());
      break;
    case ReportType::input:
      result = ::ioctl(fd->get(), HIDIOCSINPUT(data.size()), data.data());
      break;
  }
  if (result < 0) return failure(errno);
  // A short write sent part of a report: the device did not get what was meant.
  if (static_cast<std::size_t>(result) != data.size()) return Status::ioError;
  return Status::success;
}

hid::ReportResult HidrawDevice::getReport(ReportType type, std::uint8_t reportID,
                                          std::size_t length) {
  // Zero or more than the kernel passes is refused before touching the node.
  if (length == 0 || length > maxReportBuffer) return {Status::badArgument, {}};
  const auto [fd, status] = reportDescriptor();
  if (!fd) return {status, {}};
  auto buffer = hidraw::fetchBuffer(reportID, length);
  int result = 0;
  switch (type) {
    case ReportType::feature:
      result = ::ioctl(fd->get(), HIDIOCGFEATURE(buffer.size()), buffer.data());
      break;
    case ReportType::input:
      result = ::ioctl(fd->get(), HIDIOCGINPUT(buffer.size()), buffer.data());
      break;
    case ReportType::output:
      result = ::ioctl(fd->get(), HIDIOCGOUTPUT(buffer.size()), buffer.data());
      break;
  }
  if (result < 0) return {failure(errno), {}};
  auto report = hidraw::fetchedReport(reportID, buffer, static_cast<std::size_t>(result));
  // fetchedReport gives nothing when the bytes returned cannot form the report asked for.
  if (!report) return {Status::ioError, {}};
  return {Status::success, std::move(*report)};
}

Subscription HidrawDevice::onInputReport(hid::InputReportHandler handler) {
  // Held through a shared pointer so the returned subscription's closure can disconnect it.
  auto inner = std::make_shared<Subscription>(inputReports_.connect(std::move(handler)));
  {
    std::lock_guard lock(mutex_);
    ++subscribers_;
    updateWatchLocked();
  }
  std::weak_ptr<HidrawDevice> weak = weak_from_this();
  // Ending the subscription disconnects the handler first, then lowers the count if the device
  // still exists.
  return Subscription([weak, inner] {
    inner->reset();
    if (auto device = weak.lock()) device->subscriberGone();
  });
}

void HidrawDevice::subscriberGone() {
  std::lock_guard lock(mutex_);
  // Guards against underflow when a subscription ends more than once.
  if (subscribers_ > 0) --subscribers_;
  updateWatchLocked();
}

void HidrawDevice::readReady() {
  std::shared_ptr<FileDescriptor> fd;
  {
    std::lock_guard lock(mutex_);
    // The watch or descriptor may have gone between readiness and this point; nothing is read
    // then.
    if (!watch_ || !fd_) return;
    fd = fd_;
  }
  // One 16 KiB buffer per thread avoids an allocation per call. Its contents are copied into each
  // report, so reuse is harmless.
  thread_local std::array<std::uint8_t, maxReportBuffer> buffer{};
  const bool numbered = record_.descriptor.numberedReports;
  while (true) {
    // Each read returns one report; the loop runs until EAGAIN so that every queued report is
    // taken in one wake.
    const auto count = ::read(fd->get(), buffer.data(), buffer.size());
    if (count > 0) {
      hid::InputReport report;
      report.bytes.assign(buffer.begin(), buffer.begin() + count);
      // With numbered reports the first byte is the report ID; otherwise the ID is 0.
      report.reportID = numbered ? report.bytes.front() : 0;
      std::weak_ptr<HidrawDevice> weak = weak_from_this();
      mainQueue_->async([weak, report = std::move(report)] {
        if (auto device = weak.lock()) device->deliver(report);
      });
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    // End of file or an error: the node has gone or broke. Stop watching it so
    // the reader does not spin; the removal comes through udev.
    std::lock_guard lock(mutex_);
    readFailed_ = true;
    updateWatchLocked();
    return;
  }
}

void HidrawDevice::deliver(const hid::InputReport& report) {
  {
    std::lock_guard lock(mutex_);
    // Checked again on the main queue: reports read before a removal or the last close are
    // dropped.
    if (removed_ || opensLocked() == 0) return;
  }
  // Emitted outside the lock, so handlers may call open, close or other locking methods on this
  // device.
  inputReports_.emit(report);
}

}  // namespace clikora::platform
