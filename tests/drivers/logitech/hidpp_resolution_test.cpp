/*
 * Tests how LogitechHIDPPInterface resolves a configured target to a HID++ device index, both on a
 * wired mouse and on a receiver whose slots hold simulated mice. A resolved index is trusted for
 * ten seconds: answered requests renew that time and an unanswered one ends it. After the trust
 * ends, the slot is revalidated through the root feature, and if that fails a ping probe of 0xFF,
 * 0x00 and slots 1 to 6 starts over. Targets match by normalised name containment, otherwise by
 * product ID, and names and product IDs are read and cached per index.
 */
#include <algorithm>
#include <chrono>
#include <set>

#include "logitech_test_support.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using Index = std::optional<std::uint8_t>;
constexpr std::uint8_t kPing = LogitechHIDPPInterface::kPingData;

// Root feature function 1 with the ping byte as the third data byte; the probe sends one per
// candidate index.
Bytes ping(std::uint8_t index) {
  return request(index, 0, 1, {0, 0, kPing});
}

// Where the device-information feature is, asked through the root feature.
Bytes infoLookup(std::uint8_t index) {
  return request(index, 0, 0, {0x00, 0x03});
}

// A receiver mouse known by model ID 0xB034; ChoosesAmongReceiverSlots removes feature 0x2201 from
// a copy to make a slot without mouse settings.
SimHidppMouseSpec mxMaster() {
  SimHidppMouseSpec spec;
  spec.name = "MX Master 3S";
  spec.features = {0x0003, 0x0005, 0x2201, 0x1004};
  spec.modelIDs = {0xB034};
  return spec;
}

// The default simulated spec, which these tests target as G502 X PLUS with product 0xC099.
SimHidppMouseSpec g502() {
  return SimHidppMouseSpec{};
}

class HidppResolutionTest : public LogitechTest {
 protected:
  // Replaces any earlier receiver and bus, so each iteration of a table test starts with fresh
  // slots.
  std::shared_ptr<LogitechHIDPPInterface> receiverWith(
      std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots) {
    receiverDevice = connectVendorInterface("USB Receiver", 0xC547);
    bus = SimHidppBus::receiver(receiverDevice, std::move(slots));
    return makeInterface(receiverDevice);
  }

  std::shared_ptr<sim::SimHidDevice> receiverDevice;
  std::shared_ptr<SimHidppBus> bus;
};

// A wired device answers the first ping at 0xFF, and its name is then read through feature 0x0005,
// found at index 2, to confirm the match: the length with function 0, then the first chunk at
// offset 0.
TEST_F(HidppResolutionTest, WiredMouseIsFoundAtOnceByItsName) {
  auto device = connectVendorInterface("G502 X PLUS", 0xC099);
  bus = SimHidppBus::wired(device, std::make_shared<SimHidppMouse>(g502()));
  auto interface = makeInterface(device);
  interface->configureTarget("mouse-a", 0xC099, "Logitech G502 X PLUS");
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(0xFF));
  EXPECT_EQ(takeSent(device), (std::vector<Bytes>{ping(0xFF), request(0xFF, 0, 0, {0x00, 0x05}),
                                                  request(0xFF, 2, 0), request(0xFF, 2, 1, {0})}));
}

// 9 s after resolving, nothing is sent. At 11 s the index is revalidated and the timer restarts,
// so another 9 s passes silently.
TEST_F(HidppResolutionTest, TrustsAnAcceptedIndexForTenSecondsThenRevalidates) {
  auto interface = receiverWith({{2, std::make_shared<SimHidppMouse>(g502())}});
  interface->configureTarget("mouse-a", 0xC099, "G502 X PLUS");
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));
  takeSent(receiverDevice);
  advance(9s);
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(2));
  EXPECT_TRUE(takeSent(receiverDevice).empty());
  advance(2s);
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(2));
  EXPECT_EQ(takeSent(receiverDevice), (std::vector<Bytes>{infoLookup(2), request(2, 1, 0)}))
      << "the name is cached; the slot's model is checked through the root feature, whose "
         "answer also shows that the mouse is there";
  advance(9s);
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(2));
  EXPECT_TRUE(takeSent(receiverDevice).empty()) << "revalidation refreshed the time";
}

// Three reads 8 s apart span 24 s, past the ten-second window, yet no ping is sent because each
// answered DPI read renews the trust.
TEST_F(HidppResolutionTest, EveryAnswerRenewsTheTrustAndTheFirstSilenceEndsIt) {
  auto mouse = std::make_shared<SimHidppMouse>(g502());
  auto interface = receiverWith({{2, mouse}});
  interface->configureTarget("mouse-a", 0xC099, "G502 X PLUS");
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));
  takeSent(receiverDevice);
  for (int read = 0; read < 3; ++read) {
    advance(8s);
    ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));
    ASSERT_TRUE(interface->currentDPI(2));
  }
  EXPECT_EQ(std::ranges::count(takeSent(receiverDevice), ping(2)), 0)
      << "a mouse that keeps answering needs no ping";

  mouse->setPoweredOn(false);
  EXPECT_FALSE(interface->currentDPI(2));
  mouse->setPoweredOn(true);
  takeSent(receiverDevice);
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(2));
  const auto sent = takeSent(receiverDevice);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), infoLookup(2)) << "an unanswered request ends the trust at once";
}

