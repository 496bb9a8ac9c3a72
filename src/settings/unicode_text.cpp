#include "settings/unicode_text.hpp"

#include <utf8proc.h>

#include <cstdint>

namespace clikora {
namespace {

bool isWhitespaceOrNewline(utf8proc_int32_t codePoint) {
  if (codePoint >= 0x09 && codePoint <= 0x0D) return true;
  if (codePoint == 0x85) return true;
  const utf8proc_category_t category = utf8proc_category(codePoint);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

const utf8proc_uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

// Decodes the code point at `offset`; `length` is 0 when the bytes there are invalid.
struct Decoded {
  utf8proc_int32_t codePoint = -1;
  std::size_t length = 0;
};

Decoded decodeAt(std::string_view text, std::size_t offset) {
  Decoded decoded;
  const auto remaining = static_cast<utf8proc_ssize_t>(text.size() - offset);
  const utf8proc_ssize_t length =
      utf8proc_iterate(bytesOf(text) + offset, remaining, &decoded.codePoint);
  if (length > 0) decoded.length = static_cast<std::size_t>(length);
  return decoded;
}

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decodeAt(text, begin);
    if (decoded.length == 0 || !isWhitespaceOrNewline(decoded.codePoint)) break;
    begin += decoded.length;
  }
  // Walk forward from `begin`, remembering where the last non-space code point ends.
  std::size_t end = begin;
  std::size_t offset = begin;
  while (offset < text.size()) {
    const Decoded decoded = decodeAt(text, offset);
    if (decoded.length == 0) {
      ++offset;
      end = offset;
      continue;
    }
    offset += decoded.length;
    if (!isWhitespaceOrNewline(decoded.codePoint)) end = offset;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string lowercased(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const Decoded decoded = decodeAt(text, offset);
    if (decoded.length == 0) return std::string(text);
    utf8proc_uint8_t buffer[4];
    const utf8proc_ssize_t written =
        utf8proc_encode_char(utf8proc_tolower(decoded.codePoint), buffer);
    result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
    offset += decoded.length;
  }
  return result;
}

}  // namespace clikora
