/*
 * Keeps values in a map and logs every set and removal, both under one mutex. After each write,
 * the set failure, or an empty outcome when none is set, goes to the save outcome handler once the
 * lock is released. A handler may therefore call back into this object without deadlocking on the
 * non-recursive mutex.
 */
#include "platform/sim/memory_user_defaults.hpp"

namespace clikora::sim {

std::optional<platform::DefaultsValue> MemoryUserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void MemoryUserDefaults::set(std::string_view key, platform::DefaultsValue value) {
  std::unique_lock lock(mutex_);
  // The log takes its copy before the value is moved into the map.
  writes_.push_back(Write{std::string(key), value});
  values_.insert_or_assign(std::string(key), std::move(value));
  reportSave(lock);
}

void MemoryUserDefaults::removeObject(std::string_view key) {
  std::unique_lock lock(mutex_);
  // A removal is logged even when the key holds no value.
  writes_.push_back(Write{std::string(key), std::nullopt});
  if (const auto found = values_.find(key); found != values_.end()) values_.erase(found);
  reportSave(lock);
}

void MemoryUserDefaults::setSaveOutcomeHandler(platform::SaveOutcomeHandler handler) {
  std::lock_guard lock(mutex_);
  saveOutcomeHandler_ = std::move(handler);
}

void MemoryUserDefaults::failSaves(std::optional<platform::SaveFailure> failure) {
  std::lock_guard lock(mutex_);
  saveFailure_ = std::move(failure);
}

void MemoryUserDefaults::reportSave(std::unique_lock<std::mutex>& lock) {
  // Both are copied while still locked, so a concurrent setSaveOutcomeHandler or failSaves cannot
  // change them during the call.
  const platform::SaveOutcomeHandler handler = saveOutcomeHandler_;
  const std::optional<platform::SaveFailure> outcome = saveFailure_;
  lock.unlock();
  if (handler) handler(outcome);
}

std::vector<MemoryUserDefaults::Write> MemoryUserDefaults::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::vector<MemoryUserDefaults::Write> MemoryUserDefaults::writes(std::string_view key) const {
  std::lock_guard lock(mutex_);
  std::vector<Write> matching;
  for (const auto& write : writes_)
    if (write.key == key) matching.push_back(write);
  return matching;
}

void MemoryUserDefaults::clearWriteLog() {
  std::lock_guard lock(mutex_);
  writes_.clear();
}

}  // namespace clikora::sim
