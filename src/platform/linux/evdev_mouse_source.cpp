#include "platform/linux/evdev_mouse_source.hpp"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/linux_accessibility.hpp"

namespace clikora::platform {

namespace {

bool propertyIs(udev_device* device, const char* name, const char* value) {
  const char* found = udev_device_get_property_value(device, name);
  return found != nullptr && std::strcmp(found, value) == 0;
}

std::string capability(udev_device* parent, const char* name) {
  const char* value =
      udev_device_get_sysattr_value(parent, (std::string("capabilities/") + name).c_str());
  return value == nullptr ? std::string{} : value;
}

}  // namespace

EvdevMouseSource::EvdevMouseSource(std::vector<std::string> ownSysnames, bool withKeyboards)
    : own_(std::move(ownSysnames)), withKeyboards_(withKeyboards), udev_(udev_new()) {
  if (udev_ == nullptr) return;
  // With a udev daemon the devices are announced once their rules have run; without
  // one, the kernel's own notices are all there is.
  const bool daemon = ::access("/run/udev/control", F_OK) == 0;
  monitor_ = udev_monitor_new_from_netlink(udev_, daemon ? "udev" : "kernel");
  if (monitor_ == nullptr) return;
  udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr);
  if (udev_monitor_enable_receiving(monitor_) < 0) {
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
  }
}

EvdevMouseSource::~EvdevMouseSource() {
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

std::optional<InputDeviceInfo> EvdevMouseSource::classify(udev_device* device) const {
  const char* node = udev_device_get_devnode(device);
  const char* sysname = udev_device_get_sysname(device);
  if (node == nullptr || sysname == nullptr || std::strncmp(sysname, "event", 5) != 0) {
    return std::nullopt;
  }
  udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr);
  if (parent == nullptr) return std::nullopt;
  const std::string parentName = udev_device_get_sysname(parent);
  if (std::find(own_.begin(), own_.end(), parentName) != own_.end()) return std::nullopt;

  bool mouse = false;
  bool keyboard = false;
  if (udev_device_get_property_value(device, "ID_INPUT") != nullptr) {
    mouse =
        propertyIs(device, "ID_INPUT_MOUSE", "1") && !propertyIs(device, "ID_INPUT_TOUCHPAD", "1");
    keyboard = propertyIs(device, "ID_INPUT_KEYBOARD", "1");
  } else {
    const std::string rel = capability(parent, "rel");
    const std::string key = capability(parent, "key");
    mouse = capabilityBitSet(rel, REL_X) && capabilityBitSet(rel, REL_Y) &&
            capabilityBitSet(key, BTN_LEFT);
    keyboard = capabilityBitSet(key, KEY_LEFTSHIFT) || capabilityBitSet(key, KEY_LEFTCTRL);
  }
  if (mouse) return InputDeviceInfo{InputDeviceInfo::Kind::mouse, node, parentName};
  if (keyboard && withKeyboards_) {
    return InputDeviceInfo{InputDeviceInfo::Kind::keyboard, node, parentName};
  }
  return std::nullopt;
}

std::vector<InputDeviceInfo> EvdevMouseSource::devices() const {
  std::vector<InputDeviceInfo> found;
  if (udev_ == nullptr) return found;
  udev_enumerate* enumerate = udev_enumerate_new(udev_);
  udev_enumerate_add_match_subsystem(enumerate, "input");
  // Only event nodes are read: the inputN parents and the legacy mouseN nodes
  // need not be looked at.
  udev_enumerate_add_match_sysname(enumerate, "event*");
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
    if (device == nullptr) continue;
    if (auto info = classify(device)) found.push_back(std::move(*info));
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);
  std::sort(found.begin(), found.end(),
            [](const auto& left, const auto& right) { return left.node < right.node; });
  return found;
}

int EvdevMouseSource::monitorDescriptor() const {
  return monitor_ == nullptr ? -1 : udev_monitor_get_fd(monitor_);
}

