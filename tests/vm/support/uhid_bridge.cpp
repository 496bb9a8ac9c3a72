/*
 * Serves a simulated HID device to the kernel through /dev/uhid. create opens the node, writes a
 * UHID_CREATE2 event built from the spec and only then builds the bridge. Its constructor opens
 * the simulated device, forwards each input report the device emits as UHID_INPUT2, and starts a
 * thread that reads kernel events. That thread answers output, get-report and set-report requests
 * by calling the simulated device and writing the matching reply, adding or stripping the
 * report-id byte that the kernel uses for unnumbered reports. One mutex guards the hold flag, the
 * request counter and the destroyed flag, and an eventfd wakes the thread so the destructor can
 * join it.
 */
#include "vm/support/uhid_bridge.hpp"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/hid_descriptor.hpp"

namespace clikora::vm {

using platform::hid::ReportType;
using platform::hid::Status;

namespace {

// Every piece of work runs on the caller's thread before the call returns, and a delay is ignored,
// so asyncAfter also runs at once and returns a default work item.
class InlineMainQueue final : public MainQueue {
 public:
  void async(Work work) override { work(); }
  WorkItem asyncAfter(Delay /*delay*/, Work work) override {
    work();
    return {};
  }
  void sync(Work work) override { work(); }
  [[nodiscard]] bool isCurrent() const override { return true; }
};

// Copies a text into a fixed, zero-filled field of a packed kernel struct.
void copyText(void* field, std::size_t capacity, const std::string& text) {
  // At most capacity - 1 bytes are copied, so the zero-filled field always keeps a terminating NUL
  // and a longer text is cut: a 200-character name in a 128-byte field keeps 127 characters.
  std::memcpy(field, text.data(), std::min(text.size(), capacity - 1));
}

// Any type that is neither feature nor output, UHID_INPUT_REPORT included, maps to input.
ReportType reportType(std::uint8_t rtype) {
  switch (rtype) {
    case UHID_FEATURE_REPORT:
      return ReportType::feature;
    case UHID_OUTPUT_REPORT:
      return ReportType::output;
    default:
      return ReportType::input;
  }
}

}  // namespace

// Each call makes a new queue; the queues share no state.
std::shared_ptr<MainQueue> inlineMainQueue() {
  return std::make_shared<InlineMainQueue>();
}

std::unique_ptr<UhidBridge> UhidBridge::create(UhidDeviceSpec spec,
                                               std::shared_ptr<sim::SimHidDevice> hardware) {
  const int fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Non-blocking, and used only to wake the reader thread when the bridge is destroyed.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  uhid_event event{};
  event.type = UHID_CREATE2;
  copyText(event.u.create2.name, sizeof event.u.create2.name, spec.name);
  copyText(event.u.create2.phys, sizeof event.u.create2.phys, spec.phys);
  copyText(event.u.create2.uniq, sizeof event.u.create2.uniq, spec.uniq);
  event.u.create2.bus = spec.bus;
  event.u.create2.vendor = spec.vendorID;
  event.u.create2.product = spec.productID;
  event.u.create2.version = spec.version;
  // A descriptor longer than rd_data is cut to fit, and rd_size records exactly the bytes copied.
  const std::size_t size = std::min(spec.descriptor.size(), sizeof event.u.create2.rd_data);
  event.u.create2.rd_size = static_cast<std::uint16_t>(size);
  std::memcpy(event.u.create2.rd_data, spec.descriptor.data(), size);
  // If either the eventfd or the create write failed, both descriptors are closed and null is
  // returned, so no bridge exists without its device in the kernel.
  if (wake < 0 || ::write(fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
    ::close(fd);
    if (wake >= 0) ::close(wake);
    return nullptr;
  }
  // Whether the descriptor declares report ids decides how handleEvent splits output reports.
  const bool numbered = platform::hid::parseReportDescriptor(spec.descriptor).numberedReports;
  return std::unique_ptr<UhidBridge>(new UhidBridge(fd, wake, numbered, std::move(hardware)));
}

// The input subscription is made before the reader thread starts, and inputs go to the kernel from
// whichever thread the simulated device sends them on.
UhidBridge::UhidBridge(int fd, int wake, bool numbered, std::shared_ptr<sim::SimHidDevice> hardware)
    : fd_(fd), wake_(wake), numbered_(numbered), hardware_(std::move(hardware)) {
  (void)hardware_->open();
  inputs_ = hardware_->onInputReport(
      [this](const platform::hid::InputReport& report) { sendInput(report.bytes); });
  thread_ = std::thread([this] { run(); });
}

// The order matters: dropping the subscription stops new input reports, destroy removes the
// device, and the eventfd write makes poll return so run exits and join completes; the descriptors
// are closed only once the thread no longer uses them.
UhidBridge::~UhidBridge() {
  inputs_.reset();
  destroy();
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
  thread_.join();
  ::close(fd_);
  ::close(wake_);
}

// Only the first call sends UHID_DESTROY; the flag is set under the lock, so a later call, such as
// the destructor's after an explicit destroy, returns at once.
void UhidBridge::destroy() {
  {
    std::lock_guard lock(mutex_);
    if (destroyed_) return;
    destroyed_ = true;
  }
  uhid_event event{};
  event.type = UHID_DESTROY;
  write(&event);
}

// A report longer than the input2 buffer is cut to fit; the result says whether the whole event
// was written.
bool UhidBridge::sendInput(const Bytes& report) {
  uhid_event event{};
  event.type = UHID_INPUT2;
  const std::size_t size = std::min(report.size(), sizeof event.u.input2.data);
  event.u.input2.size = static_cast<std::uint16_t>(size);
  std::memcpy(event.u.input2.data, report.data(), size);
  return write(&event);
}

void UhidBridge::holdRequests(bool hold) {
  std::lock_guard lock(mutex_);
  held_ = hold;
}

int UhidBridge::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Every message goes out as a full uhid_event whatever its type, and a short write counts as
// failure.
bool UhidBridge::write(const void* event) {
  return ::write(fd_, event, sizeof(uhid_event)) == static_cast<ssize_t>(sizeof(uhid_event));
}

// Waits with no timeout on both descriptors. Activity on the eventfd ends the loop before any
// pending kernel event is read, EINTR retries, and any other poll or read error or end of file
// ends the thread without a report.
void UhidBridge::run() {
  std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
  while (true) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    uhid_event event{};
    const auto count = ::read(fd_, &event, sizeof event);
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      return;
    }
    handleEvent(&event);
  }
}

