/*
 * Drives HID++ sessions for two mice behind a simulated receiver, plus one wired mouse, advancing
 * test time to check what each metrics read or write sends and returns. The fixture puts an MX
 * Master spec in slot 1 and a default simulated G502 in slot 2, builds sessions through
 * makeSession and collects the receiver's requests with sent(). Sessions cache metrics, ask only
 * for what is due, back off while a mouse stays silent, and revalidate feature indexes so that a
 * mouse paired into a reused slot is never addressed through stale indexes. Writes need
 * capabilities from an earlier read and change the caches only when the mouse applies them.
 */
#include <algorithm>
#include <chrono>
#include <thread>

#include "devices/mouse_device_driver_factory.hpp"
#include "logitech_test_support.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using Fields = MouseDriverMetricFields;
using Values = std::vector<std::int64_t>;

// Features take indexes 1 to 5 in list order, so 0x2201 lands at index 3 and 0x8060 at index 4.
// The write test sends its DPI and report rate requests to exactly those indexes.
SimHidppMouseSpec mxMaster() {
  SimHidppMouseSpec spec;
  spec.name = "MX Master 3S";
  spec.features = {0x0003, 0x0005, 0x2201, 0x8060, 0x1000};
  spec.modelIDs = {0xB034};
  spec.dpi = 1000;
  spec.dpiList = {0x01, 0x90, 0x03, 0xE8, 0x0F, 0xA0, 0x00, 0x00};  // 400, 1000, 4000
  spec.rateMask = 0x89;                                             // 1000, 250, 125
  // An eight-millisecond interval reads back as 125 Hz, as the unapplied-write test shows.
  spec.rateMilliseconds = 8;
  // Fifty-five is the battery level later reported from the re-paired slot.
  spec.statusBatteryPercent = 55;
  return spec;
}

// A receiver with an MX Master at slot 1 and a G502 at slot 2, each with its own
// logical HID device at the receiver's location.
class LogitechSessionTest : public LogitechTest {
 protected:
  // Both mice share the receiver's single vendor interface, so every request for either mouse goes
  // out through `receiver` and shows up in sent().
  void SetUp() override {
    receiver = connectVendorInterface("USB Receiver", 0xC547);
    bus = SimHidppBus::receiver(receiver, {{1, mx}, {2, g502}});
    interface = makeInterface(receiver);
    ASSERT_NE(interface, nullptr);
  }

  // Registers a separate logical HID device with the Logitech vendor id at the receiver's
  // location. The binding test shows that both vendor and location decide whether this interface
  // accepts a mouse.
  std::shared_ptr<sim::SimHidDevice> connectMouse(const std::string& name, std::int64_t productID) {
    sim::SimHidDeviceSpec spec;
    spec.properties = {{"VendorID", std::int64_t{0x046D}},
                       {"ProductID", productID},
                       {"Product", name},
                       {"LocationID", kLocation}};
    return registry.connect(std::move(spec));
  }

  // Each call connects a new device, yet the interface returns the first session made for an
  // identifier.
  std::shared_ptr<MouseDeviceDriver> session(const std::string& identifier, const std::string& name,
                                             std::int64_t productID) {
    return interface->makeSession(
        target(connectMouse(name, productID), identifier, productID, name));
  }

  // Takes and clears the receiver's recorded requests, so a call that discards its result marks a
  // new starting point.
  std::vector<Bytes> sent() { return takeSent(receiver); }
  // Keeps only the final two requests, the write and its read-back, dropping whatever the same
  // step sent before them.
  static std::vector<Bytes> lastTwo(std::vector<Bytes> requests) {
    if (requests.size() > 2) requests.erase(requests.begin(), requests.end() - 2);
    return requests;
  }

  std::shared_ptr<SimHidppMouse> mx = std::make_shared<SimHidppMouse>(mxMaster());
  std::shared_ptr<SimHidppMouse> g502 = std::make_shared<SimHidppMouse>();
  std::shared_ptr<sim::SimHidDevice> receiver;
  std::shared_ptr<SimHidppBus> bus;
  std::shared_ptr<LogitechHIDPPInterface> interface;
};

