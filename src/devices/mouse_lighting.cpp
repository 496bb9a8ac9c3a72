/*
 * Maps each lighting effect to its raw text and its display title, parses raw text by comparing it
 * with toString of each effect in kAllMouseLightingEffects, and tells which zone settings an
 * effect uses: colour for solid and breathing, intensity and duration for cycle and breathing.
 * Because parsing goes through toString, the two always agree for the four listed effects.
 */
#include "devices/mouse_lighting.hpp"

namespace clikora {

std::string_view toString(MouseLightingEffect effect) {
  switch (effect) {
    case MouseLightingEffect::off:
      return "off";
    case MouseLightingEffect::solid:
      return "solid";
    case MouseLightingEffect::cycle:
      return "cycle";
    case MouseLightingEffect::breathing:
      return "breathing";
  }
  // Reached only for a value outside the four enumerators, such as one cast from an integer.
  return "off";
}

std::optional<MouseLightingEffect> mouseLightingEffectFromString(std::string_view raw) {
  for (const auto effect : kAllMouseLightingEffects)
    if (toString(effect) == raw) return effect;
  return std::nullopt;
}

std::string_view title(MouseLightingEffect effect) {
  switch (effect) {
    case MouseLightingEffect::off:
      return "Off";
    case MouseLightingEffect::solid:
      return "Solid";
    case MouseLightingEffect::cycle:
      return "Color cycle";
    case MouseLightingEffect::breathing:
      return "Breathing";
  }
  return "Off";
}

bool usesColor(MouseLightingEffect effect) {
  return effect == MouseLightingEffect::solid || effect == MouseLightingEffect::breathing;
}

bool supportsIntensity(MouseLightingEffect effect) {
  return effect == MouseLightingEffect::cycle || effect == MouseLightingEffect::breathing;
}

bool supportsDuration(MouseLightingEffect effect) {
  return effect == MouseLightingEffect::cycle || effect == MouseLightingEffect::breathing;
}

}  // namespace clikora
