#include "base/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "base/background_line_writer.hpp"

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

void writeToStandardOutput(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Lines are written by a thread of their own: a caller on the input path must
// never wait on a terminal or a pipe. The writer is never destroyed; at exit it
// writes what is queued and stops, and later lines are written directly.
BackgroundLineWriter& standardOutput() {
  static BackgroundLineWriter* const writer = [] {
    auto* made = new BackgroundLineWriter(writeToStandardOutput);
    std::atexit([] { standardOutput().close(); });
    return made;
  }();
  return *writer;
}

}  // namespace

void logLine(std::string_view line) {
  {
    std::lock_guard lock(logMutex());
    if (auto& sink = currentSink()) {
      sink(line);
      return;
    }
  }
  standardOutput().post(line);
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex());
  return std::exchange(currentSink(), std::move(sink));
}

}  // namespace clikora
