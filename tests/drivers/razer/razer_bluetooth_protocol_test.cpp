/*
 * Checks the pure protocol helpers of the Razer Bluetooth transport with hand-built bytes: GATT
 * identifiers, the wrapping request id, how a request is split into an 8-byte header and 20-byte
 * payload slices, how reply frames are put back together, and how the DPI stage table is parsed
 * and rebuilt for a write. The helpers below build 7-byte stage entries, so expected payloads can
 * be assembled from parts and compared whole. Battery conversion, name normalization, the retry
 * back-off and the metric cache are tested as plain values, with no transport or clock involved.
 */
#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clikora::razer_bluetooth {
namespace {

using Entry = RazerBluetoothDPIStages::Entry;

// Joins byte blocks in order, so an expected payload can be written as a header plus its entries.
Bytes concat(std::vector<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Builds a stage entry holding value x twice, low byte first: entry(3, 3200) is {3, 0x80, 0x0C,
// 0x80, 0x0C, 0, 0}, since 3200 = 0x0C80. tail5 and tail6 fill the last two bytes, so tests can
// check that those bytes are carried through untouched.
Entry entry(std::uint8_t id, std::uint16_t x, std::uint8_t tail5 = 0, std::uint8_t tail6 = 0) {
  const auto low = static_cast<std::uint8_t>(x & 0xFF);
  const auto high = static_cast<std::uint8_t>(x >> 8);
  return {id, low, high, low, high, tail5, tail6};
}

Bytes bytesOf(const Entry& e) {
  return {e.begin(), e.end()};
}

TEST(RazerBluetoothProtocol, GattIdentifiers) {
  // 180F and 2A19 are the standard Bluetooth Battery service and Battery Level characteristic. The
  // three vendor UUIDs differ only in their first group.
  EXPECT_EQ(batteryServiceUuid().toString(), "180F");
  EXPECT_EQ(batteryLevelUuid().toString(), "2A19");
  EXPECT_EQ(vendorServiceUuid().toString(), "52401523-F97C-7F90-0E7F-6C6F4E36DB1C");
  EXPECT_EQ(vendorWriteUuid().toString(), "52401524-F97C-7F90-0E7F-6C6F4E36DB1C");
  EXPECT_EQ(vendorNotifyUuid().toString(), "52401525-F97C-7F90-0E7F-6C6F4E36DB1C");
}

TEST(RazerBluetoothProtocol, RequestIDsStartAt0x31AndWrap) {
  // initialRequestCounter is a counter, not an id: nextRequestID gives the id after it, so 0x31
  // comes first. 0xFF is followed by 0x00, not skipped.
  EXPECT_EQ(nextRequestID(initialRequestCounter), 0x31);
  EXPECT_EQ(nextRequestID(0xFE), 0xFF);
  EXPECT_EQ(nextRequestID(0xFF), 0x00);
}

TEST(RazerBluetoothProtocol, ReadRequestIsOneHeaderWrite) {
  // A read sends only the 8-byte header, with the id in byte 0 and a payload length of 0 in byte
  // 1.
  const auto writes = requestWrites(0x31, stageTableReadKey, {});
  ASSERT_TRUE(writes);
  EXPECT_EQ(*writes, (std::vector<Bytes>{{0x31, 0x00, 0x00, 0x00, 0x0B, 0x84, 0x01, 0x00}}));
}

TEST(RazerBluetoothProtocol, PayloadGoesOutInSlicesOfTwenty) {
  struct Case {
    std::size_t payload;
    std::vector<std::size_t> slices;
  };
  // Header byte 1 carries the payload length. The payload follows in 20-byte slices with a shorter
  // last one, so 255 bytes become twelve slices of 20 plus one of 15.
  for (const auto& c :
       std::vector<Case>{{1, {1}},
                         {20, {20}},
                         {21, {20, 1}},
                         {38, {20, 18}},
                         {255, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 15}}}) {
    Bytes payload(c.payload);
    // Numbering each byte lets the rejoined slices prove their order as well as their length.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    const auto writes = requestWrites(0x40, stageTableWriteKey, payload);
    ASSERT_TRUE(writes) << c.payload;
    EXPECT_EQ((*writes)[0], (Bytes{0x40, static_cast<std::uint8_t>(c.payload), 0x00, 0x00, 0x0B,
                                   0x04, 0x01, 0x00}));
    std::vector<std::size_t> sizes;
    Bytes rejoined;
    for (std::size_t i = 1; i < writes->size(); ++i) {
      sizes.push_back((*writes)[i].size());
      rejoined.insert(rejoined.end(), (*writes)[i].begin(), (*writes)[i].end());
    }
    EXPECT_EQ(sizes, c.slices) << c.payload;
    EXPECT_EQ(rejoined, payload) << c.payload;
  }
  // A length of 256 does not fit the one-byte length field, so no writes are built.
  EXPECT_FALSE(requestWrites(0x40, stageTableWriteKey, Bytes(256)));
}

TEST(RazerBluetoothProtocol, StageTableWriteMatchesTheDocumentedExample) {
  RazerBluetoothDPIStages snapshot;
  snapshot.activeIndex = 0;
  snapshot.values = {400, 800, 1600};
  snapshot.stageIDs = {1, 2, 3};
  snapshot.entries = {entry(1, 400, 0x11, 0x22), entry(2, 800, 0x33, 0x44), entry(3, 1600)};
  const auto payload = stageTableWrite(snapshot, 800);
  ASSERT_TRUE(payload);
  // The payload holds the target stage's id (2, the stage at 800) and the stage count 3. Five
  // 7-byte entries and a closing 0x00 follow, for 2 + 35 + 1 = 38 bytes. The read entries are
  // copied with their tail bytes. Entries 4 and 5 are filled in with the last stage's 1600
  // (0x0640), and the fifth ends in 0x03.
  const Bytes expected = concat({{0x02, 0x03},
                                 bytesOf(snapshot.entries[0]),
                                 bytesOf(snapshot.entries[1]),
                                 bytesOf(snapshot.entries[2]),
                                 {0x04, 0x40, 0x06, 0x40, 0x06, 0x00, 0x00},
                                 {0x05, 0x40, 0x06, 0x40, 0x06, 0x00, 0x03},
                                 {0x00}});
  EXPECT_EQ(*payload, expected);
  ASSERT_EQ(payload->size(), stageTableWriteSize);

  const auto writes = requestWrites(0x26, stageTableWriteKey, *payload);
  ASSERT_TRUE(writes);
  ASSERT_EQ(writes->size(), 3U);
  // Header byte 1, 0x26, is the 38-byte payload length, sent as slices of 20 and 18.
  EXPECT_EQ((*writes)[0], (Bytes{0x26, 0x26, 0x00, 0x00, 0x0B, 0x04, 0x01, 0x00}));
  EXPECT_EQ((*writes)[1].size(), 20U);
  EXPECT_EQ((*writes)[2].size(), 18U);
}

TEST(RazerBluetoothProtocol, StageTableWriteBuildsMissingEntries) {
  RazerBluetoothDPIStages one;
  one.values = {1200};
  one.stageIDs = {7};
  one.entries = {entry(7, 1200)};
  const auto payload = stageTableWrite(one, 1200);
  ASSERT_TRUE(payload);
  // With one stage read, the count byte is 1. The read entry keeps its id 7, while the built
  // entries 2 to 5 take their positions as ids and repeat the single stage's 1200.
  EXPECT_EQ(*payload, concat({{0x07, 0x01},
                              bytesOf(entry(7, 1200)),
                              bytesOf(entry(2, 1200)),
                              bytesOf(entry(3, 1200)),
                              bytesOf(entry(4, 1200)),
                              bytesOf(entry(5, 1200, 0, 3)),
                              {0x00}}));

  // The first stage of a repeated value is the target.
  RazerBluetoothDPIStages repeated;
  repeated.values = {800, 1600, 1600};
  repeated.stageIDs = {1, 2, 3};
  repeated.entries = {entry(1, 800), entry(2, 1600), entry(3, 1600)};
  EXPECT_EQ(stageTableWrite(repeated, 1600)->at(0), 0x02);

  // A value no stage holds, or an empty snapshot, yields no payload.
  EXPECT_FALSE(stageTableWrite(repeated, 1000));
  EXPECT_FALSE(stageTableWrite(RazerBluetoothDPIStages{}, 800));
}

// The frames arrive in this order, and payload is the expected result, or nullopt for none.
struct ReplyCase {
  const char* name;
  std::vector<Bytes> frames;
  std::optional<Bytes> payload;
};

TEST(RazerBluetoothProtocol, ReplyReassembly) {
  const std::uint8_t id = 0x31;
  // A header frame has at least 8 bytes: the request id, the length L, five bytes (zero in every
  // case here), then a status at index 7. Status 2 succeeds, 3 and 5 fail the reply, and any other
  // status means the frame is not a header. The bytes after the header are the payload if they
  // reach L. Otherwise the following non-empty frames are collected up to L bytes, and running out
  // short of L gives nothing.
  const std::vector<ReplyCase> cases = {
      {"no frames", {}, std::nullopt},
      {"inline payload", {{id, 3, 0, 0, 0, 0, 0, 2, 0xA, 0xB, 0xC}}, Bytes{0xA, 0xB, 0xC}},
      {"inline payload longer than L", {{id, 2, 0, 0, 0, 0, 0, 2, 0xA, 0xB, 0xC}}, Bytes{0xA, 0xB}},
      {"split into header and data frames",
       {{id, 3, 0, 0, 0, 0, 0, 2}, {0xA, 0xB}, {0xC}},
       Bytes{0xA, 0xB, 0xC}},
      {"header bytes ignored when data frames follow",
       {{id, 3, 0, 0, 0, 0, 0, 2, 0xEE}, {0xA, 0xB, 0xC}},
       Bytes{0xA, 0xB, 0xC}},
      {"whole inline payload wins over a trailing frame",
       {{id, 2, 0, 0, 0, 0, 0, 2, 0xA, 0xB}, {0xFF, 0xFF}},
       Bytes{0xA, 0xB}},
      {"collecting stops at L bytes",
       {{id, 3, 0, 0, 0, 0, 0, 2}, {0xA, 0xB}, {0xC, 0xD}, {0xE}},
       Bytes{0xA, 0xB, 0xC}},
      {"empty frames after the header are skipped",
       {{id, 2, 0, 0, 0, 0, 0, 2}, {}, {0xA}, {}, {0xB}},
       Bytes{0xA, 0xB}},
      {"frames of another request before the header are skipped",
       {{0x30, 1, 0, 0, 0, 0, 0, 2, 0x99}, {0x77}, {id, 1, 0, 0, 0, 0, 0, 2}, {0xA}},
       Bytes{0xA}},
      {"short frame with the id is no header", {{id, 1, 0, 0, 0, 0, 2}, {0xA}}, std::nullopt},
      {"unknown status is no header",
       {{id, 1, 0, 0, 0, 0, 0, 4, 0xA}, {id, 1, 0, 0, 0, 0, 0, 2, 0xB}},
       Bytes{0xB}},
      {"status 3 fails", {{id, 1, 0, 0, 0, 0, 0, 3, 0xA}}, std::nullopt},
      {"status 5 fails", {{id, 1, 0, 0, 0, 0, 0, 5}, {0xA}}, std::nullopt},
      {"zero length is an empty payload", {{id, 0, 0, 0, 0, 0, 0, 2}}, Bytes{}},
      {"fewer bytes than L", {{id, 4, 0, 0, 0, 0, 0, 2}, {0xA, 0xB}}, std::nullopt},
      {"inline bytes short of L", {{id, 4, 0, 0, 0, 0, 0, 2, 0xA}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(replyPayload(id, c.frames), c.payload) << c.name;
}

TEST(RazerBluetoothProtocol, KeptFramesAreCapped) {
  std::vector<Bytes> frames;
  // keepFrame appends until maxKeptFrames frames are held. After that it refuses and leaves the
  // kept frames unchanged, so the last one is still a 0x01 frame.
  for (std::size_t i = 0; i < maxKeptFrames; ++i) EXPECT_TRUE(keepFrame(frames, {0x01}));
  EXPECT_FALSE(keepFrame(frames, {0x02}));
  EXPECT_EQ(frames.size(), maxKeptFrames);
  EXPECT_EQ(frames.back(), Bytes{0x01});
}

// A stage-table reply: the active-stage byte, the declared count, then the entries back to back.
Bytes stagePayload(std::uint8_t active, std::uint8_t count, std::vector<Entry> entries) {
  Bytes payload{active, count};
  for (const auto& e : entries) payload.insert(payload.end(), e.begin(), e.end());
  return payload;
}

TEST(RazerBluetoothProtocol, StageTableParse) {
  const auto three =
      stagePayload(2, 3, {entry(1, 800), entry(2, 1600, 9, 8), entry(3, 3200, 0x55, 0x66)});
  const auto stages = parseDPIStages(three);
  ASSERT_TRUE(stages);
  EXPECT_EQ(stages->values, (std::vector<std::int64_t>{800, 1600, 3200}));
  EXPECT_EQ(stages->stageIDs, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(stages->entries[1], entry(2, 1600, 9, 8));
  // The active byte 2 gives index 1, whether it is read as stage id 2 or as the second position.
  EXPECT_EQ(stages->activeIndex, 1U);

  struct Case {
    const char* name;
    Bytes payload;
    std::optional<std::size_t> stageCount;
  };
  const Bytes seven = stagePayload(1, 7,
                                   {entry(1, 100), entry(2, 200), entry(3, 300), entry(4, 400),
                                    entry(5, 500), entry(6, 600), entry(7, 700)});
  // A table needs its 2 leading bytes plus one full entry, 9 bytes in all. A later entry counts
  // once 5 of its bytes have arrived. So 14 bytes (2 + 7 + 5) read two entries, 20 bytes (2 + 14 +
  // 4) still two, and 21 bytes (2 + 14 + 5) three. A count of 7 is cut to five. A count of 0, or
  // any value below 50 or above 50000, rejects the whole table.
  const std::vector<Case> cases = {
      {"shorter than 9 bytes", Bytes(three.begin(), three.begin() + 8), std::nullopt},
      {"count 0", stagePayload(1, 0, {entry(1, 800), entry(2, 800)}), std::nullopt},
      {"count 7 reads five", seven, 5},
      {"14 bytes read two", Bytes(three.begin(), three.begin() + 14), 2},
      {"20 bytes read two", Bytes(three.begin(), three.begin() + 20), 2},
      {"21 bytes read three", Bytes(three.begin(), three.begin() + 21), 3},
      {"49 rejects the table", stagePayload(1, 2, {entry(1, 800), entry(2, 49)}), std::nullopt},
      {"50001 rejects the table", stagePayload(1, 2, {entry(1, 50001), entry(2, 800)}),
       std::nullopt},
      {"50 and 50000 are accepted", stagePayload(1, 2, {entry(1, 50), entry(2, 50000)}), 2},
  };
  for (const auto& c : cases) {
    const auto parsed = parseDPIStages(c.payload);
    EXPECT_EQ(parsed ? std::optional(parsed->values.size()) : std::nullopt, c.stageCount) << c.name;
  }
  // A last entry cut short is filled up with zeros.
  const auto cut = parseDPIStages(Bytes(three.begin(), three.begin() + 21));
  ASSERT_TRUE(cut);
  // Entry 3 keeps its id and its value 3200 (0x0C80); only its two missing tail bytes, 0x55 and
  // 0x66, become zeros.
  EXPECT_EQ(cut->entries[2], (Entry{3, 0x80, 0x0C, 0x80, 0x0C, 0, 0}));
}

TEST(RazerBluetoothProtocol, ActiveStage) {
  struct Case {
    std::uint8_t active;
    std::uint8_t declaredCount;
    std::size_t entries;
    std::size_t index;
  };
  const std::vector<Entry> ids = {entry(10, 800), entry(11, 1600), entry(12, 3200)};
  // The active byte is first matched to a stage id, then taken as a 1-based position, and clamped
  // into the stages actually read. So 0 gives the first stage, and 9, or a position past the
  // entries that arrived, gives the last.
  for (const auto& c : std::vector<Case>{
           {11, 3, 3, 1},  // by id
           {0, 3, 3, 0},   // not an id, not a position: clamped
           {2, 3, 3, 1},   // a 1-based position
           {9, 3, 3, 2},   // beyond the count: the last stage
           // The declared count promises more stages than arrived: the index still
           // names one that was read.
           {5, 5, 2, 1},
           {4, 4, 3, 2},
       }) {
    auto payload = stagePayload(
        c.active, c.declaredCount,
        std::vector<Entry>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(c.entries)));
    const auto stages = parseDPIStages(payload);
    ASSERT_TRUE(stages) << int{c.active};
    EXPECT_EQ(stages->activeIndex, c.index) << int{c.active};
    EXPECT_LT(stages->activeIndex, stages->values.size());
  }
}

TEST(RazerBluetoothProtocol, BatteryLevels) {
  struct Case {
    Bytes value;
    std::optional<std::int64_t> standard;
    std::optional<std::int64_t> vendor;
  };
  // The standard level is a percent only up to 100 and is absent above that. The vendor value
  // equals it up to 100 and maps 101, 128 and 255 to 40, 50 and 100. Only the first byte counts,
  // so {55, 0xFF} reads 55.
  for (const auto& c : std::vector<Case>{{{}, std::nullopt, std::nullopt},
                                         {{0}, 0, 0},
                                         {{55, 0xFF}, 55, 55},
                                         {{100}, 100, 100},
                                         {{101}, std::nullopt, 40},
                                         {{128}, std::nullopt, 50},
                                         {{255}, std::nullopt, 100}}) {
    // -1 marks the empty value in failure messages.
    const int first = c.value.empty() ? -1 : c.value[0];
    EXPECT_EQ(standardBatteryPercent(c.value), c.standard) << first;
    EXPECT_EQ(vendorBatteryPercent(c.value), c.vendor) << first;
  }
}

TEST(RazerBluetoothProtocol, NormalizedNames) {
  struct Case {
    std::string name;
    std::string normalized;
  };
  // Normalization lowercases each character and drops spaces, punctuation and bytes that are not
  // valid UTF-8. It keeps letters, digits and combining marks in any script. The final Σ becomes
  // σ, not ς, and a name with nothing left becomes the empty string.
  for (const auto& c : std::vector<Case>{
           {"Mouse Pro (BT)", "mouseprobt"},
           {"Razer Orochi V2", "razerorochiv2"},
           {"  --  ", ""},
           {"", ""},
           {"ÄÖÜ-Maus", "äöümaus"},
           {"Ｒａｚｅｒ　Ｘ", "ｒａｚｅｒｘ"},  // full-width letters, ideographic space
           {"ΣΟΦΟΣ 2", "σοφοσ2"},
           {"マウス・プロ", "マウスプロ"},    // the middle dot is punctuation
           {"माउस प्रो", "माउसप्रो"},           // vowel signs stay with their letters
           {"e\u0301clair", "e\u0301clair"},  // a combining mark stays with its letter
           {"Mouse\xFF 1", "mouse1"},         // a byte that is not UTF-8 is dropped
       }) {
    EXPECT_EQ(normalized(c.name), c.normalized) << c.name;
  }
}

TEST(RazerBluetoothRetryState, BacksOffTwoToSixtySeconds) {
  using std::chrono::seconds;
  // Each failure doubles the wait from 2 s up to a cap of 60 s. An attempt exactly at the retry
  // time is allowed, and one 1 ms earlier is not. After eight failures the count equals
  // maxFailureCount, and recordSuccess restores the default state.
  RazerBluetoothRetryState retry;
  Uptime now{};
  EXPECT_TRUE(retry.allowsAttempt(now));
  for (const int wait : {2, 4, 8, 16, 32, 60, 60, 60}) {
    retry.recordFailure(now);
    EXPECT_FALSE(retry.allowsAttempt(now + seconds(wait) - std::chrono::milliseconds(1))) << wait;
    EXPECT_TRUE(retry.allowsAttempt(now + seconds(wait))) << wait;
    now += seconds(wait);
  }
  EXPECT_EQ(retry.failureCount, RazerBluetoothRetryState::maxFailureCount);
  retry.recordSuccess();
  EXPECT_EQ(retry, RazerBluetoothRetryState{});
}

TEST(RazerBluetoothMetricCache, MetricsAbsentUntilSomethingIsKnown) {
  // metrics() is absent only while nothing is known. A battery of 0, or a single DPI option, is
  // enough to produce metrics, with the other fields left empty.
  RazerBluetoothMetricCache cache;
  EXPECT_FALSE(cache.metrics());
  cache.batteryPercent = 0;
  EXPECT_EQ(cache.metrics(), (RazerBluetoothMetrics{0, std::nullopt, {}}));
  cache = {};
  cache.dpiOptions = {800};
  EXPECT_EQ(cache.metrics(), (RazerBluetoothMetrics{std::nullopt, std::nullopt, {800}}));
}

}  // namespace
}  // namespace clikora::razer_bluetooth
