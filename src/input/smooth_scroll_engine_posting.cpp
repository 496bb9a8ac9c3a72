// Carrying out phase plans and posting the smooth-scroll engine's events. Every
// function here runs with the engine's state lock held.
#include <utility>

#include "input/smooth_scroll_engine.hpp"

namespace clikora {

namespace field = platform::event_field;

void DisplayLinkSmoothScrollEngine::perform(const SmoothScrollPhasePlan& plan,
                                            bool emitTargetImmediately, ScrollAxes delta) {
  if (plan.isEmpty()) return;
  for (const SmoothScrollPhaseTransition& transition : plan.queue) emitPhase(transition, delta);
  if (!plan.target) return;
  if (emitTargetImmediately) {
    emitPhase(*plan.target, delta);
  } else {
    // Only taken: the next frame's event is the first one posted in it.
    apply(plan.target->phase, plan.target->autoAdvance);
  }
}

void DisplayLinkSmoothScrollEngine::emitPhase(const SmoothScrollPhaseTransition& transition,
                                              ScrollAxes delta) {
  apply(transition.phase, transition.autoAdvance);
  std::optional<SmoothScrollDispatchContext::PostingSnapshot> snapshot =
      dispatchContext_.preparePostingSnapshot();
  if (!snapshot) {
    // Nothing to post, but the phase still moves on.
    didDeliverFrame();
    return;
  }
  post(std::move(*snapshot), delta);
}

void DisplayLinkSmoothScrollEngine::apply(SmoothScrollPhase phase,
                                          std::optional<SmoothScrollPhase> autoAdvance) {
  phase_ = phase;
  pendingPhaseAfterDelivery_ = autoAdvance;
}

void DisplayLinkSmoothScrollEngine::didDeliverFrame() {
  if (!pendingPhaseAfterDelivery_) return;
  phase_ = *pendingPhaseAfterDelivery_;
  pendingPhaseAfterDelivery_.reset();
}

bool DisplayLinkSmoothScrollEngine::post(ScrollAxes delta) {
  std::optional<SmoothScrollDispatchContext::PostingSnapshot> snapshot =
      dispatchContext_.preparePostingSnapshot();
  if (!snapshot) return false;
  post(std::move(*snapshot), delta);
  return true;
}

void DisplayLinkSmoothScrollEngine::post(SmoothScrollDispatchContext::PostingSnapshot snapshot,
                                         ScrollAxes delta) {
  // Every other field keeps the captured wheel event's value, its line and
  // fixed-point deltas included; no scroll or momentum phase is written.
  platform::Event& event = snapshot.event;
  event.setDoubleField(field::scrollWheelPointDeltaAxis1, delta.y);
  event.setDoubleField(field::scrollWheelPointDeltaAxis2, delta.x);
  event.setDoubleField(field::scrollWheelIsContinuous, 1.0);
  event.setIntegerField(field::sourceUserData, kSyntheticSmoothEventMarker);
  if (postObserver_) postObserver_(Post{phase_, delta});
  dispatchContext_.enqueue(std::move(snapshot));
  didDeliverFrame();
}

}  // namespace clikora
