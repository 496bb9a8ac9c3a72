/*
 * Runs a built program as a child for end-to-end tests, with its standard output and error sent
 * into one pipe that the test reads while it waits for text or for the exit. ProgramFolders sets
 * up and later deletes a private runtime, config and home tree, and it gives the environment
 * entries that point there. ChildProcess spawns in its constructor. The wait methods and isAlive
 * share the pipe and reap state, so the wait status is collected at most once, and a child still
 * running at destruction is killed and waited for.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

extern char** environ;

namespace clikora::testing {

ProgramFolders::ProgramFolders(std::filesystem::path root) : root_(std::move(root)) {
  // Leftovers of an earlier run are removed first, so every run starts from empty folders.
  std::filesystem::remove_all(root_);
  for (const char* folder : {"runtime", "config", "home"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  // The runtime folder must be the user's alone, as the session's own is.
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
}

ProgramFolders::~ProgramFolders() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> ProgramFolders::environment() const {
  return {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
          "XDG_CONFIG_HOME=" + (root_ / "config").string(), "HOME=" + (root_ / "home").string()};
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           const std::vector<std::string>& removed) {
  int fds[2];
  // With no arguments or no pipe, pid_ and output_ stay -1 and started() is false. Both pipe ends
  // close on exec, but the dup2 copies made for the child do not, so only its standard output and
  // error stay open there.
  if (arguments.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries = environment;
  std::vector<std::string> skipped = removed;
  // Names given in `environment` are also dropped from the inherited environment. For example,
  // HOME=/x replaces the parent's HOME instead of adding a second entry.
  for (const auto& entry : environment) skipped.push_back(entry.substr(0, entry.find('=')));
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (std::find(skipped.begin(), skipped.end(), name) == skipped.end()) entries.push_back(text);
  }
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // On failure pid_ is set back to -1, yet the read end still becomes output_. With the write end
  // closed below, its first read gives end of file.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Called directly: glibc's own declaration of it lacks C linkage for C++.
  if (pid_ > 0) pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  ::close(fds[1]);
  // The parent's write end is closed just before this, so once the child exits the pipe has no
  // writer and reads report end of file.
  output_ = fds[0];
}

ChildProcess::~ChildProcess() {
  // A child not yet reaped is killed and then waited for, so it leaves no zombie.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pidFd_ >= 0) ::close(pidFd_);
  if (output_ >= 0) ::close(output_);
}

void ChildProcess::readOutput() {
  char buffer[4096];
  const ssize_t count = ::read(output_, buffer, sizeof(buffer));
  if (count > 0) {
    text_.append(buffer, static_cast<std::size_t>(count));
  } else if (count == 0 || errno != EINTR) {
    outputEnded_ = true;
  }
}

bool ChildProcess::waitForOutput(const std::string& text, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (text_.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || output_ < 0 || outputEnded_) return false;
    pollfd descriptor{output_, POLLIN, 0};
    // A poll timeout or interruption just goes round the loop again, where the deadline is
    // checked.
    if (::poll(&descriptor, 1, static_cast<int>(left)) > 0) readOutput();
  }
  return true;
}

void ChildProcess::reap() {
  // The status is taken once. After a successful waitpid the pid may belong to another process, so
  // it is never waited for again.
  if (status_ || pid_ <= 0) return;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
}

bool ChildProcess::isAlive() {
  reap();
  return pid_ > 0 && !status_;
}

std::optional<int> ChildProcess::waitForExit(Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  reap();
  while (pid_ > 0 && !status_) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // Output is read meanwhile, so that a program writing much cannot stall on a full
    // pipe. Without a pidfd the end is looked for every few milliseconds.
    if (pidFd_ < 0) left = std::min<decltype(left)>(left, 20);
    // Poll ignores a negative descriptor, so without a pidfd only the pipe is watched, and once
    // the output has ended only the pidfd.
    pollfd descriptors[2] = {{pidFd_, POLLIN, 0}, {outputEnded_ ? -1 : output_, POLLIN, 0}};
    if (::poll(descriptors, 2, static_cast<int>(left)) > 0 && descriptors[1].revents != 0) {
      readOutput();
    }
    reap();
  }
  return status_;
}

void ChildProcess::signal(int number) const {
  // Only an unreaped child is signalled, so a pid the system has reused is never hit.
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

}  // namespace clikora::testing
