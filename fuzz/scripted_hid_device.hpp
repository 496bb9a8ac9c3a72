#pragma once

// A HID device whose answers come from a script: every report a driver sends is
// answered at once, on the sending thread, by the next group of input reports the
// script holds, so a driver's whole conversation with a mouse can be fuzzed
// without threads or waits. The seed generator writes scripts in the same form
// from what the simulated mice answer.
//
// A script is a run of groups, one per sent report:
//   [flags] then (flags & 0x03) reports of [report id][length][length bytes]
// flags bit 7 makes the device refuse the send instead. A script that has run out
// answers nothing, as a mouse that has gone quiet.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/signal.hpp"
#include "platform/hid.hpp"

namespace clikora::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Reads bytes off the front of a fuzz input; past its end every read gives 0.
class InputReader {
 public:
  explicit InputReader(std::span<const std::uint8_t> data) : data_(data) {}

  [[nodiscard]] bool empty() const { return data_.empty(); }
  std::uint8_t byte() {
    if (data_.empty()) return 0;
    const std::uint8_t value = data_.front();
    data_ = data_.subspan(1);
    return value;
  }
  Bytes take(std::size_t count) {
    const std::size_t available = std::min(count, data_.size());
    Bytes bytes(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(available));
    data_ = data_.subspan(available);
    return bytes;
  }

 private:
  std::span<const std::uint8_t> data_;
};

inline constexpr std::uint8_t kRefuseSend = 0x80;
inline constexpr std::uint8_t kReportCountMask = 0x03;

class ScriptedHidDevice final : public platform::hid::Device {
 public:
  ScriptedHidDevice(platform::hid::PropertyMap properties, InputReader script)
      : properties_(std::move(properties)), script_(script) {}

  [[nodiscard]] std::optional<platform::hid::PropertyValue> property(
      std::string_view key) const override {
    const auto found = properties_.find(key);
    if (found == properties_.end()) return std::nullopt;
    return found->second;
  }
  [[nodiscard]] std::optional<platform::hid::PropertyValue> searchProperty(
      std::string_view key) const override {
    return property(key);
  }
  [[nodiscard]] std::vector<platform::hid::UsagePair> usagePairs() const override { return {}; }
  [[nodiscard]] std::vector<platform::hid::Element> elements() const override { return {}; }
  [[nodiscard]] platform::hid::ElementValue value(const platform::hid::Element&) override {
    return {platform::hid::Status::unsupported, 0};
  }
  platform::hid::Status open() override { return platform::hid::Status::success; }
  platform::hid::Status close() override { return platform::hid::Status::success; }

  platform::hid::Status setReport(platform::hid::ReportType, std::uint8_t,
                                  std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) return platform::hid::Status::badArgument;
    sent_.emplace_back(bytes.begin(), bytes.end());
    if (script_.empty()) return platform::hid::Status::success;
    const std::uint8_t flags = script_.byte();
    if ((flags & kRefuseSend) != 0) return platform::hid::Status::ioError;
    for (int count = flags & kReportCountMask; count > 0; --count) {
      platform::hid::InputReport report;
      report.reportID = script_.byte();
      report.bytes = script_.take(script_.byte());
      inputReports_.emit(report);
    }
    return platform::hid::Status::success;
  }
  platform::hid::ReportResult getReport(platform::hid::ReportType, std::uint8_t,
                                        std::size_t) override {
    return {platform::hid::Status::unsupported, {}};
  }
  [[nodiscard]] Subscription onInputReport(platform::hid::InputReportHandler handler) override {
    return inputReports_.connect(std::move(handler));
  }

  // Every report sent, refused ones included, oldest first.
  [[nodiscard]] const std::vector<Bytes>& sentReports() const { return sent_; }

 private:
  const platform::hid::PropertyMap properties_;
  InputReader script_;
  std::vector<Bytes> sent_;
  Signal<const platform::hid::InputReport&> inputReports_;
};

// Appends one group to a script: the input reports that answered one sent report.
inline void appendGroup(Bytes& script, const std::vector<platform::hid::InputReport>& reports) {
  script.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(reports.size(), 3)));
  for (std::size_t index = 0; index < std::min<std::size_t>(reports.size(), 3); ++index) {
    const auto& report = reports[index];
    script.push_back(report.reportID);
    const std::size_t length = std::min<std::size_t>(report.bytes.size(), 255);
    script.push_back(static_cast<std::uint8_t>(length));
    script.insert(script.end(), report.bytes.begin(),
                  report.bytes.begin() + static_cast<std::ptrdiff_t>(length));
  }
}

}  // namespace clikora::fuzz
