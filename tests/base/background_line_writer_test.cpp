/*
 * Tests a writer that takes lines from any thread and passes them to a write function on a thread
 * of its own. The checks are that a post never waits on a stuck destination, that each poster's
 * lines keep their order, and that flush, close and destruction write out what is queued. A
 * Destination records every line and the thread that wrote it. It can be held so that each write
 * blocks until it is released. The tests compare those records with what was posted.
 */
#include "base/background_line_writer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clikora {
namespace {

// A destination that can be held shut, like a terminal nobody reads or a full pipe.
class Destination {
 public:
  // The returned write sleeps on the condition variable while held. The wait gives up the mutex
  // while it sleeps, so release() can still take it and wake the writer's thread, which then
  // records the line together with its own thread id.
  BackgroundLineWriter::Write make() {
    return [this](std::string_view line) {
      std::unique_lock lock(mutex_);
      open_.wait(lock, [this] { return !held_; });
      lines_.emplace_back(line);
      threads_.push_back(std::this_thread::get_id());
    };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    // notify_all wakes the blocked write. Without it, the writer's thread would stay asleep even
    // after held_ is false, and flush would never return.
    open_.notify_all();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool held_ = false;
  std::vector<std::string> lines_;
  std::vector<std::thread::id> threads_;
};

std::vector<std::string> numbered(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  for (int index = 0; index < count; ++index) lines.push_back(prefix + std::to_string(index));
  return lines;
}

TEST(BackgroundLineWriter, AHeldDestinationNeverHoldsUpThePosterAndLinesKeepTheirOrder) {
  Destination destination;
  BackgroundLineWriter writer(destination.make());
  destination.hold();
  const auto expected = numbered("Prevented double click ", 500);
  // Each post returns while the writer's thread is stuck on the first line; were
  // a post to wait for the destination, this loop would never end.
  for (const auto& line : expected) writer.post(line);
  // The writer's thread is blocked inside the first write, before that line is recorded, so
  // nothing is recorded yet.
  EXPECT_TRUE(destination.lines().empty());
  destination.release();
  // The equality check below relies on all 500 lines having reached the destination by the time
  // flush returns.
  writer.flush();
  EXPECT_EQ(destination.lines(), expected);
  // Every line was written by a thread other than the one that posted it.
  for (const auto& thread : destination.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(BackgroundLineWriter, LinesFromSeveralThreadsComeOutWholeAndInEachThreadsOrder) {
  Destination destination;
  BackgroundLineWriter writer(destination.make());
  std::vector<std::thread> posters;
  for (int poster = 0; poster < 4; ++poster) {
    posters.emplace_back([&writer, poster] {
      for (const auto& line : numbered(std::to_string(poster) + ":", 200)) writer.post(line);
    });
  }
  for (auto& poster : posters) poster.join();
  writer.flush();
  std::map<std::string, std::vector<std::string>> byPoster;
  // Lines are grouped by their two-character prefix, "0:" through "3:". Posters may interleave,
  // but within each group the order must match the order of posting.
  for (const auto& line : destination.lines()) byPoster[line.substr(0, 2)].push_back(line);
  ASSERT_EQ(byPoster.size(), 4u);
  for (const auto& [prefix, lines] : byPoster) EXPECT_EQ(lines, numbered(prefix, 200)) << prefix;
}

TEST(BackgroundLineWriter, ClosingWritesWhatIsQueuedAndLaterLinesAreWrittenAtOnce) {
  Destination destination;
  auto writer = std::make_unique<BackgroundLineWriter>(destination.make());
  destination.hold();
  writer->post("queued 1");
  writer->post("queued 2");
  // close runs on another thread because it waits for the held destination to take the two queued
  // lines. Called here, it would block before release() could be reached.
  std::thread closer([&writer] { writer->close(); });
  destination.release();
  closer.join();
  // After close, a post is written at once on the caller's thread, as the last recorded thread id
  // confirms.
  writer->post("after the close");
  EXPECT_EQ(destination.lines(),
            (std::vector<std::string>{"queued 1", "queued 2", "after the close"}));
  EXPECT_EQ(destination.threads().back(), std::this_thread::get_id());

  // Destroying the writer also writes what is queued.
  Destination second;
  writer = std::make_unique<BackgroundLineWriter>(second.make());
  writer->post("last words");
  // Destroying the writer must write "last words" before the destructor returns.
  writer.reset();
  EXPECT_EQ(second.lines(), std::vector<std::string>{"last words"});
}

TEST(BackgroundLineWriter, AnUnusedWriterClosesAtOnceAndLaterLinesAreWrittenOnTheCallersThread) {
  Destination destination;
  BackgroundLineWriter writer(destination.make());
  // With nothing queued, flush and close both return at once.
  writer.flush();
  writer.close();
  writer.post("written on the caller's thread");
  EXPECT_EQ(destination.threads(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
}  // namespace clikora
