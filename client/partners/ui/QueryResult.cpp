#include "client/partners/ui/QueryResult.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

namespace hostra {

void ShowQueryResult(QWidget* parent, int aborted)
{
    if (!CmnGrd::Loaded())
        return;
    CmnGrd& shown = CmnGrd::Instance();
    shown.hide();
    if (aborted == kSearchUnread) {
        // Told by the search: a part is missing, so nothing is shown as the result.
    } else if (shown.Grd()->Rows() <= 1) {
        tavo::ui::Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, parent);
    } else {
        // "Check": the view is built from this query's columns.
        shown.SetTimer1Tag(kCmdCheck);
        shown.ShowModal();
        CmnQuery::Unload();
    }
    CmnGrd::Unload();
}

}  // namespace hostra
