/*
 * Tests the HID++ lighting code at two levels: the codec functions that name zones, build and
 * decode 11-byte effect records and compute the onboard CRC, and the driver interface run against
 * a simulated wired mouse. The fixture's requestsTo filters sent reports by feature index, so a
 * test can check the order of lighting queries and writes (index 2) or onboard-memory transfers
 * (index 3). The driver tests cover zone discovery and its caching, capability flags, read-back,
 * and direct writes with a fallback layout. They also cover the path that stores a refused write
 * in the active onboard profile sector with a renewed CRC.
 */
#include "drivers/logitech/hidpp_lighting.hpp"

#include <chrono>
#include <string>

#include "logitech_test_support.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using Effect = MouseLightingEffect;

// The colour that colourless writes must replace and cycle decodes must keep from the fallback.
constexpr MouseLightingColor kBlue{0, 0, 255};

// Prefixes an effect record with the zone byte, which is the payload layout of a zone read or
// write; a record whose zone byte differs from the zone asked for is not taken (see
// ReadsZoneEffectsBack).
Bytes zoneRecord(std::uint8_t zone, Bytes effectRecord) {
  effectRecord.insert(effectRecord.begin(), zone);
  return effectRecord;
}

// Metadata offering all four effects in slots 0 to 3, with both flags true, so the decode tests
// never see a record refused for an unoffered effect.
hidpp::LightingZoneMetadata allEffects(std::int64_t id = 0) {
  return {id,
          "Primary",
          {Effect::off, Effect::solid, Effect::cycle, Effect::breathing},
          {{Effect::off, 0}, {Effect::solid, 1}, {Effect::cycle, 2}, {Effect::breathing, 3}},
          true,
          true};
}

// A zone value carrying the full effect list, so a test varies only the effect, colour, intensity
// and duration.
MouseLightingZone zone(std::int64_t id, Effect effect, MouseLightingColor color,
                       std::int64_t intensity, std::int64_t durationMs) {
  const auto metadata = allEffects(id);
  return {id, "Primary", metadata.supportedEffects, true, effect, color, intensity, durationMs};
}

// A single-zone device gets a generic name; otherwise the first argument picks a location name,
// and locations without one get a numbered name.
TEST(HidppLightingCodec, NamesZonesByLocation) {
  EXPECT_EQ(hidpp::lightingZoneName(2, 0, 1), "Lighting");
  EXPECT_EQ(hidpp::lightingZoneName(1, 0, 3), "Primary");
  EXPECT_EQ(hidpp::lightingZoneName(2, 1, 3), "Logo");
  EXPECT_EQ(hidpp::lightingZoneName(5, 1, 3), "Combined");
  EXPECT_EQ(hidpp::lightingZoneName(9, 2, 3), "Zone 4");
  EXPECT_EQ(hidpp::lightingZoneName(0, 2, 3), "Zone 3");
}

