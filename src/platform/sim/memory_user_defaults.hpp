#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_defaults.hpp"

namespace clikora::sim {

// An in-memory defaults domain that logs every write, for tests. Each write also
// stands for a save: a save outcome handler, once set, hears how each one ended.
class MemoryUserDefaults final : public platform::UserDefaults {
 public:
  struct Write {
    std::string key;
    std::optional<platform::DefaultsValue> value;  // none for a removal
    bool operator==(const Write&) const = default;
  };

  [[nodiscard]] std::optional<platform::DefaultsValue> object(std::string_view key) const override;
  void set(std::string_view key, platform::DefaultsValue value) override;
  void removeObject(std::string_view key) override;
  void setSaveOutcomeHandler(platform::SaveOutcomeHandler handler) override;

  // Makes every later save fail this way, as on a full disk, until called with
  // none; the values still change in memory.
  void failSaves(std::optional<platform::SaveFailure> failure);

  [[nodiscard]] std::vector<Write> writes() const;
  // Writes to one key, in order.
  [[nodiscard]] std::vector<Write> writes(std::string_view key) const;
  void clearWriteLog();

 private:
  // Tells the handler how the write just made was saved, outside the lock.
  void reportSave(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::map<std::string, platform::DefaultsValue, std::less<>> values_;
  std::vector<Write> writes_;
  platform::SaveOutcomeHandler saveOutcomeHandler_;
  std::optional<platform::SaveFailure> saveFailure_;
};

}  // namespace clikora::sim
