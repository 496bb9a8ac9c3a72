// The listen-only tap with which the user records a button.
#include <string>
#include <utility>

#include "base/log.hpp"
#include "input/mouse_interceptor.hpp"

namespace clikora {

namespace type = platform::event_type;

namespace {
constexpr const char* kDetectionFailureMessage =
    "Failed to create detection tap. Make sure Accessibility permissions are granted.";
}  // namespace

void MouseInterceptor::startDetection(DetectionCompletion completion) {
  stopDetection();
  detectionCallback_ = std::move(completion);
  auto tap =
      events_.createTap({platform::EventTapLocation::hid, platform::EventTapPlacement::headInsert,
                         platform::EventTapOptions::listenOnly, detectionTapMask()},
                        [this](platform::TapProxy& /*proxy*/, const platform::Event& event) {
                          handleDetectionEvent(event);
                          return platform::TapDecision::pass();
                        });
  if (!tap) {
    logLine(kDetectionFailureMessage);
    exceptions_.captureException("EventTapError", kDetectionFailureMessage,
                                 {{"context", "detection_tap"}});
    return;
  }
  detectionTap_ = std::move(tap);
  // A tap that cannot reach the main loop stays stored, unused, until stopDetection.
  if (!detectionTap_->attachToRunLoop()) return;
  detectionTap_->setEnabled(true);
  logLine("Detection tap started");
}

void MouseInterceptor::stopDetection() {
  if (!detectionTap_) return;
  detectionTap_->setEnabled(false);
  detectionTap_->detachFromRunLoop();
  detectionTap_.reset();
  detectionCallback_ = nullptr;
  logLine("Detection tap stopped");
}

void MouseInterceptor::handleDetectionEvent(const platform::Event& event) {
  const std::uint32_t eventType = event.type();
  // What is typed while recording is never printed or kept, not even which key.
  if (eventType == type::keyDown || eventType == type::keyUp || eventType == type::flagsChanged) {
    return;
  }
  const std::int64_t number = event.integerField(platform::event_field::mouseButtonNumber);
  logLine("--- DETECTED EVENT ---");
  logLine("Type: " + std::to_string(eventType));
  logLine("Button: " + std::to_string(number));
  logLine("----------------------");

  if (eventType != type::leftMouseDown && eventType != type::rightMouseDown &&
      eventType != type::otherMouseDown) {
    return;
  }
  // The completion is read when the work runs, so a recording stopped meanwhile
  // reports nothing.
  std::weak_ptr<int> alive = alive_;
  mainQueue_.async([this, alive, eventType, number, location = event.location()] {
    if (alive.expired() || !detectionCallback_) return;
    detectionCallback_(eventType, number, location);
  });
}

}  // namespace clikora
