// The device and media windows in the main menu's registry. The camera
// window has no menu entry of its own: other windows reach it through Cam().
#pragma once

namespace hostra {

class WindowRegistry;

void RegisterDevices(WindowRegistry& windows);

}  // namespace hostra
