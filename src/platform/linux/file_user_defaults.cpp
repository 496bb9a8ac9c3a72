#include "platform/linux/file_user_defaults.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/json.hpp"
#include "base/thread_serial_queue.hpp"

namespace clikora::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDirectoryName = "com.orvane.Presswick";
constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::string_view kCorruptMarker = ".corrupt-";
// Settings are small; anything far larger is not a file we wrote.
constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;
// The deepest value is a map of string arrays: file, entry, map, array.
constexpr std::size_t kMaxDepth = 8;

// Type tags of the stored form: each entry is an object with exactly one of these.
constexpr std::string_view kBoolTag = "bool";
constexpr std::string_view kIntegerTag = "integer";
constexpr std::string_view kDoubleTag = "double";
constexpr std::string_view kStringTag = "string";
constexpr std::string_view kDataTag = "data";
constexpr std::string_view kStringArrayTag = "stringArray";
constexpr std::string_view kStringMapTag = "stringMap";
constexpr std::string_view kStringArrayMapTag = "stringArrayMap";

// JSON has no infinities or NaN, so those doubles are written as these texts.
constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

// Base64 (RFC 4648, with padding) --------------------------------------------

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const Bytes& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[index]} << 16) |
                                (std::uint32_t{bytes[index + 1]} << 8) | bytes[index + 2];
    text += kBase64Alphabet[(group >> 18) & 63];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += kBase64Alphabet[(group >> 6) & 63];
    text += kBase64Alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - index;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[index]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[index + 1]} << 8;
    text += kBase64Alphabet[(group >> 18) & 63];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Bytes decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) throw FormatError("data is not valid base64");
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t index = 0; index < text.size(); index += 4) {
    const bool last = index + 4 == text.size();
    std::size_t padding = 0;
    if (last && text[index + 3] == '=') padding = text[index + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t offset = 0; offset < 4; ++offset) {
      int digit = 0;
      if (offset < 4 - padding) {
        digit = base64Digit(text[index + offset]);
        if (digit < 0) throw FormatError("data is not valid base64");
      }
      group = (group << 6) | static_cast<std::uint32_t>(digit);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

// Stored form ------------------------------------------------------------------

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

json::Value tagged(std::string_view tag, json::Value value) {
  json::Value entry = json::Value::object();
  entry[std::string(tag)] = std::move(value);
  return entry;
}

json::Value encodeDouble(double value) {
  if (std::isnan(value)) return std::string(kNaN);
  if (std::isinf(value)) return std::string(value > 0 ? kInfinity : kNegativeInfinity);
  return value;
}

json::Value encodeEntry(const DefaultsValue& value) {
  return std::visit(Overloaded{
                        [](bool stored) { return tagged(kBoolTag, stored); },
                        [](std::int64_t stored) { return tagged(kIntegerTag, stored); },
                        [](double stored) { return tagged(kDoubleTag, encodeDouble(stored)); },
                        [](const std::string& stored) { return tagged(kStringTag, stored); },
                        [](const Bytes& stored) { return tagged(kDataTag, encodeBase64(stored)); },
                        [](const StringArray& stored) { return tagged(kStringArrayTag, stored); },
                        [](const StringMap& stored) {
                          json::Value map = json::Value::object();
                          for (const auto& [key, text] : stored) map[key] = text;
                          return tagged(kStringMapTag, std::move(map));
                        },
                        [](const StringArrayMap& stored) {
                          json::Value map = json::Value::object();
                          for (const auto& [key, texts] : stored) map[key] = texts;
                          return tagged(kStringArrayMapTag, std::move(map));
                        },
                    },
                    value);
}

std::string encodeFile(const std::map<std::string, DefaultsValue, std::less<>>& values) {
  json::Value file = json::Value::object();
  for (const auto& [key, value] : values) file[key] = encodeEntry(value);
  // Text that is not valid UTF-8 is replaced rather than refused, so a save never fails on it.
  return file.dump(2, ' ', false, json::Value::error_handler_t::replace) + "\n";
}

std::string readString(const json::Value& value) {
  if (!value.is_string()) throw FormatError("expected a string");
  return value.get<std::string>();
}

StringArray readStringArray(const json::Value& value) {
  if (!value.is_array()) throw FormatError("expected an array of strings");
  StringArray texts;
  texts.reserve(value.size());
  for (const auto& element : value) texts.push_back(readString(element));
  return texts;
}

std::int64_t readInteger(const json::Value& value) {
  if (value.is_number_unsigned()) {
    const auto raw = value.get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw FormatError("integer out of range");
    return static_cast<std::int64_t>(raw);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  throw FormatError("expected an integer");
}

double readDouble(const json::Value& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == kNaN) return std::numeric_limits<double>::quiet_NaN();
    if (text == kInfinity) return std::numeric_limits<double>::infinity();
    if (text == kNegativeInfinity) return -std::numeric_limits<double>::infinity();
  }
  throw FormatError("expected a number");
}

DefaultsValue decodeEntry(const json::Value& entry) {
  if (!entry.is_object() || entry.size() != 1)
    throw FormatError("expected an object with one type tag");
  const auto first = entry.begin();
  const std::string& tag = first.key();
  const json::Value& value = first.value();
  if (tag == kBoolTag) {
    if (!value.is_boolean()) throw FormatError("expected a boolean");
    return value.get<bool>();
  }
  if (tag == kIntegerTag) return readInteger(value);
  if (tag == kDoubleTag) return readDouble(value);
  if (tag == kStringTag) return readString(value);
  if (tag == kDataTag) return decodeBase64(readString(value));
  if (tag == kStringArrayTag) return readStringArray(value);
  if (tag == kStringMapTag || tag == kStringArrayMapTag) {
    if (!value.is_object()) throw FormatError("expected an object");
    if (tag == kStringMapTag) {
      StringMap map;
      for (const auto& [key, text] : value.items()) map.emplace(key, readString(text));
      return map;
    }
    StringArrayMap map;
    for (const auto& [key, texts] : value.items()) map.emplace(key, readStringArray(texts));
    return map;
  }
  throw FormatError("unknown type tag \"" + tag + "\"");
}

std::map<std::string, DefaultsValue, std::less<>> decodeFile(std::string_view text) {
  json::Value file;
  try {
    file = json::parse(text, kMaxDepth);
  } catch (const json::DecodeError& error) {
    throw FormatError(error.what());
  }
  if (!file.is_object()) throw FormatError("expected an object at the top level");
  std::map<std::string, DefaultsValue, std::less<>> values;
  for (const auto& [key, entry] : file.items()) {
    try {
      values.emplace(key, decodeEntry(entry));
    } catch (const FormatError& error) {
      throw FormatError(std::string(error.what()) + " at key \"" + key + "\"");
    }
  }
  return values;
}

// Files ------------------------------------------------------------------------

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  // Closes now, so that an error of the close itself is seen.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// The whole file, or the errno that stopped reading it (ENOENT when it does not exist).
struct ReadResult {
  std::string text;
  int error = 0;
  bool tooLarge = false;
};

ReadResult readWholeFile(const fs::path& path) {
  ReadResult result;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    result.error = errno;
    return result;
  }
  std::array<char, 64 * 1024> buffer{};
  while (true) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      return result;
    }
    if (count == 0) break;
    if (result.text.size() + static_cast<std::size_t>(count) > kMaxFileSize) {
      result.tooLarge = true;
      return result;
    }
    result.text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return result;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

