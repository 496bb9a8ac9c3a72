/*
 * Turns the engine's current phase into a plan: transitions to announce in order, then an optional
 * target, each able to name the phase it advances to once posted. Every planner depends only on
 * its arguments and returns a default plan when nothing should change.
 */
#include "input/smooth_scroll_phase.hpp"

namespace clikora {

namespace {

using Phase = SmoothScrollPhase;
using Transition = SmoothScrollPhaseTransition;

Transition to(Phase phase) {
  return Transition{phase, std::nullopt};
}
Transition to(Phase phase, Phase then) {
  return Transition{phase, then};
}

SmoothScrollPhasePlan targetOnly(Transition target) {
  return SmoothScrollPhasePlan{{}, target};
}

bool isMomentum(Phase phase) {
  return phase == Phase::momentumBegin || phase == Phase::momentumOngoing;
}
bool isTracking(Phase phase) {
  return phase == Phase::trackingBegin || phase == Phase::trackingOngoing;
}

}  // namespace

std::string_view toString(SmoothScrollPhase phase) {
  switch (phase) {
    case Phase::idle:
      return "idle";
    case Phase::hold:
      return "hold";
    case Phase::trackingBegin:
      return "trackingBegin";
    case Phase::trackingOngoing:
      return "trackingOngoing";
    case Phase::trackingEnd:
      return "trackingEnd";
    case Phase::momentumBegin:
      return "momentumBegin";
    case Phase::momentumOngoing:
      return "momentumOngoing";
    case Phase::momentumEnd:
      return "momentumEnd";
    case Phase::leave:
      return "leave";
  }
  return "unknown";
}

SmoothScrollPhasePlan planManualInput(SmoothScrollPhase phase, bool isSeparated) {
  const Transition begin = to(Phase::trackingBegin, Phase::trackingOngoing);
  if (isMomentum(phase)) {
    // A wheel event always leaves momentum at once, announcing its end first.
    const Transition end = to(Phase::momentumEnd, Phase::idle);
    // Separated input announces momentumEnd and a fresh trackingBegin together; otherwise
    // trackingBegin is only the target, which the caller may emit or merely apply.
    if (isSeparated) return SmoothScrollPhasePlan{{end, begin}, std::nullopt};
    return SmoothScrollPhasePlan{{end}, begin};
  }
  if (isSeparated) return SmoothScrollPhasePlan{{begin}, std::nullopt};
  // Unseparated input during tracking stays ongoing; any other non-momentum phase begins tracking
  // again.
  if (isTracking(phase)) return targetOnly(to(Phase::trackingOngoing));
  return targetOnly(begin);
}

SmoothScrollPhasePlan planManualInputEnded(SmoothScrollPhase phase) {
  if (isTracking(phase)) return targetOnly(to(Phase::trackingEnd));
  return {};
}

SmoothScrollPhasePlan planMomentumStart(SmoothScrollPhase phase) {
  switch (phase) {
    // After an ending, momentum begins and advances to ongoing; from momentumBegin it goes
    // straight to ongoing; tracking and other phases get nothing.
    case Phase::trackingEnd:
    case Phase::momentumEnd:
      return targetOnly(to(Phase::momentumBegin, Phase::momentumOngoing));
    case Phase::momentumBegin:
      return targetOnly(to(Phase::momentumOngoing));
    default:
      return {};
  }
}

SmoothScrollPhasePlan planMomentumOngoing(SmoothScrollPhase phase) {
  if (phase == Phase::momentumBegin) return targetOnly(to(Phase::momentumOngoing));
  return {};
}

SmoothScrollPhasePlan planMomentumFinish(SmoothScrollPhase phase) {
  // Tracking phases, trackingEnd included, close as trackingEnd then idle; momentum closes as
  // momentumEnd then idle.
  if (isTracking(phase) || phase == Phase::trackingEnd) {
    return targetOnly(to(Phase::trackingEnd, Phase::idle));
  }
  if (isMomentum(phase)) return targetOnly(to(Phase::momentumEnd, Phase::idle));
  return {};
}

}  // namespace clikora
