#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/clock.hpp"
#include "base/task_queue.hpp"
#include "platform/events.hpp"

namespace clikora {

// Zoom by synthetic magnify gestures. Wheel deltas taken while the zoom shortcut
// is held become magnification, collected (bounded) and played out as one gesture:
// `began`, a smoothed `changed` piece at once and on each tick of a 120 Hz timer,
// and `ended` once the amount is used up and no wheel input has come for 0.14 s,
// or when an end is asked for. All state lives on the zoom queue; the public calls
// may come from any thread (the tap callback and the interceptor's start/stop).
class CmdScrollZoom {
 public:
  // Gesture event values.
  static constexpr std::int64_t kZoomGestureType = 8;
  enum class Phase : std::int64_t { began = 1, changed = 2, ended = 4 };

  CmdScrollZoom(platform::EventSystem& events, const Clock& clock,
                std::shared_ptr<SerialQueue> queue);
  ~CmdScrollZoom();
  CmdScrollZoom(const CmdScrollZoom&) = delete;
  CmdScrollZoom& operator=(const CmdScrollZoom&) = delete;

  // Magnification per point of wheel delta; applies from the next wheel step.
  void setSensitivity(double sensitivity);
  [[nodiscard]] double sensitivity() const;

  // Takes one wheel delta, waiting on the zoom queue until its first frame is posted.
  void step(double delta);
  // Ends an open gesture on the zoom queue without waiting.
  void scheduleEnd();
  // Ends an open gesture and waits: its `ended` event is posted on return.
  void end();

  [[nodiscard]] SerialQueue& queue() const { return *queue_; }

  // The share of `pending` posted in one frame.
  static double smoothedStep(double pending);

 private:
  void handleDelta(double delta);
  void flushFrame();
  void endIfNeeded();
  void startTimerIfNeeded();
  void scheduleTick();
  void stopTimer();
  void postGesture(Phase phase, double magnification);
  void publishActivity();

  platform::EventSystem& events_;
  const Clock& clock_;
  std::shared_ptr<SerialQueue> queue_;
  std::atomic<double> sensitivity_;
  // True while a gesture or its timer may be live; written on the queue, read by
  // callers to skip ends that would find nothing to end.
  std::atomic<bool> active_{false};

  // Zoom-queue state.
  bool zooming_ = false;
  double pending_ = 0;
  Uptime lastInputAt_{0};
  std::optional<WorkItem> timer_;
  Uptime timerStart_{0};
  std::int64_t tickIndex_ = 0;
  // Reset on the queue when this object goes, so queued ticks and ends find it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace clikora
