#pragma once

#include <string>
#include <string_view>

namespace clikora {

// ASCII letters in lower case, every other byte as it is. For protocol and
// identifier texts (hosts, schemes, hexadecimal ids, transports), which must not
// follow the user's locale.
[[nodiscard]] inline char asciiLower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

[[nodiscard]] inline std::string asciiLowercase(std::string_view text) {
  std::string result(text);
  for (char& character : result) character = asciiLower(character);
  return result;
}

}  // namespace clikora
