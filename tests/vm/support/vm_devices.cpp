/*
 * Creates kernel input devices for VM tests and reads what they produce. UhidMouse registers a
 * five-button HID mouse through /dev/uhid and waits both for its event node and for a netlink
 * uevent saying its HID driver is bound, since a report written before binding is lost.
 * VirtualDevice builds a uinput device from type and code pairs and waits for its event node.
 * EventReader reads input_event records from a node and groups them into frames ended by
 * SYN_REPORT. Constructors record failures in an error string instead of throwing, and node
 * lookups poll sysfs every 2 ms until a deadline.
 */
#include "vm/support/vm_devices.hpp"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/uhid.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace clikora::vm {

namespace {

// Five buttons, X, Y and the wheel as one byte each, then the horizontal wheel
// (consumer AC Pan): report = buttons, x, y, wheel, pan.
constexpr std::uint8_t kMouseDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,              //
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01,              //
    0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03, 0x81, 0x01,  //
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,  //
    0x75, 0x08, 0x95, 0x03, 0x81, 0x06,                                      //
    0x05, 0x0C, 0x0A, 0x38, 0x02, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08,        //
    0x95, 0x01, 0x81, 0x06, 0xC0, 0xC0,
};
// pid.codes' test vendor: no vendor driver binds it.
constexpr std::uint32_t kVendor = 0x1209;
constexpr std::uint32_t kProduct = 0xC11C;

// Gives an empty string when the file cannot be opened, so a missing name file just fails the
// comparison.
std::string readLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// A partial write counts as failure; there is no retry.
bool writeAll(int descriptor, const void* data, std::size_t size) {
  return ::write(descriptor, data, size) == static_cast<ssize_t>(size);
}

// Reads errno when called, so it must run right after the failing call, before anything else can
// change errno.
std::string describeErrno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The kernel's device events, to hear when a HID device has its driver bound:
// its event node appears while the driver is still being bound, and the kernel
// drops an input report written in that window.
class BindListener {
 public:
  // If the socket or bind fails, descriptor_ stays -1 and waitForHidBind returns false at once.
  BindListener() {
    descriptor_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's own events
    if (descriptor_ >= 0 &&
        ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(descriptor_);
      descriptor_ = -1;
    }
  }
  ~BindListener() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  BindListener(const BindListener&) = delete;
  BindListener& operator=(const BindListener&) = delete;