std::optional<EvdevMouseSource::Change> EvdevMouseSource::receive() {
  if (monitor_ == nullptr) return std::nullopt;
  udev_device* device = udev_monitor_receive_device(monitor_);
  if (device == nullptr) return std::nullopt;
  std::optional<Change> change;
  const char* action = udev_device_get_action(device);
  if (action != nullptr && std::strcmp(action, "add") == 0) {
    if (auto info = classify(device)) change = Change{true, std::move(*info)};
  } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
    if (const char* node = udev_device_get_devnode(device)) {
      change = Change{false, InputDeviceInfo{InputDeviceInfo::Kind::mouse, node, ""}};
    }
  }
  udev_device_unref(device);
  return change;
}

std::unique_ptr<EvdevInputDevice> EvdevInputDevice::open(const InputDeviceInfo& info,
                                                         std::string& error) {
  std::unique_ptr<EvdevInputDevice> device(new EvdevInputDevice());
  device->info_ = info;
  device->descriptor_ = ::open(info.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (device->descriptor_ < 0) {
    error = info.node + ": " + std::strerror(errno);
    return nullptr;
  }
  const int status = libevdev_new_from_fd(device->descriptor_, &device->device_);
  if (status != 0) {
    error = info.node + ": " + std::strerror(-status);
    return nullptr;
  }
  return device;
}

EvdevInputDevice::~EvdevInputDevice() {
  if (device_ != nullptr) libevdev_free(device_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string EvdevInputDevice::name() const {
  const char* name = device_ == nullptr ? nullptr : libevdev_get_name(device_);
  return name == nullptr ? info_.node : std::string(name);
}

EvdevInputDevice::Read EvdevInputDevice::readFrame(std::vector<evdev::RawEvent>& frame) {
  while (true) {
    input_event event{};
    const unsigned flags = syncing_ ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
    const int status = libevdev_next_event(device_, flags, &event);
    if (status == -EAGAIN) {
      if (syncing_) {
        syncing_ = false;
        continue;
      }
      return Read::empty;
    }
    if (status < 0) return Read::gone;
    if (status == LIBEVDEV_READ_STATUS_SYNC) {
      // Events were dropped: libevdev hands out what changed meanwhile (as one or more
      // frames) before the normal stream goes on.
      if (!syncing_) {
        syncing_ = true;
        pending_.clear();
        continue;
      }
    }
    if (event.type == EV_SYN && event.code == SYN_REPORT) {
      frame.swap(pending_);
      pending_.clear();
      return Read::frame;
    }
    if (event.type == EV_SYN) continue;
    pending_.push_back({event.type, event.code, event.value});
  }
}

evdev::ButtonSet EvdevInputDevice::buttonsHeldNow() const {
  unsigned char keys[KEY_MAX / 8 + 1] = {};
  if (::ioctl(descriptor_, EVIOCGKEY(sizeof keys), keys) < 0) return 0;
  evdev::ButtonSet held = 0;
  for (int number = 0; number < evdev::kMouseButtonCount; ++number) {
    const int code = BTN_LEFT + number;
    if ((keys[code / 8] & (1U << (code % 8))) != 0) {
      held = static_cast<evdev::ButtonSet>(held | (1U << number));
    }
  }
  return held;
}

std::uint64_t EvdevInputDevice::modifiersHeldNow() const {
  unsigned char keys[KEY_MAX / 8 + 1] = {};
  if (::ioctl(descriptor_, EVIOCGKEY(sizeof keys), keys) < 0) return 0;
  std::uint64_t flags = 0;
  for (int code : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTALT,
                   KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA}) {
    if ((keys[code / 8] & (1U << (code % 8))) != 0) {
      flags |= evdev::modifierFlag(static_cast<std::uint16_t>(code));
    }
  }
  return flags;
}

int EvdevInputDevice::grab() {
  if (grabbed_) return 0;
  const int status = libevdev_grab(device_, LIBEVDEV_GRAB);
  if (status != 0) return -status;
  grabbed_ = true;
  return 0;
}

void EvdevInputDevice::ungrab() {
  if (!grabbed_) return;
  libevdev_grab(device_, LIBEVDEV_UNGRAB);
  grabbed_ = false;
}

}  // namespace clikora::platform
