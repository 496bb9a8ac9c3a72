#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "tracker_harness.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::TrackerHarness;

const std::regex kLowerCaseUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

TEST(PostHogTracker, FirstLaunchSendsIdentifyThenAppLaunchedInOneRequestAndStoresTheID) {
  TrackerHarness harness;
  harness.make().setup();  // waits for the queue: the request has already been started

  ASSERT_EQ(harness.sentCount(), 1u);
  ASSERT_TRUE(harness.server.waitForRequests(1));
  const auto request = harness.server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/batch/");
  EXPECT_EQ(request.header("content-type"), "application/json");
  // Compact JSON with the keys in the order of the batch interface.
  EXPECT_EQ(
      request.body.rfind("{\"api_key\":\"phc_test_token_5f1e\",\"historical_migration\":false,"
                         "\"batch\":[{\"event\":\"$identify\",\"distinct_id\":",
                         0),
      0u)
      << request.body;

  const json::Value body = json::parse(request.body);
  ASSERT_EQ(body["batch"].size(), 2u);
  const json::Value& identify = body["batch"][0];
  const json::Value& launched = body["batch"][1];
  EXPECT_EQ(identify["event"], "$identify");
  EXPECT_EQ(launched["event"], "app_launched");

  const std::string id = identify["distinct_id"];
  EXPECT_TRUE(std::regex_match(id, kLowerCaseUuid)) << id;
  EXPECT_EQ(launched["distinct_id"], id);
  EXPECT_EQ(harness.defaults->stringValue(PostHogTracker::distinctIDKey), id);

  EXPECT_EQ(identify["properties"]["$set"], (json::Value{{"app_version", "1.0.0 (1)"}}));
  EXPECT_EQ(launched["properties"]["project_id"], "424242");
  EXPECT_EQ(launched["timestamp"], "2026-05-09T06:13:20Z");
  std::vector<std::string> keys;
  for (const auto& item : launched.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("event", "distinct_id", "properties", "timestamp"));
}

TEST(PostHogTracker, LaterLaunchesUseTheStoredIDTrimmedWithoutRewritingIt) {
  struct Case {
    const char* stored;
    const char* sent;  // null: a new id is made and stored
  };
  const Case cases[] = {
      {"5e0c7d9a-0000-4000-8000-00000000abcd", "5e0c7d9a-0000-4000-8000-00000000abcd"},
      {" \n my-installation \t", "my-installation"},
      {"   \n", nullptr},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.stored);
    TrackerHarness harness;
    harness.defaults->setString(PostHogTracker::distinctIDKey, testCase.stored);
    harness.defaults->clearWriteLog();
    harness.make().setup();
    ASSERT_EQ(harness.sentCount(), 1u);
    const std::string id = harness.body(0)["batch"][0]["distinct_id"];
    if (testCase.sent != nullptr) {
      EXPECT_EQ(id, testCase.sent);
      EXPECT_TRUE(harness.defaults->writes().empty());
    } else {
      EXPECT_TRUE(std::regex_match(id, kLowerCaseUuid)) << id;
      EXPECT_EQ(harness.defaults->stringValue(PostHogTracker::distinctIDKey), id);
    }
  }
}

