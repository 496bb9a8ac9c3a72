/*
 * Tests SaveFailureNotice, which listens to the save outcomes of a defaults store and publishes on
 * the main queue the failure the window should tell. The first two tests use the in-memory store
 * with a virtual scheduler: failSaves decides how the next saves end, and runUntilIdle delivers
 * the notice's main-queue work. The last test uses a real file store with its own save thread,
 * plus a thread-backed main queue, so outcomes cross threads as they would in the app.
 */
#include "app/save_failure_notice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_serial_queue.hpp"
#include "platform/linux/file_user_defaults.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "platform/temp_directory.hpp"
#include "support/thread_main_queue.hpp"

namespace clikora::platform {
// Lets gtest print a SaveFailure in failure messages as its path and reason.
void PrintTo(const SaveFailure& failure, std::ostream* out) {
  *out << failure.path << ": " << failure.reason;
}
}  // namespace clikora::platform

namespace clikora::testing {
namespace {

using platform::SaveFailure;

constexpr const char* kPath = "/home/user/.config/com.orvane.Presswick/defaults.json";

// A step of a case: what happens, and what the notice must hold right after it.
struct Step {
  enum Kind { saveFails, saveSucceeds, userReads } kind;
  const char* reason = nullptr;  // of a failed save
  // The failure's reason the window is to tell afterwards; none: nothing.
  const char* told = nullptr;
};

// The first failure is kept and later failures do not replace it. After the user reads it, further
// failures stay untold until a save succeeds. A success clears a failure that has not yet been
// read.
TEST(SaveFailureNoticeTest, AFailureIsToldOnceUntilASaveSucceeds) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"repeats are not told, even after reading",
       {{Step::saveFails, "disk full", "disk full"},
        {Step::saveFails, "read-only", "disk full"},
        {Step::userReads, nullptr, nullptr},
        {Step::saveFails, "disk full", nullptr},
        {Step::saveSucceeds},
        {Step::saveFails, "read-only", "read-only"}}},
      {"a success takes back a failure not yet read",
       {{Step::saveFails, "disk full", "disk full"},
        {Step::saveSucceeds},
        {Step::saveFails, "disk full", "disk full"}}},
      {"successes tell nothing", {{Step::saveSucceeds}, {Step::userReads}, {Step::saveSucceeds}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::VirtualScheduler scheduler;
    auto defaults = std::make_shared<sim::MemoryUserDefaults>();
    auto notice = SaveFailureNotice::make(defaults, scheduler.mainQueue());
    for (std::size_t index = 0; index < c.steps.size(); ++index) {
      SCOPED_TRACE("step " + std::to_string(index));
      const Step& step = c.steps[index];
      if (step.kind == Step::userReads) {
        notice->acknowledge();
      } else {
        // A snapshot of the published failure, used to show that it has not changed before the
        // main queue runs.
        const auto before = *notice->failure;
        defaults->failSaves(step.kind == Step::saveFails
                                ? std::optional<SaveFailure>(SaveFailure{kPath, step.reason})
                                : std::nullopt);
        // Any write makes the store save, and that save ends as failSaves set it.
        defaults->setBool("k", true);
        // The store tells on its own thread; the notice changes on the main queue.
        EXPECT_EQ(*notice->failure, before) << "before the main queue ran";
        scheduler.runUntilIdle();
      }
      const auto expected = step.told == nullptr
                                ? std::optional<SaveFailure>()
                                : std::optional<SaveFailure>(SaveFailure{kPath, step.told});
      EXPECT_EQ(*notice->failure, expected);
    }
  }
}

// Under the address sanitizer: nothing reaches a notice that is gone.
TEST(SaveFailureNoticeTest, OutcomesAfterTheNoticeIsGoneAreDropped) {
  sim::VirtualScheduler scheduler;
  auto defaults = std::make_shared<sim::MemoryUserDefaults>();
  auto notice = SaveFailureNotice::make(defaults, scheduler.mainQueue());
  defaults->failSaves(SaveFailure{kPath, "disk full"});
  defaults->setBool("k", true);  // told while the notice lives, heard after it is gone
  notice.reset();
  defaults->setBool("k", false);  // not told at all
  scheduler.runUntilIdle();
  // The write still reached the store; only its delivery to the gone notice is dropped.
  EXPECT_FALSE(defaults->boolValue("k"));
}

// The settings file's own save thread tells the main queue; under the thread
// sanitizer, with the notice going while saves still run.
TEST(SaveFailureNoticeTest, HearsTheSavesOfTheSettingsFileOnItsOwnThread) {
  TemporaryDirectory folder;
  const std::filesystem::path directory = folder.path() / "config";
  // The store saves on its own serial thread, and its error lines are ignored because these
  // failures are provoked on purpose.
  auto defaults = std::make_shared<platform::FileUserDefaults>(platform::FileUserDefaults::Options{
      .directory = directory,
      .errorSink = [](std::string_view) {},
      .saveHook = {},
      .clock = nullptr,
      .saveQueue = std::make_shared<ThreadSerialQueue>("test.defaults.save")});
  auto mainQueue = std::make_shared<ThreadMainQueue>();
  std::shared_ptr<SaveFailureNotice> notice;
  mainQueue->sync([&] { notice = SaveFailureNotice::make(defaults, mainQueue); });
  // Lets pending saves finish, runs what they posted to the main queue, then reads the notice on
  // that queue.
  const auto told = [&] {
    defaults->flush();
    mainQueue->drain();
    std::optional<SaveFailure> failure;
    mainQueue->sync([&] { failure = *notice->failure; });
    return failure;
  };

  // A plain file where the config folder should be makes the save fail; the failure names the
  // settings file inside that path.
  writeFile(directory, "a file where the folder should be");
  defaults->setBool("k", true);
  const auto failure = told();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, (directory / "defaults.json").string());

  // With the file gone, the next save can succeed, which clears the failure that was never read.
  std::filesystem::remove(directory);
  defaults->setBool("k", false);
  EXPECT_EQ(told(), std::nullopt);

  // Failing saves now race with the notice being released on the main queue; the test only needs
  // to finish without a crash or a sanitizer report.
  writeFile(directory, "a file where the folder should be");
  std::thread writer([&] {
    for (int count = 0; count < 50; ++count) defaults->setInteger("count", count);
  });
  mainQueue->sync([&] { notice.reset(); });
  writer.join();
  defaults->flush();
  mainQueue->drain();
}

}  // namespace
}  // namespace clikora::testing
