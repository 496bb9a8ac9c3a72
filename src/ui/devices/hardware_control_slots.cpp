/*
 * Defines DeviceCardPart's virtual destructor out of line.
 */
#include "ui/devices/hardware_control_slots.hpp"

namespace clikora::ui {

DeviceCardPart::~DeviceCardPart() = default;

}  // namespace clikora::ui
