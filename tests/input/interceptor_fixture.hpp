/*
 * Builds the harness that the interceptor tests share. RecordingReporter keeps every reported
 * exception. FakeSmoothScrollEngine records each offer, stop and prepare, and answers offers with
 * a flag the test sets. Free helpers build mouse, wheel and modifier events with default fields.
 * InterceptorTest wires one MouseInterceptor to a simulated event system, a settable frontmost
 * application, a virtual scheduler, the fake engine and the reporter. It turns each activity event
 * into a describe() string, so time only moves when a test calls advanceMs or advanceToMs.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "input/exception_reporter.hpp"
#include "input/mouse_interceptor.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/events.hpp"
#include "platform/sim/sim_events.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "support/log_capture.hpp"

namespace clikora::testing {

namespace type = platform::event_type;
namespace field = platform::event_field;
namespace flag = platform::event_flag;

// Appends one Report per captureException call, in call order, copying the two string views so the
// reports outlive the caller's buffers.
struct RecordingReporter final : ExceptionReporter {
  struct Report {
    std::string type;
    std::string value;
    Properties properties;
  };
  void captureException(std::string_view exceptionType, std::string_view value,
                        const Properties& properties) override {
    reports.push_back({std::string(exceptionType), std::string(value), properties});
  }
  std::vector<Report> reports;
};

// Records what the interceptor asks of the engine; takes wheel events when told to.
struct FakeSmoothScrollEngine final : SmoothScrollEngine {
  struct Offer {
    platform::Event event;
    double speed;
    double durationTransition;
  };
  // Each call is recorded before answering; returning takesEvents as true means the engine keeps
  // the event, and interceptor tests then expect the fed event to come back empty.
  bool handle(const platform::Event& event, double speed, double durationTransition) override {
    offers.push_back({event, speed, durationTransition});
    return takesEvents;
  }
  void stop() override { ++stops; }
  void prepare() override { ++prepares; }

  bool takesEvents = false;
  std::vector<Offer> offers;
  int stops = 0;
  int prepares = 0;
};

// The location defaults to (100, 200); tests that need a specific point, such as an x of 0, pass
// it explicitly.
inline platform::Event mouseEvent(std::uint32_t eventType, std::int64_t number,
                                  platform::Point location = {100, 200}) {
  platform::Event event(eventType);
  event.setIntegerField(field::mouseButtonNumber, number);
  event.setLocation(location);
  return event;
}

// Only axis-1 fields and flags are set, so any axis-2 delta reads as zero unless a test writes it
// afterwards.
inline platform::Event wheelEvent(std::int64_t lines, double point = 0, double fixed = 0,
                                  platform::EventFlags flags = 0) {
  platform::Event event(type::scrollWheel);
  event.setIntegerField(field::scrollWheelDeltaAxis1, lines);
  event.setDoubleField(field::scrollWheelPointDeltaAxis1, point);
  event.setDoubleField(field::scrollWheelFixedPtDeltaAxis1, fixed);
  event.setFlags(flags);
  return event;
}

inline platform::Event flagsEvent(platform::EventFlags flags) {
  platform::Event event(type::flagsChanged);
  event.setFlags(flags);
  return event;
}

// Renders one activity event as a line; a protected click with no gap prints "gap=-", for example
// "protected <button> gap=- debounce=100", while a prevented click always prints a number.
inline std::string describe(const MouseActivityEvent& event) {
  return std::visit(
      [](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        std::string text =
            std::is_same_v<Value, MouseActivityEvent::ProtectedClick> ? "protected " : "prevented ";
        text += toString(value.button);
        text += " gap=";
        if constexpr (std::is_same_v<Value, MouseActivityEvent::ProtectedClick>) {
          text += value.gapMs ? std::to_string(*value.gapMs) : "-";
        } else {
          text += std::to_string(value.gapMs);
        }
        return text + " debounce=" + std::to_string(value.debounceTimeMs);
      },
      event.value);
}

inline TargetButton button(std::uint32_t pressType, std::optional<std::int64_t> number,
                           std::int64_t debounceTimeMs) {
  return TargetButton{pressType, number, debounceTimeMs};
}

// An interceptor on the simulated event stream, on virtual time.
class InterceptorTest : public ::testing::Test {
 protected:
  InterceptorTest() {
    interceptor = std::make_unique<MouseInterceptor>(MouseInterceptorServices{
        events,
        frontmost,
        scheduler,
        *scheduler.mainQueue(),
        [this](std::string label) {
          // Remembers the label the interceptor asks for, then hands back a serial queue from the
          // same virtual scheduler, so work sent to it advances only with virtual time.
          zoomQueueLabel = label;
          return scheduler.makeSerialQueue(std::move(label));
        },
        engine,
        reporter,
    });
    interceptor->setActivityHandler(
        [this](const MouseActivityEvent& event) { activity.push_back(describe(event)); });
  }
  // Resetting here tears the interceptor down inside the destructor body, before any of the
  // members it was given references to are destroyed.
  ~InterceptorTest() override { interceptor.reset(); }

  void advanceMs(std::int64_t ms) { scheduler.advance(std::chrono::milliseconds(ms)); }
  // Truncates the virtual uptime to whole milliseconds.
  std::int64_t nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.uptime()).count();
  }
  // Steps by the difference from the current time; at 300 ms, advanceToMs(500) advances 200 ms.
  void advanceToMs(std::int64_t ms) { advanceMs(ms - nowMs()); }

  LogCapture console;
  // Declared before events on purpose: members initialize in declaration order, and events is
  // built with a pointer to the scheduler.
  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events{&scheduler};
  sim::SimFrontmostApplication frontmost;
  FakeSmoothScrollEngine engine;
  RecordingReporter reporter;
  std::string zoomQueueLabel;
  std::vector<std::string> activity;
  std::unique_ptr<MouseInterceptor> interceptor;
};

}  // namespace clikora::testing
