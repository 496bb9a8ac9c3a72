// libFuzzer target for what a Logitech HID++ mouse or receiver sends back: the
// reply matching of every request (device index, feature index, function and
// software id, error replies of the mouse and of the receiver, reports of the
// wrong length, late and unasked reports) and the decoding of each reply along a
// full metrics read and the writes after it. The first byte picks the run; the
// rest is the script of input reports (see scripted_hid_device.hpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "hidpp_run.hpp"
#include "scripted_hid_device.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clikora::fuzz::InputReader input(std::span(data, size));
  const std::uint8_t flags = input.byte();
  const auto device = std::make_shared<clikora::fuzz::ScriptedHidDevice>(
      clikora::fuzz::hidppInterfaceProperties(), input);
  clikora::fuzz::runHidpp(device, flags);
  return 0;
}
