/*
 * Keeps the hidraw devices present on the system, fed by a udev monitor and one enumeration that
 * both run on the reader thread, and from them the subset matching the dictionaries while the
 * manager is open. Every change (new matching, open, close, an add or remove event) goes through
 * reconcileLocked, which gives newly matched devices a manager open and posts arrivals and
 * removals to the main queue. Power supply events update the battery of present devices sharing
 * the supply's HID syspath. mutex_ guards all state; the sysfs reads for a new device's record run
 * outside it.
 */
#include "platform/linux/hidraw_manager.hpp"

#include <libudev.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/log.hpp"

namespace clikora::platform {

using hid::Status;

namespace {

// Without a udev daemon (a container, an initramfs) no processed events come;
// the kernel's own events then announce the nodes devtmpfs makes.
const char* monitorSource() {
  // The udev daemon's control socket tells whether one runs; the result picks the netlink event
  // source the monitor listens to.
  return ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
}

// udev getters may return null, which then counts as no match.
bool equals(const char* value, const char* expected) {
  return value != nullptr && std::strcmp(value, expected) == 0;
}

}  // namespace

void HidrawManager::MonitorDeleter::operator()(udev_monitor* monitor) const {
  udev_monitor_unref(monitor);
}

HidrawManager::HidrawManager(std::shared_ptr<MainQueue> mainQueue,
                             std::shared_ptr<HidrawReader> reader)
    : mainQueue_(std::move(mainQueue)), reader_(std::move(reader)) {}

HidrawManager::~HidrawManager() {
  std::lock_guard lock(mutex_);
  // Runs before monitor_ is destroyed with the members, so the descriptor leaves epoll while it is
  // still open.
  if (monitorWatch_ && reader_) reader_->unwatch(*monitorWatch_);
  // Devices can outlive the manager in callers' hands; releasing the manager's opens lets them
  // close their nodes.
  for (const auto& device : opened_) device->removeManagerOpen();
}

void HidrawManager::setDeviceMatching(hid::MatchingDictionary dictionary) {
  setDeviceMatchingMultiple({std::move(dictionary)});
}

void HidrawManager::setDeviceMatchingMultiple(std::vector<hid::MatchingDictionary> dictionaries) {
  std::lock_guard lock(mutex_);
  // Replacing the dictionaries can both drop opened devices and open newly matching ones in the
  // same reconcile.
  matching_ = std::move(dictionaries);
  reconcileLocked();
}

Subscription HidrawManager::onDeviceMatching(hid::DeviceHandler handler) {
  return arrivals_.connect(std::move(handler));
}

Subscription HidrawManager::onDeviceRemoval(hid::DeviceHandler handler) {
  return removals_.connect(std::move(handler));
}

Status HidrawManager::open() {
  std::lock_guard lock(mutex_);
  // A second open changes nothing and reports success.
  if (open_) return Status::success;
  // The watch starts before open_ is set, so a failure leaves the manager closed. After a close
  // the monitor stays, and a later open reuses it and the present list without enumerating again.
  if (const Status status = startWatchLocked(); status != Status::success) return status;
  open_ = true;
  reconcileLocked();
  return Status::success;
}

Status HidrawManager::close() {
  std::lock_guard lock(mutex_);
  // Closing a closed manager is refused with notOpen.
  if (!open_) return Status::notOpen;
  open_ = false;
  // With open_ false, reconcile releases every opened device but posts no removals, so closing
  // sends no removal events.
  reconcileLocked();
  return Status::success;
}

std::vector<hid::DeviceRef> HidrawManager::copyDevices() const {
  std::lock_guard lock(mutex_);
  // Only matched devices while open are listed, not every present one.
  return {opened_.begin(), opened_.end()};
}

Status HidrawManager::startWatchLocked() {
  if (monitor_) return Status::success;
  // A factory whose reader failed to start hands out managers with no reader; they can never open.
  if (!reader_) return Status::error;
  udev_sysfs::UdevPtr context(udev_new());
  if (!context) return Status::error;
  std::unique_ptr<udev_monitor, MonitorDeleter> monitor(
      udev_monitor_new_from_netlink(context.get(), monitorSource()));
  // Any failed step returns here, and the unique pointers free the monitor and context.
  if (!monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "power_supply", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    logLine("HID: cannot watch the system's HID devices (udev monitor refused)");
    return Status::error;
  }
  std::weak_ptr<HidrawManager> weak = weak_from_this();
  // The handler holds only a weak pointer, so the reader does not keep the manager alive.
  monitorWatch_ = reader_->watch(udev_monitor_get_fd(monitor.get()), [weak] {
    if (auto manager = weak.lock()) manager->monitorReady();
  });
  if (!monitorWatch_) return Status::error;
  // The context and monitor are kept only once every step succeeded, so a failed start is retried
  // by the next open.
  udev_ = std::move(context);
  monitor_ = std::move(monitor);
  // The monitor runs before the enumeration starts: a device that comes meanwhile
  // is seen by one or both, and the syspath keeps it from arriving twice.
  reader_->post([weak] {
    if (auto manager = weak.lock()) manager->enumerate();
  });
  return Status::success;
}

void HidrawManager::enumerate() {
  udev* context = nullptr;
  {
    std::lock_guard lock(mutex_);
    // udev_ is set once and never reset, so the raw pointer stays valid while the manager lives,
    // which the posted task's lock of the weak pointer ensures.
    context = udev_.get();
  }
  std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> enumeration(
      udev_enumerate_new(context), &udev_enumerate_unref);
  if (enumeration) {
    udev_enumerate_add_match_subsystem(enumeration.get(), "hidraw");
    udev_enumerate_scan_devices(enumeration.get());
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
      udev_sysfs::UdevDevicePtr device(
          udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
      // A node the monitor already added is dropped by addDevice's syspath check.
      if (device) addDevice(device.get());
    }
  }
  std::lock_guard lock(mutex_);
  enumerated_ = true;
}

void HidrawManager::monitorReady() {
  // Drains every queued event on one readiness, ending when the monitor has none left.
  while (true) {
    udev_sysfs::UdevDevicePtr device;
    {
      std::lock_guard lock(mutex_);
      if (!monitor_) return;
      // The event is taken under the lock but handled outside it, since addDevice and removeDevice
      // take mutex_ themselves.
      device.reset(udev_monitor_receive_device(monitor_.get()));
    }
    if (!device) return;
    const char* action = udev_device_get_action(device.get());
    const char* subsystem = udev_device_get_subsystem(device.get());
    if (equals(subsystem, "hidraw")) {
      // Other actions on hidraw nodes are ignored.
      if (equals(action, "add")) addDevice(device.get());
      if (equals(action, "remove")) removeDevice(udev_device_get_syspath(device.get()));
    } else if (equals(subsystem, "power_supply")) {
      updateBattery(device.get());
    }
  }
}

void HidrawManager::addDevice(udev_device* hidraw) {
  const char* syspath = udev_device_get_syspath(hidraw);
  if (syspath == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    // This first check skips reading sysfs for a device already known.
    for (const auto& device : present_)
      if (device->syspath() == syspath) return;
  }
  auto record = udev_sysfs::readHidrawRecord(hidraw);
  // A node whose record cannot be read is skipped entirely.
  if (!record) return;
  auto device = std::make_shared<HidrawDevice>(std::move(*record), mainQueue_, reader_);
  std::lock_guard lock(mutex_);
  // The lock was released while the record was read, so present_ is checked again before the
  // insert.
  for (const auto& known : present_)
    if (known->syspath() == syspath) return;
  present_.push_back(std::move(device));
  reconcileLocked();
}

void HidrawManager::removeDevice(const std::string& syspath) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(present_.begin(), present_.end(),
                                  [&](const auto& device) { return device->syspath() == syspath; });
  if (found == present_.end()) return;
  auto device = *found;
  present_.erase(found);
  // The handle is marked before reconcile drops it, so its holders get noDevice from then on; the
  // removal is posted only if the manager is open.
  device->markRemoved();
  reconcileLocked();
}

