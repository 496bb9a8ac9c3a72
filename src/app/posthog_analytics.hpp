/*
 * Forwards each Analytics call unchanged to one PostHogTracker, held by reference, which must
 * outlive this object. The ExceptionReporter overload of captureException takes views and a string
 * map, and its out-of-line body builds JSON before reaching the same tracker call.
 */
#pragma once

#include <string>
#include <string_view>

#include "app/analytics.hpp"
#include "input/exception_reporter.hpp"
#include "services/posthog_tracker.hpp"

namespace clikora {

// The analytics client behind the core's interface, and the input pipeline's
// failure reports sent through it.
class PostHogAnalytics final : public Analytics, public ExceptionReporter {
 public:
  explicit PostHogAnalytics(PostHogTracker& tracker) : tracker_(tracker) {}

  void setup() override { tracker_.setup(); }
  void capture(std::string event, Analytics::Properties properties) override {
    tracker_.capture(std::move(event), std::move(properties));
  }
  void screen(std::string name) override { tracker_.screen(std::move(name)); }
  // This overload takes owned strings and moves them straight through; the other takes views and
  // is defined out of line.
  void captureException(std::string type, std::string value,
                        Analytics::Properties properties) override {
    tracker_.captureException(std::move(type), std::move(value), std::move(properties));
  }
  void setAnalyticsEnabled(bool enabled) override { tracker_.setAnalyticsEnabled(enabled); }
  void flush() override { tracker_.flush(); }

  // ExceptionReporter
  void captureException(std::string_view type, std::string_view value,
                        const ExceptionReporter::Properties& properties) override;

 private:
  // Not owned; every call goes straight to it.
  PostHogTracker& tracker_;
};

}  // namespace clikora
