#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/signal.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::vm {

using Bytes = std::vector<std::uint8_t>;

// Linux bus numbers for the emulated devices.
inline constexpr std::uint16_t busUSB = 0x03;
inline constexpr std::uint16_t busBluetooth = 0x05;
inline constexpr std::uint16_t busI2C = 0x18;

// The main queue a bridged simulated device runs on: work runs at once, so its
// replies go up to the kernel from the thread that handled the request.
std::shared_ptr<MainQueue> inlineMainQueue();

// What the kernel is told about an emulated device.
struct UhidDeviceSpec {
  std::string name;
  std::string phys;
  std::string uniq;
  std::uint16_t bus = busUSB;
  std::uint32_t vendorID = 0;
  std::uint32_t productID = 0;
  std::uint32_t version = 0;
  Bytes descriptor;
};

// Serves a simulated HID device (whose engine answers as the hardware does) to the
// kernel through /dev/uhid, on a thread of its own: the kernel's feature requests
// block the caller until they are answered here. Output reports and feature
// writes go to the simulated device, its fetched reports answer feature reads, and
// the input reports it sends go up to the kernel.
class UhidBridge {
 public:
  // None when /dev/uhid refuses the device.
  static std::unique_ptr<UhidBridge> create(UhidDeviceSpec spec,
                                            std::shared_ptr<sim::SimHidDevice> hardware);
  ~UhidBridge();
  UhidBridge(const UhidBridge&) = delete;
  UhidBridge& operator=(const UhidBridge&) = delete;

  // Removes the device from the kernel now, as an unplug does.
  void destroy();
  // Sends an input report as the device would.
  bool sendInput(const Bytes& report);
  // While set, feature and output requests reach nobody and get no answer (a
  // device that stopped responding).
  void holdRequests(bool hold);
  // The number of requests the kernel has made of the device so far.
  [[nodiscard]] int requestCount() const;

 private:
  UhidBridge(int fd, int wake, bool numbered, std::shared_ptr<sim::SimHidDevice> hardware);
  void run();
  void handleEvent(const void* event);
  bool write(const void* event);

  const int fd_;
  const int wake_;
  const bool numbered_;
  const std::shared_ptr<sim::SimHidDevice> hardware_;
  mutable std::mutex mutex_;
  bool held_ = false;
  bool destroyed_ = false;
  int requests_ = 0;
  Subscription inputs_;
  std::thread thread_;
};

}  // namespace clikora::vm
