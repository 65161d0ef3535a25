// The attendance windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// FrmKq (员工考勤), frmCx (考勤查询), frmCheck (考勤修订), FrmTj (考勤统计)
// and FrmKqCount, which has no menu button.
void RegisterAttendance(WindowRegistry& windows);

}  // namespace hostra
