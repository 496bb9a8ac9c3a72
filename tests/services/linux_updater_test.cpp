#include "platform/linux/linux_updater.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/sim/sim_bundle.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "recording_http_client.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::RecordingHttpClient;
using Phase = platform::UserUpdateCheck::Phase;

struct Answers final : platform::UpdaterDelegate {
  std::vector<std::string> found;
  std::vector<std::optional<std::string>> notFound;
  int relaunches = 0;
  void updaterDidFindValidUpdate(const platform::UpdateItem& item) override {
    found.push_back(item.displayVersionString);
  }
  void updaterDidNotFindUpdate(const std::optional<std::string>& error) override {
    notFound.push_back(error);
  }
  void updaterWillRelaunchApplication() override { ++relaunches; }
};

struct UpdaterHarness {
  LoopbackServer server;
  sim::VirtualScheduler scheduler;
  std::shared_ptr<RecordingHttpClient> http =
      std::make_shared<RecordingHttpClient>(std::make_shared<platform::CurlHttpClient>());
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();

  std::unique_ptr<platform::LinuxUpdater> make(std::string feedURL, std::string current = "1.4.2") {
    auto updater = std::make_unique<platform::LinuxUpdater>(platform::LinuxUpdater::Options{
        std::move(feedURL), std::move(current), scheduler.mainQueue(), http, 5s});
    updater->start(answers);
    return updater;
  }

  // Waits for the feed request to finish, then delivers the answer on the main queue.
  void settle(std::size_t requests) {
    ASSERT_TRUE(http->waitForCompletions(requests));
    scheduler.runUntilIdle();
  }
};

TEST(LinuxUpdater, WithoutAFeedItNeverAsksAnyoneOrReportsAnything) {
  UpdaterHarness harness;
  auto updater = harness.make("");
  EXPECT_TRUE(updater->isInert());
  updater->checkForUpdateInformation();
  updater->checkForUpdates();
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(harness.http->sentCount(), 0u);
  EXPECT_TRUE(harness.answers->found.empty());
  EXPECT_TRUE(harness.answers->notFound.empty());
}

TEST(LinuxUpdater, ReportsTheFeedVersionOnlyWhenItIsNewer) {
  struct Case {
    const char* feed;
    int status;
    const char* current;
    std::optional<std::string> found;
    bool error;
  };
  const Case cases[] = {
      {R"({"version":"1.5.0"})", 200, "1.4.2", "1.5.0", false},
      {R"({"version":"1.10"})", 200, "1.9.9", "1.10", false},
      {R"({"version":"1.4.2"})", 200, "1.4.2", std::nullopt, false},
      {R"({"version":"1.4"})", 200, "1.4.0", std::nullopt, false},
      {R"({"version":"1.3.9"})", 200, "1.4.2", std::nullopt, false},
      {R"({"version":"9.0"})", 500, "1.4.2", std::nullopt, true},
      {R"(not json)", 200, "1.4.2", std::nullopt, true},
      {R"({"version":""})", 200, "1.4.2", std::nullopt, true},
      {R"({"version":7})", 200, "1.4.2", std::nullopt, true},
      {R"(["1.5"])", 200, "1.4.2", std::nullopt, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.feed);
    UpdaterHarness harness;
    harness.server.respondWith(testCase.status, testCase.feed);
    auto updater = harness.make(harness.server.baseURL() + "/appcast.json", testCase.current);
    updater->checkForUpdateInformation();
    harness.settle(1);
    EXPECT_EQ(harness.server.requests().at(0).method, "GET");
    if (testCase.found) {
      EXPECT_EQ(harness.answers->found, std::vector<std::string>{*testCase.found});
      EXPECT_TRUE(harness.answers->notFound.empty());
    } else {
      EXPECT_TRUE(harness.answers->found.empty());
      ASSERT_EQ(harness.answers->notFound.size(), 1u);
      EXPECT_EQ(harness.answers->notFound[0].has_value(), testCase.error);
    }
    EXPECT_EQ(harness.answers->relaunches, 0);
  }
}

TEST(LinuxUpdater, AUserCheckAsksTheFeedToo) {
  UpdaterHarness harness;
  harness.server.respondWith(200, R"({"version":"2.0"})");
  auto updater = harness.make(harness.server.baseURL() + "/feed");
  updater->checkForUpdates();
  harness.settle(1);
  EXPECT_EQ(harness.answers->found, std::vector<std::string>{"2.0"});
}

TEST(LinuxUpdater, AUserCheckWithoutAFeedIsPresentedAsNotConfigured) {
  UpdaterHarness harness;
  auto updater = harness.make("");
  updater->checkForUpdateInformation();
  EXPECT_EQ(updater->userCheck()->phase, Phase::idle);  // the silent probe shows nothing
  updater->checkForUpdates();
  EXPECT_EQ(updater->userCheck().get(),
            (platform::UserUpdateCheck{Phase::notConfigured, 1, "1.4.2", "", ""}));
  updater->checkForUpdates();
  EXPECT_EQ(updater->userCheck()->request, 2);
}

