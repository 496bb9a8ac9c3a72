#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/hid.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

// What a simulated vendor mouse and its device handlers share under one lock: the
// mouse's state and whether it answers at all. Each engine derives its own shared
// part from it, adding what its protocol keeps. The handlers hold that part by a
// shared pointer, so they never reach into an engine that is gone.
template <typename State>
struct SimMouseShared {
  std::mutex mutex;
  State state;
  bool silent = false;
};

// The shared part of a mouse behind a simulated HID device: it also holds the
// action to run when the next request arrives.
template <typename State>
struct SimHidMouseShared : SimMouseShared<State> {
  std::function<void()> nextRequestAction;
};

// The knobs every simulated vendor mouse offers, over its shared part `Shared`
// (derived from SimMouseShared). The protocol is the engine's own.
template <typename Shared>
class SimVendorMouse {
 public:
  using State = decltype(Shared::state);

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
  // A silent mouse takes requests and answers none.
  void setSilent(bool silent) {
    std::lock_guard lock(shared_->mutex);
    shared_->silent = silent;
  }

 protected:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// A simulated vendor mouse behind a simulated HID device. Each report sent to the
// device goes to `Shared::receive(device, report)` (derived from SimHidMouseShared),
// which takes the lock itself.
template <typename Shared>
class SimHidVendorMouse : public SimVendorMouse<Shared> {
 public:
  using Bytes = platform::hid::Bytes;

  // Runs `action` once, when the next report arrives and before it is handled (a
  // test unplugs the mouse there).
  void onNextRequest(std::function<void()> action) {
    std::lock_guard lock(this->shared_->mutex);
    this->shared_->nextRequestAction = std::move(action);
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

 protected:
  explicit SimHidVendorMouse(std::shared_ptr<SimHidDevice> device) : device_(std::move(device)) {
    device_->setSentReportHandler(
        [shared = this->shared_](SimHidDevice& hid, const SentReport& report) {
          std::function<void()> action;
          {
            std::lock_guard lock(shared->mutex);
            action = std::exchange(shared->nextRequestAction, {});
          }
          // Outside the lock: the action may unplug the device.
          if (action) action();
          shared->receive(hid, report);
        });
  }

  std::shared_ptr<SimHidDevice> device_;
};

// Statuses a test makes a mouse answer in place of its own, per request key, each
// for a number of requests.
template <typename Key>
class SimStatusOverrides {
 public:
  void set(const Key& key, std::uint8_t status, int times) { overrides_[key] = {status, times}; }
  // The status to answer a request of `key` with, counted down; none once no
  // override is left for it.
  std::optional<std::uint8_t> take(const Key& key) {
    auto it = overrides_.find(key);
    if (it == overrides_.end() || it->second.remaining <= 0) return std::nullopt;
    --it->second.remaining;
    return it->second.status;
  }

 private:
  struct Override {
    std::uint8_t status = 0;
    int remaining = 0;
  };
  std::map<Key, Override> overrides_;
};

}  // namespace clikora::sim
