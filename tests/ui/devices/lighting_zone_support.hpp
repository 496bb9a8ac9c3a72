#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "devices/mouse_lighting.hpp"

namespace clikora::testing {

// A colour lighting zone offering off, solid, colour cycle and breathing, with
// the effect, colour, brightness and speed a test gives it.
inline MouseLightingZone lightingZone(std::int64_t id, std::string name, MouseLightingEffect effect,
                                      MouseLightingColor color = {0, 128, 255},
                                      std::int64_t intensityPercent = 60,
                                      std::int64_t durationMs = 2000) {
  MouseLightingZone zone;
  zone.id = id;
  zone.name = std::move(name);
  zone.supportedEffects = {MouseLightingEffect::off, MouseLightingEffect::solid,
                           MouseLightingEffect::cycle, MouseLightingEffect::breathing};
  zone.supportsColor = true;
  zone.effect = effect;
  zone.color = color;
  zone.intensityPercent = intensityPercent;
  zone.durationMs = durationMs;
  return zone;
}

}  // namespace clikora::testing
