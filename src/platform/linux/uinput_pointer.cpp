/*
 * Creates one virtual pointer and one virtual keyboard through uinput and writes input frames to
 * them under a single mutex. `create` builds a libevdev description for each device, opens the
 * uinput path once per device and records the kernel's sysnames. `post` sends each program event
 * to key, zoom or pointer encoding, and every path ends in `writeLocked`. `writeLocked` appends
 * SYN_REPORT and keeps `held_` in step with pointer buttons, while `postKey` and `postZoom` keep
 * `keysHeld_`. The destructor can therefore release whatever is still down before it destroys the
 * devices and then frees their descriptions.
 */
#include "platform/linux/uinput_pointer.hpp"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace clikora::platform {

namespace {

namespace type = event_type;

// A zoom step of 1.0 is ten notches: one notch zooms a browser about a tenth.
constexpr double kHiResPerMagnification = 10.0 * evdev::kHiResPerNotch;
// Gesture phase values that `postZoom` compares with the event's gesturePhase field.
constexpr std::int64_t kGestureBegan = 1;
constexpr std::int64_t kGestureEnded = 4;
// The axis argument `encodeWheel` takes for the vertical wheel, so zoom is sent as vertical
// scrolling.
constexpr int kVertical = 0;

// The last component of the device's sysfs path, so ".../input/input17" gives "input17". It is
// empty when libevdev reports no syspath.
std::string sysnameOf(libevdev_uinput* device) {
  const char* path = libevdev_uinput_get_syspath(device);
  return path == nullptr ? std::string{} : std::filesystem::path(path).filename().string();
}

// Button number n is BTN_LEFT + n, for n from 0 to kMouseButtonCount - 1. The destructor,
// `releaseButtons` and the `held_` bits in `writeLocked` all use this same mapping.
libevdev* describePointer() {
  libevdev* description = libevdev_new();
  libevdev_set_name(description, UinputPointer::kPointerName);
  libevdev_enable_property(description, INPUT_PROP_POINTER);
  for (int number = 0; number < evdev::kMouseButtonCount; ++number) {
    libevdev_enable_event_code(description, EV_KEY, static_cast<unsigned>(BTN_LEFT + number),
                               nullptr);
  }
  // Both the notch and the hi-res wheel codes are declared, because the device can only emit codes
  // enabled here.
  for (int code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}) {
    libevdev_enable_event_code(description, EV_REL, static_cast<unsigned>(code), nullptr);
  }
  return description;
}

// The keyboard declares only these six keys: the four left modifiers and the two bracket keys.
libevdev* describeKeyboard() {
  libevdev* description = libevdev_new();
  libevdev_set_name(description, UinputPointer::kKeyboardName);
  for (int code :
       {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT, KEY_LEFTMETA, KEY_LEFTBRACE, KEY_RIGHTBRACE}) {
    libevdev_enable_event_code(description, EV_KEY, static_cast<unsigned>(code), nullptr);
  }
  return description;
}

// Each device gets its own descriptor on the uinput path. On success that descriptor stays open
// inside the device until `destroyDevice` closes it. libevdev reports failure as a negative errno,
// hence `-status`.
libevdev_uinput* createDevice(libevdev* description, const std::string& path, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  libevdev_uinput* device = nullptr;
  const int status = libevdev_uinput_create_from_device(description, descriptor, &device);
  if (status != 0) {
    error = path + ": " + std::strerror(-status);
    ::close(descriptor);
    return nullptr;
  }
  return device;
}

// The descriptor is fetched before the device is destroyed and closed afterwards, because it was
// opened here rather than by libevdev. A null device is ignored, so a partly built object can
// still be destroyed.
void destroyDevice(libevdev_uinput* device) {
  if (device == nullptr) return;
  const int descriptor = libevdev_uinput_get_fd(device);
  libevdev_uinput_destroy(device);
  ::close(descriptor);
}

}  // namespace

