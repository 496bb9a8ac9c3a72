/*
 * Filesystem helpers for tests: a scoped temporary directory, plus small functions that read,
 * write and list files byte for byte.
 */
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace clikora::testing {

// A fresh directory under the system's temporary directory, removed with its
// contents when the test ends.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // The process id plus a process-wide counter keeps names distinct between directories within
    // one run and between test processes running at once.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("clikora-platform-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter.fetch_add(1)));
    // A leftover from an earlier run with the same pid and counter is removed first, so each
    // directory starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryDirectory() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is forbidden so that only one object removes the directory.
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file in binary mode, so line endings and any byte values come back unchanged.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& contents) {
  // Truncates any existing file so that afterwards it holds exactly contents.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << contents;
}

// Names of the entries of a directory, sorted.
inline std::vector<std::string> entryNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // Sorted because directory_iterator yields entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace clikora::testing
