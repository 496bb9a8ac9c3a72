// Taking wheel events into the smooth-scroll engine: one notch frame by frame,
// the minimum step, the accumulation rule, refusals and a failed frame clock.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "smooth_scroll_fixture.hpp"

namespace clikora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Largest distance still to travel on either axis, buffer minus current in absolute value. With
// 129.23 buffered and 21.97 + 18.23 + 15.13 = 55.33 travelled after three frames, it is about
// 73.9.
double rest(const DisplayLinkSmoothScrollEngine::State& state) {
  return std::max(std::fabs(state.buffer.y - state.current.y),
                  std::fabs(state.buffer.x - state.current.x));
}

// One 10-point notch at speed 50 and smoothness 0.17 is followed through three frames, checking
// the engine's state, what it records as posted and what finally reaches the target process.
TEST_F(SmoothScrollTest, OneNotchPlaysOutFrameByFrame) {
  // 10 points is below the minimum step, so 33.6 is taken. Speed 50 becomes 50 / 13 ≈ 3.846, and
  // 33.6 × 3.846 ≈ 129.23 is buffered as the distance to travel.
  ASSERT_TRUE(engine->handle(wheel(10), 50, 0.17));
  EXPECT_EQ(postQueueLabel, "com.orvane.Presswick.smoothScroll.post");
  auto state = engine->state();
  EXPECT_DOUBLE_EQ(state.delta.y, 33.6);  // raised to the minimum step
  EXPECT_DOUBLE_EQ(state.speed, 50.0 / 13.0);
  EXPECT_NEAR(state.buffer.y, 129.23, 0.005);
  EXPECT_EQ(state.phase, Phase::trackingOngoing);
  // The frame clock is running as soon as the first event is taken, with no separate start call.
  EXPECT_TRUE(displayLinks.isRunning());
  // The new gesture is announced at once with one zero-delta event.
  auto announced = takePosts();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].phase, Phase::trackingBegin);
  EXPECT_TRUE(announced[0].isZeroDelta());

  // Frame 1 travels about 21.97 and posts nothing: the filter answers one frame late.
  ASSERT_TRUE(frame());
  EXPECT_NEAR(engine->state().current.y, 21.97, 0.005);
  EXPECT_THAT(takePosts(), IsEmpty());

  // Frame 2 travels about 18.23 and posts 0.23 x 21.97.
  ASSERT_TRUE(frame());
  EXPECT_NEAR(engine->state().current.y, 21.97 + 18.23, 0.01);
  auto second = takePosts();
  ASSERT_EQ(second.size(), 1u);
  // 5.05 is 0.23 × 21.97, so the first filtered output comes from frame 1's travel, not frame 2's.
  EXPECT_NEAR(second[0].delta.y, 5.05, 0.005);
  EXPECT_EQ(second[0].delta.x, 0);
  EXPECT_EQ(second[0].phase, Phase::trackingOngoing);

  ASSERT_TRUE(frame());
  auto third = takePosts();
  ASSERT_EQ(third.size(), 1u);
  // 8.08 = 5.05 + 0.23 × (18.23 − 5.05), the filter moving 0.23 of the way toward the previous
  // frame's travel.
  EXPECT_NEAR(third[0].delta.y, 8.08, 0.005);
  EXPECT_NEAR(rest(engine->state()), 73.89, 0.005);

  // What reaches the process: copies of the wheel event with the smoothed point
  // deltas, marked as continuous and as the engine's own.
  const auto delivered = deliver();
  ASSERT_EQ(delivered.size(), 3u);
  // The first delivered copy is the trackingBegin announcement, hence 0.
  const double expectedY[] = {0, second[0].delta.y, third[0].delta.y};
  for (std::size_t index = 0; index < delivered.size(); ++index) {
    const platform::Event& event = delivered[index].event;
    EXPECT_EQ(delivered[index].processID, kTargetProcess);
    EXPECT_EQ(event.type(), type::scrollWheel);
    EXPECT_EQ(event.doubleField(field::scrollWheelPointDeltaAxis1), expectedY[index]);
    EXPECT_EQ(event.doubleField(field::scrollWheelPointDeltaAxis2), 0);
    EXPECT_EQ(event.doubleField(field::scrollWheelIsContinuous), 1.0);
    // An event carrying this marker is refused by handle, as the "marker" refusal case checks.
    EXPECT_EQ(event.integerField(field::sourceUserData), kSyntheticSmoothEventMarker);
    EXPECT_TRUE(SmoothScrollEngine::isSyntheticSmoothEvent(event));
    // Everything else is the captured wheel event's: a zero-delta event still
    // carries the line delta of the notch.
    EXPECT_EQ(event.integerField(field::scrollWheelDeltaAxis1), 1);
    EXPECT_EQ(event.integerField(field::targetUnixProcessID), kTargetProcess);
    EXPECT_EQ(event.location(), (platform::Point{300, 400}));
  }
}

