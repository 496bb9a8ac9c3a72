// The smooth-scroll engine on real threads, as in the application: the main thread
// feeds and stops, the display link runs frames on its own thread, the posting
// queue delivers on another. Run under ThreadSanitizer as well. Waits are bounded
// polls of a few hundred milliseconds at most.
#include <gmock/gmock.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "base/thread_serial_queue.hpp"
#include "platform/linux/frame_clock_display_link.hpp"
#include "smooth_scroll_fixture.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;

// Frame-clock links at 1 kHz, so that gestures play out quickly; remembers the
// newest link for the test (read on the main thread only).
class FastFrameClocks final : public platform::DisplayLinkFactory {
 public:
  std::unique_ptr<platform::DisplayLink> createWithActiveDisplays() override {
    auto link = std::make_unique<platform::FrameClockDisplayLink>(1000);
    newest = link.get();
    ++created;
    return link;
  }
  platform::FrameClockDisplayLink* newest = nullptr;
  int created = 0;
};

// Everything posted to processes carries the marker and goes to the wheel's target.
void expectOnlyMarkedPosts(const sim::SimEventSystem& events) {
  std::size_t count = 0;
  for (const auto& entry : events.log()) {
    if (entry.kind != sim::EventLogEntry::Kind::postedToProcess) continue;
    ++count;
    EXPECT_EQ(entry.processID, kTargetProcess);
    EXPECT_TRUE(SmoothScrollEngine::isSyntheticSmoothEvent(entry.event));
    EXPECT_EQ(entry.event.doubleField(platform::event_field::scrollWheelIsContinuous), 1.0);
  }
  EXPECT_GT(count, 0u);
}

class SmoothScrollThreadTest : public ::testing::Test {
 protected:
  SmoothScrollEngineServices services(platform::DisplayLinkFactory& links) {
    return SmoothScrollEngineServices{
        events, SystemClock::shared(), links, [this](std::string label) {
          auto queue = std::make_shared<ThreadSerialQueue>(std::move(label));
          postQueue = queue;
          return queue;
        }};
  }
  void drainPostQueue() {
    postQueue->sync([] {});
  }

  sim::SimEventSystem events;
  std::shared_ptr<ThreadSerialQueue> postQueue;
};

TEST_F(SmoothScrollThreadTest, MainThreadFrameClockAndPostingQueueTogether) {
  FastFrameClocks links;
  DisplayLinkSmoothScrollEngine engine(services(links));
  engine.prepare();
  std::mt19937 random(7);
  std::uniform_real_distribution<double> delta(-60, 60);
  for (int index = 0; index < 400; ++index) {
    const double y = delta(random);
    const double x = index % 5 == 0 ? delta(random) : 0;
    engine.handle(wheel(y == 0 ? 1 : y, x), 50, 0.17);
    if (index % 9 == 0) engine.stop();
    if (index % 31 == 0) engine.prepare();
    std::this_thread::sleep_for(std::chrono::microseconds(index % 3 == 0 ? 1500 : 200));
  }

  // A stop from outside quiets the frame clock at once.
  engine.stop();
  ASSERT_NE(links.newest, nullptr);
  EXPECT_FALSE(links.newest->isRunning());
  std::this_thread::sleep_for(10ms);
  const auto frames = links.newest->frameCount();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(links.newest->frameCount(), frames);
  EXPECT_EQ(engine.state().phase, Phase::idle);

  drainPostQueue();
  expectOnlyMarkedPosts(events);
}

TEST_F(SmoothScrollThreadTest, AGestureLeftAloneStopsTheFrameClockByItself) {
  FastFrameClocks links;
  DisplayLinkSmoothScrollEngine engine(services(links));
  ASSERT_TRUE(engine.handle(wheel(40), 50, 0.3));
  ASSERT_NE(links.newest, nullptr);
  bool stopped = false;
  for (int attempt = 0; attempt < 600 && !stopped; ++attempt) {
    std::this_thread::sleep_for(5ms);
    stopped = !links.newest->isRunning();
  }
  ASSERT_TRUE(stopped);
  const auto wakes = links.newest->wakeCount();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(links.newest->wakeCount(), wakes);
  EXPECT_EQ(engine.state().phase, Phase::idle);
  drainPostQueue();
  expectOnlyMarkedPosts(events);
}

TEST_F(SmoothScrollThreadTest, FramesTickedAsFastAsPossibleAgainstFeedingAndStopping) {
  sim::SimDisplayLinkFactory links;
  DisplayLinkSmoothScrollEngine engine(services(links));
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) links.tick(SystemClock::shared().uptime());
  });
  for (int index = 0; index < 600; ++index) {
    engine.handle(wheel(index % 4 == 0 ? -20 : 20, index % 7 == 0 ? 15 : 0), 70, 0.05);
    if (index % 40 == 0) engine.stop();
    if (index % 10 == 0) std::this_thread::yield();
  }
  engine.stop();
  done = true;
  ticker.join();
  EXPECT_FALSE(links.isRunning());
  drainPostQueue();
  expectOnlyMarkedPosts(events);
}

// A wheel event that comes while a frame is ending the gesture: the frame stops
// the link, and at that moment another thread offers a wheel event. The frame
// gives that thread up to 100 ms to get it taken before going on, which is when an
// engine that ends the gesture outside its lock would lose the event. However the
// two threads meet, the new event must start a gesture of its own and play out.
TEST_F(SmoothScrollTest, AWheelEventAsAFrameEndsTheGestureIsNotLost) {
  ASSERT_TRUE(engine->handle(wheel(10), 1, 0.3));  // a quiet gesture
  for (int index = 0; index < 200 && engine->state().phase != Phase::trackingEnd; ++index) {
    frame();
  }
  ASSERT_EQ(engine->state().phase, Phase::trackingEnd);
  takePosts();

  std::atomic<bool> fired{false};
  std::mutex mutex;
  std::condition_variable handled;
  std::optional<bool> taken;
  std::thread wheelThread;
  displayLinks.setStopObserver([&] {
    if (fired.exchange(true)) return;
    wheelThread = std::thread([&] {
      const bool result = takeDefault(wheel(10));
      std::lock_guard lock(mutex);
      taken = result;
      handled.notify_all();
    });
    std::unique_lock lock(mutex);
    handled.wait_for(lock, 100ms, [&] { return taken.has_value(); });
  });
  // Runs frames until one ends the gesture.
  for (int index = 0; index < 10 && !fired; ++index) frame();
  ASSERT_TRUE(fired);
  wheelThread.join();
  displayLinks.setStopObserver(nullptr);

  ASSERT_EQ(taken, true);
  EXPECT_TRUE(displayLinks.isRunning());
  const auto state = engine->state();
  EXPECT_FALSE(state.manualInputEnded);
  EXPECT_GT(state.buffer.y, 100);
  EXPECT_THAT(postedPhases(), ::testing::ElementsAre(Phase::trackingBegin));
  deliver();

  // And it plays out, posting to the process with the new template.
  for (int index = 0; index < 5; ++index) frame();
  const auto delivered = deliver();
  ASSERT_FALSE(delivered.empty());
  EXPECT_GT(delivered.back().event.doubleField(field::scrollWheelPointDeltaAxis1), 1.0);
}

}  // namespace
}  // namespace clikora::testing
