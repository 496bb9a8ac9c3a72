// One frame of the smooth-scroll engine and the end of a gesture.
#include <algorithm>
#include <cmath>

#include "input/smooth_scroll_engine.hpp"
#include "settings/config.hpp"

namespace clikora {

namespace {

using Phase = SmoothScrollPhase;
constexpr double kDeadZone = Config::smoothScrollDeadZone;

double largerMagnitude(ScrollAxes axes) {
  return std::max(std::fabs(axes.y), std::fabs(axes.x));
}

}  // namespace

void DisplayLinkSmoothScrollEngine::processFrame(platform::DisplayLink& link) {
  std::lock_guard lock(stateLock_);
  // A frame with no gesture to play (the engine was stopped or reset while this
  // frame waited, or the link was started for a gesture that has already ended)
  // stops the link rather than spin with nothing to do.
  if (!lastManualEventTime_) {
    link.stop();
    return;
  }

  // Move a share of the remaining distance; smooth the step.
  const ScrollAxes step{(buffer_.y - current_.y) * durationTransition_,
                        (buffer_.x - current_.x) * durationTransition_};
  current_.y += step.y;
  current_.x += step.x;
  const ScrollAxes out = filter_.fill(step);
  const Uptime now = clock_.uptime();

  // The wheel part ends after a silence.
  if (!manualInputEnded_ && now - *lastManualEventTime_ > kManualContinuationThreshold) {
    perform(planManualInputEnded(phase_), true);
    manualInputEnded_ = true;
    if (!trackingEndScheduledTime_) trackingEndScheduledTime_ = now + kTrackingEndAdvance;
  }

  // Momentum plays out whatever is left beyond the dead zone.
  const double rest = largerMagnitude({buffer_.y - current_.y, buffer_.x - current_.x});
  if (manualInputEnded_ && rest > kDeadZone) {
    if (!momentumActive_) {
      perform(planMomentumStart(phase_), false);
      momentumActive_ = true;
    } else {
      perform(planMomentumOngoing(phase_), false);
    }
    momentumEndScheduledTime_.reset();
    trackingEndScheduledTime_.reset();
  } else if (momentumActive_ && rest <= kDeadZone) {
    if (!momentumEndScheduledTime_) momentumEndScheduledTime_ = now + kMomentumEndDelay;
  } else {
    momentumEndScheduledTime_.reset();
    momentumActive_ = false;
  }

  // Post the smoothed step when it is worth posting; the distance counts anyway.
  const double outMagnitude = largerMagnitude(out);
  if (outMagnitude > kDeadZone) post(out);

  // At most one finishing phase.
  std::optional<Phase> finishing;
  if (momentumEndScheduledTime_ && momentumActive_ && now >= *momentumEndScheduledTime_) {
    finishing = Phase::momentumEnd;
    momentumEndScheduledTime_.reset();
    momentumActive_ = false;
    trackingEndScheduledTime_.reset();
  } else if (manualInputEnded_ && !momentumActive_ && rest <= kDeadZone) {
    if (trackingEndScheduledTime_ && now >= *trackingEndScheduledTime_ &&
        outMagnitude <= kDeadZone) {
      finishing = Phase::trackingEnd;
      trackingEndScheduledTime_.reset();
    }
  } else {
    trackingEndScheduledTime_.reset();
  }

  // The gesture ends within this same hold of the lock: a wheel event can only be
  // taken before the decision (and then there is no ending) or after the engine
  // is idle and the link stopped (and then it starts the link again).
  if (finishing) finishLocked(*finishing, &link);
}

void DisplayLinkSmoothScrollEngine::finishLocked(SmoothScrollPhase finishingPhase,
                                                 platform::DisplayLink* link) {
  if (link != nullptr && link->isRunning()) link->stop();
  // Posts already on their way are dropped; the closing event below is of the new
  // generation and goes out.
  dispatchContext_.advanceGeneration();
  perform(finishingPhase == Phase::momentumEnd ? planMomentumFinish(phase_)
                                               : planManualInputEnded(phase_),
          true);
  manualInputEnded_ = true;
  momentumActive_ = false;
  momentumEndScheduledTime_.reset();
  trackingEndScheduledTime_.reset();
  resetUnlocked();
}

}  // namespace clikora