// Each event uses the default settings, and the test checks the delta the engine keeps. Magnitudes
// under 33.6 are raised to 33.6 with their sign, larger ones are kept, and anything past
// kMaxInputMagnitude, even 1e308, is clamped. The buffer must stay finite afterwards.
TEST_F(SmoothScrollTest, WheelValuesAreRaisedToTheMinimumStepAndCapped) {
  struct Case {
    ScrollAxes input;
    ScrollAxes taken;
  };
  const double big = DisplayLinkSmoothScrollEngine::kMaxInputMagnitude;
  // A zero axis stays zero ({0, 5} gives {0, 33.6}), while −0.5 is raised to −33.6 even when the
  // other axis has 40.
  const Case cases[] = {
      {{10, 0}, {33.6, 0}},   {{33.6, 0}, {33.6, 0}},   {{50, 0}, {50, 0}},
      {{-12, 0}, {-33.6, 0}}, {{0, 5}, {0, 33.6}},      {{-0.5, 40}, {-33.6, 40}},
      {{1e308, 0}, {big, 0}}, {{0, -1e308}, {0, -big}}, {{big + 1, 0}, {big, 0}},
  };
  for (const Case& value : cases) {
    ASSERT_TRUE(takeDefault(wheel(value.input.y, value.input.x)));
    EXPECT_EQ(engine->state().delta, value.taken) << value.input.y << ", " << value.input.x;
    EXPECT_TRUE(std::isfinite(engine->state().buffer.y));
  }
  // On its own, normalized treats 0 as negative and gives −33.6. A magnitude at or above the step
  // comes back unchanged.
  EXPECT_DOUBLE_EQ(DisplayLinkSmoothScrollEngine::normalized(0, 33.6), -33.6);
  EXPECT_DOUBLE_EQ(DisplayLinkSmoothScrollEngine::normalized(-40, 33.6), -40);
}

// Speed is divided by 13 with a floor of 0.1, so 1 / 13 ≈ 0.077 and 0 both become 0.1. Smoothness
// is held between 0.02 and 0.3 and is stored as durationTransition.
TEST_F(SmoothScrollTest, SpeedHasAFloorAndSmoothnessABand) {
  struct Case {
    double speed;
    double smoothness;
    double takenSpeed;
    double takenSmoothness;
  };
  const Case cases[] = {
      {1, 0.5, 0.1, 0.3},
      {150, 0.01, 150.0 / 13.0, 0.02},
      {50, 0.17, 50.0 / 13.0, 0.17},
      {0, 0.3, 0.1, 0.3},
  };
  for (const Case& value : cases) {
    ASSERT_TRUE(engine->handle(wheel(10), value.speed, value.smoothness));
    const auto state = engine->state();
    EXPECT_DOUBLE_EQ(state.speed, value.takenSpeed) << value.speed;
    EXPECT_DOUBLE_EQ(state.durationTransition, value.takenSmoothness) << value.smoothness;
  }
}

TEST_F(SmoothScrollTest, TheSameDirectionAddsOnAndAReversalStartsOver) {
  // The default speed setting must come out as 50 / 13 for the expected buffers below to hold.
  const double speed = 50.0 / 13.0;
  ASSERT_TRUE(takeDefault(wheel(10)));
  frame();
  frame();
  const auto before = engine->state();

  ASSERT_TRUE(takeDefault(wheel(40)));
  auto state = engine->state();
  // Same direction: 40 points, above the minimum, are scaled and added to what is still buffered.
  // The travel already made is kept.
  EXPECT_DOUBLE_EQ(state.buffer.y, before.buffer.y + 40 * speed);
  EXPECT_EQ(state.current.y, before.current.y);

  ASSERT_TRUE(takeDefault(wheel(-10)));
  state = engine->state();
  // A reversal drops the remaining distance and starts again from zero, with −10 raised to −33.6.
  EXPECT_DOUBLE_EQ(state.buffer.y, -33.6 * speed);
  EXPECT_EQ(state.current.y, 0);

  // Input on the other axis only stops the vertical motion at once.
  frame();
  ASSERT_TRUE(takeDefault(wheel(0, 10)));
  state = engine->state();
  EXPECT_EQ(state.buffer.y, 0);
  EXPECT_EQ(state.current.y, 0);
  EXPECT_DOUBLE_EQ(state.buffer.x, 33.6 * speed);
}

