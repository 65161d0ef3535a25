// The monthly report's counters, record lists and staff walk against the
// in-process server with fixture month databases.
#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/MonthlyReport.h"
#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/rules/MonthDbTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kDesk = QStringLiteral("前厅部");
const QString kRooms = QStringLiteral("客房部");

// Counts the month databases the report asks about.
class CountingApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QStringList checked;
    QString CheckDatabase(const QString& d, int code) override
    {
        checked.append(d);
        return ForwardingProtocolApi::CheckDatabase(d, code);
    }
};

class MonthlyReportE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavo::SetTimeStampSource([] { return QDateTime(QDate(2031, 5, 6), QTime(8, 0)); });
        SetParaTexts(&texts);
        SetClock(&clock);  // the login digest takes the client's day
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        WriteStaffDetail(api(), {{kDesk, {{"0001", "张三"}, {"0002", "李四"}}}, {kRooms, {{"0003", "王五"}}}});
    }
    void TearDown() override
    {
        SetClock(nullptr);
        SetParaTexts(nullptr);
        tavo::SetTimeStampSource({});
    }
    ProtocolApi& api() { return client.api; }
    static MonthRange May() { return MakeMonthRange(QDate(2031, 5, 1), QDate(2031, 5, 31)); }

    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 5, 6), QTime(8, 0))};
    TestServer server;
    TestClient client;
};

}  // namespace

TEST_F(MonthlyReportE2E, CountersCountTheEmployeesOwnFlagsAndSumWholeNumbers)
{
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem,
                      {{"310505080500", ClockInValue("0001", kDesk, "是")},
                       {"310506080500", ClockInValue("0001", kDesk, "是")},
                       {"310507080000", ClockInValue("0001", kDesk, "否")},
                       {"310506080600", ClockInValue("0002", kDesk, "是")}});
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockOutItem,
                      {{"310505180000", ClockOutValue("0001", "否", "0.5")},
                       {"310506180000", ClockOutValue("0001", "否", "2.5")},
                       {"310507160000", ClockOutValue("0001", "是", "2")},
                       {"310508180000", ClockOutValue("0002", "否", "2")},
                       {"310509180000", ClockOutValue("0002", "否", "1.5")},
                       {"310510180000", ClockOutValue("0002", "否", "开会")}});
    WriteMonthRecords(api(), MonthDb("3105"), kMonthAbsenceItem,
                      {{"310511000001", AbsenceValue("0001", "请假", "1.5")},
                       {"310512000001", AbsenceValue("0001", "请假", "2.5")},
                       {"310513000001", AbsenceValue("0001", "请假", "3小时")},
                       {"310514000001", AbsenceValue("0001", "旷工", "1")},
                       {"310515000001", AbsenceValue("0001", "因公出差", "2")},
                       {"310516000001", AbsenceValue("0001", "休假", "4.5小时")}});
    const MonthRange may = May();
    EXPECT_EQ(CountLate(api(), may, "0001"), QStringLiteral("2次"));
    EXPECT_EQ(CountLate(api(), may, "0002"), QStringLiteral("1次"));
    EXPECT_EQ(CountEarly(api(), may, "0001"), QStringLiteral("1次"));
    EXPECT_EQ(SumOvertime(api(), may, "0001"), QStringLiteral("2小时"));  // 0 + 2
    EXPECT_EQ(SumOvertime(api(), may, "0002"), QStringLiteral("4小时"));  // 2 + 2, a word adds nothing
    EXPECT_EQ(SumLeave(api(), may, "0001"), QStringLiteral("4天3小时"));
    EXPECT_EQ(SumTruancy(api(), may, "0001"), QStringLiteral("1天0小时"));
    EXPECT_EQ(SumTrip(api(), may, "0001"), QStringLiteral("2天0小时"));
    EXPECT_EQ(SumHoliday(api(), may, "0001"), QStringLiteral("0天4小时"));
    EXPECT_EQ(SumLeave(api(), may, "0003"), QStringLiteral("0天0小时"));
    EXPECT_EQ(CountLate(api(), may, QString()), QStringLiteral("0次"));
}

