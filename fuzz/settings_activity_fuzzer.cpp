// libFuzzer target for the stored activity statistics: any byte string either
// decodes or gives no statistics, without crashing; statistics that decode write
// back unchanged, and recording one more event keeps the log within its limit.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  auto stats = clikora::SettingsStore::decodeMouseActivityStats(document);
  if (!stats) return 0;
  const auto encoded = clikora::SettingsStore::encodeMouseActivityStats(*stats);
  if (!encoded) __builtin_trap();
  if (clikora::SettingsStore::decodeMouseActivityStats(*encoded) != stats) __builtin_trap();
  stats->record(
      clikora::MouseActivityEvent::preventedDoubleClick(clikora::MouseActivityButton::side, 1, 200),
      clikora::Date{0});
  if (stats->logs.size() > clikora::MouseActivityStats::maxLogEntries) __builtin_trap();
  return 0;
}
