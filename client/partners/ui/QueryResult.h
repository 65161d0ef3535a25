// The end of a partner query whose rows are in CmnGrd's Grd: the rows found
// are shown, also after a stop; only a list without rows says that nothing
// was found ("没有找到满足条件的信息！", "重新查询").
#pragma once

class QWidget;

namespace hostra {

void ShowQueryResult(QWidget* parent);

}  // namespace hostra