TEST(LinuxUpdater, AUserCheckIsPresentedAsCheckingThenWithItsOutcome) {
  struct Case {
    int status;
    const char* feed;
    Phase outcome;
    const char* foundVersion;
    const char* failure;
  };
  const Case cases[] = {
      {200, R"({"version":"1.5.0"})", Phase::updateFound, "1.5.0", ""},
      {200, R"({"version":"1.4.2"})", Phase::upToDate, "", ""},
      {404, R"({"version":"9.0"})", Phase::failed, "", "the update feed answered 404"},
      {200, "<html></html>", Phase::failed, "", "the update feed could not be read"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.feed);
    UpdaterHarness harness;
    harness.server.respondWith(testCase.status, testCase.feed);
    auto updater = harness.make(harness.server.baseURL() + "/feed");
    std::vector<Phase> phases;
    auto seen = updater->userCheck().subscribe(
        [&](const platform::UserUpdateCheck& check) { phases.push_back(check.phase); });
    updater->checkForUpdates();
    harness.settle(1);
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::idle, Phase::checking, testCase.outcome}));
    EXPECT_EQ(updater->userCheck().get(),
              (platform::UserUpdateCheck{testCase.outcome, 1, "1.4.2", testCase.foundVersion,
                                         testCase.failure}));
  }
}

TEST(LinuxUpdater, AnAskWhileAUserCheckRunsJoinsItAndTheProbeLeavesItAlone) {
  UpdaterHarness harness;
  harness.server.respondWith(200, R"({"version":"1.5"})");
  harness.server.hold();
  auto updater = harness.make(harness.server.baseURL() + "/feed");
  updater->checkForUpdates();
  ASSERT_TRUE(harness.server.waitForRequests(1));
  updater->checkForUpdates();
  EXPECT_EQ(updater->userCheck()->phase, Phase::checking);
  EXPECT_EQ(updater->userCheck()->request, 2);
  updater->checkForUpdateInformation();  // the probe's own request
  ASSERT_TRUE(harness.server.waitForRequests(2));
  harness.server.release();
  harness.settle(2);
  EXPECT_EQ(harness.http->sentCount(), 2u);
  EXPECT_EQ(updater->userCheck()->phase, Phase::updateFound);
  EXPECT_EQ(updater->userCheck()->request, 2);
  EXPECT_EQ(harness.answers->found, (std::vector<std::string>{"1.5", "1.5"}));
}

// Fails every request with a message that quotes the address it was sent to.
struct QuotingFailureClient final : platform::HttpClient {
  void send(platform::HttpRequest request, Completion completion) override {
    std::thread([&] {
      platform::HttpResponse response;
      response.error = "could not reach " + request.url + " in time";
      completion(std::move(response));
    }).join();
  }
};

TEST(LinuxUpdater, AFailureNeverShowsTheFeedCredentialsOrQuery) {
  sim::VirtualScheduler scheduler;
  auto answers = std::make_shared<Answers>();
  platform::LinuxUpdater updater(platform::LinuxUpdater::Options{
      "https://reader:s3cret@updates.example.com/feed.json?token=abc123", "1.0",
      scheduler.mainQueue(), std::make_shared<QuotingFailureClient>(), 5s});
  updater.start(answers);
  updater.checkForUpdates();
  scheduler.runUntilIdle();
  EXPECT_EQ(updater.userCheck()->failure,
            "could not reach https://updates.example.com/feed.json in time");
  ASSERT_EQ(answers->notFound.size(), 1u);
  EXPECT_EQ(answers->notFound[0], updater.userCheck()->failure);
}

TEST(LinuxUpdater, AFeedOverPlainHttpToAnotherHostIsRefusedUnasked) {
  UpdaterHarness harness;
  auto updater = harness.make("http://updates.example.com/feed.json");
  updater->checkForUpdateInformation();
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(harness.http->sentCount(), 0u);
  ASSERT_EQ(harness.answers->notFound.size(), 1u);
  EXPECT_TRUE(harness.answers->notFound[0]);

  updater->checkForUpdates();
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(updater->userCheck()->phase, Phase::failed);
  EXPECT_EQ(updater->userCheck()->failure, "the update feed must be an https address");
}

TEST(LinuxUpdater, TheFeedAddressComesFromTheBundleThenTheEnvironment) {
  using platform::LinuxUpdater;
  sim::SimBundle bundle;
  EXPECT_EQ(LinuxUpdater::configuredFeedURL(bundle), "");
  bundle.environment["CLIKORA_UPDATE_FEED_URL"] = "  https://env.example/feed.json\n";
  EXPECT_EQ(LinuxUpdater::configuredFeedURL(bundle), "https://env.example/feed.json");
  bundle.info["UpdateFeedURL"] = " ";
  EXPECT_EQ(LinuxUpdater::configuredFeedURL(bundle), "https://env.example/feed.json");
  bundle.info["UpdateFeedURL"] = "https://info.example/feed.json";
  EXPECT_EQ(LinuxUpdater::configuredFeedURL(bundle), "https://info.example/feed.json");
}

TEST(LinuxUpdater, VersionOrder) {
  using platform::LinuxUpdater;
  EXPECT_TRUE(LinuxUpdater::isNewerVersion("1.0.1", "1.0"));
  EXPECT_TRUE(LinuxUpdater::isNewerVersion("2", "1.99.99"));
  EXPECT_TRUE(LinuxUpdater::isNewerVersion("1.2 (45)", "1.1"));
  EXPECT_FALSE(LinuxUpdater::isNewerVersion("1.0.0", "1"));
  EXPECT_FALSE(LinuxUpdater::isNewerVersion("", "1.0"));
  EXPECT_FALSE(LinuxUpdater::isNewerVersion("1.0", "1.0.1"));
  EXPECT_TRUE(LinuxUpdater::isNewerVersion("99999999999999999999.1", "99999999999999999999"));
}

}  // namespace
}  // namespace clikora
