// The folios' part of the program: its register bound for the front desk,
// its windows in the main menu's registry, and the fee window bound as the
// front desk's charges window.
#pragma once

namespace hostra {

class ProtocolTreeStore;
class WindowRegistry;

// The folio windows read folio databases as trees through serverTree, which
// must outlive them.
void RegisterFolios(WindowRegistry& windows, ProtocolTreeStore& serverTree);

}  // namespace hostra
