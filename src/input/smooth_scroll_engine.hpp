#pragma once

#include <cstdint>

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

// Stands in for the engine until it exists: declines every event, so wheel input
// goes on unsmoothed.
class SmoothScrollEngineStandIn final : public SmoothScrollEngine {
 public:
  bool handle(const platform::Event& /*event*/, double /*speed*/,
              double /*durationTransition*/) override {
    return false;
  }
  void stop() override {}
  void prepare() override {}
};

}  // namespace clikora
