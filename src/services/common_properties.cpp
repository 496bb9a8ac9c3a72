/*
 * Copies the caller's properties and writes the six common keys last, so any caller value under
 * those keys is overwritten.
 */
#include "services/common_properties.hpp"

#include <utility>

namespace clikora {

json::Value CommonProperties::mergedInto(json::Value properties) const {
  json::Value merged = properties.is_object() ? std::move(properties) : json::Value::object();
  merged["$lib"] = library;
  merged["$lib_version"] = libraryVersion;
  merged["app_name"] = appName;
  merged["app_version"] = appVersion;
  merged["$os"] = osName;
  merged["$os_version"] = osVersion;
  return merged;
}

}  // namespace clikora
