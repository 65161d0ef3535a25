// The front-office registers in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// frmYsk (应收管理), frmWX (客房维护) and frmShw (失物招领); the menu writes
// its own log records before it opens the last two.
void RegisterRegisters(WindowRegistry& windows);

}  // namespace hostra
