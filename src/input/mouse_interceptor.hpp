#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/task_queue.hpp"
#include "input/cmd_scroll_zoom.hpp"
#include "input/exception_reporter.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "input/tap_configuration.hpp"
#include "platform/events.hpp"
#include "settings/config.hpp"
#include "settings/mouse_activity.hpp"
#include "settings/target_button.hpp"

namespace clikora {

// Everything the interceptor is started with.
struct MouseInterceptorConfiguration {
  std::vector<TargetButton> buttons;
  bool cmdScrollZoomEnabled = false;
  double cmdScrollZoomSensitivity = Config::cmdScrollZoomSensitivity;
  platform::EventFlags cmdScrollZoomShortcutFlags = platform::event_flag::command;
  bool mouseWheelOnly = Config::defaultMouseWheelOnly;
  bool shiftHorizontalScrollEnabled = false;
  double shiftHorizontalScrollSpeed = Config::smoothScrollSpeed;
  platform::EventFlags horizontalScrollShortcutFlags = platform::event_flag::shift;
  bool safariNavigationEnabled = false;
  bool smoothScrollEnabled = false;
  double smoothScrollSpeed = Config::smoothScrollSpeed;
  double smoothScrollSmoothness = Config::smoothScrollSensitivity;

  bool operator==(const MouseInterceptorConfiguration&) const = default;
};

// The platform services the interceptor works with.
struct MouseInterceptorServices {
  platform::EventSystem& events;
  const platform::FrontmostApplication& frontmostApplication;
  // Monotonic time for every interval (debounce gaps, zoom timing).
  const Clock& clock;
  // The main loop: where tap callbacks run and recording results are delivered.
  MainQueue& mainQueue;
  // Makes the serial zoom queue with the label it is given.
  std::function<std::shared_ptr<SerialQueue>(std::string label)> makeSerialQueue;
  SmoothScrollEngine& smoothScroll;
  ExceptionReporter& exceptions;
};

// The owner of the program's event taps. Started with the whole configuration, it
// installs at most two active taps (clicks at the HID level, wheel and modifier
// events at the annotated-session level) whose callback does click debounce, zoom,
// horizontal scrolling, smooth scrolling and Safari navigation, and rebuilds them
// only when the configuration that decides them changes. Beside them it runs a
// listen-only tap with which the user records a button. The application makes one
// and keeps it for the life of the process. Public calls come from the main thread.
class MouseInterceptor {
 public:
  static constexpr const char* kZoomQueueLabel = "com.orvane.Presswick.cmdScrollZoom";

  using ActivityHandler = std::function<void(const MouseActivityEvent&)>;
  // Receives the event type, the button number and the location of a recorded press.
  using DetectionCompletion =
      std::function<void(std::uint32_t type, std::int64_t buttonNumber, platform::Point location)>;

  explicit MouseInterceptor(MouseInterceptorServices services);
  ~MouseInterceptor();
  MouseInterceptor(const MouseInterceptor&) = delete;
  MouseInterceptor& operator=(const MouseInterceptor&) = delete;

  // Takes the configuration; rebuilds the taps when their configuration changed or
  // a needed tap is missing. Returns whether the taps are installed: false when no
  // tap is needed or one could not be made.
  bool start(const MouseInterceptorConfiguration& configuration);
  // Ends zoom and smooth scrolling, resets the switches and removes the taps.
  void stop();
  [[nodiscard]] bool isRunning() const { return activeTapConfiguration_.has_value(); }

  // Installs the button-recording tap; every button press it sees is handed to
  // `completion` on the main queue.
  void startDetection(DetectionCompletion completion);
  void stopDetection();
  [[nodiscard]] bool isDetecting() const { return detectionTap_ != nullptr; }

  // Receives protected clicks and prevented double clicks, synchronously from the
  // tap callback.
  void setActivityHandler(ActivityHandler handler) { activityHandler_ = std::move(handler); }

  // The callback of the click and scroll taps: passes, swallows or replaces one event.
  platform::TapDecision handleEvent(platform::TapProxy& proxy, std::uint32_t type,
                                    const platform::Event& event);

  [[nodiscard]] const MouseInterceptorConfiguration& configuration() const { return config_; }

 private:
  // A press held back because it came sooner than its button's debounce time.
  struct PendingClick {
    platform::Event event;
    TargetButton button;
    std::optional<MouseActivityButton> activityButton;
    Uptime time{0};
    std::int64_t gapMs = 0;
  };

  // Lifecycle.
  std::unique_ptr<platform::EventTap> createTap(platform::EventTapLocation location,
                                                platform::EventTapPlacement placement,
                                                platform::EventMask mask);
  void stopTap(std::unique_ptr<platform::EventTap>& tap);
  void stopTapOnly();

  // Callback steps.
  std::optional<platform::TapDecision> handleWheel(std::uint32_t type,
                                                   const platform::Event& event);
  std::optional<platform::TapDecision> handleSafari(std::uint32_t type, std::int64_t number);
  std::optional<platform::TapDecision> handleHeldPress(platform::TapProxy& proxy,
                                                       std::uint32_t type, std::int64_t number);
  platform::TapDecision debouncePress(std::uint32_t type, std::int64_t number,
                                      const platform::Event& event);
  [[nodiscard]] bool isSafariFrontmost() const;
  void report(const MouseActivityEvent& event) const;

  // Recording.
  void handleDetectionEvent(const platform::Event& event);

  platform::EventSystem& events_;
  const platform::FrontmostApplication& frontmostApplication_;
  const Clock& clock_;
  MainQueue& mainQueue_;
  SmoothScrollEngine& smoothScroll_;
  ExceptionReporter& exceptions_;
  std::unique_ptr<CmdScrollZoom> zoom_;

  MouseInterceptorConfiguration config_;
  std::unique_ptr<platform::EventTap> clickTap_;
  std::unique_ptr<platform::EventTap> scrollTap_;
  std::optional<TapConfiguration> activeTapConfiguration_;
  ActivityHandler activityHandler_;
  std::map<std::int64_t, Uptime> lastEventTimes_;
  std::map<std::int64_t, PendingClick> pendingClicks_;

  std::unique_ptr<platform::EventTap> detectionTap_;
  DetectionCompletion detectionCallback_;

  // Work queued on the main queue checks this before touching the interceptor.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace clikora
