// The smooth-scroll engine's parts on their own: the filter, reading the wheel
// deltas, the phase plans and the dispatch context's delivery rules.
#include <gmock/gmock.h>

#include <limits>

#include "input/smooth_scroll_dispatch_context.hpp"
#include "input/smooth_scroll_filter.hpp"
#include "input/smooth_scroll_input.hpp"
#include "input/smooth_scroll_phase.hpp"
#include "smooth_scroll_fixture.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using Transition = SmoothScrollPhaseTransition;
using Plan = SmoothScrollPhasePlan;

// Each axis is filtered on its own and one frame late. The output is the state before this input,
// and the state then moves 0.23 of the way toward the input: 0, then 0.23 × 21.97 = 5.0531, then
// 5.0531 + 0.23 × (18.23 − 5.0531) = 8.0838. The negated x inputs give negated outputs.
TEST(SmoothScrollFilter, SmoothsEachAxisOneFrameLate) {
  SmoothScrollFilter filter;
  const double inputs[] = {21.97, 18.23, 15.13};
  const double outputs[] = {0, 5.0531, 8.0838};
  for (int frame = 0; frame < 3; ++frame) {
    const ScrollAxes out = filter.fill({inputs[frame], -inputs[frame]});
    EXPECT_NEAR(out.y, outputs[frame], 1e-4) << "frame " << frame;
    EXPECT_NEAR(out.x, -outputs[frame], 1e-4) << "frame " << frame;
  }
  // The state shows as the output of the next frame.
  EXPECT_NEAR(filter.fill({0, 0}).y, 9.7044, 1e-4);
  // polish moves the second slot 0.23 of the way from 2 toward 12; the first slot is not checked.
  EXPECT_NEAR(SmoothScrollFilter::polish({1, 2}, 12)[1], 2 + 0.23 * 10, 1e-12);

  // After reset the state is zero again, so the first fill returns zero whatever the input.
  filter.reset();
  EXPECT_EQ(filter.fill({500, -500}), (ScrollAxes{0, 0}));
}

// Per axis, the point delta is preferred, then the fixed-point delta, then the line count. With
// all three zero the axis is reported absent as {false, 0}.
TEST(SmoothScrollInput, TakesTheMostPreciseDeltaThatIsSet) {
  struct Case {
    std::int64_t lines;
    double points;
    double fixedPoint;
    SmoothScrollAxisData expected;
  };
  const Case cases[] = {
      {-1, 0, 0, {true, -1.0}}, {1, 2.5, 0.2, {true, 2.5}}, {1, 0, 0.2, {true, 0.2}},
      {3, 0, 0, {true, 3.0}},   {0, 0, 0, {false, 0}},
  };
  for (const Case& value : cases) {
    // Each case is set on one axis only and the other must stay default, so each axis is read from
    // its own fields.
    for (int axis : {1, 2}) {
      platform::Event event(type::scrollWheel);
      const bool vertical = axis == 1;
      event.setIntegerField(vertical ? field::scrollWheelDeltaAxis1 : field::scrollWheelDeltaAxis2,
                            value.lines);
      event.setDoubleField(
          vertical ? field::scrollWheelPointDeltaAxis1 : field::scrollWheelPointDeltaAxis2,
          value.points);
      event.setDoubleField(
          vertical ? field::scrollWheelFixedPtDeltaAxis1 : field::scrollWheelFixedPtDeltaAxis2,
          value.fixedPoint);
      const SmoothScrollInput input(event);
      EXPECT_EQ(vertical ? input.y : input.x, value.expected)
          << "axis " << axis << " lines " << value.lines << " points " << value.points;
      EXPECT_EQ(vertical ? input.x : input.y, SmoothScrollAxisData{}) << "axis " << axis;
    }
  }
}

