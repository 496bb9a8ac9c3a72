/*
 * Runs one epoll loop on its own thread. Core holds the epoll and eventfd descriptors, the
 * token-to-handler map and the work queue behind one mutex, and is shared by the handle and the
 * thread. watch and unwatch change the map and the epoll set from any thread; post queues work and
 * writes the eventfd, registered under token 0, to wake epoll_wait. Each pass runs the ready
 * handlers first, then the work queued so far, then checks for stopping.
 */
#include "platform/linux/hidraw_reader.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace clikora::platform {

struct HidrawReader::Core {
  Core(int epollFd, int wakeFd) : epoll(epollFd), wake(wakeFd) {}
  // The last owner, the handle or the finished thread, closes both descriptors.
  ~Core() {
    ::close(wake);
    ::close(epoll);
  }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void signal() const {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing is lost.
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
  }

  void run() {
    std::array<epoll_event, 16> events{};
    while (true) {
      // Waits without a timeout; more than 16 ready descriptors are reported on later passes.
      const int count = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), -1);
      // Any error but an interruption ends the thread; on an interruption count is negative, so
      // the loop skips to the queued work.
      if (count < 0 && errno != EINTR) return;
      for (int index = 0; index < count; ++index) {
        const Token token = events[static_cast<std::size_t>(index)].data.u64;
        if (token == 0) {
          std::uint64_t value = 0;
          // Reading resets the counter, so epoll stops reporting the eventfd until the next
          // signal.
          [[maybe_unused]] const auto got = ::read(wake, &value, sizeof value);
          continue;
        }
        std::shared_ptr<ReadyHandler> handler;
        {
          std::lock_guard lock(mutex);
          // Unwatched since epoll reported it: the descriptor may be another's now.
          if (const auto found = watches.find(token); found != watches.end())
            handler = found->second.second;
        }
        // The handler runs outside the lock, held by its own shared pointer, so it may watch,
        // unwatch or post without deadlock and survives being unwatched meanwhile.
        if (handler) (*handler)();
      }
      std::vector<std::function<void()>> pending;
      {
        std::lock_guard lock(mutex);
        // Once stopping is set, queued work is abandoned rather than run.
        if (stopping) return;
        // Work posted while this batch runs waits for the next pass, which its own signal
        // guarantees.
        pending.swap(work);
      }
      for (auto& item : pending) item();
    }
  }

  const int epoll;
  const int wake;
  std::mutex mutex;
  bool stopping = false;
  Token nextToken = 1;  // 0 stands for the wake descriptor
  std::map<Token, std::pair<int, std::shared_ptr<ReadyHandler>>> watches;
  std::vector<std::function<void()>> work;
};

std::shared_ptr<HidrawReader> HidrawReader::start() {
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) return nullptr;
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(epoll);
    return nullptr;
  }
  auto core = std::make_shared<Core>(epoll, wake);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;
  // On failure the core's destructor closes both descriptors.
  if (::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event) != 0) return nullptr;
  return std::shared_ptr<HidrawReader>(new HidrawReader(std::move(core)));
}

HidrawReader::HidrawReader(std::shared_ptr<Core> core)
    : core_(std::move(core)), thread_([core = core_] { core->run(); }) {}

HidrawReader::~HidrawReader() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->signal();
  // The last owner may be work running on the reader thread itself; the thread
  // keeps its core and ends after that work.
  if (isCurrent())
    thread_.detach();
  else
    thread_.join();
}

std::optional<HidrawReader::Token> HidrawReader::watch(int fd, ReadyHandler handler) {
  std::lock_guard lock(core_->mutex);
  // Tokens only increase, so a stale event for an unwatched token never reaches a newer watch.
  const Token token = core_->nextToken++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = token;
  // Adding a descriptor epoll already holds fails, and no watch is recorded.
  if (::epoll_ctl(core_->epoll, EPOLL_CTL_ADD, fd, &event) != 0) return std::nullopt;
  core_->watches.emplace(token, std::pair{fd, std::make_shared<ReadyHandler>(std::move(handler))});
  return token;
}

void HidrawReader::unwatch(Token token) {
  std::lock_guard lock(core_->mutex);
  const auto found = core_->watches.find(token);
  // An unknown token, or one already unwatched, is ignored.
  if (found == core_->watches.end()) return;
  ::epoll_ctl(core_->epoll, EPOLL_CTL_DEL, found->second.first, nullptr);
  core_->watches.erase(found);
}

void HidrawReader::post(std::function<void()> work) {
  {
    std::lock_guard lock(core_->mutex);
    core_->work.push_back(std::move(work));
  }
  // The wake is sent after the lock is released, so the woken thread can take the queue at once.
  core_->signal();
}

bool HidrawReader::isCurrent() const {
  return thread_.get_id() == std::this_thread::get_id();
}

}  // namespace clikora::platform
