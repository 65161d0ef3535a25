// The front desk's windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

void RegisterFrontdesk(WindowRegistry& windows);

}  // namespace hostra