// Two prepare calls make one link and leave it stopped. Taking an event then starts that link
// instead of creating another.
TEST_F(SmoothScrollTest, PrepareMakesTheFrameClockWithoutStartingIt) {
  engine->prepare();
  engine->prepare();
  EXPECT_EQ(displayLinks.createdCount(), 1u);
  EXPECT_FALSE(displayLinks.isRunning());
  ASSERT_TRUE(takeDefault(wheel(10)));
  EXPECT_EQ(displayLinks.createdCount(), 1u);
  EXPECT_TRUE(displayLinks.isRunning());
}

// A refused event, offered in the middle of a gesture, leaves the engine as it was.
struct Refusal {
  const char* name;
  std::function<platform::Event()> event;
  // Speed and smoothness default to the values takeDefault uses; some cases override them to feed
  // bad settings.
  double speed = Config::smoothScrollSpeed;
  double smoothness = Config::smoothScrollSensitivity;
  // When set, event copies fail during handle, so the event cannot be captured as a template.
  bool copyFails = false;
};

class SmoothScrollRefusalTest : public SmoothScrollTest,
                                public ::testing::WithParamInterface<Refusal> {};

// Each refusal comes two frames into a gesture, after its posts have been taken and delivered. Any
// change of state, any new post or a lost template would therefore show.
TEST_P(SmoothScrollRefusalTest, LeavesTheGestureUntouched) {
  const Refusal& refusal = GetParam();
  ASSERT_TRUE(takeDefault(wheel(10)));
  frame();
  frame();
  const auto before = engine->state();
  takePosts();
  deliver();

  // Copy failure is on only around handle, so the frame below can still copy the earlier template.
  events.setEventCopyFails(refusal.copyFails);
  EXPECT_FALSE(engine->handle(refusal.event(), refusal.speed, refusal.smoothness));
  events.setEventCopyFails(false);
  EXPECT_EQ(engine->state(), before);
  EXPECT_THAT(takePosts(), IsEmpty());

  // The gesture goes on with the template it had.
  ASSERT_TRUE(frame());
  const auto delivered = deliver();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].processID, kTargetProcess);
  // A point delta above 1.0 shows that a smoothed frame still flows, aimed at the original
  // process.
  EXPECT_GT(delivered[0].event.doubleField(field::scrollWheelPointDeltaAxis1), 1.0);
}

