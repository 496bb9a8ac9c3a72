// libFuzzer target for the decoders of what a mouse sends back: HID++ input
// reports, names, DPI lists and lighting records, Razer replies and SteelSeries
// settings replies. The first byte picks the decoder; the rest is the report.
// Every decoder must give a value or refuse, never read past the bytes it got.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/logitech/hidpp_codec.hpp"
#include "drivers/logitech/hidpp_lighting.hpp"
#include "drivers/razer/razer_report.hpp"
#include "drivers/steelseries/steelseries_frames.hpp"

namespace {

using clikora::hidpp::Bytes;

void decodeHidpp(std::uint8_t selector, const Bytes& bytes) {
  switch (selector % 4) {
    case 0:
      (void)clikora::hidpp::normalizeInputReport(bytes.empty() ? 0 : bytes.front(), bytes);
      break;
    case 1:
      (void)clikora::hidpp::decodeDeviceName(bytes);
      break;
    case 2:
      (void)clikora::hidpp::decodeDPIList(bytes);
      (void)clikora::hidpp::hasDPIListEnd(bytes);
      break;
    default: {
      clikora::hidpp::LightingZoneMetadata metadata;
      metadata.supportedEffects = {clikora::MouseLightingEffect::off,
                                   clikora::MouseLightingEffect::solid};
      metadata.supportsColor = true;
      (void)clikora::hidpp::lightingZone(bytes, metadata,
                                         clikora::hidpp::defaultLightingZone(metadata));
    }
  }
}

void decodeRazer(const Bytes& bytes) {
  clikora::razer::Report reply{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), reply.size()), reply.begin());
  const auto request = clikora::razer::makeRequest(0x1F, clikora::razer::stageTableRead, {});
  (void)clikora::razer::acceptsReply(request, bytes);
  (void)clikora::razer::batteryPercent(reply);
  (void)clikora::razer::dpi(reply);
  (void)clikora::razer::pollingRate(reply);
  (void)clikora::razer::dpiStages(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const Bytes bytes(data + 1, data + size);
  switch (selector % 3) {
    case 0:
      decodeHidpp(static_cast<std::uint8_t>(selector / 3), bytes);
      break;
    case 1:
      decodeRazer(bytes);
      break;
    default:
      for (std::int64_t version = 1; version <= 4; ++version)
        for (const std::optional<std::int64_t> step : {std::optional<std::int64_t>{}, {50}, {0}})
          (void)clikora::steelseries::decodeSettings(version, bytes, step);
  }
  return 0;
}
