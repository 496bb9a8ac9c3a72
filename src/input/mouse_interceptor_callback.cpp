// The tap callback: wheel routing, Safari navigation and click debounce.
#include <chrono>
#include <limits>
#include <string>

#include "base/log.hpp"
#include "input/mouse_interceptor.hpp"
#include "input/scroll_and_navigation.hpp"

namespace clikora {

namespace type = platform::event_type;
using platform::Event;
using platform::TapDecision;

namespace {

// Only these three press types reach debouncePress. Releases and drags are handled by
// handleHeldPress or passed.
bool isPressType(std::uint32_t eventType) {
  return eventType == type::leftMouseDown || eventType == type::rightMouseDown ||
         eventType == type::otherMouseDown;
}

// True when `gap` is shorter than `debounceTimeMs`; exact to the nanosecond, and
// free of overflow for any stored debounce time.
bool isWithinDebounce(Uptime gap, std::int64_t debounceTimeMs) {
  // A zero or negative debounce time turns debounce off for that button, so every press passes.
  if (debounceTimeMs <= 0) return false;
  constexpr std::int64_t kNanosPerMilli = 1'000'000;
  // Any gap is shorter than a debounce time whose nanosecond value would overflow int64, so such a
  // time returns true without multiplying.
  if (debounceTimeMs > std::numeric_limits<std::int64_t>::max() / kNanosPerMilli) return true;
  // For 80 ms the limit is 80,000,000 ns, so a gap of 79,999,999 ns is within it and a gap of
  // 80,000,000 ns is not.
  return gap.count() < debounceTimeMs * kNanosPerMilli;
}

// duration_cast truncates, so a 79.9 ms gap is reported as 79 ms. The debounce test itself uses
// the exact nanoseconds.
std::int64_t wholeMilliseconds(Uptime gap) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(gap).count();
}

void logPreventedDoubleClick(std::int64_t number, std::int64_t gapMs) {
  logLine("Double click prevented! Button: " + std::to_string(number) +
          ", Delta: " + std::to_string(gapMs) + "ms");
}

}  // namespace

TapDecision MouseInterceptor::handleEvent(platform::TapProxy& proxy, std::uint32_t eventType,
                                          const Event& event) {
  // When the system disables a tap for a slow callback or for user input, smooth scrolling stops
  // and both taps are enabled again. The notification itself is passed.
  if (eventType == type::tapDisabledByTimeout || eventType == type::tapDisabledByUserInput) {
    smoothScroll_.stop();
    if (clickTap_) clickTap_->setEnabled(true);
    if (scrollTap_) scrollTap_->setEnabled(true);
    return TapDecision::pass();
  }

  // A nullopt from handleWheel means no wheel feature claimed the event, so it goes on to the
  // button steps like any other event.
  if (eventType == type::scrollWheel || eventType == type::flagsChanged) {
    if (auto decision = handleWheel(eventType, event)) return std::move(*decision);
  }

  const std::int64_t number = event.integerField(platform::event_field::mouseButtonNumber);
  // Safari navigation runs before debounce, so in Safari buttons 3 and 4 are never debounced.
  if (auto decision = handleSafari(eventType, number)) return std::move(*decision);
  // A held press is settled by its release or drag before the event is treated as a new press.
  if (auto decision = handleHeldPress(proxy, eventType, number)) return std::move(*decision);
  if (isPressType(eventType)) return debouncePress(eventType, number, event);
  return TapDecision::pass();
}

