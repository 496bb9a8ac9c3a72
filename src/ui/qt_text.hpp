#pragma once

#include <QString>
#include <string_view>

namespace clikora::ui {

// The models' UTF-8 text (strings, views, the program's constant texts) as Qt text.
inline QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace clikora::ui