// Each plan pairs a list of transitions with an optional trailing one. Manual input during
// momentum first ends momentum. With the flag true, trackingBegin goes in the list; with it false,
// it is the trailing transition, or just trackingOngoing when tracking is already under way.
TEST(SmoothScrollPlans, FollowThePhaseOfTheGesture) {
  const Transition begin{Phase::trackingBegin, Phase::trackingOngoing};
  const Transition momentumEnd{Phase::momentumEnd, Phase::idle};
  const Transition momentumBegin{Phase::momentumBegin, Phase::momentumOngoing};
  struct Case {
    const char* name;
    Plan plan;
    Plan expected;
  };
  const Case cases[] = {
      {"input, separated, in momentum", planManualInput(Phase::momentumOngoing, true),
       Plan{{momentumEnd, begin}, std::nullopt}},
      {"input, joined, in momentum", planManualInput(Phase::momentumBegin, false),
       Plan{{momentumEnd}, begin}},
      {"input, separated", planManualInput(Phase::trackingOngoing, true), Plan{{begin}, {}}},
      {"input, joined, tracking", planManualInput(Phase::trackingOngoing, false),
       Plan{{}, Transition{Phase::trackingOngoing, std::nullopt}}},
      {"input, joined, idle", planManualInput(Phase::idle, false), Plan{{}, begin}},
      {"input ended, tracking", planManualInputEnded(Phase::trackingBegin),
       Plan{{}, Transition{Phase::trackingEnd, std::nullopt}}},
      {"input ended, momentum", planManualInputEnded(Phase::momentumOngoing), Plan{}},
      {"momentum start after tracking", planMomentumStart(Phase::trackingEnd),
       Plan{{}, momentumBegin}},
      {"momentum start after momentum end", planMomentumStart(Phase::momentumEnd),
       Plan{{}, momentumBegin}},
      {"momentum start, begun", planMomentumStart(Phase::momentumBegin),
       Plan{{}, Transition{Phase::momentumOngoing, std::nullopt}}},
      {"momentum start, tracking", planMomentumStart(Phase::trackingOngoing), Plan{}},
      {"momentum ongoing, begun", planMomentumOngoing(Phase::momentumBegin),
       Plan{{}, Transition{Phase::momentumOngoing, std::nullopt}}},
      {"momentum ongoing, ongoing", planMomentumOngoing(Phase::momentumOngoing), Plan{}},
      {"finish, tracking", planMomentumFinish(Phase::trackingOngoing),
       Plan{{}, Transition{Phase::trackingEnd, Phase::idle}}},
      {"finish, tracking ended", planMomentumFinish(Phase::trackingEnd),
       Plan{{}, Transition{Phase::trackingEnd, Phase::idle}}},
      {"finish, momentum", planMomentumFinish(Phase::momentumBegin), Plan{{}, momentumEnd}},
      {"finish, idle", planMomentumFinish(Phase::idle), Plan{}},
      {"finish, momentum ended", planMomentumFinish(Phase::momentumEnd), Plan{}},
  };
  for (const Case& value : cases) {
    EXPECT_EQ(value.plan, value.expected) << value.name;
  }
  // An empty plan has neither part; a trailing transition alone makes it non-empty.
  EXPECT_TRUE(Plan{}.isEmpty());
  EXPECT_FALSE((Plan{{}, begin}).isEmpty());
}

// The context with a held posting queue, on virtual time.
class DispatchContextTest : public ::testing::Test {
 protected:
  // Runs the held queue, keeps only posts aimed at a process and clears the log, so each call sees
  // only new deliveries.
  std::vector<sim::EventLogEntry> deliver() {
    queue->runAll();
    std::vector<sim::EventLogEntry> result;
    for (auto& entry : events.log()) {
      if (entry.kind == sim::EventLogEntry::Kind::postedToProcess) result.push_back(entry);
    }
    events.clearLog();
    return result;
  }
  // An ASSERT failing in this void helper returns only from the helper, and the calling test goes
  // on.
  void enqueueSnapshot() {
    auto snapshot = context.preparePostingSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    context.enqueue(std::move(*snapshot));
  }

  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events{&scheduler};
  std::shared_ptr<HeldSerialQueue> queue = std::make_shared<HeldSerialQueue>("post");
  // Declared after the events, scheduler and queue it is built from, so those members are
  // initialised first.
  SmoothScrollDispatchContext context{events, scheduler, queue};
};

