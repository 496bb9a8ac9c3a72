/*
 * Simulates the Razer mouse's HID vendor exchange. A sent report goes to
 * SimRazerMouseShared::receive, which builds the reply with answer and handle and stores it as the
 * pending reply. The get-report handler set up by the constructor returns that reply on the next
 * feature fetch. The test knobs all write the shared part under its mutex: status overrides by
 * command id, a queue of tamperers used one per reply, a late mode that hands out the previous
 * reply, and a reply size. The checksum is the XOR of bytes 2 to 87 and sits in byte 88.
 */
#include "platform/sim/mice/sim_razer_mouse.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace clikora::sim {

SimRazerMouse::SimRazerMouse(std::shared_ptr<SimHidDevice> device)
    : SimHidVendorMouse(std::move(device)) {
  // The handler captures the shared part by shared pointer, so it still works after this object is
  // gone. A fetch does not consume `pending`: repeated fetches get the same reply until the next
  // request replaces it.
  device_->setGetReportHandler([shared = shared_](platform::hid::ReportType type, std::uint8_t,
                                                  std::size_t) -> std::optional<Bytes> {
    std::lock_guard lock(shared->mutex);
    if (type != platform::hid::ReportType::feature || shared->silent) return std::nullopt;
    auto reply = shared->pending;
    // Only the returned copy is resized. For example, replySize 64 drops bytes 64 to 89, checksum
    // included, and replySize 100 pads ten zero bytes.
    if (reply && shared->replySize) reply->resize(*shared->replySize, 0x00);
    return reply;
  });
}

void SimRazerMouse::answerWithStatus(std::uint8_t commandID, std::uint8_t status, int times) {
  std::lock_guard lock(shared_->mutex);
  shared_->statusOverrides.set(commandID, status, times);
}

void SimRazerMouse::tamperNext(std::vector<std::function<void(Bytes&)>> tamperers) {
  std::lock_guard lock(shared_->mutex);
  shared_->tamperers = std::move(tamperers);
}

void SimRazerMouse::setLate(bool late) {
  std::lock_guard lock(shared_->mutex);
  shared_->late = late;
  // Dropping the held reply means the first request after this call leaves nothing to fetch in
  // late mode.
  shared_->held.reset();
}

void SimRazerMouse::answerWithWrongTransaction(int times) {
  // Each tamperer bumps the transaction id in byte 1 and then recomputes the checksum, so that
  // only the id is wrong. It relies on answer always producing 90-byte replies.
  std::vector<std::function<void(Bytes&)>> tamperers(
      static_cast<std::size_t>(times), [](Bytes& reply) {
        reply[1] = static_cast<std::uint8_t>(reply[1] + 1);
        reply[88] = checksum(reply);
      });
  tamperNext(std::move(tamperers));
}

void SimRazerMouse::setReplySize(std::optional<std::size_t> size) {
  std::lock_guard lock(shared_->mutex);
  shared_->replySize = size;
}

std::uint8_t SimRazerMouse::checksum(const Bytes& report) {
  std::uint8_t sum = 0;
  // The loop stops at byte 88 or at the end of a shorter report; a 10-byte report sums bytes 2 to
  // 9.
  for (std::size_t i = 2; i < 88 && i < report.size(); ++i)
    sum = static_cast<std::uint8_t>(sum ^ report[i]);
  return sum;
}

