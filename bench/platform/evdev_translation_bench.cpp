// Cost of translating one evdev frame, on the reader thread's path: the check that
// decides whether a frame goes straight out (every frame pays it), the full
// translation of a frame a tap selects, and the encoding of a smooth-scroll step.
#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>

#include <vector>

#include "platform/linux/evdev_translation.hpp"

namespace clikora::platform::evdev {
namespace {

const std::vector<RawEvent> kMotion = {{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -1}};
const std::vector<RawEvent> kClick = {{EV_MSC, MSC_SCAN, 0x90001}, {EV_KEY, BTN_LEFT, 1}};
const std::vector<RawEvent> kWheel = {{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}};

void BM_FrameTypes(benchmark::State& state, const std::vector<RawEvent>& frame) {
  for (auto _ : state) {
    ButtonSet held = 0;
    benchmark::DoNotOptimize(frameTypes(frame, held));
  }
}
BENCHMARK_CAPTURE(BM_FrameTypes, motion, kMotion);
BENCHMARK_CAPTURE(BM_FrameTypes, click, kClick);

void BM_TranslateFrame(benchmark::State& state, const std::vector<RawEvent>& frame) {
  for (auto _ : state) benchmark::DoNotOptimize(translateFrame(frame, 0, 0));
}
BENCHMARK_CAPTURE(BM_TranslateFrame, click, kClick);
BENCHMARK_CAPTURE(BM_TranslateFrame, wheel, kWheel);

void BM_EncodeSmoothStep(benchmark::State& state) {
  Event step(event_type::scrollWheel);
  step.setDoubleField(event_field::scrollWheelPointDeltaAxis1, 0.37);
  WheelRemainders remainders;
  std::vector<RawEvent> out;
  out.reserve(8);
  for (auto _ : state) {
    out.clear();
    encodePointerEvent(step, remainders, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EncodeSmoothStep);

}  // namespace
}  // namespace clikora::platform::evdev
