// The folios' part of the program: its register bound for the front desk,
// and its windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

void RegisterFolios(WindowRegistry& windows);

}  // namespace hostra
