#include "base/background_line_writer.hpp"

#include <utility>

namespace clikora {

BackgroundLineWriter::BackgroundLineWriter(Write write) : write_(std::move(write)) {}

BackgroundLineWriter::~BackgroundLineWriter() {
  close();
}

void BackgroundLineWriter::post(std::string_view line) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    // Late lines (say from the destructors that run at exit) still come out, in
    // order, since the queue is empty by then.
    write_(line);
    return;
  }
  lines_.emplace_back(line);
  if (!closing_ && !thread_.joinable()) thread_ = std::thread([this] { run(); });
  queued_.notify_one();
}

void BackgroundLineWriter::flush() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return lines_.empty() && !writing_; });
}

void BackgroundLineWriter::close() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    // Without a thread nothing is queued; with one, the thread closes the writer
    // once the queue is empty, so that a line posted meanwhile is not stranded.
    if (!thread_.joinable()) closed_ = true;
    queued_.notify_one();
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
}

void BackgroundLineWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, [this] { return closing_ || !lines_.empty(); });
    if (lines_.empty()) {  // closing, and everything is written
      closed_ = true;
      return;
    }
    std::deque<std::string> batch;
    batch.swap(lines_);
    writing_ = true;
    lock.unlock();
    for (const auto& line : batch) write_(line);
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
}

}  // namespace clikora