void HidrawManager::updateBattery(udev_device* powerSupply) {
  const auto change = udev_sysfs::batteryChange(powerSupply);
  if (!change) return;
  const char* action = udev_device_get_action(powerSupply);
  // When the supply goes away its devices' battery becomes none.
  const auto percent = equals(action, "remove") ? std::nullopt : change->percent;
  std::lock_guard lock(mutex_);
  for (const auto& device : present_)
    if (device->hidSyspath() == change->hidSyspath) device->setBatteryPercent(percent);
}

bool HidrawManager::matchesLocked(const HidrawDevice& device) const {
  // Before any matching is set nothing matches; an empty list matches nothing either.
  if (!matching_) return false;
  return std::any_of(matching_->begin(), matching_->end(),
                     [&](const auto& dictionary) { return hid::matches(dictionary, device); });
}

// Two passes. The first keeps an opened device only while the manager is open, the device present
// and still matching; otherwise it releases the manager open and, while open, posts a removal. The
// second opens each present, matching device not yet opened, in arrival order, and posts its
// arrival. Narrowing the matching to exclude an opened device therefore yields one removal;
// widening it yields arrivals.
void HidrawManager::reconcileLocked() {
  // Let go of what no longer belongs: gone, unmatched, or the manager closed.
  for (auto it = opened_.begin(); it != opened_.end();) {
    const bool present = std::find(present_.begin(), present_.end(), *it) != present_.end();
    if (open_ && present && matchesLocked(**it)) {
      ++it;
      continue;
    }
    auto device = *it;
    it = opened_.erase(it);
    device->removeManagerOpen();
    if (open_) post(false, device);
  }
  if (!open_) return;
  for (const auto& device : present_) {
    if (std::find(opened_.begin(), opened_.end(), device) != opened_.end()) continue;
    if (!matchesLocked(*device)) continue;
    opened_.push_back(device);
    device->addManagerOpen();
    post(true, device);
  }
}

void HidrawManager::post(bool arrival, std::shared_ptr<HidrawDevice> device) {
  std::weak_ptr<HidrawManager> weak = weak_from_this();
  // The device is captured strongly so it lives until the handler runs; the manager only weakly,
  // so an event for a destroyed manager is dropped.
  mainQueue_->async([weak, arrival, device = std::move(device)] {
    auto manager = weak.lock();
    if (!manager) return;
    const hid::DeviceRef reference = device;
    (arrival ? manager->arrivals_ : manager->removals_).emit(reference);
  });
}

HidrawManagerFactory::HidrawManagerFactory(std::shared_ptr<MainQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)) {}

std::shared_ptr<hid::Manager> HidrawManagerFactory::makeManager() {
  std::lock_guard lock(mutex_);
  // One reader is shared by every manager this factory makes; if starting fails, reader_ stays
  // null and the next call tries again.
  if (!reader_) reader_ = HidrawReader::start();
  return std::make_shared<HidrawManager>(mainQueue_, reader_);
}

}  // namespace clikora::platform
