/*
 * Trims the text, requires a leading '[', then walks its structural bytes from just after that
 * bracket while counting nesting depth: a comma at depth zero cuts an element, and the first ']'
 * at depth zero ends the array.
 */
#include "base/json_array_elements.hpp"

#include <cstddef>

#include "base/json_structure.hpp"

namespace clikora::json {
namespace {

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string_view> arrayElementTexts(std::string_view text) {
  std::vector<std::string_view> elements;
  const std::string_view body = trimmed(text);
  if (body.empty() || body.front() != '[') return elements;

  // Blank pieces, such as those from "[]" or "[1,,2]", are dropped here, so "[]" gives no
  // elements.
  const auto addElement = [&](std::size_t begin, std::size_t end) {
    const std::string_view element = trimmed(body.substr(begin, end - begin));
    if (!element.empty()) elements.push_back(element);
  };
  // Nesting below the array itself; a closing bracket with nothing open inside
  // the array ends it (']') or belongs to a broken element ('}').
  std::size_t depth = 0;
  std::size_t elementBegin = 1;
  bool closed = false;
  // Example: "[1, {\"a\":[2,3]}, x]" gives "1", "{\"a\":[2,3]}" and "x"; the comma inside the
  // nested array is skipped at depth one.
  forEachStructuralByte(body, 1, [&](std::size_t offset, char c) {
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth > 0) {
        --depth;
      } else if (c == ']') {
        addElement(elementBegin, offset);
        closed = true;
        return false;
      }
    } else if (depth == 0) {  // a comma between elements
      addElement(elementBegin, offset);
      elementBegin = offset + 1;
    }
    return true;
  });
  if (closed) return elements;
  // Reached only when the array is unclosed.
  addElement(elementBegin, body.size());
  return elements;
}

}  // namespace clikora::json
