#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "services/event_queue.hpp"

namespace clikora::batch_request {

// The upload address: the host text immediately followed by "/batch/", nothing
// added or removed in between (a host ending in "/" gives "//batch/").
[[nodiscard]] std::string address(std::string_view host);

// The request body: {"api_key", "historical_migration": false, "batch": [...]},
// each batch entry {"event", "distinct_id", "properties", "timestamp"} in queue
// order.
[[nodiscard]] json::Value body(std::string_view apiKey, std::string_view distinctID,
                               const std::vector<QueuedEvent>& batch);

// Compact JSON, keys in the order they were set. Text that is not valid UTF-8 is
// sent with U+FFFD in place of the bad bytes rather than losing the batch.
[[nodiscard]] std::optional<std::string> serialize(const json::Value& body);

}  // namespace clikora::batch_request
