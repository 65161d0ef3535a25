#include "client/folios/ui/FolioBalanceList.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/BalanceList.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QPointer>

namespace hostra {

namespace {

bool g_running = false;

QString RoomPhone(ProtocolApi& api, const QString& room)
{
    if (room.isEmpty())
        return QString();
    // "" for a room that is not there or could not be read: the cell stays
    // empty, and a record's text is data whatever it holds.
    const QString record = GetKfjbxx(api, room);
    if (record.isEmpty())
        return QString();
    return tavo::GetTagValue(record, QStringLiteral("电话号码"));
}

// The list fills until the operator closes it or stops it.
bool Stopped(const QPointer<CmnGrd>& list)
{
    return !list || !list->isVisible() || list->Timer1Tag() == kCmdAbort;
}

}  // namespace

void Yecy_cmd_Click() { Yecy_cmd_Click(Protocol(), FyxxFrm::Instance()); }

void Yecy_cmd_Click(ProtocolApi& api, FyxxFrm& feeWindow)
{
    if (g_running)
        return;
    g_running = true;
    const struct Done {
        ~Done() { g_running = false; }
    } done;
    const QPointer<FyxxFrm> fee(&feeWindow);
    bool answered = false;
    const QStringList folios = folios::FolioRegister(api).LoadJzhQd(&answered);
    // An unread register is no hotel without open folios: told, and no list
    // is made of it.
    if (!answered) {
        tavo::ui::Messages().showMessage(folios::kBalanceListUnread, QStringLiteral("错误"));
        return;
    }
    if (folios.isEmpty())
        return;
    const std::optional<QString> typed = tavo::ui::Messages().inputBox(
        QStringLiteral("请输入账号信用余额下限，小于下限的账号将显示，不输入表示所有账号均列出："),
        QStringLiteral("请输入"));
    const std::optional<tavo::Money> limit = folios::ReadBalanceLimit(typed.value_or(QString()));

    QPointer<CmnGrd> list(&CmnGrd::Instance());
    list->setWindowTitle(folios::BalanceListCaption(limit, Clock().today()));
    FlexGrid* grd = list->Grd();
    grd->Clear();
    grd->SetCols(int(folios::BalanceListCaptions().size()));
    grd->SetRows(1);
    grd->Matrix().SetRowTexts(0, folios::BalanceListCaptions());
    // The rows show while they are added; closing the window stops the fill.
    list->SetTimer1Tag(kCmdWait);
    list->show();
    list->Timer1_Timer();
    for (const QString& folio : folios) {
        if (Stopped(list))
            break;
        folios::FolioAccount account(api);
        account.load(folio);
        if (Stopped(list))
            break;
        const QString phone = RoomPhone(api, account.defaultGuest().room);
        if (Stopped(list))
            break;
        if (folios::BalanceListed(account, limit)) {
            FlexGrid* rows = list->Grd();
            rows->SetRows(rows->Rows() + 1);
            rows->Matrix().SetRowTexts(rows->Rows() - 1, folios::BalanceRow(account, phone));
        }
        api.YieldEvents();
    }
    if (!list)
        return;
    // Closed during the fill: the operator wants no list, so the run ends
    // here and nothing more opens.
    if (list->CloseAsked() || !list->isVisible()) {
        CmnGrd::Unload();
        return;
    }
    // Finished or stopped: what was read so far stays listed, to pick from.
    list->hide();
    list->SetTimer1Tag(kCmdCheck);
    list->SetViewOnly(0);
    list->GrdView()->SetTag(QString());
    list->ShowModal();
    if (!list)
        return;
    const FlexGrid* view = list->GrdView();
    const int row = view->Tag().toInt();
    QString chosen;
    if (row > 0 && row < view->Rows()) {
        for (int c = 0; c < view->Cols(); ++c)
            if (view->TextMatrix(0, c) == folios::BalanceListCaptions().at(folios::kBalanceFolioCol))
                chosen = view->TextMatrix(row, c);
    }
    CmnGrd::Unload();
    if (!fee || !FolioNumber::valid(chosen))
        return;
    fee->Jzh()->setEditText(chosen);
    ShowOnScreen(fee);
}

}  // namespace hostra
