/*
 * Serves the application's bundle data on Linux: a fixed identifier, an info map, resource files
 * read whole from one directory, and process environment variables. The info map takes the
 * caller's entries first, and then the two version keys are set from build-time macros. The
 * resource directory is fixed at construction; when none is given, it is the folder beside the
 * executable found through /proc/self/exe.
 */
#include "platform/linux/linux_bundle.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef CLIKORA_VERSION
#error "CLIKORA_VERSION must be defined by the build"
#endif
#ifndef CLIKORA_BUILD_NUMBER
#error "CLIKORA_BUILD_NUMBER must be defined by the build"
#endif

namespace clikora::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBundleIdentifier = "com.orvane.Presswick";

// A resource name part may not name a directory or leave the resources folder.
bool isSafeNamePart(std::string_view part) {
  return part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos &&
         part.find("..") == std::string_view::npos;
}

}  // namespace

LinuxBundle::LinuxBundle(InfoMap extraInfo, fs::path resourceDirectory)
    : info_(std::move(extraInfo)),
      resourceDirectory_(resourceDirectory.empty() ? defaultResourceDirectory()
                                                   : std::move(resourceDirectory)) {
  // insert_or_assign runs after the caller's map is moved in, so the build values overwrite any
  // same-named keys from extraInfo.
  info_.insert_or_assign("CFBundleShortVersionString", CLIKORA_VERSION);
  info_.insert_or_assign("CFBundleVersion", CLIKORA_BUILD_NUMBER);
}

fs::path LinuxBundle::defaultResourceDirectory() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  // When /proc/self/exe cannot be read, a relative "resources" path is used, which resolves
  // against the working directory at each read.
  if (error) return fs::path("resources");
  return executable.parent_path() / "resources";
}

std::string LinuxBundle::bundleIdentifier() const {
  return std::string(kBundleIdentifier);
}

std::optional<std::string> LinuxBundle::infoValue(std::string_view key) const {
  const auto found = info_.find(key);
  if (found == info_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> LinuxBundle::resourceContents(std::string_view name,
                                                         std::string_view type) const {
  if (name.empty() || !isSafeNamePart(name) || !isSafeNamePart(type)) return std::nullopt;
  std::string fileName(name);
  // An empty type means no extension: name "icon" with type "png" reads resources/icon.png, and
  // with type "" it reads resources/icon.
  if (!type.empty()) {
    fileName += '.';
    fileName += type;
  }
  const fs::path path = resourceDirectory_ / fileName;
  std::error_code error;
  // Directories and missing paths give none here; the error_code overload keeps filesystem errors
  // from throwing.
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Reaching end of file is expected when reading to the end, so only badbit, a real read error,
  // rejects the contents.
  if (file.bad()) return std::nullopt;
  return contents;
}

std::optional<std::string> LinuxBundle::environmentValue(std::string_view name) const {
  const std::string variable(name);
  // A name with '=' or NUL cannot be a variable; getenv would read a different one.
  if (variable.empty() || variable.find_first_of(std::string_view("=\0", 2)) != std::string::npos)
    return std::nullopt;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace clikora::platform
