#pragma once

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clikora::testing {

// A real HTTP server on 127.0.0.1 with a port of its own. It records every
// request and answers with a chosen status and body, or holds its answers back
// until released (a server that is slow).
class LoopbackServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;
    std::string body;

    // Header names are kept in lower case.
    [[nodiscard]] std::string header(const std::string& lowerCaseName) const {
      const auto found = headers.find(lowerCaseName);
      return found == headers.end() ? std::string() : found->second;
    }
  };

  LoopbackServer() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      Request recorded{request.method, request.path, {}, request.body};
      for (const auto& [key, value] : request.headers) {
        std::string lower = key;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        recorded.headers.emplace(std::move(lower), value);
      }
      requests_.push_back(std::move(recorded));
      changed_.notify_all();
      changed_.wait(lock, [this] { return !holding_; });
      response.status = status_;
      response.set_content(responseBody_, "application/json");
    };
    // One request per connection: idle kept-alive connections would tie up the
    // server's few threads.
    server_.set_keep_alive_max_count(1);
    server_.Post(".*", handler);
    server_.Get(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The port already accepts connections; wait for the loop so that stop() finds it.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~LoopbackServer() { stop(); }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Closes the port: later requests find nobody listening.
  void stop() {
    release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void respondWith(int status, std::string body = "{}") {
    std::lock_guard lock(mutex_);
    status_ = status;
    responseBody_ = std::move(body);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }

  // Waits (in real time, normally milliseconds) until `count` requests arrived.
  bool waitForRequests(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
  }

  [[nodiscard]] std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  int status_ = 200;
  std::string responseBody_ = "{}";
  bool holding_ = false;
};

}  // namespace clikora::testing
