/*
 * Formats event timestamps and keeps the first-in, first-out queue of events waiting for upload,
 * bounded by its batch size and cap.
 */
#include "services/event_queue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace clikora {

std::string isoTimestamp(Date date) {
  // Flooring rounds times before 1970 down, e.g. -0.5 s gives 1969-12-31T23:59:59Z; a non-finite
  // date or a failed conversion gives an empty string.
  const double unix = std::floor(date.unixSeconds());
  if (!std::isfinite(unix)) return {};
  const auto seconds = static_cast<std::time_t>(unix);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

bool PendingEventQueue::append(QueuedEvent event) {
  events_.push_back(std::move(event));
  // Compares with >=, so with a batch size of 0 every append asks for a send.
  return events_.size() >= batchSize_;
}

std::vector<QueuedEvent> PendingEventQueue::takeBatch() {
  const std::size_t count = std::min(batchSize_, events_.size());
  const auto end = events_.begin() + static_cast<std::ptrdiff_t>(count);
  std::vector<QueuedEvent> batch(std::make_move_iterator(events_.begin()),
                                 std::make_move_iterator(end));
  events_.erase(events_.begin(), end);
  while (events_.size() > maxQueueSize_) events_.pop_front();
  return batch;
}

}  // namespace clikora