  // True once the HID device named `name` is bound; false after `timeout` or
  // without a socket.
  bool waitForHidBind(const std::string& name, Millis timeout) {
    // Each pass recomputes the time left. A poll timeout or error only loops back to the deadline
    // check, and messages about other devices are read and discarded.
    if (descriptor_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char message[8192];
    while (true) {
      const auto left =
          std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{descriptor_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t size = ::recv(descriptor_, message, sizeof message, 0);
      if (size > 0 && isHidBind(std::string(message, static_cast<std::size_t>(size)), name))
        return true;
    }
  }

 private:
  // A message is "ACTION@DEVPATH" then KEY=VALUE fields, each ended by a NUL.
  static bool isHidBind(const std::string& message, const std::string& name) {
    // Fields are tested one by one across the whole message, so their order does not matter, and
    // the ACTION@DEVPATH header never equals a tested field. A message holding ACTION=bind,
    // SUBSYSTEM=hid and HID_NAME=vm mouse matches the name "vm mouse".
    bool bind = false;
    bool hid = false;
    bool named = false;
    for (std::size_t start = 0; start < message.size();) {
      // A field with no trailing NUL ends at the message end, because find gives npos and min
      // clamps it.
      const std::size_t end = std::min(message.find('\0', start), message.size());
      const std::string_view field(message.data() + start, end - start);
      bind = bind || field == "ACTION=bind";
      hid = hid || field == "SUBSYSTEM=hid";
      named = named || field == "HID_NAME=" + name;
      start = end + 1;
    }
    return bind && hid && named;
  }

  int descriptor_ = -1;
};

}  // namespace

// Returns the first eventN under /sys/class/input whose device name matches, and only once its
// /dev/input file exists; otherwise it keeps polling. The do-while scans at least once even with a
// zero timeout, and a directory error, swallowed through the error code, yields an empty scan.
std::optional<std::filesystem::path> waitForEventNode(const std::string& name, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
      const std::string node = entry.path().filename().string();
      if (!node.starts_with("event")) continue;
      if (readLine(entry.path() / "device" / "name") != name) continue;
      const std::filesystem::path path = std::filesystem::path("/dev/input") / node;
      if (std::filesystem::exists(path)) return path;
    }
    std::this_thread::sleep_for(Millis(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// Same polling, but it looks only inside one input device's sysfs directory, such as input5, for
// an eventN child.
std::optional<std::filesystem::path> waitForEventNodeOf(const std::string& inputSysname,
                                                        Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::error_code error;
    const auto device = std::filesystem::path("/sys/class/input") / inputSysname;
    for (const auto& entry : std::filesystem::directory_iterator(device, error)) {
      const std::string node = entry.path().filename().string();
      if (!node.starts_with("event")) continue;
      const std::filesystem::path path = std::filesystem::path("/dev/input") / node;
      if (std::filesystem::exists(path)) return path;
    }
    std::this_thread::sleep_for(Millis(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

UhidMouse::UhidMouse(std::string name) : name_(std::move(name)) {
  descriptor_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = describeErrno("open /dev/uhid");
    return;
  }
  // The listener exists before the device is created, so the bind uevent cannot arrive before
  // anyone listens.
  BindListener binds;
  uhid_event create{};
  create.type = UHID_CREATE2;
  // snprintf cuts a long name to fit and always NUL-terminates it.
  std::snprintf(reinterpret_cast<char*>(create.u.create2.name), sizeof create.u.create2.name, "%s",
                name_.c_str());
  std::memcpy(create.u.create2.rd_data, kMouseDescriptor, sizeof kMouseDescriptor);
  create.u.create2.rd_size = sizeof kMouseDescriptor;
  create.u.create2.bus = BUS_USB;
  create.u.create2.vendor = kVendor;
  create.u.create2.product = kProduct;
  if (!writeAll(descriptor_, &create, sizeof create)) {
    error_ = describeErrno("UHID_CREATE2");
    return;
  }
  // The node can appear while the driver is still binding, so finding it is not enough before the
  // bind wait.
  node_ = waitForEventNode(name_, Millis(2000));
  if (!node_) {
    error_ = "no event node for " + name_;
    return;
  }
  // On a bind timeout the descriptor and node stay set; only error_ marks the failure.
  if (!binds.waitForHidBind(name_, Millis(2000))) error_ = "no HID driver bound for " + name_;
}

UhidMouse::~UhidMouse() {
  destroy();
}

// The five bytes follow the descriptor's field order, and negative deltas go as two's complement:
// report(1, -3, 2, 0, 0) sends {0x01, 0xFD, 0x02, 0x00, 0x00}.
bool UhidMouse::report(std::uint8_t buttons, std::int8_t x, std::int8_t y, std::int8_t wheel,
                       std::int8_t hwheel) {
  if (descriptor_ < 0) return false;
  uhid_event input{};
  input.type = UHID_INPUT2;
  const std::uint8_t data[] = {buttons, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>(wheel), static_cast<std::uint8_t>(hwheel)};
  std::memcpy(input.u.input2.data, data, sizeof data);
  input.u.input2.size = sizeof data;
  return writeAll(descriptor_, &input, sizeof input);
}

// Setting the descriptor to -1 makes later calls, the destructor's included, do nothing.
void UhidMouse::destroy() {
  if (descriptor_ < 0) return;
  uhid_event destroyEvent{};
  destroyEvent.type = UHID_DESTROY;
  (void)writeAll(descriptor_, &destroyEvent, sizeof destroyEvent);
  ::close(descriptor_);
  descriptor_ = -1;
}

// Each distinct event type gets one UI_SET_EVBIT, and a code goes to UI_SET_KEYBIT for EV_KEY and
// to UI_SET_RELBIT for any other type. {{EV_REL, REL_X}, {EV_KEY, BTN_LEFT}} sets the REL and KEY
// type bits, the REL_X relative bit and the BTN_LEFT key bit.
VirtualDevice::VirtualDevice(std::string name,
                             const std::vector<std::pair<int, int>>& capabilities) {
  descriptor_ = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = describeErrno("open /dev/uinput");
    return;
  }
  std::vector<int> types;
  for (const auto& [type, code] : capabilities) {
    if (std::find(types.begin(), types.end(), type) == types.end()) {
      types.push_back(type);
      ::ioctl(descriptor_, UI_SET_EVBIT, type);
    }
    const unsigned long request = type == EV_KEY ? UI_SET_KEYBIT : UI_SET_RELBIT;
    ::ioctl(descriptor_, request, code);
  }
  uinput_setup setup{};
  std::snprintf(setup.name, sizeof setup.name, "%s", name.c_str());
  setup.id.bustype = BUS_VIRTUAL;
  setup.id.vendor = kVendor;
  // One above the uhid mouse's product id, so the two kinds of test device have different ids.
  setup.id.product = kProduct + 1;
  if (::ioctl(descriptor_, UI_DEV_SETUP, &setup) < 0 || ::ioctl(descriptor_, UI_DEV_CREATE) < 0) {
    error_ = describeErrno("uinput create");
    return;
  }
  // The node is found by name, so the first input device with that name wins if names repeat.
  node_ = waitForEventNode(name, Millis(2000));
  if (!node_) error_ = "no event node for " + name;
}

VirtualDevice::~VirtualDevice() {
  if (descriptor_ < 0) return;
  ::ioctl(descriptor_, UI_DEV_DESTROY);
  ::close(descriptor_);
}

// Nothing is synced here: a reader's frame completes only after the caller emits EV_SYN with
// SYN_REPORT.
bool VirtualDevice::emit(int type, int code, int value) {
  input_event event{};
  event.type = static_cast<std::uint16_t>(type);
  event.code = static_cast<std::uint16_t>(code);
  event.value = value;
  return writeAll(descriptor_, &event, sizeof event);
}

// Non-blocking, so frame can wait with poll against its own deadline; if the open fails,
// descriptor_ stays -1.
EventReader::EventReader(const std::filesystem::path& node) {
  descriptor_ = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

EventReader::~EventReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// Events collect in pending_ across calls until a SYN_REPORT, which returns and clears them
// without including the sync event. A timeout or a read error other than EAGAIN returns empty and
// keeps any partial events in pending_ for the next call, and a SYN_REPORT with nothing before it
// also returns empty.
std::vector<InputEvent> EventReader::frame(Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    input_event event{};
    const ssize_t count = ::read(descriptor_, &event, sizeof event);
    if (count == static_cast<ssize_t>(sizeof event)) {
      if (event.type == EV_SYN && event.code == SYN_REPORT) {
        std::vector<InputEvent> whole;
        whole.swap(pending_);
        return whole;
      }
      pending_.push_back({event.type, event.code, event.value,
                          std::chrono::seconds(event.input_event_sec) +
                              std::chrono::microseconds(event.input_event_usec)});
      continue;
    }
    // A zero-length read stores 0, so lastError_ holds errno only for a failed read.
    lastError_ = count < 0 ? errno : 0;
    if (count < 0 && errno != EAGAIN) return {};
    const auto left =
        std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    // The poll result is not checked: the loop reads again and the deadline check bounds the wait.
    pollfd waiting{descriptor_, POLLIN, 0};
    ::poll(&waiting, 1, static_cast<int>(left.count()));
  }
}

// Collects frames until one comes back empty, for example because no SYN_REPORT arrived within
// quiet. quiet applies to each frame, so the whole drain can take longer.
std::vector<InputEvent> EventReader::drain(Millis quiet) {
  std::vector<InputEvent> all;
  for (auto next = frame(quiet); !next.empty(); next = frame(quiet)) {
    all.insert(all.end(), next.begin(), next.end());
  }
  return all;
}

// Gives 0 on success and the errno otherwise; while the grab holds, this descriptor alone receives
// the device's events.
int EventReader::grab() {
  return ::ioctl(descriptor_, EVIOCGRAB, 1) == 0 ? 0 : errno;
}

void EventReader::ungrab() {
  ::ioctl(descriptor_, EVIOCGRAB, 0);
}

}  // namespace clikora::vm