// The receiver's own device scores 100 and a Logitech mouse at its location scores 80. A different
// or missing location or vendor scores 0.
TEST_F(LogitechSessionTest, BindsLogitechMiceAtItsLocation) {
  auto mouse = connectMouse("G502 X PLUS", 0xC099);
  struct Case {
    const char* name;
    MouseDeviceTarget target;
    std::int64_t score;
  };
  const std::vector<Case> cases = {
      {"its own device", target(receiver, "receiver", 0xC547, "USB Receiver"), 100},
      {"a mouse behind it", target(mouse, "g502", 0xC099, "G502 X PLUS"), 80},
      {"another location", target(mouse, "g502", 0xC099, "G502", 0x046D, 0x1), 0},
      {"no location", target(mouse, "g502", 0xC099, "G502", 0x046D, std::nullopt), 0},
      {"another vendor", target(mouse, "g502", 0xC099, "G502", 0x1532), 0},
      {"no vendor", target(mouse, "g502", 0xC099, "G502", std::nullopt), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interface->bindingScore(c.target), c.score) << c.name;
    // A session is made exactly when the score is positive.
    EXPECT_EQ(interface->makeSession(c.target) != nullptr, c.score > 0) << c.name;
  }
}

TEST_F(LogitechSessionTest, InstallsInTheDriverRegistry) {
  auto constructors = MouseDeviceDriverFactory::standInConstructors();
  constructors.logitechHIDPP = [](const platform::hid::DeviceRef& device) {
    return MouseDeviceDriverFactory::DriverPointer(LogitechHIDPPInterface::make(device));
  };
  // setConstructors returns the set it replaced. That set is put back before any assertion can end
  // the test early.
  auto previous = MouseDeviceDriverFactory::setConstructors(std::move(constructors));
  const auto built = MouseDeviceDriverFactory::make("logitech-hidpp", receiver);
  // As in the transport test, 19 as the third argument makes the interface refuse the device, so
  // the factory yields null.
  const auto refused =
      MouseDeviceDriverFactory::make("logitech-hidpp", connectVendorInterface("Short", 1, 19));
  MouseDeviceDriverFactory::setConstructors(std::move(previous));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->driverID(), "logitech-hidpp");
  EXPECT_TRUE(built->represents(receiver));
  EXPECT_NE(built, interface) << "a new interface for every call";
  EXPECT_EQ(refused, nullptr);
}

TEST_F(LogitechSessionTest, HandsOutOneSessionPerMouse) {
  auto first = session("g502", "G502 X PLUS", 0xC099);
  // Same identifier: the existing session comes back and keeps its first product name.
  auto again = session("g502", "G502 X PLUS renamed", 0xC099);
  auto other = session("mx", "MX Master 3S", 0xB034);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(std::static_pointer_cast<LogitechHIDPPSession>(again)->target().productName,
            "G502 X PLUS");
  // A session key extends the interface key with the session's identifier after another '|'.
  const auto prefix = "logitech-hidpp|" + std::to_string(kLocation) + "|";
  EXPECT_EQ(first->sessionKey(), prefix + "g502");
  EXPECT_EQ(other->sessionKey(), prefix + "mx");
  EXPECT_EQ(first->driverID(), "logitech-hidpp");
  EXPECT_EQ(first->writePolicy(), MouseDriverWritePolicy::runtimeCapabilities);
  EXPECT_TRUE(first->reportsConnectionState());
  EXPECT_TRUE(
      first->represents(std::static_pointer_cast<LogitechHIDPPSession>(first)->target().device));
  EXPECT_FALSE(first->represents(receiver));
}

