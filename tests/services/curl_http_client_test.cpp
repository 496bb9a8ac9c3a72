/*
 * Exercises CurlHttpClient against a LoopbackServer, which records the requests it receives and
 * can answer, hold or stop. Completions gathers each response and the thread that delivered it
 * under a mutex, and lets the test wait up to ten seconds for a count. WaitLog is passed through
 * Options as the hook that reports each wait the worker begins. It shows that an unused client
 * starts no thread, and that an idle worker's wait has no time-out. Other tests cover transport
 * failures, error statuses, time-outs, a response size limit, cancellation on destruction,
 * concurrent senders, and a completion that destroys the client.
 */
#include "platform/linux/curl_http_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Collects completions and checks that each request gets exactly one.
class Completions {
 public:
  // Each call appends the response and the calling thread's id together, so both vectors stay
  // index-aligned.
  platform::HttpClient::Completion make() {
    return [this](platform::HttpResponse response) {
      std::lock_guard lock(mutex_);
      responses_.push_back(std::move(response));
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
    };
  }
  // Returns false if fewer than `count` arrived within ten seconds, so a lost completion fails the
  // test rather than hanging it.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return responses_.size() >= count; });
  }
  // Returns a copy taken under the lock, so callers never read the vector while the worker
  // appends.
  std::vector<platform::HttpResponse> responses() {
    std::lock_guard lock(mutex_);
    return responses_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::HttpResponse> responses_;
  std::vector<std::thread::id> threads_;
};

// A JSON POST with a custom header and a five-second time-out; tests override url, body or timeout
// as needed.
platform::HttpRequest post(std::string url, std::string body = "{\"a\":1}") {
  platform::HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"}, {"X-Probe", "yes"}};
  request.body = std::move(body);
  request.timeout = 5s;
  return request;
}

TEST(CurlHttpClient, PostsBodyAndHeadersAndCompletesOnItsOwnThread) {
  LoopbackServer server;
  server.respondWith(200, "{\"status\":1}");
  Completions completions;
  {
    platform::CurlHttpClient client;
    client.send(post(server.baseURL() + "/batch/"), completions.make());
    ASSERT_TRUE(completions.waitFor(1));
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/batch/");
  EXPECT_EQ(requests[0].body, "{\"a\":1}");
  // The headers were sent as "Content-Type" and "X-Probe" and are looked up here in lower case.
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("x-probe"), "yes");

  const auto responses = completions.responses();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].statusCode, 200);
  EXPECT_EQ(responses[0].body, "{\"status\":1}");
  EXPECT_FALSE(responses[0].error);
  // The completion ran on a thread other than the caller's.
  EXPECT_NE(completions.threads()[0], std::this_thread::get_id());
}

// The worker's waits as the client reports them: none is a wait until woken.
class WaitLog {
 public:
  // Records each reported wait, where std::nullopt means a wait with no time-out, and wakes
  // waitForUntimedWaits.
  std::function<void(platform::CurlHttpClient::WaitTimeout)> make() {
    return [this](platform::CurlHttpClient::WaitTimeout timeout) {
      std::lock_guard lock(mutex_);
      waits_.push_back(timeout);
      changed_.notify_all();
    };
  }
  // Waits (real time, bounded) until the worker has begun `count` waits without a
  // time-out.
  bool waitForUntimedWaits(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] {
      // Counts only the std::nullopt entries, the waits with no time-out.
      return static_cast<std::size_t>(std::count(waits_.begin(), waits_.end(), std::nullopt)) >=
             count;
    });
  }
  std::vector<platform::CurlHttpClient::WaitTimeout> waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::CurlHttpClient::WaitTimeout> waits_;
};

// Counts the process's threads on Linux: one entry per thread under /proc/self/task.
std::size_t threadCount() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator{}));
}

TEST(CurlHttpClient, AnUnusedClientStartsNoThreadAndNeverWaits) {
  WaitLog waits;
  const std::size_t before = threadCount();
  {
    // The thread count is compared while the client is still alive, so merely constructing it must
    // not start its worker.
    platform::CurlHttpClient client(platform::CurlHttpClient::Options{1024, waits.make()});
    EXPECT_EQ(threadCount(), before);
  }
  // No wait was ever reported, so no worker ran at all.
  EXPECT_TRUE(waits.waits().empty());
}

TEST(CurlHttpClient, AnIdleWorkerSleepsUntilWokenAndWakesForTheNextRequest) {
  LoopbackServer server;
  server.respondWith(200, "{}");
  Completions completions;
  WaitLog waits;
  platform::CurlHttpClient client(platform::CurlHttpClient::Options{1024, waits.make()});
  // The counts are cumulative: after the n-th request the worker must have begun n untimed waits,
  // so it went back to sleep after each transfer and woke again for the next.
  for (std::size_t request = 1; request <= 2; ++request) {
    client.send(post(server.baseURL() + "/batch/"), completions.make());
    ASSERT_TRUE(completions.waitFor(request));
    // Once the transfer is done the worker's next wait has no time-out: an idle
    // client makes no wake-up at all.
    ASSERT_TRUE(waits.waitForUntimedWaits(request));
  }
  EXPECT_EQ(server.requests().size(), 2u);
  for (const auto& timeout : waits.waits()) {
    if (timeout) {
      EXPECT_LE(*timeout, 1s);  // only a transfer under way is polled
    }
  }
}

TEST(CurlHttpClient, GetReadsTheBody) {
  LoopbackServer server;
  server.respondWith(200, "{\"version\":\"2.0\"}");
  Completions completions;
  platform::CurlHttpClient client;
  platform::HttpRequest request;
  request.method = "GET";
  request.url = server.baseURL() + "/feed.json";
  client.send(request, completions.make());
  ASSERT_TRUE(completions.waitFor(1));
  EXPECT_EQ(server.requests().at(0).method, "GET");
  EXPECT_EQ(completions.responses()[0].body, "{\"version\":\"2.0\"}");
}

