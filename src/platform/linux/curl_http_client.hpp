#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/http_client.hpp"

namespace clikora::platform {

// HTTP over libcurl. Every transfer runs on the client's own worker thread, so no
// caller ever waits for the network; the completions are called there too.
// Certificates and host names are always verified, only http and https are
// spoken, redirects are not followed, and each request's time-out bounds the
// whole exchange. Destroying the client cancels what is still under way (each of
// those completions reports "cancelled").
//
// A client that is never used costs nothing: libcurl, its TLS library and the
// worker thread are set up by the first `send`. While no transfer is under way the
// worker sleeps until it is sent something or destroyed, never on a timer.
class CurlHttpClient final : public HttpClient {
 public:
  // How long one wait of the worker may last; none: until it is woken.
  using WaitTimeout = std::optional<std::chrono::milliseconds>;

  struct Options {
    // A response body longer than this fails the request instead of growing memory.
    std::size_t maxResponseBytes = 1024 * 1024;
    // Told, on the worker, of each wait it is about to begin (for tests); it must
    // not call back into the client.
    std::function<void(WaitTimeout)> onWait;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  ~CurlHttpClient() override;

  void send(HttpRequest request, Completion completion) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;  // started by the first send, under the state's mutex
};

}  // namespace clikora::platform
