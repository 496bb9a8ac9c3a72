/*
 * Tests Published values on an ObservableObject, and the Signal and Subscription they rest on. The
 * checks cover the order in which the model's notice, the value's own subscribers and its change
 * hook run on assignment, and that an equal assignment still notifies. They also check that
 * setSilently and a reset subscription reach nobody, and that signals cope when a handler is
 * disconnected mid-emission or a subscription outlives its signal.
 */
#include "base/observable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clikora {
namespace {

struct Model : ObservableObject {
  Published<int> count{this, 1};
};

TEST(PublishedTest, AssignmentNotifiesInOrderThenStoresThenRunsHook) {
  Model model;
  std::vector<std::string> events;
  auto objectNotice = model.objectWillChange.connect(
      [&] { events.push_back("object will change, stored " + std::to_string(*model.count)); });
  auto ownPublisher = model.count.subscribe([&](const int& value) {
    events.push_back("publisher " + std::to_string(value) + ", stored " +
                     std::to_string(*model.count));
  });
  model.count.setChangeHook([&](const int& old) {
    events.push_back("hook old " + std::to_string(old) + ", stored " +
                     std::to_string(*model.count));
  });

  // Trace for 1 to 2: the object notice and the publisher both still see 1 stored, then the store
  // happens, then the hook gets old 1 with 2 stored.
  model.count = 2;

  EXPECT_EQ(events, (std::vector<std::string>{
                        "publisher 1, stored 1",  // a new subscriber gets the current value
                        "object will change, stored 1",
                        "publisher 2, stored 1",
                        "hook old 1, stored 2",
                    }));
}

TEST(PublishedTest, UnchangedAssignmentStillNotifiesAndRunsHook) {
  Model model;
  int notices = 0, hooks = 0;
  auto subscription = model.objectWillChange.connect([&] { ++notices; });
  model.count.setChangeHook([&](const int&) { ++hooks; });
  // No equality check is made, so each assignment of the same value 1 notifies once and runs the
  // hook once, giving 2 of each.
  model.count = 1;
  model.count = 1;
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(hooks, 2);
}

TEST(PublishedTest, SilentSetAndEndedSubscriptionNotifyNobody) {
  Model model;
  std::vector<int> seen;
  auto subscription = model.count.subscribe([&](const int& value) { seen.push_back(value); });
  // setSilently stores 5 without reaching the subscriber. After the reset, 6 is not delivered
  // either, so only the initial 1 is seen.
  model.count.setSilently(5);
  subscription.reset();
  model.count = 6;
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(*model.count, 6);
}

TEST(SignalTest, HandlerMayDisconnectAnotherDuringEmission) {
  Signal<int> signal;
  std::vector<std::string> calls;
  Subscription second;
  auto first = signal.connect([&](int) {
    calls.push_back("first");
    // In emit(1), the first handler resets second before its turn comes, so second is skipped and
    // the handler count falls to 1.
    second.reset();
  });
  second = signal.connect([&](int) { calls.push_back("second"); });
  signal.emit(1);
  signal.emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
  EXPECT_EQ(signal.handlerCount(), 1U);
}

TEST(SignalTest, SubscriptionMayOutliveSignal) {
  Subscription subscription;
  {
    Signal<> signal;
    subscription = signal.connect([] {});
  }
  subscription.reset();  // must not touch the destroyed signal
  EXPECT_FALSE(subscription.isConnected());
}

}  // namespace
}  // namespace clikora
