#include "platform/sim/sim_events.hpp"

#include <algorithm>
#include <utility>

namespace clikora::sim {

using platform::Event;
using platform::EventTapLocation;
using platform::EventTapOptions;
using platform::EventTapPlacement;
using platform::TapDecision;

namespace {
// Stops a tap that posts through its own location forever from hanging a test.
constexpr std::size_t kMaxPostedPerDelivery = 100'000;
}  // namespace

struct SimEventSystem::TapState {
  platform::EventTapSpec spec;
  platform::EventTapCallback callback;
  std::atomic<bool> attached{false};
  std::atomic<bool> enabled{false};
  std::atomic<bool> removed{false};
};

// The handle given to the tap's owner; destroying it takes the tap out of the chain.
class SimEventSystem::SimTap final : public platform::EventTap {
 public:
  SimTap(SimEventSystem* system, std::weak_ptr<bool> alive, std::shared_ptr<TapState> state)
      : system_(system), alive_(std::move(alive)), state_(std::move(state)) {}
  ~SimTap() override {
    state_->removed = true;
    if (auto alive = alive_.lock()) system_->remove(state_.get());
  }
  SimTap(const SimTap&) = delete;
  SimTap& operator=(const SimTap&) = delete;

  bool attachToRunLoop() override {
    if (system_->attachFails_) return false;
    state_->attached = true;
    return true;
  }
  void detachFromRunLoop() override { state_->attached = false; }
  void setEnabled(bool enabled) override { state_->enabled = enabled; }
  [[nodiscard]] bool isEnabled() const override { return state_->enabled; }

 private:
  SimEventSystem* system_;
  std::weak_ptr<bool> alive_;
  std::shared_ptr<TapState> state_;
};

// The proxy of the tap at `index` of `chain`: a posted event runs through the
// taps behind it at once.
class SimEventSystem::ChainProxy final : public platform::TapProxy {
 public:
  ChainProxy(SimEventSystem* system, const Chain& chain, std::size_t index)
      : system_(system), chain_(chain), index_(index) {}
  void post(Event event) override {
    system_->append(
        {EventLogEntry::Kind::postedThroughProxy, event, EventTapLocation::hid, 0, system_->now()});
    if (auto out = system_->run(chain_, index_ + 1, std::move(event))) {
      system_->append({EventLogEntry::Kind::delivered, std::move(*out), EventTapLocation::hid, 0,
                       system_->now()});
    }
  }

 private:
  SimEventSystem* system_;
  const Chain& chain_;
  std::size_t index_;
};

SimEventSystem::SimEventSystem(const Clock* clock) : clock_(clock) {}

SimEventSystem::~SimEventSystem() {
  std::lock_guard lock(mutex_);
  alive_.reset();
}

std::unique_ptr<platform::EventTap> SimEventSystem::createTap(const platform::EventTapSpec& spec,
                                                              platform::EventTapCallback callback) {
  std::lock_guard lock(mutex_);
  if (tapCreationFails_ || failingLocations_.contains(spec.location) || !callback) return nullptr;
  auto state = std::make_shared<TapState>();
  state->spec = spec;
  state->callback = std::move(callback);
  // Head-inserted taps go before the others at their location, tail-appended ones
  // after them.
  auto position = std::find_if(chain_.begin(), chain_.end(), [&](const auto& tap) {
    return spec.placement == EventTapPlacement::headInsert ? tap->spec.location >= spec.location
                                                           : tap->spec.location > spec.location;
  });
  chain_.insert(position, state);
  ++tapsCreated_;
  return std::make_unique<SimTap>(this, alive_, std::move(state));
}

std::optional<Event> SimEventSystem::createEvent() {
  if (eventCreationFails_) return std::nullopt;
  return Event{};
}

std::optional<Event> SimEventSystem::copyEvent(const Event& event) {
  if (eventCopyFails_) return std::nullopt;
  return event;
}

std::optional<Event> SimEventSystem::createKeyboardEvent(std::uint16_t virtualKey, bool keyDown) {
  if (eventCreationFails_) return std::nullopt;
  Event event(keyDown ? platform::event_type::keyDown : platform::event_type::keyUp);
  event.setIntegerField(platform::event_field::keyboardKeycode, virtualKey);
  return event;
}

void SimEventSystem::post(EventTapLocation location, Event event) {
  std::lock_guard lock(mutex_);
  log_.push_back({EventLogEntry::Kind::posted, event, location, 0, now()});
  inbox_.emplace_back(location, std::move(event));
}

void SimEventSystem::postToProcess(std::int32_t processID, Event event) {
  append({EventLogEntry::Kind::postedToProcess, std::move(event), EventTapLocation::hid, processID,
          now()});
}

platform::EventFlags SimEventSystem::combinedSessionFlags() const {
  return sessionFlags_;
}

std::optional<Event> SimEventSystem::feed(Event event) {
  Chain chain;
  {
    std::lock_guard lock(mutex_);
    chain = chain_;
  }
  auto out = run(chain, 0, std::move(event));
  if (out) append({EventLogEntry::Kind::delivered, *out, EventTapLocation::hid, 0, now()});
  deliverPosted();
  return out;
}

std::size_t SimEventSystem::deliverPosted() {
  std::size_t count = 0;
  while (count < kMaxPostedPerDelivery) {
    Chain chain;
    std::pair<EventTapLocation, Event> next;
    {
      std::lock_guard lock(mutex_);
      if (inbox_.empty()) break;
      next = std::move(inbox_.front());
      inbox_.pop_front();
      chain = chain_;
    }
    ++count;
    const auto from = std::find_if(chain.begin(), chain.end(), [&](const auto& tap) {
      return tap->spec.location >= next.first;
    });
    auto out = run(chain, static_cast<std::size_t>(from - chain.begin()), std::move(next.second));
    if (out) append({EventLogEntry::Kind::delivered, *out, EventTapLocation::hid, 0, now()});
  }
  return count;
}

std::optional<Event> SimEventSystem::run(const Chain& chain, std::size_t from, Event event) {
  for (std::size_t index = from; index < chain.size(); ++index) {
    TapState& tap = *chain[index];
    if (tap.removed || !tap.attached || !tap.enabled) continue;
    if (!platform::maskContains(tap.spec.mask, event.type())) continue;
    ChainProxy proxy(this, chain, index);
    TapDecision decision = tap.callback(proxy, event);
    if (tap.spec.options == EventTapOptions::listenOnly) continue;
    switch (decision.kind()) {
      case TapDecision::Kind::pass:
        break;
      case TapDecision::Kind::swallow:
        return std::nullopt;
      case TapDecision::Kind::replace:
        if (!decision.replacement()) return std::nullopt;
        event = std::move(*decision.replacement());
        break;
    }
  }
  return event;
}

void SimEventSystem::disableTap(std::size_t chainIndex, std::uint32_t notice) {
  std::shared_ptr<TapState> tap;
  {
    std::lock_guard lock(mutex_);
    if (chainIndex >= chain_.size()) return;
    tap = chain_[chainIndex];
  }
  tap->enabled = false;
  if (tap->removed || !tap->attached) return;
  Chain single{tap};
  ChainProxy proxy(this, single, 0);
  (void)tap->callback(proxy, Event(notice));
}

void SimEventSystem::disableAllTaps(std::uint32_t notice) {
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = chain_.size();
  }
  for (std::size_t index = 0; index < count; ++index) disableTap(index, notice);
}

