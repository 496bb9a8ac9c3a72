#pragma once

#include <string>
#include <string_view>

namespace clikora {

// Removes Unicode white space and line breaks (the separator categories, the
// ASCII controls tab to carriage return, and next-line) from both ends of UTF-8
// text. Bytes that are not valid UTF-8 count as non-space.
std::string trimmedWhitespaceAndNewlines(std::string_view text);

// Lower-cases UTF-8 text code point by code point; invalid UTF-8 is returned unchanged.
std::string lowercased(std::string_view text);

}  // namespace clikora