TEST(PostHogTracker, NothingIsQueuedStoredOrSentWhileAnalyticsAreNotAllowed) {
  struct Case {
    const char* name;
    void (*arrange)(TrackerHarness&);
  };
  const Case cases[] = {
      {"DEV_MODE", [](TrackerHarness& h) { h.bundle->environment["DEV_MODE"] = "1"; }},
      {"DEVELOPMENT_MODE",
       [](TrackerHarness& h) { h.bundle->environment["DEVELOPMENT_MODE"] = "yes"; }},
      {"DevelopmentMode info",
       [](TrackerHarness& h) { h.bundle->info["DevelopmentMode"] = "true"; }},
      {"no token", [](TrackerHarness& h) { h.bundle->info.erase("PostHogProjectToken"); }},
      {"user setting off",
       [](TrackerHarness& h) { h.defaults->setBool(Config::analyticsTrackingKey, false); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    TrackerHarness harness;
    testCase.arrange(harness);
    harness.defaults->clearWriteLog();
    auto& tracker = harness.make();
    tracker.setup();
    tracker.capture("fix_enabled");
    tracker.identify({{"plan", "free"}});
    tracker.screen("Features");
    tracker.captureException("EventTapError", "could not create the tap");
    tracker.flush();
    harness.scheduler.runAll();
    EXPECT_EQ(harness.sentCount(), 0u);
    EXPECT_TRUE(harness.defaults->writes().empty());
    EXPECT_TRUE(harness.installedReporters.empty());
    // Development mode keeps analytics off even when asked to turn them on.
    if (std::string(testCase.name).find("DEV") != std::string::npos ||
        std::string(testCase.name).find("Development") != std::string::npos) {
      tracker.setAnalyticsEnabled(true);
      harness.scheduler.runAll();
      EXPECT_EQ(harness.sentCount(), 0u);
    }
  }
}

TEST(PostHogTracker, EnablingLaterSendsOnlyAFreshIdentifyAtOnce) {
  TrackerHarness harness;
  harness.defaults->setBool(Config::analyticsTrackingKey, false);
  auto& tracker = harness.make();
  tracker.setup();
  tracker.capture("dropped_while_off");
  harness.run();

  harness.defaults->setBool(Config::analyticsTrackingKey, true);
  tracker.setAnalyticsEnabled(true);
  harness.run();
  ASSERT_EQ(harness.sentCount(), 1u);
  EXPECT_THAT(harness.eventNames(0), ElementsAre("$identify"));
  EXPECT_EQ(harness.installedReporters.size(), 1u);
}

TEST(PostHogTracker, NineteenCapturesGoOutOneSecondAfterTheLastAndTheTwentiethAtOnce) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.setup();
  ASSERT_TRUE(harness.http->waitForCompletions(1));
  harness.run();

  for (int i = 0; i < 19; ++i) {
    tracker.capture("event_" + std::to_string(i), {{"index", i}});
    harness.advance(50ms);
  }
  harness.advance(949ms);  // 999 ms after the 19th capture
  EXPECT_EQ(harness.sentCount(), 1u);
  harness.advance(1ms);
  ASSERT_EQ(harness.sentCount(), 2u);
  const json::Value batch = harness.body(1)["batch"];
  ASSERT_EQ(batch.size(), 19u);
  for (int i = 0; i < 19; ++i)
    EXPECT_EQ(batch[static_cast<std::size_t>(i)]["properties"]["index"], i);
  ASSERT_TRUE(harness.server.waitForRequests(2));
  ASSERT_TRUE(harness.http->waitForCompletions(2));
  harness.run();

  for (int i = 0; i < 20; ++i) tracker.capture("burst_" + std::to_string(i));
  harness.run();  // no time passes
  ASSERT_EQ(harness.sentCount(), 3u);
  EXPECT_EQ(harness.body(2)["batch"].size(), 20u);
  harness.advance(5s);
  EXPECT_EQ(harness.sentCount(), 3u);
  ASSERT_TRUE(harness.server.waitForRequests(3));
}

TEST(PostHogTracker, DisablingDropsTheQueueAndTheScheduledSend) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.setup();
  harness.run();
  for (int i = 0; i < 5; ++i) tracker.capture("queued_" + std::to_string(i));
  harness.run();
  tracker.setAnalyticsEnabled(false);
  harness.advance(3s);
  EXPECT_EQ(harness.sentCount(), 1u);

  tracker.capture("after_disable");
  tracker.flush();
  harness.advance(3s);
  EXPECT_EQ(harness.sentCount(), 1u);

  // Enabling again keeps the id and sends only a fresh identify.
  tracker.setAnalyticsEnabled(true);
  harness.run();
  ASSERT_EQ(harness.sentCount(), 2u);
  EXPECT_THAT(harness.eventNames(1), ElementsAre("$identify"));
  EXPECT_EQ(harness.body(1)["batch"][0]["distinct_id"], harness.body(0)["batch"][0]["distinct_id"]);
}

TEST(PostHogTracker, AFailedBatchIsDroppedAndTheNextEventsStillGoOut) {
  enum class Failure { down, serverError, slow };
  for (const Failure failure : {Failure::down, Failure::serverError, Failure::slow}) {
    SCOPED_TRACE(static_cast<int>(failure));
    TrackerHarness harness;
    harness.requestTimeout = 100ms;
    std::string downURL;
    if (failure == Failure::down) {
      // Nobody listens on the port of a server that has stopped.
      harness.server.stop();
    } else if (failure == Failure::serverError) {
      harness.server.respondWith(500);
    } else {
      harness.server.hold();
    }
    auto& tracker = harness.make();
    tracker.setup();
    ASSERT_TRUE(harness.http->waitForCompletions(1));
    EXPECT_FALSE(harness.http->responses()[0].succeeded());
    harness.run();
    harness.advance(5s);
    EXPECT_EQ(harness.sentCount(), 1u);  // not retried

    harness.server.release();
    tracker.capture("after_failure");
    harness.advance(1s);
    ASSERT_EQ(harness.sentCount(), 2u);
    EXPECT_THAT(harness.eventNames(1), ElementsAre("after_failure"));
  }
}

TEST(PostHogTracker, EventsQueuedDuringARequestGoOutOneSecondAfterItsCompletion) {
  TrackerHarness harness;
  harness.server.hold();
  auto& tracker = harness.make();
  tracker.setup();
  ASSERT_TRUE(harness.server.waitForRequests(1));

  tracker.capture("while_sending");
  harness.advance(500ms);
  harness.server.release();
  ASSERT_TRUE(harness.http->waitForCompletions(1));
  harness.run();  // the completion moves the send to one second from now

  harness.advance(999ms);
  EXPECT_EQ(harness.sentCount(), 1u);
  harness.advance(1ms);
  ASSERT_EQ(harness.sentCount(), 2u);
  EXPECT_THAT(harness.eventNames(1), ElementsAre("while_sending"));
}

