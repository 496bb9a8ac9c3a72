// libFuzzer target for the HID report descriptor parser: any bytes a device or a
// sysfs file gives must yield a bounded description, never a read past the end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/hid_descriptor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto info = clikora::platform::hid::parseReportDescriptor(std::span(data, size));
  // The bounds hold whatever the input.
  if (info.elements.size() > 4096) std::abort();
  for (std::size_t index = 0; index < info.elements.size(); ++index)
    if (info.elements[index].cookie != index + 1) std::abort();
  if (info.maxInputReportSize > (std::size_t{1} << 21) + 1) std::abort();
  return 0;
}