namespace detail {

void SimRazerMouseShared::receive(SimHidDevice&, const SentReport& report) {
  std::lock_guard lock(mutex);
  auto reply = answer(report.bytes);
  // A late mouse still holds the previous answer when the next fetch comes.
  if (late) std::swap(reply, held);
  pending = std::move(reply);
}

std::optional<SimRazerMouseShared::Bytes> SimRazerMouseShared::answer(const Bytes& request) {
  // A malformed request returns before status overrides and tamperers are consulted, so it
  // consumes neither.
  if (request.size() != 90 || request[88] != SimRazerMouse::checksum(request)) return std::nullopt;
  Bytes reply = request;
  reply[0] = 0x02;
  handle(reply);
  // The override is keyed by command id alone, whatever the class, and it replaces both 0x02 and
  // the 0x05 that handle may have set.
  if (auto status = statusOverrides.take(request[7])) reply[0] = *status;
  // The checksum is recomputed before the tamperers run, so they get a valid reply and may break
  // it on purpose.
  reply[88] = SimRazerMouse::checksum(reply);
  if (!tamperers.empty()) {
    tamperers.front()(reply);
    tamperers.erase(tamperers.begin());
  }
  return reply;
}

void SimRazerMouseShared::handle(Bytes& reply) {
  const std::uint8_t commandClass = reply[6];
  const std::uint8_t commandID = reply[7];
  // arg(k) is byte 8 + k of the reply: the argument area after the 8-byte header.
  auto arg = [&](std::size_t k) -> std::uint8_t& { return reply[8 + k]; };
  if (commandClass == 0x07 && commandID == 0x80) {
    arg(1) = state.batteryRaw;
  } else if (commandClass == 0x04 && commandID == 0x85) {
    // The DPI goes out big-endian, twice, as x then y: 1600 is 0x0640, so arg 1..4 become 06 40 06
    // 40.
    arg(1) = static_cast<std::uint8_t>(state.dpi >> 8);
    arg(2) = static_cast<std::uint8_t>(state.dpi & 0xFF);
    arg(3) = arg(1);
    arg(4) = arg(2);
  } else if (commandClass == 0x00 && commandID == 0x85) {
    arg(0) = state.pollingCode;
  } else if (commandClass == 0x04 && commandID == 0x86) {
    arg(1) = state.activeStage;
    // A nonzero stageCount lets the reported count differ from the number of entries written.
    arg(2) =
        state.stageCount != 0 ? state.stageCount : static_cast<std::uint8_t>(state.stages.size());
    // Each stage takes 7 bytes from arg 3, and bytes 5 and 6 of each entry keep the echoed
    // request. The bound lets k go up to 10 (3 + 70 + 6 = 79), which keeps writes below arg 80,
    // the checksum byte 88.
    for (std::size_t k = 0; k < state.stages.size() && 3 + 7 * k + 6 < 80; ++k) {
      const SimRazerStage& stage = state.stages[k];
      const std::size_t at = 3 + 7 * k;
      arg(at) = stage.id;
      arg(at + 1) = static_cast<std::uint8_t>(stage.x >> 8);
      arg(at + 2) = static_cast<std::uint8_t>(stage.x & 0xFF);
      arg(at + 3) = static_cast<std::uint8_t>(stage.y >> 8);
      arg(at + 4) = static_cast<std::uint8_t>(stage.y & 0xFF);
    }
  } else if (commandClass == 0x04 && commandID == 0x06) {
    state.activeStage = arg(1);
    state.stageCount = 0;
    state.stages.clear();
    // At most 5 stages are read, whatever the count byte says; a count of 0 leaves the table
    // empty.
    for (std::size_t k = 0; k < std::min<std::size_t>(arg(2), 5); ++k) {
      const std::size_t at = 3 + 7 * k;
      state.stages.push_back(
          SimRazerStage{arg(at), static_cast<std::uint16_t>(arg(at + 1) << 8 | arg(at + 2)),
                        static_cast<std::uint16_t>(arg(at + 3) << 8 | arg(at + 4))});
    }
    // The DPI follows the active stage's x only when the 1-based index names an existing stage;
    // otherwise the DPI stays as it was.
    if (state.activeStage >= 1 && state.activeStage <= state.stages.size())
      state.dpi = state.stages[state.activeStage - 1U].x;
  } else if (commandClass == 0x00 && commandID == 0x05) {
    state.pollingCode = arg(0);
  } else {
    // An unknown command keeps the echoed arguments and gets status 0x05.
    reply[0] = 0x05;  // not supported
  }
}

}  // namespace detail

}  // namespace clikora::sim