TEST(PostHogTracker, TheUploadAddressIsTheHostFollowedByBatch) {
  struct Case {
    const char* name;
    std::string (*host)(const TrackerHarness&);
    const char* path;  // null: nothing is sent
    bool logsRefusal;
  };
  const Case cases[] = {
      {"plain host", [](const TrackerHarness& h) { return h.server.baseURL(); }, "/batch/", false},
      {"host ending in a slash", [](const TrackerHarness& h) { return h.server.baseURL() + "/"; },
       "//batch/", false},
      {"localhost by name",
       [](const TrackerHarness& h) {
         return "http://localhost:" + std::to_string(h.server.port()) + "/ingest";
       },
       nullptr, false},
      {"not an address", [](const TrackerHarness&) { return std::string("not a url"); }, nullptr,
       false},
      {"plain http to another host",
       [](const TrackerHarness&) { return std::string("http://analytics.example.com"); }, nullptr,
       true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    std::vector<std::string> lines;
    const LogSink previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    {
      TrackerHarness harness;
      const std::string host = testCase.host(harness);
      harness.bundle->info["PostHogHost"] = host;
      harness.make().setup();
      if (std::string(testCase.name) == "localhost by name") {
        // Loopback by name is allowed; it may resolve to an address the server
        // does not listen on, so only the address is checked.
        ASSERT_EQ(harness.sentCount(), 1u);
        EXPECT_EQ(harness.http->sent()[0].url, host + "/batch/");
      } else if (testCase.path != nullptr) {
        ASSERT_TRUE(harness.server.waitForRequests(1));
        EXPECT_EQ(harness.server.requests()[0].path, testCase.path);
      } else {
        EXPECT_EQ(harness.sentCount(), 0u);
      }
    }
    setLogSink(previous);
    if (testCase.logsRefusal) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_THAT(lines[0], ::testing::HasSubstr("https"));
      EXPECT_THAT(lines[0], ::testing::Not(::testing::HasSubstr(testing::kToken)));
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(PostHogTracker, CommonPropertiesReplaceTheCallersValues) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.setup();
  tracker.capture("fix_enabled", {{"app_version", "9.9"},
                                  {"$lib", "theirs"},
                                  {"$os", "Plan 9"},
                                  {"targeted_button_count", 2}});
  tracker.screen("Devices", {{"$screen_name", "Wrong"}, {"extra", true}});
  tracker.identify();
  tracker.identify({{"plan", "free"}});
  harness.advance(1s);
  ASSERT_EQ(harness.sentCount(), 2u);
  const json::Value batch = harness.body(1)["batch"];
  ASSERT_EQ(batch.size(), 4u);

  const json::Value expectedCommon = {{"$lib", "clikora-linux"}, {"$lib_version", "1.0.0 (1)"},
                                      {"app_name", "Clikora"},   {"app_version", "1.0.0 (1)"},
                                      {"$os", "Linux"},          {"$os_version", "Test OS 1.0"}};
  for (const auto& record : batch) {
    for (const auto& item : expectedCommon.items())
      EXPECT_EQ(record["properties"][item.key()], item.value()) << record["event"] << item.key();
  }
  EXPECT_EQ(batch[0]["properties"]["targeted_button_count"], 2);
  EXPECT_EQ(batch[1]["event"], "$screen");
  EXPECT_EQ(batch[1]["properties"]["$screen_name"], "Devices");
  EXPECT_EQ(batch[1]["properties"]["extra"], true);
  EXPECT_EQ(batch[2]["event"], "$identify");
  EXPECT_FALSE(batch[2]["properties"].contains("$set"));
  EXPECT_EQ(batch[3]["properties"]["$set"], (json::Value{{"plan", "free"}}));
}

TEST(PostHogTracker, FlushSendsWhatIsQueuedAndNothingWhenEmpty) {
  TrackerHarness harness;
  auto& tracker = harness.make();
  tracker.flush();
  harness.run();
  EXPECT_EQ(harness.sentCount(), 0u);

  tracker.setup();
  tracker.flush();
  harness.run();
  EXPECT_EQ(harness.sentCount(), 1u);

  tracker.capture("before_quit");
  tracker.flush();
  harness.run();
  ASSERT_EQ(harness.sentCount(), 2u);
  EXPECT_THAT(harness.eventNames(1), ElementsAre("before_quit"));
  harness.advance(2s);
  EXPECT_EQ(harness.sentCount(), 2u);
}

TEST(PostHogTracker, TheSharedClientIsInactiveUntilConfiguredAndConfiguredOnlyOnce) {
  // The process-wide instance made without dependencies drops everything.
  PostHogTracker& shared = PostHogTracker::shared();
  EXPECT_EQ(&shared, &PostHogTracker::shared());
  shared.setup();
  shared.capture("ignored");
  EXPECT_FALSE(PostHogTracker::configureShared(PostHogTracker::Dependencies{}));
}

}  // namespace
}  // namespace clikora