TEST_F(LogitechSessionTest, FirstReadAsksForEverythingThenOnlyWhatIsDue) {
  auto g = session("g502", "G502 X PLUS", 0xC099);
  // Before the first read nothing is known, so the DPI cannot be changed.
  EXPECT_FALSE(g->canChangeDPI());
  const auto metrics = g->readMetrics(Fields::all);
  EXPECT_EQ(metrics.isConnected, true);
  EXPECT_EQ(metrics.batteryPercent, 80);
  EXPECT_EQ(metrics.dpi, 1600);
  EXPECT_EQ(metrics.pollingRateHz, 1000);
  EXPECT_EQ(metrics.deviceName, "G502 X PLUS");
  Values hundreds;
  // The G502 offers 64 DPI steps, from 100 to 6400 in hundreds.
  for (int dpi = 100; dpi <= 6400; dpi += 100) hundreds.push_back(dpi);
  EXPECT_EQ(metrics.dpiOptions, hundreds);
  EXPECT_TRUE(g->canChangeDPI());
  EXPECT_EQ(g->pollingRateOptions(), (Values{125, 250, 500, 1000}));
  EXPECT_TRUE(g->canChangePollingRate());
  EXPECT_FALSE(g->canChangeLighting());
  sent();

  // At 500 ms nothing is due, so the read comes wholly from the cache. Connection is nullopt
  // because nothing was asked.
  advance(500ms);
  const auto cached = g->readMetrics(Fields::all);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(cached.isConnected, std::nullopt);
  EXPECT_EQ(cached.dpi, 1600);
  EXPECT_EQ(cached.deviceName, "G502 X PLUS");

  advance(300ms);
  // At 800 ms only the DPI is due: one request to device 2, feature index 3, function 5. Its
  // answer also shows the mouse is connected.
  g502->update([](SimHidppMouseSpec& s) { s.dpi = 3200; });
  const auto dpiOnly = g->readMetrics(Fields::all);
  EXPECT_EQ(sent(), std::vector<Bytes>{request(2, 3, 5, {0})});
  EXPECT_EQ(dpiOnly.dpi, 3200);
  EXPECT_EQ(dpiOnly.isConnected, true);
  EXPECT_EQ(dpiOnly.batteryPercent, 80);
  // Battery is not due yet, so it comes from the cache.
  EXPECT_EQ(g->readMetrics(Fields::battery).batteryPercent, 80) << "from the cache";
  EXPECT_TRUE(sent().empty());
}

TEST_F(LogitechSessionTest, ConnectionProbeOnlyResolvesTheIndex) {
  auto g = session("g502", "G502 X PLUS", 0xC099);
  EXPECT_EQ(g->readMetrics(Fields::connection).isConnected, true);
  sent();
  // After 9 s a connection-only read asks nothing. By 11 s the mouse must be checked again, and
  // only these two requests go out, with no metric read.
  advance(9s);
  EXPECT_EQ(g->readMetrics(Fields::connection).isConnected, std::nullopt);
  EXPECT_TRUE(sent().empty());
  advance(2s);
  EXPECT_EQ(g->readMetrics(Fields::connection).isConnected, true);
  EXPECT_EQ(sent(), (std::vector<Bytes>{request(2, 0, 0, {0x00, 0x03}), request(2, 1, 0)}))
      << "the slot's model through the root feature, whose answer shows the mouse is there";
}