bool syncDirectory(const fs::path& directory) {
  FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.get() < 0) return false;
  return ::fsync(handle.get()) == 0;
}

// Renames without replacing an existing file; false with errno set on failure.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse a replacement itself; check first instead.
  std::error_code ignored;
  if (fs::symlink_status(to, ignored).type() != fs::file_type::not_found) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// "20261214T054600Z" for the given time.
std::string compactUtcTime(Date date) {
  const auto seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
  return std::string(text.data(), length);
}

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> accountHomeDirectory() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr)
    return std::nullopt;
  return std::string(found->pw_dir);
}

FileUserDefaults::Options backgroundOptions() {
  FileUserDefaults::Options options;
  options.saveQueue = std::make_shared<ThreadSerialQueue>("com.orvane.Presswick.defaults");
  return options;
}

}  // namespace

FileUserDefaults::FileUserDefaults() : FileUserDefaults(backgroundOptions()) {}

FileUserDefaults::FileUserDefaults(Options options)
    : directory_(options.directory.empty() ? defaultDirectory() : std::move(options.directory)),
      filePath_(directory_ / kFileName),
      errorSink_(std::move(options.errorSink)),
      saveHook_(std::move(options.saveHook)),
      clock_(options.clock != nullptr ? options.clock : &SystemClock::shared()),
      saveQueue_(std::move(options.saveQueue)) {
  load();
}

FileUserDefaults::~FileUserDefaults() {
  flush();
}

void FileUserDefaults::flush() {
  if (saveQueue_) saveQueue_->sync([this] { save(); });
}

void FileUserDefaults::scheduleSave() {
  if (!saveQueue_) {
    save();
    return;
  }
  // One pending save carries every change made before it runs.
  if (savePending_.exchange(true)) return;
  saveQueue_->async([this] {
    savePending_ = false;
    save();
  });
}

fs::path FileUserDefaults::defaultDirectory() {
  return defaultDirectory(processEnvironment);
}

