#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/date.hpp"
#include "base/json.hpp"

namespace clikora {

// One event waiting for upload.
struct QueuedEvent {
  std::string event;
  json::Value properties = json::Value::object();
  std::string timestamp;  // see isoTimestamp()

  bool operator==(const QueuedEvent&) const = default;
};

// "2026-12-14T05:46:00Z": UTC, whole seconds (the fraction is dropped).
[[nodiscard]] std::string isoTimestamp(Date date);

// The events waiting for upload, oldest first, and the batching rules: a batch
// is at most `batchSize` events, and after a batch has been taken at most
// `maxQueueSize` events stay (the oldest beyond that are dropped).
class PendingEventQueue {
 public:
  PendingEventQueue(std::size_t batchSize, std::size_t maxQueueSize)
      : batchSize_(batchSize), maxQueueSize_(maxQueueSize) {}

  // Appends an event; true when the queue now holds a whole batch and should be
  // sent at once.
  bool append(QueuedEvent event);
  // Removes and returns the oldest batch, then applies the size cap.
  std::vector<QueuedEvent> takeBatch();
  void clear() { events_.clear(); }

  [[nodiscard]] std::size_t size() const { return events_.size(); }
  [[nodiscard]] bool empty() const { return events_.empty(); }

 private:
  std::size_t batchSize_;
  std::size_t maxQueueSize_;
  std::deque<QueuedEvent> events_;
};

}  // namespace clikora
