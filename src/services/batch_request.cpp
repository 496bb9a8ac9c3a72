/*
 * Builds the analytics batch upload: its address, the JSON body that lists the queued events under
 * one API key and distinct ID, and the compact text of that body.
 */
#include "services/batch_request.hpp"

namespace clikora::batch_request {

std::string address(std::string_view host) {
  std::string result(host);
  result += "/batch/";
  return result;
}

json::Value body(std::string_view apiKey, std::string_view distinctID,
                 const std::vector<QueuedEvent>& batch) {
  json::Value records = json::Value::array();
  for (const auto& queued : batch) {
    json::Value record = json::Value::object();
    record["event"] = queued.event;
    record["distinct_id"] = std::string(distinctID);
    // A queued event whose properties are not an object sends an empty object instead.
    record["properties"] =
        queued.properties.is_object() ? queued.properties : json::Value::object();
    // An empty timestamp, which isoTimestamp gives for a date it cannot format, leaves the key out
    // of the record.
    if (!queued.timestamp.empty()) record["timestamp"] = queued.timestamp;
    records.push_back(std::move(record));
  }
  json::Value result = json::Value::object();
  result["api_key"] = std::string(apiKey);
  result["historical_migration"] = false;
  result["batch"] = std::move(records);
  return result;
}

std::optional<std::string> serialize(const json::Value& body) {
  try {
    return body.dump(-1, ' ', false, json::Value::error_handler_t::replace);
  } catch (const json::Value::exception&) {
    return std::nullopt;
  }
}

}  // namespace clikora::batch_request
