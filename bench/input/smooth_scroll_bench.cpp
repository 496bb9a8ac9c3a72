// Cost of the smooth-scroll engine: one frame step (it runs once per display
// refresh with the state lock held, so a wheel event can wait for it), a wheel
// event taken while frames run as fast as they can on another thread, and what an
// idle engine costs: its frame clock must not wake at all while it is stopped.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/clock.hpp"
#include "base/thread_serial_queue.hpp"
#include "counting_allocator.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/linux/frame_clock_display_link.hpp"
#include "platform/sim/sim_display_link.hpp"

namespace clikora {
namespace {

namespace type = platform::event_type;
namespace field = platform::event_field;

// Copies events and posts them nowhere.
class NullEventSystem final : public platform::EventSystem {
 public:
  std::unique_ptr<platform::EventTap> createTap(const platform::EventTapSpec& /*spec*/,
                                                platform::EventTapCallback /*callback*/) override {
    return nullptr;
  }
  [[nodiscard]] platform::EventSupport support() const override { return {}; }
  std::optional<platform::Event> createEvent() override { return platform::Event{}; }
  std::optional<platform::Event> copyEvent(const platform::Event& event) override { return event; }
  std::optional<platform::Event> createKeyboardEvent(std::uint16_t /*virtualKey*/,
                                                     bool /*keyDown*/) override {
    return platform::Event{};
  }
  void post(platform::EventTapLocation /*location*/, platform::Event /*event*/) override {}
  void postToProcess(std::int32_t /*processID*/, platform::Event /*event*/) override {}
  [[nodiscard]] platform::EventFlags combinedSessionFlags() const override { return 0; }
};

// Runs each delivery at once on the posting thread, so that the cost of handing an
// event over is counted and nothing piles up.
class InlineQueue final : public SerialQueue {
 public:
  void async(Work work) override { work(); }
  WorkItem asyncAfter(Delay /*delay*/, Work work) override {
    work();
    return WorkItem{};
  }
  void sync(Work work) override { work(); }
  [[nodiscard]] bool isCurrent() const override { return false; }
  [[nodiscard]] const std::string& label() const override { return label_; }

 private:
  std::string label_ = "inline";
};

// A clock the benchmark moves by hand.
class ManualClock final : public Clock {
 public:
  [[nodiscard]] Uptime uptime() const override { return Uptime{now_.load()}; }
  [[nodiscard]] Date now() const override { return Date{}; }
  void advance(Uptime by) { now_ += by.count(); }

