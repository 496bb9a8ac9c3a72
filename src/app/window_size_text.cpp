/*
 * Converts a window size to and from the text "{width, height}". Writing uses the shortest exact
 * form of each number; reading is a small hand-written parser over a string_view that each helper
 * shortens as it consumes text.
 */
#include "app/window_size_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace clikora {

namespace {

std::string numberText(double value) {
  // to_chars with no format gives the shortest form that reads back exactly; 64 bytes holds any
  // double written that way.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

// Only spaces and tabs are skipped; a newline anywhere makes the text fail to read.
void skipSpaces(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

bool consume(std::string_view& text, char expected) {
  skipSpaces(text);
  if (text.empty() || text.front() != expected) return false;
  text.remove_prefix(1);
  return true;
}

// from_chars accepts no leading space or '+', so spaces are skipped first. "1e999" fails as out of
// range, and "inf" or "nan" parse but are turned away as not finite. On failure the text is left
// as it was.
std::optional<double> number(std::string_view& text) {
  skipSpaces(text);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  return value;
}

}  // namespace

std::string windowSizeText(platform::Size size) {
  return "{" + numberText(size.width) + ", " + numberText(size.height) + "}";
}

std::optional<platform::Size> windowSizeFromText(std::string_view text) {
  if (!consume(text, '{')) return std::nullopt;
  const auto width = number(text);
  if (!width || !consume(text, ',')) return std::nullopt;
  const auto height = number(text);
  if (!height || !consume(text, '}')) return std::nullopt;
  skipSpaces(text);
  // Trailing text is refused: "{1, 2}" reads, "{1, 2}x" gives none.
  if (!text.empty()) return std::nullopt;
  return platform::Size{*width, *height};
}

}  // namespace clikora
