// Getting to the mouse: locating and matching its peripheral, connecting,
// discovery kept per peripheral, the radio's power states, and every phase's
// failure ending the operation at once.
#include <gtest/gtest.h>

#include "drivers/razer/razer_bluetooth_fixture.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using Mouse = sim::SimRazerBluetoothMouse;
namespace bt = platform::bluetooth;

class RazerBluetoothConnection : public RazerBluetoothFixture {
 protected:
  void freshTransport() { transport = RazerBluetoothTransport::make(bluetooth, queue, timing()); }
};

TEST_F(RazerBluetoothConnection, EveryPhaseEndsAtOnceWhenItsStepFails) {
  enum class Fault { disconnect, powerOff, fail, drop };
  struct Case {
    Call call;
    Fault fault;
    std::chrono::nanoseconds took;
  };
  const std::vector<Case> cases = {
      {Call::connect, Fault::powerOff, 0ms},
      {Call::connect, Fault::fail, 0ms},
      {Call::connect, Fault::drop, 3500ms},
      {Call::discoverServices, Fault::disconnect, 0ms},
      {Call::discoverServices, Fault::powerOff, 0ms},
      {Call::discoverServices, Fault::fail, 0ms},
      {Call::discoverServices, Fault::drop, 3500ms},
      {Call::discoverCharacteristics, Fault::disconnect, 0ms},
      {Call::discoverCharacteristics, Fault::powerOff, 0ms},
      {Call::discoverCharacteristics, Fault::fail, 0ms},  // no characteristic to use
      {Call::discoverCharacteristics, Fault::drop, 3500ms},
      {Call::readValue, Fault::disconnect, 0ms},
      {Call::readValue, Fault::powerOff, 0ms},
      {Call::readValue, Fault::drop, 3500ms},
      {Call::setNotifyValue, Fault::disconnect, 0ms},
      {Call::setNotifyValue, Fault::powerOff, 0ms},
      {Call::setNotifyValue, Fault::fail, 0ms},
      {Call::setNotifyValue, Fault::drop, 3500ms},
      {Call::writeValue, Fault::disconnect, 0ms},
      {Call::writeValue, Fault::powerOff, 0ms},
      {Call::writeValue, Fault::fail, 0ms},
  };
  const auto& device = mouse.device();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "call " << static_cast<int>(c.call) << " fault " << static_cast<int>(c.fault));
    device->clearFaults();
    bluetooth->setState(bt::ManagerState::poweredOn);
    if (c.call == Call::connect)
      bluetooth->disconnect(device);  // the mouse's link is down: it has to be connected
    else
      bluetooth->reconnect(device);
    freshTransport();
    switch (c.fault) {
      case Fault::disconnect:
        device->onNextCall(c.call, [&] { bluetooth->disconnect(device); });
        break;
      case Fault::powerOff:
        device->onNextCall(c.call, [&] { bluetooth->setState(bt::ManagerState::poweredOff); });
        break;
      case Fault::fail:
        device->fail(c.call, bt::Status::failed);
        break;
      case Fault::drop:
        device->drop(c.call);
        break;
    }
    const auto answer = read();
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.took, c.took);
    EXPECT_FALSE(transport->isOperationRunning());
  }
}

TEST_F(RazerBluetoothConnection, FirstOperationFollowsTheRadioState) {
  struct Case {
    bt::ManagerState state;
    std::chrono::nanoseconds took;
  };
  for (const auto& c : std::vector<Case>{{bt::ManagerState::poweredOff, 0ms},
                                         {bt::ManagerState::resetting, 0ms},
                                         {bt::ManagerState::unsupported, 0ms},
                                         {bt::ManagerState::unauthorized, 0ms},
                                         {bt::ManagerState::unknown, 3500ms}}) {
    SCOPED_TRACE(bt::toString(c.state));
    bluetooth->setState(c.state);
    freshTransport();
    const auto answer = read();
    EXPECT_EQ(answer.took, c.took);
    EXPECT_FALSE(answer.metrics);
  }
}

TEST_F(RazerBluetoothConnection, LaterOperationWaitsForTheRadio) {
  read();
  bluetooth->setState(bt::ManagerState::poweredOff);
  scheduler.advance(61s);
  EXPECT_EQ(read().took, 3500ms);
  EXPECT_EQ(transport->sessionCount(), 0U);

  // Coming on while an operation waits lets it go on at once.
  scheduler.advance(61s);
  int answers = 0;
  std::optional<RazerBluetoothMetrics> metrics;
  transport->read(kMouseID, kMouseName, Fields::all, [&](auto answer) {
    ++answers;
    metrics = answer;
  });
  scheduler.advance(1s);
  EXPECT_EQ(answers, 0);
  bluetooth->setState(bt::ManagerState::poweredOn);
  const auto poweredOn = scheduler.uptime();
  runUntil([&] { return answers > 0; });
  EXPECT_EQ(metrics, (RazerBluetoothMetrics{80, 800, {800, 1600, 3200}}));
  EXPECT_EQ(scheduler.uptime() - poweredOn, 120ms);
}

