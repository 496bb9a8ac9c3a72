/*
 * Builds the parts of an exception report: level names to and from text, a message cut by grapheme
 * clusters, frame maps parsed from call-stack text, the exception entry that wraps them, and a
 * short readable type name from a typeid name. The functions share no state and each works on its
 * arguments alone. A caller can chain them by demangling and shortening a type name, truncating
 * the message, turning call-stack lines into frames and handing all three to entry().
 */
#include "services/exception_report.hpp"

#include <cxxabi.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "settings/config.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {

// The switch names every enumerator, so the trailing return is reached only for a value outside
// them (for example, one made by a cast), which is reported as "error".
std::string_view toString(PostHogExceptionLevel level) {
  switch (level) {
    case PostHogExceptionLevel::error:
      return "error";
    case PostHogExceptionLevel::warning:
      return "warning";
    case PostHogExceptionLevel::fatal:
      return "fatal";
  }
  return "error";
}

// Tries each level's toString() text in turn, so the match is exact and case-sensitive: "Error" or
// " error" gives nullopt.
std::optional<PostHogExceptionLevel> postHogExceptionLevelFromString(std::string_view text) {
  for (auto level : {PostHogExceptionLevel::error, PostHogExceptionLevel::warning,
                     PostHogExceptionLevel::fatal}) {
    if (toString(level) == text) return level;
  }
  return std::nullopt;
}

namespace exception_report {

// Counts a character when it starts and cuts at the start of the one after the limit. With
// maxLength 2, "e" plus a combining acute, then "ab": "e" starts the first character, the accent
// joins it, "a" starts the second, and "b" would start a third, so the result is "e" plus the
// accent plus "a". Empty text, or text whose count equals the limit, comes back whole; maxLength 0
// gives "" for any non-empty text.
std::string truncated(std::string_view text, std::size_t maxLength) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t characters = 0;
  std::size_t offset = 0;
  utf8proc_int32_t previous = -1;
  // Carries utf8proc's grapheme state across calls so that multi-code-point sequences stay one
  // character; it is reset with previous after an invalid byte.
  utf8proc_int32_t breakState = 0;
  while (offset < text.size()) {
    utf8proc_int32_t codePoint = -1;
    const utf8proc_ssize_t length = utf8proc_iterate(
        bytes + offset, static_cast<utf8proc_ssize_t>(text.size() - offset), &codePoint);
    const bool valid = length > 0;
    // A new character starts at an invalid byte, after one, or at a grapheme break.
    const bool startsCharacter = !valid || previous < 0 ||
                                 utf8proc_grapheme_break_stateful(previous, codePoint, &breakState);
    if (startsCharacter) {
      // The check comes before the increment, so the limit is reached only when one more character
      // would begin.
      if (characters == maxLength) return std::string(text.substr(0, offset));
      ++characters;
    }
    if (valid) {
      previous = codePoint;
      offset += static_cast<std::size_t>(length);
    } else {
      // An invalid byte is skipped alone, and clearing previous makes the next code point start a
      // new character.
      previous = -1;
      breakState = 0;
      ++offset;
    }
  }
  return std::string(text);
}

json::Value parseStackSymbol(std::string_view line) {
  // The pieces below are views into this string, which must outlive them.
  const std::string trimmed = trimmedWhitespaceAndNewlines(line);
  std::vector<std::string_view> pieces;
  std::string_view rest = trimmed;
  while (!rest.empty()) {
    // Splits on single spaces only and skips empty pieces, so runs of spaces still give the same
    // pieces. Tabs do not separate.
    const std::size_t blank = rest.find(' ');
    const std::string_view piece = rest.substr(0, blank);
    if (!piece.empty()) pieces.push_back(piece);
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }

  std::string filename = "unknown";
  std::string function = trimmed;
  bool inApp = false;
  // Piece 1 is the image, piece 2 the address (ignored), and pieces 3 onward, joined again, are
  // the function with its "+ offset". For "3 Clikora 0x1a2b main + 52", this gives filename
  // "Clikora", function "main + 52" and in_app true.
  if (pieces.size() >= 4) {
    filename = std::string(pieces[1]);
    function.clear();
    for (std::size_t i = 3; i < pieces.size(); ++i) {
      if (i > 3) function += ' ';
      function += pieces[i];
    }
    inApp = filename.find(Config::appName) != std::string::npos ||
            filename.find(Config::bundleIdentifier) != std::string::npos || filename == "Clikora";
  }
  json::Value frame = json::Value::object();
  frame["filename"] = filename;
  frame["function"] = function;
  frame["in_app"] = inApp;
  frame["platform"] = "cocoa";
  return frame;
}

std::vector<json::Value> framesFromCallStack(const std::vector<std::string>& lines) {
  std::vector<json::Value> frames;
  frames.reserve(lines.size());
  // Walks the lines in reverse, so the last line becomes the first frame.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    frames.push_back(parseStackSymbol(*line));
  return frames;
}

json::Value entry(std::string_view type, std::string_view value, bool handled,
                  const std::vector<json::Value>& frames) {
  json::Value result = json::Value::object();
  result["type"] = std::string(type);
  result["value"] = std::string(value);
  result["mechanism"] = json::Value{{"type", "generic"}, {"handled", handled}};
  // With no frames the "stacktrace" key is left out entirely rather than sent empty.
  if (!frames.empty()) {
    json::Value stacktrace = json::Value::object();
    stacktrace["type"] = "raw";
    stacktrace["frames"] = json::Value(frames);
    result["stacktrace"] = std::move(stacktrace);
  }
  return result;
}

// For "ns::Box<std::string>::f(std::pair<int, int>)", the "::" inside <> and () are skipped, so
// the result is "f(std::pair<int, int>)". A '>' or ')' with no opener is ignored, so depth never
// goes below zero.
std::string unqualifiedTypeName(std::string_view qualifiedName) {
  // The last "::" outside template arguments and parentheses starts the name.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < qualifiedName.size(); ++i) {
    const char c = qualifiedName[i];
    if (c == '<' || c == '(') {
      ++depth;
    } else if ((c == '>' || c == ')') && depth > 0) {
      --depth;
    } else if (depth == 0 && c == ':' && i + 1 < qualifiedName.size() &&
               qualifiedName[i + 1] == ':') {
      start = i + 2;
      // Steps over the second colon of the pair.
      ++i;
    }
  }
  return std::string(qualifiedName.substr(start));
}

// A null name gives "unknown". If demangling fails (status not 0), the mangled name comes back
// unchanged.
std::string demangledTypeName(const char* mangledName) {
  if (mangledName == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
  // The characters are copied into the returned string before the buffer is freed.
  if (status == 0 && demangled) return demangled.get();
  return mangledName;
}

}  // namespace exception_report
}  // namespace clikora
