#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace clikora::platform {

// One thread that waits (epoll) on the file descriptors of the HID layer — the
// udev monitors and the hidraw nodes whose input someone reads — and runs their
// handlers, and runs work handed to it. Handlers and work run on that thread and
// must not block for long: every input report in the program passes through it.
class HidrawReader {
 public:
  using ReadyHandler = std::function<void()>;
  using Token = std::uint64_t;

  // None when the system refuses an epoll or event descriptor.
  static std::shared_ptr<HidrawReader> start();
  ~HidrawReader();
  HidrawReader(const HidrawReader&) = delete;
  HidrawReader& operator=(const HidrawReader&) = delete;

  // Runs `handler` on the reader thread whenever `fd` is readable or has hung up.
  // The descriptor must stay open until it is unwatched. A handler may still run
  // once after `unwatch` returns; it must not rely on the descriptor then.
  [[nodiscard]] std::optional<Token> watch(int fd, ReadyHandler handler);
  void unwatch(Token token);

  // Runs `work` on the reader thread, in order.
  void post(std::function<void()> work);

  [[nodiscard]] bool isCurrent() const;

 private:
  // The thread's own state: it outlives the handle when the last owner lets go of
  // the reader from work running on the reader thread.
  struct Core;
  explicit HidrawReader(std::shared_ptr<Core> core);

  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace clikora::platform
