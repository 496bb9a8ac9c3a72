// libFuzzer target for what a Razer mouse sends back over Bluetooth LE: reply
// frames as notifications arrive, their reassembly, the stage table and battery
// they carry, and the stage-table write built from a table that was read. The
// first byte is the request id; the rest is frames, each a length byte and that
// many bytes (the last one cut short where the input ends). Every decoder must
// give a value or refuse, never read past the bytes it got.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace protocol = clikora::razer_bluetooth;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const std::uint8_t requestID = input[0];

  std::vector<protocol::Bytes> frames;
  for (std::size_t at = 1; at < input.size();) {
    const std::size_t length = input[at++];
    const std::size_t available = std::min(length, input.size() - at);
    protocol::keepFrame(
        frames, protocol::Bytes(input.begin() + static_cast<std::ptrdiff_t>(at),
                                input.begin() + static_cast<std::ptrdiff_t>(at + available)));
    at += available;
  }

  const auto payload = protocol::replyPayload(requestID, frames);
  for (const auto& bytes :
       {payload.value_or(protocol::Bytes{}), protocol::Bytes(input.begin() + 1, input.end())}) {
    (void)protocol::vendorBatteryPercent(bytes);
    (void)protocol::standardBatteryPercent(bytes);
    if (const auto stages = protocol::parseDPIStages(bytes)) {
      if (stages->activeIndex >= stages->values.size()) __builtin_trap();
      for (const auto value : stages->values) (void)protocol::stageTableWrite(*stages, value);
      if (const auto write = protocol::stageTableWrite(*stages, stages->values.front()))
        if (write->size() != protocol::stageTableWriteSize) __builtin_trap();
    }
  }
  (void)protocol::normalized(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
