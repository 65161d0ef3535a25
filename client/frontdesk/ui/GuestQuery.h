// The in-house guest query of the main menu (both 住客查询 buttons): the
// operator states conditions on the fields of a guest's registration in the
// common query window; every room's stay is searched, and the matching guests
// are shown in the common result window.
#pragma once

namespace hostra {

void Zkcx_cmd_Click();

}  // namespace hostra
