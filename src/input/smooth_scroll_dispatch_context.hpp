#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "base/task_queue.hpp"
#include "platform/events.hpp"

namespace clikora {

// What the smooth-scroll engine needs to post: a copy of the last accepted wheel
// event as the template of every posted event, the process that event was going
// to (or, on a system that cannot aim at one process, none: the events are then
// posted at the annotated-session level), and a generation that every stop or reset advances.
// Posted events are delivered in order on a serial queue of their own, and dropped there when a
// stop or reset came after they were made, or when the wheel event they copy is
// more than five seconds old. Thread-safe; its lock is always taken after the
// engine's state lock, never before it, and delivery never touches the engine.
class SmoothScrollDispatchContext {
 public:
  static constexpr const char* kPostQueueLabel = "com.orvane.Presswick.smoothScroll.post";
  // The longest age of the captured wheel event at delivery.
  static constexpr Uptime kEventTTL = std::chrono::seconds(5);

  // One event on its way to delivery: a fresh copy of the template.
  struct PostingSnapshot {
    platform::Event event;
    std::int32_t targetPID = 0;  // 0: posted untargeted
    std::uint64_t generation = 0;
    Uptime capturedAt{0};
  };

  // Times come from `clock`; `postQueue` must be serial.
  SmoothScrollDispatchContext(platform::EventSystem& events, const Clock& clock,
                              std::shared_ptr<SerialQueue> postQueue);
  ~SmoothScrollDispatchContext();
  SmoothScrollDispatchContext(const SmoothScrollDispatchContext&) = delete;
  SmoothScrollDispatchContext& operator=(const SmoothScrollDispatchContext&) = delete;

  // Keeps a copy of `event` as the template, with its target process and the time.
  // False, with the template unchanged, when the event cannot be copied or names no
  // usable process on a system that targets processes.
  bool capture(const platform::Event& event);
  // A fresh copy of the template with what delivery needs; none without a template
  // or target, or when the copy fails.
  std::optional<PostingSnapshot> preparePostingSnapshot();
  // Hands the snapshot's event to the posting queue.
  void enqueue(PostingSnapshot snapshot);

  // Drops every enqueued event whose delivery test has not run yet.
  void advanceGeneration();
  // advanceGeneration() and clearContext() in one step.
  void invalidateAll();
  // Forgets the template and the target; the generation stays.
  void clearContext();

  [[nodiscard]] std::uint64_t generation() const;
  [[nodiscard]] bool hasTemplate() const;

 private:
  struct SnapshotState {
    std::optional<platform::Event> eventTemplate;
    std::int32_t targetPID = 0;  // 0 with a template: untargeted
    std::uint64_t generation = 0;
    Uptime updatedAt{0};
  };
  // Held by the context; a delivery task holds it only while it runs, and finds
  // it gone when it runs after the context.
  struct Shared {
    Shared(platform::EventSystem& eventSystem, const Clock& timeSource)
        : events(eventSystem),
          clock(timeSource),
          processTargets(eventSystem.support().processTargets) {}
    platform::EventSystem& events;
    const Clock& clock;
    const bool processTargets;
    mutable std::mutex lock;
    SnapshotState state;
    // The snapshots handed over and not yet taken by their delivery task, oldest
    // first from `outboxFront`; kept in a vector that keeps its capacity.
    std::vector<PostingSnapshot> outbox;
    std::size_t outboxFront = 0;
  };
  class Registry;

  // Takes the oldest handed-over snapshot of the context registered as `id` and
  // posts it, unless a stop or reset came after it or it is too old.
  static void deliverNext(std::uint64_t id);

  std::shared_ptr<Shared> shared_;
  std::uint64_t id_;
  std::shared_ptr<SerialQueue> postQueue_;
};

}  // namespace clikora
