// Parsing HID report descriptors, as the HID layer does once per device when it
// appears: a boot mouse, a HID++ interface, a mouse with a 90-byte feature report,
// and the largest descriptor the kernel accepts (4 KiB of repeated fields).

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/hid_descriptor.hpp"
#include "platform/hid_descriptor_fixtures.hpp"

namespace clikora {
namespace {

namespace fixtures = test::descriptors;

void parse(benchmark::State& state, const std::vector<std::uint8_t>& descriptor) {
  for (auto _ : state) {
    auto info = platform::hid::parseReportDescriptor(descriptor);
    benchmark::DoNotOptimize(info);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(descriptor.size()));
}

std::vector<std::uint8_t> largestDescriptor() {
  std::vector<std::uint8_t> descriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01};
  const std::vector<std::uint8_t> field = {0x09, 0x30, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02};
  while (descriptor.size() + field.size() + 1 <= 4096)
    descriptor.insert(descriptor.end(), field.begin(), field.end());
  descriptor.push_back(0xC0);
  return descriptor;
}

BENCHMARK_CAPTURE(parse, bootMouse, fixtures::bootMouse);
BENCHMARK_CAPTURE(parse, hidppInterface, fixtures::hidppInterface);
BENCHMARK_CAPTURE(parse, mouseWithFeature, fixtures::mouseWithFeature);
BENCHMARK_CAPTURE(parse, largest, largestDescriptor());

}  // namespace
}  // namespace clikora
