#pragma once

// Starting a built program as a user would, for the end-to-end tests and the
// benchmarks that run the real executable.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace clikora::testing {

// Runtime, config and home folders of the program's own below `root` (made afresh,
// removed at the end), and the environment that points it at them, offscreen.
class ProgramFolders {
 public:
  explicit ProgramFolders(std::filesystem::path root);
  ~ProgramFolders();
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  // "NAME=value" entries for ChildProcess.
  [[nodiscard]] std::vector<std::string> environment() const;

 private:
  std::filesystem::path root_;
};

// A child process with its standard output and error read through one pipe; killed
// when it is still running at the end.
class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // `environment` entries ("NAME=value") replace the parent's; `removed` names are left out.
  ChildProcess(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment,
               const std::vector<std::string>& removed = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] bool started() const { return pid_ > 0; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& output() const { return text_; }

  // Reads output until it holds `text`; false when the limit passes or the output ends first.
  bool waitForOutput(const std::string& text, Clock::duration limit);
  [[nodiscard]] bool isAlive();
  // The wait status once the program has ended within the limit.
  std::optional<int> waitForExit(Clock::duration limit);
  void signal(int number) const;

 private:
  void reap();
  // One read of what is waiting on the pipe.
  void readOutput();

  pid_t pid_ = -1;
  int pidFd_ = -1;  // readable once the program has ended
  int output_ = -1;
  bool outputEnded_ = false;
  std::string text_;
  std::optional<int> status_;
};

}  // namespace clikora::testing