// Takes the event by value and returns the changed copy, so each case builds from a fresh wheel
// event in one expression.
platform::Event withField(platform::Event event, std::uint32_t number, double value) {
  event.setDoubleField(number, value);
  return event;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The last argument names each instance after its case, so names must stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SmoothScrollRefusalTest,
    ::testing::Values(
        Refusal{"marker",
                [] {
                  auto event = wheel(10);
                  event.setSourceUserData(kSyntheticSmoothEventMarker);
                  return event;
                }},
        Refusal{"momentumPhase",
                [] { return withField(wheel(10), field::scrollWheelMomentumPhase, 1); }},
        Refusal{"scrollPhase",
                [] { return withField(wheel(10), field::scrollWheelScrollPhase, 2); }},
        Refusal{"scrollCount",
                [] { return withField(wheel(10), field::scrollWheelScrollCount, 1); }},
        Refusal{"noDelta", [] { return wheel(0, 0); }},
        Refusal{"noProcess", [] { return wheel(-20, 0, 0); }},
        Refusal{"negativeProcess", [] { return wheel(-20, 0, -3); }},
        Refusal{"processOutOfRange", [] { return wheel(-20, 0, std::int64_t{1} << 33); }},
        Refusal{"copyFails", [] { return wheel(-20); }, 50, 0.17, true},
        Refusal{"notANumber", [] { return wheel(kNaN); }},
        Refusal{"infinite", [] { return wheel(0, -kInfinity); }},
        Refusal{"infiniteFixedPoint",
                [] {
                  // wheel(0) leaves points and lines at zero, so the infinite fixed-point delta is
                  // the only delta set.
                  platform::Event event = wheel(0);
                  event.setDoubleField(field::scrollWheelFixedPtDeltaAxis1, kInfinity);
                  return event;
                }},
        Refusal{"speedNotANumber", [] { return wheel(-20); }, kNaN},
        Refusal{"speedInfinite", [] { return wheel(-20); }, kInfinity},
        Refusal{"smoothnessNotANumber", [] { return wheel(-20); }, 50, kNaN}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// Neither an empty delta nor a missing process creates a link or a post. The state must equal a
// default State whose only changes are speed and durationTransition from the settings, with speed
// divided by the base scale.
TEST_F(SmoothScrollTest, ARefusedEventOnAnIdleEngineStartsNothing) {
  EXPECT_FALSE(takeDefault(wheel(0, 0)));
  EXPECT_FALSE(takeDefault(wheel(10, 0, 0)));
  EXPECT_EQ(displayLinks.createdCount(), 0u);
  EXPECT_THAT(takePosts(), IsEmpty());
  DisplayLinkSmoothScrollEngine::State idle;
  idle.speed = Config::smoothScrollSpeed / Config::smoothScrollBaseSpeedScale;
  idle.durationTransition = Config::smoothScrollSensitivity;
  EXPECT_EQ(engine->state(), idle);
}

// A link that cannot be created and one that cannot start must both leave the engine idle and
// empty, with manual input marked ended and no live link.
TEST_F(SmoothScrollTest, AFrameClockThatCannotStartResetsTheEngine) {
  struct Case {
    const char* name;
    bool creationFails;
    bool startFails;
  };
  for (const Case& value : {Case{"creation", true, false}, Case{"start", false, true}}) {
    displayLinks.setCreationFails(value.creationFails);
    displayLinks.setStartFails(value.startFails);
    EXPECT_FALSE(takeDefault(wheel(10))) << value.name;
    const auto state = engine->state();
    EXPECT_EQ(state.phase, Phase::idle) << value.name;
    EXPECT_EQ(state.buffer, (ScrollAxes{})) << value.name;
    EXPECT_EQ(state.delta, (ScrollAxes{})) << value.name;
    EXPECT_TRUE(state.manualInputEnded) << value.name;
    EXPECT_EQ(displayLinks.liveCount(), 0u) << value.name;  // the failed link is released
    // The gesture was announced, but the announcement never goes out.
    EXPECT_THAT(postedPhases(), ElementsAre(Phase::trackingBegin)) << value.name;
    EXPECT_THAT(deliver(), IsEmpty()) << value.name;
  }

  // The next event tries a new link and works.
  displayLinks.setCreationFails(false);
  displayLinks.setStartFails(false);
  ASSERT_TRUE(takeDefault(wheel(10)));
  // Two links made in all: the one that failed to start and this new one. The failed creation
  // counts none.
  EXPECT_EQ(displayLinks.createdCount(), 2u);
  EXPECT_TRUE(displayLinks.isRunning());
  EXPECT_THAT(postedPhases(), ElementsAre(Phase::trackingBegin));
  EXPECT_EQ(deliver().size(), 1u);
}

TEST_F(SmoothScrollTest, AnAbsurdDeltaStillEndsItsGesture) {
  // 1e308 is clamped to kMaxInputMagnitude, and the gesture must still settle and stop its link
  // within 2000 frames.
  ASSERT_TRUE(takeDefault(wheel(1e308)));
  const int frames = framesUntilStopped(2000);
  EXPECT_LT(frames, 2000);
  EXPECT_FALSE(displayLinks.isRunning());
  EXPECT_EQ(engine->state().phase, Phase::idle);
}

// The earlier gesture's template must not carry over after stop: every frame of the new gesture
// goes to process 777, taken from the event that began it.
TEST_F(SmoothScrollTest, AfterAStopTheNextGesturePostsCopiesOfItsOwnEvent) {
  ASSERT_TRUE(takeDefault(wheel(10)));
  frame();
  engine->stop();
  // Flushes posts held from before stop, so the loop below sees only the new gesture's deliveries.
  deliver();

  ASSERT_TRUE(takeDefault(wheel(10, 0, 777)));
  frame();
  frame();
  for (const auto& entry : deliver()) EXPECT_EQ(entry.processID, 777);
}

}  // namespace
}  // namespace clikora::testing
