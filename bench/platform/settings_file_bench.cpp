// Loading and saving the settings file with 1k, 10k and 100k entries: both must
// grow about linearly with the number of entries, so that a large file never
// holds up the program's start or its saves.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/file_user_defaults.hpp"
#include "platform/user_defaults_document.hpp"

namespace clikora::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one benchmark's files, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "clikora-settings-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Entries of every common kind, with keys like the program's own.
DefaultsMap makeEntries(std::int64_t count) {
  DefaultsMap values;
  for (std::int64_t index = 0; index < count; ++index) {
    const std::string key = "device." + std::to_string(index * 7919 % count) + ".setting";
    switch (index % 4) {
      case 0:
        values.emplace(key, index % 3 == 0);
        break;
      case 1:
        values.emplace(key, index * 1000);
        break;
      case 2:
        values.emplace(key, "Profile name " + std::to_string(index));
        break;
      default:
        values.emplace(key, StringArray{"button4", "button5", std::to_string(index)});
        break;
    }
  }
  return values;
}

std::unique_ptr<FileUserDefaults> openStore(const fs::path& directory) {
  FileUserDefaults::Options options;
  options.directory = directory;  // no save queue: each change is saved before the call returns
  return std::make_unique<FileUserDefaults>(std::move(options));
}

void writeSettingsFile(const fs::path& directory, std::int64_t count) {
  fs::create_directories(directory);
  const std::string text = encodeDefaultsDocument(makeEntries(count));
  std::FILE* file = std::fopen((directory / FileUserDefaults::kFileName).c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A start: the whole file read and every entry decoded.
void BM_LoadSettingsFile(benchmark::State& state) {
  const ScratchFolder folder;
  writeSettingsFile(folder.path(), state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(openStore(folder.path()));
  state.SetComplexityN(state.range(0));
}

// One change: every entry encoded, written, flushed to disk and renamed into place.
void BM_SaveSettingsFile(benchmark::State& state) {
  const ScratchFolder folder;
  writeSettingsFile(folder.path(), state.range(0));
  const auto store = openStore(folder.path());
  std::int64_t change = 0;
  for (auto _ : state) store->setInteger("device.0.setting", ++change);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadSettingsFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveSettingsFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace clikora::platform
