#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/http_client.hpp"

namespace clikora::testing {

// Passes requests to a real client and records them, synchronously at send time,
// with their outcomes once each completion has returned.
class RecordingHttpClient final : public platform::HttpClient {
 public:
  explicit RecordingHttpClient(std::shared_ptr<platform::HttpClient> inner)
      : inner_(std::move(inner)) {}

  void send(platform::HttpRequest request, Completion completion) override {
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(request);
    }
    inner_->send(std::move(request),
                 [this, completion = std::move(completion)](platform::HttpResponse response) {
                   const platform::HttpResponse copy = response;
                   completion(std::move(response));
                   std::lock_guard lock(mutex_);
                   responses_.push_back(copy);
                   changed_.notify_all();
                 });
  }

  [[nodiscard]] std::vector<platform::HttpRequest> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  [[nodiscard]] std::size_t sentCount() const {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }
  [[nodiscard]] std::vector<platform::HttpResponse> responses() const {
    std::lock_guard lock(mutex_);
    return responses_;
  }
  bool waitForCompletions(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return responses_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::HttpRequest> sent_;
  std::vector<platform::HttpResponse> responses_;
  // Last, so that it goes first: its cancelled completions still find the records.
  std::shared_ptr<platform::HttpClient> inner_;
};

}  // namespace clikora::testing
