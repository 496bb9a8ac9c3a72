#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace clikora::razer {

// The Razer USB vendor report: every command and its reply travel in one 90-byte
// feature report (report id 0, no id byte in front). Bytes 2 to 87 are covered by
// an XOR checksum in byte 88; the arguments occupy bytes 8 to 87.
inline constexpr std::size_t reportSize = 90;
inline constexpr std::size_t argumentOffset = 8;
inline constexpr std::size_t maxArguments = 80;
inline constexpr std::size_t checksumIndex = 88;

using Report = std::array<std::uint8_t, reportSize>;

// One command: its data size, class and id.
struct Command {
  std::uint8_t dataSize = 0;
  std::uint8_t commandClass = 0;
  std::uint8_t commandID = 0;
};

inline constexpr Command batteryRead{0x02, 0x07, 0x80};
inline constexpr Command dpiRead{0x07, 0x04, 0x85};
inline constexpr Command pollingRateRead{0x01, 0x00, 0x85};
inline constexpr Command stageTableRead{0x26, 0x04, 0x86};
inline constexpr Command stageTableWrite{0x26, 0x04, 0x06};
inline constexpr Command pollingRateWrite{0x01, 0x00, 0x05};

// XOR of bytes 2 to 87 of a report.
[[nodiscard]] std::uint8_t checksum(std::span<const std::uint8_t> report);

// Builds a request; argument bytes beyond the 80th are dropped.
[[nodiscard]] Report makeRequest(std::uint8_t transactionID, Command command,
                                 std::span<const std::uint8_t> arguments);

// Whether `reply` answers `request`: 90 bytes, status 0x01 or 0x02, the same
// transaction id, an echo of data size, class and id, and a valid checksum.
[[nodiscard]] bool acceptsReply(const Report& request, std::span<const std::uint8_t> reply);

// Reply decoders. Each takes the 90 bytes of an accepted reply.
[[nodiscard]] std::int64_t batteryPercent(const Report& reply);
[[nodiscard]] std::optional<std::int64_t> dpi(const Report& reply);
[[nodiscard]] std::optional<std::int64_t> pollingRate(const Report& reply);

// The most DPI stages a stage table carries, read or written.
inline constexpr std::size_t kMaxStages = 5;

// The decoded DPI stage table: the distinct non-zero X resolutions in entry order
// and the DPI of the active stage when it lies within that list.
struct DPIStages {
  std::optional<std::int64_t> activeDPI;
  std::vector<std::int64_t> options;
  bool operator==(const DPIStages&) const = default;
};
[[nodiscard]] DPIStages dpiStages(const Report& reply);

// The rate code of a polling rate in Hz (1000, 500 or 125), or none.
[[nodiscard]] std::optional<std::uint8_t> pollingRateValue(std::int64_t hz);

// The arguments of a stage table write that makes `dpi` active among `options`:
// none when `dpi` is not an option or the table cannot be carried (no options,
// more than kMaxStages, or a DPI outside 0 to 65535).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> stageTableArguments(
    std::int64_t dpi, const std::vector<std::int64_t>& options);

}  // namespace clikora::razer
