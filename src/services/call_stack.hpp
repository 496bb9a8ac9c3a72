#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace clikora {

// The current thread's call stack as symbol lines, innermost first (this
// function's own frame is the first), one per frame in the form
// "<number> <image> 0x<address> <symbol> + <offset>": the image is the file name
// of the executable or library, the symbol the demangled function name (the
// address when the image exports none). Symbols of the executable itself are found
// only when it exports them (linked with -rdynamic).
[[nodiscard]] std::vector<std::string> currentCallStackSymbols(std::size_t maxFrames = 128);

}  // namespace clikora
