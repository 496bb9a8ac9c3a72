#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/display_link.hpp"

namespace clikora::platform {

// A display link driven by a frame-clock thread at a fixed refresh rate. Frames
// fall on absolute deadlines a whole period apart, counted from the start, so they
// never drift; frames missed while a callback ran late are skipped, not bunched.
// The thread is made on the first start and, while the link is stopped, sleeps
// until it is started again: no timer, no polling, no busy waiting.
class FrameClockDisplayLink final : public DisplayLink {
 public:
  static constexpr double kDefaultFramesPerSecond = 60.0;

  // True for a rate the clock can keep: finite, above 0 and at most 10 000 Hz.
  [[nodiscard]] static bool isUsableRate(double framesPerSecond);

  // `framesPerSecond` must be usable; another value gives the default rate.
  explicit FrameClockDisplayLink(double framesPerSecond = kDefaultFramesPerSecond);
  ~FrameClockDisplayLink() override;

  void setOutputCallback(OutputCallback callback) override;
  // False when the frame thread cannot be made.
  bool start() override;
  void stop() override;
  [[nodiscard]] bool isRunning() const override;

  [[nodiscard]] std::chrono::nanoseconds period() const;
  // How often the frame thread has woken up so far; a stopped link adds none.
  [[nodiscard]] std::uint64_t wakeCount() const;
  // How many frames have been handed to the callback so far.
  [[nodiscard]] std::uint64_t frameCount() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// Makes frame-clock links at one refresh rate (60 Hz unless told otherwise).
class FrameClockDisplayLinkFactory final : public DisplayLinkFactory {
 public:
  explicit FrameClockDisplayLinkFactory(
      double framesPerSecond = FrameClockDisplayLink::kDefaultFramesPerSecond);

  // None when the factory's rate is not usable.
  std::unique_ptr<DisplayLink> createWithActiveDisplays() override;

 private:
  double framesPerSecond_;
};

}  // namespace clikora::platform
