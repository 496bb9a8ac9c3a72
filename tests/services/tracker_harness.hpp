#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "loopback_server.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_bundle.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "recording_http_client.hpp"
#include "services/posthog_tracker.hpp"
#include "settings/config.hpp"

namespace clikora::testing {

inline constexpr const char* kToken = "phc_test_token_5f1e";

// An analytics client on virtual time that uploads through the real HTTP client
// to a loopback server. The analytics queue runs when the test advances time;
// a test may put a thread-backed queue in `queue` before make().
struct TrackerHarness {
  LoopbackServer server;
  sim::VirtualScheduler scheduler;
  std::shared_ptr<SerialQueue> queue =
      scheduler.makeSerialQueue(std::string(PostHogTracker::queueLabel));
  std::shared_ptr<sim::SimBundle> bundle = std::make_shared<sim::SimBundle>();
  std::shared_ptr<sim::MemoryUserDefaults> defaults = std::make_shared<sim::MemoryUserDefaults>();
  std::shared_ptr<RecordingHttpClient> http =
      std::make_shared<RecordingHttpClient>(std::make_shared<platform::CurlHttpClient>());
  std::vector<UncaughtExceptionReporter> installedReporters;
  std::chrono::milliseconds requestTimeout{5'000};
  std::chrono::milliseconds uncaughtSendTimeout{1'500};
  std::chrono::milliseconds uncaughtReportLimit{10'000};
  std::shared_ptr<PostHogTracker> tracker;

  TrackerHarness() {
    bundle->info["PostHogProjectToken"] = kToken;
    bundle->info["PostHogHost"] = server.baseURL();
    bundle->info["PostHogProjectID"] = "424242";
  }

  ~TrackerHarness() {
    // Let every request finish before the queues go away.
    server.release();
    http->waitForCompletions(http->sentCount());
    scheduler.runUntilIdle();
    tracker.reset();
  }

  PostHogTracker::Dependencies dependencies() {
    PostHogTracker::Dependencies dependencies;
    dependencies.queue = queue;
    dependencies.httpClient = http;
    dependencies.bundle = bundle;
    dependencies.defaults = defaults;
    dependencies.clock = &scheduler;
    dependencies.osVersion = "Test OS 1.0";
    dependencies.requestTimeout = requestTimeout;
    dependencies.uncaughtSendTimeout = uncaughtSendTimeout;
    dependencies.uncaughtReportLimit = uncaughtReportLimit;
    dependencies.installUncaughtHandler = [this](UncaughtExceptionReporter reporter) {
      installedReporters.push_back(std::move(reporter));
    };
    return dependencies;
  }

  PostHogTracker& make() {
    tracker = PostHogTracker::make(dependencies());
    return *tracker;
  }

  // Runs what is due now on the analytics queue.
  void run() { scheduler.runUntilIdle(); }
  void advance(std::chrono::milliseconds duration) { scheduler.advance(duration); }

  [[nodiscard]] std::size_t sentCount() const { return http->sentCount(); }

  // The body of the index-th request sent.
  [[nodiscard]] json::Value body(std::size_t index) const {
    return json::parse(http->sent().at(index).body);
  }

  [[nodiscard]] std::vector<std::string> eventNames(std::size_t index) const {
    std::vector<std::string> names;
    const json::Value sent = body(index);
    for (const auto& record : sent["batch"]) names.push_back(record["event"]);
    return names;
  }
};

}  // namespace clikora::testing