// Each case uses a fresh client, and every failure must still complete once, with status 0 and an
// error set.
TEST(CurlHttpClient, FailuresCompleteOnceWithoutAResponse) {
  LoopbackServer down;
  const std::string downURL = down.baseURL() + "/batch/";
  down.stop();
  LoopbackServer plain;

  struct Case {
    const char* name;
    std::string url;
  };
  // The closed server's URL was taken before stop(), so nothing listens on that port. The TLS
  // handshake against the plain server fails before any HTTP request, which is why
  // plain.requests() stays empty.
  const std::vector<Case> cases = {
      {"nobody listening", downURL},
      {"https to a server that speaks plain http",
       "https://127.0.0.1:" + std::to_string(plain.port()) + "/batch/"},
      {"a scheme other than http(s)", "file:///etc/hostname"},
      {"no address at all", ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Completions completions;
    platform::CurlHttpClient client;
    client.send(post(testCase.url), completions.make());
    ASSERT_TRUE(completions.waitFor(1));
    const auto responses = completions.responses();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].statusCode, 0);
    EXPECT_TRUE(responses[0].error);
    EXPECT_FALSE(responses[0].succeeded());
  }
  EXPECT_TRUE(plain.requests().empty());
}

// An HTTP 500 is delivered as a response with no error set, yet succeeded() still reports false.
TEST(CurlHttpClient, AnErrorStatusIsAResponseNotATransportError) {
  LoopbackServer server;
  server.respondWith(500, "{}");
  Completions completions;
  platform::CurlHttpClient client;
  client.send(post(server.baseURL() + "/batch/"), completions.make());
  ASSERT_TRUE(completions.waitFor(1));
  const auto response = completions.responses()[0];
  EXPECT_EQ(response.statusCode, 500);
  EXPECT_FALSE(response.error);
  EXPECT_FALSE(response.succeeded());
}

// hold() keeps the server from answering, so the 100 ms time-out fires; the request after
// release() shows the worker carries on after a timed-out transfer.
TEST(CurlHttpClient, ASlowServerTimesOutAndLaterRequestsStillGoThrough) {
  LoopbackServer server;
  server.hold();
  Completions completions;
  platform::CurlHttpClient client;
  auto slow = post(server.baseURL() + "/slow");
  slow.timeout = 100ms;
  client.send(slow, completions.make());
  ASSERT_TRUE(completions.waitFor(1));
  EXPECT_TRUE(completions.responses()[0].error);

  server.release();
  client.send(post(server.baseURL() + "/fast"), completions.make());
  ASSERT_TRUE(completions.waitFor(2));
  EXPECT_EQ(completions.responses()[1].statusCode, 200);
}

TEST(CurlHttpClient, AnOversizedResponseFailsTheRequest) {
  LoopbackServer server;
  server.respondWith(200, std::string(4096, 'x'));
  Completions completions;
  // A 1024 limit against a 4096-byte body; the empty second member means no wait hook.
  platform::CurlHttpClient client(platform::CurlHttpClient::Options{1024, {}});
  client.send(post(server.baseURL() + "/big"), completions.make());
  ASSERT_TRUE(completions.waitFor(1));
  EXPECT_TRUE(completions.responses()[0].error);
}

// The 60 s time-out means only destruction can end the held transfer. waitForRequests makes sure
// it is under way first. Responses are read with no wait, so the "cancelled" completion has run
// before the destructor returned.
TEST(CurlHttpClient, DestroyingTheClientCancelsWhatIsUnderWay) {
  LoopbackServer server;
  server.hold();
  Completions completions;
  {
    platform::CurlHttpClient client;
    auto request = post(server.baseURL() + "/held");
    request.timeout = 60s;
    client.send(request, completions.make());
    ASSERT_TRUE(server.waitForRequests(1));
  }
  const auto responses = completions.responses();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].error.value_or(""), "cancelled");
}

TEST(CurlHttpClient, ManyRequestsFromManyThreadsEachCompleteOnce) {
  LoopbackServer server;
  Completions completions;
  platform::CurlHttpClient client;
  std::vector<std::thread> senders;
  // Four sender threads send five requests each: 20 in all.
  for (int thread = 0; thread < 4; ++thread) {
    senders.emplace_back([&] {
      for (int i = 0; i < 5; ++i) client.send(post(server.baseURL() + "/many"), completions.make());
    });
  }
  for (auto& sender : senders) sender.join();
  ASSERT_TRUE(completions.waitFor(20));
  EXPECT_EQ(completions.responses().size(), 20u);
  EXPECT_EQ(server.requests().size(), 20u);
}

// The client is held through a shared_ptr to a shared_ptr that the completion captures. Once the
// test resets its own copy, the completion's reset drops the last reference and destroys the
// client on the client's own worker thread. The test passes only if that returns and sets finished
// within ten seconds.
TEST(CurlHttpClient, ACompletionMayDropTheLastReferenceToTheClient) {
  LoopbackServer server;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  auto last = std::make_shared<std::shared_ptr<platform::CurlHttpClient>>(
      std::make_shared<platform::CurlHttpClient>());
  // A raw pointer used only to call send before the test gives up its reference.
  platform::CurlHttpClient* client = last->get();
  // The completion destroys the client on the client's own worker thread.
  client->send(post(server.baseURL() + "/x"), [&, last](platform::HttpResponse) {
    last->reset();
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  });
  last.reset();
  std::unique_lock lock(mutex);
  EXPECT_TRUE(done.wait_for(lock, 10s, [&] { return finished; }));
}

}  // namespace
}  // namespace clikora
