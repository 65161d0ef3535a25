// The customers' and suppliers' windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

void RegisterPartners(WindowRegistry& windows);

}  // namespace hostra
