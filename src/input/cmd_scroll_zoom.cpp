/*
 * Runs the magnify gesture on a serial queue. `step` and `end` wait for it, and `scheduleEnd` does
 * not. A wheel delta is scaled and added, with clamping, to a pending amount. `flushFrame` then
 * posts one smoothed piece at once, and a 120 Hz timer posts further pieces on a fixed grid
 * counted from the timer's start. The gesture ends when the pending amount drops below the minimum
 * frame step and the end delay has passed since the last input, or when an end is asked for.
 * Closures hold a weak copy of `alive_`, so work still queued after destruction does nothing.
 */
#include "input/cmd_scroll_zoom.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "settings/config.hpp"

namespace clikora {

namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kFramesPerSecond = 120;
// Ties the configured frame interval to this 120 Hz grid at compile time.
static_assert(Config::cmdScrollZoomFrameInterval == 1.0 / kFramesPerSecond);
// The seconds in the configuration become nanoseconds: 0.14 s gives 140,000,000 ns.
constexpr nanoseconds kEndDelay{
    static_cast<std::int64_t>(Config::cmdScrollZoomEndDelay * kNanosPerSecond)};

// Tick k of a timer started at 0, on an exact 1/120 s grid so that ticks never drift.
Uptime tickOffset(std::int64_t tick) {
  // Multiplying before dividing keeps every tick exact: tick 3 is 25,000,000 ns, where adding
  // 8,333,333 three times would give 24,999,999.
  return nanoseconds{tick * kNanosPerSecond / kFramesPerSecond};
}

}  // namespace

CmdScrollZoom::CmdScrollZoom(platform::EventSystem& events, const Clock& clock,
                             std::shared_ptr<SerialQueue> queue)
    : events_(events),
      clock_(clock),
      queue_(std::move(queue)),
      sensitivity_(Config::cmdScrollZoomSensitivity) {}

CmdScrollZoom::~CmdScrollZoom() {
  // Done on the queue, so the timer is cancelled and `alive_` expires in order with work already
  // queued there.
  queue_->sync([this] {
    stopTimer();
    alive_.reset();
  });
}

void CmdScrollZoom::setSensitivity(double sensitivity) {
  sensitivity_.store(sensitivity);
}
double CmdScrollZoom::sensitivity() const {
  return sensitivity_.load();
}

void CmdScrollZoom::step(double delta) {
  queue_->sync([this, delta] { handleDelta(delta); });
}

void CmdScrollZoom::scheduleEnd() {
  // With no gesture and no timer live, an end finds nothing to do; only the caller
  // starts gestures (synchronously), so skipping it here is exact.
  if (!active_.load()) return;
  std::weak_ptr<int> alive = alive_;
  queue_->async([this, alive] {
    if (alive.expired()) return;
    endIfNeeded();
  });
}

void CmdScrollZoom::end() {
  queue_->sync([this] { endIfNeeded(); });
}

double CmdScrollZoom::smoothedStep(double pending) {
  // Zero counts as positive, and `pending_` is never zero here because `flushFrame` checks first.
  const double sign = pending < 0 ? -1.0 : 1.0;
  const double magnitude = std::fabs(pending);
  // The piece is a share of the magnitude, kept between the minimum and maximum frame steps and
  // never more than the magnitude. A remainder smaller than the minimum step is therefore posted
  // whole.
  const double piece =
      std::max(Config::cmdScrollZoomMinFrameStep, magnitude * Config::cmdScrollZoomSmoothingFactor);
  return sign * std::min(magnitude, std::min(Config::cmdScrollZoomMaxFrameStep, piece));
}

void CmdScrollZoom::handleDelta(double delta) {
  // Each delta is clamped to the step limit first, and the running total to the pending limit.
  const double step = std::clamp(delta * sensitivity_.load(), -Config::cmdScrollZoomMaxStep,
                                 Config::cmdScrollZoomMaxStep);
  pending_ = std::clamp(pending_ + step, -Config::cmdScrollZoomMaxPending,
                        Config::cmdScrollZoomMaxPending);
  // This time is what `flushFrame` measures the end delay from.
  lastInputAt_ = clock_.uptime();
  if (!zooming_) {
    zooming_ = true;
    postGesture(Phase::began, 0);
  }
  // The first piece goes out at once instead of waiting up to 8.3 ms for the first tick.
  flushFrame();
  startTimerIfNeeded();
  publishActivity();
}

void CmdScrollZoom::flushFrame() {
  if (std::fabs(pending_) >= Config::cmdScrollZoomMinFrameStep) {
    const double piece = smoothedStep(pending_);
    pending_ -= piece;
    // A `changed` event is never posted without a `began` before it.
    if (!zooming_) {
      zooming_ = true;
      postGesture(Phase::began, 0);
    }
    postGesture(Phase::changed, piece);
    return;
  }
  // A remainder below the minimum step is dropped, not carried over; the timer keeps ticking until
  // the end delay has passed.
  pending_ = 0;
  if (clock_.uptime() - lastInputAt_ >= kEndDelay) endIfNeeded();
}

void CmdScrollZoom::endIfNeeded() {
  // The timer stops first, so no tick can post after `ended`.
  stopTimer();
  pending_ = 0;
  if (zooming_) {
    postGesture(Phase::ended, 0);
    zooming_ = false;
  }
  publishActivity();
}

void CmdScrollZoom::startTimerIfNeeded() {
  // A timer that is already running keeps its grid, and new input does not restart it.
  if (timer_) return;
  timerStart_ = clock_.uptime();
  tickIndex_ = 0;
  scheduleTick();
}

void CmdScrollZoom::scheduleTick() {
  const Uptime now = clock_.uptime();
  ++tickIndex_;
  // A tick that came late does not make the missed ones fire back to back: the
  // timer goes on with the next tick still ahead.
  if (timerStart_ + tickOffset(tickIndex_) <= now) {
    const auto elapsed = (now - timerStart_).count();
    tickIndex_ = elapsed * kFramesPerSecond / kNanosPerSecond + 1;
  }
  const Uptime delay = timerStart_ + tickOffset(tickIndex_) - now;
  std::weak_ptr<int> alive = alive_;
  timer_ = queue_->asyncAfter(delay, [this, alive] {
    // `!timer_` drops a tick that was cancelled after it had already been dequeued.
    if (alive.expired() || !timer_) return;
    flushFrame();
    // `flushFrame` may have ended the gesture and cleared `timer_`, and then nothing is scheduled
    // again.
    if (timer_) scheduleTick();
  });
}

void CmdScrollZoom::stopTimer() {
  if (timer_) timer_->cancel();
  timer_.reset();
}

void CmdScrollZoom::postGesture(Phase phase, double magnification) {
  // A failed event is skipped; the gesture moves on as if it had been posted.
  std::optional<platform::Event> event = events_.createEvent();
  if (!event) return;
  event->setType(platform::event_type::gesture);
  event->setIntegerField(platform::event_field::gestureHIDType, kZoomGestureType);
  event->setIntegerField(platform::event_field::gesturePhase, static_cast<std::int64_t>(phase));
  event->setDoubleField(platform::event_field::gestureZoomValue, magnification);
  events_.post(platform::EventTapLocation::hid, std::move(*event));
}

void CmdScrollZoom::publishActivity() {
  // Callers read this to decide whether `scheduleEnd` has anything to do.
  active_.store(zooming_ || timer_.has_value());
}

}  // namespace clikora
