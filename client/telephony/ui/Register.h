// The call-accounting windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// Accntfrm (电话计费) and HdfjFrm (话单分拣).
void RegisterTelephony(WindowRegistry& windows);

}  // namespace hostra