// With the mouse off, the revalidation lookup goes unanswered; the probe then pings 0xFF, 0x00 and
// slots 1 to 6 with no answer, and resolution fails.
TEST_F(HidppResolutionTest, StaleIndexIsDroppedAndTheProbeStartsOver) {
  auto mouse = std::make_shared<SimHidppMouse>(g502());
  auto interface = receiverWith({{2, mouse}});
  interface->configureTarget("mouse-a", 0xC099, "G502 X PLUS");
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));
  mouse->setPoweredOn(false);
  takeSent(receiverDevice);
  advance(11s);
  EXPECT_EQ(interface->resolvedDeviceIndex(), std::nullopt);
  const auto sent = takeSent(receiverDevice);
  EXPECT_EQ(sent, (std::vector<Bytes>{infoLookup(2), ping(0xFF), ping(0x00), ping(1), ping(2),
                                      ping(3), ping(4), ping(5), ping(6)}));
  mouse->setPoweredOn(true);
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(2));
  EXPECT_EQ(takeSent(receiverDevice).front(), ping(0xFF)) << "no index kept after the failure";
}

// The first revalidation records slot 2's model; an error reply to the later model query leaves
// the model unknown, which confirms nothing.
TEST_F(HidppResolutionTest, SlotThatDoesNotTellItsModelKeepsNothing) {
  auto interface = receiverWith({{2, std::make_shared<SimHidppMouse>(g502())}});
  interface->configureTarget("mouse-a", 0xC099, "G502 X PLUS");
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));
  advance(11s);
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));  // records the slot's model
  const auto before = interface->targetSlot();
  advance(11s);
  bus->addFault({SimReplyFault::errorReply, 2, 0x0003, 0, 1});
  takeSent(receiverDevice);
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(2));
  const auto sent = takeSent(receiverDevice);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 3),
            (std::vector<Bytes>{infoLookup(2), request(2, 1, 0), ping(0xFF)}))
      << "an untold model confirms nothing: the probe starts over";
  EXPECT_NE(interface->targetSlot(), before) << "nothing known of the slot is kept";
}

// A name match comes first; a product ID is used when the name is generic or only four characters
// long, and the first matching slot wins. A product-ID match needs the 0x2201 feature here, and a
// receiver-named target resolves only when a single slot offers it.
TEST_F(HidppResolutionTest, ChoosesAmongReceiverSlots) {
  auto mx = std::make_shared<SimHidppMouse>(mxMaster());
  auto twin = mxMaster();
  twin.name = "Other Mouse";
  auto noSettings = mxMaster();
  noSettings.name = "Keyboard K850";
  noSettings.features = {0x0003, 0x0005, 0x1004};
  auto namedG305 = g502();
  namedG305.name = "G305";
  namedG305.modelIDs = {0x4074};
  struct Case {
    const char* name;
    std::map<std::uint8_t, SimHidppMouseSpec> slots;
    std::optional<std::int64_t> productID;
    std::string productName;
    Index index;
  };
  const std::vector<Case> cases = {
      {"name match", {{1, mxMaster()}, {2, g502()}}, 0xC099, "G502 X PLUS", 2},
      {"product id when the name says nothing",
       {{1, mxMaster()}, {2, g502()}},
       0xC099,
       "Logitech",
       2},
      {"first of two product-id matches",
       {{4, mxMaster()}, {5, twin}},
       0xB034,
       "Wireless Mouse",
       4},
      {"product id without mouse settings",
       {{1, noSettings}},
       0xB034,
       "Wireless Mouse",
       std::nullopt},
      {"four-character names never match by name",
       {{1, namedG305}},
       std::nullopt,
       "G305",
       std::nullopt},
      {"four-character name falls back to the product id", {{1, namedG305}}, 0x4074, "G305", 1},
      {"receiver-named target with one mouse",
       {{1, noSettings}, {3, mxMaster()}},
       0xC547,
       "USB Receiver",
       3},
      {"receiver-named target with two mice",
       {{1, mxMaster()}, {3, twin}},
       0xC547,
       "Logitech USB Receiver",
       std::nullopt},
  };
  for (const auto& c : cases) {
    std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots;
    for (const auto& [slot, spec] : c.slots) slots[slot] = std::make_shared<SimHidppMouse>(spec);
    auto interface = receiverWith(slots);
    interface->configureTarget("mouse", c.productID, c.productName);
    EXPECT_EQ(interface->resolvedDeviceIndex(), c.index) << c.name;
  }
}

// Either name may contain the other after normalisation; the score query shows the reverse
// direction, a longer target name containing the device's, scoring 2.
TEST_F(HidppResolutionTest, ContainmentInEitherDirectionMatchesByName) {
  auto lightspeed = g502();
  lightspeed.name = "G502 X PLUS LIGHTSPEED";
  auto interface = receiverWith({{1, std::make_shared<SimHidppMouse>(lightspeed)}});
  interface->configureTarget("mouse", std::nullopt, "G502 X PLUS");
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(1));
  EXPECT_EQ(interface->targetMatchScore(1, std::nullopt, "g502xpluslightspeedwireless"), 2);
}

