/*
 * Holds the fixed list of icon names the profile manager offers; the function-local static array
 * lives for the whole program, so the span it returns never dangles.
 */
#include "ui/window/root_view_state.hpp"

#include <array>

namespace clikora::ui {

std::span<const std::string_view> profileIcons() {
  static constexpr std::array<std::string_view, 23> kIcons{
      "computermouse", "brand_logitech",  "brand_razer",     "brand_steelseries", "brand_corsair",
      "brand_asus",    "brand_apple",     "brand_microsoft", "brand_hp",          "brand_dell",
      "brand_hyperx",  "brand_alienware", "brand_msi",       "brand_lenovo",      "brand_acer",
      "brand_sony",    "brand_samsung",   "brand_xiaomi",    "brand_huawei",      "brand_valve",
      "brand_nvidia",  "brand_intel",     "brand_amd"};
  return kIcons;
}

}  // namespace clikora::ui
