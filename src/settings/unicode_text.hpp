#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace clikora {

// Removes Unicode white space and line breaks (the separator categories, the
// ASCII controls tab to carriage return, and next-line) from both ends of UTF-8
// text. Bytes that are not valid UTF-8 count as non-space.
std::string trimmedWhitespaceAndNewlines(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters) in UTF-8
// text: an emoji sequence or a letter with its combining marks counts once. A byte
// that is not valid UTF-8 counts as one character of its own.
std::size_t graphemeCount(std::string_view text);

// The first `count` user-perceived characters of UTF-8 text, counted as above;
// the whole text when it has no more than that.
std::string graphemePrefix(std::string_view text, std::size_t count);

// The longest name, in user-perceived characters, a profile or a mouse is given.
inline constexpr std::size_t maxNameGraphemes = 64;

// A name as the user may give it to a profile or a mouse: each run of control
// characters, line and paragraph separators becomes one space, bytes that are not
// valid UTF-8 become U+FFFD (so the name is stored as it is shown), white space is
// trimmed from both ends, and the result is cut to `maxGraphemes` user-perceived
// characters. Empty when nothing but white space and controls was given.
std::string sanitizedName(std::string_view text, std::size_t maxGraphemes = maxNameGraphemes);

// Lower-cases UTF-8 text code point by code point; invalid UTF-8 is returned unchanged.
std::string lowercased(std::string_view text);

// Case-folds UTF-8 text in composed form, so that texts differing only in letter
// case compare equal ("STRASSE" and "straße", "ΣΟΦΟΣ" and "σοφος"); invalid UTF-8 is
// returned unchanged.
std::string caseFolded(std::string_view text);

}  // namespace clikora
