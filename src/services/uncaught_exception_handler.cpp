#include "services/uncaught_exception_handler.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "services/call_stack.hpp"
#include "services/exception_report.hpp"

namespace clikora {
namespace {

struct Installation {
  std::mutex mutex;
  bool installed = false;
  UncaughtExceptionReporter reporter;
  std::terminate_handler previous = nullptr;
};

// Never destroyed: a terminate can happen while static objects are being torn down.
Installation& installation() {
  static auto* instance = new Installation();
  return *instance;
}

[[noreturn]] void handleTerminate() {
  Installation& state = installation();
  UncaughtExceptionReporter reporter;
  std::terminate_handler previous = nullptr;
  {
    std::lock_guard lock(state.mutex);
    reporter = state.reporter;
    previous = state.previous;
  }
  // One report per process, even when several threads terminate at once.
  static std::once_flag reported;
  if (reporter) {
    try {
      // Skips this handler's own frame; the rest starts where the exception was thrown.
      if (auto exception = describeCurrentException(1)) {
        std::call_once(reported, [&] { reporter(*exception); });
      }
    } catch (...) {
      // Reporting must never stand in the way of the handler that follows.
    }
  }
  if (previous != nullptr) previous();
  std::abort();
}

}  // namespace

bool installUncaughtExceptionHandler(UncaughtExceptionReporter reporter) {
  Installation& state = installation();
  std::lock_guard lock(state.mutex);
  if (state.installed) return false;
  state.installed = true;
  state.reporter = std::move(reporter);
  state.previous = std::set_terminate(handleTerminate);
  return true;
}

std::optional<UncaughtException> describeCurrentException(std::size_t skipFrames) {
  std::exception_ptr current = std::current_exception();
  if (!current) return std::nullopt;

  UncaughtException exception;
  const std::type_info* type = abi::__cxa_current_exception_type();
  exception.name =
      type != nullptr ? exception_report::demangledTypeName(type->name()) : std::string("unknown");
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    exception.reason = std::string(error.what());
  } catch (...) {
  }

  exception.callStackSymbols = currentCallStackSymbols();
  // Drops the capture's own frame and this function's, then what the caller asks.
  const std::size_t drop = std::min(exception.callStackSymbols.size(), 2 + skipFrames);
  exception.callStackSymbols.erase(
      exception.callStackSymbols.begin(),
      exception.callStackSymbols.begin() + static_cast<std::ptrdiff_t>(drop));
  return exception;
}

}  // namespace clikora
