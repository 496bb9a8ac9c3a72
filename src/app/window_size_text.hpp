#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window.hpp"

namespace clikora {

// The text form of a size, "{width, height}", with each number in its shortest
// form that reads back exactly (900 by 760 gives "{900, 760}").
std::string windowSizeText(platform::Size size);
// Reads that form back; white space around the numbers is allowed. None for any
// other text, including numbers that are not finite.
std::optional<platform::Size> windowSizeFromText(std::string_view text);

}  // namespace clikora
