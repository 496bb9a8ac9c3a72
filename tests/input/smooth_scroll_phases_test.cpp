// The phases of a smooth-scroll gesture on virtual time: the end of the wheel part,
// momentum and its end, separation of gestures, and stopping in every state.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <optional>

#include "smooth_scroll_fixture.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

double rest(const DisplayLinkSmoothScrollEngine::State& state) {
  return std::max(std::fabs(state.buffer.y - state.current.y),
                  std::fabs(state.buffer.x - state.current.x));
}

// The time of the first frame at or after `time` (strictly after, when `strictly`).
Uptime firstFrameFrom(Uptime time, bool strictly) {
  const auto frames = time / kFrame;
  const bool onFrame = frames * kFrame == time;
  return (onFrame && !strictly ? frames : frames + 1) * kFrame;
}

// The phases of `posts` with runs of one phase collapsed.
std::vector<Phase> phaseRuns(const std::vector<RecordedPost>& posts) {
  std::vector<Phase> runs;
  for (const RecordedPost& post : posts) {
    if (runs.empty() || runs.back() != post.phase) runs.push_back(post.phase);
  }
  return runs;
}

const RecordedPost* findPhase(const std::vector<RecordedPost>& posts, Phase phase) {
  for (const RecordedPost& post : posts) {
    if (post.phase == phase) return &post;
  }
  return nullptr;
}

TEST_F(SmoothScrollTest, AQuietGestureEndsItsTrackingAfterTheWheelStops) {
  // Little distance and the fastest transition: nothing is left for momentum.
  ASSERT_TRUE(engine->handle(wheel(10), 1, 0.3));
  std::vector<sim::EventLogEntry> delivered = deliver();
  const int frames = framesDeliveringUntilStopped(delivered);
  const auto posts = takePosts();

  // The smoothed steps stay inside the dead zone: only the two zero-delta events.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].phase, Phase::trackingBegin);
  EXPECT_EQ(posts[0].at, Uptime{0});
  EXPECT_EQ(posts[1].phase, Phase::trackingEnd);
  EXPECT_TRUE(posts[1].isZeroDelta());
  // On the first frame more than 0.18 s after the notch.
  EXPECT_EQ(posts[1].at, firstFrameFrom(180ms, true));
  // The gesture ends 0.04 s later, on the first frame at or after that, with no event.
  EXPECT_EQ(frames * kFrame, firstFrameFrom(posts[1].at + 40ms, false));
  EXPECT_FALSE(displayLinks.isRunning());
  EXPECT_EQ(engine->state().phase, Phase::idle);
  EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(SmoothScrollTest, MomentumPlaysOutTheRestAndEnds) {
  ASSERT_TRUE(takeDefault(wheel(10)));
  std::optional<Uptime> restInsideDeadZone;
  std::size_t delivered = deliver().size();
  int frames = 0;
  while (frame()) {
    ++frames;
    delivered += deliver().size();
    ASSERT_LT(frames, 200);
    const auto state = engine->state();
    if (!restInsideDeadZone && state.momentumActive && rest(state) <= 1.0) {
      restInsideDeadZone = scheduler.uptime();
    }
  }
  const auto posts = takePosts();

  EXPECT_THAT(phaseRuns(posts),
              ElementsAre(Phase::trackingBegin, Phase::trackingOngoing, Phase::trackingEnd,
                          Phase::momentumBegin, Phase::momentumOngoing, Phase::momentumEnd));
  for (const RecordedPost& post : posts) {
    const bool turn = post.phase == Phase::trackingBegin || post.phase == Phase::trackingEnd ||
                      post.phase == Phase::momentumEnd;
    EXPECT_EQ(post.isZeroDelta(), turn) << toString(post.phase);
  }
  // Exactly one event for each turn, and one frame in momentumBegin.
  for (Phase phase :
       {Phase::trackingBegin, Phase::trackingEnd, Phase::momentumBegin, Phase::momentumEnd}) {
    EXPECT_EQ(std::count_if(posts.begin(), posts.end(),
                            [phase](const RecordedPost& post) { return post.phase == phase; }),
              1)
        << toString(phase);
  }

  const RecordedPost* trackingEnd = findPhase(posts, Phase::trackingEnd);
  const RecordedPost* momentumBegin = findPhase(posts, Phase::momentumBegin);
  const RecordedPost* momentumEnd = findPhase(posts, Phase::momentumEnd);
  ASSERT_TRUE(trackingEnd && momentumBegin && momentumEnd && restInsideDeadZone);
  EXPECT_EQ(trackingEnd->at, firstFrameFrom(180ms, true));
  // Momentum's first event goes out in the same frame that ended the wheel part.
  EXPECT_EQ(momentumBegin->at, trackingEnd->at);
  EXPECT_EQ(momentumEnd->at, firstFrameFrom(*restInsideDeadZone + 130ms, false));
  EXPECT_EQ(momentumEnd, &posts.back());

  EXPECT_FALSE(displayLinks.isRunning());
  EXPECT_EQ(engine->state().phase, Phase::idle);
  // Delivered after every frame, so everything went out.
  EXPECT_EQ(delivered, posts.size());
}

TEST_F(SmoothScrollTest, AWheelEventDuringMomentumEndsItFirst) {
  ASSERT_TRUE(takeDefault(wheel(10)));
  for (int index = 0; index < 15; ++index) frame();
  ASSERT_TRUE(engine->state().momentumActive);
  takePosts();

  ASSERT_TRUE(takeDefault(wheel(10)));
  const auto posts = takePosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].phase, Phase::momentumEnd);
  EXPECT_EQ(posts[1].phase, Phase::trackingBegin);
  EXPECT_TRUE(posts[0].isZeroDelta() && posts[1].isZeroDelta());
  EXPECT_EQ(engine->state().phase, Phase::trackingOngoing);
  EXPECT_FALSE(engine->state().momentumActive);
}

