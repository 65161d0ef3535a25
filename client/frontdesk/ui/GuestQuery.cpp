#include "client/frontdesk/ui/GuestQuery.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/RoomGuestList.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

#include <QGroupBox>
#include <QPointer>

namespace hostra {

void Zkcx_cmd_Click()
{
    const QStringList& fields = GuestQueryFields();
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    // The date range is offered, but only the conditions select the guests.
    query->DateFrm()->setEnabled(true);
    query->SetDefaultDates();
    query->setWindowTitle(QStringLiteral("请输入现住客人信息查询组合条件"));
    query->SetFields(fields, QString());
    query->SetTag(QString());
    query->ShowModal();
    if (!query)
        return;
    const QString conditions = query->Tag();
    if (conditions.isEmpty())
        return;

    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(QStringLiteral("现住客人信息查询结果"));
    shown.show();
    FlexGrid* grd = shown.Grd();
    grd->Clear();
    grd->SetCols(int(fields.size()));
    grd->SetRows(1);
    grd->Matrix().SetRowTexts(0, fields);

    ProtocolApi& api = Protocol();
    const QString folder = ParaTexts().Text(QStringLiteral("KfxxLj"));
    // The rooms' databases as one list: one that could not be read is told,
    // never taken for a hotel without guests.
    const CheckedList databases = DatabaseNamesChecked(api, folder, QStringLiteral("*.rvl"));
    if (!databases.answered()) {
        CmnGrd::Instance().hide();
        tavo::ui::Messages().showMessage(QStringLiteral("客房入住数据库清单读取失败，请重新查询！"),
                                         QStringLiteral("错误"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None,
                                         nullptr);
        CmnGrd::Unload();
        return;
    }
    int aborted = 0;
    for (int n = 1; n <= kMaxStayDatabases && n <= databases.entries.size(); ++n) {
        const QString& name = databases.entries.at(n - 1);
        if (IsRoomStayDatabaseName(name) && query)
            query->CmnSearch(folder + name, kRoomStayItem, conditions, -1, aborted);
        if (aborted != 0 || !CmnGrd::Loaded())
            break;
        api.YieldEvents();
    }

    if (!CmnGrd::Loaded())
        aborted = 1;
    CmnGrd& result = CmnGrd::Instance();
    result.hide();
    // A search that could not be read is told already: it found nothing
    // only in the sense that nothing stands to be shown.
    if (aborted == kSearchUnread) {
        CmnGrd::Unload();
        return;
    }
    if (result.Grd()->Rows() <= 1 || aborted != 0) {
        tavo::ui::Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, nullptr);
        CmnGrd::Unload();
        return;
    }
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}

}  // namespace hostra
