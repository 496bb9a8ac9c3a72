#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/signal.hpp"

// Human-interface devices: managers that find devices by matching dictionaries and
// report arrivals and removals, device handles with typed properties, elements and
// reports. Every callback is delivered on the main queue. Handles may be used from
// any thread; report calls may block and belong off the main thread.
namespace clikora::platform::hid {

using Bytes = std::vector<std::uint8_t>;

// Well-known property keys.
namespace keys {
inline constexpr std::string_view transport = "Transport";
inline constexpr std::string_view vendorID = "VendorID";
inline constexpr std::string_view productID = "ProductID";
inline constexpr std::string_view versionNumber = "VersionNumber";
inline constexpr std::string_view manufacturer = "Manufacturer";
inline constexpr std::string_view product = "Product";
inline constexpr std::string_view serialNumber = "SerialNumber";
inline constexpr std::string_view locationID = "LocationID";
inline constexpr std::string_view primaryUsagePage = "PrimaryUsagePage";
inline constexpr std::string_view primaryUsage = "PrimaryUsage";
inline constexpr std::string_view deviceUsagePage = "DeviceUsagePage";
inline constexpr std::string_view deviceUsage = "DeviceUsage";
inline constexpr std::string_view maxInputReportSize = "MaxInputReportSize";
inline constexpr std::string_view maxOutputReportSize = "MaxOutputReportSize";
inline constexpr std::string_view maxFeatureReportSize = "MaxFeatureReportSize";
inline constexpr std::string_view physicalDeviceUniqueID = "PhysicalDeviceUniqueID";
inline constexpr std::string_view deviceAddress = "DeviceAddress";
inline constexpr std::string_view builtIn = "Built-In";
}  // namespace keys

// The report sizes ("MaxInputReportSize", "MaxOutputReportSize",
// "MaxFeatureReportSize") are the largest report of each type in bytes, counting the
// leading report-id byte when the device numbers its reports: a HID++ long report
// is 20 bytes, a Razer feature report 90.

// Outcome of a device call. Everything but `success` is a failure.
enum class Status {
  success,
  error,         // unspecified failure
  badArgument,   // e.g. an empty report or an unknown element
  notOpen,       // the device is not open
  noDevice,      // the device has gone away
  notPermitted,  // the system refused access
  exclusiveAccess,
  unsupported,  // the device has no such report or value
  timeout,
  ioError,
};

inline std::string_view toString(Status status);

// One property value. Properties may be absent, and a present value may be of
// another kind than the reader expects; the typed readers below then give none.
using PropertyValue = std::variant<bool, std::int64_t, std::string, Bytes>;
using PropertyMap = std::map<std::string, PropertyValue, std::less<>>;

// A number: integers only.
inline std::optional<std::int64_t> numberValue(const std::optional<PropertyValue>& value);
// A text, exactly as stored (no trimming).
inline std::optional<std::string> stringValue(const std::optional<PropertyValue>& value);
// A boolean, or a number taken as true when it is not zero.
inline std::optional<bool> boolValue(const std::optional<PropertyValue>& value);

// A usage page and usage of one of the device's top-level collections.
struct UsagePair {
  std::uint32_t usagePage = 0;
  std::uint32_t usage = 0;
  bool operator==(const UsagePair&) const = default;
};

// One control of a device as its report descriptor describes it. `cookie`
// identifies the element on its device for value reads.
struct Element {
  std::uint32_t cookie = 0;
  std::uint32_t usagePage = 0;
  std::uint32_t usage = 0;
  std::int64_t logicalMinimum = 0;
  std::int64_t logicalMaximum = 0;
  bool operator==(const Element&) const = default;
};

struct ElementValue {
  Status status = Status::error;
  std::int64_t value = 0;  // meaningful only on success
};

enum class ReportType { input, output, feature };

struct ReportResult {
  Status status = Status::error;
  Bytes bytes;  // the bytes returned, on success
};

// An input report as the device delivered it. For numbered reports the bytes
// normally begin with the report id; consumers normalise.
struct InputReport {
  std::uint8_t reportID = 0;
  Bytes bytes;
};

using InputReportHandler = std::function<void(const InputReport&)>;

// One HID device. A handle stands for one arrival of a device: a device that goes
// away and comes back is a new handle, so handles compare by identity (pointer).
// After removal a handle stays valid; its calls answer `noDevice`.
//
// Report bytes: with report id 0 (unnumbered reports) the bytes are the whole
// report; with any other id they begin with the report id, as the device sends it.
class Device {
 public:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  virtual ~Device() = default;

  // The device's own property, or none when absent.
  [[nodiscard]] virtual std::optional<PropertyValue> property(std::string_view key) const = 0;
  // The first value for `key` on the device itself, then on each of its ancestors
  // (its parent, that parent's parent, ...), or none.
  [[nodiscard]] virtual std::optional<PropertyValue> searchProperty(std::string_view key) const = 0;
  // The usage pairs of the device's top-level collections, primary first.
  [[nodiscard]] virtual std::vector<UsagePair> usagePairs() const = 0;

  [[nodiscard]] std::optional<std::int64_t> numberProperty(std::string_view key) const {
    return numberValue(property(key));
  }
  [[nodiscard]] std::optional<std::string> stringProperty(std::string_view key) const {
    return stringValue(property(key));
  }
  [[nodiscard]] std::optional<bool> boolProperty(std::string_view key) const {
    return boolValue(property(key));
  }

