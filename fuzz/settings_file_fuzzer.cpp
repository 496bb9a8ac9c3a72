// libFuzzer target for the settings file (the user-defaults document with its
// type tags and base64 data): any byte string either is no settings document, or
// gives readable entries and set-aside ones, without crashing. What it reports
// is plain printable text that never quotes the input; the readable entries
// write out and read back to the same text, with nothing set aside.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "platform/user_defaults_document.hpp"

namespace {

bool isPrintableAscii(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace clikora::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DecodedDefaultsDocument document = decodeDefaultsDocument(text);
  if (document.notADocument) {
    if (!isPrintableAscii(*document.notADocument)) __builtin_trap();
    if (!document.values.empty() || !document.unreadable.empty()) __builtin_trap();
    return 0;
  }
  for (const UnreadableDefaultsEntry& entry : document.unreadable) {
    if (!isPrintableAscii(entry.reason)) __builtin_trap();
    if (document.values.contains(entry.key)) __builtin_trap();
    // The set-aside text is the entry's JSON, well-formed however deep it is.
    if (!clikora::json::Value::accept(entry.storedText)) __builtin_trap();
  }

  const std::string encoded = encodeDefaultsDocument(document.values);
  const DecodedDefaultsDocument reread = decodeDefaultsDocument(encoded);
  if (reread.notADocument || !reread.unreadable.empty()) __builtin_trap();
  if (reread.values.size() != document.values.size()) __builtin_trap();
  // Compared as text, so that NaN and -0.0 count as the same value.
  if (encodeDefaultsDocument(reread.values) != encoded) __builtin_trap();
  return 0;
}
