// The end of a partner query whose rows are in CmnGrd's Grd: the rows found
// are shown, also after a stop; only a list without rows says that nothing
// was found ("没有找到满足条件的信息！", "重新查询"). A search whose reads
// failed (aborted kSearchUnread, told by the search) shows nothing more.
#pragma once

class QWidget;

namespace hostra {

void ShowQueryResult(QWidget* parent, int aborted = 0);

}  // namespace hostra
