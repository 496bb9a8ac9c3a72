// Lifecycle of the click and scroll taps: start, rebuild, stop.
#include "input/mouse_interceptor.hpp"

#include <string>
#include <utility>

#include "base/log.hpp"

namespace clikora {

using platform::EventMask;
using platform::EventTapLocation;
using platform::EventTapPlacement;

namespace {

constexpr const char* kTapFailureMessage =
    "Failed to create event tap. Make sure Accessibility permissions are granted.";

// Every enumerator is handled; "unknown" covers only values outside the enum.
const char* tapLocationName(EventTapLocation location) {
  switch (location) {
    case EventTapLocation::hid:
      return "hid";
    case EventTapLocation::session:
      return "session";
    case EventTapLocation::annotatedSession:
      return "annotated_session";
  }
  return "unknown";
}

// Only these fields decide the taps, so changing the scroll speed or the zoom sensitivity never
// rebuilds them.
TapConfiguration tapConfigurationOf(const MouseInterceptorConfiguration& configuration) {
  return TapConfiguration{
      configuration.buttons,
      configuration.cmdScrollZoomEnabled,
      configuration.cmdScrollZoomShortcutFlags,
      configuration.shiftHorizontalScrollEnabled,
      configuration.horizontalScrollShortcutFlags,
      configuration.safariNavigationEnabled,
      configuration.smoothScrollEnabled,
  };
}

// One line naming what the event system cannot do, so a report from a user says
// which features run in their reduced form; empty when nothing is missing.
std::string degradedFeaturesLine(const platform::EventSupport& support) {
  // The line lists the names in this order: with gestures and pointer location missing it reads
  // "Input runs without gestures (…), pointer location".
  const std::pair<bool, const char*> features[] = {
      {support.processTargets, "process targets (smooth scrolling reaches the whole session)"},
      {support.gestures, "gestures (zoom is sent as Control and the wheel)"},
      {support.modifierState, "modifier state (modifier shortcuts are off)"},
      {support.keyboardEvents, "keyboard events"},
      {support.postedFlags, "flags of posted events"},
      {support.pointerLocation, "pointer location"},
  };
  std::string missing;
  for (const auto& [supported, name] : features) {
    if (supported) continue;
    // A separator goes before every name except the first.
    missing += missing.empty() ? "" : ", ";
    missing += name;
  }
  return missing.empty() ? std::string{} : "Input runs without " + missing;
}

}  // namespace

MouseInterceptor::MouseInterceptor(MouseInterceptorServices services)
    : events_(services.events),
      frontmostApplication_(services.frontmostApplication),
      clock_(services.clock),
      mainQueue_(services.mainQueue),
      smoothScroll_(services.smoothScroll),
      exceptions_(services.exceptions),
      zoom_(std::make_unique<CmdScrollZoom>(services.events, services.clock,
                                            services.makeSerialQueue(kZoomQueueLabel))) {
  // Logged once, at construction.
  if (const std::string line = degradedFeaturesLine(events_.support()); !line.empty()) {
    logLine(line);
  }
}

MouseInterceptor::~MouseInterceptor() {
  // Taps go first so that no callback runs into a half-destroyed interceptor.
  clickTap_.reset();
  scrollTap_.reset();
  detectionTap_.reset();
  alive_.reset();
}

bool MouseInterceptor::start(const MouseInterceptorConfiguration& configuration) {
  // The stored configuration and the zoom sensitivity are updated even when the taps stay as they
  // are.
  config_ = configuration;
  zoom_->setSensitivity(configuration.cmdScrollZoomSensitivity);

  TapConfiguration next = tapConfigurationOf(configuration);
  const EventMask clickMask = clickTapMask(next);
  const EventMask scrollMask = scrollTapMask(next);
  // An equal configuration is not enough on its own: every tap whose mask is not zero must also
  // exist.
  const bool neededTapsPresent =
      (clickMask == 0 || clickTap_ != nullptr) && (scrollMask == 0 || scrollTap_ != nullptr);
  if (activeTapConfiguration_ == next && neededTapsPresent) return true;

  // Smooth scrolling is stopped before the taps go when it is turned off, and prepared after they
  // go when it stays on.
  if (!configuration.smoothScrollEnabled) smoothScroll_.stop();
  stopTapOnly();
  lastEventTimes_.clear();
  pendingClicks_.clear();
  if (configuration.smoothScrollEnabled) smoothScroll_.prepare();
  // With nothing to tap, no tap exists and the active configuration is cleared, so the next start
  // builds again.
  if (clickMask == 0 && scrollMask == 0) return false;

  if (clickMask != 0) {
    // Clicks are taken at the head of the HID location, and scrolls at the tail of the annotated
    // session.
    clickTap_ = createTap(EventTapLocation::hid, EventTapPlacement::headInsert, clickMask);
    if (!clickTap_) return false;
  }
  if (scrollMask != 0) {
    scrollTap_ =
        createTap(EventTapLocation::annotatedSession, EventTapPlacement::tailAppend, scrollMask);
    if (!scrollTap_) {
      // When the scroll tap fails, the click tap is removed too, so neither runs alone.
      stopTapOnly();
      return false;
    }
  }
  // Recorded only once every needed tap exists.
  activeTapConfiguration_ = std::move(next);
  logLine("Event tap started for " + std::to_string(configuration.buttons.size()) + " buttons");
  return true;
}

void MouseInterceptor::stop() {
  // `end` waits, so the zoom's `ended` event is posted before the taps go.
  zoom_->end();
  smoothScroll_.stop();
  // While stopped, the stored configuration shows every feature off with its default speed and
  // shortcut; the button list is kept.
  config_.cmdScrollZoomEnabled = false;
  config_.shiftHorizontalScrollEnabled = false;
  config_.safariNavigationEnabled = false;
  config_.shiftHorizontalScrollSpeed = Config::smoothScrollSpeed;
  config_.horizontalScrollShortcutFlags = platform::event_flag::shift;
  config_.smoothScrollEnabled = false;
  stopTapOnly();
}

std::unique_ptr<platform::EventTap> MouseInterceptor::createTap(EventTapLocation location,
                                                                EventTapPlacement placement,
                                                                EventMask mask) {
  // The callback captures `this`, which the destructor allows for by removing the taps first.
  auto tap = events_.createTap({location, placement, platform::EventTapOptions::active, mask},
                               [this](platform::TapProxy& proxy, const platform::Event& event) {
                                 return handleEvent(proxy, event.type(), event);
                               });
  if (!tap) {
    logLine(kTapFailureMessage);
    // The failure goes to analytics with the location of the tap that failed.
    exceptions_.captureException(
        "EventTapError", kTapFailureMessage,
        {{"context", "event_tap"}, {"tap_location", tapLocationName(location)}});
    return nullptr;
  }
  // A tap that cannot reach the main loop is removed again, quietly.
  if (!tap->attachToRunLoop()) return nullptr;
  tap->setEnabled(true);
  return tap;
}

void MouseInterceptor::stopTap(std::unique_ptr<platform::EventTap>& tap) {
  if (!tap) return;
  // The tap is disabled before it is detached from the run loop.
  tap->setEnabled(false);
  tap->detachFromRunLoop();
  tap.reset();
  logLine("Event tap stopped");
}

void MouseInterceptor::stopTapOnly() {
  stopTap(clickTap_);
  stopTap(scrollTap_);
  // Cleared, so the next start builds again even with an unchanged configuration.
  activeTapConfiguration_.reset();
  // Held presses are dropped without being posted or reported.
  pendingClicks_.clear();
}

}  // namespace clikora
