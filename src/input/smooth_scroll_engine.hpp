#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "base/task_queue.hpp"
#include "input/smooth_scroll_dispatch_context.hpp"
#include "input/smooth_scroll_filter.hpp"
#include "input/smooth_scroll_phase.hpp"
#include "platform/display_link.hpp"
#include "platform/events.hpp"

namespace clikora {

// Written into the source user-data field of every event the smooth-scroll engine
// posts, so the program never smooths, zooms or redirects its own output.
inline constexpr std::int64_t kSyntheticSmoothEventMarker = 0x436C696B6F72612B;

// The smooth-scroll engine as the interceptor drives it: it is offered wheel
// events, takes them or declines them, and is prepared and stopped with the taps.
// Called on the main thread.
class SmoothScrollEngine {
 public:
  virtual ~SmoothScrollEngine() = default;

  // True when the event carries the engine's marker.
  [[nodiscard]] static bool isSyntheticSmoothEvent(const platform::Event& event) {
    return event.sourceUserData() == kSyntheticSmoothEventMarker;
  }

  // Offers a wheel event with the user's speed and smoothness (the per-frame
  // transition factor); true when the engine took it, so the caller swallows it.
  virtual bool handle(const platform::Event& event, double speed, double durationTransition) = 0;
  // Ends any gesture at once.
  virtual void stop() = 0;
  // Gets the frame clock ready before the first wheel event.
  virtual void prepare() = 0;
};

// Declines every event, so wheel input goes on unsmoothed: for a program or a
// benchmark that runs without smooth scrolling.
class SmoothScrollEngineStandIn final : public SmoothScrollEngine {
 public:
  bool handle(const platform::Event& /*event*/, double /*speed*/,
              double /*durationTransition*/) override {
    return false;
  }
  void stop() override {}
  void prepare() override {}
};

// What the display-link engine is made with.
struct SmoothScrollEngineServices {
  // Copies wheel events and posts the synthetic ones to their process.
  platform::EventSystem& events;
  // Monotonic time for every interval of a gesture and for the age of a post.
  const Clock& clock;
  // Makes the frame clock over the active displays.
  platform::DisplayLinkFactory& displayLinks;
  // Makes the serial posting queue with the label it is given.
  std::function<std::shared_ptr<SerialQueue>(std::string label)> makeSerialQueue;
};

// The smooth-scroll engine. Each wheel event it takes adds to a target distance
// per axis; once per display refresh the frame clock moves a share of the way
// there, smooths the step and posts it, as a continuous scroll event carrying the
// marker, to the process the wheel event was going to. A gesture has a tracking
// part while wheel events keep coming and a momentum part that plays out the rest;
// each turn between phases is announced by an event with zero deltas. The frame
// clock runs only while a gesture does.
//
// handle(), stop() and prepare() are called on the main thread; frames run on the
// display link's thread; posts are delivered on the posting queue. The state lock
// is always taken before the dispatch context's lock, never after it.
class DisplayLinkSmoothScrollEngine final : public SmoothScrollEngine {
 public:
  static constexpr const char* kPostQueueLabel = SmoothScrollDispatchContext::kPostQueueLabel;
  // Silence after which the wheel part of a gesture is over.
  static constexpr Uptime kManualContinuationThreshold = std::chrono::milliseconds(180);
  // Gap after which a wheel event starts a new gesture.
  static constexpr Uptime kManualSeparationThreshold = std::chrono::milliseconds(450);
  // From the end of the wheel part to the end of a gesture without momentum.
  static constexpr Uptime kTrackingEndAdvance = std::chrono::milliseconds(40);
  // From the rest falling inside the dead zone to the end of momentum.
  static constexpr Uptime kMomentumEndDelay = std::chrono::milliseconds(130);
  // Wheel deltas beyond this magnitude are taken as this magnitude: no wheel
  // comes near it, and larger values would overflow the distances.
  static constexpr double kMaxInputMagnitude = 10'000;

