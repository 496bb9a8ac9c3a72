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

// Lower-cases UTF-8 text code point by code point; invalid UTF-8 is returned unchanged.
std::string lowercased(std::string_view text);

// Case-folds UTF-8 text in composed form, so that texts differing only in letter
// case compare equal ("STRASSE" and "straße", "ΣΟΦΟΣ" and "σοφος"); invalid UTF-8 is
// returned unchanged.
std::string caseFolded(std::string_view text);

}  // namespace clikora
