#pragma once

#include <cstddef>
#include <string_view>

namespace clikora::json {

// Calls `visit(offset, c)`, in order, for each byte of `text` from `from` on that
// gives JSON text its structure: a bracket, a brace or a comma that lies outside
// every string. Stops early when `visit` returns false. Reads bytes alone, so it
// bounds or splits text before any parse, well-formed or not.
template <typename Visit>
void forEachStructuralByte(std::string_view text, std::size_t from, Visit&& visit) {
  bool inString = false;
  bool escaped = false;
  for (std::size_t offset = from; offset < text.size(); ++offset) {
    const char c = text[offset];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ',') {
      if (!visit(offset, c)) return;
    }
  }
}

}  // namespace clikora::json
