#include "platform/linux/frame_clock_display_link.hpp"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace clikora::platform {

namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr double kMaxFramesPerSecond = 10'000.0;
}  // namespace

// The state shared with the frame thread. The thread holds it too, so that it stays
// valid even if the link is released from inside its own callback.
struct FrameClockDisplayLink::Core {
  explicit Core(std::chrono::nanoseconds framePeriod) : period(framePeriod) {}

  void run();

  const std::chrono::nanoseconds period;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<const OutputCallback> callback;
  bool running = false;
  bool quitting = false;
  SteadyClock::time_point nextFrame;
  std::uint64_t wakes = 0;
  std::uint64_t frames = 0;
  std::thread thread;
};

void FrameClockDisplayLink::Core::run() {
  std::unique_lock lock(mutex);
  while (!quitting) {
    if (!running) {
      // Only start() and the destructor end this wait.
      wake.wait(lock);
      ++wakes;
      continue;
    }
    const SteadyClock::time_point now = SteadyClock::now();
    if (now < nextFrame) {
      wake.wait_until(lock, nextFrame);
      ++wakes;
      continue;
    }
    const SteadyClock::time_point frameTime = nextFrame;
    // The next deadline is the first one after now on the same grid: late frames
    // are dropped rather than run back to back.
    const auto periodsLate = (now - nextFrame) / period;
    nextFrame += period * (periodsLate + 1);
    ++frames;
    const std::shared_ptr<const OutputCallback> frameCallback = callback;
    lock.unlock();
    if (frameCallback && *frameCallback) {
      (*frameCallback)(std::chrono::duration_cast<Uptime>(frameTime.time_since_epoch()));
    }
    lock.lock();
  }
}

bool FrameClockDisplayLink::isUsableRate(double framesPerSecond) {
  return std::isfinite(framesPerSecond) && framesPerSecond > 0 &&
         framesPerSecond <= kMaxFramesPerSecond;
}

FrameClockDisplayLink::FrameClockDisplayLink(double framesPerSecond) {
  const double rate = isUsableRate(framesPerSecond) ? framesPerSecond : kDefaultFramesPerSecond;
  const auto period = std::chrono::nanoseconds(std::llround(1e9 / rate));
  core_ = std::make_shared<Core>(period);
}

FrameClockDisplayLink::~FrameClockDisplayLink() {
  {
    std::lock_guard lock(core_->mutex);
    core_->quitting = true;
    core_->running = false;
  }
  core_->wake.notify_all();
  if (!core_->thread.joinable()) return;
  if (core_->thread.get_id() == std::this_thread::get_id()) {
    // Released from inside its own callback: the thread keeps the core alive and
    // ends on its own once the callback returns.
    core_->thread.detach();
  } else {
    core_->thread.join();
  }
}

void FrameClockDisplayLink::setOutputCallback(OutputCallback callback) {
  auto shared = std::make_shared<const OutputCallback>(std::move(callback));
  std::lock_guard lock(core_->mutex);
  core_->callback = std::move(shared);
}

bool FrameClockDisplayLink::start() {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->running) return true;
    if (!core_->thread.joinable()) {
      try {
        core_->thread = std::thread([core = core_] { core->run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    core_->running = true;
    core_->nextFrame = SteadyClock::now() + core_->period;
  }
  core_->wake.notify_all();
  return true;
}

void FrameClockDisplayLink::stop() {
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->running) return;
    core_->running = false;
  }
  // Wakes a thread waiting for its next deadline now, so that it goes to sleep
  // for good instead of waking once more at that deadline.
  core_->wake.notify_all();
}

bool FrameClockDisplayLink::isRunning() const {
  std::lock_guard lock(core_->mutex);
  return core_->running;
}

std::chrono::nanoseconds FrameClockDisplayLink::period() const {
  return core_->period;
}

std::uint64_t FrameClockDisplayLink::wakeCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->wakes;
}

std::uint64_t FrameClockDisplayLink::frameCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->frames;
}

FrameClockDisplayLinkFactory::FrameClockDisplayLinkFactory(double framesPerSecond)
    : framesPerSecond_(framesPerSecond) {}

std::unique_ptr<DisplayLink> FrameClockDisplayLinkFactory::createWithActiveDisplays() {
  if (!FrameClockDisplayLink::isUsableRate(framesPerSecond_)) return nullptr;
  return std::make_unique<FrameClockDisplayLink>(framesPerSecond_);
}

}  // namespace clikora::platform
