/*
 * Encodes SteelSeries vendor frames and decodes the settings reply. Each function takes the
 * protocol version on every call and keeps no state. A DPI is encoded either as DPI ÷ step − 1 or,
 * on version 1 without a step, as its reverse position among the options. asByte rejects any value
 * outside 0–255, so no frame carries a wrapped byte. Version 4 has a report size, commands and a
 * save frame here, but dpiFrame and pollingRateFrame give it none.
 */
#include "drivers/steelseries/steelseries_frames.hpp"

#include <algorithm>

namespace clikora::steelseries {

namespace {

// Short replies are rejected before any byte is read; this also keeps the version 2 stage bytes at
// index 2 or 4 in range.
constexpr std::size_t minimumSettingsSize = 32;
// Version 2 mice without a configured step count their stages in hundreds.
constexpr std::int64_t defaultDPIStep = 100;

std::optional<std::uint8_t> asByte(std::int64_t value) {
  // A value of 256 gives none instead of wrapping to 0.
  if (value < 0 || value > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<std::int64_t> encodedDPI(std::int64_t version, std::int64_t dpi,
                                       std::optional<std::int64_t> dpiStep,
                                       const std::vector<std::int64_t>& options) {
  if (dpiStep) {
    if (*dpiStep <= 0) return std::nullopt;  // no usable encoding
    // Integer division, for example 1600 ÷ 100 − 1 = 15.
    return dpi / *dpiStep - 1;
  }
  if (version != 1) return std::nullopt;
  const auto found = std::find(options.begin(), options.end(), dpi);
  if (found == options.end()) return std::nullopt;
  // Reverse position: with options {400, 800, 1600}, 400 gives 3 and 1600 gives 1.
  return static_cast<std::int64_t>(options.size()) - (found - options.begin());
}

}  // namespace

std::size_t reportSize(std::int64_t version) {
  return version == 1 ? 32 : 64;
}

std::uint8_t probeCommand(std::int64_t version) {
  return version == 2 ? 0x90 : 0x10;
}

std::uint8_t settingsCommand(std::int64_t version) {
  return version == 2 ? 0x92 : 0x16;
}

std::optional<Settings> decodeSettings(std::int64_t version, std::span<const std::uint8_t> reply,
                                       std::optional<std::int64_t> dpiStep) {
  if (reply.size() < minimumSettingsSize) return std::nullopt;
  Settings settings;
  if (version == 2) {
    // Byte 1 counts the stage from 1 and is clamped to stage 0 or 1. Example: byte 1 = 2 and byte
    // 4 = 15 with step 100 give stage 1 at (15 + 1) × 100 = 1600.
    settings.activeStage = std::clamp<std::int64_t>(std::int64_t{reply[1]} - 1, 0, 1);
    const std::size_t index = 2 + 2 * static_cast<std::size_t>(settings.activeStage);
    const std::int64_t step = dpiStep.value_or(defaultDPIStep);
    if (step > 0) settings.dpi = (std::int64_t{reply[index]} + 1) * step;
  } else {
    // Other versions read the stage from byte 0 and give no DPI.
    settings.activeStage = std::clamp<std::int64_t>(std::int64_t{reply[0]} - 1, 0, 1);
  }
  return settings;
}

bool hasDPIEncoding(std::int64_t version, std::optional<std::int64_t> dpiStep) {
  if (version < 1 || version > 3) return false;
  // These are the same conditions under which encodedDPI can produce a value, plus the version
  // range dpiFrame checks.
  return dpiStep ? *dpiStep > 0 : version == 1;
}

std::optional<Bytes> dpiFrame(std::int64_t version, std::int64_t dpi, std::int64_t stage,
                              std::optional<std::int64_t> dpiStep,
                              const std::vector<std::int64_t>& options) {
  if (version < 1 || version > 3) return std::nullopt;
  const auto encoded = encodedDPI(version, dpi, dpiStep, options);
  if (!encoded) return std::nullopt;
  const auto value = asByte(*encoded);
  // The frame counts stages from 1, so a negative stage or a stage above 254 gives none.
  const auto stageByte = asByte(stage + 1);
  if (!value || !stageByte) return std::nullopt;
  Bytes frame(reportSize(version), 0x00);
  if (version == 1) {
    frame[1] = 0x03;
    frame[2] = *stageByte;
    frame[3] = *value;
  } else if (version == 2) {
    frame[1] = 0x53;
    frame[3] = *stageByte;
    frame[4] = *value;
    frame[7] = 0x42;
  } else {
    frame[1] = 0x03;
    frame[3] = *stageByte;
    frame[4] = *value;
    frame[6] = 0x42;
  }
  return frame;
}

// Any version gets a save frame, version 4 included.
Bytes saveFrame(std::int64_t version) {
  Bytes frame(reportSize(version), 0x00);
  frame[1] = version == 2 ? 0x59 : 0x09;
  return frame;
}

std::optional<Bytes> pollingRateFrame(std::int64_t version, std::int64_t hz) {
  // Only divisors of 1000 pass: 300 Hz is rejected here. Version 1 then narrows the choice to four
  // codes.
  if (version < 1 || version > 3 || hz <= 0 || 1000 % hz != 0) return std::nullopt;
  Bytes frame(reportSize(version), 0x00);
  if (version == 1) {
    std::uint8_t code = 0;
    switch (hz) {
      case 1000:
        code = 0x01;
        break;
      case 500:
        code = 0x02;
        break;
      case 250:
        code = 0x03;
        break;
      case 125:
        code = 0x04;
        break;
      default:
        return std::nullopt;
    }
    frame[1] = 0x04;
    frame[3] = code;
    return frame;
  }
  // Versions 2 and 3 store 1000 ÷ Hz, so 1000 gives 1 and 125 gives 8.
  const auto divisor = asByte(1000 / hz);  // rates below 4 Hz do not fit
  if (!divisor) return std::nullopt;
  frame[1] = version == 2 ? 0x54 : 0x04;
  frame[3] = *divisor;
  return frame;
}

}  // namespace clikora::steelseries