// Only output, get-report and set-report events are answered. Each is counted before the hold
// check, so requestCount includes requests a held bridge leaves unanswered, and while held a get
// or set report gets no reply at all.
void UhidBridge::handleEvent(const void* raw) {
  const auto& event = *static_cast<const uhid_event*>(raw);
  const bool isRequest =
      event.type == UHID_OUTPUT || event.type == UHID_GET_REPORT || event.type == UHID_SET_REPORT;
  if (!isRequest) return;  // start, stop, open and close need nothing
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (held_) return;
  }
  switch (event.type) {
    case UHID_OUTPUT: {
      // hidraw hands over the report-id byte; for unnumbered reports it is 0.
      const auto* data = event.u.output.data;
      const std::size_t size = event.u.output.size;
      // An empty output report is counted but goes nowhere.
      if (size == 0) return;
      // A numbered report keeps its id byte in the data: {0x10, a, b} goes to the device as id
      // 0x10 with bytes {0x10, a, b}. An unnumbered one drops the leading 0: {0x00, a, b} becomes
      // id 0 with bytes {a, b}.
      const std::uint8_t id = numbered_ ? data[0] : 0;
      const std::size_t skip = numbered_ ? 0 : 1;
      (void)hardware_->setReport(reportType(event.u.output.rtype), id,
                                 Bytes(data + skip, data + size));
      return;
    }
    case UHID_GET_REPORT: {
      const std::uint8_t id = event.u.get_report.rnum;
      auto result = hardware_->getReport(reportType(event.u.get_report.rtype), id, 4096);
      uhid_event reply{};
      reply.type = UHID_GET_REPORT_REPLY;
      reply.u.get_report_reply.id = event.u.get_report.id;
      // A failed fetch replies EIO with no data.
      if (result.status != Status::success) {
        reply.u.get_report_reply.err = EIO;
      } else {
        // The reply carries the report-id byte, 0 for unnumbered reports.
        if (id == 0) result.bytes.insert(result.bytes.begin(), 0x00);
        const std::size_t size =
            std::min(result.bytes.size(), sizeof reply.u.get_report_reply.data);
        reply.u.get_report_reply.size = static_cast<std::uint16_t>(size);
        std::memcpy(reply.u.get_report_reply.data, result.bytes.data(), size);
      }
      write(&reply);
      return;
    }
    case UHID_SET_REPORT: {
      const std::uint8_t id = event.u.set_report.rnum;
      const auto* data = event.u.set_report.data;
      const std::size_t size = event.u.set_report.size;
      // Unlike output, the split follows the rnum the kernel gives: id 0 drops the leading byte, a
      // nonzero id passes the data whole, and id 0 with size 0 passes no bytes.
      const std::size_t skip = id == 0 && size > 0 ? 1 : 0;
      const Status status = hardware_->setReport(reportType(event.u.set_report.rtype), id,
                                                 Bytes(data + skip, data + size));
      uhid_event reply{};
      reply.type = UHID_SET_REPORT_REPLY;
      reply.u.set_report_reply.id = event.u.set_report.id;
      // Any status other than success becomes EIO for the kernel caller.
      reply.u.set_report_reply.err = status == Status::success ? 0 : EIO;
      write(&reply);
      return;
    }
    default:
      return;
  }
}

}  // namespace clikora::vm
