#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/hid.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

// A Razer mouse behind a simulated vendor interface. It answers each 90-byte
// feature request the way the mouse does: the fetched reply echoes the request
// with status 0x02, the data filled in, and a fresh checksum. Writes change its
// state. A test can make it answer a command with a given status, tamper with the
// next replies, or stay silent.
class SimRazerMouse {
 public:
  using Bytes = platform::hid::Bytes;
  struct Stage {
    std::uint8_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
  };
  struct State {
    std::uint8_t batteryRaw = 0xFF;
    std::uint16_t dpi = 800;
    std::uint8_t pollingCode = 0x01;
    std::uint8_t activeStage = 1;
    std::uint8_t stageCount = 0;  // none: the count of `stages`
    std::vector<Stage> stages;
  };

  explicit SimRazerMouse(std::shared_ptr<SimHidDevice> device)
      : device_(std::move(device)), shared_(std::make_shared<Shared>()) {
    auto shared = shared_;
    device_->setSentReportHandler([shared](SimHidDevice&, const SentReport& report) {
      std::function<void()> action;
      {
        std::lock_guard lock(shared->mutex);
        action = std::exchange(shared->nextRequestAction, {});
      }
      if (action) action();
      std::lock_guard lock(shared->mutex);
      auto reply = shared->answer(report.bytes);
      // A late mouse still holds the previous answer when the next fetch comes.
      if (shared->late) std::swap(reply, shared->held);
      shared->pending = std::move(reply);
    });
    device_->setGetReportHandler([shared](platform::hid::ReportType type, std::uint8_t,
                                          std::size_t) -> std::optional<Bytes> {
      std::lock_guard lock(shared->mutex);
      if (type != platform::hid::ReportType::feature || shared->silent) return std::nullopt;
      auto reply = shared->pending;
      if (reply && shared->replySize) reply->resize(*shared->replySize, 0x00);
      return reply;
    });
  }

  // Runs `change` on the mouse's state under its lock.
  template <typename Change>
  void update(Change change) {
    std::lock_guard lock(shared_->mutex);
    change(shared_->state);
  }
  [[nodiscard]] State state() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
  }
  // Answers the next `times` requests of command id `commandID` with `status`.
  void answerWithStatus(std::uint8_t commandID, std::uint8_t status, int times = 1000) {
    std::lock_guard lock(shared_->mutex);
    shared_->statusOverrides[commandID] = {status, times};
  }
  // The next replies, one per request, are altered by these functions in order.
  void tamperNext(std::vector<std::function<void(Bytes&)>> tamperers) {
    std::lock_guard lock(shared_->mutex);
    shared_->tamperers = std::move(tamperers);
  }
  // A silent mouse takes requests but every fetch fails.
  void setSilent(bool silent) {
    std::lock_guard lock(shared_->mutex);
    shared_->silent = silent;
  }

  // Each fetch gets the reply to the request before the last one (none at first).
  void setLate(bool late) {
    std::lock_guard lock(shared_->mutex);
    shared_->late = late;
    shared_->held.reset();
  }
  // The next `times` replies echo another transaction id.
  void answerWithWrongTransaction(int times = 1) {
    std::vector<std::function<void(Bytes&)>> tamperers(
        static_cast<std::size_t>(times), [](Bytes& reply) {
          reply[1] = static_cast<std::uint8_t>(reply[1] + 1);
          reply[88] = checksum(reply);
        });
    tamperNext(std::move(tamperers));
  }
  // Fetched replies are cut or padded to `size` bytes (none: the full 90).
  void setReplySize(std::optional<std::size_t> size) {
    std::lock_guard lock(shared_->mutex);
    shared_->replySize = size;
  }
  // Runs `action` once, when the next request arrives and before it is answered
  // (a test unplugs the mouse there).
  void onNextRequest(std::function<void()> action) {
    std::lock_guard lock(shared_->mutex);
    shared_->nextRequestAction = std::move(action);
  }
  // The next `times` requests (all when none) are refused by the device.
  void failSends(std::optional<int> times = std::nullopt) {
    device_->fail(SimHidOperation::setReport, platform::hid::Status::ioError, times);
  }
  // Sends `count` input reports that answer nothing.
  void sendUnsolicited(const Bytes& report, int count = 1) {
    for (int i = 0; i < count; ++i) device_->injectInputReport(0, report);
  }

  static std::uint8_t checksum(const Bytes& report) {
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < 88 && i < report.size(); ++i)
      sum = static_cast<std::uint8_t>(sum ^ report[i]);
    return sum;
  }

 private:
  struct Override {
    std::uint8_t status = 0;
    int remaining = 0;
  };
  struct Shared {
    std::mutex mutex;
    State state;
    bool silent = false;
    bool late = false;
    std::optional<std::size_t> replySize;
    std::function<void()> nextRequestAction;
    std::optional<Bytes> pending;
    std::optional<Bytes> held;
    std::map<std::uint8_t, Override> statusOverrides;
    std::vector<std::function<void(Bytes&)>> tamperers;

    std::optional<Bytes> answer(const Bytes& request) {
      if (request.size() != 90 || request[88] != checksum(request)) return std::nullopt;
      Bytes reply = request;
      reply[0] = 0x02;
      handle(reply);
      if (auto it = statusOverrides.find(request[7]);
          it != statusOverrides.end() && it->second.remaining > 0) {
        reply[0] = it->second.status;
        --it->second.remaining;
      }
      reply[88] = checksum(reply);
      if (!tamperers.empty()) {
        tamperers.front()(reply);
        tamperers.erase(tamperers.begin());
      }
      return reply;
    }

    void handle(Bytes& reply) {
      const std::uint8_t commandClass = reply[6];
      const std::uint8_t commandID = reply[7];
      auto arg = [&](std::size_t k) -> std::uint8_t& { return reply[8 + k]; };
      if (commandClass == 0x07 && commandID == 0x80) {
        arg(1) = state.batteryRaw;
      } else if (commandClass == 0x04 && commandID == 0x85) {
        arg(1) = static_cast<std::uint8_t>(state.dpi >> 8);
        arg(2) = static_cast<std::uint8_t>(state.dpi & 0xFF);
        arg(3) = arg(1);
        arg(4) = arg(2);
      } else if (commandClass == 0x00 && commandID == 0x85) {
        arg(0) = state.pollingCode;
      } else if (commandClass == 0x04 && commandID == 0x86) {
        arg(1) = state.activeStage;
        arg(2) = state.stageCount != 0 ? state.stageCount
                                       : static_cast<std::uint8_t>(state.stages.size());
        for (std::size_t k = 0; k < state.stages.size() && 3 + 7 * k + 6 < 80; ++k) {
          const Stage& stage = state.stages[k];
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
        for (std::size_t k = 0; k < std::min<std::size_t>(arg(2), 5); ++k) {
          const std::size_t at = 3 + 7 * k;
          state.stages.push_back(Stage{arg(at),
                                       static_cast<std::uint16_t>(arg(at + 1) << 8 | arg(at + 2)),
                                       static_cast<std::uint16_t>(arg(at + 3) << 8 | arg(at + 4))});
        }
        if (state.activeStage >= 1 && state.activeStage <= state.stages.size())
          state.dpi = state.stages[state.activeStage - 1U].x;
      } else if (commandClass == 0x00 && commandID == 0x05) {
        state.pollingCode = arg(0);
      } else {
        reply[0] = 0x05;  // not supported
      }
    }
  };

  std::shared_ptr<SimHidDevice> device_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace clikora::sim
