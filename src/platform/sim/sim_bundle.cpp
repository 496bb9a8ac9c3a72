/*
 * Answers simulated bundle queries from three string maps (info, resources, environment) by exact
 * key lookup, where a missing key gives no value. Resources are keyed by name and type joined with
 * a dot.
 */
#include "platform/sim/sim_bundle.hpp"

namespace clikora::sim {
namespace {

// The transparent std::less<> comparator lets find take the string_view key without building a
// std::string; a hit returns a copy of the stored value.
std::optional<std::string> lookUp(const std::map<std::string, std::string, std::less<>>& map,
                                  std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::string> SimBundle::infoValue(std::string_view key) const {
  return lookUp(info, key);
}

std::optional<std::string> SimBundle::resourceContents(std::string_view name,
                                                       std::string_view type) const {
  // Name "config" with type "json" looks up "config.json"; an empty type still appends the dot,
  // giving "config.".
  std::string fileName(name);
  fileName += '.';
  fileName += type;
  return lookUp(resources, fileName);
}

std::optional<std::string> SimBundle::environmentValue(std::string_view name) const {
  return lookUp(environment, name);
}

}  // namespace clikora::sim