// Byte 0 is the effect code and bytes 1 to 3 the colour; breathing puts its period in bytes 4 and
// 5 and its intensity in byte 7, while cycle puts its period in bytes 6 and 7, big-endian. Cycle's
// 500 ms rises to 0x03E8 = 1000 and breathing's 25000 falls to 0x4E20 = 20000. Solid without
// colour support is sent as white, and off is all zeros.
TEST(HidppLightingCodec, BuildsEffectRecordsWithClampedValues) {
  EXPECT_EQ(hidpp::effectRecord(zone(0, Effect::cycle, kBlue, 100, 500), true).record,
            (Bytes{0x03, 0, 0, 0, 0, 0, 0x03, 0xE8, 0, 0, 0}));
  const auto breathing =
      hidpp::effectRecord(zone(0, Effect::breathing, {255, 0, 0}, 40, 25000), true);
  EXPECT_EQ(breathing.record, (Bytes{0x0A, 0xFF, 0, 0, 0x4E, 0x20, 0, 0x28, 0, 0, 0}));
  EXPECT_EQ(breathing.periodMs, 20000);
  EXPECT_EQ(hidpp::effectRecord(zone(0, Effect::solid, kBlue, 0, 0), false).record,
            (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(hidpp::effectRecord(zone(0, Effect::off, kBlue, 50, 3000), true).record, Bytes(11, 0));
}

// lightingZone fills whatever a record leaves open from the fallback: a cycle record keeps the
// fallback's colour, and a zero breathing period keeps its duration. A record for an effect the
// metadata does not offer, or with a code that maps to no effect (2 here), returns the fallback
// unchanged.
TEST(HidppLightingCodec, DecodesZoneRecordsOverAFallback) {
  const auto metadata = allEffects();
  const auto fallback = zone(0, Effect::solid, kBlue, 100, 3000);
  const auto cycle = hidpp::lightingZone(zoneRecord(0, {0x03, 1, 2, 3, 0, 0, 0x07, 0xD0, 0, 0, 0}),
                                         metadata, fallback);
  EXPECT_EQ(cycle.effect, Effect::cycle);
  EXPECT_EQ(cycle.durationMs, 2000);
  EXPECT_EQ(cycle.intensityPercent, 100) << "intensity byte 0 is full brightness";
  EXPECT_EQ(cycle.color, kBlue) << "cycle keeps the fallback's colour";
  const auto breathing =
      hidpp::lightingZone(zoneRecord(0, {0x0A, 9, 8, 7, 0, 0, 0, 30, 0, 0, 0}), metadata, fallback);
  EXPECT_EQ(breathing.durationMs, 3000) << "period 0 keeps the fallback's";
  EXPECT_EQ(breathing.intensityPercent, 30);
  EXPECT_EQ(breathing.color, (MouseLightingColor{9, 8, 7}));
  auto solidOnly = metadata;
  solidOnly.supportedEffects = {Effect::solid};
  EXPECT_EQ(
      hidpp::lightingZone(zoneRecord(0, {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), solidOnly, fallback),
      fallback);
  EXPECT_EQ(
      hidpp::lightingZone(zoneRecord(0, {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), metadata, fallback),
      fallback);
}

// withCRC overwrites the sector's last two bytes with the CRC of the bytes before them, high byte
// first; the nine digits give the standard check value.
TEST(HidppLightingCodec, OnboardCRCIsCcittFalse) {
  const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(hidpp::onboardCRC(digits), 0x29B1);
  Bytes sector = digits;
  sector.insert(sector.end(), {0x00, 0x00});
  EXPECT_EQ(withCRC(sector), (Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x29, 0xB1}));
}

// Fixture on a wired simulated mouse; requestsTo drains everything sent so far, so each call sees
// only the requests made since the previous drain.
class HidppLightingTest : public WiredLogitechTest {
 protected:
  // Requests to one feature index, in order.
  std::vector<Bytes> requestsTo(std::uint8_t featureIndex) {
    std::vector<Bytes> requests;
    for (auto& bytes : takeSent(device))
      if (bytes[2] == featureIndex) requests.push_back(bytes);
    return requests;
  }
};

// Locations 1 and 2 offer effect codes 0, 1, 3 and 10 in different slot orders. Location 9 offers
// only code 2, which maps to no effect, so discovery drops that zone. Every record starts zeroed.
SimHidppMouseSpec lightingMouse(std::string name = "G502 HERO") {
  SimHidppMouseSpec spec;
  spec.name = std::move(name);
  spec.features = {0x0005, 0x8070, 0x8100};
  spec.lightingZones = {SimLightingZone{1, {0, 1, 3, 10}, Bytes(12, 0)},
                        SimLightingZone{2, {1, 2, 10, 1}, Bytes(12, 0)},
                        SimLightingZone{9, {2, 2}, Bytes(12, 0)}};
  return spec;
}

// The Logo zone holds code 1 in slots 0 and 3, so effectIndexes keeps 3. The second call is
// answered from the cache and sends nothing.
TEST_F(HidppLightingTest, DiscoversZonesOnceAndDropsZonesWithoutKnownEffects) {
  auto interface = wired(lightingMouse());
  const auto zones = interface->lightingMetadata(0xFF);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].name, "Primary");
  EXPECT_EQ(zones[0].supportedEffects,
            (std::vector<Effect>{Effect::off, Effect::solid, Effect::cycle, Effect::breathing}));
  EXPECT_EQ(zones[1].name, "Logo");
  EXPECT_EQ(zones[1].supportedEffects, (std::vector<Effect>{Effect::solid, Effect::breathing}));
  EXPECT_EQ(zones[1].effectIndexes.at(Effect::solid), 3) << "the later slot wins";
  EXPECT_TRUE(zones[0].supportsColor);
  EXPECT_TRUE(zones[0].canRead);
  takeSent(device);
  EXPECT_EQ(interface->lightingMetadata(0xFF), zones);
  EXPECT_TRUE(takeSent(device).empty());
}

// A dropped reply abandons discovery without caching a partial result, so the next read runs
// discovery again and finds both zones.
TEST_F(HidppLightingTest, DiscoveryStopsAtTheFirstTimeOutAndKeepsNothing) {
  auto interface = wired(lightingMouse(), kShortReplyTimeout);
  bus->addFault({SimReplyFault::drop, std::nullopt, 0x8070, 1, 1});  // zone 0's information
  EXPECT_TRUE(interface->lightingMetadata(0xFF).empty());
  const auto requests = requestsTo(2);
  // Function numbers sit in the high nibble of byte 3; functions 1 and 2 are the zone and slot
  // queries.
  const auto zoneQueries = std::count_if(requests.begin(), requests.end(), [](const Bytes& bytes) {
    return (bytes[3] >> 4) == 1 || (bytes[3] >> 4) == 2;
  });
  EXPECT_EQ(zoneQueries, 1) << "one time-out, then nothing more is asked";

  const auto zones = interface->lightingZones(0xFF);
  ASSERT_TRUE(zones) << "the mouse answers again: its zones come on the next read";
  EXPECT_EQ(zones->size(), 2u);
}

// Reported counts of 40 zones and 50 effects are capped at 16 zone queries and 32 slot queries per
// zone; only the three simulated zones answer, giving 96 slot queries.
TEST_F(HidppLightingTest, BoundsZoneAndEffectCounts) {
  auto spec = lightingMouse();
  spec.reportedZoneCount = 40;
  spec.reportedEffectCount = 50;
  auto interface = wired(spec);
  interface->lightingMetadata(0xFF);
  int zoneQueries = 0;
  int slotQueries = 0;
  for (const auto& bytes : requestsTo(2)) {
    if (bytes[3] >> 4 == 1) ++zoneQueries;
    if (bytes[3] >> 4 == 2) ++slotQueries;
  }
  EXPECT_EQ(zoneQueries, 16);
  EXPECT_EQ(slotQueries, 3 * 32) << "slots of the three zones that answer";
}

// In these cases bit 0x0002 removes read-back and bit 0x0008 removes colour support.
TEST_F(HidppLightingTest, CapabilitiesDecideColourAndReadBack) {
  for (const auto& [capabilities, color, read] : std::vector<std::tuple<std::uint16_t, bool, bool>>{
           {0x0001, true, true}, {0x0003, true, false}, {0x0009, false, true}}) {
    auto spec = lightingMouse();
    spec.lightingCapabilities = capabilities;
    const auto zones = wired(spec)->lightingMetadata(0xFF);
    ASSERT_FALSE(zones.empty());
    EXPECT_EQ(zones[0].supportsColor, color) << capabilities;
    EXPECT_EQ(zones[0].canRead, read) << capabilities;
  }
}

// Zone 0's record decodes as breathing with period 0x0BB8 = 3000 ms and intensity 50. The record
// given for the second zone names zone 7, so that zone keeps the default, solid white. A spec
// without lighting yields nullopt rather than an empty list.
TEST_F(HidppLightingTest, ReadsZoneEffectsBack) {
  auto spec = lightingMouse();
  spec.lightingZones[0].record =
      zoneRecord(0, {0x0A, 0x10, 0x20, 0x30, 0x0B, 0xB8, 0, 50, 0, 0, 0});
  spec.lightingZones[1].record = zoneRecord(7, {0x01, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0});
  auto interface = wired(spec);
  const auto zones = interface->lightingZones(0xFF);
  ASSERT_TRUE(zones);
  ASSERT_EQ(zones->size(), 2u);
  EXPECT_EQ((*zones)[0].effect, Effect::breathing);
  EXPECT_EQ((*zones)[0].color, (MouseLightingColor{0x10, 0x20, 0x30}));
  EXPECT_EQ((*zones)[0].durationMs, 3000);
  EXPECT_EQ((*zones)[0].intensityPercent, 50);
  EXPECT_EQ((*zones)[1].effect, Effect::solid) << "a record for another zone is not taken";
  EXPECT_EQ((*zones)[1].color, (MouseLightingColor{255, 255, 255}));

  EXPECT_EQ(wired(SimHidppMouseSpec{})->lightingZones(0xFF), std::nullopt);
}

// The simulated mouse ignores the first write, so after the short time-out the interface tries
// another request layout. The accepted write carries white because the capabilities deny colour,
// and read-back confirms it.
TEST_F(HidppLightingTest, WritesAZoneThroughTheFirstLayoutThatIsAnswered) {
  auto spec = lightingMouse();
  spec.ignoredLightingWrites = 1;
  spec.lightingCapabilities = 0x0009;  // no colour
  auto interface = wired(spec, kShortReplyTimeout);
  const auto blue = zone(0, Effect::solid, kBlue, 100, 2000);
  ASSERT_TRUE(interface->setLighting(blue));
  const Bytes white = {0x01, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(requestsTo(2).back(), request(0xFF, 2, 3, zoneRecord(0, white)));
  const auto zones = interface->lightingZones(0xFF);
  ASSERT_TRUE(zones);
  EXPECT_EQ((*zones)[0].color, (MouseLightingColor{255, 255, 255})) << "read back from the mouse";
}

// Without read-back, the zones come from values cached at write time. The write is preceded by
// function 8 with argument 1, and the cycle period is stored as the clamped 1000 ms.
// writtenLightingZone applies the same clamps: intensity 0 becomes 1 and 25000 ms becomes 20000.
TEST_F(HidppLightingTest, WriteTranscriptAndCachedZone) {
  auto spec = lightingMouse();
  spec.lightingCapabilities = 0x0003;  // no read-back: the cache is what the zones show
  auto interface = wired(spec);
  auto cycle = zone(0, Effect::cycle, kBlue, 100, 500);
  ASSERT_TRUE(interface->setLighting(cycle));
  const auto requests = requestsTo(2);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[requests.size() - 2], request(0xFF, 2, 8, {1}));
  EXPECT_EQ(requests.back(), request(0xFF, 2, 3, {0, 2, 0, 0, 0, 0, 0, 0x03, 0xE8, 0, 0, 0}));
  const auto zones = interface->lightingZones(0xFF);
  ASSERT_TRUE(zones);
  EXPECT_EQ((*zones)[0].effect, Effect::cycle);
  EXPECT_EQ((*zones)[0].durationMs, 1000) << "stored with the clamped period";
  EXPECT_EQ((*zones)[0].color, kBlue);
  EXPECT_EQ(interface->writtenLightingZone(zone(0, Effect::breathing, kBlue, 0, 25000)),
            zone(0, Effect::breathing, kBlue, 1, 20000));

  EXPECT_FALSE(interface->setLighting(zone(5, Effect::solid, kBlue, 100, 2000))) << "unknown zone";
  EXPECT_FALSE(interface->setLighting(zone(1, Effect::cycle, kBlue, 100, 2000)))
      << "effect not offered";
}

// A profile sector of 255 bytes whose lighting records hold `marker`.
Bytes profileSector(std::uint8_t marker) {
  // Two effect slots, each stored twice: slot 0 at 208 and 230, slot 1 at 219 and 241. Each copy
  // is an 11-byte solid record whose red channel is the marker; withCRC then fills bytes 253 and
  // 254.
  Bytes sector(255, 0x00);
  for (const std::size_t at : {208u, 219u, 230u, 241u}) {
    sector[at] = 0x01;
    sector[at + 1] = marker;
  }
  return withCRC(sector);
}

// Direct lighting writes are refused, so setLighting must go through onboard memory; the directory
// maps profiles 1 to 4 to sectors 1 to 4.
SimHidppMouseSpec onboardMouse(std::string name) {
  auto spec = lightingMouse(std::move(name));
  spec.acceptsLightingWrites = false;
  spec.lightingCapabilities = 0x0003;
  spec.currentProfile = 2;  // zero-based: the third profile, in sector 3
  spec.sectors = {{0, directorySector(255, {1, 2, 3, 4})},
                  {1, profileSector(0x11)},
                  {2, profileSector(0x22)},
                  {3, profileSector(0x33)},
                  {4, profileSector(0x44)}};
  return spec;
}

// The slot depends on the mouse: zone 0 goes to slot 0 on the MX Anywhere but to slot 1 on a G705,
// and zone 1 goes to slot 1. Both copies, 22 bytes apart, must hold the red record, the CRC must
// be recomputed, sector 3 must be reselected and other sectors left untouched.
TEST_F(HidppLightingTest, RefusedDirectWriteGoesIntoTheActiveProfile) {
  struct Case {
    const char* name;
    std::string mouseName;
    std::int64_t zoneID;
    std::size_t first;
  };
  const std::vector<Case> cases = {
      {"zone 0", "MX Anywhere", 0, 208},
      {"zone 0 of a G705", "G705 Wireless", 0, 219},
      {"zone 1", "MX Anywhere", 1, 219},
  };
  for (const auto& c : cases) {
    auto interface = wired(onboardMouse(c.mouseName), kShortReplyTimeout);
    auto red = zone(c.zoneID, Effect::solid, {255, 0, 0}, 100, 2000);
    red.supportedEffects = {Effect::solid};
    ASSERT_TRUE(interface->setLighting(red)) << c.name;
    const auto state = mouse->state();
    const Bytes& sector = state.sectors.at(3);
    const Bytes expected = {0x01, 0xFF, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(sector.begin() + static_cast<std::ptrdiff_t>(c.first),
                    sector.begin() + static_cast<std::ptrdiff_t>(c.first + 11)),
              expected)
        << c.name;
    EXPECT_EQ(Bytes(sector.begin() + static_cast<std::ptrdiff_t>(c.first + 22),
                    sector.begin() + static_cast<std::ptrdiff_t>(c.first + 33)),
              expected)
        << c.name;
    EXPECT_EQ(sector, withCRC(sector)) << c.name << ": the CRC is renewed";
    EXPECT_EQ(state.selectedProfile, std::optional<std::uint8_t>(3)) << c.name;
    EXPECT_EQ(state.sectors.at(2), profileSector(0x22)) << c.name;
    for (const auto& bytes : requestsTo(3))
      EXPECT_NE(bytes[3] >> 4, 1) << c.name << ": already in profile mode";
  }
}

// With profileMode 0, the interface reads the directory and then the profile sector, each 255
// bytes in 16 pieces of 16, so the last piece starts at 255 - 16 = 239. It then switches mode with
// function 1 and announces a 255-byte write to sector 3 with function 6. It sends 16 pieces with
// function 7, the last padded with 0xFF, and ends with functions 8 and 3.
TEST_F(HidppLightingTest, SectorWriteTranscript) {
  auto spec = onboardMouse("MX Anywhere");
  spec.profileMode = 0;
  auto interface = wired(spec, kShortReplyTimeout);
  ASSERT_TRUE(interface->setOnboardLighting(Bytes(11, 0), 0, 0xFF));
  const auto requests = requestsTo(3);
  std::vector<int> functions;
  for (const auto& bytes : requests) functions.push_back(bytes[3] >> 4);
  std::vector<int> expected = {0, 4};
  expected.insert(expected.end(), 16, 5);  // the directory
  expected.insert(expected.end(), 16, 5);  // the profile sector
  expected.insert(expected.end(), {2, 1, 6});
  expected.insert(expected.end(), 16, 7);
  expected.insert(expected.end(), {8, 3});
  EXPECT_EQ(functions, expected);
  EXPECT_EQ(requests[17], request(0xFF, 3, 5, {0, 0, 0, 239})) << "the last piece overlaps";
  EXPECT_EQ(requests[35], request(0xFF, 3, 1, {1}));
  EXPECT_EQ(requests[36], request(0xFF, 3, 6, {0, 3, 0, 0, 0x00, 0xFF}));
  EXPECT_EQ(requests[52][19], 0xFF) << "the last piece is padded";
  EXPECT_EQ(requests.back(), request(0xFF, 3, 3, {0, 3}));
}

// The description must have memory model 1, a profile format other than 0 or 6, a nonzero macro
// format, at least one profile and a sector size of at least 255, and the profile's sector must
// lie within the sector count. The current profile is read zero-based (2 gives sector 3), but a
// value equal to the count, or any value from a G502, is read one-based; 0 gives sector 1 either
// way, and 5 exceeds the count.
TEST_F(HidppLightingTest, FindsTheActiveProfileOnlyWhenEverythingChecksOut) {
  struct Case {
    const char* name;
    std::string mouseName;
    Bytes description;
    std::uint8_t current;
    std::optional<std::int64_t> sector;  // none: no profile
  };
  const Bytes good = {1, 4, 1, 4, 0, 0, 8, 0x00, 0xFF};
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes d = good;
    d[at] = value;
    return d;
  };
  const std::vector<Case> cases = {
      {"zero-based", "MX Anywhere", good, 2, 3},
      {"count equals current: one-based", "MX Anywhere", good, 4, 4},
      {"G502 current 0", "G502 HERO", good, 0, 1},
      {"other current 0", "MX Anywhere", good, 0, 1},
      {"G502 current 2 is one-based", "G502 HERO", good, 2, 2},
      {"beyond the count", "MX Anywhere", good, 5, std::nullopt},
      {"memory model 2", "MX Anywhere", changed(0, 2), 2, std::nullopt},
      {"profile format 0", "MX Anywhere", changed(1, 0), 2, std::nullopt},
      {"profile format 6", "MX Anywhere", changed(1, 6), 2, std::nullopt},
      {"macro format 0", "MX Anywhere", changed(2, 0), 2, std::nullopt},
      {"no profiles", "MX Anywhere", changed(3, 0), 2, std::nullopt},
      {"sector size 254", "MX Anywhere", changed(8, 0xFE), 2, std::nullopt},
      {"sector beyond the count", "MX Anywhere", changed(6, 2), 2, std::nullopt},
  };
  for (const auto& c : cases) {
    auto spec = onboardMouse(c.mouseName);
    spec.onboardDescription = c.description;
    spec.currentProfile = c.current;
    const auto profile = wired(spec)->activeOnboardProfile(0xFF);
    EXPECT_EQ(profile ? std::optional<std::int64_t>(profile->sector) : std::nullopt, c.sector)
        << c.name;
  }
}

