#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/hid.hpp"

// How reports travel through a hidraw node: the buffers the kernel expects and
// the statuses its errors mean.
namespace clikora::platform::hidraw {

// The status a failed hidraw call's errno means.
[[nodiscard]] hid::Status statusFromErrno(int error);

// The buffer a report goes out in: hidraw always wants the report id first, so
// an unnumbered report (id 0) gets a leading 0x00; a numbered one already begins
// with its id. None when the bytes are empty or a numbered report's first byte is
// not its id.
[[nodiscard]] std::optional<hid::Bytes> outgoingBuffer(std::uint8_t reportID,
                                                       std::span<const std::uint8_t> bytes);

// The buffer a fetch of at most `length` report bytes uses: the id byte first,
// plus room for the report. For an unnumbered report the id byte is an extra
// leading 0x00 the kernel passes through.
[[nodiscard]] hid::Bytes fetchBuffer(std::uint8_t reportID, std::size_t length);

// The report a fetch returned in `count` bytes of its buffer: the leading 0x00 of
// an unnumbered report is stripped. None when the kernel gave fewer bytes than
// the id byte.
[[nodiscard]] std::optional<hid::Bytes> fetchedReport(std::uint8_t reportID,
                                                      const hid::Bytes& buffer, std::size_t count);

}  // namespace clikora::platform::hidraw
