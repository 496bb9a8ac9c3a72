#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clikora {

// What is known of an exception that nothing caught: its type name, its message
// when it has one, and the call stack where it was thrown (innermost first, in the
// form of currentCallStackSymbols()).
struct UncaughtException {
  std::string name;
  std::optional<std::string> reason;
  std::vector<std::string> callStackSymbols;

  bool operator==(const UncaughtException&) const = default;
};

using UncaughtExceptionReporter = std::function<void(const UncaughtException& exception)>;

// Installs, once per process, a terminate handler that describes the exception in
// flight, passes it to `reporter`, and then hands over to the terminate handler
// that was installed before (or aborts when there was none). A terminate with no
// exception in flight goes straight to the earlier handler. Returns false, and
// changes nothing, when a handler was already installed through this function.
bool installUncaughtExceptionHandler(UncaughtExceptionReporter reporter);

// Describes the exception currently being handled (inside a catch block or a
// terminate handler); none when there is none. `skipFrames` innermost stack lines
// are dropped besides this function's own.
[[nodiscard]] std::optional<UncaughtException> describeCurrentException(std::size_t skipFrames = 0);

}  // namespace clikora
