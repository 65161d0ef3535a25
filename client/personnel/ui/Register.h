// The personnel windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// FrmYgxx (员工信息) and frmBm (部门设定); the record card frmManRecord as
// the staff list's "卡片" editor.
void RegisterPersonnel(WindowRegistry& windows);

}  // namespace hostra
