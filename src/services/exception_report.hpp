#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace clikora {

// The severity of an exception report, sent by its raw value.
enum class PostHogExceptionLevel { error, warning, fatal };

[[nodiscard]] std::string_view toString(PostHogExceptionLevel level);
// Exactly "error", "warning" or "fatal"; none for any other text.
[[nodiscard]] std::optional<PostHogExceptionLevel> postHogExceptionLevelFromString(
    std::string_view text);

namespace exception_report {

// The longest exception value sent, in user-perceived characters.
inline constexpr std::size_t maxValueLength = 1024;

// The first `maxLength` user-perceived characters (grapheme clusters) of UTF-8
// text; shorter text is returned unchanged. No marker is added. A byte that is not
// valid UTF-8 counts as one character.
[[nodiscard]] std::string truncated(std::string_view text, std::size_t maxLength = maxValueLength);

// One frame map, {"filename", "function", "in_app", "platform"}, from a call-stack
// line of the form "<number> <image> <address> <symbol> + <offset>". A line of
// fewer than four blank-separated pieces gives filename "unknown" and the whole
// trimmed line as the function.
[[nodiscard]] json::Value parseStackSymbol(std::string_view line);

// Frame maps, outermost first, from call-stack lines listed innermost first.
[[nodiscard]] std::vector<json::Value> framesFromCallStack(const std::vector<std::string>& lines);

// The exception entry: "type", "value", "mechanism" and, when there are frames,
// "stacktrace" {"type": "raw", "frames": ...}.
[[nodiscard]] json::Value entry(std::string_view type, std::string_view value, bool handled,
                                const std::vector<json::Value>& frames);

// "std::filesystem::filesystem_error" -> "filesystem_error"; template arguments
// and parameter lists are kept with the name they belong to.
[[nodiscard]] std::string unqualifiedTypeName(std::string_view qualifiedName);

// The readable (demangled) name of a type from its typeid name.
[[nodiscard]] std::string demangledTypeName(const char* mangledName);

}  // namespace exception_report
}  // namespace clikora
