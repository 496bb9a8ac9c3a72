/*
 * Maps each AppTheme to its stored raw value, its display title, a content colour scheme and a
 * named appearance, and parses text back through the same raw values. Parsing compares the text
 * against toString of every entry in kAllAppThemes, so the raw strings are written only once.
 */
#include "settings/app_theme.hpp"

namespace clikora {

std::string_view toString(AppTheme theme) {
  switch (theme) {
    case AppTheme::system:
      return "system";
    case AppTheme::light:
      return "light";
    case AppTheme::dark:
      return "dark";
  }
  // Reached only by a value outside the three enumerators, which is given the system theme's text.
  return "system";
}

std::optional<AppTheme> appThemeFromString(std::string_view raw) {
  // A new theme needs its case in toString and an entry in kAllAppThemes to become parseable.
  for (AppTheme theme : kAllAppThemes)
    if (toString(theme) == raw) return theme;
  return std::nullopt;
}

std::string_view title(AppTheme theme) {
  switch (theme) {
    case AppTheme::system:
      return "System";
    case AppTheme::light:
      return "Light";
    case AppTheme::dark:
      return "Dark";
  }
  return "System";
}

std::optional<ColorScheme> colorScheme(AppTheme theme) {
  switch (theme) {
    case AppTheme::system:
      return std::nullopt;
    case AppTheme::light:
      return ColorScheme::light;
    case AppTheme::dark:
      return ColorScheme::dark;
  }
  return std::nullopt;
}

std::optional<NamedAppearance> nsAppearance(AppTheme theme) {
  switch (theme) {
    case AppTheme::system:
      return std::nullopt;
    case AppTheme::light:
      return NamedAppearance::aqua;
    case AppTheme::dark:
      return NamedAppearance::darkAqua;
  }
  return std::nullopt;
}

}  // namespace clikora