TEST_F(MonthlyReportE2E, TheRangeLeavesOutMidnightOfItsFirstDayAndKeepsAllOfItsLastDay)
{
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem,
                      {{"310505000000", ClockInValue("0001", kDesk, "是")},
                       {"310505000001", ClockInValue("0001", kDesk, "是")},
                       {"310507235959", ClockInValue("0001", kDesk, "是")},
                       {"310508000000", ClockInValue("0001", kDesk, "是")}});
    const MonthRange range = MakeMonthRange(QDate(2031, 5, 5), QDate(2031, 5, 7));
    EXPECT_EQ(CountLate(api(), range, "0001"), QStringLiteral("2次"));
    QStringList listed;
    const int count = FillRecordList(api(), range.months, WrapConditions(range.dateRows), ClockInListKind(), {},
                                     [&](const QStringList& row) { listed.append(row.at(0)); });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(listed, (QStringList{"0001", "0001"}));
    // A first month after the last reads nothing.
    CountingApi counting(api());
    const MonthRange backwards = MakeMonthRange(QDate(2031, 6, 1), QDate(2031, 5, 1));
    EXPECT_EQ(CountLate(counting, backwards, "0001"), QStringLiteral("0次"));
    EXPECT_TRUE(counting.checked.isEmpty());
}

TEST_F(MonthlyReportE2E, MonthsAcrossAYearAreReadWhereTheyExist)
{
    WriteMonthRecords(api(), MonthDb("3012"), kMonthClockInItem, {{"301220080500", ClockInValue("0001", kDesk, "是")}});
    WriteMonthRecords(api(), MonthDb("3101"), kMonthClockInItem, {{"310110080500", ClockInValue("0001", kDesk, "是")}});
    CountingApi counting(api());
    const MonthRange range = MakeMonthRange(QDate(2030, 12, 15), QDate(2031, 1, 15));
    EXPECT_EQ(CountLate(counting, range, "0001"), QStringLiteral("2次"));
    EXPECT_EQ(counting.checked.size(), 90);
}

TEST_F(MonthlyReportE2E, TheListTakesTheUserRowsAfterTheDateRangeAndStopsWhenAsked)
{
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem,
                      {{"310505080500", ClockInValue("0001", kDesk, "是")},
                       {"310506080500", ClockInValue("0003", kRooms, "否")},
                       {"310507080500", ClockInValue("0002", kDesk, "否")}});
    const MonthRange may = May();
    // A row without relation still restricts the list.
    const QString user =
        UserConditionRows({{"关系", "对象", "条件", "目标"}, {"", "所在部门", "等于", kDesk}}, 2, kListRowRelation);
    QStringList numbers;
    const int count = FillRecordList(api(), may.months, WrapConditions(may.dateRows + QStringLiteral("\r\n") + user),
                                     ClockInListKind(), {}, [&](const QStringList& row) { numbers.append(row.at(0)); });
    EXPECT_EQ(count, 2);
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"0001", "0002"}));

    int seen = 0;
    EXPECT_EQ(FillRecordList(api(), may.months, WrapConditions(may.dateRows), ClockInListKind(), [] { return true; },
                             [&](const QStringList&) { ++seen; }),
              1);
    EXPECT_EQ(seen, 1);
}

TEST_F(MonthlyReportE2E, TheReportListsEveryEmployeeOrThoseTheRowsSelect)
{
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem, {{"310505080500", ClockInValue("0003", kRooms, "是")}});
    const StaffKeys staff = LoadStaffKeys(api());
    EXPECT_EQ(staff.departments, (QStringList{kDesk, kRooms}));
    EXPECT_EQ(staff.slotCount, 3);
    EXPECT_EQ(staff.keys.size(), 3);

    QList<QStringList> rows;
    const auto sink = [&](const QStringList& row) { rows.append(row); };
    EXPECT_EQ(RunMonthlyReport(api(), May(), QString(), {}, sink), 3);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].size(), MonthlyReportHeaders().size());
    EXPECT_EQ((QStringList{rows[0].at(2), rows[1].at(2), rows[2].at(2)}), (QStringList{kDesk, kDesk, kRooms}));
    EXPECT_EQ(rows[2].mid(0, 4), (QStringList{"0003", "王五", kRooms, "1次"}));
    EXPECT_EQ(rows[0].mid(3), (QStringList{"0次", "0次", "0天0小时", "0天0小时", "0天0小时", "0天0小时", "0小时"}));

    // Stopped after the first employee.
    rows.clear();
    EXPECT_EQ(RunMonthlyReport(api(), May(), QString(), [] { return true; }, sink), 1);

    // 所在部门 selects; 迟到 is no field of the staff record and selects nobody.
    rows.clear();
    const QString byDepartment = UserConditionRows({{}, {"", "所在部门", "等于", kRooms}}, 0);
    EXPECT_EQ(RunMonthlyReport(api(), May(), byDepartment, {}, sink), 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].at(0), QStringLiteral("0003"));
    EXPECT_EQ(rows[0].at(3), QStringLiteral("1次"));
    rows.clear();
    EXPECT_EQ(RunMonthlyReport(api(), May(), UserConditionRows({{}, {"", "迟到", "等于", "是"}}, 0), {}, sink), 0);
}
