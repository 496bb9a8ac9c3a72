#include "base/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace clikora {
namespace {

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& currentSink() {
  static LogSink sink;
  return sink;
}

}  // namespace

void logLine(std::string_view line) {
  std::lock_guard lock(logMutex());
  if (auto& sink = currentSink()) {
    sink(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex());
  return std::exchange(currentSink(), std::move(sink));
}

}  // namespace clikora
