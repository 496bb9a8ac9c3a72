// The real event system on a real kernel: mice emulated through uhid, the program's
// interceptor on top, and what comes out read from the virtual pointer's node.
#include "platform/linux/evdev_event_system.hpp"

#include <gmock/gmock.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/thread_serial_queue.hpp"
#include "input/mouse_interceptor.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/linux/frame_clock_display_link.hpp"
#include "platform/linux/linux_accessibility.hpp"
#include "platform/linux/unknown_frontmost_application.hpp"
#include "support/log_capture.hpp"
#include "support/thread_main_queue.hpp"
#include "vm/support/vm_devices.hpp"

namespace clikora::vm {
namespace {

using platform::EvdevEventSystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr std::uint8_t kLeft = 1;

// Builds an expected event for the matchers, with the fourth member value-initialized so that only
// type, code and value are given.
InputEvent ev(int type, int code, int value) {
  return {type, code, value, {}};
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reporter that drops every exception, so the interceptor has a reporter to hold without anything
// being sent anywhere.
struct NoReports final : ExceptionReporter {
  void captureException(std::string_view, std::string_view, const Properties&) override {}
};

// The interceptor's clock in the debounce cases: it moves only when the test
// moves it, so that an emulation stall cannot stretch a short gap past the
// debounce time (or a long one is not needed in real time).
class SteppedClock final : public Clock {
 public:
  // Atomic because advance() runs on the test thread while the interceptor may read the uptime
  // from its own threads; only this value is stepped.
  [[nodiscard]] Uptime uptime() const override { return Uptime{nanoseconds_.load()}; }
  // Wall-clock dates still come from the system clock; only uptime is under the test's control.
  [[nodiscard]] Date now() const override { return SystemClock::shared().now(); }
  void advance(std::chrono::milliseconds by) {
    // Converts the step to Uptime ticks and adds it, so advance(40ms) moves uptime by exactly 40
    // ms however long the emulator really took.
    nanoseconds_ += std::chrono::duration_cast<Uptime>(by).count();
  }

 private:
  // Starts at 1000 s of uptime rather than at zero.
  std::atomic<Uptime::rep> nanoseconds_{std::chrono::duration_cast<Uptime>(1000s).count()};
};

// The event system with the interceptor and a smooth-scroll engine over it, and a
// reader of the virtual pointer.
struct Program {
  // Members are initialized in declaration order, so everything the engine and interceptor service
  // bundles refer to (events, displayLinks, makeQueue, frontmost, reports, mainQueue) is declared
  // above them and already exists.
  explicit Program(std::function<void(const DisplayLinkSmoothScrollEngine::Post&)> observer = {},
                   const Clock& interceptorClock = SystemClock::shared())
      : events(mainQueue, options()),
        engine(SmoothScrollEngineServices{events, SystemClock::shared(), displayLinks, makeQueue},
               std::move(observer)),
        interceptor(MouseInterceptorServices{events, frontmost, interceptorClock, mainQueue,
                                             makeQueue, engine, reports}) {
    // Waits up to 2 s for the virtual pointer's node; if it never appears, output stays null, and
    // any test that dereferences it without checking would crash.
    auto node = waitForEventNode(platform::UinputPointer::kPointerName, 2000ms);
    if (node) output = std::make_unique<EventReader>(*node);
  }
  ~Program() {
    // Stops on the main queue and waits for it: the interceptor first, since it sits on the event
    // system's taps, then the event system, which releases its grabs.
    mainQueue.sync([this] {
      interceptor.stop();
      events.stop();
    });
  }
  // Emulation is slow and uneven: a callback gets far longer than on real hardware
  // before the taps are turned off.
  static EvdevEventSystem::Options options() {
    EvdevEventSystem::Options options;
    // Bounds how long a tap callback may take before the taps are turned off.
    options.callbackBound = 3000ms;
    return options;
  }
  // Starts the interceptor and waits until the reader has grabbed `mice` mice.
  bool start(const MouseInterceptorConfiguration& configuration, std::size_t mice = 1) {
    bool started = false;
    // The interceptor is started on the main queue and waited for, so `started` is set before it
    // is read.
    mainQueue.sync([&] { started = interceptor.start(configuration); });
    // Polls every 2 ms, up to 1000 times (about 2 s), for the grab count; with `mice` of 0 the
    // loop ends at once and only the start result counts.
    for (int tries = 0; tries < 1000 && events.grabbedMice() < mice; ++tries) sleepMs(2);
    return started && events.grabbedMice() >= mice;
  }

  testing::ThreadMainQueue mainQueue;
  EvdevEventSystem events;
  platform::FrameClockDisplayLinkFactory displayLinks;
  // Each requester gets its own serial queue on a new thread, named by the label it passes.
  std::function<std::shared_ptr<SerialQueue>(std::string)> makeQueue = [](std::string label) {
    return std::make_shared<ThreadSerialQueue>(std::move(label));
  };
  DisplayLinkSmoothScrollEngine engine;
  platform::UnknownFrontmostApplication frontmost;
  NoReports reports;
  MouseInterceptor interceptor;
  std::unique_ptr<EventReader> output;
};

// Keeps only EV_KEY events, dropping motion, wheel and SYN events, so button checks ignore
// everything else in a frame.
std::vector<InputEvent> buttonsOnly(const std::vector<InputEvent>& events) {
  std::vector<InputEvent> result;
  for (const auto& event : events) {
    if (event.type == EV_KEY) result.push_back(event);
  }
  return result;
}

MouseInterceptorConfiguration debounceLeft() {
  // The configuration every debounce test uses: with it, a second left click 40 ms after the first
  // is held back and one 150 ms after comes out.
  return {.buttons = {TargetButton{platform::event_type::leftMouseDown, 0, 100}}};
}

// The button events among the next frames, until `count` came or a frame did not
// come within `timeout`.
std::vector<InputEvent> nextButtons(EventReader& reader, std::size_t count, Millis timeout) {
  // Stops early when a frame times out, so it can return fewer than `count`; a frame with several
  // button events can make it return more.
  std::vector<InputEvent> buttons;
  while (buttons.size() < count) {
    const auto frame = reader.frame(timeout);
    if (frame.empty()) break;
    for (const auto& event : buttonsOnly(frame)) buttons.push_back(event);
  }
  return buttons;
}

TEST(EvdevEventSystem, DebouncesClicksOfARealMouse) {
  struct Case {
    std::chrono::milliseconds gap;
    bool comesOut;
  };
  // Each gap is the time between the end of the first click and the second press: 40 ms must be
  // swallowed, 150 ms must pass.
  for (const Case value : {Case{40ms, false}, Case{150ms, true}}) {
    UhidMouse mouse("vm debounce mouse");
    ASSERT_TRUE(mouse.valid()) << mouse.error();
    // A fresh clock and program per case, so nothing the interceptor remembers from the first case
    // reaches the second.
    SteppedClock clock;
    Program program({}, clock);
    ASSERT_TRUE(program.output && program.output->valid());
    ASSERT_TRUE(program.start(debounceLeft()));

    // The first click always comes out, since no click precedes it.
    mouse.report(kLeft);
    mouse.report(0);
    // The first click is awaited before the clock moves, so the whole step falls between the two
    // clicks.
    EXPECT_THAT(nextButtons(*program.output, 2, 3000ms),
                ElementsAre(ev(EV_KEY, BTN_LEFT, 1), ev(EV_KEY, BTN_LEFT, 0)));
    // Only the stepped clock decides the gap; the real time spent in the emulator does not count.
    clock.advance(value.gap);
    mouse.report(kLeft);
    mouse.report(0);
    // Collects whatever comes out in 1.5 s; for the swallowed case this must be nothing.
    const auto out = buttonsOnly(program.output->drain(1500ms));
    if (value.comesOut) {
      EXPECT_THAT(out, ElementsAre(ev(EV_KEY, BTN_LEFT, 1), ev(EV_KEY, BTN_LEFT, 0)))
          << value.gap.count();
    } else {
      EXPECT_THAT(out, ::testing::IsEmpty()) << value.gap.count();
    }
  }
}

TEST(EvdevEventSystem, AHeldPressComesOutBeforeItsDrag) {
  UhidMouse mouse("vm drag mouse");
  ASSERT_TRUE(mouse.valid()) << mouse.error();
  Program program;
  ASSERT_TRUE(program.start(debounceLeft()));
  mouse.report(kLeft);
  mouse.report(0);
  // 20 ms of real time on the system clock, short enough that the second press is held back.
  sleepMs(20);
  mouse.report(kLeft);     // held back: too soon
  mouse.report(kLeft, 5);  // the drag lets it out first
  mouse.report(0);
  // Expected order: the first click, then the held press let out ahead of the 5-unit motion, then
  // the release.
  const auto out = program.output->drain(1500ms);
  EXPECT_THAT(out,
              ElementsAre(ev(EV_KEY, BTN_LEFT, 1), ev(EV_KEY, BTN_LEFT, 0), ev(EV_KEY, BTN_LEFT, 1),
                          ev(EV_REL, REL_X, 5), ev(EV_KEY, BTN_LEFT, 0)));
}

// Sums of the high-resolution wheel values and of the whole-notch wheel values, per axis.
struct WheelTotals {
  int vertical = 0;
  int horizontal = 0;
  int verticalNotches = 0;
  int horizontalNotches = 0;
};

WheelTotals wheelTotals(const std::vector<InputEvent>& events) {
  WheelTotals totals;
  for (const auto& event : events) {
    if (event.type != EV_REL) continue;
    // High-resolution wheel values count 120 per notch by the kernel's convention, so the notch
    // totals can be checked against them.
    if (event.code == REL_WHEEL_HI_RES) totals.vertical += event.value;
    if (event.code == REL_HWHEEL_HI_RES) totals.horizontal += event.value;
    if (event.code == REL_WHEEL) totals.verticalNotches += event.value;
    if (event.code == REL_HWHEEL) totals.horizontalNotches += event.value;
  }
  return totals;
}

// One notch in: smooth hi-res steps out that add up to what the engine made of the
// notch; with Shift held on a keyboard, the steps go to the horizontal wheel.
TEST(EvdevEventSystem, ANotchBecomesSmoothHiResSteps) {
  struct Case {
    bool shift;
  };
  for (const Case value : {Case{false}, Case{true}}) {
    // A virtual keyboard whose Shift key the event system's modifier state is expected to see.
    VirtualDevice keyboard("vm keyboard", {{EV_KEY, KEY_LEFTSHIFT}, {EV_KEY, KEY_A}});
    ASSERT_TRUE(keyboard.valid()) << keyboard.error();
    UhidMouse mouse("vm wheel mouse");
    ASSERT_TRUE(mouse.valid()) << mouse.error();
    // Guards the point sums, which the observer adds to on the engine's threads while the test
    // reads them after the drain.
    std::mutex mutex;
    double pointsY = 0;
    double pointsX = 0;
    // Adds up the deltas of each post the engine makes, in points, per axis.
    Program program([&](const DisplayLinkSmoothScrollEngine::Post& post) {
      std::lock_guard lock(mutex);
      pointsY += post.delta.y;
      pointsX += post.delta.x;
    });
    // Without modifier tracking the Shift case could not be told apart, so the test stops here.
    ASSERT_TRUE(program.events.support().modifierState);
    MouseInterceptorConfiguration configuration;
    configuration.shiftHorizontalScrollEnabled = true;
    configuration.smoothScrollEnabled = true;
    ASSERT_TRUE(program.start(configuration));
    if (value.shift) {
      keyboard.emit(EV_KEY, KEY_LEFTSHIFT, 1);
      keyboard.emit(EV_SYN, SYN_REPORT, 0);
      // Gives the Shift press time to reach the modifier state before the wheel notch arrives.
      sleepMs(50);
    }
    // One wheel notch from the mouse, with no buttons and no motion.
    mouse.report(0, 0, 0, 1);
    // Drained while Shift is still down, so every step of the scroll is made with the modifier
    // held; Shift is released only afterwards.
    const auto out = program.output->drain(1500ms);
    if (value.shift) {
      keyboard.emit(EV_KEY, KEY_LEFTSHIFT, 0);
      keyboard.emit(EV_SYN, SYN_REPORT, 0);
    }
    const WheelTotals totals = wheelTotals(out);
    std::lock_guard lock(mutex);
    // Prints the measured figures for the run's log.
    std::printf("figure: one notch%s -> %zu events, hi-res %d/%d, engine points %.2f/%.2f\n",
                value.shift ? " with Shift" : "", out.size(), totals.vertical, totals.horizontal,
                pointsY, pointsX);
    if (value.shift) {
      EXPECT_EQ(totals.vertical, 0);
      EXPECT_NE(totals.horizontal, 0);
      // Twelve high-resolution units per engine point, with the sign flipped on the horizontal
      // axis: pointsX of -10 expects a total of 120, within 1.
      EXPECT_NEAR(totals.horizontal, -pointsX * 12, 1.0);
    } else {
      EXPECT_EQ(totals.horizontal, 0);
      EXPECT_GT(totals.vertical, 0);
      // Same scale, sign kept: pointsY of 10 expects a vertical total of 120, within 1.
      EXPECT_NEAR(totals.vertical, pointsY * 12, 1.0);
      // Whole-notch events must follow the high-resolution total by integer division: 240 gives 2
      // notches, 100 gives 0.
      EXPECT_EQ(totals.verticalNotches, totals.vertical / 120);
    }
    EXPECT_GT(out.size(), 2u) << "smooth: more than one step";
  }
}

TEST(EvdevEventSystem, TakesAMousePluggedInLaterAndReleasesWhatAnUnpluggedOneHeld) {
  Program program;
  // With `mice` of 0, start does not wait for a grab, since no mouse exists yet; its result is not
  // checked.
  program.start(debounceLeft(), 0);
  UhidMouse later("vm later mouse");
  ASSERT_TRUE(later.valid()) << later.error();
  // Polls up to 2500 times every 2 ms (about 5 s) for the hotplugged mouse to be grabbed.
  for (int tries = 0; tries < 2500 && program.events.grabbedMice() == 0; ++tries) sleepMs(2);
  ASSERT_EQ(program.events.grabbedMice(), 1u);
  later.report(kLeft);
  EXPECT_THAT(buttonsOnly(program.output->drain(1500ms)), ElementsAre(ev(EV_KEY, BTN_LEFT, 1)));
  // Unplugged with the left button still pressed; the release that follows must come from the
  // event system, since the mouse can no longer send one.
  later.destroy();  // unplugged with the button down
  EXPECT_THAT(buttonsOnly(program.output->drain(1500ms)), ElementsAre(ev(EV_KEY, BTN_LEFT, 0)));
}

TEST(EvdevEventSystem, AfterStopTheMouseReachesAPlainReaderAgain) {
  UhidMouse mouse("vm stop mouse");
  ASSERT_TRUE(mouse.valid()) << mouse.error();
  // Opened before the program, so it sees whatever the grab lets through.
  EventReader plain(mouse.eventNode());
  {
    Program program;
    ASSERT_TRUE(program.start(debounceLeft()));
    mouse.report(0, 3);
    // While the program holds its grab, the plain reader gets nothing and the motion goes to the
    // virtual pointer only.
    EXPECT_TRUE(plain.drain(100ms).empty()) << "grabbed: a plain reader sees nothing";
    EXPECT_FALSE(program.output->drain(100ms).empty());
  }
  mouse.report(0, 4);
  // After the stop, the next motion reaches the plain reader unchanged.
  EXPECT_THAT(plain.drain(100ms), ElementsAre(ev(EV_REL, REL_X, 4)));
}

TEST(EvdevEventSystem, AMouseGrabbedByAnotherProgramIsSkipped) {
  UhidMouse mouse("vm busy mouse");
  ASSERT_TRUE(mouse.valid()) << mouse.error();
  EventReader other(mouse.eventNode());
  // The other reader takes the grab first, so the event system finds the mouse already held.
  ASSERT_EQ(other.grab(), 0);
  testing::LogCapture lines;
  Program program;
  // `mice` of 0, since this mouse is expected never to be grabbed.
  program.start(debounceLeft(), 0);
  auto skipped = [&] {
    for (const auto& line : lines.lines()) {
      if (line.find("Skipping") != std::string::npos) return true;
    }
    return false;
  };
  // Polls the captured log up to 2500 times every 2 ms (about 5 s) for the skip line.
  for (int tries = 0; tries < 2500 && !skipped(); ++tries) sleepMs(2);
  EXPECT_THAT(lines.lines(), Contains(HasSubstr("Skipping the mouse vm busy mouse")));
  mouse.report(kLeft);
  mouse.report(0);
  // Nothing reaches the virtual pointer; the press and the release both go to the reader holding
  // the grab.
  EXPECT_TRUE(program.output->drain(100ms).empty());
  EXPECT_EQ(buttonsOnly(other.drain(100ms)).size(), 2u);
}

// A grab waits until the mouse's buttons are up, so a press never loses its release.
TEST(EvdevEventSystem, AGrabWaitsForTheButtonsToBeReleased) {
  UhidMouse mouse("vm held mouse");
  ASSERT_TRUE(mouse.valid()) << mouse.error();
  EventReader plain(mouse.eventNode());
  // Each awaited frame may be slow under a busy emulator, so it is waited for up
  // to seconds; it returns as soon as it comes. Only "nothing came" waits 100 ms.
  mouse.report(kLeft);
  // The press has reached the plain reader, so the button is down when the program starts.
  ASSERT_FALSE(plain.frame(3000ms).empty());
  Program program;
  // start polls for about 2 s and returns false, because no grab happens while the button is held.
  EXPECT_FALSE(program.start(debounceLeft(), 1)) << "no grab while the button is down";
  mouse.report(kLeft, 2);
  // Motion while the button is down still reaches the plain reader.
  EXPECT_THAT(plain.frame(3000ms), ElementsAre(ev(EV_REL, REL_X, 2))) << "not grabbed yet";
  mouse.report(0);
  EXPECT_THAT(buttonsOnly(plain.frame(3000ms)), ElementsAre(ev(EV_KEY, BTN_LEFT, 0)));
  // After the release, polls up to 1000 times every 2 ms for the grab that was put off.
  for (int tries = 0; tries < 1000 && program.events.grabbedMice() == 0; ++tries) sleepMs(2);
  mouse.report(0, 7);
  EXPECT_THAT(program.output->frame(3000ms), ElementsAre(ev(EV_REL, REL_X, 7)));
  EXPECT_TRUE(plain.drain(100ms).empty()) << "grabbed once the button was up";
}

// A separate process, so that it can be killed or run without privileges.
pid_t spawn(const char* mode) {
  // The child re-executes this same binary with the mode in CLIKORA_VM_CHILD, which main reads
  // before running any test; 127 if the exec itself fails.
  const pid_t child = fork();
  if (child == 0) {
    setenv("CLIKORA_VM_CHILD", mode, 1);
    execl("/proc/self/exe", "child", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Returns the child's exit code, or 128 plus the signal number when a signal ended it: a SIGKILL
// gives 137.
int waitFor(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EvdevEventSystem, AKilledProgramLeavesNoGrabAndTheReleaseReachesTheDesktop) {
  UhidMouse mouse("vm kill mouse");
  ASSERT_TRUE(mouse.valid()) << mouse.error();
  EventReader plain(mouse.eventNode());
  const pid_t child = spawn("serve");
  // A sanitized process takes seconds to start under emulation.
  auto node = waitForEventNode(platform::UinputPointer::kPointerName, 30000ms);
  ASSERT_TRUE(node.has_value());
  EventReader virtualNode(*node);
  // Motion reaches the virtual pointer once the child has grabbed the mouse.
  for (int tries = 0; tries < 300; ++tries) {
    mouse.report(0, 1);
    if (!virtualNode.drain(50ms).empty()) break;
  }
  (void)plain.drain(50ms);
  mouse.report(kLeft);
  EXPECT_THAT(buttonsOnly(virtualNode.drain(2000ms)), ElementsAre(ev(EV_KEY, BTN_LEFT, 1)));

  // SIGKILL, so the child runs no destructors: no stop and no ungrab of its own.
  kill(child, SIGKILL);
  waitFor(child);
  (void)virtualNode.frame(200ms);
  // The virtual pointer disappears with the killed process, so its reader reports ENODEV.
  EXPECT_EQ(virtualNode.lastError(), ENODEV);
  EventReader again(mouse.eventNode());
  // A new reader can grab the mouse, so the kernel dropped the child's grab when the process died.
  EXPECT_EQ(again.grab(), 0) << "the grab died with the program";
  // Ungrabbed again, so the release below reaches the plain reader.
  again.ungrab();
  mouse.report(0);
  // The press went to the child; the plain reader sees only the release.
  EXPECT_THAT(buttonsOnly(plain.drain(100ms)), ElementsAre(ev(EV_KEY, BTN_LEFT, 0)));
}

TEST(EvdevEventSystem, WithoutAccessTheUserIsToldHowToGrantIt) {
  UhidMouse mouse("vm closed mouse");
  ASSERT_TRUE(mouse.valid()) << mouse.error();
  // Unprivileged and /dev/uinput closed: the instructions; uinput open but the mouse
  // node closed: one line naming the node.
  chmod("/dev/uinput", 0600);
  EXPECT_EQ(waitFor(spawn("unprivileged-no-uinput")), 0);
  // With mode 0666, the child can open /dev/uinput but still not the mouse's node; the mode is
  // left at 0600 afterwards.
  chmod("/dev/uinput", 0666);
  EXPECT_EQ(waitFor(spawn("unprivileged-closed-mouse")), 0);
  chmod("/dev/uinput", 0600);
}

// The children. Exit status 0 is success.
int serveUntilKilled() {
  // Returns 1 if the grab fails; otherwise sleeps in pause() until the parent kills it.
  Program program;
  if (!program.start(debounceLeft())) return 1;
  while (true) pause();
}

bool dropPrivileges() {
  // The group is dropped first: once the user ID is no longer root, setgid would be refused.
  return setgid(65534) == 0 && setuid(65534) == 0;
}

// Each failing step returns its own code from 2 to 6, so the parent's exit-status check shows
// which step failed.
int unprivilegedWithoutUinput() {
  if (!dropPrivileges()) return 2;
  testing::LogCapture lines;
  std::string shown;
  platform::LinuxAccessibility::Options access;
  access.presenter = [&](const std::string& message) { shown = message; };
  platform::LinuxAccessibility accessibility(access);
  // Must report no access, and the message handed to the presenter must name the rules file.
  if (accessibility.isProcessTrusted(true)) return 3;
  if (shown.find("70-clikora.rules") == std::string::npos) return 4;
  testing::ThreadMainQueue mainQueue;
  EvdevEventSystem events(mainQueue);
  // Creating a tap must fail when /dev/uinput cannot be opened.
  if (events.createTap({}, [](platform::TapProxy&, const platform::Event&) {
        return platform::TapDecision::pass();
      })) {
    return 5;
  }
  for (const auto& line : lines.lines()) {
    if (line.find("/dev/uinput: Permission denied") != std::string::npos) return 0;
  }
  return 6;
}

int unprivilegedWithClosedMouse() {
  if (!dropPrivileges()) return 2;
  testing::LogCapture lines;
  testing::ThreadMainQueue mainQueue;
  EvdevEventSystem events(mainQueue);
  // Output must work, since /dev/uinput is open to all; only the mouse node is refused.
  if (!events.hasOutput()) return 3;
  int named = 0;
  for (const auto& line : lines.lines()) {
    if (line.find("Cannot read the mouse /dev/input/event") != std::string::npos &&
        line.find("Permission denied") != std::string::npos) {
      ++named;
    }
  }
  // At least one log line must name an unreadable mouse node with the permission error.
  return named >= 1 ? 0 : 4;
}

}  // namespace
}  // namespace clikora::vm

int main(int argc, char** argv) {
  using namespace clikora::vm;
  // A child started by spawn runs its mode and exits with that mode's status instead of running
  // the tests; an unknown mode returns 64.
  if (const char* mode = std::getenv("CLIKORA_VM_CHILD")) {
    const std::string name = mode;
    if (name == "serve") return serveUntilKilled();
    if (name == "unprivileged-no-uinput") return unprivilegedWithoutUinput();
    if (name == "unprivileged-closed-mouse") return unprivilegedWithClosedMouse();
    return 64;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
