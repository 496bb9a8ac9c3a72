#pragma once

#include <map>
#include <string>
#include <string_view>

namespace clikora {

// Where the input pipeline reports failures that analytics should hear of (a tap
// that cannot be made is an "EventTapError"). The application wires the analytics
// client in; level, handled flag and stack trace are the client's defaults.
class ExceptionReporter {
 public:
  using Properties = std::map<std::string, std::string>;

  virtual ~ExceptionReporter() = default;
  virtual void captureException(std::string_view type, std::string_view value,
                                const Properties& properties) = 0;
};

}  // namespace clikora