fs::path FileUserDefaults::defaultDirectory(const EnvironmentLookup& environment) {
  // Only an absolute path counts; a relative one would depend on the working directory.
  if (const auto configHome = environment("XDG_CONFIG_HOME");
      configHome && fs::path(*configHome).is_absolute())
    return fs::path(*configHome) / kDirectoryName;
  auto home = environment("HOME");
  if (!home || home->empty()) home = accountHomeDirectory();
  return fs::path(home.value_or("/")) / ".config" / kDirectoryName;
}

std::optional<DefaultsValue> FileUserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void FileUserDefaults::set(std::string_view key, DefaultsValue value) {
  {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    ++changeCount_;
  }
  scheduleSave();
}

void FileUserDefaults::removeObject(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return;
    values_.erase(found);
    ++changeCount_;
  }
  scheduleSave();
}

void FileUserDefaults::load() {
  // A save that stopped before its rename leaves a temporary file; the real file
  // is still the last complete one, so the leftover is only removed.
  std::error_code error;
  const std::string tempPrefix = std::string(kFileName) + std::string(kTempMarker);
  for (fs::directory_iterator entry(directory_, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with(tempPrefix)) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }

  const ReadResult read = readWholeFile(filePath_);
  if (read.error == ENOENT) return;  // first run: nothing stored yet
  if (read.tooLarge) return moveAside("larger than " + std::to_string(kMaxFileSize) + " bytes");
  if (read.error != 0) return moveAside(errnoText(read.error));
  try {
    values_ = decodeFile(read.text);
  } catch (const FormatError& decodeError) {
    values_.clear();
    moveAside(decodeError.what());
  }
}

void FileUserDefaults::moveAside(const std::string& reason) {
  const std::string stem =
      filePath_.string() + std::string(kCorruptMarker) + compactUtcTime(clock_->now());
  fs::path backup = stem;
  for (int attempt = 2; !renameNoReplace(filePath_, backup); ++attempt) {
    if (errno != EEXIST || attempt > 100) {
      const std::string moveError = errnoText(errno);
      saveBlocked_ = true;
      report("clikora: settings file " + filePath_.string() + " could not be read (" + reason +
             ") nor moved aside (" + moveError +
             "); using empty settings and leaving the file untouched");
      return;
    }
    backup = stem + "-" + std::to_string(attempt);
  }
  syncDirectory(directory_);
  report("clikora: settings file " + filePath_.string() + " could not be read (" + reason +
         "); moved it to " + backup.string() + " and started with empty settings");
}

void FileUserDefaults::save() {
  std::lock_guard saveLock(saveMutex_);
  std::uint64_t count = 0;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    // A save from another thread may already have written this change.
    if (changeCount_ == savedCount_) return;
    count = changeCount_;
    text = encodeFile(values_);
  }
  if (saveBlocked_) {
    report("clikora: settings not saved: " + filePath_.string() +
           " could not be read or moved aside earlier");
    return;
  }
  std::string error;
  switch (writeFile(text, error)) {
    case SaveResult::saved:
      savedCount_ = count;
      break;
    case SaveResult::failed:
      report("clikora: could not save settings to " + filePath_.string() + ": " + error);
      break;
    case SaveResult::abandoned:
      break;
  }
}

FileUserDefaults::SaveResult FileUserDefaults::writeFile(const std::string& text,
                                                         std::string& error) const {
  std::error_code directoryError;
  if (fs::create_directories(directory_, directoryError)) {
    // A directory made here holds only this user's settings.
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace, directoryError);
  } else if (directoryError) {
    error = "cannot create " + directory_.string() + ": " + directoryError.message();
    return SaveResult::failed;
  }

  std::string tempPath = filePath_.string() + std::string(kTempMarker) + "XXXXXX";
  FileDescriptor temp(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (temp.get() < 0) {
    error = "cannot create a temporary file: " + errnoText(errno);
    return SaveResult::failed;
  }
  const auto discardTemp = [&](const char* what) {
    const int code = errno;
    error = std::string(what) + ": " + errnoText(code);
    ::unlink(tempPath.c_str());
    return SaveResult::failed;
  };
  if (!writeAll(temp.get(), text)) return discardTemp("cannot write");
  if (::fsync(temp.get()) != 0) return discardTemp("cannot flush to disk");
  if (temp.close() != 0) return discardTemp("cannot close");

  if (saveHook_ && !saveHook_(SaveStep::tempFileWritten)) return SaveResult::abandoned;
  if (::rename(tempPath.c_str(), filePath_.c_str()) != 0) return discardTemp("cannot replace");
  if (saveHook_ && !saveHook_(SaveStep::renamed)) return SaveResult::abandoned;

  if (!syncDirectory(directory_)) {
    error = "cannot flush the directory to disk: " + errnoText(errno);
    return SaveResult::failed;
  }
  return SaveResult::saved;
}

void FileUserDefaults::report(const std::string& line) const {
  if (errorSink_) {
    errorSink_(line);
    return;
  }
  // One write, so that the line is not interleaved with other output.
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace clikora::platform
