/*
 * Simulated display links whose frames run only when a test ticks them. Each link owns a shared
 * State that holds its callback, its running and alive flags and a count of ticks in progress.
 * Every State points back to the factory's Shared block of counters and failure flags, which also
 * keeps a weak reference to the most recently created State so a test can tick or start the newest
 * link without holding it. runFrame copies the callback under the State lock, runs it unlocked,
 * then lowers the tick count and wakes a waiting destructor.
 */
#include "platform/sim/sim_display_link.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace clikora::sim {

// The counters and failure flags are atomics, so links update them without the mutex; the mutex
// guards only newest and stopObserver.
struct SimDisplayLinkFactory::Shared {
  std::atomic<bool> creationFails{false};
  std::atomic<bool> startFails{false};
  std::atomic<std::size_t> created{0};
  std::atomic<std::size_t> live{0};
  std::atomic<std::size_t> starts{0};
  std::atomic<std::size_t> stops{0};
  std::atomic<std::size_t> frames{0};

  mutable std::mutex mutex;
  // Weak, so the factory never keeps a destroyed link's state alive; lock() yields null once the
  // link and any factory call using it have let go.
  std::weak_ptr<SimDisplayLink::State> newest;
  std::function<void()> stopObserver;
};

// Held by the link and, for the length of a call, by factory methods that locked newest, so a
// factory tick keeps it valid even if the link is destroyed inside the callback.
struct SimDisplayLink::State {
  explicit State(std::shared_ptr<SimDisplayLinkFactory::Shared> factoryShared)
      : shared(std::move(factoryShared)) {}

  std::shared_ptr<SimDisplayLinkFactory::Shared> shared;
  mutable std::mutex mutex;
  std::condition_variable idle;
  OutputCallback callback;
  bool running = false;
  bool alive = true;
  // Number of runFrame calls currently inside the callback; the destructor waits for it to reach
  // zero.
  std::size_t ticking = 0;

  // A second start on a running link returns true without counting again; start fails once the
  // link is destroyed or while startFails is set.
  bool start() {
    std::lock_guard lock(mutex);
    if (running) return true;
    if (!alive || shared->startFails) return false;
    running = true;
    shared->starts.fetch_add(1);
    return true;
  }
};

namespace {
// The link whose callback the current thread is running, so that a link destroyed
// from inside its own tick does not wait for itself.
thread_local const void* tickingLink = nullptr;
}  // namespace

SimDisplayLink::SimDisplayLink(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Clearing alive and running first makes every later runFrame return false, so only ticks already
// past that check are waited for.
SimDisplayLink::~SimDisplayLink() {
  std::unique_lock lock(state_->mutex);
  state_->alive = false;
  state_->running = false;
  // Skipped when the destructor runs inside this link's own callback on this thread, since that
  // tick cannot finish until the destructor returns.
  if (tickingLink != state_.get()) {
    state_->idle.wait(lock, [this] { return state_->ticking == 0; });
  }
  state_->callback = nullptr;
  state_->shared->live.fetch_sub(1);
}

void SimDisplayLink::setOutputCallback(OutputCallback callback) {
  std::lock_guard lock(state_->mutex);
  state_->callback = std::move(callback);
}

bool SimDisplayLink::start() {
  return state_->start();
}

// Only a running-to-stopped change is counted. The observer is copied under the factory mutex and
// called after both locks are released, so it may call into the link or factory.
void SimDisplayLink::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->running) return;
    state_->running = false;
    state_->shared->stops.fetch_add(1);
  }
  std::function<void()> observer;
  {
    std::lock_guard lock(state_->shared->mutex);
    observer = state_->shared->stopObserver;
  }
  if (observer) observer();
}

bool SimDisplayLink::isRunning() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

bool SimDisplayLink::tick(Uptime frameTime) {
  return runFrame(*state_, frameTime);
}

bool SimDisplayLink::runFrame(State& state, Uptime frameTime) {
  // A copy, so replacing the callback or destroying the link during the call cannot free the
  // function being run.
  OutputCallback callback;
  {
    std::lock_guard lock(state.mutex);
    if (!state.alive || !state.running || !state.callback) return false;
    callback = state.callback;
    ++state.ticking;
  }
  state.shared->frames.fetch_add(1);
  // Saved and restored so that when ticks of different links nest on one thread, the outer link's
  // marker comes back afterwards.
  const void* outer = tickingLink;
  tickingLink = &state;
  callback(frameTime);
  tickingLink = outer;
  // Notified under the lock: once the lock is released, a waiting destructor may
  // free the state.
  std::lock_guard lock(state.mutex);
  --state.ticking;
  state.idle.notify_all();
  return true;
}

SimDisplayLinkFactory::SimDisplayLinkFactory() : shared_(std::make_shared<Shared>()) {}

SimDisplayLinkFactory::~SimDisplayLinkFactory() = default;

// Each creation replaces newest, so older links can then be ticked only through their own tick();
// a failed creation counts nothing.
std::unique_ptr<platform::DisplayLink> SimDisplayLinkFactory::createWithActiveDisplays() {
  if (shared_->creationFails) return nullptr;
  auto state = std::make_shared<SimDisplayLink::State>(shared_);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->newest = state;
  }
  shared_->created.fetch_add(1);
  shared_->live.fetch_add(1);
  return std::unique_ptr<SimDisplayLink>(new SimDisplayLink(std::move(state)));
}

bool SimDisplayLinkFactory::tick(Uptime frameTime) {
  std::shared_ptr<SimDisplayLink::State> state;
  {
    std::lock_guard lock(shared_->mutex);
    state = shared_->newest.lock();
  }
  if (!state) return false;
  return SimDisplayLink::runFrame(*state, frameTime);
}

bool SimDisplayLinkFactory::startNewest() {
  std::shared_ptr<SimDisplayLink::State> state;
  {
    std::lock_guard lock(shared_->mutex);
    state = shared_->newest.lock();
  }
  return state && state->start();
}

bool SimDisplayLinkFactory::isRunning() const {
  std::shared_ptr<SimDisplayLink::State> state;
  {
    std::lock_guard lock(shared_->mutex);
    state = shared_->newest.lock();
  }
  if (!state) return false;
  std::lock_guard lock(state->mutex);
  return state->alive && state->running;
}

std::size_t SimDisplayLinkFactory::createdCount() const {
  return shared_->created;
}
std::size_t SimDisplayLinkFactory::liveCount() const {
  return shared_->live;
}
std::size_t SimDisplayLinkFactory::startCount() const {
  return shared_->starts;
}
std::size_t SimDisplayLinkFactory::stopCount() const {
  return shared_->stops;
}
std::size_t SimDisplayLinkFactory::frameCount() const {
  return shared_->frames;
}

void SimDisplayLinkFactory::setCreationFails(bool fails) {
  shared_->creationFails = fails;
}
void SimDisplayLinkFactory::setStartFails(bool fails) {
  shared_->startFails = fails;
}

void SimDisplayLinkFactory::setStopObserver(std::function<void()> observer) {
  std::lock_guard lock(shared_->mutex);
  shared_->stopObserver = std::move(observer);
}

}  // namespace clikora::sim
