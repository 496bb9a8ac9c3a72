#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace clikora {

// Where a smooth-scroll gesture stands: its wheel (tracking) part, then the
// momentum part that plays out the rest. `hold` and `leave` are never entered.
enum class SmoothScrollPhase {
  idle,
  hold,
  trackingBegin,
  trackingOngoing,
  trackingEnd,
  momentumBegin,
  momentumOngoing,
  momentumEnd,
  leave,
};

[[nodiscard]] std::string_view toString(SmoothScrollPhase phase);

// A phase to take and, optionally, the phase to move on to as soon as the event
// posted in it has been handed to delivery.
struct SmoothScrollPhaseTransition {
  SmoothScrollPhase phase = SmoothScrollPhase::idle;
  std::optional<SmoothScrollPhase> autoAdvance;
  bool operator==(const SmoothScrollPhaseTransition&) const = default;
};

// What the engine does at a turning point of a gesture: the transitions of
// `queue` are each announced with a zero-delta event, in order; `target` comes last
// and is announced at once or only taken, as the caller asks.
struct SmoothScrollPhasePlan {
  std::vector<SmoothScrollPhaseTransition> queue;
  std::optional<SmoothScrollPhaseTransition> target;

  [[nodiscard]] bool isEmpty() const { return queue.empty() && !target; }
  bool operator==(const SmoothScrollPhasePlan&) const = default;
};

// The plans, each read from the phase the gesture is in.
// A wheel event was taken; `isSeparated` when it starts a new gesture.
[[nodiscard]] SmoothScrollPhasePlan planManualInput(SmoothScrollPhase phase, bool isSeparated);
// The wheel part is over.
[[nodiscard]] SmoothScrollPhasePlan planManualInputEnded(SmoothScrollPhase phase);
// The rest of the distance starts to play out, or goes on doing so.
[[nodiscard]] SmoothScrollPhasePlan planMomentumStart(SmoothScrollPhase phase);
[[nodiscard]] SmoothScrollPhasePlan planMomentumOngoing(SmoothScrollPhase phase);
// The gesture is being closed from outside or at the end of momentum.
[[nodiscard]] SmoothScrollPhasePlan planMomentumFinish(SmoothScrollPhase phase);

}  // namespace clikora