// The pointer is created before the keyboard. On any failure the partly built object is dropped,
// and its destructor frees whatever was already made. `error` holds the reason in the form
// "<path>: <reason>".
std::unique_ptr<UinputPointer> UinputPointer::create(const std::string& uinputPath,
                                                     std::chrono::milliseconds releasePause,
                                                     std::string& error) {
  std::unique_ptr<UinputPointer> output(new UinputPointer());
  output->releasePause_ = releasePause;
  output->pointerDescription_ = describePointer();
  output->keyboardDescription_ = describeKeyboard();
  output->pointer_ = createDevice(output->pointerDescription_, uinputPath, error);
  if (output->pointer_ == nullptr) return nullptr;
  output->keyboard_ = createDevice(output->keyboardDescription_, uinputPath, error);
  if (output->keyboard_ == nullptr) return nullptr;
  output->pointerSysname_ = sysnameOf(output->pointer_);
  output->keyboardSysname_ = sysnameOf(output->keyboard_);
  return output;
}

// Releases are written while the lock is held, and the pause happens after the lock is let go. The
// pause only occurs when something was actually released. `held_` is cleared bit by bit inside
// `writeLocked` as the releases pass through.
UinputPointer::~UinputPointer() {
  bool released = false;
  {
    std::lock_guard lock(mutex_);
    if (pointer_ != nullptr && held_ != 0) {
      std::vector<evdev::RawEvent> releases;
      for (int number = 0; number < evdev::kMouseButtonCount; ++number) {
        if ((held_ & (1U << number)) != 0) {
          releases.push_back({EV_KEY, static_cast<std::uint16_t>(BTN_LEFT + number), 0});
        }
      }
      writeLocked(pointer_, releases);
      released = true;
    }
    if (keyboard_ != nullptr && !keysHeld_.empty()) {
      std::vector<evdev::RawEvent> releases;
      for (std::uint16_t key : keysHeld_) releases.push_back({EV_KEY, key, 0});
      keysHeld_.clear();
      writeLocked(keyboard_, releases);
      released = true;
    }
  }
  if (released) std::this_thread::sleep_for(releasePause_);
  destroyDevice(keyboard_);
  destroyDevice(pointer_);
  libevdev_free(keyboardDescription_);
  libevdev_free(pointerDescription_);
}

// The caller must hold `mutex_`. Events are copied into a stack array of kMaxFrameEvents + 1
// slots, where the extra slot is for SYN_REPORT. With a maximum of 8 and a 10-event frame, the
// device receives 8 events and a SYN, then 2 events and a SYN.
void UinputPointer::writeLocked(libevdev_uinput* device, std::span<const evdev::RawEvent> frame) {
  if (frame.empty()) return;
  input_event events[evdev::kMaxFrameEvents + 1];
  std::size_t written = 0;
  auto flush = [&] {
    events[written] = input_event{};
    events[written].type = EV_SYN;
    events[written].code = SYN_REPORT;
    ++written;
    // One write keeps the frame whole; a failed write (the device is gone) loses it.
    (void)!::write(libevdev_uinput_get_fd(device), events, written * sizeof(input_event));
    written = 0;
  };
  for (const evdev::RawEvent& raw : frame) {
    if (written == evdev::kMaxFrameEvents) flush();
    events[written] = input_event{};
    events[written].type = raw.type;
    events[written].code = raw.code;
    events[written].value = raw.value;
    ++written;
    // Only pointer buttons are tracked here; keyboard keys are tracked by `postKey` and
    // `postZoom`. A negative number means the code is not a mouse button.
    if (device == pointer_ && raw.type == EV_KEY) {
      const int number = evdev::mouseButtonNumber(raw.code);
      if (number >= 0) {
        const auto bit = static_cast<evdev::ButtonSet>(1U << number);
        held_ = raw.value != 0 ? static_cast<evdev::ButtonSet>(held_ | bit)
                               : static_cast<evdev::ButtonSet>(held_ & ~bit);
      }
    }
  }
  flush();
}

void UinputPointer::writePointerFrame(std::span<const evdev::RawEvent> frame) {
  std::lock_guard lock(mutex_);
  writeLocked(pointer_, frame);
}

