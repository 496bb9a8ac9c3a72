#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "platform/hid.hpp"
#include "platform/linux/hidraw_device.hpp"
#include "platform/linux/hidraw_reader.hpp"
#include "platform/linux/udev_sysfs.hpp"

struct udev_monitor;

namespace clikora::platform {

// Watches the system's hidraw nodes through udev. Opening starts a udev monitor
// first and then enumerates, so no device is missed in between and each present
// device arrives once; both run on the reader thread, and arrivals and removals
// reach the main queue. Devices list without any access to their nodes.
class HidrawManager final : public hid::Manager,
                            public std::enable_shared_from_this<HidrawManager> {
 public:
  HidrawManager(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<HidrawReader> reader);
  ~HidrawManager() override;

  void setDeviceMatching(hid::MatchingDictionary dictionary) override;
  void setDeviceMatchingMultiple(std::vector<hid::MatchingDictionary> dictionaries) override;
  [[nodiscard]] Subscription onDeviceMatching(hid::DeviceHandler handler) override;
  [[nodiscard]] Subscription onDeviceRemoval(hid::DeviceHandler handler) override;
  hid::Status open() override;
  hid::Status close() override;
  [[nodiscard]] std::vector<hid::DeviceRef> copyDevices() const override;

 private:
  struct MonitorDeleter {
    void operator()(udev_monitor* monitor) const;
  };

  hid::Status startWatchLocked();
  // Reader thread.
  void enumerate();
  void monitorReady();
  void addDevice(udev_device* hidraw);
  void removeDevice(const std::string& syspath);
  void updateBattery(udev_device* powerSupply);

  // Callers hold mutex_.
  [[nodiscard]] bool matchesLocked(const HidrawDevice& device) const;
  void reconcileLocked();
  void post(bool arrival, std::shared_ptr<HidrawDevice> device);

  const std::shared_ptr<MainQueue> mainQueue_;
  const std::shared_ptr<HidrawReader> reader_;
  mutable std::mutex mutex_;
  udev_sysfs::UdevPtr udev_;
  std::unique_ptr<udev_monitor, MonitorDeleter> monitor_;
  std::optional<HidrawReader::Token> monitorWatch_;
  bool enumerated_ = false;
  bool open_ = false;
  std::optional<std::vector<hid::MatchingDictionary>> matching_;
  std::vector<std::shared_ptr<HidrawDevice>> present_;  // arrival order
  std::vector<std::shared_ptr<HidrawDevice>> opened_;   // matched while open
  Signal<const hid::DeviceRef&> arrivals_;
  Signal<const hid::DeviceRef&> removals_;
};

// Makes HID managers over the system's hidraw nodes; they share one reader thread.
class HidrawManagerFactory final : public hid::ManagerFactory {
 public:
  explicit HidrawManagerFactory(std::shared_ptr<MainQueue> mainQueue);
  [[nodiscard]] std::shared_ptr<hid::Manager> makeManager() override;

 private:
  const std::shared_ptr<MainQueue> mainQueue_;
  std::mutex mutex_;
  std::shared_ptr<HidrawReader> reader_;
};

}  // namespace clikora::platform
