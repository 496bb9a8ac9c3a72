#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/hid.hpp"
#include "platform/sim/mice/sim_vendor_mouse.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

struct SimSteelSeriesMouseState {
  std::uint8_t activeStage = 0;                    // counted from 0
  std::array<std::uint8_t, 2> stageValues{7, 15};  // encoded DPI of stages 0 and 1
  std::uint8_t rateByte = 0;                       // last rate code or divisor written
  std::size_t probeReplySize = 2;
  std::size_t settingsReplySize = 64;  // shorter or longer replies for the fault cases
  int saves = 0;
  bool ignoreDPIFrames = false;
};

namespace detail {

// What the SteelSeries engine keeps beside the state: its protocol version, how it
// sends its replies, and the replies held back.
struct SimSteelSeriesMouseShared : SimHidMouseShared<SimSteelSeriesMouseState> {
  using Bytes = platform::hid::Bytes;

  int version = 2;
  bool noiseBeforeReply = false;
  bool holdReplies = false;
  std::vector<Bytes> held;

  void receive(SimHidDevice& device, const SentReport& sent);
  // The reply to a report, if it asks for one.
  std::optional<Bytes> handle(const Bytes& report);
};

}  // namespace detail

// A SteelSeries mouse behind a simulated vendor interface, speaking one protocol
// version. It answers a probe with a short report and a settings request with a
// 64-byte settings report, both as input reports on the main queue; setting
// frames change its state and save frames are counted. A test can make it
// silent, hold its replies back, or send an unrelated report before each reply.
class SimSteelSeriesMouse : public SimHidVendorMouse<detail::SimSteelSeriesMouseShared> {
 public:
  using State = SimSteelSeriesMouseState;

  SimSteelSeriesMouse(std::shared_ptr<SimHidDevice> device, int version);

  void setNoiseBeforeReply(bool noise);
  void setHoldReplies(bool hold);
  // Sends the replies held back so far.
  void releaseHeld();
};

}  // namespace clikora::sim
