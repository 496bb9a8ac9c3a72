#pragma once

#include <cstddef>
#include <memory>
#include <thread>

#include "platform/http_client.hpp"

namespace clikora::platform {

// HTTP over libcurl. Every transfer runs on the client's own worker thread, so no
// caller ever waits for the network; the completions are called there too.
// Certificates and host names are always verified, only http and https are
// spoken, redirects are not followed, and each request's time-out bounds the
// whole exchange. Destroying the client cancels what is still under way (each of
// those completions reports "cancelled").
class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    // A response body longer than this fails the request instead of growing memory.
    std::size_t maxResponseBytes = 1024 * 1024;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  ~CurlHttpClient() override;

  void send(HttpRequest request, Completion completion) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace clikora::platform
