#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/hid.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

// A SteelSeries mouse behind a simulated vendor interface, speaking one protocol
// version. It answers a probe with a short report and a settings request with a
// 64-byte settings report, both as input reports on the main queue; setting
// frames change its state and save frames are counted. A test can make it
// silent, hold its replies back, or send an unrelated report before each reply.
class SimSteelSeriesMouse {
 public:
  using Bytes = platform::hid::Bytes;
  struct State {
    std::uint8_t activeStage = 0;                    // counted from 0
    std::array<std::uint8_t, 2> stageValues{7, 15};  // encoded DPI of stages 0 and 1
    std::uint8_t rateByte = 0;                       // last rate code or divisor written
    std::size_t probeReplySize = 2;
    std::size_t settingsReplySize = 64;  // shorter or longer replies for the fault cases
    int saves = 0;
    bool ignoreDPIFrames = false;
  };

  SimSteelSeriesMouse(std::shared_ptr<SimHidDevice> device, int version)
      : device_(std::move(device)), shared_(std::make_shared<Shared>()) {
    shared_->version = version;
    auto shared = shared_;
    device_->setSentReportHandler([shared](SimHidDevice& hid, const SentReport& sent) {
      std::vector<Bytes> replies;
      std::function<void()> action;
      {
        std::lock_guard lock(shared->mutex);
        action = std::exchange(shared->nextRequestAction, {});
      }
      if (action) action();
      {
        std::lock_guard lock(shared->mutex);
        if (sent.type != platform::hid::ReportType::output || sent.bytes.size() < 8) return;
        auto reply = shared->handle(sent.bytes);
        if (!reply || shared->silent) return;
        if (shared->noiseBeforeReply) replies.push_back(Bytes(64, 0xEE));
        replies.push_back(std::move(*reply));
        if (shared->holdReplies) {
          shared->held.insert(shared->held.end(), replies.begin(), replies.end());
          return;
        }
      }
      for (auto& reply : replies) hid.injectInputReport(0, std::move(reply));
    });
  }

  template <typename Change>
  void update(Change change) {
    std::lock_guard lock(shared_->mutex);
    change(shared_->state);
  }
  [[nodiscard]] State state() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
  }
  void setSilent(bool silent) {
    std::lock_guard lock(shared_->mutex);
    shared_->silent = silent;
  }
  void setNoiseBeforeReply(bool noise) {
    std::lock_guard lock(shared_->mutex);
    shared_->noiseBeforeReply = noise;
  }
  void setHoldReplies(bool hold) {
    std::lock_guard lock(shared_->mutex);
    shared_->holdReplies = hold;
  }
  // Runs `action` once, when the next report arrives and before it is handled (a
  // test unplugs the mouse there).
  void onNextRequest(std::function<void()> action) {
    std::lock_guard lock(shared_->mutex);
    shared_->nextRequestAction = std::move(action);
  }
  // The next `times` reports (all when none) are refused by the device.
  void failSends(std::optional<int> times = std::nullopt) {
    device_->fail(SimHidOperation::setReport, platform::hid::Status::ioError, times);
  }
  // Sends `count` input reports that answer nothing, as a mouse reporting its
  // buttons on the vendor interface does.
  void sendUnsolicited(const Bytes& report, int count = 1) {
    for (int i = 0; i < count; ++i) device_->injectInputReport(0, report);
  }
  // Sends the replies held back so far.
  void releaseHeld() {
    std::vector<Bytes> held;
    {
      std::lock_guard lock(shared_->mutex);
      held.swap(shared_->held);
    }
    for (auto& reply : held) device_->injectInputReport(0, std::move(reply));
  }

 private:
  struct Shared {
    std::mutex mutex;
    int version = 2;
    State state;
    bool silent = false;
    bool noiseBeforeReply = false;
    bool holdReplies = false;
    std::function<void()> nextRequestAction;
    std::vector<Bytes> held;

    // The reply to a report, if it asks for one.
    std::optional<Bytes> handle(const Bytes& report) {
      const std::uint8_t command = report[1];
      const bool v2 = version == 2;
      if (command == (v2 ? 0x90 : 0x10)) {
        Bytes reply(state.probeReplySize, 0x00);
        reply[0] = 0x01;  // firmware version
        return reply;
      }
      if (version != 1 && command == (v2 ? 0x92 : 0x16)) {
        Bytes reply(std::max<std::size_t>(state.settingsReplySize, 5), 0x00);
        if (v2) {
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
        const std::size_t stage = report[stageIndex] - 1U;
        if (!state.ignoreDPIFrames && stage < 2) state.stageValues[stage] = report[stageIndex + 1];
      } else if (command == (v2 ? 0x54 : 0x04)) {
        state.rateByte = report[3];
      } else if (command == (v2 ? 0x59 : 0x09)) {
        ++state.saves;
      }
      return std::nullopt;
    }
  };

  std::shared_ptr<SimHidDevice> device_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace clikora::sim