std::optional<TapDecision> MouseInterceptor::handleWheel(std::uint32_t eventType,
                                                         const Event& event) {
  const bool isWheel = eventType == type::scrollWheel;
  if (isWheel) {
    // Events the engine marks as its own synthetic output pass untouched, so they are not zoomed,
    // turned horizontal or smoothed again.
    if (SmoothScrollEngine::isSyntheticSmoothEvent(event)) return TapDecision::pass();
    // With mouseWheelOnly set, trackpad scrolling ends any zoom and smooth scroll in progress and
    // is otherwise left alone.
    if (config_.mouseWheelOnly && isTrackpadScroll(event)) {
      zoom_->scheduleEnd();
      smoothScroll_.stop();
      return TapDecision::pass();
    }
  }

  if (config_.cmdScrollZoomEnabled) {
    // A flags change that no longer matches the zoom shortcut exactly schedules the zoom's end.
    if (eventType == type::flagsChanged &&
        !isShortcutActive(event.flags(), config_.cmdScrollZoomShortcutFlags)) {
      zoom_->scheduleEnd();
      return TapDecision::pass();
    }
    if (isWheel) {
      // The live keyboard state, not the event's flags: the wheel event may have been
      // stamped before the modifier went down.
      if (isShortcutActive(events_.combinedSessionFlags(), config_.cmdScrollZoomShortcutFlags)) {
        const double delta = verticalScrollDelta(event);
        // A wheel event with zero vertical delta is still swallowed under the shortcut, but it
        // adds no zoom step.
        if (delta != 0) zoom_->step(delta);
        return TapDecision::swallow();
      }
      // A wheel event without the shortcut schedules the zoom's end and then goes on to the scroll
      // features below.
      zoom_->scheduleEnd();
    }
  }
  if (!isWheel) return std::nullopt;

  // The horizontal test reads the event's own flags, unlike the zoom test, and it skips trackpad
  // scrolling.
  if (config_.shiftHorizontalScrollEnabled &&
      isShortcutActive(event.flags(), config_.horizontalScrollShortcutFlags) &&
      !isTrackpadScroll(event)) {
    if (config_.smoothScrollEnabled) {
      // With smooth scrolling on, the horizontal copy is built at multiplier 1.0 and the speed
      // goes to the engine instead. If the engine declines, a plain scaled replacement follows.
      if (auto input =
              horizontalScrollEvent(events_, event, config_.horizontalScrollShortcutFlags, 1.0)) {
        if (smoothScroll_.handle(*input, config_.shiftHorizontalScrollSpeed,
                                 config_.smoothScrollSmoothness)) {
          return TapDecision::swallow();
        }
      }
    }
    // The deltas are scaled by speed over the default. For example, at twice the default speed a
    // line delta of 3 becomes 6 on the horizontal axis.
    if (auto replacement = horizontalScrollEvent(
            events_, event, config_.horizontalScrollShortcutFlags,
            horizontalScrollSpeedMultiplier(config_.shiftHorizontalScrollSpeed))) {
      return TapDecision::replace(std::move(*replacement));
    }
  }

  // Ordinary vertical wheel events reach smooth scrolling last. Anything the engine declines
  // returns nullopt.
  if (config_.smoothScrollEnabled &&
      smoothScroll_.handle(event, config_.smoothScrollSpeed, config_.smoothScrollSmoothness)) {
    return TapDecision::swallow();
  }
  return std::nullopt;
}

std::optional<TapDecision> MouseInterceptor::handleSafari(std::uint32_t eventType,
                                                          std::int64_t number) {
  // The cheap tests come first, so that only side-button presses and releases ask
  // for the frontmost application.
  if (!config_.safariNavigationEnabled || (number != 3 && number != 4)) return std::nullopt;
  // Button 3 goes back and button 4 goes forward.
  if (eventType == type::otherMouseDown && isSafariFrontmost()) {
    postSafariNavigationShortcut(events_, number == 3);
    return TapDecision::swallow();
  }
  // The release is swallowed whatever happened to its press.
  if (eventType == type::otherMouseUp && isSafariFrontmost()) return TapDecision::swallow();
  // When Safari is not frontmost, the side-button event goes on to the debounce steps.
  return std::nullopt;
}

bool MouseInterceptor::isSafariFrontmost() const {
  // An application with no identifier never counts as Safari.
  const std::optional<std::string> identifier = frontmostApplication_.bundleIdentifier();
  return identifier && isSafariIdentifier(*identifier);
}

