#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/task_queue.hpp"
#include "platform/user_defaults.hpp"
#include "platform/user_defaults_document.hpp"

namespace clikora::platform {

// The user-defaults domain kept in one JSON file, `<directory>/defaults.json`,
// where the directory is `$XDG_CONFIG_HOME/com.orvane.Presswick` (by default
// `~/.config/com.orvane.Presswick`). Every value keeps its exact type across a
// reload. Each save is atomic: a new file is written beside the old one, flushed
// to disk and renamed over it, so a crash leaves either the old or the new file,
// never a mix. A settings file that is a symbolic link is written through: the
// file the link leads to is replaced (or created) and the link stays. Safe to
// use from any thread; a save encodes a copy of the values, so that readers and
// writers never wait for it.
//
// With a save queue (the default constructor makes one), changes are saved on that
// queue, so a caller on the main thread never waits for the disk; changes made
// while a save is pending go out together. flush() and destruction wait for the
// last change to reach the disk. Without one, each change is saved before the
// call returns.
//
// Entries are read one by one: an entry that cannot be decoded is kept, as its
// JSON text, under `<key>.unreadable.<ISO 8601 time>` (see unreadableValueKey),
// one line naming the key (never the value) is reported, and every other entry
// is read as usual. A file that cannot be read, or text that is not a settings
// document at all, is moved aside unchanged to `defaults.json.corrupt-<UTC time>`
// (text read through a link goes aside beside the file it was read from, and the
// link stays), one line is reported, and the store starts empty. Something other than a
// regular file at the path (a named pipe, a directory, a device) is never opened
// for more than a look, moved or replaced: the store then lives in memory only
// and says so. A failed save is reported in one line; the value stays in memory
// and is saved again with the next change. Reported lines give the kind and byte
// offset of a decoding error and never quote the file's contents.
class FileUserDefaults final : public UserDefaults {
 public:
  static constexpr std::string_view kFileName = "defaults.json";

  // Points in a save at which a test can stop it as a crash would.
  enum class SaveStep { valuesCopied, tempFileWritten, renamed };
  // Returning false abandons the save at that step and leaves the disk as it is.
  using SaveHook = std::function<bool(SaveStep)>;
  using ErrorSink = std::function<void(std::string_view line)>;
  using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

  struct Options {
    std::filesystem::path directory;         // empty: defaultDirectory()
    ErrorSink errorSink;                     // empty: standard error
    SaveHook saveHook;                       // empty: every save runs to the end
    const Clock* clock = nullptr;            // null: the system clock (names the backups)
    std::shared_ptr<SerialQueue> saveQueue;  // null: save before each call returns
  };

  FileUserDefaults();
  explicit FileUserDefaults(Options options);

  ~FileUserDefaults() override;

  FileUserDefaults(const FileUserDefaults&) = delete;
  FileUserDefaults& operator=(const FileUserDefaults&) = delete;

  // Waits until every change made so far has been saved (or its save has failed).
  void flush();

  // `$XDG_CONFIG_HOME/com.orvane.Presswick` when that variable holds an absolute
  // path, else `$HOME/.config/com.orvane.Presswick` (the account's home directory
  // when HOME is unset).
  [[nodiscard]] static std::filesystem::path defaultDirectory();
  [[nodiscard]] static std::filesystem::path defaultDirectory(const EnvironmentLookup& environment);

  [[nodiscard]] const std::filesystem::path& filePath() const { return filePath_; }

  [[nodiscard]] std::optional<DefaultsValue> object(std::string_view key) const override;
  void set(std::string_view key, DefaultsValue value) override;
  void removeObject(std::string_view key) override;
  // Hears of every save that writes the file or fails to, not of the saves a
  // save hook abandons.
  void setSaveOutcomeHandler(SaveOutcomeHandler handler) override;

 private:
  enum class SaveResult { saved, failed, abandoned };

  void load();
  void moveAside(const std::filesystem::path& file, const std::string& reason);
  void setAside(const UnreadableDefaultsEntry& entry);
  void scheduleSave();
  void save();
  SaveResult writeFile(const std::string& text, std::string& error) const;
  void report(const std::string& line) const;

  std::filesystem::path directory_;
  std::filesystem::path filePath_;
  ErrorSink errorSink_;
  SaveHook saveHook_;
  const Clock* clock_;
  std::shared_ptr<SerialQueue> saveQueue_;
  std::atomic<bool> savePending_ = false;

  mutable std::mutex mutex_;  // guards values_ and changeCount_
  DefaultsMap values_;
  std::uint64_t changeCount_ = 0;

  std::mutex saveMutex_;  // serialises saves; guards savedCount_ and saveBlockedReason_
  std::uint64_t savedCount_ = 0;
  // Set when a file exists that could neither be read nor moved aside, or is not
  // a regular file: saving would replace the user's data, so nothing is written
  // over it. The reason completes the line reported for each save.
  std::optional<std::string> saveBlockedReason_;
  // Told how each save ends; guarded by saveMutex_.
  SaveOutcomeHandler saveOutcomeHandler_;
};

}  // namespace clikora::platform