  // Every element of the device, in descriptor order.
  [[nodiscard]] virtual std::vector<Element> elements() const = 0;
  // The current value of one element; needs the device open. Never blocks: it is
  // asked on the main queue. A device answers only the values it keeps without a
  // request to the hardware (on Linux: the battery strength the kernel reports);
  // any other element answers `unsupported`.
  [[nodiscard]] virtual ElementValue value(const Element& element) = 0;

  // Opens without seizing the device; opens are counted and each needs a close.
  // A device the user may not access answers `notPermitted` here (and its reports
  // answer the same), while its properties stay readable.
  virtual Status open() = 0;
  virtual Status close() = 0;

  // Sends a report; needs the device open (directly or through its manager).
  virtual Status setReport(ReportType type, std::uint8_t reportID,
                           std::span<const std::uint8_t> bytes) = 0;
  // Fetches a report of at most `length` bytes; needs the device open.
  virtual ReportResult getReport(ReportType type, std::uint8_t reportID, std::size_t length) = 0;
  // Input reports are delivered on the main queue while the device is open and
  // the subscription lives.
  [[nodiscard]] virtual Subscription onInputReport(InputReportHandler handler) = 0;
};

using DeviceRef = std::shared_ptr<Device>;

// A matching dictionary: every entry must hold for a device. "DeviceUsagePage"
// and "DeviceUsage" match any of the device's usage pairs; every other key
// matches the device property of that name with an equal number or text. An empty
// dictionary matches every device.
using MatchingValue = std::variant<std::int64_t, std::string>;
using MatchingDictionary = std::map<std::string, MatchingValue, std::less<>>;

inline bool matches(const MatchingDictionary& dictionary, const Device& device);

using DeviceHandler = std::function<void(const DeviceRef&)>;

// Watches the system's devices that satisfy its matching. Until matching is set it
// sees no device; a list of dictionaries matches a device that satisfies any one
// of them, and an empty list matches nothing. Arrivals and removals are reported
// on the main queue while the manager is open, including one arrival for each
// device already present when it opens.
class Manager {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  virtual ~Manager() = default;

  virtual void setDeviceMatching(MatchingDictionary dictionary) = 0;
  virtual void setDeviceMatchingMultiple(std::vector<MatchingDictionary> dictionaries) = 0;

  [[nodiscard]] virtual Subscription onDeviceMatching(DeviceHandler handler) = 0;
  [[nodiscard]] virtual Subscription onDeviceRemoval(DeviceHandler handler) = 0;

  // Opens every matched device without seizing it, now and as devices arrive.
  // Succeeds once the watch over the system's devices runs; a device that cannot
  // be opened is still reported, and shows its refusal on its own calls.
  virtual Status open() = 0;
  virtual Status close() = 0;

  // The matched devices present now, in a stable order.
  [[nodiscard]] virtual std::vector<DeviceRef> copyDevices() const = 0;
};

// Makes HID managers over the system's devices.
class ManagerFactory {
 public:
  virtual ~ManagerFactory() = default;
  [[nodiscard]] virtual std::shared_ptr<Manager> makeManager() = 0;
};

// Inline definitions ------------------------------------------------------------

inline std::string_view toString(Status status) {
  switch (status) {
    case Status::success:
      return "success";
    case Status::error:
      return "error";
    case Status::badArgument:
      return "badArgument";
    case Status::notOpen:
      return "notOpen";
    case Status::noDevice:
      return "noDevice";
    case Status::notPermitted:
      return "notPermitted";
    case Status::exclusiveAccess:
      return "exclusiveAccess";
    case Status::unsupported:
      return "unsupported";
    case Status::timeout:
      return "timeout";
    case Status::ioError:
      return "ioError";
  }
  return "error";
}

inline std::optional<std::int64_t> numberValue(const std::optional<PropertyValue>& value) {
  if (value)
    if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number;
  return std::nullopt;
}

inline std::optional<std::string> stringValue(const std::optional<PropertyValue>& value) {
  if (value)
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  return std::nullopt;
}

inline std::optional<bool> boolValue(const std::optional<PropertyValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
  if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number != 0;
  return std::nullopt;
}

inline bool matches(const MatchingDictionary& dictionary, const Device& device) {
  std::optional<std::int64_t> usagePage;
  std::optional<std::int64_t> usage;
  for (const auto& [key, expected] : dictionary) {
    const auto* number = std::get_if<std::int64_t>(&expected);
    if (key == keys::deviceUsagePage || key == keys::deviceUsage) {
      if (number == nullptr) return false;
      (key == keys::deviceUsagePage ? usagePage : usage) = *number;
      continue;
    }
    const auto actual = device.property(key);
    if (number != nullptr) {
      if (numberValue(actual) != *number) return false;
    } else if (stringValue(actual) != std::get<std::string>(expected)) {
      return false;
    }
  }
  if (!usagePage && !usage) return true;
  for (const auto& pair : device.usagePairs()) {
    if (usagePage && *usagePage != static_cast<std::int64_t>(pair.usagePage)) continue;
    if (usage && *usage != static_cast<std::int64_t>(pair.usage)) continue;
    return true;
  }
  return false;
}

}  // namespace clikora::platform::hid