// Nothing can take the place of the mouse on its own node while the node is
// there: after a quiet minute it is asked only for what is due, and checked again
// only once it leaves a request unanswered.
TEST_F(LogitechSessionTest, WiredMouseIsTrustedUntilItLeavesARequestUnanswered) {
  auto device = connectVendorInterface("G502 X PLUS", 0xC099);
  auto mouse = std::make_shared<SimHidppMouse>();
  auto wiredBus = SimHidppBus::wired(device, mouse);
  // The wired mouse has its own vendor interface with a short reply limit, so an unanswered
  // request ends quickly.
  auto wired = makeInterface(device, kShortReplyTimeout);
  auto g = wired->makeSession(target(device, "wired", 0xC099, "G502 X PLUS"));
  // This is the ping as sent to the wired node's device index 0xFF.
  const Bytes ping = request(0xFF, 0, 1, {0, 0, LogitechHIDPPInterface::kPingData});
  ASSERT_EQ(g->readMetrics(Fields::all).isConnected, true);
  takeSent(device);

  // After 61 s three metrics are due, and a mouse that has kept answering is not pinged before
  // them.
  advance(61s);
  EXPECT_EQ(g->readMetrics(Fields::all).isConnected, true);
  const auto due = takeSent(device);
  EXPECT_EQ(due.size(), 3u) << "battery, DPI and report rate";
  EXPECT_EQ(std::ranges::count(due, ping), 0);

  // Eleven seconds later nothing else is due for a connection-only read.
  advance(11s);
  EXPECT_EQ(g->readMetrics(Fields::connection).isConnected, true);
  EXPECT_EQ(takeSent(device), std::vector<Bytes>{ping}) << "a read that asks nothing else pings";

  // With the mouse off, the ping goes unanswered and the read reports false.
  mouse->setPoweredOn(false);
  advance(11s);
  EXPECT_EQ(g->readMetrics(Fields::connection).isConnected, false);
  mouse->setPoweredOn(true);
  takeSent(device);
  // The mouse is on again, and the read comes after the five-second first back-off step.
  advance(5s);
  EXPECT_EQ(g->readMetrics(Fields::all).isConnected, true);
  const auto afterSilence = takeSent(device);
  ASSERT_FALSE(afterSilence.empty());
  EXPECT_EQ(afterSilence.front(), ping) << "after an unanswered request the mouse is checked first";
}

TEST_F(LogitechSessionTest, UnreachableMouseBacksOffUpToAMinute) {
  g502->setPoweredOn(false);
  auto g = session("g502", "G502 X PLUS", 0xC099);
  EXPECT_EQ(g->readMetrics(Fields::connection).isConnected, false);
  EXPECT_FALSE(sent().empty());
  // The wait starts at 5 s, doubles after each failed attempt and stops growing at 60 s.
  for (const auto wait : {5s, 10s, 20s, 40s, 60s, 60s}) {
    // One second short of each step, the read sends nothing and repeats the known disconnection.
    advance(wait - 1s);
    const auto during = g->readMetrics(Fields::all);
    EXPECT_TRUE(sent().empty()) << "no request during the back-off of " << wait.count() << " s";
    EXPECT_EQ(during.isConnected, false);
    advance(1s);
    EXPECT_EQ(g->readMetrics(Fields::all).isConnected, false);
    EXPECT_FALSE(sent().empty()) << "asked again after " << wait.count() << " s";
  }
  g502->setPoweredOn(true);
  // Sixty seconds covers the longest step, so the powered-on mouse is reached.
  advance(60s);
  EXPECT_EQ(g->readMetrics(Fields::all).isConnected, true);
  // A read one second after the success asks again.
  advance(1s);
  g->readMetrics(Fields::all);
  EXPECT_FALSE(sent().empty()) << "the back-off ended with the success";
}

TEST_F(LogitechSessionTest, OneAnsweredMetricMakesTheReadASuccess) {
  interface = makeInterface(receiver, kShortReplyTimeout);  // a short wait for the silent DPI read
  auto g = session("g502", "G502 X PLUS", 0xC099);
  ASSERT_EQ(g->readMetrics(Fields::all).dpi, 1600);
  // The DPI feature goes silent while the battery level changes. After 61 s the DPI request times
  // out, but the battery reply still arrives.
  g502->silence(0x2202, 5);
  g502->update([](SimHidppMouseSpec& s) { s.batteryPercent = 75; });
  advance(61s);
  const auto metrics = g->readMetrics(Fields::all);
  EXPECT_EQ(metrics.isConnected, true);
  EXPECT_EQ(metrics.batteryPercent, 75);
  EXPECT_EQ(metrics.dpi, 1600) << "the last known DPI stays";
  sent();
  advance(1s);
  g->readMetrics(Fields::dpi);
  EXPECT_FALSE(sent().empty()) << "no back-off";
}

