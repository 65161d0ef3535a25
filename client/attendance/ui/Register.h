// The attendance windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// FrmKq (员工考勤), frmCx (考勤查询) and frmCheck (考勤修订).
void RegisterAttendance(WindowRegistry& windows);

}  // namespace hostra