// Only buttons that are both requested and held are released. For example, buttons 0b101 with
// held_ 0b100 releases button 2 alone. If nothing matches, the frame is empty and nothing is
// written.
void UinputPointer::releaseButtons(evdev::ButtonSet buttons) {
  std::lock_guard lock(mutex_);
  scratch_.clear();
  for (int number = 0; number < evdev::kMouseButtonCount; ++number) {
    if ((buttons & held_ & (1U << number)) != 0) {
      scratch_.push_back({EV_KEY, static_cast<std::uint16_t>(BTN_LEFT + number), 0});
    }
  }
  writeLocked(pointer_, scratch_);
}

void UinputPointer::post(const Event& event) {
  switch (event.type()) {
    case type::keyDown:
    case type::keyUp:
      postKey(event);
      return;
    case type::gesture:
      postZoom(event);
      return;
    // Mouse events and wheels go here. `wheel_` carries fractional wheel amounts from one call to
    // the next, which is why encoding happens under the lock.
    default: {
      std::lock_guard lock(mutex_);
      scratch_.clear();
      evdev::encodePointerEvent(event, wheel_, scratch_);
      writeLocked(pointer_, scratch_);
      return;
    }
  }
}

// A key that `evdevKey` maps to 0 has no evdev code, so the event is dropped. The frame is built
// before the lock is taken.
void UinputPointer::postKey(const Event& event) {
  const auto virtualKey =
      static_cast<std::uint16_t>(event.integerField(event_field::keyboardKeycode));
  const std::uint16_t key = evdev::evdevKey(virtualKey);
  if (key == 0) return;
  const bool down = event.type() == type::keyDown;
  const std::vector<std::uint16_t> modifiers = evdev::modifierKeys(event.flags());
  std::vector<evdev::RawEvent> frame;
  // The modifiers go down before the key and come up after it.
  if (down) {
    for (std::uint16_t modifier : modifiers) frame.push_back({EV_KEY, modifier, 1});
    frame.push_back({EV_KEY, key, 1});
  } else {
    frame.push_back({EV_KEY, key, 0});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
      frame.push_back({EV_KEY, *it, 0});
    }
  }
  std::lock_guard lock(mutex_);
  // Each code is removed and re-added only if pressed. A repeated press therefore leaves one
  // entry, and a release removes it.
  for (const evdev::RawEvent& raw : frame) {
    std::erase(keysHeld_, raw.code);
    if (raw.value == 1) keysHeld_.push_back(raw.code);
  }
  writeLocked(keyboard_, frame);
}

// Ctrl goes to the keyboard in its own frame before the wheel frame goes to the pointer. At the
// gesture's end, Ctrl is released whenever it was held at the start of this call, whichever event
// pressed it.
void UinputPointer::postZoom(const Event& event) {
  const std::int64_t phase = event.integerField(event_field::gesturePhase);
  std::lock_guard lock(mutex_);
  const bool controlHeld =
      std::find(keysHeld_.begin(), keysHeld_.end(), KEY_LEFTCTRL) != keysHeld_.end();
  if (phase == kGestureBegan && !controlHeld) {
    const evdev::RawEvent press{EV_KEY, KEY_LEFTCTRL, 1};
    writeLocked(keyboard_, std::span(&press, 1));
    keysHeld_.push_back(KEY_LEFTCTRL);
  }
  scratch_.clear();
  // For example, a zoom value of 0.1 times ten notches' worth of hi-res units gives one notch of
  // vertical wheel.
  evdev::encodeWheel(kVertical,
                     event.doubleField(event_field::gestureZoomValue) * kHiResPerMagnification,
                     wheel_, scratch_);
  writeLocked(pointer_, scratch_);
  if (phase == kGestureEnded && controlHeld) {
    const evdev::RawEvent release{EV_KEY, KEY_LEFTCTRL, 0};
    writeLocked(keyboard_, std::span(&release, 1));
    std::erase(keysHeld_, KEY_LEFTCTRL);
  }
}

}  // namespace clikora::platform