 private:
  std::atomic<Uptime::rep> now_{1};
};

constexpr Uptime kFrame = std::chrono::nanoseconds(16'666'667);

platform::Event wheel(double points) {
  platform::Event event(type::scrollWheel);
  event.setIntegerField(field::scrollWheelDeltaAxis1, points > 0 ? 1 : -1);
  event.setDoubleField(field::scrollWheelPointDeltaAxis1, points);
  event.setIntegerField(field::targetUnixProcessID, 4242);
  event.setLocation({640, 360});
  return event;
}

// Where posted events are handed: inline on the frame's thread, or to a posting
// thread as in the program.
enum class Posting { inlineQueue, postingThread };

SmoothScrollEngineServices services(platform::EventSystem& events, const Clock& clock,
                                    platform::DisplayLinkFactory& links,
                                    Posting posting = Posting::inlineQueue) {
  return SmoothScrollEngineServices{
      events, clock, links, [posting](std::string label) -> std::shared_ptr<SerialQueue> {
        if (posting == Posting::postingThread)
          return std::make_shared<ThreadSerialQueue>(std::move(label));
        return std::make_shared<InlineQueue>();
      }};
}

// One frame of a long momentum part: a step, the filter, the phase bookkeeping and
// one posted event, handed over inline (range 0) or to a posting thread (range 1,
// whose allocations count too). A new gesture is started, untimed, whenever one ends.
void BM_FrameStep(benchmark::State& state) {
  NullEventSystem events;
  ManualClock clock;
  sim::SimDisplayLinkFactory links;
  const auto posting = state.range(0) == 0 ? Posting::inlineQueue : Posting::postingThread;
  state.SetLabel(posting == Posting::inlineQueue ? "inline" : "posting thread");
  DisplayLinkSmoothScrollEngine engine(services(events, clock, links, posting));
  const platform::Event notch = wheel(10'000);
  // Counted on every thread and for the whole run: a delivery may come after its
  // frame, and starting a gesture allocates nothing once the engine has run.
  const std::uint64_t allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    if (!links.isRunning()) {
      state.PauseTiming();
      engine.handle(notch, 150, 0.02);
      state.ResumeTiming();
    }
    clock.advance(kFrame);
    benchmark::DoNotOptimize(links.tick(clock.uptime()));
  }
  const std::uint64_t frameAllocations = bench::allocationCount() - allocationsBefore;
  state.counters["frames"] = static_cast<double>(links.frameCount());
  state.counters["allocs_per_frame"] =
      static_cast<double>(frameAllocations) / static_cast<double>(state.iterations());
}

// A wheel event taken on the calling thread while another thread runs frames back
// to back (range 1) or while no frames run (range 0).
void BM_HandleUnderContention(benchmark::State& state) {
  NullEventSystem events;
  sim::SimDisplayLinkFactory links;
  DisplayLinkSmoothScrollEngine engine(services(events, SystemClock::shared(), links));
  const bool contended = state.range(0) != 0;
  std::atomic<bool> done{false};
  std::thread ticker;
  if (contended) {
    ticker = std::thread([&] {
      while (!done) links.tick(SystemClock::shared().uptime());
    });
  }
  const platform::Event up = wheel(10);
  const platform::Event down = wheel(-10);
  bool flip = false;
  // Counts the ticking thread's allocations too while frames run.
  const std::uint64_t allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.handle(flip ? down : up, 50, 0.17));
    flip = !flip;
  }
  const std::uint64_t allocations = bench::allocationCount() - allocationsBefore;
  done = true;
  if (ticker.joinable()) ticker.join();
  engine.stop();
  state.counters["frames"] = static_cast<double>(links.frameCount());
  state.counters[contended ? "allocs_per_event_and_frames" : "allocs_per_event"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.SetLabel(contended ? "frames running" : "no frames");
}

// Frame-clock links that the benchmark can look into.
class WatchedFrameClocks final : public platform::DisplayLinkFactory {
 public:
  std::unique_ptr<platform::DisplayLink> createWithActiveDisplays() override {
    auto link = std::make_unique<platform::FrameClockDisplayLink>();
    newest = link.get();
    return link;
  }
  platform::FrameClockDisplayLink* newest = nullptr;
};

// After a gesture and a stop, the engine is idle: each iteration waits 20 ms and
// counts how often the frame-clock thread woke and how many frames ran meanwhile.
// Both must be 0.
void BM_IdleEngineWakesNothing(benchmark::State& state) {
  NullEventSystem events;
  WatchedFrameClocks links;
  DisplayLinkSmoothScrollEngine engine(services(events, SystemClock::shared(), links));
  engine.prepare();
  engine.handle(wheel(10), 50, 0.17);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  engine.stop();
  if (links.newest == nullptr) {
    state.SkipWithError("no frame clock was made");
    return;
  }
  // Lets the thread settle after the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t wakesBefore = links.newest->wakeCount();
  const std::uint64_t framesBefore = links.newest->frameCount();
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto wakes = static_cast<double>(links.newest->wakeCount() - wakesBefore);
  const auto frames = static_cast<double>(links.newest->frameCount() - framesBefore);
  state.counters["wakes_while_idle"] = wakes;
  state.counters["frames_while_idle"] = frames;
  if (wakes != 0 || frames != 0) state.SkipWithError("the idle frame clock woke up");
}

BENCHMARK(BM_FrameStep)->Arg(0)->Arg(1);
BENCHMARK(BM_HandleUnderContention)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_IdleEngineWakesNothing)->Iterations(25)->UseRealTime();

}  // namespace
}  // namespace clikora
