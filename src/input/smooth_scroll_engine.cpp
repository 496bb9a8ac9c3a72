#include "input/smooth_scroll_engine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "input/smooth_scroll_input.hpp"
#include "settings/config.hpp"

namespace clikora {

namespace {

namespace field = platform::event_field;
using Phase = SmoothScrollPhase;

// The distance a wheel value stands for: raised to the minimum step, capped.
double inputValue(double value) {
  if (value == 0) return 0;
  if (std::fabs(value) < Config::smoothScrollStep) {
    return DisplayLinkSmoothScrollEngine::normalized(value, Config::smoothScrollStep);
  }
  return std::clamp(value, -DisplayLinkSmoothScrollEngine::kMaxInputMagnitude,
                    DisplayLinkSmoothScrollEngine::kMaxInputMagnitude);
}

// Input in the direction of the last one adds to the axis's target; anything else
// (a reversal, or either of them 0) starts the axis over from here.
void accumulate(double value, double lastValue, double speed, double& buffer, double& current) {
  if (value * lastValue > 0) {
    buffer += value * speed;
  } else {
    buffer = value * speed;
    current = 0;
  }
}

}  // namespace

DisplayLinkSmoothScrollEngine::DisplayLinkSmoothScrollEngine(SmoothScrollEngineServices services,
                                                             PostObserver postObserver)
    : clock_(services.clock),
      displayLinks_(services.displayLinks),
      postObserver_(std::move(postObserver)),
      dispatchContext_(services.events, services.clock, services.makeSerialQueue(kPostQueueLabel)),
      speed_(Config::smoothScrollSpeed / Config::smoothScrollBaseSpeedScale),
      durationTransition_(Config::smoothScrollSensitivity) {}

DisplayLinkSmoothScrollEngine::~DisplayLinkSmoothScrollEngine() {
  // Waits for a frame in progress before the state it uses goes away.
  displayLink_.reset();
}

bool DisplayLinkSmoothScrollEngine::isTrackpad(const platform::Event& event) {
  return event.doubleField(field::scrollWheelMomentumPhase) != 0 ||
         event.doubleField(field::scrollWheelScrollPhase) != 0 ||
         event.doubleField(field::scrollWheelScrollCount) != 0;
}

double DisplayLinkSmoothScrollEngine::normalized(double value, double threshold) {
  const double magnitude = std::max(std::fabs(value), threshold);
  return value > 0 ? magnitude : -magnitude;
}

bool DisplayLinkSmoothScrollEngine::handle(const platform::Event& event, double speed,
                                           double durationTransition) {
  if (isSyntheticSmoothEvent(event) || isTrackpad(event)) return false;
  const SmoothScrollInput input(event);
  ScrollAxes value{input.y.valid ? input.y.usableValue : 0,
                   input.x.valid ? input.x.usableValue : 0};
  if (value.y == 0 && value.x == 0) return false;
  // A value that is not a finite number would make the distances meaningless and
  // the gesture endless.
  if (!std::isfinite(value.y) || !std::isfinite(value.x) || !std::isfinite(speed) ||
      !std::isfinite(durationTransition)) {
    return false;
  }
  value = {inputValue(value.y), inputValue(value.x)};

  {
    std::lock_guard lock(stateLock_);
    // Captured under the state lock, so that a frame ending the previous gesture
    // cannot clear the template between this capture and the gesture it feeds.
    if (!dispatchContext_.capture(event)) return false;

    speed_ = std::max(0.1, speed / Config::smoothScrollBaseSpeedScale);
    durationTransition_ = std::clamp(durationTransition, Config::smoothScrollMinDurationTransition,
                                     Config::smoothScrollMaxDurationTransition);
    accumulate(value.y, delta_.y, speed_, buffer_.y, current_.y);
    accumulate(value.x, delta_.x, speed_, buffer_.x, current_.x);
    delta_ = value;

    const Uptime now = clock_.uptime();
    const bool isSeparated = manualInputEnded_ || !lastManualEventTime_ ||
                             now - *lastManualEventTime_ >= kManualSeparationThreshold ||
                             phase_ == Phase::idle || phase_ == Phase::leave ||
                             phase_ == Phase::momentumEnd || phase_ == Phase::trackingEnd;
    perform(planManualInput(phase_, isSeparated), false);

    lastManualEventTime_ = now;
    manualInputEnded_ = false;
    momentumActive_ = false;
    momentumEndScheduledTime_.reset();
    trackingEndScheduledTime_.reset();
  }

  if (!startDisplayLink()) {
    // The wheel event goes on unsmoothed; what this call announced is dropped.
    reset();
    return false;
  }
  return true;
}

void DisplayLinkSmoothScrollEngine::stop() {
  std::lock_guard lock(stateLock_);
  finishLocked(Phase::momentumEnd, displayLink_.get());
}

void DisplayLinkSmoothScrollEngine::prepare() {
  if (!displayLink_) createDisplayLink();
}

DisplayLinkSmoothScrollEngine::State DisplayLinkSmoothScrollEngine::state() const {
  std::lock_guard lock(stateLock_);
  return State{
      phase_,         current_, delta_, buffer_, speed_, durationTransition_, manualInputEnded_,
      momentumActive_};
}

bool DisplayLinkSmoothScrollEngine::startDisplayLink() {
  if (!displayLink_) createDisplayLink();
  if (!displayLink_) return false;
  if (displayLink_->isRunning()) return true;
  if (displayLink_->start()) return true;
  // Released, so that the next wheel event tries a new one.
  displayLink_.reset();
  return false;
}

void DisplayLinkSmoothScrollEngine::createDisplayLink() {
  if (displayLink_ && displayLink_->isRunning()) displayLink_->stop();
  std::unique_ptr<platform::DisplayLink> link = displayLinks_.createWithActiveDisplays();
  if (link) {
    platform::DisplayLink* frameLink = link.get();
    // The link's callback runs on the link's own thread, and the link waits for it
    // when it is destroyed, so both pointers outlive every frame.
    link->setOutputCallback([this, frameLink](Uptime /*frameTime*/) { processFrame(*frameLink); });
  }
  displayLink_ = std::move(link);
}

void DisplayLinkSmoothScrollEngine::reset() {
  dispatchContext_.invalidateAll();
  std::lock_guard lock(stateLock_);
  resetUnlocked();
}

void DisplayLinkSmoothScrollEngine::resetUnlocked() {
  dispatchContext_.clearContext();
  current_ = {};
  delta_ = {};
  buffer_ = {};
  filter_.reset();
  phase_ = Phase::idle;
  pendingPhaseAfterDelivery_.reset();
  manualInputEnded_ = true;
  momentumActive_ = false;
  lastManualEventTime_.reset();
  momentumEndScheduledTime_.reset();
  trackingEndScheduledTime_.reset();
}

}  // namespace clikora
