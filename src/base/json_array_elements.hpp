#pragma once

#include <string_view>
#include <vector>

namespace clikora::json {

// The texts of the elements of the JSON array that `text` holds, in order, found
// from its brackets, quotes and commas alone, so that one element that is not
// valid JSON (a stray byte, a broken escape) does not hide the others. Each text
// is trimmed of the white space around it and is to be parsed on its own; blank
// ones are left out. An array left unclosed gives the elements up to the end of
// the text, the last one as far as it goes; anything after the closing bracket is
// ignored. Text that does not start, after white space, with '[' gives none.
[[nodiscard]] std::vector<std::string_view> arrayElementTexts(std::string_view text);

}  // namespace clikora::json
