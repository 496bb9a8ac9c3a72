#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/events.hpp"

namespace clikora::platform {

// The ordered taps of an event stream. Taps are ordered by location (HID, session,
// annotated session) and, within one location, by placement: a head-inserted tap
// goes before the taps already at its location, a tail-appended one after them.
// An event runs through a snapshot of the chain, so taps may be added or removed
// meanwhile. Thread-safe; callbacks run on the thread that runs the chain.
class TapChain {
 public:
  struct Tap {
    EventTapSpec spec;
    EventTapCallback callback;
    std::atomic<bool> attached{false};
    std::atomic<bool> enabled{false};
    std::atomic<bool> removed{false};
  };
  using Snapshot = std::vector<std::shared_ptr<Tap>>;

  // Told what happens to the events a tap callback posts through its proxy.
  class Observer {
   public:
    virtual ~Observer() = default;
    // The callback posted `event`; it runs through the taps behind that tap next.
    virtual void postedThroughProxy(const Event& /*event*/) {}
    // A proxy-posted event came out of the chain.
    virtual void delivered(Event event) = 0;
  };

  // Answers whether a tap may attach to the calling thread's loop.
  using AttachCheck = std::function<bool()>;

  TapChain();
  ~TapChain();
  TapChain(const TapChain&) = delete;
  TapChain& operator=(const TapChain&) = delete;

  // Adds a tap; the handle removes it when destroyed, even after the chain is gone.
  std::unique_ptr<EventTap> insert(const EventTapSpec& spec, EventTapCallback callback,
                                   AttachCheck canAttach = {});

  [[nodiscard]] Snapshot snapshot() const;
  // The event types that some attached, enabled tap selects; lock-free.
  [[nodiscard]] EventMask selectedTypes() const {
    return selected_.load(std::memory_order_acquire);
  }
  // Whether some active (not listen-only) tap is attached, enabled or not; lock-free.
  [[nodiscard]] bool hasActiveTap() const {
    return activeAttached_.load(std::memory_order_acquire);
  }
  // Called after every change of which taps are attached and enabled; set before use.
  void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }
  // Recomputes selectedTypes() and hasActiveTap() after a tap's flags were changed directly.
  void refreshSelected();
  // How many taps were ever inserted.
  [[nodiscard]] std::size_t insertedCount() const;

  // Runs `event` through the taps of `chain` from index `from`: what comes out, or
  // none when a tap swallowed it. Listen-only taps see it but cannot change it.
  static std::optional<Event> run(const Snapshot& chain, std::size_t from, Event event,
                                  Observer& observer);
  // The index of the first tap at `location` or behind it.
  static std::size_t firstAt(const Snapshot& chain, EventTapLocation location);

  // The system turns `tap` off: it is disabled and, when attached, its callback gets
  // the notice (event_type::tapDisabledByTimeout or tapDisabledByUserInput).
  void disable(const std::shared_ptr<Tap>& tap, std::uint32_t notice, Observer& observer);

 private:
  class Handle;
  class ChainProxy;

  void remove(const Tap* tap);
  void recompute();  // with the lock held

  mutable std::mutex mutex_;
  Snapshot taps_;
  std::size_t inserted_ = 0;
  std::atomic<EventMask> selected_{0};
  std::atomic<bool> activeAttached_{false};
  std::function<void()> changeHandler_;
  std::shared_ptr<TapChain*> self_;
};

}  // namespace clikora::platform
