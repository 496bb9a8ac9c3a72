#pragma once

#include <QPalette>

#include "platform/window.hpp"

namespace clikora::platform {

// The palettes of the two standard appearances, drawn with the Fusion style.
QPalette appearancePalette(Appearance appearance);

}  // namespace clikora::platform
