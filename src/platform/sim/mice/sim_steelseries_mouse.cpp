/*
 * Simulates the SteelSeries vendor exchange. An output report of at least 8 bytes goes to handle,
 * which changes state for setting frames and returns a reply only for the probe and the settings
 * request. receive then injects that reply as an input report with id 0, or appends it to `held`
 * until releaseHeld sends it. Version 2 uses commands 0x90, 0x92, 0x53, 0x54 and 0x59; other
 * versions use 0x10, 0x16, 0x03, 0x04 and 0x09; version 1 has no settings request.
 */
#include "platform/sim/mice/sim_steelseries_mouse.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace clikora::sim {

SimSteelSeriesMouse::SimSteelSeriesMouse(std::shared_ptr<SimHidDevice> device, int version)
    : SimHidVendorMouse(std::move(device)) {
  std::lock_guard lock(shared_->mutex);
  shared_->version = version;
}

void SimSteelSeriesMouse::setNoiseBeforeReply(bool noise) {
  std::lock_guard lock(shared_->mutex);
  shared_->noiseBeforeReply = noise;
}

void SimSteelSeriesMouse::setHoldReplies(bool hold) {
  std::lock_guard lock(shared_->mutex);
  shared_->holdReplies = hold;
}

void SimSteelSeriesMouse::releaseHeld() {
  std::vector<Bytes> held;
  {
    std::lock_guard lock(shared_->mutex);
    held.swap(shared_->held);
  }
  // Swapping under the lock and injecting after it is released matches receive, which also injects
  // outside the lock.
  for (auto& reply : held) device_->injectInputReport(0, std::move(reply));
}

namespace detail {

void SimSteelSeriesMouseShared::receive(SimHidDevice& device, const SentReport& sent) {
  std::vector<Bytes> replies;
  {
    std::lock_guard lock(mutex);
    if (sent.type != platform::hid::ReportType::output || sent.bytes.size() < 8) return;
    auto reply = handle(sent.bytes);
    // handle runs before the silent check, so a silent mouse still applies setting frames and
    // counts saves; it only sends nothing.
    if (!reply || silent) return;
    if (noiseBeforeReply) replies.push_back(Bytes(64, 0xEE));
    replies.push_back(std::move(*reply));
    if (holdReplies) {
      // The 64-byte noise report is held together with the reply, so releaseHeld sends both in
      // their original order.
      held.insert(held.end(), replies.begin(), replies.end());
      return;
    }
  }
  for (auto& reply : replies) device.injectInputReport(0, std::move(reply));
}

std::optional<SimSteelSeriesMouseShared::Bytes> SimSteelSeriesMouseShared::handle(
    const Bytes& report) {
  const std::uint8_t command = report[1];
  const bool v2 = version == 2;
  if (command == (v2 ? 0x90 : 0x10)) {
    Bytes reply(state.probeReplySize, 0x00);
    reply[0] = 0x01;  // firmware version
    return reply;
  }
  if (version != 1 && command == (v2 ? 0x92 : 0x16)) {
    // The buffer is built with at least 5 bytes so index 4 can be written, then cut to
    // settingsReplySize. With a size of 3, a v2 reply keeps only bytes 0 to 2: the stage and
    // stageValues[0].
    Bytes reply(std::max<std::size_t>(state.settingsReplySize, 5), 0x00);
    if (v2) {
      // The state counts stages from 0, while the reply counts them from 1.
      reply[1] = static_cast<std::uint8_t>(state.activeStage + 1);
      reply[2] = state.stageValues[0];
      reply[4] = state.stageValues[1];
    } else {
      reply[0] = static_cast<std::uint8_t>(state.activeStage + 1);
    }
    reply.resize(state.settingsReplySize);
    return reply;
  }
  if (command == (v2 ? 0x53 : 0x03)) {
    const std::size_t stageIndex = version == 1 ? 2 : 3;
    // The stage number is 1-based. Number 0 wraps to a huge value, so `stage < 2` rejects it as it
    // rejects 3. For example, v2 bytes [3]=2 and [4]=20 set stageValues[1] to 20.
    const std::size_t stage = report[stageIndex] - 1U;
    if (!state.ignoreDPIFrames && stage < 2) state.stageValues[stage] = report[stageIndex + 1];
  } else if (command == (v2 ? 0x54 : 0x04)) {
    state.rateByte = report[3];
  } else if (command == (v2 ? 0x59 : 0x09)) {
    ++state.saves;
  }
  // Setting and save frames get no reply.
  return std::nullopt;
}

}  // namespace detail

}  // namespace clikora::sim
