#pragma once

#include <string>

#include "base/json.hpp"

namespace clikora {

// The properties the analytics client sets on every event, over any value the
// caller gave under the same key.
struct CommonProperties {
  std::string library;         // "$lib"
  std::string libraryVersion;  // "$lib_version"
  std::string appName;         // "app_name"
  std::string appVersion;      // "app_version"
  std::string osName;          // "$os"
  std::string osVersion;       // "$os_version"

  bool operator==(const CommonProperties&) const = default;

  // A copy of `properties` (an empty map when it is not a map) with the six
  // common keys set.
  [[nodiscard]] json::Value mergedInto(json::Value properties) const;
};

}  // namespace clikora
