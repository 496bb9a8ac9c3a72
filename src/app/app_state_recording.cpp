// Button recording: the listen-only detection and what each detected press adds
// to the active profile's buttons.
#include <algorithm>
#include <utility>

#include "app/app_state.hpp"

namespace clikora {

namespace {

// Lower bound inclusive, upper bound exclusive, on a rectangle whose size may be
// given negative.
bool spans(double origin, double length, double value) {
  const double low = std::min(origin, origin + length);
  const double high = std::max(origin, origin + length);
  return low <= value && value < high;
}

}  // namespace

bool ScreenRect::contains(platform::Point point) const {
  return spans(x, width, point.x) && spans(y, height, point.y);
}

void AppState::startButtonDetection(
    std::function<std::optional<ScreenRect>()> stopArea,
    std::function<std::optional<platform::Point>()> pointerLocation) {
  isDetecting = true;
  std::weak_ptr<AppState> weakSelf = weak_from_this();
  services_.interceptor.startDetection(
      [weakSelf, stopArea = std::move(stopArea), pointerLocation = std::move(pointerLocation)](
          std::uint32_t type, std::int64_t buttonNumber, platform::Point location) {
        auto self = weakSelf.lock();
        if (!self) return;
        // Handled after the press's own turn on the main queue, so a press on the
        // Stop button meets the label where it is drawn now.
        self->services_.mainQueue.async(
            [weakSelf, stopArea, pointerLocation, type, buttonNumber, location] {
              if (auto state = weakSelf.lock()) {
                state->handleDetectedPress(stopArea, pointerLocation, type, buttonNumber, location);
              }
            });
      });
}

void AppState::handleDetectedPress(
    const std::function<std::optional<ScreenRect>()>& stopArea,
    const std::function<std::optional<platform::Point>()>& pointerLocation, std::uint32_t type,
    std::int64_t buttonNumber, platform::Point location) {
  // Without a reported position every press would miss the Stop button and record
  // the click meant to end the recording: the pointer's position stands in. When
  // that is not known either (the pointer is outside the window), the press cannot
  // have been on Stop and is recorded.
  bool located = true;
  if (location == platform::Point{} && pointerLocation) {
    const std::optional<platform::Point> pointer = pointerLocation();
    located = pointer.has_value();
    location = pointer.value_or(location);
  }
  const std::optional<ScreenRect> stopFrame = stopArea ? stopArea() : std::nullopt;
  stopRecordingButtonFrame = stopFrame;
  if (located && stopFrame && stopFrame->contains(location)) return;
  const TargetButton recorded{type, buttonNumber, Config::defaultDebounceTimeMs};
  const std::vector<TargetButton>& listed = targetedButtons;
  if (std::find(listed.begin(), listed.end(), recorded) != listed.end()) return;
  std::vector<TargetButton> buttons = listed;
  buttons.push_back(recorded);
  targetedButtons = std::move(buttons);
}

void AppState::stopButtonDetectionIfNeeded() {
  if (!isDetecting) return;
  isDetecting = false;
  stopRecordingButtonFrame = std::nullopt;
  services_.interceptor.stopDetection();
}

}  // namespace clikora
