#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace clikora::steelseries {

// The frames of the SteelSeries vendor protocol in its four versions. Every frame
// is an output report of the version's size (32 bytes on version 1, else 64),
// byte 0 included, with every byte not named here 0x00.
using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] std::size_t reportSize(std::int64_t version);
// The command that asks whether the interface answers (0x90 on version 2, else 0x10).
[[nodiscard]] std::uint8_t probeCommand(std::int64_t version);
// The command that asks for the settings report (0x92 on version 2, else 0x16).
[[nodiscard]] std::uint8_t settingsCommand(std::int64_t version);

// The mouse's settings: its active DPI stage counted from 0, and on version 2 the
// DPI of that stage.
struct Settings {
  std::int64_t activeStage = 0;
  std::optional<std::int64_t> dpi;
  bool operator==(const Settings&) const = default;
};
// Decodes a settings reply of at least 32 bytes; none for a shorter one. A version 2
// stage byte reads back as (byte + 1) × `dpiStep`, the inverse of dpiFrame's
// encoding, or × 100 when the mouse has no step; a step that is not positive has no
// decoding and leaves the DPI unknown.
[[nodiscard]] std::optional<Settings> decodeSettings(std::int64_t version,
                                                     std::span<const std::uint8_t> reply,
                                                     std::optional<std::int64_t> dpiStep);

// Whether dpiFrame can encode a DPI for this version and step: a positive step,
// or version 1's position among the options when there is no step.
[[nodiscard]] bool hasDPIEncoding(std::int64_t version, std::optional<std::int64_t> dpiStep);

// The frame that sets `dpi` in `stage` (counted from 0), or none when the version
// has no such frame or the DPI cannot be encoded in one byte. The value is the DPI
// divided by `dpiStep`, minus 1; on version 1 without a step it is the number of
// `options` minus the DPI's index among them.
[[nodiscard]] std::optional<Bytes> dpiFrame(std::int64_t version, std::int64_t dpi,
                                            std::int64_t stage, std::optional<std::int64_t> dpiStep,
                                            const std::vector<std::int64_t>& options);
// The frame that makes the mouse keep its settings.
[[nodiscard]] Bytes saveFrame(std::int64_t version);
// The frame that sets the polling rate, or none when the rate cannot be encoded.
[[nodiscard]] std::optional<Bytes> pollingRateFrame(std::int64_t version, std::int64_t hz);

}  // namespace clikora::steelseries