// A template needs a process ID that is positive and fits in 32 bits, plus an event copy that
// succeeds. capture, hasTemplate and snapshot preparation must agree in each case.
TEST_F(DispatchContextTest, CaptureNeedsAProcessAndACopy) {
  struct Case {
    std::int64_t process;
    bool copyFails;
    bool captured;
  };
  const Case cases[] = {
      {kTargetProcess, false, true},
      {0, false, false},
      {-7, false, false},
      // Narrowed, this would name process 5.
      {(std::int64_t{1} << 32) + 5, false, false},
      {std::numeric_limits<std::int32_t>::max(), false, true},
      {kTargetProcess, true, false},
  };
  for (const Case& value : cases) {
    // A fresh context for each case, so an earlier success cannot leave a template behind.
    SmoothScrollDispatchContext fresh(events, scheduler, queue);
    events.setEventCopyFails(value.copyFails);
    EXPECT_EQ(fresh.capture(wheel(10, 0, value.process)), value.captured) << value.process;
    EXPECT_EQ(fresh.hasTemplate(), value.captured) << value.process;
    EXPECT_EQ(fresh.preparePostingSnapshot().has_value(), value.captured) << value.process;
  }
}

// Where no process can be aimed at, wheel events naming none still smooth: every
// frame goes to the session at the annotated-session level, never to a process.
TEST(DispatchContextUntargeted, CapturesWithoutAProcessAndPostsToTheSession) {
  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events{&scheduler};
  platform::EventSupport support;
  // With process targeting off, process 0 is captured too, and both posts go to annotatedSession
  // as plain posts.
  support.processTargets = false;
  events.setSupport(support);
  auto queue = std::make_shared<HeldSerialQueue>("post");
  SmoothScrollDispatchContext context{events, scheduler, queue};

  for (const std::int64_t process : {std::int64_t{0}, std::int64_t{kTargetProcess}}) {
    ASSERT_TRUE(context.capture(wheel(10, 0, process))) << process;
    auto snapshot = context.preparePostingSnapshot();
    ASSERT_TRUE(snapshot.has_value()) << process;
    context.enqueue(std::move(*snapshot));
  }
  queue->runAll();
  const auto log = events.log();
  ASSERT_EQ(log.size(), 2u);
  for (const auto& entry : log) {
    EXPECT_EQ(entry.kind, sim::EventLogEntry::Kind::posted);
    EXPECT_EQ(entry.location, platform::EventTapLocation::annotatedSession);
  }
}

TEST_F(DispatchContextTest, AFailedCaptureKeepsTheEarlierTemplate) {
  ASSERT_TRUE(context.capture(wheel(10)));
  // Process 0 is refused, and the template from the 10-point event stays, as the delivered point
  // delta shows.
  EXPECT_FALSE(context.capture(wheel(20, 0, 0)));
  enqueueSnapshot();
  const auto delivered = deliver();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].processID, kTargetProcess);
  EXPECT_EQ(delivered[0].event.doubleField(field::scrollWheelPointDeltaAxis1), 10);
}

TEST_F(DispatchContextTest, DeliversUntilTheCapturedEventIsFiveSecondsOld) {
  struct Case {
    Uptime age;
    bool delivered;
  };
  // Each case captures anew and only then advances the clock, so the age counts from that capture.
  // Exactly 5 s is still delivered; 5 s + 1 ns is not.
  const Case cases[] = {{0s, true}, {5s, true}, {5s + 1ns, false}, {7s, false}};
  for (const Case& value : cases) {
    ASSERT_TRUE(context.capture(wheel(10)));
    enqueueSnapshot();
    scheduler.advance(value.age);
    EXPECT_EQ(deliver().size(), value.delivered ? 1u : 0u) << value.age.count() << " ns";
  }
}

TEST_F(DispatchContextTest, AStaleGenerationIsDropped) {
  ASSERT_TRUE(context.capture(wheel(10)));
  enqueueSnapshot();
  // The snapshot already queued belongs to generation 0 and is dropped when run; only the next one
  // is delivered.
  context.advanceGeneration();
  enqueueSnapshot();  // made after the stop: of the new generation
  const auto delivered = deliver();
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(context.generation(), 1u);
}

