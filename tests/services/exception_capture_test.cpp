/*
 * Drives the tracker's exception capture through TrackerHarness and checks the "$exception"
 * records it uploads. Named failures and exception objects become entries with a type, a value, a
 * mechanism, a level and optionally raw stack frames. The exception objects' messages are cut to
 * 1024 characters. Reports made while analytics are off are dropped, not kept. Setup sends one
 * request first, carrying "$identify", so captured events arrive in the second. The fixture swaps
 * in a thread-backed queue, calls the uncaught reporter that setup installed, and checks how long
 * the raising thread is held.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "base/thread_serial_queue.hpp"
#include "tracker_harness.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::TrackerHarness;

// The "$exception" record of the last request.
json::Value lastException(const TrackerHarness& harness) {
  // Reads the most recent request's batch and scans it backwards, so the last "$exception" wins;
  // it returns an empty value when there is none.
  const json::Value batch = harness.body(harness.sentCount() - 1)["batch"];
  for (auto record = batch.rbegin(); record != batch.rend(); ++record)
    if ((*record)["event"] == "$exception") return *record;
  return {};
}

// Its what() is empty, which tests the fallback message built from the type name.
class EmptyMessageError : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return ""; }
};

TEST(ExceptionCapture, NamedFailureWithoutStackTraceHasTypeValueAndMechanismOnly) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.setup();
  // The trailing true, false mean handled and no stack trace, and the 2000-character value of a
  // named failure is sent uncut.
  const std::string longValue(2000, 'v');
  tracker.captureException("EventTapError", longValue, {{"context", "event_tap"}},
                           PostHogExceptionLevel::error, true, false);
  // Moving the harness clock by one second lets the pending batch go out.
  harness.advance(1s);
  // The setup request plus the one batch that holds the exception.
  ASSERT_EQ(harness.sentCount(), 2u);

  const json::Value properties = lastException(harness)["properties"];
  EXPECT_EQ(properties["context"], "event_tap");
  EXPECT_EQ(properties["app_name"], "Clikora");
  EXPECT_EQ(properties["$exception_level"], "error");
  EXPECT_EQ(
      properties["$exception_list"],
      (json::Value::array({json::Value{{"type", "EventTapError"},
                                       {"value", longValue},
                                       {"mechanism", {{"type", "generic"}, {"handled", true}}}}})));
}

// With the default arguments the entry carries frames of the analytics thread. Every frame has
// exactly four fields, and each has a resolved filename.
TEST(ExceptionCapture, NamedFailureCarriesTheAnalyticsThreadsFrames) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.setup();
  tracker.captureException("LoginItemError", "failed");
  harness.advance(1s);
  const json::Value entry = lastException(harness)["properties"]["$exception_list"][0];
  ASSERT_TRUE(entry.contains("stacktrace"));
  EXPECT_EQ(entry["stacktrace"]["type"], "raw");
  const json::Value frames = entry["stacktrace"]["frames"];
  ASSERT_FALSE(frames.empty());
  for (const auto& frame : frames) {
    EXPECT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame["platform"], "cocoa");
    EXPECT_NE(frame["filename"], "unknown") << frame;
  }
}

TEST(ExceptionCapture, ErrorValuesReportTheirTypeAndACutMessage) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.setup();
  // The trailing false marks the error as not handled. Its 2000-character message is cut to 1024,
  // while a message of exactly 1024 stays as it is.
  tracker.captureException(std::runtime_error(std::string(2000, 'm')),
                           {{"context", "launch_at_login"}, {"launch_at_login_enabled", true}},
                           PostHogExceptionLevel::warning, false);
  tracker.captureException(std::runtime_error(std::string(1024, 'n')));
  tracker.captureException(EmptyMessageError());
  harness.advance(1s);
  // All three captures travel in one batch, in the second request.
  ASSERT_EQ(harness.sentCount(), 2u);
  const json::Value batch = harness.body(1)["batch"];
  ASSERT_EQ(batch.size(), 3u);

  const json::Value first = batch[0]["properties"];
  EXPECT_EQ(first["launch_at_login_enabled"], true);
  EXPECT_EQ(first["$exception_level"], "warning");
  const json::Value entry = first["$exception_list"][0];
  EXPECT_EQ(entry["type"], "runtime_error");
  EXPECT_EQ(entry["value"], std::string(1024, 'm'));
  EXPECT_EQ(entry["mechanism"]["handled"], false);

  EXPECT_EQ(batch[1]["properties"]["$exception_list"][0]["value"], std::string(1024, 'n'));
  const json::Value general = batch[2]["properties"]["$exception_list"][0];
  EXPECT_EQ(general["type"], "EmptyMessageError");
  EXPECT_EQ(general["value"], "The operation couldn't be completed. (EmptyMessageError)");
}

TEST(ExceptionCapture, ReportsWhileInactiveAreDroppedForGood) {
  TrackerHarness harness;
  harness.defaults->setBool(Config::analyticsTrackingKey, false);
  auto& tracker = harness.make();
  tracker.setup();
  tracker.captureException("EventTapError", "while off");
  tracker.captureException(std::runtime_error("while off"));
  // Runs the queued work, so anything held back would have been sent by now.
  harness.run();

  harness.defaults->setBool(Config::analyticsTrackingKey, true);
  tracker.setAnalyticsEnabled(true);
  harness.advance(2s);
  ASSERT_EQ(harness.sentCount(), 1u);
  // Only "$identify" is sent after re-enabling, so the reports made while off were never stored.
  EXPECT_THAT(harness.eventNames(0), ElementsAre("$identify"));
}

// The uncaught path blocks the raising thread while the analytics queue works,
// so these tests use a thread-backed analytics queue.
class UncaughtExceptionReport : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_.queue = std::make_shared<ThreadSerialQueue>(std::string(PostHogTracker::queueLabel));
  }

  // Waits for setup's first upload to complete and checks that exactly one uncaught reporter was
  // installed.
  PostHogTracker& start() {
    auto& tracker = harness_.make();
    tracker.setup();
    EXPECT_TRUE(harness_.http->waitForCompletions(1));
    EXPECT_EQ(harness_.installedReporters.size(), 1u);
    return tracker;
  }

  // Calls the installed reporter directly, as a real uncaught exception would.
  void reportUncaught(const UncaughtException& exception) {
    harness_.installedReporters.at(0)(exception);
  }

  // No reason and three stack lines, innermost first, as a backtrace lists them.
  const UncaughtException exception_{
      "std::logic_error",
      std::nullopt,
      {"0   Clikora 0x10 thrower() + 4", "1   Clikora 0x20 caller() + 8",
       "2   libc.so.6 0x30 __libc_start_main + 128"}};
  TrackerHarness harness_;
};

// The event captured beforehand travels in the same batch as the report. Frames come out outermost
// first, and the innermost frame in the app's own module is marked in_app.
TEST_F(UncaughtExceptionReport, QueuesAFatalReportAndSendsEverythingBeforeReturning) {
  auto& tracker = start();
  tracker.capture("before_the_crash");
  reportUncaught(exception_);

  // Returning means the upload finished (or timed out): it is already on the server.
  ASSERT_EQ(harness_.sentCount(), 2u);
  EXPECT_EQ(harness_.server.requests().size(), 2u);
  EXPECT_THAT(harness_.eventNames(1), ElementsAre("before_the_crash", "$exception"));
  const json::Value properties = lastException(harness_)["properties"];
  EXPECT_EQ(properties["$exception_level"], "fatal");
  const json::Value entry = properties["$exception_list"][0];
  EXPECT_EQ(entry["type"], "std::logic_error");
  // Without a reason, the value is a fixed text.
  EXPECT_EQ(entry["value"], "Uncaught exception");
  EXPECT_EQ(entry["mechanism"]["handled"], false);
  const json::Value frames = entry["stacktrace"]["frames"];
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]["function"], "__libc_start_main + 128");
  EXPECT_EQ(frames[2]["function"], "thrower() + 4");
  EXPECT_EQ(frames[2]["in_app"], true);
}

// A 1500-character reason becomes the value, cut to 1024 like any other message.
TEST_F(UncaughtExceptionReport, TheReasonIsCutLikeAnyOtherMessage) {
  start();
  UncaughtException withReason = exception_;
  withReason.reason = std::string(1500, 'r');
  reportUncaught(withReason);
  EXPECT_EQ(lastException(harness_)["properties"]["$exception_list"][0]["value"],
            std::string(1024, 'r'));
}

TEST_F(UncaughtExceptionReport, SendsAllBatchesOneAfterAnother) {
  auto& tracker = start();
  for (int i = 0; i < 19; ++i) tracker.capture("queued_" + std::to_string(i));
  // The 19 queued events plus the report make 20, and all 20 arrive in the single second request.
  reportUncaught(exception_);  // the 20th event: one batch at once
  ASSERT_EQ(harness_.sentCount(), 2u);
  EXPECT_EQ(harness_.body(1)["batch"].size(), 20u);
}

TEST_F(UncaughtExceptionReport, NothingIsReportedWhileInactive) {
  auto& tracker = start();
  tracker.setAnalyticsEnabled(false);
  reportUncaught(exception_);
  // flush and the empty sync drain the queue, so a report, had one been made, would have been
  // sent.
  tracker.flush();
  harness_.queue->sync([] {});
  EXPECT_EQ(harness_.sentCount(), 1u);
}

// Called from inside the queue, the reporter does not block on the queue it is running on.
// Afterwards only setup's request has been sent.
TEST_F(UncaughtExceptionReport, AFailureOnTheAnalyticsQueueItselfDoesNotWait) {
  auto& tracker = start();
  // Run the handler as if the exception had been raised by work on the queue.
  harness_.queue->sync([&] { reportUncaught(exception_); });
  tracker.flush();
  harness_.queue->sync([] {});
  EXPECT_EQ(harness_.sentCount(), 1u);
}

TEST_F(UncaughtExceptionReport, EachUploadWaitsOnlyUpToItsTimeOut) {
  // With the server held, the upload gets no answer and must give up after 100 ms.
  harness_.uncaughtSendTimeout = 100ms;
  start();
  harness_.server.hold();
  const auto started = std::chrono::steady_clock::now();
  reportUncaught(exception_);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The request is counted even though the server never answered it.
  EXPECT_EQ(harness_.sentCount(), 2u);
}

// The queue is blocked by a task waiting on a future, so the report cannot run yet. The raising
// thread stops waiting after the 100 ms limit.
TEST_F(UncaughtExceptionReport, TheRaisingThreadWaitsOnlyUpToTheLimitForABusyQueue) {
  harness_.uncaughtReportLimit = 100ms;
  start();
  std::promise<void> unblock;
  std::shared_future<void> blocked = unblock.get_future().share();
  harness_.queue->async([blocked] { blocked.wait(); });
  const auto started = std::chrono::steady_clock::now();
  reportUncaught(exception_);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  unblock.set_value();
  harness_.queue->sync([] {});  // the report still goes out once the queue is free
  ASSERT_TRUE(harness_.http->waitForCompletions(2));
  // The delayed report travels alone once the queue is free.
  EXPECT_THAT(harness_.eventNames(1), ElementsAre("$exception"));
}

}  // namespace
}  // namespace clikora
