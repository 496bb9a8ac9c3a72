#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/evdev_translation.hpp"

struct libevdev;
struct udev;
struct udev_device;
struct udev_monitor;

namespace clikora::platform {

// An input device the event system reads: a mouse, or a keyboard read only for
// its modifier keys.
struct InputDeviceInfo {
  enum class Kind { mouse, keyboard };
  Kind kind = Kind::mouse;
  std::string node;     // /dev/input/eventN
  std::string sysname;  // its parent device, inputN
  bool operator==(const InputDeviceInfo&) const = default;
};

// Finds the session's mice (and keyboards) with libudev and reports them coming
// and going. A device is a mouse when udev marks it ID_INPUT_MOUSE and not a
// touchpad; where no udev daemon has described the devices (an initramfs, a
// container) a device with relative X and Y and a left button counts as a mouse.
// The program's own virtual devices are never reported.
class EvdevMouseSource {
 public:
  struct Change {
    bool added = false;
    InputDeviceInfo device;
  };

  // `ownSysnames`: the program's own devices, by their inputN name.
  EvdevMouseSource(std::vector<std::string> ownSysnames, bool withKeyboards);
  ~EvdevMouseSource();
  EvdevMouseSource(const EvdevMouseSource&) = delete;
  EvdevMouseSource& operator=(const EvdevMouseSource&) = delete;

  [[nodiscard]] std::vector<InputDeviceInfo> devices() const;
  // The descriptor to wait on for hot-plug notices; -1 without one.
  [[nodiscard]] int monitorDescriptor() const;
  // The next notice, once the descriptor is readable; none for a device of no interest.
  std::optional<Change> receive();

 private:
  std::optional<InputDeviceInfo> classify(::udev_device* device) const;

  std::vector<std::string> own_;
  bool withKeyboards_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

// One opened event node: reads whole frames (resynchronising through libevdev
// after SYN_DROPPED), grabs and ungrabs.
class EvdevInputDevice {
 public:
  // None when the node cannot be opened; `error` then reads "<node>: <reason>".
  static std::unique_ptr<EvdevInputDevice> open(const InputDeviceInfo& info, std::string& error);
  ~EvdevInputDevice();
  EvdevInputDevice(const EvdevInputDevice&) = delete;
  EvdevInputDevice& operator=(const EvdevInputDevice&) = delete;

  [[nodiscard]] int descriptor() const { return descriptor_; }
  [[nodiscard]] const InputDeviceInfo& info() const { return info_; }
  [[nodiscard]] std::string name() const;

  // What a read gave: a whole frame in `frame`, nothing more for now, or the end
  // of the device (removed, or an error).
  enum class Read { frame, empty, gone };
  Read readFrame(std::vector<evdev::RawEvent>& frame);

  // The mouse buttons the kernel says are held right now (EVIOCGKEY).
  [[nodiscard]] evdev::ButtonSet buttonsHeldNow() const;
  // The modifiers the kernel says are held right now (EVIOCGKEY).
  [[nodiscard]] std::uint64_t modifiersHeldNow() const;
  // EVIOCGRAB: 0 or the errno.
  int grab();
  void ungrab();
  [[nodiscard]] bool grabbed() const { return grabbed_; }

 private:
  EvdevInputDevice() = default;

  InputDeviceInfo info_;
  int descriptor_ = -1;
  libevdev* device_ = nullptr;
  bool grabbed_ = false;
  bool syncing_ = false;
  std::vector<evdev::RawEvent> pending_;
};

}  // namespace clikora::platform
