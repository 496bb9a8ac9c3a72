#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.hpp"

namespace clikora {

// The answer of a Bluetooth read: the battery level (0 to 100), the DPI of the
// active stage and the DPI of every stage in stage order (empty when no stage
// table has been read).
struct RazerBluetoothMetrics {
  std::optional<std::int64_t> batteryPercent;
  std::optional<std::int64_t> dpi;
  std::vector<std::int64_t> dpiOptions;
  bool operator==(const RazerBluetoothMetrics&) const = default;
};

// The back-off of one metric after failed reads: 2, 4, 8, 16, 32 and then 60 s
// between attempts, until a read succeeds again.
struct RazerBluetoothRetryState {
  static constexpr int maxFailureCount = 6;
  static constexpr std::chrono::seconds maxDelay{60};

  int failureCount = 0;
  std::optional<Uptime> retryAfter;

  [[nodiscard]] bool allowsAttempt(Uptime now) const { return !retryAfter || now >= *retryAfter; }
  void recordSuccess() {
    failureCount = 0;
    retryAfter.reset();
  }
  void recordFailure(Uptime at);
  bool operator==(const RazerBluetoothRetryState&) const = default;
};

// Everything known about one mouse: its last values, when each was last read
// successfully, and each metric's back-off.
struct RazerBluetoothMetricCache {
  std::optional<std::int64_t> batteryPercent;
  std::optional<std::int64_t> dpi;
  std::vector<std::int64_t> dpiOptions;
  std::optional<Uptime> batteryUpdatedAt;
  std::optional<Uptime> dpiUpdatedAt;  // last DPI read or accepted DPI write
  RazerBluetoothRetryState batteryRetry;
  RazerBluetoothRetryState dpiRetry;

  // None while nothing is known.
  [[nodiscard]] std::optional<RazerBluetoothMetrics> metrics() const;
  bool operator==(const RazerBluetoothMetricCache&) const = default;
};

// One stage table as the mouse reports it: the position of the active stage, the
// DPI (X resolution) of each stage, each stage's id byte and its raw 7-byte entry,
// all in table order (1 to 5 stages).
struct RazerBluetoothDPIStages {
  static constexpr std::size_t entrySize = 7;
  using Entry = std::array<std::uint8_t, entrySize>;

  std::size_t activeIndex = 0;
  std::vector<std::int64_t> values;
  std::vector<std::uint8_t> stageIDs;
  std::vector<Entry> entries;
  bool operator==(const RazerBluetoothDPIStages&) const = default;
};

}  // namespace clikora