// A one-bit change to sector 3 breaks its CRC and hides the profile. Sector size comes from bytes
// 7 and 8, big-endian: 0x1000 = 4096 is accepted and 0x1001 is refused.
TEST_F(HidppLightingTest, RefusesSectorsWhoseCRCDoesNotMatch) {
  auto spec = onboardMouse("MX Anywhere");
  spec.sectors[3][100] ^= 0x01;
  EXPECT_EQ(wired(spec)->activeOnboardProfile(0xFF), std::nullopt);
  auto sizes = onboardMouse("MX Anywhere");
  sizes.onboardDescription = {1, 4, 1, 4, 0, 0, 8, 0x10, 0x00};
  sizes.sectors = {{0, directorySector(4096, {1})}, {1, withCRC(Bytes(4096, 0))}};
  sizes.currentProfile = 0;
  EXPECT_NE(wired(sizes)->activeOnboardProfile(0xFF), std::nullopt) << "4096 is accepted";
  sizes.onboardDescription[8] = 0x01;
  EXPECT_EQ(wired(sizes)->activeOnboardProfile(0xFF), std::nullopt) << "4097 is refused";
}

// Only slot 0's first copy in sector 3 is patched, to breathing with red 0x40 and period 0x1388 =
// 5000 ms, and the CRC is renewed. Zone 0 reads those values, so the first copy is the one read;
// zone 1 keeps the solid record whose red channel is the 0x33 marker.
TEST_F(HidppLightingTest, ZonesStartFromTheActiveProfile) {
  auto spec = onboardMouse("MX Anywhere");
  spec.sectors[3][208] = 0x0A;
  spec.sectors[3][209] = 0x40;
  spec.sectors[3][212] = 0x13;
  spec.sectors[3][213] = 0x88;
  spec.sectors[3] = withCRC(spec.sectors[3]);
  const auto zones = wired(spec)->lightingZones(0xFF);
  ASSERT_TRUE(zones);
  EXPECT_EQ((*zones)[0].effect, Effect::breathing);
  EXPECT_EQ((*zones)[0].durationMs, 5000);
  EXPECT_EQ((*zones)[1].effect, Effect::solid);
  EXPECT_EQ((*zones)[1].color, (MouseLightingColor{0x33, 0, 0}));
}

}  // namespace
}  // namespace clikora::testing
