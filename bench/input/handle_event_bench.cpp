// Cost of the tap callback per event. It sits in the system's input path: an 8 kHz
// mouse leaves 125 us per report for everything, so a button event should take well
// under 1 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/log.hpp"
#include "base/thread_serial_queue.hpp"
#include "counting_allocator.hpp"
#include "input/mouse_interceptor.hpp"
#include "platform/sim/sim_events.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {
namespace {

namespace type = platform::event_type;
namespace field = platform::event_field;

// Moves on by a fixed step at every read, so that each press is far enough from
// the last one to be accepted.
class SteppingClock final : public Clock {
 public:
  [[nodiscard]] Uptime uptime() const override { return now_ += std::chrono::milliseconds(300); }
  [[nodiscard]] Date now() const override { return Date{}; }

 private:
  mutable Uptime now_{0};
};

class StillClock final : public Clock {
 public:
  [[nodiscard]] Uptime uptime() const override { return Uptime{0}; }
  [[nodiscard]] Date now() const override { return Date{}; }
};

class DiscardingProxy final : public platform::TapProxy {
 public:
  void post(platform::Event /*event*/) override {}
};

class NullReporter final : public ExceptionReporter {
 public:
  void captureException(std::string_view, std::string_view, const Properties&) override {}
};

enum Mix { debounceOnly, debounceAndSafari, debounceAndScrolling, everything };

const char* mixName(std::int64_t mix) {
  switch (mix) {
    case debounceOnly:
      return "debounce";
    case debounceAndSafari:
      return "debounce+safari";
    case debounceAndScrolling:
      return "debounce+zoom+horizontal+smooth";
    default:
      return "everything";
  }
}

// An interceptor with `buttonCount` recorded buttons (the left button last, so that
// its presses scan the whole list) and the features of `mix`.
struct Bench {
  Bench(std::int64_t buttonCount, std::int64_t mix, bool clockStandsStill = false) {
    previousSink = setLogSink([](std::string_view) {});
    frontmost.set("org.example.Editor");
    interceptor = std::make_unique<MouseInterceptor>(MouseInterceptorServices{
        events, frontmost, clockStandsStill ? static_cast<const Clock&>(stillClock) : clock,
        *scheduler.mainQueue(),
        [](std::string label) { return std::make_shared<ThreadSerialQueue>(std::move(label)); },
        engine, reporter});
    MouseInterceptorConfiguration configuration;
    for (std::int64_t index = 1; index < buttonCount; ++index) {
      configuration.buttons.push_back({type::otherMouseDown, index + 4, 100});
    }
    configuration.buttons.push_back({type::leftMouseDown, 0, 100});
    configuration.safariNavigationEnabled = mix == debounceAndSafari || mix == everything;
    const bool scrolling = mix == debounceAndScrolling || mix == everything;
    configuration.cmdScrollZoomEnabled = scrolling;
    configuration.shiftHorizontalScrollEnabled = scrolling;
    configuration.smoothScrollEnabled = scrolling;
    interceptor->start(configuration);
  }
  ~Bench() {
    interceptor.reset();
    setLogSink(previousSink);
  }

  LogSink previousSink;
  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events;
  sim::SimFrontmostApplication frontmost;
  SteppingClock clock;
  StillClock stillClock;
  SmoothScrollEngineStandIn engine;
  NullReporter reporter;
  DiscardingProxy proxy;
  std::unique_ptr<MouseInterceptor> interceptor;
};

platform::Event mouseEvent(std::uint32_t eventType) {
  platform::Event event(eventType);
  event.setIntegerField(field::mouseButtonNumber, 0);
  event.setLocation({640, 360});
  return event;
}

platform::Event wheelEvent() {
  platform::Event event(type::scrollWheel);
  event.setIntegerField(field::scrollWheelDeltaAxis1, 1);
  event.setDoubleField(field::scrollWheelFixedPtDeltaAxis1, 1.0);
  event.setDoubleField(field::scrollWheelPointDeltaAxis1, 10.0);
  event.setIntegerField(field::targetUnixProcessID, 4242);
  return event;
}

void runEvent(benchmark::State& state, const platform::Event& event) {
  Bench bench(state.range(0), state.range(1));
  state.SetLabel(mixName(state.range(1)));
  const std::uint64_t allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    auto decision = bench.interceptor->handleEvent(bench.proxy, event.type(), event);
    benchmark::DoNotOptimize(decision);
  }
  state.counters["allocs_per_event"] =
      static_cast<double>(bench::allocationCount() - allocationsBefore) /
      static_cast<double>(state.iterations());
}

void BM_Press(benchmark::State& state) {
  runEvent(state, mouseEvent(type::leftMouseDown));
}
void BM_Release(benchmark::State& state) {
  runEvent(state, mouseEvent(type::leftMouseUp));
}
void BM_Drag(benchmark::State& state) {
  runEvent(state, mouseEvent(type::leftMouseDragged));
}
void BM_Wheel(benchmark::State& state) {
  runEvent(state, wheelEvent());
}

// A press held back and then dropped with its release: the costliest button path
// (a copy of the event, a map entry and a console line). The clock stands still, so
// every press after the first is held.
void BM_HeldPressAndRelease(benchmark::State& state) {
  Bench bench(state.range(0), state.range(1), true);
  state.SetLabel(mixName(state.range(1)));
  const platform::Event press = mouseEvent(type::leftMouseDown);
  const platform::Event release = mouseEvent(type::leftMouseUp);
  bench.interceptor->handleEvent(bench.proxy, press.type(), press);
  for (auto _ : state) {
    auto held = bench.interceptor->handleEvent(bench.proxy, press.type(), press);
    auto dropped = bench.interceptor->handleEvent(bench.proxy, release.type(), release);
    benchmark::DoNotOptimize(held);
    benchmark::DoNotOptimize(dropped);
  }
}

void mixes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"buttons", "mix"});
  benchmark->ArgsProduct(
      {{1, 16}, {debounceOnly, debounceAndSafari, debounceAndScrolling, everything}});
}

BENCHMARK(BM_Press)->Apply(mixes);
BENCHMARK(BM_Release)->Apply(mixes);
BENCHMARK(BM_Drag)->Apply(mixes);
BENCHMARK(BM_Wheel)->Apply(mixes);
BENCHMARK(BM_HeldPressAndRelease)->Apply(mixes);

}  // namespace
}  // namespace clikora
