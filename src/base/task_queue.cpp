/*
 * A thread-local pointer holds this thread's current queue; each scope saves the previous pointer
 * and restores it, so scopes nest.
 */
#include "base/task_queue.hpp"

namespace clikora {
namespace {
thread_local const TaskQueue* currentQueue = nullptr;
}

CurrentQueueScope::CurrentQueueScope(const TaskQueue* queue) : previous_(currentQueue) {
  currentQueue = queue;
}

CurrentQueueScope::~CurrentQueueScope() {
  currentQueue = previous_;
}

const TaskQueue* CurrentQueueScope::current() {
  return currentQueue;
}

}  // namespace clikora
