#pragma once

namespace clikora {

// Puts the vendor protocol drivers (Logitech HID++, Razer USB, SteelSeries) in the
// driver factory's registry with their real timing; the ids without a driver yet
// keep their stand-ins, which build nothing.
void installVendorDrivers();

}  // namespace clikora
