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
#include <optional>
#include <system_error>
#include <vector>

#include "base/json.hpp"
#include "base/thread_serial_queue.hpp"
#include "platform/user_defaults_document.hpp"

namespace clikora::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDirectoryName = "com.orvane.Presswick";
constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::string_view kTempSuffix = "XXXXXX";  // filled in by mkostemp
constexpr std::string_view kCorruptMarker = ".corrupt-";
// Settings are small; anything far larger is not a file we wrote.
constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

std::string errnoText(int error) {
  return std::generic_category().message(error);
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

// The whole file; or the errno that stopped reading it (ENOENT when it does not
// exist); or, for something other than a regular file, what it is.
struct ReadResult {
  std::string text;
  int error = 0;
  bool tooLarge = false;
  std::optional<std::string_view> specialFile;
};

std::string_view fileTypeName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

ReadResult readWholeFile(const fs::path& path) {
  ReadResult result;
  // Opening a named pipe would otherwise wait for a writer for ever, and a
  // terminal must not become the process's controlling one. A symbolic link is
  // followed: dotfile managers link settings files, and what it leads to is
  // checked like the file itself.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0) {
    result.error = errno;
    // A socket cannot be opened at all; it is named like any other special file.
    if (result.error != ENOENT && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
      result.specialFile = fileTypeName(status.st_mode);
    return result;
  }
  if (::fstat(file.get(), &status) != 0) {
    result.error = errno;
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    result.specialFile = fileTypeName(status.st_mode);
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

// A stored key as it can be shown in one terminal line: quoted, with control and
// non-ASCII characters escaped, and cut short when very long.
std::string printableKey(std::string_view key) {
  constexpr std::size_t kMaxShown = 120;
  const bool cut = key.size() > kMaxShown;
  const json::Value text = std::string(key.substr(0, kMaxShown));
  return text.dump(-1, ' ', true, json::Value::error_handler_t::replace) + (cut ? "..." : "");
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

// The file a save replaces: the settings file itself, or, when that is a
// symbolic link (dotfile managers link settings files into a repository of
// their own), the file its chain of links ends at, so that every link stays and
// what it leads to changes; a chain that ends nowhere leads to the file a save
// creates. A relative link is relative to the folder the link lies in. Empty,
// with errno set, when the chain cannot be followed.
fs::path writeTarget(const fs::path& path) {
  constexpr int kMaxLinks = 40;  // the kernel's own bound when it follows links
  fs::path current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat status {};
    // A file that cannot be looked at cannot be written either; the write says why.
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::error_code error;
    const fs::path link = fs::read_symlink(current, error);
    if (error) {
      errno = error.value();
      return {};
    }
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  errno = ELOOP;
  return {};
}

// Removes what a save that stopped before its rename left beside `file`; the file
// itself is still the last complete one. Only names a save makes are touched.
void removeLeftoverTempFiles(const fs::path& file) {
  const std::string prefix = file.filename().string() + std::string(kTempMarker);
  const std::size_t nameLength = prefix.size() + kTempSuffix.size();
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() == nameLength && name.starts_with(prefix)) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }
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

void FileUserDefaults::setSaveOutcomeHandler(SaveOutcomeHandler handler) {
  std::lock_guard saveLock(saveMutex_);
  saveOutcomeHandler_ = std::move(handler);
}

void FileUserDefaults::load() {
  std::error_code error;
  // The file the settings are read from and saved to, through any links.
  const fs::path target = writeTarget(filePath_);
  removeLeftoverTempFiles(filePath_);
  if (!target.empty() && target != filePath_) removeLeftoverTempFiles(target);

  const ReadResult read = readWholeFile(filePath_);
  if (read.error == ENOENT && !read.specialFile) return;  // first run: nothing stored yet
  // A link whose target lies under something that is not a folder leads to no
  // file either; the link is the user's and stays, and saves say why they fail.
  if (read.error == ENOTDIR && fs::is_symlink(filePath_, error)) return;
  if (read.specialFile) {
    // Whatever is there is the user's; it is neither read, moved nor replaced.
    saveBlockedReason_ = "is " + std::string(*read.specialFile) + ", not a regular file";
    report("clikora: settings file " + filePath_.string() + " " + *saveBlockedReason_ +
           "; left it untouched. Settings are kept in memory for this run and are not saved");
    return;
  }
  // What was read but cannot be used is moved aside where it lies, so that a
  // linked file's link stays and the next save recreates the file it leads to.
  // A file that could not be read at all may not be movable there either: then
  // the settings path itself goes aside.
  const fs::path unusable = target.empty() ? filePath_ : target;
  if (read.tooLarge)
    return moveAside(unusable, "larger than " + std::to_string(kMaxFileSize) + " bytes");
  if (read.error != 0) return moveAside(filePath_, errnoText(read.error));

  DecodedDefaultsDocument document = decodeDefaultsDocument(read.text);
  if (document.notADocument)
    return moveAside(unusable, "not a settings document: " + *document.notADocument);
  values_ = std::move(document.values);
  for (const UnreadableDefaultsEntry& entry : document.unreadable) setAside(entry);
  if (!document.unreadable.empty()) {
    // The file is rewritten at once without the unreadable entries, which are
    // kept under their new keys, so a later start does not set them aside again.
    ++changeCount_;
    scheduleSave();
  }
}

void FileUserDefaults::setAside(const UnreadableDefaultsEntry& entry) {
  const std::string stem = unreadableValueKey(entry.key, clock_->now());
  std::string key = stem;
  for (int attempt = 2; values_.contains(key); ++attempt)
    key = stem + "-" + std::to_string(attempt);
  values_.emplace(key, Bytes(entry.storedText.begin(), entry.storedText.end()));
  report("clikora: settings entry " + printableKey(entry.key) + " in " + filePath_.string() +
         " could not be read (" + entry.reason + "); its stored value is kept under " +
         printableKey(key) + " and the setting starts from its default");
}

void FileUserDefaults::moveAside(const fs::path& file, const std::string& reason) {
  const std::string stem =
      file.string() + std::string(kCorruptMarker) + compactUtcTime(clock_->now());
  fs::path backup = stem;
  for (int attempt = 2; !renameNoReplace(file, backup); ++attempt) {
    if (errno != EEXIST || attempt > 100) {
      const std::string moveError = errnoText(errno);
      saveBlockedReason_ = "could not be read or moved aside";
      report("clikora: settings file " + filePath_.string() + " could not be read (" + reason +
             ") nor moved aside (" + moveError +
             "); using empty settings and leaving the file untouched");
      return;
    }
    backup = stem + "-" + std::to_string(attempt);
  }
  syncDirectory(file.has_parent_path() ? file.parent_path() : fs::path("."));
  report("clikora: settings file " + filePath_.string() + " could not be read (" + reason +
         "); moved it to " + backup.string() + " and started with empty settings");
}

void FileUserDefaults::save() {
  std::lock_guard saveLock(saveMutex_);
  std::uint64_t count = 0;
  DefaultsMap values;
  {
    std::lock_guard lock(mutex_);
    // A save from another thread may already have written this change.
    if (changeCount_ == savedCount_) return;
    count = changeCount_;
    values = values_;
  }
  if (saveBlockedReason_) {
    report("clikora: settings not saved: " + filePath_.string() + " " + *saveBlockedReason_);
    if (saveOutcomeHandler_)
      saveOutcomeHandler_(SaveFailure{filePath_.string(), "the file " + *saveBlockedReason_});
    return;
  }
  // Encoded from the copy, so that the store answers and takes changes meanwhile;
  // saves still run one at a time, each with the values of its moment.
  if (saveHook_ && !saveHook_(SaveStep::valuesCopied)) return;
  const std::string text = encodeDefaultsDocument(values);
  std::string error;
  switch (writeFile(text, error)) {
    case SaveResult::saved:
      savedCount_ = count;
      if (saveOutcomeHandler_) saveOutcomeHandler_(std::nullopt);
      break;
    case SaveResult::failed:
      report("clikora: could not save settings to " + filePath_.string() + ": " + error);
      if (saveOutcomeHandler_) saveOutcomeHandler_(SaveFailure{filePath_.string(), error});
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

  const fs::path target = writeTarget(filePath_);
  if (target.empty()) {
    error = "cannot follow its symbolic link: " + errnoText(errno);
    return SaveResult::failed;
  }
  // The new file is written beside the one it replaces, so that the rename stays
  // within one file system.
  const std::string through =
      target == filePath_ ? "" : "writing through its link to " + target.string() + ": ";
  std::string tempPath = target.string() + std::string(kTempMarker) + std::string(kTempSuffix);
  FileDescriptor temp(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (temp.get() < 0) {
    error = through + "cannot create a temporary file: " + errnoText(errno);
    return SaveResult::failed;
  }
  const auto discardTemp = [&](const char* what) {
    const int code = errno;
    error = through + what + ": " + errnoText(code);
    ::unlink(tempPath.c_str());
    return SaveResult::failed;
  };
  if (!writeAll(temp.get(), text)) return discardTemp("cannot write");
  if (::fsync(temp.get()) != 0) return discardTemp("cannot flush to disk");
  if (temp.close() != 0) return discardTemp("cannot close");

  if (saveHook_ && !saveHook_(SaveStep::tempFileWritten)) return SaveResult::abandoned;
  if (::rename(tempPath.c_str(), target.c_str()) != 0) return discardTemp("cannot replace");
  if (saveHook_ && !saveHook_(SaveStep::renamed)) return SaveResult::abandoned;

  if (!syncDirectory(target.has_parent_path() ? target.parent_path() : fs::path("."))) {
    error = through + "cannot flush the directory to disk: " + errnoText(errno);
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
