/*
 * Holds the fixed catalogue of reports as data: for each one its name, columns, stored item,
 * default start day and the action that makes it. Small builders fill in what a family of reports
 * shares, and BuildKinds lists the entries one after another. The list is built once, on first
 * use, and is then handed out read-only. The captions are more than headings: other code finds
 * figures by their position or uses their text as tags, so a change here reaches into the report
 * rules.
 */
#include "client/reports/rules/ReportKind.h"

#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/frontdesk/rules/RoomStayService.h"

namespace hostra::reports {

namespace {

using folios::ChargeItemName;
using folios::ChargeKind;

// A single blank parts two captions, so a caption cannot hold one itself and a doubled blank would
// make an empty column. Literals spread over several lines are joined before the split, hence the
// blank at the end of each piece.
QStringList Split(const char16_t* words)
{
    return QString::fromUtf16(words).split(QLatin1Char(' '));
}

QStringList GuestCaptions()
{
    return Split(u"序号 房间号 床位 客人姓名 性别 年龄 结账号 证件号码 证件种类 特殊说明 户口所在地 工作单位 接待单位 "
                 u"入住时间 入住日期 预计离店 自何处来 往何处去 停留事由 职务 房态 客房类型 房价种类 确认房价 接待 散住 "
                 u"付费客人 证件照片 人像照片");
}

QStringList OccupancyCaptions(const char16_t* group)
{
    // GROUP only holds the place of column 1 until the next line puts the group's caption there.
    // The order has to match OccupancyColumn.
    QStringList captions = Split(u"序号 GROUP 总房间数 总床位数 售出房间数 售出床位数 客房住宿率 床位住宿率");
    captions[1] = QString::fromUtf16(group);
    // The remarks column is kept wide by the blanks of its caption.
    captions << QStringLiteral("备注") + QString(12, QLatin1Char(' '));
    return captions;
}

// Sets the fields that each report has; the rest keep their defaults until the caller fills them.
ReportKind Kind(const char16_t* name, bool period, DefaultDay day, ReportAction action)
{
    ReportKind kind;
    kind.name = QString::fromUtf16(name);
    kind.period = period;
    kind.defaultDay = day;
    kind.action = action;
    return kind;
}

// The stored day's item an occupancy kind writes or adds up, and the tag that
// names its group.
void Occupancy(ReportKind& kind, const char16_t* item, const char16_t* groupTag)
{
    kind.item = QString::fromUtf16(item);
    kind.groupTag = QString::fromUtf16(groupTag);
}

// A list of single charges for one day. Unless told otherwise it totals the column 金额, so a kind
// without that column must name its own.
ReportKind Detail(const char16_t* name, ChargeKind charge, const char16_t* captions,
                  const QString& totals = QStringLiteral("金额"))
{
    ReportKind kind = Kind(name, false, DefaultDay::Today, ReportAction::ChargeDetailList);
    // Detail and Income take the item name from the same function, so the list and the statistics
    // of one charge read the same records.
    kind.item = ChargeItemName(charge);
    kind.captions = Split(captions);
    kind.totalColumns = totals;
    return kind;
}

ReportKind Income(const char16_t* name, ChargeKind charge, const QString& groupTag,
                  const QStringList& amountTags = {QStringLiteral("金额")})
{
    ReportKind kind = Kind(name, true, DefaultDay::FirstOfMonth, ReportAction::IncomeByDay);
    kind.item = ChargeItemName(charge);
    // Only the two fixed columns are given, and MakeFyTj relies on them being there. The group
    // columns are added at the right as the records name them.
    kind.captions = {QStringLiteral("日期"), QStringLiteral("总计")};
    kind.groupTag = groupTag;
    kind.amountTags = amountTags;
    return kind;
}

// The order of the entries is the order ReportKinds returns. Names must differ, because
// FindReportKind stops at the first match.
QList<ReportKind> BuildKinds()
{
    const DefaultDay today = DefaultDay::Today;
    const DefaultDay yesterday = DefaultDay::Yesterday;
    const DefaultDay monthStart = DefaultDay::FirstOfMonth;
    const QString chargeName = QStringLiteral("费用名称");
    QList<ReportKind> kinds;

    ReportKind inHouse = Kind(u"在住客人清单", false, today, ReportAction::InHouseGuests);
    inHouse.captions = GuestCaptions();
    kinds << inHouse;

    ReportKind arrivals = Kind(u"当日抵店客人清单", false, today, ReportAction::DayGuestList);
    arrivals.item = kArrivalItem;
    arrivals.captions = GuestCaptions();
    kinds << arrivals;

    ReportKind departures = Kind(u"当日离店客人清单", false, today, ReportAction::DayGuestList);
    departures.item = folios::kDeparturesItem;
    // Like the guest captions, with the room fee, settlement date and settlement time set in after
    // the guest's name.
    departures.captions = Split(u"序号 房间号 床位 客人姓名 结账房费 结账日期 结账时间 性别 年龄 结账号 证件号码 证件种类 "
                                u"特殊说明 户口所在地 工作单位 接待单位 入住时间 入住日期 预计离店 自何处来 往何处去 "
                                u"停留事由 职务 房态 客房类型 房价种类 确认房价 接待 散住 付费客人 证件照片 人像照片");
    kinds << departures;

    ReportKind floorDay = Kind(u"楼层销售日报表", false, yesterday, ReportAction::DailyByFloor);
    floorDay.captions = OccupancyCaptions(u"楼层号");
    // The daily and the period report by floor share item and tag: the one stores what the other
    // adds up. Changing only one of them would leave the statistics without their figures. The two
    // reports by room type are tied in the same way.
    Occupancy(floorDay, u"楼层销售日报信息", u"楼层号");
    kinds << floorDay;
    ReportKind floorPeriod = Kind(u"楼层销售统计表", true, monthStart, ReportAction::PeriodByFloor);
    floorPeriod.captions = OccupancyCaptions(u"楼层号");
    Occupancy(floorPeriod, u"楼层销售日报信息", u"楼层号");
    kinds << floorPeriod;
    ReportKind typeDay = Kind(u"客房住宿率日报表", false, yesterday, ReportAction::DailyByRoomType);
    typeDay.captions = OccupancyCaptions(u"房间类型");
    Occupancy(typeDay, u"客房销售日报信息", u"房间类型");
    kinds << typeDay;

    kinds << Detail(u"信用押金收款明细单", ChargeKind::Deposit,
                    u"序号 结账号 信用保证种类 支付方式 客人 日期 时间 信用金额 实收金额 备注 经办单位 经办人",
                    QStringLiteral("信用金额,实收金额"));

    ReportKind status = Kind(u"客房状态明细单", false, today, ReportAction::RoomStatusList);
    // The first columns of the room board in the board's own order, since the live report copies
    // its cells by position.
    status.captions = Split(u"序号 房间号 房态 楼层号 客房类型 床位数 住客数 住客姓名");
    status.item = QStringLiteral("客房状态明细信息");
    kinds << status;
    ReportKind typePeriod = Kind(u"客房住宿率统计表", true, monthStart, ReportAction::PeriodByRoomType);
    typePeriod.captions = OccupancyCaptions(u"房间类型");
    Occupancy(typePeriod, u"客房销售日报信息", u"房间类型");
    kinds << typePeriod;

    kinds << Detail(u"房费收入明细单", ChargeKind::RoomFee,
                    u"序号 结账号 费用名称 客人 房间号 日期 时间 金额 备注 经办单位 经办人");
    kinds << Detail(u"餐饮娱乐收入明细单", ChargeKind::Catering,
                    u"序号 结账号 费用名称 客人 房间号 日期 时间 结算地点 计量单位 数量 金额 经办单位 经办人 备注");
    kinds << Detail(u"宽带网络收入明细单", ChargeKind::Broadband,
                    u"序号 结账号 费用名称 网络端口 客人 房间号 日期 时间 时长 基本金额 服务费 金额 经办单位 经办人 "
                    u"计费流量 备注");
    kinds << Detail(u"电话计费收入明细单", ChargeKind::Telephone,
                    u"序号 结账号 费用名称 主叫电话 客人 房间号 日期 时间 时长 通达地区 被叫号码 话费金额 服务费 金额 "
                    u"结算地点 经办单位 经办人 备注");
    kinds << Detail(u"团队结算收入明细单", ChargeKind::Group,
                    u"序号 结账号 团队编号 单位名称 客人 日期 时间 金额 经办单位 经办人 备注");
    kinds << Detail(u"客房服务收入明细单", ChargeKind::RoomService,
                    u"序号 结账号 服务类别 客人 房间号 日期 时间 服务明细 计量单位 数量 金额 经办单位 经办人 服务说明 "
                    u"服务单号");

    kinds << Income(u"房费收入统计表", ChargeKind::RoomFee, chargeName);
    kinds << Income(u"餐饮娱乐收入统计表", ChargeKind::Catering, chargeName);
    // With two tags, both amounts of a record are added into one figure: 200.00 and 50.00 count as
    // 250.00. A record where either cannot be read is left out.
    kinds << Income(u"信用押金收款统计表", ChargeKind::Deposit, QStringLiteral("信用保证种类"),
                    {QStringLiteral("信用金额"), QStringLiteral("实收金额")});
    kinds << Income(u"宽带网络收入统计表", ChargeKind::Broadband, chargeName);
    kinds << Income(u"电话计费收入统计表", ChargeKind::Telephone, chargeName);
    kinds << Income(u"团队结算收入统计表", ChargeKind::Group, QStringLiteral("团队编号"));
    // Room service records are grouped by 服务明细, as their columns include no 费用名称.
    kinds << Income(u"客房服务收入统计表", ChargeKind::RoomService, QStringLiteral("服务明细"));

    ReportKind groups = Kind(u"团队结算统计清单", true, monthStart, ReportAction::GroupSettlements);
    groups.item = ChargeItemName(ChargeKind::Group);
    // The first seven captions must keep the order of GroupCol in the income statistics, which
    // writes by index; 备注 is left empty there. No group tag is set, because that builder uses
    // fixed tags.
    groups.captions = Split(u"序号 团队编号 单位名称 结算单数 结算金额 实收金额 应收金额 备注");
    kinds << groups;
    return kinds;
}

}  // namespace

const QList<ReportKind>& ReportKinds()
{
    // Built on the first call and kept until the program ends, so references and pointers into the
    // list stay valid between calls.
    static const QList<ReportKind> kinds = BuildKinds();
    return kinds;
}

// The name must match exactly; an unknown one gives null, which the caller has to test for. The
// entry belongs to the list and must not be deleted.
const ReportKind* FindReportKind(const QString& name)
{
    for (const ReportKind& kind : ReportKinds()) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

QDate DefaultStartDay(const ReportKind& kind, const QDate& today)
{
    switch (kind.defaultDay) {
    case DefaultDay::Yesterday:
        // Calendar arithmetic: on the 1st this is the last day of the month before.
        return today.addDays(-1);
    case DefaultDay::FirstOfMonth:
        // On the 1st this is today itself, which makes a period of one day.
        return QDate(today.year(), today.month(), 1);
    case DefaultDay::Today:
        break;
    }
    return today;
}

int LayoutAlignment(const ReportKind& kind, int col)
{
    if (col == 0)
        return kAlignCentred;
    // Column 1 of an income table holds the total, an amount, and so is not centred as the names
    // and numbers of the other reports are.
    if (col == 1)
        return kind.action == ReportAction::IncomeByDay ? kAlignGeneral : kAlignCentred;
    return kAlignKept;
}

}  // namespace hostra::reports
