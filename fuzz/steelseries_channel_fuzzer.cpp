// libFuzzer target for what a SteelSeries mouse sends back on its report
// channel: input reports of any report id and length (cut to the interface's
// input size, the report id put in front), replies matched by size to the probe
// and settings requests among unrelated reports, and the settings they carry, in
// every protocol version. The first byte picks the version and DPI step; the rest
// is the script of input reports (see scripted_hid_device.hpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "scripted_hid_device.hpp"
#include "steelseries_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clikora::fuzz::InputReader input(std::span(data, size));
  const std::uint8_t selector = input.byte();
  const auto device = std::make_shared<clikora::fuzz::ScriptedHidDevice>(
      clikora::fuzz::steelSeriesInterfaceProperties(), input);
  clikora::fuzz::runSteelSeries(device, selector);
  return 0;
}
