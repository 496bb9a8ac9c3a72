#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace clikora {

// Keeps one connection to a Signal alive; the handler is disconnected when the
// subscription is destroyed or reset. Outliving the signal is safe.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      disconnect_ = std::exchange(other.disconnect_, {});
    }
    return *this;
  }
  ~Subscription() { reset(); }

  void reset() {
    if (auto disconnect = std::exchange(disconnect_, {})) disconnect();
  }
  [[nodiscard]] bool isConnected() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

// A synchronous multicast callback list. Handlers run on the emitting thread in
// connection order; a handler may connect or disconnect others while it runs
// (a handler disconnected during an emission is not called afterwards).
template <typename... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Subscription connect(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    {
      std::lock_guard lock(state_->mutex);
      state_->slots.push_back(slot);
    }
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weakState, weakSlot] {
      auto liveState = weakState.lock();
      auto liveSlot = weakSlot.lock();
      if (!liveState || !liveSlot) return;
      std::lock_guard lock(liveState->mutex);
      liveSlot->connected = false;
      std::erase(liveState->slots, liveSlot);
    });
  }

  void emit(Args... args) const {
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
      std::lock_guard lock(state_->mutex);
      snapshot = state_->slots;
    }
    for (const auto& slot : snapshot) {
      bool connected = false;
      {
        std::lock_guard lock(state_->mutex);
        connected = slot->connected;
      }
      if (connected) slot->handler(args...);
    }
  }

  [[nodiscard]] std::size_t handlerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->slots.size();
  }

 private:
  struct Slot {
    Handler handler;
    bool connected;
  };
  struct State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Slot>> slots;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace clikora
