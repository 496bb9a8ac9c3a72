#include "input/smooth_scroll_dispatch_context.hpp"

#include <cstddef>
#include <limits>
#include <map>
#include <utility>

namespace clikora {

namespace {

// The process a wheel event was going to, or none. A value outside the range of
// process identifiers names no process; narrowing it would aim at another one.
std::optional<std::int32_t> targetProcess(const platform::Event& event) {
  const std::int64_t pid = event.integerField(platform::event_field::targetUnixProcessID);
  if (pid <= 0 || pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(pid);
}

}  // namespace

// Delivery tasks name their context by a number instead of owning it: a task that
// holds nothing but a number fits in the task's own storage, so handing an event
// over allocates nothing, and a task that runs after its context is gone finds no
// context and posts nothing.
class SmoothScrollDispatchContext::Registry {
 public:
  static Registry& shared() {
    // Never destroyed: a posting thread may still run a task while the process exits.
    static auto* registry = new Registry;
    return *registry;
  }

  std::uint64_t add(const std::shared_ptr<Shared>& context) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextID_++;
    contexts_.emplace(id, context);
    return id;
  }

  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    contexts_.erase(id);
  }

  std::shared_ptr<Shared> find(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = contexts_.find(id);
    return it == contexts_.end() ? nullptr : it->second.lock();
  }

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::weak_ptr<Shared>> contexts_;
  std::uint64_t nextID_ = 1;
};

SmoothScrollDispatchContext::SmoothScrollDispatchContext(platform::EventSystem& events,
                                                         const Clock& clock,
                                                         std::shared_ptr<SerialQueue> postQueue)
    : shared_(std::make_shared<Shared>(events, clock)),
      id_(Registry::shared().add(shared_)),
      postQueue_(std::move(postQueue)) {}

SmoothScrollDispatchContext::~SmoothScrollDispatchContext() {
  Registry::shared().remove(id_);
}

bool SmoothScrollDispatchContext::capture(const platform::Event& event) {
  // Without process targets every event goes to the session, so none is needed.
  std::optional<std::int32_t> pid = shared_->processTargets ? targetProcess(event) : 0;
  if (!pid) return false;
  std::optional<platform::Event> copy = shared_->events.copyEvent(event);
  if (!copy) return false;
  const Uptime now = shared_->clock.uptime();
  std::lock_guard lock(shared_->lock);
  shared_->state.eventTemplate = std::move(copy);
  shared_->state.targetPID = *pid;
  shared_->state.updatedAt = now;
  return true;
}

std::optional<SmoothScrollDispatchContext::PostingSnapshot>
SmoothScrollDispatchContext::preparePostingSnapshot() {
  std::lock_guard lock(shared_->lock);
  const SnapshotState& state = shared_->state;
  if (!state.eventTemplate || (shared_->processTargets && state.targetPID == 0)) {
    return std::nullopt;
  }
  std::optional<platform::Event> copy = shared_->events.copyEvent(*state.eventTemplate);
  if (!copy) return std::nullopt;
  return PostingSnapshot{std::move(*copy), state.targetPID, state.generation, state.updatedAt};
}

void SmoothScrollDispatchContext::enqueue(PostingSnapshot snapshot) {
  {
    std::lock_guard lock(shared_->lock);
    shared_->outbox.push_back(std::move(snapshot));
  }
  postQueue_->async([id = id_] { deliverNext(id); });
}

void SmoothScrollDispatchContext::deliverNext(std::uint64_t id) {
  const std::shared_ptr<Shared> shared = Registry::shared().find(id);
  if (!shared) return;
  PostingSnapshot snapshot;
  bool deliver = false;
  {
    std::lock_guard lock(shared->lock);
    if (shared->outboxFront == shared->outbox.size()) return;
    snapshot = std::move(shared->outbox[shared->outboxFront++]);
    // Emptied, or half taken under a backlog: the slots are reused, never freed.
    if (shared->outboxFront == shared->outbox.size()) {
      shared->outbox.clear();
      shared->outboxFront = 0;
    } else if (shared->outboxFront * 2 >= shared->outbox.size()) {
      shared->outbox.erase(
          shared->outbox.begin(),
          shared->outbox.begin() + static_cast<std::ptrdiff_t>(shared->outboxFront));
      shared->outboxFront = 0;
    }
    const bool same = shared->state.generation == snapshot.generation;
    const bool fresh = kEventTTL >= shared->clock.uptime() - snapshot.capturedAt;
    deliver = same && fresh;
  }
  if (!deliver) return;
  if (snapshot.targetPID == 0) {
    shared->events.post(platform::EventTapLocation::annotatedSession, std::move(snapshot.event));
  } else {
    shared->events.postToProcess(snapshot.targetPID, std::move(snapshot.event));
  }
}

void SmoothScrollDispatchContext::advanceGeneration() {
  std::lock_guard lock(shared_->lock);
  ++shared_->state.generation;
}

void SmoothScrollDispatchContext::invalidateAll() {
  std::lock_guard lock(shared_->lock);
  ++shared_->state.generation;
  shared_->state.eventTemplate.reset();
  shared_->state.targetPID = 0;
  shared_->state.updatedAt = Uptime{0};
}

void SmoothScrollDispatchContext::clearContext() {
  std::lock_guard lock(shared_->lock);
  shared_->state.eventTemplate.reset();
  shared_->state.targetPID = 0;
  shared_->state.updatedAt = Uptime{0};
}

std::uint64_t SmoothScrollDispatchContext::generation() const {
  std::lock_guard lock(shared_->lock);
  return shared_->state.generation;
}

bool SmoothScrollDispatchContext::hasTemplate() const {
  std::lock_guard lock(shared_->lock);
  return shared_->state.eventTemplate.has_value();
}

}  // namespace clikora