TEST_F(LogitechSessionTest, SwitchedOffMouseBacksOffAndReadsAway) {
  auto g = session("g502", "G502 X PLUS", 0xC099);
  auto m = session("mx", "MX Master 3S", 0xB034);
  ASSERT_EQ(g->readMetrics(Fields::all).isConnected, true);
  ASSERT_EQ(m->readMetrics(Fields::all).isConnected, true);
  // After 61 s the switched-off G502's due reads go unanswered while the MX Master keeps
  // answering.
  g502->setPoweredOn(false);
  advance(61s);
  EXPECT_EQ(g->readMetrics(Fields::all).isConnected, false) << "known report rates are no answer";
  EXPECT_EQ(m->readMetrics(Fields::all).isConnected, true);
  sent();
  // These four seconds fall inside the G502's first five-second back-off.
  for (int second = 0; second < 4; ++second) {
    advance(1s);
    EXPECT_EQ(g->readMetrics(Fields::all).isConnected, false);
    EXPECT_EQ(m->readMetrics(Fields::all).dpi, 1000);
  }
  for (const auto& bytes : sent())
    EXPECT_EQ(bytes[1], 1) << "while it backs off, only the other mouse is asked";
  g502->setPoweredOn(true);
  // Sixty seconds is past any back-off step, so the next read reaches the G502 again.
  advance(60s);
  EXPECT_EQ(g->readMetrics(Fields::all).isConnected, true);
}

TEST_F(LogitechSessionTest, RepairedSlotShowsTheNewMouseAndNeverItsOldIndexes) {
  bus->pair(1, nullptr);  // the receiver's only mouse is the G502 in slot 2
  // The session carries the receiver's identifier and name, yet its reads report the paired G502.
  auto r = session("receiver-mouse", "USB Receiver", 0xC547);
  const auto first = r->readMetrics(Fields::all);
  ASSERT_EQ(first.deviceName, "G502 X PLUS");
  ASSERT_EQ(first.batteryPercent, 80);
  advance(11s);
  ASSERT_EQ(r->readMetrics(Fields::connection).isConnected, true);  // revalidated, models known

  // Slot 2 now holds the MX Master. One second after the 61 s read, a read reports the new mouse's
  // name, battery and DPI list.
  bus->pair(2, mx);
  sent();
  advance(61s);
  EXPECT_EQ(r->readMetrics(Fields::all).isConnected, true);
  advance(1s);
  const auto metrics = r->readMetrics(Fields::all);
  EXPECT_EQ(metrics.deviceName, "MX Master 3S");
  EXPECT_EQ(metrics.batteryPercent, 55);
  EXPECT_EQ(metrics.dpiOptions, (Values{400, 1000, 4000}));
  // The G502's extended DPI, extended rate and unified battery sat at indexes 3 to
  // 5; on the MX Master those hold other features, which these requests would
  // misuse.
  const std::vector<Bytes> g502Only = {request(2, 3, 5, {0}), request(2, 4, 2), request(2, 5, 1)};
  // Every request sent since the re-pairing is checked.
  for (const auto& bytes : sent())
    EXPECT_FALSE(std::find(g502Only.begin(), g502Only.end(), bytes) != g502Only.end())
        << "a request meant for the G502's feature at index " << int(bytes[2]) << ", function "
        << (bytes[3] >> 4);
}

