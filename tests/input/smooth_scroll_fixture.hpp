#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/task_queue.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/events.hpp"
#include "platform/sim/sim_display_link.hpp"
#include "platform/sim/sim_events.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "settings/config.hpp"

namespace clikora::testing {

namespace type = platform::event_type;
namespace field = platform::event_field;
using Phase = SmoothScrollPhase;

inline constexpr std::int32_t kTargetProcess = 4242;
// One refresh of a 60 Hz display.
inline constexpr Uptime kFrame = std::chrono::nanoseconds(16'666'667);

// A serial queue that keeps its work until the test runs it, so that a test can
// choose the moment of delivery. Thread-safe.
class HeldSerialQueue final : public SerialQueue {
 public:
  explicit HeldSerialQueue(std::string label) : label_(std::move(label)) {}

  void async(Work work) override {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
  }
  WorkItem asyncAfter(Delay /*delay*/, Work work) override {
    async(std::move(work));
    return WorkItem{};
  }
  void sync(Work work) override { work(); }
  [[nodiscard]] bool isCurrent() const override { return false; }
  [[nodiscard]] const std::string& label() const override { return label_; }

  // Runs everything held, in order; returns how many.
  std::size_t runAll() { return run(std::numeric_limits<std::size_t>::max()); }
  // Runs the first `limit` items held, in order; returns how many ran.
  std::size_t run(std::size_t limit) {
    std::size_t count = 0;
    while (count < limit) {
      Work work;
      {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return count;
        work = std::move(pending_.front());
        pending_.pop_front();
      }
      CurrentQueueScope scope(this);
      work();
      ++count;
    }
    return count;
  }
  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  std::string label_;
  mutable std::mutex mutex_;
  std::deque<Work> pending_;
};

// A plain wheel event from a mouse, going to `process`: `points` per axis, with
// the matching line delta.
inline platform::Event wheel(double pointsY, double pointsX = 0,
                             std::int64_t process = kTargetProcess) {
  platform::Event event(type::scrollWheel);
  event.setIntegerField(field::scrollWheelDeltaAxis1, pointsY > 0 ? 1 : (pointsY < 0 ? -1 : 0));
  event.setIntegerField(field::scrollWheelDeltaAxis2, pointsX > 0 ? 1 : (pointsX < 0 ? -1 : 0));
  event.setDoubleField(field::scrollWheelPointDeltaAxis1, pointsY);
  event.setDoubleField(field::scrollWheelPointDeltaAxis2, pointsX);
  event.setIntegerField(field::targetUnixProcessID, process);
  event.setLocation({300, 400});
  return event;
}

// What the engine handed to delivery: the phase, the deltas and the virtual time.
struct RecordedPost {
  Phase phase = Phase::idle;
  ScrollAxes delta;
  Uptime at{0};
  [[nodiscard]] bool isZeroDelta() const { return delta.y == 0 && delta.x == 0; }
};

// The engine on virtual time, a ticked display link and a posting queue that holds
// its work until the test delivers it.
class SmoothScrollTest : public ::testing::Test {
 public:
  SmoothScrollTest() {
    engine = std::make_unique<DisplayLinkSmoothScrollEngine>(
        SmoothScrollEngineServices{events, scheduler, displayLinks,
                                   [this](std::string label) {
                                     postQueueLabel = label;
                                     postQueue = std::make_shared<HeldSerialQueue>(label);
                                     return postQueue;
                                   }},
        [this](const DisplayLinkSmoothScrollEngine::Post& post) {
          std::lock_guard lock(postsMutex);
          recordedPosts.push_back({post.phase, post.delta, scheduler.uptime()});
        });
  }
  ~SmoothScrollTest() override { engine.reset(); }

  // One display refresh later: a frame, when the link runs.
  bool frame() {
    scheduler.advance(kFrame);
    return displayLinks.tick(scheduler.uptime());
  }
  // Frames until the link stops, at most `limit`; returns how many ran.
  int framesUntilStopped(int limit = 1000) {
    int count = 0;
    while (count < limit && frame()) ++count;
    return count;
  }
  // Frames until the link stops, at most `limit`, delivering after each; returns
  // how many ran and adds what was delivered to `delivered`.
  int framesDeliveringUntilStopped(std::vector<sim::EventLogEntry>& delivered, int limit = 1000) {
    int count = 0;
    while (count < limit && frame()) {
      ++count;
      for (auto& entry : deliver()) delivered.push_back(std::move(entry));
    }
    return count;
  }
  // Runs the held deliveries; returns what reached the target processes since the
  // last call.
  std::vector<sim::EventLogEntry> deliver() {
    postQueue->runAll();
    std::vector<sim::EventLogEntry> result;
    for (auto& entry : events.log()) {
      if (entry.kind == sim::EventLogEntry::Kind::postedToProcess) result.push_back(entry);
    }
    events.clearLog();
    return result;
  }
  std::vector<RecordedPost> takePosts() {
    std::lock_guard lock(postsMutex);
    return std::exchange(recordedPosts, {});
  }
  std::vector<Phase> postedPhases() {
    std::vector<Phase> phases;
    for (const RecordedPost& post : takePosts()) phases.push_back(post.phase);
    return phases;
  }
  bool takeDefault(const platform::Event& event) {
    return engine->handle(event, Config::smoothScrollSpeed, Config::smoothScrollSensitivity);
  }

  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events{&scheduler};
  sim::SimDisplayLinkFactory displayLinks;
  std::string postQueueLabel;
  std::shared_ptr<HeldSerialQueue> postQueue;
  std::mutex postsMutex;
  std::vector<RecordedPost> recordedPosts;
  std::unique_ptr<DisplayLinkSmoothScrollEngine> engine;
};

}  // namespace clikora::testing

namespace clikora {
inline void PrintTo(SmoothScrollPhase phase, std::ostream* out) {
  *out << toString(phase);
}
}  // namespace clikora
