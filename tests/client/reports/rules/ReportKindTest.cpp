// The report kinds as data: list order, layouts, dates and alignment.
#include "client/reports/rules/ReportKind.h"

#include <gtest/gtest.h>

using namespace hostra::reports;

namespace {

// One row per report kind, paired by index with ReportKinds(), so a kind inserted in the list
// needs its row at the same position here; otherwise the later rows are compared with the wrong
// kinds.
struct Expected {
    const char16_t* name;
    int columns;
    bool period;
    QDate start;  // with today 2027-08-01
};

// The first of a month, so the period kinds, which start on the first, expect kToday in the table
// just as the plain day kinds do. The 17 August check in the test is what tells the two rules
// apart.
const QDate kToday{2027, 8, 1};
const QDate kYesterday{2027, 7, 31};

const Expected kTable[] = {
    {u"在住客人清单", 29, false, kToday},       {u"当日抵店客人清单", 29, false, kToday},
    {u"当日离店客人清单", 32, false, kToday},   {u"楼层销售日报表", 9, false, kYesterday},
    {u"楼层销售统计表", 9, true, kToday},       {u"客房住宿率日报表", 9, false, kYesterday},
    {u"信用押金收款明细单", 12, false, kToday}, {u"客房状态明细单", 8, false, kToday},
    {u"客房住宿率统计表", 9, true, kToday},     {u"房费收入明细单", 11, false, kToday},
    {u"餐饮娱乐收入明细单", 14, false, kToday}, {u"宽带网络收入明细单", 16, false, kToday},
    {u"电话计费收入明细单", 18, false, kToday}, {u"团队结算收入明细单", 11, false, kToday},
    {u"客房服务收入明细单", 15, false, kToday}, {u"房费收入统计表", 2, true, kToday},
    {u"餐饮娱乐收入统计表", 2, true, kToday},   {u"信用押金收款统计表", 2, true, kToday},
    {u"宽带网络收入统计表", 2, true, kToday},   {u"电话计费收入统计表", 2, true, kToday},
    {u"团队结算收入统计表", 2, true, kToday},   {u"客房服务收入统计表", 2, true, kToday},
    {u"团队结算统计清单", 8, true, kToday},
};

}  // namespace

TEST(ReportKind, TheTwentyThreeKindsInListOrderWithTheirLayoutsAndDates)
{
    ASSERT_EQ(ReportKinds().size(), 23);
    for (int i = 0; i < 23; ++i) {
        const ReportKind& kind = ReportKinds().at(i);
        const Expected& want = kTable[i];
        SCOPED_TRACE(kind.name.toStdString());
        EXPECT_EQ(kind.name, QString::fromUtf16(want.name));
        EXPECT_EQ(kind.captions.size(), want.columns);
        EXPECT_EQ(kind.period, want.period);
        EXPECT_EQ(DefaultStartDay(kind, kToday), want.start);
        // Compares addresses: the lookup has to return the list's own element, not a copy. Two
        // kinds of the same name would fail here for one of them.
        EXPECT_EQ(FindReportKind(kind.name), &kind);
        EXPECT_EQ(kind.captions.first(), kind.action == ReportAction::IncomeByDay ? "日期" : "序号");
    }
    // The start of a listed name is not enough; the lookup matches whole names.
    EXPECT_EQ(FindReportKind(QStringLiteral("房费收入")), nullptr);
    // Mid-month the period kinds start on the first.
    EXPECT_EQ(DefaultStartDay(*FindReportKind(QStringLiteral("房费收入统计表")), QDate(2027, 8, 17)), kToday);
}

TEST(ReportKind, CaptionsAndAlignmentOfTheLayouts)
{
    const ReportKind* phone = FindReportKind(QStringLiteral("电话计费收入明细单"));
    ASSERT_NE(phone, nullptr);
    // Columns 11 to 14 of the 18, counted from 0.
    EXPECT_EQ(phone->captions.mid(11, 4), QStringList({"话费金额", "服务费", "金额", "结算地点"}));
    EXPECT_EQ(phone->totalColumns, "金额");
    EXPECT_EQ(FindReportKind(QStringLiteral("信用押金收款明细单"))->totalColumns, "信用金额,实收金额");

    for (const char16_t* name : {u"楼层销售日报表", u"楼层销售统计表", u"客房住宿率日报表", u"客房住宿率统计表"}) {
        const ReportKind* kind = FindReportKind(QString::fromUtf16(name));
        ASSERT_NE(kind, nullptr);
        // The trailing spaces belong to the caption, so a lookup by the bare two characters would
        // not match it.
        EXPECT_EQ(kind->captions.last(), QStringLiteral("备注            "));
    }
    const ReportKind* departures = FindReportKind(QStringLiteral("当日离店客人清单"));
    EXPECT_EQ(departures->captions.mid(4, 3), QStringList({"结账房费", "结账日期", "结账时间"}));

    for (const ReportKind& kind : ReportKinds()) {
        // The income layouts differ from the others in column 1, which holds their total, and have
        // just these two captions before a report adds columns.
        const bool income = kind.action == ReportAction::IncomeByDay;
        EXPECT_EQ(LayoutAlignment(kind, 0), kAlignCentred);
        EXPECT_EQ(LayoutAlignment(kind, 1), income ? kAlignGeneral : kAlignCentred);
        EXPECT_EQ(LayoutAlignment(kind, 2), kAlignKept);
        if (income)
            EXPECT_EQ(kind.captions, QStringList({"日期", "总计"}));
    }
}
