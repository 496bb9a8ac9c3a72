/*
 * Checks whether a URL may receive a request that carries a secret. checkServiceAddress first
 * rejects blank and control bytes and requires an http or https scheme. It then cuts the authority
 * out of the rest, keeps only what follows its last '@', and splits host from port; a bracketed
 * host keeps its brackets. Both parts are checked by character class. The helpers then decide
 * loopback: https is always allowed, and plain http only when the lowercased host is localhost,
 * [::1] or a four-part dotted address whose first part is 127.
 */
#include "platform/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/ascii.hpp"

namespace clikora::platform {
namespace {

// Accepts one to three ASCII digits with a value of at most 255. Leading zeros pass, so "007"
// counts as 7, while "256" and "1000" fail.
bool isDecimalOctet(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

bool isLoopbackIPv4(std::string_view host) {
  std::size_t parts = 0;
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = host.find('.', begin);
    // On the last part dot is npos, so the length overshoots; substr clamps it to the end of the
    // string.
    const std::string_view part = host.substr(begin, dot - begin);
    if (!isDecimalOctet(part)) return false;
    if (parts == 0 && part != "127") return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    begin = dot + 1;
  }
  return parts == 4;
}

// Lowercasing lets "LocalHost" match. "[::1]" is compared with its brackets because
// checkServiceAddress leaves them on the host.
bool isLoopbackHost(std::string_view host) {
  const std::string lower = asciiLowercase(host);
  return lower == "localhost" || lower == "[::1]" || isLoopbackIPv4(lower);
}

bool isHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

// A bracketed host needs at least one character between the brackets, and only hex digits, colons
// and dots inside. Any other host may use only letters, digits, '-', '.' and '_'. Label lengths
// and colon counts are not checked.
bool isValidHost(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
  }
  return std::all_of(host.begin(), host.end(), isHostCharacter);
}

}  // namespace

ServiceAddressCheck checkServiceAddress(std::string_view url) {
  // Any byte at or below space, or DEL, makes the address invalid before any parsing.
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return ServiceAddressCheck::invalid;
  }
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return ServiceAddressCheck::invalid;
  const std::string scheme = asciiLowercase(url.substr(0, schemeEnd));
  if (scheme != "https" && scheme != "http") return ServiceAddressCheck::invalid;

  const std::string_view rest = url.substr(schemeEnd + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  // After the closing bracket, either nothing or ':' and a port may follow; "[::1]x" is invalid.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return ServiceAddressCheck::invalid;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return ServiceAddressCheck::invalid;
      port = after.substr(1);
    }
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!isValidHost(host)) return ServiceAddressCheck::invalid;
  // The port may have at most five characters, all digits; its numeric value is not bounded
  // further.
  if (port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return ServiceAddressCheck::invalid;

  // Only here does the scheme matter: https is allowed for any valid host, and plain http only for
  // loopback.
  if (scheme == "https" || isLoopbackHost(host)) return ServiceAddressCheck::allowed;
  return ServiceAddressCheck::insecure;
}

}  // namespace clikora::platform
