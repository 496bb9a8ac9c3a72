// Runs the real program, offscreen and on the simulated platform, as a user would.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace clikora::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kExitLimit = std::chrono::seconds(30);

// A child process with its standard output (and error) read through a pipe.
class Program {
 public:
  // `environment` entries ("NAME=value") replace the parent's; `removed` names are left out.
  Program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::vector<std::string>& removed = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<std::string> skipped = removed;
    for (const auto& entry : environment) skipped.push_back(entry.substr(0, entry.find('=')));
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const std::string name = text.substr(0, text.find('='));
      if (std::find(skipped.begin(), skipped.end(), name) == skipped.end()) env.push_back(text);
    }
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  [[nodiscard]] bool started() const { return pid_ > 0; }

  // Reads output until it holds `text` or the limit passes.
  bool waitForOutput(const std::string& text, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (text_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd descriptor{output_, POLLIN, 0};
      if (::poll(&descriptor, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(output_, buffer, sizeof(buffer));
      if (count <= 0) return text_.find(text) != std::string::npos;
      text_.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
  }

  // Collects the exit status when the program has ended.
  void reap() {
    if (status_) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  }
  [[nodiscard]] bool isAlive() {
    reap();
    return !status_;
  }

  // The wait status once the program has ended within the limit.
  std::optional<int> waitForExit(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_ && Clock::now() < deadline) {
      waitForOutput("\x01never\x01", std::chrono::milliseconds(20));
      reap();
    }
    return status_;
  }

  void signal(int number) const { ::kill(pid_, number); }
  [[nodiscard]] const std::string& output() const { return text_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string text_;
  std::optional<int> status_;
};

class ExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("clikora-run-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    for (const char* folder : {"runtime", "config", "home"})
      std::filesystem::create_directories(root_ / folder);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::vector<std::string> environment() const {
    return {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(), "HOME=" + (root_ / "home").string()};
  }

  std::filesystem::path root_;
};

TEST_F(ExecutableTest, SimulatedRunStaysUpAndQuitsCleanlyWhenAsked) {
  Program program({CLIKORA_EXECUTABLE, "--simulate"}, environment());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitForOutput("Clikora is running on the simulated platform", kStartLimit))
      << program.output();
  EXPECT_TRUE(program.isAlive());
  // The simulated system comes with one mouse of each kind.
  for (const char* mouse :
       {"Simulated mouse: G502 HERO", "Simulated mouse: USB Receiver",
        "Simulated mouse: Razer DeathAdder V2", "Simulated mouse: SteelSeries Rival 310"})
    EXPECT_NE(program.output().find(mouse), std::string::npos) << program.output();

  // A second launch hands over to the running one and ends at once.
  Program second({CLIKORA_EXECUTABLE, "--simulate"}, environment());
  ASSERT_TRUE(second.started());
  const auto secondStatus = second.waitForExit(kExitLimit);
  ASSERT_TRUE(secondStatus);
  EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0) << second.output();
  EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
  EXPECT_TRUE(program.isAlive());

  program.signal(SIGTERM);
  const auto status = program.waitForExit(kExitLimit);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status)) << program.output();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.output();
  // The simulated run writes no settings file.
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "config"));
}

TEST_F(ExecutableTest, UnknownArgumentsAreRefused) {
  Program program({CLIKORA_EXECUTABLE, "--bogus"}, environment());
  ASSERT_TRUE(program.started());
  const auto status = program.waitForExit(kExitLimit);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
  EXPECT_NE(program.output().find("unknown argument --bogus"), std::string::npos);
}

TEST_F(ExecutableTest, WithoutADisplayItExplainsInsteadOfCrashing) {
  auto env = environment();
  env.erase(env.begin());  // no QT_QPA_PLATFORM
  Program program({CLIKORA_EXECUTABLE}, env, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_TRUE(program.started());
  const auto status = program.waitForExit(kExitLimit);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_NE(program.output().find("no display"), std::string::npos) << program.output();
}

}  // namespace
}  // namespace clikora::testing