TEST_F(LogitechSessionTest, WritesNeedKnownCapabilitiesAndUpdateTheCaches) {
  auto m = session("mx", "MX Master 3S", 0xB034);
  // No capability is known before a read, so each write is refused without a request.
  EXPECT_FALSE(m->setDPI(1000, {400, 1000}));
  EXPECT_FALSE(m->setPollingRate(1000));
  EXPECT_FALSE(m->setLighting(MouseLightingZone{}));
  EXPECT_TRUE(sent().empty());

  m->readMetrics(Fields::all);
  // 500 Hz is outside the rate mask read just before.
  EXPECT_FALSE(m->setPollingRate(500)) << "not offered";
  sent();
  EXPECT_TRUE(m->setDPI(400, {400, 1000, 4000}));
  // The DPI write is function 3 on index 3, carrying a leading 0 byte and then 400 as 0x01 0x90;
  // function 2 then reads it back.
  EXPECT_EQ(lastTwo(sent()),
            (std::vector<Bytes>{request(1, 3, 3, {0, 0x01, 0x90}), request(1, 3, 2, {0})}));
  EXPECT_TRUE(m->setPollingRate(250));
  // 250 Hz goes out as a 4 ms interval through function 2 on index 4, followed by a function 1
  // read-back.
  EXPECT_EQ(lastTwo(sent()), (std::vector<Bytes>{request(1, 4, 2, {4}), request(1, 4, 1)}));
  EXPECT_EQ(mx->state().dpi, 400);
  EXPECT_EQ(mx->state().rateMilliseconds, 4);

  const auto metrics = m->readMetrics(Fields::all);
  EXPECT_TRUE(sent().empty()) << "the written DPI is not read again at once";
  EXPECT_EQ(metrics.dpi, 400);
  EXPECT_EQ(metrics.pollingRateHz, 250);
  EXPECT_EQ(metrics.dpiOptions, (Values{400, 1000, 4000}));

  // A successful write replaces the cached DPI options with the list it was given.
  EXPECT_TRUE(m->setDPI(1000, {1000, 4000}));
  EXPECT_EQ(m->readMetrics(Fields::capabilities).dpiOptions, (Values{1000, 4000}));
}

TEST_F(LogitechSessionTest, LightingIsReadOnceAndAmendedByWrites) {
  g502->update([](SimHidppMouseSpec& s) {
    s.features.push_back(0x8070);  // index 6
    s.lightingZones = {SimLightingZone{1, {0, 1, 3, 10}, Bytes(12, 0)},
                       SimLightingZone{2, {0, 1}, Bytes(12, 0)}};
  });
  auto g = session("g502", "G502 X PLUS", 0xC099);
  // Lighting writes need zones from an earlier read.
  EXPECT_FALSE(g->setLighting(MouseLightingZone{}));
  const auto zones = g->readMetrics(Fields::all).lightingZones;
  ASSERT_TRUE(zones);
  ASSERT_EQ(zones->size(), 2u);
  EXPECT_TRUE(g->canChangeLighting());

  // The second zone is switched off, written, and then found in the cache exactly as written.
  auto logo = (*zones)[1];
  logo.effect = MouseLightingEffect::off;
  EXPECT_TRUE(g->setLighting(logo));
  EXPECT_EQ(g->readMetrics(Fields::lighting).lightingZones->at(1), logo);

  auto unknown = logo;
  unknown.id = 7;
  sent();
  EXPECT_FALSE(g->setLighting(unknown)) << "the mouse has no such zone";
  const std::vector<MouseLightingZone> expected = {(*zones)[0], logo};
  EXPECT_EQ(g->readMetrics(Fields::lighting).lightingZones, expected) << "the cache is unchanged";
  sent();
  // After 61 s a lighting read sends nothing to index 6, so zones are read only once.
  advance(61s);
  g->readMetrics(Fields::lighting);
  for (const auto& bytes : sent()) EXPECT_NE(bytes[2], 6) << "lighting is resolved";
}

TEST_F(LogitechSessionTest, FailedWriteChangesNothing) {
  // A short reply limit keeps the silenced DPI write from waiting long.
  interface = makeInterface(receiver, kShortReplyTimeout);
  auto m = session("mx", "MX Master 3S", 0xB034);
  m->readMetrics(Fields::all);
  // With 0x2201 silenced the write gets no reply, so it fails and the mouse stays at 1000.
  mx->silence(0x2201, 3);
  EXPECT_FALSE(m->setDPI(400, {400, 4000}));
  EXPECT_EQ(mx->state().dpi, 1000);
  sent();
  advance(500ms);
  // Half a second later neither value is due. The cache still holds 1000 and the options read
  // earlier, not the failed write's list.
  const auto metrics = m->readMetrics(Fields::dpi | Fields::capabilities);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(metrics.dpi, 1000);
  EXPECT_EQ(metrics.dpiOptions, (Values{400, 1000, 4000}));
}

