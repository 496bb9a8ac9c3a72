/*
 * Translates between the HID interface's report calls and what a hidraw node expects. Outgoing
 * reports get the leading id byte hidraw wants, fetch buffers reserve room for it, and fetched
 * buffers are trimmed back to the report itself; a failed call's errno becomes a hid::Status.
 */
#include "platform/linux/hidraw_io.hpp"

#include <algorithm>
#include <cerrno>

namespace clikora::platform::hidraw {

using hid::Status;

Status statusFromErrno(int error) {
  switch (error) {
    case ENODEV:
    case ESHUTDOWN:
    case ENXIO:   // opening a node whose device has gone
    case ENOENT:  // the node itself has gone
      return Status::noDevice;
    case EACCES:
    case EPERM:
      return Status::notPermitted;
    case EIO:
    case EPIPE:
      return Status::ioError;
    case ETIMEDOUT:
      return Status::timeout;
    case EINVAL:
      return Status::badArgument;
    case ENOTTY:  // a kernel without this report request
      return Status::unsupported;
    default:
      return Status::error;
  }
}

std::optional<hid::Bytes> outgoingBuffer(std::uint8_t reportID,
                                         std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  if (reportID != 0) {
    if (bytes.front() != reportID) return std::nullopt;
    return hid::Bytes(bytes.begin(), bytes.end());
  }
  hid::Bytes buffer;
  buffer.reserve(bytes.size() + 1);
  buffer.push_back(0x00);
  buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  return buffer;
}

hid::Bytes fetchBuffer(std::uint8_t reportID, std::size_t length) {
  // For id 0 and length 8 the buffer is 9 bytes, the first a 0x00; for id 3 and length 8 it is 8
  // bytes starting with 3, since a numbered report counts its id. The max keeps buffer[0] writable
  // when a numbered fetch asks for 0 bytes.
  hid::Bytes buffer(reportID == 0 ? length + 1 : std::max<std::size_t>(length, 1), 0);
  buffer[0] = reportID;
  return buffer;
}

std::optional<hid::Bytes> fetchedReport(std::uint8_t reportID, const hid::Bytes& buffer,
                                        std::size_t count) {
  // The clamp keeps a count larger than the buffer inside it. For id 0 and count 9, bytes 1 to 8
  // come back; for id 0 and count 1 the result is an empty report, not none.
  count = std::min(count, buffer.size());
  if (count == 0) return std::nullopt;
  const std::size_t skip = reportID == 0 ? 1 : 0;
  return hid::Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(skip),
                    buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace clikora::platform::hidraw
