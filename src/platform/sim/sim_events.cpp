/*
 * Simulated event stream for tests. Taps live in a TapChain: feed() runs a hardware event through
 * a snapshot of the whole chain, logs what comes out as delivered, then drains events posted
 * meanwhile. post() only logs and queues an event under the mutex; deliverPosted pops one at a
 * time and runs it from the first tap for its location, using a fresh snapshot each time. A
 * LogObserver made for each run records what tap callbacks post through their proxies and what
 * comes out. The mutex guards the log, inbox, support and failing locations; the other failure
 * knobs are atomics.
 */
#include "platform/sim/sim_events.hpp"

#include <algorithm>
#include <utility>

namespace clikora::sim {

using platform::Event;
using platform::EventTapLocation;

namespace {
// Stops a tap that posts through its own location forever from hanging a test.
constexpr std::size_t kMaxPostedPerDelivery = 100'000;
}  // namespace

// Logs what tap callbacks post through their proxies and what of it comes out.
class SimEventSystem::LogObserver final : public platform::TapChain::Observer {
 public:
  explicit LogObserver(SimEventSystem& system) : system_(system) {}
  // Proxy posts and deliveries are logged with location hid and process 0; only kind, event and
  // time matter for these kinds.
  void postedThroughProxy(const Event& event) override {
    system_.append(
        {EventLogEntry::Kind::postedThroughProxy, event, EventTapLocation::hid, 0, system_.now()});
  }
  void delivered(Event event) override {
    system_.append({EventLogEntry::Kind::delivered, std::move(event), EventTapLocation::hid, 0,
                    system_.now()});
  }

 private:
  SimEventSystem& system_;
};

SimEventSystem::SimEventSystem(const Clock* clock) : clock_(clock) {}

SimEventSystem::~SimEventSystem() = default;

platform::EventSupport SimEventSystem::support() const {
  std::lock_guard lock(mutex_);
  return support_;
}

void SimEventSystem::setSupport(platform::EventSupport support) {
  std::lock_guard lock(mutex_);
  support_ = support;
}

// The knobs are read under the mutex and the chain is entered outside it. The predicate reads the
// atomic attachFails_ each time it is called, not a copy taken here.
std::unique_ptr<platform::EventTap> SimEventSystem::createTap(const platform::EventTapSpec& spec,
                                                              platform::EventTapCallback callback) {
  {
    std::lock_guard lock(mutex_);
    // A missing callback fails the same way as a failing knob.
    if (tapCreationFails_ || failingLocations_.contains(spec.location) || !callback) return nullptr;
  }
  return chain_.insert(spec, std::move(callback), [this] { return !attachFails_; });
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

// Logging and queueing under one lock keeps the log's posted order equal to the inbox order when
// several threads post.
void SimEventSystem::post(EventTapLocation location, Event event) {
  std::lock_guard lock(mutex_);
  log_.push_back({EventLogEntry::Kind::posted, event, location, 0, now()});
  inbox_.emplace_back(location, std::move(event));
}

// Goes neither through the chain nor the inbox; it is only logged.
void SimEventSystem::postToProcess(std::int32_t processID, Event event) {
  append({EventLogEntry::Kind::postedToProcess, std::move(event), EventTapLocation::hid, processID,
          now()});
}

platform::EventFlags SimEventSystem::combinedSessionFlags() const {
  return sessionFlags_;
}

// Starting at index 0 passes the hardware event through every tap. Its delivery is logged before
// posted events are drained, so they follow it in the log.
std::optional<Event> SimEventSystem::feed(Event event) {
  auto out = run(chain_.snapshot(), 0, std::move(event));
  if (out) append({EventLogEntry::Kind::delivered, *out, EventTapLocation::hid, 0, now()});
  deliverPosted();
  return out;
}

// Handles at most kMaxPostedPerDelivery events per call; the rest stay queued for the next call.
// The lock is released before each run, so events posted by tap callbacks join the same loop.
std::size_t SimEventSystem::deliverPosted() {
  std::size_t count = 0;
  while (count < kMaxPostedPerDelivery) {
    std::pair<EventTapLocation, Event> next;
    {
      std::lock_guard lock(mutex_);
      if (inbox_.empty()) break;
      next = std::move(inbox_.front());
      inbox_.pop_front();
    }
    ++count;
    // A fresh snapshot for each event, so taps added or removed by earlier callbacks affect the
    // next event.
    const platform::TapChain::Snapshot chain = chain_.snapshot();
    auto out = run(chain, platform::TapChain::firstAt(chain, next.first), std::move(next.second));
    if (out) append({EventLogEntry::Kind::delivered, *out, EventTapLocation::hid, 0, now()});
  }
  return count;
}

std::optional<Event> SimEventSystem::run(const platform::TapChain::Snapshot& chain,
                                         std::size_t from, Event event) {
  LogObserver observer(*this);
  return platform::TapChain::run(chain, from, std::move(event), observer);
}

// An index past the end of the chain is ignored.
void SimEventSystem::disableTap(std::size_t chainIndex, std::uint32_t notice) {
  const platform::TapChain::Snapshot chain = chain_.snapshot();
  if (chainIndex >= chain.size()) return;
  LogObserver observer(*this);
  chain_.disable(chain[chainIndex], notice, observer);
}

// The count is taken once. Each disableTap takes a new snapshot, so if the chain shrinks
// meanwhile, the indices past its end are ignored.
void SimEventSystem::disableAllTaps(std::uint32_t notice) {
  const std::size_t count = chain_.snapshot().size();
  for (std::size_t index = 0; index < count; ++index) disableTap(index, notice);
}

std::vector<SimEventSystem::TapInfo> SimEventSystem::taps() const {
  const platform::TapChain::Snapshot chain = chain_.snapshot();
  std::vector<TapInfo> result;
  result.reserve(chain.size());
  for (const auto& tap : chain) result.push_back({tap->spec, tap->attached, tap->enabled});
  return result;
}

std::size_t SimEventSystem::tapsCreated() const {
  return chain_.insertedCount();
}

std::vector<EventLogEntry> SimEventSystem::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

// Filters the log in order, so clearLog also empties this and posted().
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

// Without a clock every entry is stamped 0.
Uptime SimEventSystem::now() const {
  return clock_ != nullptr ? clock_->uptime() : Uptime{0};
}

std::optional<std::string> SimFrontmostApplication::bundleIdentifier() const {
  std::lock_guard lock(mutex_);
  // Counted under the mutex even from a const method, which is why queries_ is mutable.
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
