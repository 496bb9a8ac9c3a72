#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/hid.hpp"
#include "platform/sim/mice/sim_vendor_mouse.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

struct SimRazerStage {
  std::uint8_t id = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

struct SimRazerMouseState {
  std::uint8_t batteryRaw = 0xFF;
  std::uint16_t dpi = 800;
  std::uint8_t pollingCode = 0x01;
  std::uint8_t activeStage = 1;
  std::uint8_t stageCount = 0;  // none: the count of `stages`
  std::vector<SimRazerStage> stages;
};

namespace detail {

// What the Razer engine keeps beside the state: the reply the next fetch gets, and
// the faults a test has set.
struct SimRazerMouseShared : SimHidMouseShared<SimRazerMouseState> {
  using Bytes = platform::hid::Bytes;

  bool late = false;
  std::optional<std::size_t> replySize;
  std::optional<Bytes> pending;
  std::optional<Bytes> held;
  SimStatusOverrides<std::uint8_t> statusOverrides;  // by command id
  std::vector<std::function<void(Bytes&)>> tamperers;

  void receive(SimHidDevice& device, const SentReport& report);
  // The reply to a 90-byte request, none when it is not one.
  std::optional<Bytes> answer(const Bytes& request);
  // Fills in the reply to the command it echoes, or marks it not supported.
  void handle(Bytes& reply);
};

}  // namespace detail

// A Razer mouse behind a simulated vendor interface. It answers each 90-byte
// feature request the way the mouse does: the fetched reply echoes the request
// with status 0x02, the data filled in, and a fresh checksum. Writes change its
// state. A test can make it answer a command with a given status, tamper with the
// next replies, or stay silent (every fetch fails).
class SimRazerMouse : public SimHidVendorMouse<detail::SimRazerMouseShared> {
 public:
  using Stage = SimRazerStage;
  using State = SimRazerMouseState;

  explicit SimRazerMouse(std::shared_ptr<SimHidDevice> device);

  // Answers the next `times` requests of command id `commandID` with `status`.
  void answerWithStatus(std::uint8_t commandID, std::uint8_t status, int times = 1000);
  // The next replies, one per request, are altered by these functions in order.
  void tamperNext(std::vector<std::function<void(Bytes&)>> tamperers);
  // Each fetch gets the reply to the request before the last one (none at first).
  void setLate(bool late);
  // The next `times` replies echo another transaction id.
  void answerWithWrongTransaction(int times = 1);
  // Fetched replies are cut or padded to `size` bytes (none: the full 90).
  void setReplySize(std::optional<std::size_t> size);

  static std::uint8_t checksum(const Bytes& report);
};

}  // namespace clikora::sim