std::optional<TapDecision> MouseInterceptor::handleHeldPress(platform::TapProxy& proxy,
                                                             std::uint32_t eventType,
                                                             std::int64_t number) {
  // Skips the lookup on the usual path, where nothing is held.
  if (pendingClicks_.empty()) return std::nullopt;
  auto held = pendingClicks_.find(number);
  if (held == pendingClicks_.end()) return std::nullopt;
  // The held press's configured type decides which release and drag types belong to it.
  const std::uint32_t pressType = held->second.button.typeRaw;

  // A release under a held press marks it as a bounce, so both the press and its release are
  // swallowed. lastEventTimes_ keeps the earlier accepted time.
  if (isMouseUp(eventType, pressType)) {
    PendingClick click = std::move(held->second);
    pendingClicks_.erase(held);
    if (click.activityButton) {
      report(MouseActivityEvent::preventedDoubleClick(*click.activityButton, click.gapMs,
                                                      click.button.debounceTimeMs));
    }
    logPreventedDoubleClick(number, click.gapMs);
    return TapDecision::swallow();
  }

  // A drag under a held press is taken as a real hold, so the stored press is posted ahead of the
  // drag and counted as a click.
  if (isMouseDragged(eventType, pressType)) {
    // Only the middle button's hold is let through late among the other buttons: a
    // side button's drag is swallowed and its press stays held until its release.
    if (pressType == type::otherMouseDown && held->second.button.buttonNumber != 2) {
      return TapDecision::swallow();
    }
    PendingClick click = std::move(held->second);
    pendingClicks_.erase(held);
    // The held press's time becomes the new reference, as if it had passed when it arrived.
    lastEventTimes_[number] = click.time;
    proxy.post(std::move(click.event));
    if (click.activityButton) {
      report(MouseActivityEvent::protectedClick(*click.activityButton, click.gapMs,
                                                click.button.debounceTimeMs));
    }
    return TapDecision::pass();
  }
  return std::nullopt;
}

TapDecision MouseInterceptor::debouncePress(std::uint32_t eventType, std::int64_t number,
                                            const Event& event) {
  // The first configured button that matches wins. Presses of other buttons pass and record no
  // time.
  const TargetButton* matched = nullptr;
  for (const TargetButton& button : config_.buttons) {
    if (button.matches(eventType, number)) {
      matched = &button;
      break;
    }
  }
  if (matched == nullptr) return TapDecision::pass();

  // When kind is empty the press is still debounced but never reported.
  const std::optional<MouseActivityButton> kind = resolveMouseActivityButton(eventType, number);
  const Uptime now = clock_.uptime();
  std::optional<std::int64_t> gapMs;
  // The first press of a number has no reference, so it always passes with an empty gap. With a
  // 100 ms debounce, a press 40 ms after the last accepted one is held.
  if (auto reference = lastEventTimes_.find(number); reference != lastEventTimes_.end()) {
    const Uptime gap = now - reference->second;
    gapMs = wholeMilliseconds(gap);
    if (isWithinDebounce(gap, matched->debounceTimeMs)) {
      if (std::optional<Event> copy = events_.copyEvent(event)) {
        // A newer hold replaces an older one of the same number silently.
        pendingClicks_.insert_or_assign(
            number, PendingClick{std::move(*copy), *matched, kind, now, *gapMs});
        return TapDecision::swallow();
      }
      // Without a copy the press cannot be held, so it is dropped outright.
      logPreventedDoubleClick(number, *gapMs);
      if (kind) {
        report(MouseActivityEvent::preventedDoubleClick(*kind, *gapMs, matched->debounceTimeMs));
      }
      return TapDecision::swallow();
    }
  }
  // Only passed presses move the reference, so bounces at 40 ms, 80 ms and 120 ms are all measured
  // from the same accepted press.
  lastEventTimes_[number] = now;
  if (kind) report(MouseActivityEvent::protectedClick(*kind, gapMs, matched->debounceTimeMs));
  return TapDecision::pass();
}

void MouseInterceptor::report(const MouseActivityEvent& event) const {
  // Events are dropped when no handler is set.
  if (activityHandler_) activityHandler_(event);
}

}  // namespace clikora
