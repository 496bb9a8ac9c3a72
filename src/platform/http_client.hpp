#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clikora::platform {

// One HTTP request: a method (POST unless said otherwise), headers, a body and a
// time-out for the whole exchange.
struct HttpRequest {
  std::string method = "POST";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{60'000};
};

// The outcome of one request. `statusCode` is 0 and `error` holds a message when
// no HTTP response arrived (refused connection, time-out, TLS failure, cancelled).
struct HttpResponse {
  int statusCode = 0;
  std::string body;
  std::optional<std::string> error;

  [[nodiscard]] bool succeeded() const { return !error && statusCode >= 200 && statusCode < 300; }
};

// Sends HTTP requests in the background. `send` returns at once; the completion
// is called exactly once per request, on a thread of the client's own (never the
// caller's), also when the request fails or the client is destroyed first.
class HttpClient {
 public:
  using Completion = std::function<void(HttpResponse response)>;

  HttpClient() = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  virtual ~HttpClient() = default;

  virtual void send(HttpRequest request, Completion completion) = 0;
};

// Whether an address may receive a request that carries a secret.
enum class ServiceAddressCheck {
  allowed,   // https, or http to a loopback host
  invalid,   // not an absolute http(s) address with a host
  insecure,  // plain http to a host that is not loopback
};

// Checks `url` before anything is sent there: an absolute "https://" address, or
// "http://" only to 127.0.0.0/8, [::1] or localhost, with no blanks or control
// characters anywhere.
[[nodiscard]] ServiceAddressCheck checkServiceAddress(std::string_view url);

}  // namespace clikora::platform