  // One event handed to delivery, with the phase it was posted in.
  struct Post {
    SmoothScrollPhase phase = SmoothScrollPhase::idle;
    ScrollAxes delta;
    bool operator==(const Post&) const = default;
  };
  // Told of every post while the engine holds its state lock; must not call back
  // into the engine. For diagnostics and tests.
  using PostObserver = std::function<void(const Post&)>;

  // A consistent reading of the gesture, for diagnostics and tests.
  struct State {
    SmoothScrollPhase phase = SmoothScrollPhase::idle;
    ScrollAxes current;
    ScrollAxes delta;
    ScrollAxes buffer;
    double speed = 0;
    double durationTransition = 0;
    bool manualInputEnded = true;
    bool momentumActive = false;
    bool operator==(const State&) const = default;
  };

  explicit DisplayLinkSmoothScrollEngine(SmoothScrollEngineServices services,
                                         PostObserver postObserver = {});
  ~DisplayLinkSmoothScrollEngine() override;
  DisplayLinkSmoothScrollEngine(const DisplayLinkSmoothScrollEngine&) = delete;
  DisplayLinkSmoothScrollEngine& operator=(const DisplayLinkSmoothScrollEngine&) = delete;

  // Takes a plain wheel event, or refuses it and changes nothing: the engine's own
  // events, trackpad and other continuous scrolls, events that move no axis or
  // whose deltas or settings are not finite numbers, events that name no target
  // process or cannot be copied, and every event while no frame clock can run.
  bool handle(const platform::Event& event, double speed, double durationTransition) override;
  // Ends a gesture at once, announcing its end with one zero-delta event.
  void stop() override;
  // Makes the frame clock ahead of the first wheel event.
  void prepare() override;

  [[nodiscard]] State state() const;

  // True for a trackpad or other continuous scroll: one with a momentum phase,
  // a scroll phase or a scroll count.
  [[nodiscard]] static bool isTrackpad(const platform::Event& event);
  // `value` raised to at least `threshold` in magnitude, keeping its sign (0 and
  // below count as negative).
  [[nodiscard]] static double normalized(double value, double threshold);

 private:
  // Frame step and ending (smooth_scroll_engine_frame.cpp).
  void processFrame(platform::DisplayLink& link);
  void finishLocked(SmoothScrollPhase finishingPhase, platform::DisplayLink* link);

  // Phases and posting (smooth_scroll_engine_posting.cpp), with the state lock held.
  void perform(const SmoothScrollPhasePlan& plan, bool emitTargetImmediately,
               ScrollAxes delta = {});
  void emitPhase(const SmoothScrollPhaseTransition& transition, ScrollAxes delta);
  void apply(SmoothScrollPhase phase, std::optional<SmoothScrollPhase> autoAdvance);
  void didDeliverFrame();
  bool post(ScrollAxes delta);
  void post(SmoothScrollDispatchContext::PostingSnapshot snapshot, ScrollAxes delta);

  // Display link and reset, on the main thread.
  bool startDisplayLink();
  void createDisplayLink();
  void reset();
  void resetUnlocked();

  const Clock& clock_;
  platform::DisplayLinkFactory& displayLinks_;
  const PostObserver postObserver_;
  SmoothScrollDispatchContext dispatchContext_;

  // Guards everything below it except the display link.
  mutable std::mutex stateLock_;
  SmoothScrollFilter filter_;
  ScrollAxes current_;
  ScrollAxes delta_;
  ScrollAxes buffer_;
  double speed_;
  double durationTransition_;
  SmoothScrollPhase phase_ = SmoothScrollPhase::idle;
  std::optional<SmoothScrollPhase> pendingPhaseAfterDelivery_;
  // None: no wheel event since the last reset.
  std::optional<Uptime> lastManualEventTime_;
  bool manualInputEnded_ = true;
  bool momentumActive_ = false;
  std::optional<Uptime> momentumEndScheduledTime_;
  std::optional<Uptime> trackingEndScheduledTime_;

  // Set, replaced and released only on the main thread; a frame reaches its own
  // link through its callback instead. Last, so that it goes first and a frame in
  // progress finishes before anything else is torn down.
  std::unique_ptr<platform::DisplayLink> displayLink_;
};

}  // namespace clikora
