// The shell's own windows in the main menu's registry: parameters, accounts,
// the operation-log query, categories, the database browser and the
// print-format editor. The program calls it once at start-up; each feature
// library adds its own windows the same way.
#pragma once

namespace hostra {

class ProtocolTreeStore;
class WindowRegistry;

// serverTree binds the tree editors to the server; it must outlive the
// registry's windows.
void RegisterShell(WindowRegistry& windows, ProtocolTreeStore& serverTree);

}  // namespace hostra