// A generic name without a product ID, or an empty target identifier, resolves to nothing and
// sends no traffic.
TEST_F(HidppResolutionTest, SendsNothingWithoutAnIdentityToMatch) {
  auto interface = receiverWith({{1, std::make_shared<SimHidppMouse>(g502())}});
  interface->configureTarget("mouse", std::nullopt, "Logitech");
  EXPECT_EQ(interface->resolvedDeviceIndex(), std::nullopt);
  interface->configureTarget("", 0xC099, "G502 X PLUS");
  EXPECT_EQ(interface->resolvedDeviceIndex(), std::nullopt);
  EXPECT_TRUE(takeSent(receiverDevice).empty());
}

// Each target keeps its own index. Normalisation drops the brand, case and hyphen, so the mx
// target resolves again without a request; extra words make another name and force a probe.
TEST_F(HidppResolutionTest, KeepsEachMouseIndexAndForgetsItWhenTheMouseChanges) {
  auto interface = receiverWith({{1, std::make_shared<SimHidppMouse>(mxMaster())},
                                 {2, std::make_shared<SimHidppMouse>(g502())}});
  interface->configureTarget("mx", 0xB034, "MX Master 3S");
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(1));
  interface->configureTarget("g502", 0xC099, "G502 X PLUS");
  ASSERT_EQ(interface->resolvedDeviceIndex(), Index(2));
  takeSent(receiverDevice);
  interface->configureTarget("mx", 0xB034, "Logitech MX-Master 3s");  // the same name, normalised
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(1));
  EXPECT_TRUE(takeSent(receiverDevice).empty());
  interface->configureTarget("mx", 0xB034, "MX Master 3S for Mac");
  EXPECT_EQ(interface->resolvedDeviceIndex(), Index(1));
  EXPECT_EQ(takeSent(receiverDevice).front(), ping(0xFF)) << "another name probes again";
}

// Names are read 16 bytes per request, so 40 characters take offsets 0, 16 and 32. A 200-character
// name stops at 128 bytes, taking the root lookup, the length request and 8 chunks. Names are
// cached per index.
TEST_F(HidppResolutionTest, ReadsNamesInChunksUpTo128Bytes) {
  auto longName = g502();
  longName.name = std::string(40, 'n');
  auto longest = g502();
  longest.name = std::string(200, 'x');
  auto interface = receiverWith({{1, std::make_shared<SimHidppMouse>(longName)},
                                 {2, std::make_shared<SimHidppMouse>(longest)}});
  EXPECT_EQ(interface->deviceName(1), std::string(40, 'n'));
  EXPECT_EQ(
      takeSent(receiverDevice),
      (std::vector<Bytes>{request(1, 0, 0, {0x00, 0x05}), request(1, 2, 0), request(1, 2, 1, {0}),
                          request(1, 2, 1, {16}), request(1, 2, 1, {32})}));
  EXPECT_EQ(interface->deviceName(2), std::string(128, 'x'));
  EXPECT_EQ(takeSent(receiverDevice).size(), 2u + 8u);
  EXPECT_EQ(interface->deviceName(1), std::string(40, 'n'));
  EXPECT_TRUE(takeSent(receiverDevice).empty()) << "names are kept per index";
}

// An empty name is not cached, so the second call asks for the length again; the feature index
// found the first time is kept, so the root lookup is not repeated.
TEST_F(HidppResolutionTest, EmptyNameIsNotRecorded) {
  auto nameless = g502();
  nameless.name = "";
  auto interface = receiverWith({{1, std::make_shared<SimHidppMouse>(nameless)}});
  EXPECT_EQ(interface->deviceName(1), std::nullopt);
  takeSent(receiverDevice);
  EXPECT_EQ(interface->deviceName(1), std::nullopt);
  EXPECT_EQ(takeSent(receiverDevice), std::vector<Bytes>{request(1, 2, 0)});
}

// One product ID is read per transport in the mask, and a zero ID is skipped: 0x05 yields two IDs,
// and 0x07 yields three, of which one is zero. An empty slot yields an empty set.
TEST_F(HidppResolutionTest, ReadsOneProductIDPerTransport) {
  auto two = g502();
  two.transports = 0x05;
  two.modelIDs = {0xC099, 0xB034};
  auto zero = g502();
  zero.transports = 0x07;
  zero.modelIDs = {0xC099, 0x0000, 0xB034};
  auto interface = receiverWith(
      {{1, std::make_shared<SimHidppMouse>(two)}, {2, std::make_shared<SimHidppMouse>(zero)}});
  EXPECT_EQ(interface->deviceProductIDs(1), (std::set<std::int64_t>{0xC099, 0xB034}));
  EXPECT_EQ(interface->deviceProductIDs(2), (std::set<std::int64_t>{0xC099, 0xB034}));
  EXPECT_EQ(interface->deviceProductIDs(3), std::set<std::int64_t>{});
}

}  // namespace
}  // namespace clikora::testing
