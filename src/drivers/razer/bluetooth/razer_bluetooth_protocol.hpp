#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/razer/bluetooth/razer_bluetooth_types.hpp"
#include "platform/bluetooth.hpp"

// The Razer vendor protocol over Bluetooth LE GATT, as pure functions: request
// framing, reply reassembly, and the battery and stage-table formats.
//
// A request is an 8-byte header [request id, payload length, 0, 0, key0..key3],
// written on its own, then the payload in slices of at most 20 bytes, each a write
// with response. The reply comes as notifications, one frame each: a header frame
// [request id, length L, five bytes, status] (status 2: success; 3 or 5: failed)
// whose payload is inline after byte 8 or follows in data frames.
namespace clikora::razer_bluetooth {

using Bytes = std::vector<std::uint8_t>;
using CommandKey = std::array<std::uint8_t, 4>;

// GATT services and characteristics.
platform::bluetooth::GattUuid batteryServiceUuid();  // the standard Battery service, 180F
platform::bluetooth::GattUuid batteryLevelUuid();    // its Battery Level characteristic, 2A19
platform::bluetooth::GattUuid vendorServiceUuid();
platform::bluetooth::GattUuid vendorWriteUuid();   // requests are written here
platform::bluetooth::GattUuid vendorNotifyUuid();  // replies arrive here

inline constexpr CommandKey vendorBatteryKey = {0x05, 0x81, 0x00, 0x01};
inline constexpr CommandKey stageTableReadKey = {0x0B, 0x84, 0x01, 0x00};
inline constexpr CommandKey stageTableWriteKey = {0x0B, 0x04, 0x01, 0x00};

inline constexpr std::size_t requestHeaderSize = 8;
inline constexpr std::size_t writeSliceSize = 20;
inline constexpr std::size_t maxStages = 5;
inline constexpr std::size_t stageTableWriteSize = 38;
inline constexpr std::int64_t minStageDPI = 50;
inline constexpr std::int64_t maxStageDPI = 50000;
// Reply frames kept for one request; later ones are dropped. The longest reply
// (255 bytes) needs 14 frames of 20 bytes.
inline constexpr std::size_t maxKeptFrames = 64;
// The request id counter starts here, so the first request carries 0x31.
inline constexpr std::uint8_t initialRequestCounter = 0x30;

// The id after `previous`, wrapping from 0xFF to 0x00.
[[nodiscard]] constexpr std::uint8_t nextRequestID(std::uint8_t previous) {
  return static_cast<std::uint8_t>(previous + 1);
}

// The writes of one request: the header, then the payload slices. None when the
// payload does not fit the one-byte length field.
[[nodiscard]] std::optional<std::vector<Bytes>> requestWrites(
    std::uint8_t requestID, const CommandKey& key, std::span<const std::uint8_t> payload);

// Keeps one reply frame, unless `frames` already holds maxKeptFrames. Returns
// whether it was kept.
bool keepFrame(std::vector<Bytes>& frames, Bytes frame);

// The payload of the reply to `requestID` among the frames received, in arrival
// order; none when there is no successful, complete reply. The header frame is the
// first frame of 8 bytes or more that carries the id and a status of 2, 3 or 5;
// frames before it are ignored. Its inline bytes are the payload when they hold L
// bytes; otherwise the non-empty frames after it are, up to L bytes.
[[nodiscard]] std::optional<Bytes> replyPayload(std::uint8_t requestID,
                                                const std::vector<Bytes>& frames);

// A stage table from a stage-table read reply: [active stage id, count, entries of
// 7 bytes: id, X (little-endian), Y, two more bytes]. None when shorter than 9
// bytes, with a count of 0, without a whole stage, or with any stage's X outside
// 50 to 50000. At most 5 stages are read; a last entry cut short is filled up with
// zeros. The active stage is the one whose id is the first byte; failing that, the
// byte is taken as a 1-based position, and the index always names a stage read.
[[nodiscard]] std::optional<RazerBluetoothDPIStages> parseDPIStages(
    std::span<const std::uint8_t> payload);

// The 38-byte stage-table write that makes the first stage of value `dpi` active,
// keeping every stage: [target id, count, five entries, 0]. The entries read are
// sent back byte for byte; missing ones up to five repeat the last stage's value.
// None when no stage of the snapshot has that value.
[[nodiscard]] std::optional<Bytes> stageTableWrite(const RazerBluetoothDPIStages& snapshot,
                                                   std::int64_t dpi);

// The Battery Level characteristic's first byte when it is a percentage (0 to 100).
[[nodiscard]] std::optional<std::int64_t> standardBatteryPercent(
    std::span<const std::uint8_t> value);
// The vendor battery reply's first byte: a percentage up to 100, else a level out
// of 255 rounded to a percentage (101 is 40 %, 255 is 100 %).
[[nodiscard]] std::optional<std::int64_t> vendorBatteryPercent(
    std::span<const std::uint8_t> payload);

// A name reduced for matching: lower-cased, keeping only letters and digits of any
// script ("Razer Orochi V2 (BT)" -> "razerorochiv2bt").
[[nodiscard]] std::string normalized(std::string_view name);

}  // namespace clikora::razer_bluetooth