TEST_F(SmoothScrollTest, AWheelEventJoinsTheGestureUntilAGapOfPointFourFiveSeconds) {
  // No frames run in between, so only the gap can separate the events.
  ASSERT_TRUE(takeDefault(wheel(10)));
  EXPECT_THAT(postedPhases(), ElementsAre(Phase::trackingBegin));

  scheduler.advance(449ms);
  ASSERT_TRUE(takeDefault(wheel(10)));
  EXPECT_THAT(postedPhases(), IsEmpty());  // continues: nothing is posted at once

  scheduler.advance(450ms);
  ASSERT_TRUE(takeDefault(wheel(10)));
  EXPECT_THAT(postedPhases(), ElementsAre(Phase::trackingBegin));
}

TEST_F(SmoothScrollTest, AWheelEventAfterTheWheelPartEndedStartsANewGesture) {
  ASSERT_TRUE(takeDefault(wheel(10)));
  for (int index = 0; index < 12; ++index) frame();  // past the wheel part
  takePosts();
  ASSERT_TRUE(takeDefault(wheel(10)));
  EXPECT_THAT(postedPhases(), ElementsAre(Phase::momentumEnd, Phase::trackingBegin));
}

TEST_F(SmoothScrollTest, AFrameWithNoGestureToPlayStopsTheFrameClock) {
  ASSERT_TRUE(takeDefault(wheel(10)));
  frame();
  engine->stop();
  takePosts();
  // The link runs again, but there is nothing left to play: the next frame stops it
  // and posts nothing, rather than tick on for ever.
  ASSERT_TRUE(displayLinks.startNewest());
  EXPECT_TRUE(frame());
  EXPECT_FALSE(displayLinks.isRunning());
  EXPECT_FALSE(frame());
  EXPECT_THAT(takePosts(), IsEmpty());
}

// stop() from outside in each state of a gesture.
struct StopCase {
  const char* name;
  // Brings the engine into the state; posts and deliveries are left pending.
  std::function<void(SmoothScrollTest&)> setUp;
  std::optional<Phase> closingPhase;
};

class SmoothScrollStopTest : public SmoothScrollTest,
                             public ::testing::WithParamInterface<StopCase> {};

TEST_P(SmoothScrollStopTest, PostsExactlyTheClosingEvent) {
  const StopCase& value = GetParam();
  value.setUp(*this);
  takePosts();
  const std::size_t onTheirWay = postQueue->size();

  engine->stop();
  const auto posts = takePosts();
  if (value.closingPhase) {
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].phase, *value.closingPhase);
    EXPECT_TRUE(posts[0].isZeroDelta());
  } else {
    EXPECT_THAT(posts, IsEmpty());
  }
  // Whatever was on its way before the stop is dropped; the closing event goes out.
  EXPECT_EQ(postQueue->size(), onTheirWay + posts.size());
  EXPECT_EQ(deliver().size(), posts.size());

  EXPECT_EQ(engine->state().phase, Phase::idle);
  EXPECT_FALSE(displayLinks.isRunning());
  EXPECT_FALSE(frame());
  EXPECT_THAT(takePosts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    States, SmoothScrollStopTest,
    ::testing::Values(StopCase{"idle", [](SmoothScrollTest&) {}, std::nullopt},
                      StopCase{"tracking",
                               [](SmoothScrollTest& self) {
                                 ASSERT_TRUE(self.takeDefault(wheel(10)));
                                 for (int index = 0; index < 4; ++index) self.frame();
                               },
                               Phase::trackingEnd},
                      StopCase{"wheelPartOverQuiet",
                               [](SmoothScrollTest& self) {
                                 ASSERT_TRUE(self.engine->handle(wheel(10), 1, 0.3));
                                 for (int index = 0; index < 12; ++index) self.frame();
                                 ASSERT_EQ(self.engine->state().phase, Phase::trackingEnd);
                               },
                               Phase::trackingEnd},
                      StopCase{"momentum",
                               [](SmoothScrollTest& self) {
                                 ASSERT_TRUE(self.takeDefault(wheel(10)));
                                 for (int index = 0; index < 15; ++index) self.frame();
                                 ASSERT_EQ(self.engine->state().phase, Phase::momentumOngoing);
                               },
                               Phase::momentumEnd},
                      StopCase{"momentumEnding",
                               [](SmoothScrollTest& self) {
                                 ASSERT_TRUE(self.takeDefault(wheel(10)));
                                 for (int index = 0; index < 200; ++index) {
                                   self.frame();
                                   const auto state = self.engine->state();
                                   if (state.momentumActive && rest(state) <= 1.0) break;
                                 }
                                 ASSERT_TRUE(self.engine->state().momentumActive);
                               },
                               Phase::momentumEnd}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace clikora::testing
