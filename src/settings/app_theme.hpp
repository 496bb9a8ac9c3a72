#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/json.hpp"

namespace clikora {

// The user's choice of appearance: follow the system, light or dark. Stored by its
// raw value ("system", "light", "dark").
enum class AppTheme { system, light, dark };

inline constexpr std::array<AppTheme, 3> kAllAppThemes = {AppTheme::system, AppTheme::light,
                                                          AppTheme::dark};

// Colour scheme of the window content.
enum class ColorScheme { light, dark };

// Named application-wide appearances: the standard light (aqua) and dark (dark aqua) ones.
enum class NamedAppearance { aqua, darkAqua };

// The raw value, which is also the theme's identity.
std::string_view toString(AppTheme theme);
// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<AppTheme> appThemeFromString(std::string_view raw);
std::string_view title(AppTheme theme);
// None for the system theme, which hands the choice back to the system.
std::optional<ColorScheme> colorScheme(AppTheme theme);
std::optional<NamedAppearance> nsAppearance(AppTheme theme);

}  // namespace clikora

template <>
struct clikora::json::EnumCoding<clikora::AppTheme> {
  static std::string_view toRaw(AppTheme theme) { return toString(theme); }
  static std::optional<AppTheme> fromRaw(std::string_view raw) { return appThemeFromString(raw); }
};
