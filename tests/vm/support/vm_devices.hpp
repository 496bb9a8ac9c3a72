#pragma once

#include <linux/input.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Devices for the programs of the VM tier: mice emulated through /dev/uhid (the
// kernel makes their event nodes as for a real USB mouse), plain uinput devices,
// and a reader of event nodes. Each owns its descriptor and closes it on
// destruction; failures are reported through valid() and error().
namespace clikora::vm {

using Millis = std::chrono::milliseconds;

// The path of the event node whose device name is `name`, once it appears; none
// after `timeout`.
std::optional<std::filesystem::path> waitForEventNode(const std::string& name, Millis timeout);

// The event node of the input device `inputSysname` (say "input7"), once it
// appears; none after `timeout`. Unlike a name, the sysname is never shared with a
// device that is still going away.
std::optional<std::filesystem::path> waitForEventNodeOf(const std::string& inputSysname,
                                                        Millis timeout);

// A USB mouse emulated through uhid: five buttons, X, Y, a wheel and a horizontal
// wheel, under a made-up vendor id so that no vendor driver claims it.
class UhidMouse {
 public:
  explicit UhidMouse(std::string name);
  ~UhidMouse();
  UhidMouse(const UhidMouse&) = delete;
  UhidMouse& operator=(const UhidMouse&) = delete;

  // False until the kernel takes the mouse's reports: its node exists and its
  // driver is bound.
  [[nodiscard]] bool valid() const {
    return descriptor_ >= 0 && node_.has_value() && error_.empty();
  }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] std::filesystem::path eventNode() const { return node_.value_or(""); }

  // One input report: the buttons held (bit 0 left, 1 right, 2 middle, 3 back,
  // 4 forward), motion and wheel notches.
  bool report(std::uint8_t buttons, std::int8_t x = 0, std::int8_t y = 0, std::int8_t wheel = 0,
              std::int8_t hwheel = 0);
  // Removes the device now, as an unplug would.
  void destroy();

 private:
  std::string name_;
  int descriptor_ = -1;
  std::optional<std::filesystem::path> node_;
  std::string error_;
};

// A uinput device with the given (type, code) capabilities.
class VirtualDevice {
 public:
  VirtualDevice(std::string name, const std::vector<std::pair<int, int>>& capabilities);
  ~VirtualDevice();
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  [[nodiscard]] bool valid() const { return descriptor_ >= 0 && node_.has_value(); }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::filesystem::path eventNode() const { return node_.value_or(""); }
  bool emit(int type, int code, int value);

 private:
  int descriptor_ = -1;
  std::optional<std::filesystem::path> node_;
  std::string error_;
};

struct InputEvent {
  int type = 0;
  int code = 0;
  int value = 0;
  std::chrono::nanoseconds time{0};  // the kernel's monotonic stamp
  bool operator==(const InputEvent& other) const {
    return type == other.type && code == other.code && value == other.value;
  }
};

// Reads one event node without grabbing it (unless asked to).
class EventReader {
 public:
  explicit EventReader(const std::filesystem::path& node);
  ~EventReader();
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  [[nodiscard]] bool valid() const { return descriptor_ >= 0; }
  [[nodiscard]] int descriptor() const { return descriptor_; }
  // The next frame's events up to its SYN_REPORT (not included); empty after
  // `timeout` without a whole frame.
  std::vector<InputEvent> frame(Millis timeout);
  // Every frame that comes within `quiet` of the one before, flattened.
  std::vector<InputEvent> drain(Millis quiet);
  // EVIOCGRAB: 0 or the errno.
  int grab();
  void ungrab();
  // The last read's errno (ENODEV once the device is gone).
  [[nodiscard]] int lastError() const { return lastError_; }

 private:
  int descriptor_ = -1;
  int lastError_ = 0;
  std::vector<InputEvent> pending_;
};

}  // namespace clikora::vm
