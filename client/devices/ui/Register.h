// The device and media windows in the main menu's registry: the surveillance
// post (PicCap) and the snapshot browser (PicView). The service windows have
// no menu entry of their own: other windows reach them through Cam(),
// Player(), PicPopup() and BarCodes().
#pragma once

namespace hostra {

class WindowRegistry;

void RegisterDevices(WindowRegistry& windows);

}  // namespace hostra
