// Encoding and decoding of the stored forms: a profile list of 50 profiles with
// 20 recorded buttons each, and an activity log far beyond its usual 60 entries.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "settings/settings_store.hpp"

namespace clikora {
namespace {

std::vector<MouseProfile> makeProfiles() {
  std::vector<MouseProfile> profiles;
  for (int p = 0; p < 50; ++p) {
    MouseProfile profile{Uuid::random(), "Profile " + std::to_string(p), "brand_logitech",
                         MouseProfileSettings::defaults()};
    for (int b = 0; b < 20; ++b)
      profile.settings.targetedButtons.push_back(
          TargetButton{25, b + 2, Config::defaultDebounceTimeMs + b});
    profile.settings.smoothScrollCustomSpeed = 12.5 + p;
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

void BM_EncodeProfiles(benchmark::State& state) {
  const auto profiles = makeProfiles();
  for (auto _ : state) benchmark::DoNotOptimize(SettingsStore::encodeMouseProfiles(profiles));
}
BENCHMARK(BM_EncodeProfiles);

void BM_DecodeProfiles(benchmark::State& state) {
  const std::string text = *SettingsStore::encodeMouseProfiles(makeProfiles());
  for (auto _ : state) benchmark::DoNotOptimize(SettingsStore::decodeMouseProfiles(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeProfiles);

// Decoding time must grow linearly with the stored log, up to a million entries.
void BM_DecodeActivityLog(benchmark::State& state) {
  MouseActivityStats stats;
  stats.logs.resize(static_cast<std::size_t>(state.range(0)));
  for (auto& entry : stats.logs) entry.id = Uuid::random();
  const std::string text = *SettingsStore::encodeMouseActivityStats(stats);
  for (auto _ : state) benchmark::DoNotOptimize(SettingsStore::decodeMouseActivityStats(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DecodeActivityLog)
    ->RangeMultiplier(10)
    ->Range(100, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace clikora
