// Runs the real program, offscreen and on the simulated platform, as a user would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace clikora::testing {
namespace {

// Upper bounds for waiting on the child's start message and on its exit.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kExitLimit = std::chrono::seconds(30);

class ExecutableTest : public ::testing::Test {
 protected:
  // The folder name combines the process id and the test name, so separate tests and concurrent
  // runs get separate settings folders.
  void SetUp() override {
    folders_.emplace(std::filesystem::temp_directory_path() /
                     ("clikora-run-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  // Resetting the optional destroys the folder set after each test.
  void TearDown() override { folders_.reset(); }

  std::vector<std::string> environment() const { return folders_->environment(); }
  const std::filesystem::path& root() const { return folders_->root(); }

  std::optional<ProgramFolders> folders_;
};

// A second launch must exit with status 0 and print "already running" while the first stays alive.
// SIGTERM must then end the first normally with status 0, leaving its config folder empty.
TEST_F(ExecutableTest, SimulatedRunStaysUpAndQuitsCleanlyWhenAsked) {
  ChildProcess program({CLIKORA_EXECUTABLE, "--simulate"}, environment());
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
  ChildProcess second({CLIKORA_EXECUTABLE, "--simulate"}, environment());
  ASSERT_TRUE(second.started());
  const auto secondStatus = second.waitForExit(kExitLimit);
  ASSERT_TRUE(secondStatus);
  // WEXITSTATUS only has meaning when WIFEXITED is true, hence the combined check.
  EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0) << second.output();
  EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
  EXPECT_TRUE(program.isAlive());

  program.signal(SIGTERM);
  const auto status = program.waitForExit(kExitLimit);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status)) << program.output();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.output();
  // The simulated run writes no settings file.
  EXPECT_TRUE(std::filesystem::is_empty(root() / "config"));
}

// Status 2 marks a refused command line, distinct from the status 1 used when no display is
// available.
TEST_F(ExecutableTest, UnknownArgumentsAreRefused) {
  ChildProcess program({CLIKORA_EXECUTABLE, "--bogus"}, environment());
  ASSERT_TRUE(program.started());
  const auto status = program.waitForExit(kExitLimit);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
  EXPECT_NE(program.output().find("unknown argument --bogus"), std::string::npos);
}

TEST_F(ExecutableTest, WithoutADisplayItExplainsInsteadOfCrashing) {
  auto env = environment();
  // Relies on environment() putting that variable first.
  env.erase(env.begin());  // no QT_QPA_PLATFORM
  // The third argument names the display-related variables QT_QPA_PLATFORM, DISPLAY and
  // WAYLAND_DISPLAY; without a display the program must exit with status 1 and say "no display".
  ChildProcess program({CLIKORA_EXECUTABLE}, env,
                       {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_TRUE(program.started());
  const auto status = program.waitForExit(kExitLimit);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_NE(program.output().find("no display"), std::string::npos) << program.output();
}

}  // namespace
}  // namespace clikora::testing
