#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/observable.hpp"
#include "base/signal.hpp"
#include "base/task_queue.hpp"

namespace clikora::ui {

// Runs a view's refresh once on the main queue after any number of change
// notices from the models it observes. Models announce a change before they store
// it, so the refresh reads them on the next turn of the queue, never inside the
// notice. Destroying it cancels a pending refresh.
class ModelRefresh {
 public:
  ModelRefresh(std::shared_ptr<MainQueue> mainQueue, std::function<void()> refresh);
  ~ModelRefresh();
  ModelRefresh(const ModelRefresh&) = delete;
  ModelRefresh& operator=(const ModelRefresh&) = delete;

  // Schedules a refresh whenever `model` announces a change.
  void observe(ObservableObject& model);
  // Schedules one refresh unless one is already pending.
  void schedule();

 private:
  struct State {
    std::function<void()> refresh;
    bool pending = false;
  };
  std::shared_ptr<MainQueue> mainQueue_;
  std::shared_ptr<State> state_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace clikora::ui
