#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace clikora {

// Writes lines on a thread of its own, in the order they were handed over, so that
// whoever hands one over never waits on a slow terminal or a full pipe. The thread
// starts with the first line and sleeps, without a timer, while nothing is queued.
class BackgroundLineWriter {
 public:
  using Write = std::function<void(std::string_view line)>;

  explicit BackgroundLineWriter(Write write);
  BackgroundLineWriter(const BackgroundLineWriter&) = delete;
  BackgroundLineWriter& operator=(const BackgroundLineWriter&) = delete;
  // Writes what is still queued first.
  ~BackgroundLineWriter();

  // Queues a copy of `line`; once closed, writes it at once on the caller's thread.
  void post(std::string_view line);
  // Returns once every line posted before the call is written.
  void flush();
  // Writes what is queued and stops the thread.
  void close();

 private:
  void run();

  Write write_;
  std::mutex mutex_;
  std::condition_variable queued_;   // the thread waits here for lines or the close
  std::condition_variable written_;  // flush waits here for the queue to empty
  std::deque<std::string> lines_;
  bool writing_ = false;  // the thread holds lines taken off the queue
  bool closing_ = false;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace clikora
