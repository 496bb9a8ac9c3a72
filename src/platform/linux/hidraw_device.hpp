#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "platform/hid.hpp"
#include "platform/hid_descriptor.hpp"
#include "platform/linux/hidraw_reader.hpp"

namespace clikora::platform {

// What the system says about one hidraw node, read once when it appears.
struct HidrawDeviceRecord {
  std::string syspath;     // the hidraw device's own sysfs path
  std::string node;        // "/dev/hidrawN"
  std::string hidSyspath;  // the HID device it belongs to
  hid::PropertyMap properties;
  std::vector<hid::PropertyMap> ancestors;  // parent first
  hid::ReportDescriptorInfo descriptor;
  std::optional<std::int64_t> batteryPercent;  // the kernel's power supply, if any
};

// One hidraw node behind the HID device interface. Properties come from sysfs and
// need no access; reports need the node opened. Reports go through the node's
// write and report ioctls on the calling thread; input reports are read on the
// reader thread while the device is open and someone listens, and delivered on
// the main queue. After removal the handle keeps its descriptor until it is
// destroyed and answers `noDevice`. Thread-safe.
class HidrawDevice final : public hid::Device, public std::enable_shared_from_this<HidrawDevice> {
 public:
  HidrawDevice(HidrawDeviceRecord record, std::shared_ptr<MainQueue> mainQueue,
               std::shared_ptr<HidrawReader> reader);
  ~HidrawDevice() override;

  // hid::Device
  [[nodiscard]] std::optional<hid::PropertyValue> property(std::string_view key) const override;
  [[nodiscard]] std::optional<hid::PropertyValue> searchProperty(
      std::string_view key) const override;
  [[nodiscard]] std::vector<hid::UsagePair> usagePairs() const override;
  [[nodiscard]] std::vector<hid::Element> elements() const override;
  [[nodiscard]] hid::ElementValue value(const hid::Element& element) override;
  hid::Status open() override;
  hid::Status close() override;
  hid::Status setReport(hid::ReportType type, std::uint8_t reportID,
                        std::span<const std::uint8_t> bytes) override;
  hid::ReportResult getReport(hid::ReportType type, std::uint8_t reportID,
                              std::size_t length) override;
  [[nodiscard]] Subscription onInputReport(hid::InputReportHandler handler) override;

  // Used by the manager ------------------------------------------------------------
  [[nodiscard]] const std::string& syspath() const { return record_.syspath; }
  [[nodiscard]] const std::string& hidSyspath() const { return record_.hidSyspath; }
  [[nodiscard]] const std::string& node() const { return record_.node; }
  void setBatteryPercent(std::optional<std::int64_t> percent);
  void markRemoved();
  // An open on behalf of the manager: it tries the node, and a refusal shows on
  // the device's own calls rather than failing the manager.
  void addManagerOpen();
  void removeManagerOpen();

 private:
  class FileDescriptor;

  // Callers hold mutex_.
  [[nodiscard]] int opensLocked() const { return openCount_ + managerOpens_; }
  hid::Status ensureDescriptorLocked();
  void releaseIfUnusedLocked();
  void updateWatchLocked();
  // The descriptor a report call may use, or why there is none.
  std::pair<std::shared_ptr<FileDescriptor>, hid::Status> reportDescriptor();
  // The status a failed call gets: a device removed meanwhile answers `noDevice`.
  hid::Status failure(int error) const;

  void readReady();
  void deliver(const hid::InputReport& report);
  void subscriberGone();

  const HidrawDeviceRecord record_;
  const std::shared_ptr<MainQueue> mainQueue_;
  const std::shared_ptr<HidrawReader> reader_;
  mutable std::mutex mutex_;
  std::shared_ptr<FileDescriptor> fd_;
  hid::Status openStatus_ = hid::Status::success;
  bool permissionLogged_ = false;
  bool removed_ = false;
  bool readFailed_ = false;
  int openCount_ = 0;
  int managerOpens_ = 0;
  int subscribers_ = 0;
  std::optional<HidrawReader::Token> watch_;
  std::optional<std::int64_t> batteryPercent_;
  Signal<const hid::InputReport&> inputReports_;
};

}  // namespace clikora::platform
