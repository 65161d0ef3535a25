#include "client/folios/rules/RoomFeeLine.h"

#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/CheckoutListing.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

namespace hostra::folios {

QString RoomFeeLineRecord(const QStringList& row, const QString& dept, const QString& handler)
{
    const std::optional<tavo::Money> fee = FeeValue(row.value(kFeeCol));
    if (!fee)
        return QString();
    // The amount the reports sum is the fee as evaluated, never the text typed.
    return BuildChargeRecord(ChargeKind::RoomFee, {{QStringLiteral("费用名称"), kRoomFeeLineName},
                                                   {QStringLiteral("房间号"), row.value(kRoomCol)},
                                                   {QStringLiteral("客人"), row.value(kGuestCol)},
                                                   {QStringLiteral("日期"), row.value(kCheckoutDateCol)},
                                                   {QStringLiteral("时间"), row.value(kCheckoutTimeCol)},
                                                   {QStringLiteral("金额"), fee->toString()},
                                                   {QStringLiteral("备注"), kRoomFeeLineRemark},
                                                   {QStringLiteral("经办单位"), dept},
                                                   {QStringLiteral("经办人"), handler}});
}

PostingResult SaveRoomFeeLine(ChargeLedger& ledger, const QString& folio, const QStringList& row,
                              const QString& dept, const QString& handler)
{
    const QString record = RoomFeeLineRecord(row, dept, handler);
    PostingResult result;
    if (!record.isEmpty())
        result = ledger.SaveBills(folio, int(ChargeKind::RoomFee), record);
    if (result.unconfirmed) {
        // Whether the fee stands is not known: the next try settles it first.
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
    } else if (result.journalMissing()) {
        // The fee stands in the folio: it must not be posted again. Its copy
        // waits in the backlog: refused, it is told failed; its answer lost,
        // unconfirmed.
        if (const std::optional<JournalNotice> notice = JournalCopyNotice(result, ledger.backlog()))
            tavo::ui::Messages().showMessage(notice->text,
                                             notice->unconfirmed ? kSaveUnconfirmedTitle : QStringLiteral("意外错误"));
    } else if (!result.folioWritten) {
        tavo::ui::Messages().showMessage(QStringLiteral("结账结算") + row.value(kRoomCol) + QStringLiteral("房间的") +
                                             row.value(kGuestCol) + QStringLiteral("房费保存失败,需要退出重新操作!"),
                                         QStringLiteral("意外错误"));
    }
    return result;
}

}  // namespace hostra::folios
