#pragma once

#include <QFont>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

// A text style in the monospaced design, for values that change under the eye
// (debounce times, slider values), so the digits do not shift.
[[nodiscard]] QFont monospacedFont(TextStyle style, QFont::Weight weight = QFont::Normal);

}  // namespace clikora::ui
