#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace clikora {

// Plain console lines, one per call, written whole even from several threads.
// Tests install a sink to read what was printed.
void logLine(std::string_view line);

using LogSink = std::function<void(std::string_view line)>;
// Replaces the destination of logLine (standard output by default); an empty sink
// restores standard output. Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace clikora