std::vector<SimEventSystem::TapInfo> SimEventSystem::taps() const {
  std::lock_guard lock(mutex_);
  std::vector<TapInfo> result;
  result.reserve(chain_.size());
  for (const auto& tap : chain_) result.push_back({tap->spec, tap->attached, tap->enabled});
  return result;
}

std::size_t SimEventSystem::tapsCreated() const {
  std::lock_guard lock(mutex_);
  return tapsCreated_;
}

std::vector<EventLogEntry> SimEventSystem::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<Event> SimEventSystem::delivered() const {
  std::lock_guard lock(mutex_);
  std::vector<Event> result;
  for (const auto& entry : log_) {
    if (entry.kind == EventLogEntry::Kind::delivered) result.push_back(entry.event);
  }
  return result;
}

std::vector<Event> SimEventSystem::posted() const {
  std::lock_guard lock(mutex_);
  std::vector<Event> result;
  for (const auto& entry : log_) {
    if (entry.kind == EventLogEntry::Kind::posted) result.push_back(entry.event);
  }
  return result;
}

void SimEventSystem::clearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void SimEventSystem::setTapCreationFails(bool fails) {
  std::lock_guard lock(mutex_);
  tapCreationFails_ = fails;
}

void SimEventSystem::setTapCreationFails(EventTapLocation location, bool fails) {
  std::lock_guard lock(mutex_);
  if (fails) {
    failingLocations_.insert(location);
  } else {
    failingLocations_.erase(location);
  }
}

void SimEventSystem::setRunLoopAttachFails(bool fails) {
  attachFails_ = fails;
}
void SimEventSystem::setEventCreationFails(bool fails) {
  eventCreationFails_ = fails;
}
void SimEventSystem::setEventCopyFails(bool fails) {
  eventCopyFails_ = fails;
}
void SimEventSystem::setCombinedSessionFlags(platform::EventFlags flags) {
  sessionFlags_ = flags;
}

void SimEventSystem::append(EventLogEntry entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(entry));
}

void SimEventSystem::remove(const TapState* tap) {
  std::lock_guard lock(mutex_);
  std::erase_if(chain_, [&](const auto& entry) { return entry.get() == tap; });
}

Uptime SimEventSystem::now() const {
  return clock_ != nullptr ? clock_->uptime() : Uptime{0};
}

std::optional<std::string> SimFrontmostApplication::bundleIdentifier() const {
  std::lock_guard lock(mutex_);
  ++queries_;
  return identifier_;
}

void SimFrontmostApplication::set(std::optional<std::string> bundleIdentifier) {
  std::lock_guard lock(mutex_);
  identifier_ = std::move(bundleIdentifier);
}

std::size_t SimFrontmostApplication::queryCount() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

}  // namespace clikora::sim
