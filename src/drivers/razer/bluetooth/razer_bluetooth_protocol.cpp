/*
 * Encodes and decodes the mouse's GATT traffic: the standard battery UUIDs and the vendor service
 * UUIDs, requests split into a header write plus payload slices, replies rebuilt from notification
 * frames, and the DPI stage table parsed and rewritten to select a stage. It also reads battery
 * bytes in two formats and folds device names into cache keys. The header's byte 0 holds the
 * request ID and byte 7 holds the reply status, and `replyPayload` uses both to pick the matching
 * reply among the kept frames.
 */
#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>

namespace clikora::razer_bluetooth {

namespace {

using platform::bluetooth::GattUuid;

GattUuid gattUuid(std::string_view text) {
  // Text that does not parse yields a default GattUuid instead of an error.
  return GattUuid::parse(text).value_or(GattUuid{});
}

constexpr std::uint8_t statusSuccess = 2;
constexpr bool isReplyStatus(std::uint8_t status) {
  // Frames with any of these status bytes count as reply headers; only `statusSuccess` leads to a
  // payload, and the others end in nullopt.
  return status == 2 || status == 3 || status == 5;
}

// Counts letters of every case and every number category as kept characters; all punctuation,
// symbols and spaces are dropped.
bool isLetterOrNumber(utf8proc_int32_t codePoint) {
  switch (utf8proc_category(codePoint)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

void append(std::string& text, utf8proc_int32_t codePoint) {
  utf8proc_uint8_t buffer[4];
  // The return value is the number of bytes written (1 to 4), so only that part of the buffer is
  // appended.
  const utf8proc_ssize_t length = utf8proc_encode_char(codePoint, buffer);
  text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace

GattUuid batteryServiceUuid() {
  return GattUuid::fromShort(0x180F);
}
GattUuid batteryLevelUuid() {
  return GattUuid::fromShort(0x2A19);
}
GattUuid vendorServiceUuid() {
  return gattUuid("52401523-F97C-7F90-0E7F-6C6F4E36DB1C");
}
GattUuid vendorWriteUuid() {
  return gattUuid("52401524-F97C-7F90-0E7F-6C6F4E36DB1C");
}
GattUuid vendorNotifyUuid() {
  return gattUuid("52401525-F97C-7F90-0E7F-6C6F4E36DB1C");
}

std::optional<std::vector<Bytes>> requestWrites(std::uint8_t requestID, const CommandKey& key,
                                                std::span<const std::uint8_t> payload) {
  // The payload length has to fit in the header's one length byte.
  if (payload.size() > 0xFF) return std::nullopt;
  std::vector<Bytes> writes;
  // Header layout: request ID, payload length, two zero bytes, then the 4-byte command key. The
  // payload follows in `writeSliceSize` chunks; an empty payload sends the header alone.
  writes.push_back({requestID, static_cast<std::uint8_t>(payload.size()), 0x00, 0x00, key[0],
                    key[1], key[2], key[3]});
  for (std::size_t offset = 0; offset < payload.size(); offset += writeSliceSize) {
    const auto slice = payload.subspan(offset, std::min(writeSliceSize, payload.size() - offset));
    writes.emplace_back(slice.begin(), slice.end());
  }
  return writes;
}

bool keepFrame(std::vector<Bytes>& frames, Bytes frame) {
  // Once `maxKeptFrames` frames are held, further frames are dropped and false is returned.
  if (frames.size() >= maxKeptFrames) return false;
  frames.push_back(std::move(frame));
  return true;
}

std::optional<Bytes> replyPayload(std::uint8_t requestID, const std::vector<Bytes>& frames) {
  const auto header = std::find_if(frames.begin(), frames.end(), [&](const Bytes& frame) {
    // The first frame with this request ID and a reply status in byte 7 is the header; earlier
    // frames are skipped.
    return frame.size() >= requestHeaderSize && frame[0] == requestID && isReplyStatus(frame[7]);
  });
  if (header == frames.end() || (*header)[7] != statusSuccess) return std::nullopt;
  const std::size_t length = (*header)[1];
  if (length == 0) return Bytes{};
  // A header that already carries the whole payload needs nothing that follows.
  if (header->size() - requestHeaderSize >= length)
    return Bytes(header->begin() + requestHeaderSize,
                 header->begin() + static_cast<std::ptrdiff_t>(requestHeaderSize + length));
  Bytes payload;
  // Each later frame contributes up to the bytes still missing. Example: length 10 and two 6-byte
  // frames give 6 bytes, then 4.
  for (auto frame = std::next(header); frame != frames.end() && payload.size() < length; ++frame) {
    const std::size_t wanted = std::min(frame->size(), length - payload.size());
    payload.insert(payload.end(), frame->begin(),
                   frame->begin() + static_cast<std::ptrdiff_t>(wanted));
  }
  if (payload.size() < length) return std::nullopt;
  return payload;
}

std::optional<RazerBluetoothDPIStages> parseDPIStages(std::span<const std::uint8_t> payload) {
  // Layout: byte 0 is the active stage, byte 1 the stage count, and entries of `entrySize` bytes
  // start at offset 2, each with the stage ID first and the DPI as little-endian bytes at offsets
  // +1 and +2.
  if (payload.size() < 9) return std::nullopt;
  const std::size_t count = std::min<std::size_t>(payload[1], maxStages);
  if (count == 0) return std::nullopt;
  RazerBluetoothDPIStages stages;
  for (std::size_t index = 0; index < count; ++index) {
    const std::size_t offset = 2 + RazerBluetoothDPIStages::entrySize * index;
    // An entry needs at least 5 bytes present; the loop stops at the first one that is shorter.
    if (offset + 4 >= payload.size()) break;
    const std::int64_t x = payload[offset + 1] | payload[offset + 2] << 8;
    // A single out-of-range value rejects the whole table.
    if (x < minStageDPI || x > maxStageDPI) return std::nullopt;
    RazerBluetoothDPIStages::Entry entry{};
    // `Entry{}` starts zeroed, so a tail cut short by the payload's end stays zero-filled.
    const std::size_t available = std::min(entry.size(), payload.size() - offset);
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset), available, entry.begin());
    stages.stageIDs.push_back(payload[offset]);
    stages.values.push_back(x);
    stages.entries.push_back(entry);
  }
  if (stages.values.empty()) return std::nullopt;
  // The index always names a stage that was read, even when the declared count
  // is larger than what arrived.
  const std::size_t recorded = stages.values.size();
  // The active stage is found first by stage ID, then as a 1-based index, and finally as a clamped
  // 0-based index. Example: IDs {10, 20} with active 2 gives index 1; active 7 also gives 1.
  const std::uint8_t active = payload[0];
  const auto byID = std::find(stages.stageIDs.begin(), stages.stageIDs.end(), active);
  if (byID != stages.stageIDs.end()) {
    stages.activeIndex = static_cast<std::size_t>(byID - stages.stageIDs.begin());
  } else if (active >= 1 && active <= count) {
    stages.activeIndex = std::min<std::size_t>(active - 1U, recorded - 1);
  } else {
    stages.activeIndex = std::min<std::size_t>(active, recorded - 1);
  }
  return stages;
}

std::optional<Bytes> stageTableWrite(const RazerBluetoothDPIStages& snapshot, std::int64_t dpi) {
  const auto found = std::find(snapshot.values.begin(), snapshot.values.end(), dpi);
  if (found == snapshot.values.end()) return std::nullopt;
  const auto target = static_cast<std::size_t>(found - snapshot.values.begin());
  if (target >= snapshot.stageIDs.size()) return std::nullopt;

  // Byte 0 names the chosen stage by its ID, and byte 1 counts the recorded values, not
  // `maxStages`.
  Bytes payload{snapshot.stageIDs[target], static_cast<std::uint8_t>(snapshot.values.size())};
  std::size_t entries = 0;
  for (const auto& entry : snapshot.entries) {
    if (entries == maxStages) break;
    payload.insert(payload.end(), entry.begin(), entry.end());
    ++entries;
  }
  // The table is padded to `maxStages` entries. Padding uses the snapshot's IDs where present,
  // otherwise position + 1, and repeats the last recorded value.
  for (std::size_t position = entries; position < maxStages; ++position) {
    const std::uint8_t id = position < snapshot.stageIDs.size()
                                ? snapshot.stageIDs[position]
                                : static_cast<std::uint8_t>(position + 1);
    const auto value =
        static_cast<std::uint16_t>(snapshot.values[std::min(position, snapshot.values.size() - 1)]);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    payload.insert(payload.end(), {id, low, high, low, high, 0x00,
                                   static_cast<std::uint8_t>(position == 4 ? 0x03 : 0x00)});
  }
  payload.push_back(0x00);
  return payload;
}

std::optional<std::int64_t> standardBatteryPercent(std::span<const std::uint8_t> value) {
  // Only 0 to 100 is accepted from the standard battery level.
  if (value.empty() || value[0] > 100) return std::nullopt;
  return value[0];
}

std::optional<std::int64_t> vendorBatteryPercent(std::span<const std::uint8_t> payload) {
  if (payload.empty()) return std::nullopt;
  if (payload[0] <= 100) return payload[0];
  // Values above 100 are scaled from a 0 to 255 range. Example: 200 × 100 / 255 = 78.4, rounded to
  // 78.
  return std::lround(payload[0] * 100.0 / 255.0);
}

// Keeps only letters and digits, in lowercase. Example: "Razer Mouse 2!" becomes "razermouse2";
// invalid UTF-8 bytes are skipped one at a time.
std::string normalized(std::string_view name) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  const auto size = static_cast<utf8proc_ssize_t>(name.size());
  std::string result;
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t breakState = 0;
  bool keepCluster = false;
  for (utf8proc_ssize_t offset = 0; offset < size;) {
    utf8proc_int32_t codePoint = -1;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes + offset, size - offset, &codePoint);
    if (length <= 0) {  // not UTF-8: the byte is dropped
      ++offset;
      continue;
    }
    offset += length;
    // A character is kept or dropped whole, marks included, by its first code point.
    if (previous < 0 || utf8proc_grapheme_break_stateful(previous, codePoint, &breakState))
      keepCluster = isLetterOrNumber(codePoint);
    previous = codePoint;
    if (keepCluster) append(result, utf8proc_tolower(codePoint));
  }
  return result;
}

}  // namespace clikora::razer_bluetooth
