/*
 * Keeps an XDG autostart entry for the program in the user's autostart folder. The constructor
 * fills each empty option from the environment or /proc. `status` reads the user entry first and
 * consults the system folders only when that entry cannot be read. `registerItem` writes an entry
 * whose Exec line quotes the executable. `unregisterItem` removes the user entry, or replaces it
 * with a hidden one when a visible system entry exists. Every write goes to a temporary file that
 * is then renamed over the target.
 */
#include "platform/linux/xdg_login_item.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace clikora::platform {

namespace {

// An unset variable and an empty one both give an empty string.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// XDG_CONFIG_HOME is used only when it is an absolute path. Otherwise the folder is
// $HOME/.config/autostart, which becomes a relative path if HOME is unset.
std::filesystem::path userAutostartDirectory() {
  const std::string configHome = environment("XDG_CONFIG_HOME");
  if (!configHome.empty() && configHome.front() == '/') {
    return std::filesystem::path(configHome) / "autostart";
  }
  return std::filesystem::path(environment("HOME")) / ".config" / "autostart";
}

// Entries are split on ':' and empty or relative ones are skipped. For example,
// "/etc/xdg::rel:/opt/x" gives /etc/xdg/autostart and /opt/x/autostart. The `<=` lets a trailing
// empty entry be read and skipped.
std::vector<std::filesystem::path> systemAutostartDirectories() {
  std::string dirs = environment("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  std::vector<std::filesystem::path> result;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/')
      result.push_back(std::filesystem::path(dir) / "autostart");
    start = end + 1;
  }
  return result;
}

// Gives an empty path when the link cannot be read. `execArgument` then rejects it, so
// `registerItem` fails.
std::filesystem::path runningExecutable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

// Whether the [Desktop Entry] group of the file says Hidden=true; none when the
// file cannot be read.
std::optional<bool> entryIsHidden(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  // Only keys inside [Desktop Entry] count, and the last Hidden key wins. The value must be
  // exactly "true" after trimming, so "True" or a file without the group reads as not hidden.
  bool inEntry = false;
  bool hidden = false;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    auto trim = [](std::string text) {
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
      return text;
    };
    if (trim(line.substr(0, equals)) == "Hidden") hidden = trim(line.substr(equals + 1)) == "true";
  }
  return hidden;
}

// True when any system folder has a readable entry that is not hidden. Unreadable and hidden
// entries are skipped.
bool systemEntryExists(const std::vector<std::filesystem::path>& directories) {
  for (const auto& directory : directories) {
    const auto hidden = entryIsHidden(directory / XdgLoginItem::kFileName);
    if (hidden && !*hidden) return true;
  }
  return false;
}

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Writes the text beside the target, flushes it and renames it over the target.
std::optional<std::string> writeAtomically(const std::filesystem::path& target,
                                           const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return "Cannot create " + target.parent_path().string() + ": " + error.message();
  // `mkstemp` replaces the X's in place. The temporary file sits in the target's own folder, so
  // the later rename stays on one filesystem.
  std::string temporary = target.string() + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return errnoText("Cannot write " + target.string());
  std::size_t written = 0;
  // `write` may write less than asked, so the loop continues from the offset reached. EINTR
  // retries the same write.
  while (written < text.size()) {
    const ssize_t result = ::write(descriptor, text.data() + written, text.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      const std::string message = errnoText("Cannot write " + target.string());
      ::close(descriptor);
      ::unlink(temporary.c_str());
      return message;
    }
    written += static_cast<std::size_t>(result);
  }
  ::fchmod(descriptor, 0644);
  // The data is flushed before the rename, so the target name never points at unflushed contents.
  // On any failure the temporary file is removed and the target is left untouched.
  if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
    const std::string message = errnoText("Cannot write " + target.string());
    ::unlink(temporary.c_str());
    return message;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string message = errnoText("Cannot write " + target.string());
    ::unlink(temporary.c_str());
    return message;
  }
  return std::nullopt;
}

}  // namespace

XdgLoginItem::XdgLoginItem() : XdgLoginItem(Options{}) {}

// Each empty option is replaced by its default, so explicit options keep the environment out of
// it.
XdgLoginItem::XdgLoginItem(Options options) : options_(std::move(options)) {
  if (options_.autostartDirectory.empty()) options_.autostartDirectory = userAutostartDirectory();
  if (options_.systemAutostartDirectories.empty()) {
    options_.systemAutostartDirectories = systemAutostartDirectories();
  }
  if (options_.executable.empty()) options_.executable = runningExecutable();
}

std::filesystem::path XdgLoginItem::entryPath() const {
  return options_.autostartDirectory / kFileName;
}

// A readable user entry decides alone, even when a system entry exists. Without one, the item
// counts as enabled only if some system folder has a visible entry.
LoginItemStatus XdgLoginItem::status() const {
  if (const auto hidden = entryIsHidden(entryPath())) {
    return *hidden ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
  }
  return systemEntryExists(options_.systemAutostartDirectories) ? LoginItemStatus::enabled
                                                                : LoginItemStatus::notRegistered;
}

// For example, the path /opt/a b$c is written into the file as "/opt/a b\\$c", including the
// quotes. Bytes below 0x20 and DEL are refused, while bytes from 0x80 up pass through unchanged.
std::optional<std::string> XdgLoginItem::execArgument(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string quoted = "\"";
  for (char character : path) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    switch (character) {
      // Inside double quotes these four are escaped with a backslash; the
      // backslash itself is then doubled again by the string escaping of the key.
      case '"':
      case '`':
      case '$':
        quoted += "\\\\";
        quoted += character;
        break;
      // A backslash is escaped once for the quoting and again for the key, which gives four
      // backslashes.
      case '\\':
        quoted += "\\\\\\\\";
        break;
      case '%':  // field codes
        quoted += "%%";
        break;
      default:
        quoted += character;
    }
  }
  quoted += '"';
  return quoted;
}

// Overwrites any user entry, including a hidden one, so registering also unhides the item. When
// the path cannot be quoted, nothing is written.
std::optional<std::string> XdgLoginItem::registerItem() {
  const auto exec = execArgument(options_.executable.string());
  if (!exec) return "The program's path cannot be written as an autostart command";
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Clikora\n"
      "Comment=Mouse click and scroll utility\n"
      "Exec=" +
      *exec +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return writeAtomically(entryPath(), entry);
}

// Removing the user entry alone would leave a visible system entry still starting the program, so
// a hidden entry is written over it instead. Removing a file that does not exist is not an error.
std::optional<std::string> XdgLoginItem::unregisterItem() {
  if (systemEntryExists(options_.systemAutostartDirectories)) {
    return writeAtomically(entryPath(),
                           "[Desktop Entry]\nType=Application\nName=Clikora\nHidden=true\n");
  }
  std::error_code error;
  std::filesystem::remove(entryPath(), error);
  if (error) return "Cannot remove " + entryPath().string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace clikora::platform