TEST_F(LogitechSessionTest, WriteTheMouseDidNotApplyIsAFailureAndKeepsTheCache) {
  auto m = session("mx", "MX Master 3S", 0xB034);
  m->readMetrics(Fields::all);
  // The mouse acknowledges writes but keeps its settings, so both writes report failure and the
  // cache keeps 1000 DPI and 125 Hz.
  mx->update([](SimHidppMouseSpec& s) { s.acknowledgesWithoutApplying = true; });
  EXPECT_FALSE(m->setDPI(400, {400, 1000, 4000}));
  EXPECT_FALSE(m->setPollingRate(250));
  sent();
  const auto metrics = m->readMetrics(Fields::dpi | Fields::pollingRate);
  EXPECT_TRUE(sent().empty()) << "the cache answers";
  EXPECT_EQ(metrics.dpi, 1000);
  EXPECT_EQ(metrics.pollingRateHz, 125);
}

TEST_F(LogitechSessionTest, SessionOutlivingItsInterfaceReadsAsDisconnected) {
  auto g = session("g502", "G502 X PLUS", 0xC099);
  g->readMetrics(Fields::all);
  const auto key = g->sessionKey();
  // The last reply's delivery may still hold the interface for a moment on the
  // device's own thread; it goes when that delivery ends.
  const std::weak_ptr<LogitechHIDPPInterface> gone = interface;
  interface.reset();
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!gone.expired() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  ASSERT_TRUE(gone.expired()) << "nothing but a delivery in flight holds the interface";
  EXPECT_EQ(receiver->openCount(), 0) << "the interface closed its device";
  // With the interface gone, a due read reports disconnected and drops the cached DPI, and writes
  // fail. The location and session key stay.
  advance(61s);
  const auto metrics = g->readMetrics(Fields::all);
  EXPECT_EQ(metrics.isConnected, false);
  EXPECT_EQ(metrics.dpi, std::nullopt);
  EXPECT_FALSE(g->setDPI(1600, {1600}));
  EXPECT_FALSE(g->setPollingRate(1000));
  EXPECT_EQ(g->locationID(), kLocation);
  EXPECT_EQ(g->sessionKey(), key);
}

TEST_F(LogitechSessionTest, VanishedReceiverFailsReadsAtOnce) {
  auto g = session("g502", "G502 X PLUS", 0xC099);
  g->readMetrics(Fields::all);
  // The session for the same mouse now comes from this interface, which has a five-second limit.
  interface = makeInterface(receiver, 5s);
  auto fresh = session("g502", "G502 X PLUS", 0xC099);
  // Once the receiver is disconnected, reads and writes must fail without waiting out the
  // five-second limit.
  registry.disconnect(receiver);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fresh->readMetrics(Fields::all).isConnected, false);
  EXPECT_FALSE(fresh->setDPI(1600, {1600}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "no request waits for a reply";
}

TEST_F(LogitechSessionTest, TwoMiceBehindOneReceiverAreServedOneAtATime) {
  auto g = session("g502", "G502 X PLUS", 0xC099);
  auto m = session("mx", "MX Master 3S", 0xB034);
  ASSERT_EQ(g->readMetrics(Fields::all).isConnected, true);
  ASSERT_EQ(m->readMetrics(Fields::all).isConnected, true);
  // Counts reads with wrong values and refused writes from both threads.
  std::atomic<int> failures{0};
  // G502 reads and MX Master DPI writes run on two threads against the one receiver.
  std::thread reader([&] {
    for (int i = 0; i < 20; ++i) {
      const auto metrics = g->readMetrics(Fields::all);
      if (metrics.dpi != 1600 || metrics.deviceName != "G502 X PLUS") ++failures;
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < 20; ++i)
      if (!m->setDPI(i % 2 == 0 ? 400 : 4000, {400, 1000, 4000})) ++failures;
  });
  // The test thread advances time in one-second steps while the threads work.
  for (int i = 0; i < 20; ++i) advance(1s);
  reader.join();
  writer.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(g502->state().dpi, 1600) << "no write went to the wrong mouse";
  // The last write, at i = 19, is odd and sets 4000.
  EXPECT_EQ(mx->state().dpi, 4000);
}

}  // namespace
}  // namespace clikora::testing
