#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace clikora {

// A 128-bit universally unique identifier. Text form is the canonical 36-character
// upper-case form; parsing accepts either case.
class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  Uuid() = default;  // the nil UUID
  explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A random (version 4) UUID.
  static Uuid random();
  static std::optional<Uuid> parse(std::string_view text);

  [[nodiscard]] std::string toString() const;
  [[nodiscard]] const Bytes& bytes() const { return bytes_; }
  [[nodiscard]] bool isNil() const { return bytes_ == Bytes{}; }

  auto operator<=>(const Uuid&) const = default;

 private:
  Bytes bytes_{};
};

}  // namespace clikora

template <>
struct std::hash<clikora::Uuid> {
  std::size_t operator()(const clikora::Uuid& uuid) const noexcept;
};