TEST_F(RazerBluetoothConnection, IdentifierDecidesWhenKnownAndNameOtherwise) {
  const Uuid otherID = *Uuid::parse("F0F1F2F3-F4F5-8000-8000-D0D1D2D3D4D5");
  struct Case {
    const char* name;
    std::optional<Uuid> target;
    std::string targetName;
    std::optional<std::string> targetPeripheralName;  // none: the target mouse is gone
    std::optional<std::string> otherName;             // none: unnamed
    std::optional<std::int64_t> battery;              // 70: the target, 30: the other
  };
  const std::vector<Case> cases = {
      {"known identifier, another name", kMouseID, kMouseName, "Something Else", "Razer Orochi V2",
       70},
      // Another mouse of the same model is not taken for the one the driver names.
      {"known identifier gone, same name nearby", kMouseID, kMouseName, std::nullopt,
       "Razer Orochi V2", std::nullopt},
      {"no identifier, name contained", std::nullopt, "Orochi V2", std::nullopt,
       "Razer Orochi V2 (BT)", 30},
      {"no identifier, name containing", std::nullopt, "Razer Orochi V2 (BT) Mouse", std::nullopt,
       "Razer Orochi V2 (BT)", 30},
      {"no identifier, unnamed peripheral", std::nullopt, kMouseName, std::nullopt, std::nullopt,
       std::nullopt},
      {"no identifier, empty normalized name", std::nullopt, "--", std::nullopt, "--",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto system = std::make_shared<sim::SimBluetoothSystem>();
    std::optional<Mouse> target;
    if (c.targetPeripheralName) {
      target.emplace(*system, kMouseID, *c.targetPeripheralName);
      target->update([](Mouse::State& state) { state.batteryLevel = 70; });
    }
    Mouse other(*system, otherID, "");
    other.device()->setName(c.otherName);
    other.update([](Mouse::State& state) { state.batteryLevel = 30; });
    bluetooth = system;
    freshTransport();
    const auto answer = read(Fields::battery, c.target, c.targetName);
    EXPECT_EQ(answer.metrics ? answer.metrics->batteryPercent : std::nullopt, c.battery);
    if (!c.battery) {
      EXPECT_EQ(answer.took, 3500ms);  // the scan found nothing it could take
      EXPECT_EQ(system->scanCount(), 1);
    }
  }
}

TEST_F(RazerBluetoothConnection, SessionsSpareDiscoveryUntilTheyNoLongerSuffice) {
  read();
  // The mouse drops its vendor service: the session keeps only the battery.
  mouse.device()->modifyServices({razer_bluetooth::vendorServiceUuid()});
  scheduler.advance(61s);
  bluetooth->clearCalls();
  // A battery-only read needs nothing from the vendor service.
  EXPECT_EQ(read(Fields::battery).metrics->batteryPercent, 80);
  EXPECT_EQ(calls(), std::vector<Call>{Call::readValue});
  // A DPI read discovers both services again.
  bluetooth->clearCalls();
  EXPECT_EQ(read(Fields::dpi).metrics->dpi, 800);
  EXPECT_EQ(calls().front(), Call::discoverServices);

  // A new handle for the same mouse replaces the session: discovery again.
  bluetooth->renewHandles(mouse.device());
  scheduler.advance(1s);
  bluetooth->clearCalls();
  EXPECT_EQ(read(Fields::dpi).metrics->dpi, 800);
  EXPECT_EQ(calls().front(), Call::discoverServices);
  EXPECT_EQ(transport->sessionCount(), 1U);
}

TEST_F(RazerBluetoothConnection, OtherPeripheralsLosingTheirLinkDoNotDisturb) {
  const Uuid otherID = *Uuid::parse("F0F1F2F3-F4F5-8000-8000-D0D1D2D3D4D5");
  Mouse other(*bluetooth, otherID, "Razer Basilisk");
  read(Fields::all, otherID, "Razer Basilisk");
  scheduler.advance(1s);
  mouse.device()->onNextCall(Call::writeValue, [&] { bluetooth->disconnect(other.device()); });
  const auto answer = read();
  EXPECT_EQ(answer.metrics, (RazerBluetoothMetrics{80, 800, {800, 1600, 3200}}));
  EXPECT_EQ(answer.took, 120ms);
}

TEST_F(RazerBluetoothConnection, SleepingMouseKeepsItsConnectionRequest) {
  bluetooth->disconnect(mouse.device());
  mouse.device()->setReachable(false);
  EXPECT_EQ(read().took, 3500ms);
  // The request made for the ended operation completes later; the next read
  // finds the mouse connected and asks for no new connection.
  mouse.device()->setReachable(true);
  scheduler.advance(2s);  // past the back-off of the failed read
  EXPECT_TRUE(mouse.device()->isConnected());
  bluetooth->clearCalls();
  EXPECT_EQ(read().metrics, (RazerBluetoothMetrics{80, 800, {800, 1600, 3200}}));
  const auto kinds = calls();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Call::connect), 0);
}

TEST_F(RazerBluetoothConnection, LateEventsOfAnEndedOperationChangeNothing) {
  read();
  scheduler.advance(1s);
  // Everything the mouse says now arrives after the operation has timed out.
  mouse.device()->setEventDelay(5s);
  const auto late = read(Fields::dpi);
  EXPECT_EQ(late.took, 3500ms);
  mouse.update([](Mouse::State& state) { state.activeStageID = 3; });
  scheduler.advance(10s);
  EXPECT_FALSE(transport->isOperationRunning());
  EXPECT_EQ(transport->cachedMetrics(key())->dpi, 800);
}

}  // namespace
}  // namespace clikora
