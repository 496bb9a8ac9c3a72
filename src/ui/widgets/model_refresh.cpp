/*
 * Folds any number of change notices into one deferred refresh. Each notice calls schedule, which
 * posts a task to the main queue only while none is pending. The task holds only a weak reference
 * to the shared State, so once this object is gone it finds no State, or an empty refresh, and
 * does nothing.
 */
#include "ui/widgets/model_refresh.hpp"

#include <utility>

namespace clikora::ui {

ModelRefresh::ModelRefresh(std::shared_ptr<MainQueue> mainQueue, std::function<void()> refresh)
    : mainQueue_(std::move(mainQueue)), state_(std::make_shared<State>()) {
  state_->refresh = std::move(refresh);
}

ModelRefresh::~ModelRefresh() {
  // Subscriptions go first, so that no further notice reaches schedule through the captured this.
  subscriptions_.clear();
  state_->refresh = nullptr;
}

void ModelRefresh::observe(ObservableObject& model) {
  // The lambda captures this, which is why the destructor drops these subscriptions.
  subscriptions_.push_back(model.objectWillChange.connect([this] { schedule(); }));
}

void ModelRefresh::schedule() {
  if (state_->pending) return;
  state_->pending = true;
  std::weak_ptr<State> weakState = state_;
  // The weak pointer lets the queue outlive this object without keeping State alive.
  mainQueue_->async([weakState] {
    auto state = weakState.lock();
    if (!state) return;
    state->pending = false;
    if (state->refresh) state->refresh();
  });
}

}  // namespace clikora::ui
