#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/events.hpp"
#include "platform/linux/evdev_translation.hpp"

struct libevdev;
struct libevdev_uinput;

namespace clikora::platform {

// The program's output, made through /dev/uinput: one virtual pointer (every mouse
// button, X and Y, both wheels and their hi-res forms) and one virtual keyboard
// (the keys the program posts and the modifiers). Frames are written whole, from
// any thread. Destroying it releases every button and key still held, pauses so
// that readers get the releases (the kernel drops what is queued on a device at
// removal), and then removes the devices.
class UinputPointer {
 public:
  static constexpr const char* kPointerName = "Clikora virtual pointer";
  static constexpr const char* kKeyboardName = "Clikora virtual keyboard";

  // None when uinput cannot be used; `error` then reads "<path>: <reason>".
  static std::unique_ptr<UinputPointer> create(const std::string& uinputPath,
                                               std::chrono::milliseconds releasePause,
                                               std::string& error);
  ~UinputPointer();
  UinputPointer(const UinputPointer&) = delete;
  UinputPointer& operator=(const UinputPointer&) = delete;

  // One pointer frame, followed by its SYN_REPORT; nothing for an empty frame.
  void writePointerFrame(std::span<const evdev::RawEvent> frame);
  // A program event: mouse events and wheels go to the pointer (wheel fractions
  // carried over), key events to the keyboard with the modifiers of their flags,
  // and a zoom gesture becomes Control held over hi-res wheel steps.
  void post(const Event& event);
  // Releases the given buttons if the pointer holds them.
  void releaseButtons(evdev::ButtonSet buttons);

  // The kernel's names ("inputN") of the two devices, to know them among the mice.
  [[nodiscard]] const std::string& pointerSysname() const { return pointerSysname_; }
  [[nodiscard]] const std::string& keyboardSysname() const { return keyboardSysname_; }

 private:
  UinputPointer() = default;
  void writeLocked(libevdev_uinput* device, std::span<const evdev::RawEvent> frame);
  void postKey(const Event& event);
  void postZoom(const Event& event);

  std::chrono::milliseconds releasePause_{0};
  libevdev* pointerDescription_ = nullptr;
  libevdev* keyboardDescription_ = nullptr;
  libevdev_uinput* pointer_ = nullptr;
  libevdev_uinput* keyboard_ = nullptr;
  std::string pointerSysname_;
  std::string keyboardSysname_;

  std::mutex mutex_;
  evdev::ButtonSet held_ = 0;
  std::vector<std::uint16_t> keysHeld_;
  evdev::WheelRemainders wheel_;
  std::vector<evdev::RawEvent> scratch_;
};

}  // namespace clikora::platform
