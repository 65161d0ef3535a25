/*
 * Turns what the operator entered into the tagged text stored for one charge, and turns a stored
 * entry back into operation-log text. Each builder gathers tag and value pairs in a hash, adds the
 * clerk and, for kinds without a panel time, the moment passed in, then hands the hash to
 * BuildChargeRecord, which sets the element order. The log functions read the same tags back, so a
 * tag renamed in a builder must be renamed there and in the kind's element list too. No state is
 * kept between calls.
 */
#include "client/folios/rules/ChargeEntries.h"

#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeKind.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QHash>
#include <QTime>

namespace hostra::folios {

namespace {

using Values = QHash<QString, QString>;

// The ledger's EntryDay reads 日期 back as an ISO date to choose the entry's journal. With another
// format here it would find no day, and the backlog would drop the entry's journal copy.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// Typed text as a record holds it.
QString Safe(const QString& text) { return tavo::SanitizeFieldText(text); }

void AddClerk(Values& values, const Clerk& clerk)
{
    values.insert(QStringLiteral("经办单位"), Safe(clerk.dept));
    values.insert(QStringLiteral("经办人"), Safe(clerk.name));
}

// Both parts come from one QDateTime, so an entry made at 23:59:59 cannot get the old day with the
// new day's 00:00:00.
void AddMoment(Values& values, const QDateTime& at)
{
    values.insert(QStringLiteral("日期"), at.toString(kDateFormat));
    values.insert(QStringLiteral("时间"), at.toString(kTimeFormat));
}

// An invalid date becomes an empty text, so BuildChargeRecord leaves 日期 out of the entry.
QString DateText(const QDate& date) { return date.isValid() ? date.toString(kDateFormat) : QString(); }

}  // namespace

// Returns a copy taken at the call: a Clerk already handed to a builder does not change when the
// session does.
Clerk CurrentClerk()
{
    const LoginSession& session = CurrentSession();
    return {session.dept, session.userName};
}

// The words are looked for anywhere in the text, so a longer kind name containing 现金 matches too.
// An empty kind matches none and counts as credit.
bool IsReceivedMoneyKind(const QString& kind)
{
    for (const char16_t* word : {u"实收", u"预付", u"定额", u"现金"})
        if (kind.contains(QString::fromUtf16(word)))
            return true;
    return false;
}

// Not the same split as IsReceivedMoneyKind: 定额 is money received and still needs a remark, while
// 限额 is credit and needs none.
bool DepositNeedsRemark(const QString& kind)
{
    return !kind.contains(QStringLiteral("限额")) && !kind.contains(QStringLiteral("预付"));
}

QString DepositRecord(const DepositEntry& entry, const Clerk& clerk, const QDateTime& at)
{
    Values values{{QStringLiteral("信用保证种类"), Safe(entry.kind)},
                  {QStringLiteral("支付方式"), Safe(entry.payment)},
                  {QStringLiteral("客人"), Safe(entry.guest)},
                  {QStringLiteral("备注"), Safe(entry.remark)}};
    AddMoment(values, at);
    // Exactly one amount tag is set. A 现金 deposit of 100 gets 实收金额 100.00 and no 信用金额;
    // DeletionLog, EntryLabel and the ledger's reversal all work from whichever one is present.
    values.insert(IsReceivedMoneyKind(entry.kind) ? QStringLiteral("实收金额") : QStringLiteral("信用金额"),
                  entry.amount.toString());
    AddClerk(values, clerk);
    return BuildChargeRecord(ChargeKind::Deposit, values);
}

QString RoomFeeRecord(const RoomFeeEntry& entry, const Clerk& clerk, const QDateTime& at)
{
    Values values{{QStringLiteral("费用名称"), Safe(entry.name)},
                  {QStringLiteral("房间号"), Safe(entry.room)},
                  {QStringLiteral("客人"), Safe(entry.guest)},
                  {QStringLiteral("金额"), entry.amount.toString()},
                  {QStringLiteral("备注"), Safe(entry.remark)}};
    AddMoment(values, at);
    AddClerk(values, clerk);
    return BuildChargeRecord(ChargeKind::RoomFee, values);
}

QString CateringRecord(const CateringEntry& entry, const Clerk& clerk, const QDateTime& at)
{
    // The quantity stays text and is not multiplied or compared with the amount here; the caller
    // supplies the final 金额.
    Values values{{QStringLiteral("费用名称"), Safe(entry.name)},   {QStringLiteral("结算地点"), Safe(entry.place)},
                  {QStringLiteral("计量单位"), Safe(entry.unit)},   {QStringLiteral("数量"), Safe(entry.quantity)},
                  {QStringLiteral("房间号"), Safe(entry.room)},     {QStringLiteral("客人"), Safe(entry.guest)},
                  {QStringLiteral("金额"), entry.amount.toString()}, {QStringLiteral("备注"), Safe(entry.remark)}};
    AddMoment(values, at);
    AddClerk(values, clerk);
    return BuildChargeRecord(ChargeKind::Catering, values);
}

QString BroadbandRecord(const BroadbandEntry& entry, const Clerk& clerk)
{
    // The hash has no order of its own, so the order of these lines does not matter. 金额 is the
    // total as given: it is not summed here from 基本金额 and 服务费.
    Values values{{QStringLiteral("费用名称"), Safe(entry.name)},
                  {QStringLiteral("房间号"), Safe(entry.room)},
                  {QStringLiteral("客人"), Safe(entry.guest)},
                  {QStringLiteral("网络端口"), Safe(entry.port)},
                  {QStringLiteral("时长"), Safe(entry.minutes)},
                  {QStringLiteral("日期"), DateText(entry.date)},
                  {QStringLiteral("时间"), Safe(PanelTime(entry.time))},
                  {QStringLiteral("计费流量"), Safe(entry.traffic)},
                  {QStringLiteral("基本金额"), entry.base.toString()},
                  {QStringLiteral("服务费"), entry.service.toString()},
                  {QStringLiteral("金额"), entry.total.toString()},
                  {QStringLiteral("备注"), Safe(entry.remark)}};
    AddClerk(values, clerk);
    return BuildChargeRecord(ChargeKind::Broadband, values);
}

// Takes no posting moment: 日期 and 时间 describe the call as the panel gave it, and either is left
// out when empty.
QString TelephoneRecord(const TelephoneEntry& entry, const Clerk& clerk)
{
    Values values{{QStringLiteral("费用名称"), Safe(entry.name)},
                  {QStringLiteral("房间号"), Safe(entry.room)},
                  {QStringLiteral("客人"), Safe(entry.guest)},
                  {QStringLiteral("主叫电话"), Safe(entry.caller)},
                  {QStringLiteral("结算地点"), Safe(entry.place)},
                  {QStringLiteral("时长"), Safe(entry.minutes)},
                  {QStringLiteral("日期"), DateText(entry.date)},
                  {QStringLiteral("时间"), Safe(PanelTime(entry.time))},
                  {QStringLiteral("通达地区"), Safe(entry.area)},
                  {QStringLiteral("话费金额"), entry.charge.toString()},
                  {QStringLiteral("服务费"), entry.service.toString()},
                  {QStringLiteral("金额"), entry.total.toString()},
                  {QStringLiteral("被叫号码"), Safe(entry.callee)},
                  {QStringLiteral("备注"), Safe(entry.remark)}};
    AddClerk(values, clerk);
    return BuildChargeRecord(ChargeKind::Telephone, values);
}

QString RoomServiceRecord(const RoomServiceEntry& entry, const Clerk& clerk, const QDateTime& at)
{
    // This kind has neither 费用名称 nor 备注. Its name is the pair 服务类别 and 服务明细, which the logs and
    // EntryLabel read, and its free text goes into 服务说明.
    Values values{{QStringLiteral("服务类别"), Safe(entry.category)}, {QStringLiteral("服务明细"), Safe(entry.detail)},
                  {QStringLiteral("服务单号"), Safe(entry.slip)},     {QStringLiteral("计量单位"), Safe(entry.unit)},
                  {QStringLiteral("数量"), Safe(entry.quantity)},     {QStringLiteral("金额"), entry.amount.toString()},
                  {QStringLiteral("房间号"), Safe(entry.room)},       {QStringLiteral("客人"), Safe(entry.guest)},
                  {QStringLiteral("服务说明"), Safe(entry.note)}};
    AddMoment(values, at);
    AddClerk(values, clerk);
    return BuildChargeRecord(ChargeKind::RoomService, values);
}

// Each format must match the whole trimmed text, so "9:5" is read by the first and gives "09:05",
// while "9:5:30" fails it, is read by the second and also gives "09:05", the seconds dropped.
QString PanelTime(const QString& text)
{
    const QString typed = tavo::TrimBlanks(text);
    for (const char* format : {"H:m", "H:m:s"}) {
        const QTime time = QTime::fromString(typed, QString::fromLatin1(format));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm"));
    }
    // A text such as "25:00" fits neither format and comes back untrimmed, so callers still pass
    // the result through Safe.
    return text;
}

std::optional<DeletionLogText> DeletionLog(ChargeKind kind, const QString& record)
{
    const auto value = [&record](const char16_t* tag) { return tavo::GetTagValue(record, QString::fromUtf16(tag)); };
    // Empty values are joined too, which keeps each value's position: a room fee without a remark
    // joins as name, amount and a trailing comma.
    const auto joined = [](const QStringList& values) {
        return tavo::SanitizeFieldText(values.join(QLatin1Char(',')));
    };
    switch (kind) {
    case ChargeKind::Deposit: {
        // One of the two amounts is empty.
        const QString received = value(u"实收金额");
        // An entry with no 实收金额 is taken as credit, so the log shows 信用金额 in the same place.
        return DeletionLogText{QStringLiteral("信用押金删除操作"),
                               joined({value(u"信用保证种类"), value(u"支付方式"),
                                       received.isEmpty() ? value(u"信用金额") : received, value(u"备注")})};
    }
    case ChargeKind::RoomFee:
        return DeletionLogText{QStringLiteral("房费明细删除操作"),
                               joined({value(u"费用名称"), value(u"金额"), value(u"备注")})};
    case ChargeKind::Catering:
        return DeletionLogText{QStringLiteral("餐饮娱乐明细删除操作"),
                               joined({value(u"费用名称"), value(u"结算地点"), value(u"金额")})};
    case ChargeKind::Broadband:
        return DeletionLogText{QStringLiteral("宽带网络费用删除操作"),
                               joined({value(u"费用名称"), value(u"网络端口"), value(u"金额")})};
    case ChargeKind::Telephone:
        return DeletionLogText{QStringLiteral("电话费用明细删除操作"),
                               joined({value(u"主叫电话"), value(u"结算地点"), value(u"金额")})};
    case ChargeKind::RoomService:
        return DeletionLogText{QStringLiteral("客房服务明细删除操作"),
                               joined({value(u"服务类别"), value(u"服务明细"), value(u"金额")})};
    // Group entries have no log text; leaving the switch here gives std::nullopt, which
    // LogSettledEarlier takes as nothing to save.
    case ChargeKind::Group:
        break;
    }
    return std::nullopt;
}

// Reuses DeletionLogText for its two texts. LogSettledEarlier calls this for postings found
// standing and DeletionLog for deletions found made, both with the record recovered from storage.
std::optional<DeletionLogText> PostingLog(ChargeKind kind, const QString& record)
{
    const auto value = [&record](const char16_t* tag) { return tavo::GetTagValue(record, QString::fromUtf16(tag)); };
    const auto logged = [](const char16_t* content, const QStringList& values) {
        return DeletionLogText{QString::fromUtf16(content), tavo::SanitizeFieldText(values.join(QLatin1Char(',')))};
    };
    switch (kind) {
    case ChargeKind::RoomFee: return logged(u"特殊房费增加操作", {value(u"费用名称"), value(u"金额")});
    case ChargeKind::Catering:
        return logged(u"餐饮娱乐服务增加操作", {value(u"费用名称"), value(u"结算地点"), value(u"金额")});
    case ChargeKind::Broadband:
        return logged(u"宽带网络费用增加操作", {value(u"费用名称"), value(u"网络端口"), value(u"金额")});
    case ChargeKind::Telephone:
        return logged(u"电话费用服务增加操作", {value(u"主叫电话"), value(u"结算地点"), value(u"金额")});
    case ChargeKind::RoomService:
        return logged(u"客房服务增加操作", {value(u"服务类别"), value(u"服务明细"), value(u"金额")});
    case ChargeKind::Deposit:
    case ChargeKind::Group: break;
    }
    return std::nullopt;
}

}  // namespace hostra::folios