TEST_F(DispatchContextTest, ClearingKeepsTheGenerationAndInvalidatingAdvancesIt) {
  ASSERT_TRUE(context.capture(wheel(10)));
  enqueueSnapshot();
  // clearContext drops the template, so no snapshot can be made, but it keeps generation 0, so the
  // post already queued still goes out.
  context.clearContext();
  EXPECT_FALSE(context.preparePostingSnapshot().has_value());
  EXPECT_EQ(context.generation(), 0u);
  EXPECT_EQ(deliver().size(), 1u);  // already on its way, and still current

  ASSERT_TRUE(context.capture(wheel(10)));
  enqueueSnapshot();
  // invalidateAll both clears the template and moves to generation 1, so the queued post is
  // dropped.
  context.invalidateAll();
  EXPECT_FALSE(context.hasTemplate());
  EXPECT_EQ(context.generation(), 1u);
  EXPECT_TRUE(deliver().empty());
}

TEST_F(DispatchContextTest, EachPostIsAFreshCopyOfTheTemplate) {
  ASSERT_TRUE(context.capture(wheel(10)));
  auto first = context.preparePostingSnapshot();
  ASSERT_TRUE(first.has_value());
  // Changing the first snapshot's event leaves the template untouched; the second snapshot still
  // reads 10.
  first->event.setDoubleField(field::scrollWheelPointDeltaAxis1, 99);
  auto second = context.preparePostingSnapshot();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->event.doubleField(field::scrollWheelPointDeltaAxis1), 10);

  // A snapshot copies the event each time, so a failing copy gives no snapshot even while a
  // template is held.
  events.setEventCopyFails(true);
  EXPECT_FALSE(context.preparePostingSnapshot().has_value());
}

TEST_F(DispatchContextTest, HandedOverEventsKeepTheirOrderThroughABacklog) {
  const auto handOver = [&](double points) {
    ASSERT_TRUE(context.capture(wheel(points)));
    enqueueSnapshot();
  };
  // Runs at most `tasks` held items and returns the point deltas delivered to a process, in log
  // order.
  const auto delivered = [&](std::size_t tasks) {
    queue->run(tasks);
    std::vector<double> points;
    for (const auto& entry : events.log())
      if (entry.kind == sim::EventLogEntry::Kind::postedToProcess)
        points.push_back(entry.event.doubleField(field::scrollWheelPointDeltaAxis1));
    events.clearLog();
    return points;
  };
  // Taken in part, handed over again, then taken to the end: every slot the
  // backlog reuses must still give each event once and in order.
  for (const double points : {1, 2, 3, 4, 5}) handOver(points);
  // Five handed over and three run leaves 4 and 5 waiting. 6 and 7 join and one run gives 4. Then
  // 8 joins, and a full run gives 5 to 8 in order.
  EXPECT_EQ(delivered(3), (std::vector<double>{1, 2, 3}));
  for (const double points : {6, 7}) handOver(points);
  EXPECT_EQ(delivered(1), (std::vector<double>{4}));
  handOver(8);
  EXPECT_EQ(delivered(100), (std::vector<double>{5, 6, 7, 8}));
  handOver(9);
  EXPECT_EQ(delivered(100), (std::vector<double>{9}));
}

TEST_F(DispatchContextTest, ADeliveryAfterItsContextIsGonePostsNothing) {
  {
    SmoothScrollDispatchContext shortLived(events, scheduler, queue);
    ASSERT_TRUE(shortLived.capture(wheel(10)));
    auto snapshot = shortLived.preparePostingSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    shortLived.enqueue(std::move(*snapshot));
  }
  // The queued task still runs once after the context is destroyed, but nothing reaches the event
  // log.
  EXPECT_EQ(queue->runAll(), 1u);
  EXPECT_TRUE(events.log().empty());
}

}  // namespace
}  // namespace clikora::testing
