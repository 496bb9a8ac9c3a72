/*
 * Keeps the ordered event taps and runs events through them. insert() places each tap by location
 * and placement and returns a Handle. The Handle's attach, detach, enable and destroy calls set
 * the tap's atomic flags and then call refreshSelected(), which recomputes the cached type mask
 * and active flag. run() walks a snapshot, so a tap removed meanwhile stays alive and is only
 * skipped by its flag. A callback may post events through a ChainProxy that continues after its
 * own tap.
 */
#include "platform/tap_chain.hpp"

#include <algorithm>
#include <utility>

namespace clikora::platform {

// The handle given to the tap's owner; destroying it takes the tap out of the chain.
class TapChain::Handle final : public EventTap {
 public:
  Handle(std::weak_ptr<TapChain*> chain, std::shared_ptr<Tap> tap, AttachCheck canAttach)
      : chain_(std::move(chain)), tap_(std::move(tap)), canAttach_(std::move(canAttach)) {}
  ~Handle() override {
    // Marking removed before unlinking makes a run that already holds a snapshot skip this tap,
    // even though the snapshot keeps it alive.
    tap_->removed = true;
    // The chain's destructor resets this shared pointer under its lock, so after the chain is gone
    // lock() yields null and only the flag is set.
    if (auto chain = chain_.lock()) (*chain)->remove(tap_.get());
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool attachToRunLoop() override {
    // With an empty check, attaching is always allowed; a failing check changes no flag and no
    // selected types.
    if (canAttach_ && !canAttach_()) return false;
    tap_->attached = true;
    refresh();
    return true;
  }
  void detachFromRunLoop() override {
    tap_->attached = false;
    refresh();
  }
  void setEnabled(bool enabled) override {
    tap_->enabled = enabled;
    refresh();
  }
  [[nodiscard]] bool isEnabled() const override { return tap_->enabled; }

 private:
  void refresh() {
    if (auto chain = chain_.lock()) (*chain)->refreshSelected();
  }

  std::weak_ptr<TapChain*> chain_;
  std::shared_ptr<Tap> tap_;
  AttachCheck canAttach_;
};

// The proxy of the tap at `index` of `chain`: a posted event runs through the
// taps behind it at once.
class TapChain::ChainProxy final : public TapProxy {
 public:
  ChainProxy(const Snapshot& chain, std::size_t index, Observer& observer)
      : chain_(chain), index_(index), observer_(observer) {}
  void post(Event event) override {
    observer_.postedThroughProxy(event);
    // Starting at index_ + 1 means the posted event skips the posting tap and every tap before it;
    // if a later tap swallows it, nothing is delivered.
    if (auto out = TapChain::run(chain_, index_ + 1, std::move(event), observer_)) {
      observer_.delivered(std::move(*out));
    }
  }

 private:
  // This is a reference, so the proxy must not outlive the run() or disable() call that created
  // it.
  const Snapshot& chain_;
  std::size_t index_;
  Observer& observer_;
};

TapChain::TapChain() : self_(std::make_shared<TapChain*>(this)) {}

TapChain::~TapChain() {
  std::lock_guard lock(mutex_);
  self_.reset();
}

std::unique_ptr<EventTap> TapChain::insert(const EventTapSpec& spec, EventTapCallback callback,
                                           AttachCheck canAttach) {
  auto tap = std::make_shared<Tap>();
  tap->spec = spec;
  tap->callback = std::move(callback);
  {
    std::lock_guard lock(mutex_);
    auto position = std::find_if(taps_.begin(), taps_.end(), [&](const auto& other) {
      // A head insert stops at the first tap at the same or a later location, landing before its
      // peers; a tail append stops only after them. With taps at session, session, annotated, a
      // head-inserted session tap goes to index 0 and a tail-appended one to index 2.
      return spec.placement == EventTapPlacement::headInsert ? other->spec.location >= spec.location
                                                             : other->spec.location > spec.location;
    });
    taps_.insert(position, tap);
    // This counter only grows; removing a tap does not lower it.
    ++inserted_;
  }
  // A new tap starts detached and disabled, so the selected types cannot change until the handle
  // attaches or enables it; no refresh is needed here.
  return std::make_unique<Handle>(self_, std::move(tap), std::move(canAttach));
}

TapChain::Snapshot TapChain::snapshot() const {
  std::lock_guard lock(mutex_);
  return taps_;
}

std::size_t TapChain::insertedCount() const {
  std::lock_guard lock(mutex_);
  return inserted_;
}

std::optional<Event> TapChain::run(const Snapshot& chain, std::size_t from, Event event,
                                   Observer& observer) {
  for (std::size_t index = from; index < chain.size(); ++index) {
    Tap& tap = *chain[index];
    // The flags are read for each event, so a tap detached or disabled after the snapshot was
    // taken is skipped.
    if (tap.removed || !tap.attached || !tap.enabled) continue;
    if (!maskContains(tap.spec.mask, event.type())) continue;
    ChainProxy proxy(chain, index, observer);
    TapDecision decision = tap.callback(proxy, event);
    // A listen-only tap's callback still runs, but its decision is ignored, even a swallow.
    if (tap.spec.options == EventTapOptions::listenOnly) continue;
    switch (decision.kind()) {
      case TapDecision::Kind::pass:
        break;
      case TapDecision::Kind::swallow:
        return std::nullopt;
      case TapDecision::Kind::replace:
        // A replace decision without a replacement drops the event, as a swallow does.
        if (!decision.replacement()) return std::nullopt;
        event = std::move(*decision.replacement());
        break;
    }
  }
  return event;
}

std::size_t TapChain::firstAt(const Snapshot& chain, EventTapLocation location) {
  const auto from = std::find_if(chain.begin(), chain.end(),
                                 [&](const auto& tap) { return tap->spec.location >= location; });
  // If every tap is at an earlier location, this returns chain.size(), which run() treats as an
  // empty range.
  return static_cast<std::size_t>(from - chain.begin());
}

void TapChain::disable(const std::shared_ptr<Tap>& tap, std::uint32_t notice, Observer& observer) {
  tap->enabled = false;
  refreshSelected();
  // The tap is disabled even when it is detached or removed; only the notice is held back.
  if (tap->removed || !tap->attached) return;
  // In a one-tap snapshot, an event the callback posts starts at index 1, passes no other tap and
  // goes straight to observer.delivered().
  Snapshot single{tap};
  ChainProxy proxy(single, 0, observer);
  (void)tap->callback(proxy, Event(notice));
}

void TapChain::remove(const Tap* tap) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(taps_, [&](const auto& entry) { return entry.get() == tap; });
  }
  refreshSelected();
}

void TapChain::refreshSelected() {
  {
    std::lock_guard lock(mutex_);
    recompute();
  }
  // The handler runs after the lock is released, so it may call members that lock.
  if (changeHandler_) changeHandler_();
}

void TapChain::recompute() {
  EventMask mask = 0;
  bool active = false;
  for (const auto& tap : taps_) {
    if (tap->removed || !tap->attached) continue;
    // An attached but disabled tap adds no types to the mask, yet still counts for
    // activeAttached_.
    if (tap->enabled) mask |= tap->spec.mask;
    active = active || tap->spec.options == EventTapOptions::active;
  }
  // These release stores pair with the acquire loads in selectedTypes() and hasActiveTap(), which
  // read without the mutex.
  selected_.store(mask, std::memory_order_release);
  activeAttached_.store(active, std::memory_order_release);
}

}  // namespace clikora::platform
