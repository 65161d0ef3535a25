// The monthly report's counters, record lists and staff walk against the
// in-process server with fixture month databases; the report set against the
// same report worked out request by request (RequestByRequestReport.h).
#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/MonthlyReport.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/rules/MonthDbTestSupport.h"
#include "tests/client/attendance/rules/RequestByRequestReport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kDesk = QStringLiteral("前厅部");
const QString kRooms = QStringLiteral("客房部");
const QString kKitchen = QStringLiteral("餐饮部");
const QString kTimeOut = QStringLiteral("<ERROR>命令响应超时</ERROR>");

// Passes requests on and counts them.
class CountingChannel final : public CommandChannel {
public:
    explicit CountingChannel(CommandChannel& inner) : m_inner(inner) {}
    QString SendCommand(const QString& request) override
    {
        ++sent;
        const QString reply = m_inner.SendCommand(request);
        received += reply.size();
        return reply;
    }
    int sent = 0;
    qint64 received = 0;  // characters of the replies

private:
    CommandChannel& m_inner;
};

// Notes the databases the report reads, and fails the reads of one (all of
// its records, or the one key), the searches of one, the staff database's
// count or its item list.
class CountingApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QStringList read;
    QStringList failing;
    QString failingKey;
    QStringList failingSearches;
    bool failCount = false;
    bool failList = false;
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        if (n <= 1)
            asked.append(d);
        if (failingSearches.contains(d))
            return Unanswered(kTimeOut);
        return ForwardingProtocolApi::QueryRecords(d, i, c, n);
    }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        if (n <= 1)
            asked.append(d);
        if (failingSearches.contains(d))
            return Unanswered(kTimeOut);
        return ForwardingProtocolApi::QueryKnownRecords(d, i, c, n);
    }
    QStringList asked;      // the database of every request, in order
    QStringList wholeItems; // the items read whole (an empty item, the item's name as the key)
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        read.append(d);
        asked.append(d);
        if (i.isEmpty())
            wholeItems.append(k);
        if (failing.contains(d) && (failingKey.isEmpty() || k == failingKey))
            return Unanswered(kTimeOut);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    QString CheckDatabase(const QString& d, int code) override
    {
        asked.append(d);
        if (failCount && d == StaffDatabases::Detail())
            return Unanswered(QStringLiteral("-1"));
        return ForwardingProtocolApi::CheckDatabase(d, code);
    }
    QString GetItemName(const QString& d, int n) override
    {
        if (n <= 1)
            asked.append(d);
        if (failList && d == StaffDatabases::Detail())
            return Unanswered();
        return ForwardingProtocolApi::GetItemName(d, n);
    }
};

QList<QStringList> Collect(const std::function<MonthlyReportRun(const std::function<void(const QStringList&)>&)>& run,
                           MonthlyReportRun* out = nullptr)
{
    QList<QStringList> rows;
    const MonthlyReportRun made = run([&](const QStringList& row) { rows.append(row); });
    if (out)
        *out = made;
    EXPECT_EQ(made.rows, rows.size());
    return rows;
}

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
    }
    void TearDown() override
    {
        SetClock(nullptr);
        SetParaTexts(nullptr);
        tavo::SetTimeStampSource({});
    }
    ProtocolApi& api() { return client.api; }
    void writeStaff() { WriteStaffDetail(api(), {{kDesk, {{"0001", "张三"}, {"0002", "李四"}}}, {kRooms, {{"0003", "王五"}}}}); }
    static MonthRange May() { return MakeMonthRange(QDate(2031, 5, 1), QDate(2031, 5, 31)); }
    MonthTallies tallies(ProtocolApi& through, const MonthRange& range)
    {
        return MonthTallies::Read(through, range, {"0001", "0002", "0003"});
    }

    // Two months across a year, with records inside and outside the range
    // 2030-12-15 to 2031-01-15, and staff with an employee whose record name
    // is not its 编号, one with an empty department, and a department without
    // staff.
    void writeTwoMonths()
    {
        WriteStaffDetail(api(), {{kDesk, {{"0002", "李四"}, {"0001", "张三"}}},
                                 {kRooms, {{"0003", "王五"}, {"0004", "赵六"}}},
                                 {kKitchen, {}}});
        const QString detail = StaffDatabases::Detail();
        // Listed under 0009, numbered 9: the search for 0009 finds nobody.
        ASSERT_EQ(api().WriteRecord(detail, kDesk, "0009", DetailRecord("9", "孙七", kDesk)), 0);
        WriteMonthRecords(api(), MonthDb("3012"), kMonthClockInItem,
                          {{"301214080500", ClockInValue("0001", kDesk, "是")},  // before the range
                           {"301215000000", ClockInValue("0001", kDesk, "是")},  // midnight of the first day
                           {"301215080500", ClockInValue("0001", kDesk, "是")},
                           {"301216080500", ClockInValue("0002", kDesk, "是")},
                           {"301217080500", ClockInValue("0001", kDesk, "否")},
                           {"301218080500", ClockInValue("9", kDesk, "是")},
                           {"301219080500", ClockInValue("0005", kDesk, "是")},  // on no staff list
                           // A first 编号 left empty: the search still finds 0002 in the second.
                           {"301220080500", QStringLiteral("<编号></编号>\r\n") + ClockInValue("0002", kDesk, "是")}});
        WriteMonthRecords(api(), MonthDb("3012"), kMonthClockOutItem,
                          {{"301215180000", ClockOutValue("0001", "否", "2.5")},
                           {"301216180000", ClockOutValue("0001", "否", "0.5")},
                           {"301217160000", ClockOutValue("0001", "是", "有事")},
                           {"301218180000", ClockOutValue("0002", "否", "开会")},
                           {"301219180000", ClockOutValue("0003", "否", "1.5")},
                           {"301220160000", ClockOutValue("0003", "是", "")}});
        WriteMonthRecords(api(), MonthDb("3012"), kMonthAbsenceItem,
                          {{"301215000001", AbsenceValue("0001", "请假", "1.5")},
                           {"301216000001", AbsenceValue("0001", "请假", "2.5")},
                           {"301217000001", AbsenceValue("0001", "请假", "3小时")},
                           {"301218000001", AbsenceValue("0001", "请假", "4.5小时")},
                           {"301219000001", AbsenceValue("0002", "旷工", "1")},
                           {"301220000001", AbsenceValue("0003", "因公出差", "2")},
                           {"301221000001", AbsenceValue("0004", "休假", "0.5")},
                           {"301222000001", AbsenceValue("0004", "休假", "5.5")},
                           {"301223000001", AbsenceValue("0004", "休假", "半天")}});
        WriteMonthRecords(api(), MonthDb("3101"), kMonthClockInItem,
                          {{"310105080500", ClockInValue("0003", kRooms, "是")},
                           {"310115235959", ClockInValue("0004", kRooms, "是")},   // the last second of the range
                           {"310116080500", ClockInValue("0001", kDesk, "是")}});  // after it
        WriteMonthRecords(api(), MonthDb("3101"), kMonthClockOutItem,
                          {{"310110180000", ClockOutValue("0004", "否", "3")}});
        WriteMonthRecords(api(), MonthDb("3101"), kMonthAbsenceItem,
                          {{"310103000001", AbsenceValue("0002", "休假", "2")},
                           {"310104000001", AbsenceValue("0002", "休假", "2小时")}});
    }
    static MonthRange AcrossTheYear() { return MakeMonthRange(QDate(2030, 12, 15), QDate(2031, 1, 15)); }

    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 5, 6), QTime(8, 0))};
    TestServer server;
    TestClient client;
};

}  // namespace

TEST_F(MonthlyReportE2E, CountersCountTheEmployeesOwnFlagsAndSumWholeNumbers)
{
    writeStaff();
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
    const MonthTallies may = tallies(api(), May());
    EXPECT_EQ(CountLate(may, "0001"), QStringLiteral("2次"));
    EXPECT_EQ(CountLate(may, "0002"), QStringLiteral("1次"));
    EXPECT_EQ(CountEarly(may, "0001"), QStringLiteral("1次"));
    EXPECT_EQ(SumOvertime(may, "0001"), QStringLiteral("2小时"));  // 0 + 2
    EXPECT_EQ(SumOvertime(may, "0002"), QStringLiteral("4小时"));  // 2 + 2, a word adds nothing
    EXPECT_EQ(SumLeave(may, "0001"), QStringLiteral("4天3小时"));
    EXPECT_EQ(SumTruancy(may, "0001"), QStringLiteral("1天0小时"));
    EXPECT_EQ(SumTrip(may, "0001"), QStringLiteral("2天0小时"));
    EXPECT_EQ(SumHoliday(may, "0001"), QStringLiteral("0天4小时"));
    EXPECT_EQ(SumLeave(may, "0003"), QStringLiteral("0天0小时"));
    EXPECT_EQ(CountLate(may, QString()), QStringLiteral("0次"));
    EXPECT_TRUE(may.unreadableMonths().isEmpty());
}

TEST_F(MonthlyReportE2E, TheRangeLeavesOutMidnightOfItsFirstDayAndKeepsAllOfItsLastDay)
{
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem,
                      {{"310505000000", ClockInValue("0001", kDesk, "是")},
                       {"310505000001", ClockInValue("0001", kDesk, "是")},
                       {"310507235959", ClockInValue("0001", kDesk, "是")},
                       {"310508000000", ClockInValue("0001", kDesk, "是")}});
    const MonthRange range = MakeMonthRange(QDate(2031, 5, 5), QDate(2031, 5, 7));
    EXPECT_EQ(CountLate(tallies(api(), range), "0001"), QStringLiteral("2次"));
    QStringList listed;
    const int count = FillRecordList(api(), range.months, WrapConditions(range.dateRows), ClockInListKind(), {},
                                     [&](const QStringList& row) { listed.append(row.at(0)); });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(listed, (QStringList{"0001", "0001"}));
    // A first month after the last reads nothing.
    CountingApi counting(api());
    const MonthRange backwards = MakeMonthRange(QDate(2031, 6, 1), QDate(2031, 5, 1));
    EXPECT_EQ(CountLate(tallies(counting, backwards), "0001"), QStringLiteral("0次"));
    EXPECT_TRUE(counting.read.isEmpty());
}

// A range from December to February asks for December, January and
// February, the report and the lists alike, and for no month between them
// that cannot exist (2513 … 2599).
TEST_F(MonthlyReportE2E, ARangeAcrossANewYearAsksOnlyItsCalendarMonths)
{
    writeStaff();
    WriteMonthRecords(api(), MonthDb("2512"), kMonthClockInItem, {{"251220080500", ClockInValue("0001", kDesk, "是")}});
    WriteMonthRecords(api(), MonthDb("2601"), kMonthClockInItem, {{"260110080500", ClockInValue("0001", kDesk, "是")}});
    WriteMonthRecords(api(), MonthDb("2602"), kMonthClockInItem, {{"260202080500", ClockInValue("0002", kDesk, "是")}});
    const MonthRange range = MakeMonthRange(QDate(2025, 12, 15), QDate(2026, 2, 3));
    const QStringList months = {MonthDb("2512"), MonthDb("2601"), MonthDb("2602")};
    EXPECT_EQ(range.months, months);
    const auto asked = [](const CountingApi& counting) {
        QStringList databases;
        for (const QString& d : counting.asked)
            if (d != StaffDatabases::Detail() && !databases.contains(d))
                databases.append(d);
        return databases;
    };

    CountingApi report(api());
    const QList<QStringList> rows =
        Collect([&](const auto& sink) { return RunMonthlyReport(report, range, QString(), {}, sink); });
    QStringList lates;
    for (const QStringList& row : rows)
        lates.append(row.at(0) + QLatin1Char(' ') + row.at(3));
    lates.sort();
    EXPECT_EQ(lates, (QStringList{"0001 2次", "0002 1次", "0003 0次"}));
    EXPECT_EQ(asked(report), months);
    // Each month's three items, read once.
    EXPECT_EQ(report.read.count(MonthDb("2512")) + report.read.count(MonthDb("2601")) +
                  report.read.count(MonthDb("2602")),
              9);

    CountingApi list(api());
    QStringList listed;
    EXPECT_EQ(FillRecordList(list, range.months, WrapConditions(range.dateRows), ClockInListKind(), {},
                             [&](const QStringList& row) { listed.append(row.at(0)); }),
              3);
    EXPECT_EQ(listed, (QStringList{"0001", "0001", "0002"}));
    EXPECT_EQ(asked(list), months);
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
    writeStaff();
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem, {{"310505080500", ClockInValue("0003", kRooms, "是")}});
    const StaffKeys staff = LoadStaffKeys(api());
    EXPECT_EQ(staff.departments, (QStringList{kDesk, kRooms}));
    EXPECT_EQ(staff.slotCount, 3);
    EXPECT_TRUE(staff.unreadable.isEmpty());
    // The numbers as 记录清单 lists them, department by department.
    QStringList listed;
    for (const QString& department : staff.departments) {
        for (int r = 1;; ++r) {
            const QString key = api().GetRecordName(StaffDatabases::Detail(), department, r);
            if (key.isEmpty())
                break;
            listed.append(key);
        }
    }
    EXPECT_EQ(staff.keys, listed);
    EXPECT_EQ(staff.keys.size(), 3);

    const auto report = [&](const QString& userRows, const std::function<bool()>& stop = {}) {
        return Collect([&](const auto& sink) { return RunMonthlyReport(api(), May(), userRows, stop, sink); });
    };
    QList<QStringList> rows = report(QString());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].size(), MonthlyReportHeaders().size());
    EXPECT_EQ((QStringList{rows[0].at(2), rows[1].at(2), rows[2].at(2)}), (QStringList{kDesk, kDesk, kRooms}));
    EXPECT_EQ(rows[2].mid(0, 4), (QStringList{"0003", "王五", kRooms, "1次"}));
    EXPECT_EQ(rows[0].mid(3), (QStringList{"0次", "0次", "0天0小时", "0天0小时", "0天0小时", "0天0小时", "0小时"}));

    // Stopped after the first employee: asked after each of the months read
    // (one here) and after each row.
    int asked = 0;
    EXPECT_EQ(report(QString(), [&] { return ++asked > 1; }).size(), 1);

    // 所在部门 selects; 迟到 is no field of the staff record and selects nobody.
    rows = report(UserConditionRows({{}, {"", "所在部门", "等于", kRooms}}, 0));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].at(0), QStringLiteral("0003"));
    EXPECT_EQ(rows[0].at(3), QStringLiteral("1次"));
    EXPECT_TRUE(report(UserConditionRows({{}, {"", "迟到", "等于", "是"}}, 0)).isEmpty());
}

TEST_F(MonthlyReportE2E, TheReportGivesWhatTheSearchesGaveRequestByRequest)
{
    writeTwoMonths();
    const MonthRange range = AcrossTheYear();
    RequestByRequestReport reference(api());
    const struct {
        const char* name;
        QList<QStringList> conditions;  // the condition list's rows below its captions
    } runs[] = {
        {"all staff", {}},
        {"one department", {{"", "所在部门", "等于", kRooms}}},
        {"a name or a number", {{"", "姓名", "包含", "三"}, {"或者", "编号", "等于", "0004"}}},
        {"numbers of two departments", {{"", "编号", "属于", "0002,0003,0004"}}},
        {"a field the staff record lacks", {{"", "早退", "等于", "否"}}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        QList<QStringList> grid{QStringList{"关系", "对象", "条件", "目标"}};
        grid.append(run.conditions);
        const QString userRows = UserConditionRows(grid, 0);
        MonthlyReportRun made;
        const QList<QStringList> rows = Collect(
            [&](const auto& sink) { return RunMonthlyReport(api(), range, userRows, {}, sink); }, &made);
        EXPECT_EQ(rows, reference.rows(range, userRows));
        EXPECT_TRUE(made.unreadableMonths.isEmpty());
        EXPECT_TRUE(made.unreadableDepartments.isEmpty());
    }

    // What the fixture makes of them, so the comparison compares something.
    const QList<QStringList> all =
        Collect([&](const auto& sink) { return RunMonthlyReport(api(), range, QString(), {}, sink); });
    // The server keeps a department's records newest first.
    ASSERT_EQ(all.size(), 5);
    // 0009 is found in no department: no name, and its own figures.
    EXPECT_EQ(all[0], (QStringList{"", "", "", "0次", "0次", "0天0小时", "0天0小时", "0天0小时", "0天0小时", "0小时"}));
    // Hours rounded as they are added, in the order the records are stored:
    // 4.5 gives 4, then 4 + 3 gives 7.
    EXPECT_EQ(all[1], (QStringList{"0001", "张三", kDesk, "1次", "1次", "4天7小时", "0天0小时", "0天0小时", "0天0小时",
                                   "2小时"}));
    EXPECT_EQ(all[2], (QStringList{"0002", "李四", kDesk, "2次", "0次", "0天0小时", "1天0小时", "0天0小时", "2天2小时",
                                   "0小时"}));
    EXPECT_EQ(all[3], (QStringList{"0004", "赵六", kRooms, "1次", "0次", "0天0小时", "0天0小时", "0天0小时", "6天0小时",
                                   "3小时"}));
    EXPECT_EQ(all[4].mid(0, 4), (QStringList{"0003", "王五", kRooms, "1次"}));  // late in January
}

TEST_F(MonthlyReportE2E, TheReportsRequestsDoNotGrowWithTheStaff)
{
    // The report's own procedures over a channel that counts its requests.
    CountingChannel channel(client.exchange);
    ServApi counted(channel, FastTiming());
    const QString detail = StaffDatabases::Detail();
    api().CreateDatabase(detail);
    const auto requests = [&](int employees) {
        api().DeleteItem(detail, kDesk);
        api().CreateItem(detail, kDesk, QString());
        api().DeleteItem(MonthDb("3105"), kMonthClockInItem);
        QList<QPair<QString, QString>> clockIns;
        for (int i = 1; i <= employees; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            EXPECT_EQ(api().WriteRecord(detail, kDesk, number, DetailRecord(number, QStringLiteral("员工"), kDesk)), 0);
            clockIns.append({QStringLiteral("310505%1").arg(i, 6, 10, QLatin1Char('0')),
                             ClockInValue(number, kDesk, i % 2 ? "是" : "否")});
        }
        WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem, clockIns);
        channel.sent = 0;
        const QList<QStringList> rows =
            Collect([&](const auto& sink) { return RunMonthlyReport(counted, May(), QString(), {}, sink); });
        EXPECT_EQ(rows.size(), employees);
        int late = 0;
        for (const QStringList& row : rows)
            late += row.at(3) == QStringLiteral("1次") ? 1 : 0;
        EXPECT_EQ(late, (employees + 1) / 2);
        return channel.sent;
    };
    const int few = requests(3);
    EXPECT_GT(few, 0);
    EXPECT_EQ(requests(40), few);
}

TEST_F(MonthlyReportE2E, AMonthThatCannotBeReadIsNamedAndAddsNothing)
{
    writeTwoMonths();
    CountingApi failing(api());
    failing.failing = {MonthDb("3101")};
    MonthlyReportRun made;
    const QList<QStringList> rows = Collect(
        [&](const auto& sink) { return RunMonthlyReport(failing, AcrossTheYear(), QString(), {}, sink); }, &made);
    EXPECT_EQ(made.unreadableMonths, QStringList{MonthDb("3101")});
    EXPECT_TRUE(made.unreadableDepartments.isEmpty());
    // The figures of December alone.
    MonthRange december = AcrossTheYear();
    december.months.removeAll(MonthDb("3101"));
    EXPECT_EQ(rows, RequestByRequestReport(api()).rows(december, QString()));
    EXPECT_NE(rows, RequestByRequestReport(api()).rows(AcrossTheYear(), QString()));

    EXPECT_FALSE(made.notRun);
}

// What the report could not read, part by part: staff it could read in part
// are reported with the part named; staff or months of which it could read
// nothing make no row at all (never rows of nobody, or of figures that all
// read 0), and the months are not asked for when the staff are missing.
TEST_F(MonthlyReportE2E, ThePartsItCouldNotReadAreNamedAndNothingReadMakesNoRow)
{
    writeTwoMonths();
    const QString roomsOnly = UserConditionRows({{}, {"", "所在部门", "等于", kRooms}}, 0);
    const QString detail = StaffDatabases::Detail();
    const struct {
        const char* name;
        std::function<void(CountingApi&)> fail;
        QString userRows;
        bool notRun;
        bool countUnread;
        bool listUnread;
        QStringList departments;  // named unreadable
        QStringList months;       // named unreadable
    } cases[] = {
        {"the staff count, all staff", [](CountingApi& a) { a.failCount = true; }, {}, true, true, false, {}, {}},
        {"the staff count, selected staff", [](CountingApi& a) { a.failCount = true; }, roomsOnly, false, false, false, {}, {}},
        {"the department list, all staff", [](CountingApi& a) { a.failList = true; }, {}, true, false, true, {}, {}},
        {"the department list, selected staff", [](CountingApi& a) { a.failList = true; }, roomsOnly, true, false, true, {}, {}},
        {"every department", [&](CountingApi& a) { a.failing = {detail}; }, {}, true, false, false,
         {kDesk, kRooms, kKitchen}, {}},
        {"one department", [&](CountingApi& a) { a.failing = {detail}; a.failingKey = kDesk; }, {}, false, false, false,
         {kDesk}, {}},
        {"every month there is", [](CountingApi& a) { a.failing = {MonthDb("3012"), MonthDb("3101")}; }, {}, true, false,
         false, {}, {MonthDb("3012"), MonthDb("3101")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingApi failing(api());
        c.fail(failing);
        MonthlyReportRun made;
        const QList<QStringList> rows = Collect(
            [&](const auto& sink) { return RunMonthlyReport(failing, AcrossTheYear(), c.userRows, {}, sink); }, &made);
        EXPECT_EQ(made.notRun, c.notRun);
        EXPECT_EQ(made.staffCountUnread, c.countUnread);
        EXPECT_EQ(made.departmentListUnread, c.listUnread);
        EXPECT_EQ(made.unreadableDepartments, c.departments);
        EXPECT_EQ(made.unreadableMonths, c.months);
        if (c.notRun) {
            EXPECT_TRUE(rows.isEmpty());
            if (c.months.isEmpty())
                EXPECT_FALSE(failing.read.contains(MonthDb("3012")));
        } else if (c.departments.isEmpty()) {
            EXPECT_EQ(rows, RequestByRequestReport(api()).rows(AcrossTheYear(), c.userRows));
        } else {
            // The department read is listed with its figures; the other's
            // employees are missing, as the end message says.
            QStringList numbers;
            for (const QStringList& row : rows)
                numbers.append(row.at(0));
            EXPECT_TRUE(numbers.contains(QStringLiteral("0003")));
            EXPECT_TRUE(numbers.contains(QStringLiteral("0004")));
            EXPECT_FALSE(numbers.contains(QStringLiteral("0001")));
        }
    }
}

// A record list names a month whose search or item it could not read and
// lists the other months' records; "nothing found" is never said of a month
// it could not read.
TEST_F(MonthlyReportE2E, TheRecordListNamesAMonthItCouldNotReadWhole)
{
    writeTwoMonths();
    const MonthRange range = AcrossTheYear();
    const QString conditions = WrapConditions(range.dateRows);
    const auto list = [&](ProtocolApi& through, QStringList* unreadable) {
        QStringList keys;
        FillRecordList(through, range.months, conditions, ClockInListKind(), {},
                       [&](const QStringList& row) { keys.append(row.at(0)); }, unreadable);
        return keys;
    };
    QStringList unreadable;
    const QStringList all = list(api(), &unreadable);
    EXPECT_TRUE(unreadable.isEmpty());
    ASSERT_EQ(all.size(), 8);  // six in December from the 15th (not its midnight), two in January up to the 15th

    const struct {
        const char* name;
        std::function<void(CountingApi&)> fail;
    } cases[] = {
        {"its search", [](CountingApi& a) { a.failingSearches = {MonthDb("3101")}; }},
        {"its item", [](CountingApi& a) {
             a.failing = {MonthDb("3101")};
             a.failingKey = kMonthClockInItem;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingApi failing(api());
        c.fail(failing);
        unreadable.clear();
        const QStringList listed = list(failing, &unreadable);
        EXPECT_EQ(unreadable, QStringList{MonthDb("3101")});
        EXPECT_EQ(listed, all.mid(0, 6));  // December's, as without the fault
    }

    // A month without the list's item has nothing to list and was read.
    ASSERT_EQ(api().DeleteItem(MonthDb("3101"), kMonthAbsenceItem), 0);
    unreadable.clear();
    QList<QStringList> absences;
    FillRecordList(api(), range.months, conditions, AbsenceListKind(), {},
                   [&](const QStringList& row) { absences.append(row); }, &unreadable);
    EXPECT_TRUE(unreadable.isEmpty());
    EXPECT_EQ(absences.size(), 9);  // December's
    EXPECT_EQ(absences, RecordByRecordList(api(), range.months, conditions, AbsenceListKind()));
}

// Each list gives the rows, in their order, that it gave reading record by
// record. A fixture month is small: a search naming one record reads it by
// itself (two requests), one naming more reads the item whole (the month's
// length, the search and the item: three), one naming none costs the search
// alone, whatever the month holds.
TEST_F(MonthlyReportE2E, EachListGivesItsRowsRecordByRecordInAFewRequestsAMonth)
{
    writeTwoMonths();
    // A record whose name first occurs inside an earlier one: read as
    // 读取记录 of its name reads it.
    WriteMonthRecords(api(), MonthDb("3101"), kMonthClockInItem,
                      {{"310111080500", ClockInValue("0002", kDesk, "是") + QStringLiteral("\r\n<310112080500>早</310112080500>")},
                       {"310112080500", ClockInValue("0003", kRooms, "否")}});
    CountingChannel channel(client.exchange);
    ServApi counted(channel, FastTiming());
    const MonthRange range = AcrossTheYear();
    const QString late = UserConditionRows({{}, {"", "迟到", "等于", "是"}}, 2, kListRowRelation);
    const QString early = UserConditionRows({{}, {"", "早退", "等于", "是"}}, 2, kListRowRelation);
    const QString of4 = UserConditionRows({{}, {"", "编号", "等于", "0004"}}, 2, kListRowRelation);
    const struct {
        const char* name;
        const MonthListKind& kind;
        QString userRows;
        int requests;  // December and January
    } cases[] = {
        {"clock-ins", ClockInListKind(), {}, 3 + 3},
        {"late arrivals", ClockInListKind(), late, 3 + 3},
        {"clock-outs", ClockOutListKind(), {}, 3 + 2},
        {"early departures: none in January", ClockOutListKind(), early, 3 + 1},
        {"one employee's clock-ins: none in December, one in January", ClockInListKind(), of4, 1 + 2},
        {"absences", AbsenceListKind(), {}, 3 + 3},
    };
    int rowsInAll = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString conditions =
            WrapConditions(c.userRows.isEmpty() ? range.dateRows : range.dateRows + QStringLiteral("\r\n") + c.userRows);
        QList<QStringList> rows;
        channel.sent = 0;
        const int count = FillRecordList(counted, range.months, conditions, c.kind, {},
                                         [&](const QStringList& row) { rows.append(row); });
        EXPECT_EQ(channel.sent, c.requests);
        EXPECT_EQ(count, rows.size());
        EXPECT_EQ(rows, RecordByRecordList(api(), range.months, conditions, c.kind));
        rowsInAll += int(rows.size());
    }
    EXPECT_GT(rowsInAll, 20);

    // The requests do not grow with the month's records.
    const MonthRange may = May();
    const auto requests = [&](int records) {
        api().DeleteItem(MonthDb("3105"), kMonthClockInItem);
        QList<QPair<QString, QString>> clockIns;
        for (int i = 1; i <= records; ++i)
            clockIns.append({QStringLiteral("310505%1").arg(i, 6, 10, QLatin1Char('0')),
                             ClockInValue(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), kDesk, "是")});
        WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem, clockIns);
        channel.sent = 0;
        EXPECT_EQ(FillRecordList(counted, may.months, WrapConditions(may.dateRows), ClockInListKind(), {}, {}), records);
        return channel.sent;
    };
    EXPECT_EQ(requests(3), 3);
    EXPECT_EQ(requests(60), 3);
}

// Three months across a new year of 30 employees × 22 days of clock-ins
// (each record about 400 bytes, a month about 280 KB), as files of the
// server's folder; every third employee late every day.
class LargeMonths : public MonthlyReportE2E {
protected:
    static constexpr int kEmployees = 30;
    static constexpr int kDays = 22;
    void SetUp() override
    {
        MonthlyReportE2E::SetUp();
        for (const QString& month : {QStringLiteral("2512"), QStringLiteral("2601"), QStringLiteral("2602")}) {
            QString item;
            for (int day = 1; day <= kDays; ++day)
                for (int e = 0; e < kEmployees; ++e) {
                    const QString key = month + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) +
                                        QStringLiteral("080") + QStringLiteral("%1").arg(e, 3, 10, QLatin1Char('0'));
                    const QString number = QStringLiteral("%1").arg(e + 1, 4, 10, QLatin1Char('0'));
                    item += tavo::OpenTag(key) + QStringLiteral("\r\n") +
                            ClockInValue(number, kDesk, e % 3 == 0 ? "是" : "否", key + QStringLiteral(".JPG")) +
                            QStringLiteral("\r\n<备注>") + QString(150, QChar(u'注')) + QStringLiteral("</备注>\r\n") +
                            tavo::CloseTag(key) + QStringLiteral("\r\n");
                }
            WriteGbkFile(server.path(QStringLiteral("Kqxx/") + month + QStringLiteral(".rvl")),
                         QStringLiteral("<库说明>\r\n</库说明>\r\n<上班记录>\r\n") + item +
                             QStringLiteral("</上班记录>\r\n<下班记录>\r\n</下班记录>\r\n<缺勤记录>\r\n</缺勤记录>\r\n"));
            itemChars += ReadChecked(api(), MonthDb(month), QString(), kMonthClockInItem).value.size();
        }
    }
    static MonthRange Winter() { return MakeMonthRange(QDate(2025, 12, 1), QDate(2026, 2, 28)); }
    qint64 itemChars = 0;  // the three items read whole
};

// One employee's clock-ins over the three months: his records alone are read,
// each by its name (the search, the month's length and his 22 records a
// month), never an item whole; the rows are those read record by record.
TEST_F(LargeMonths, OneEmployeesListReadsOnlyTheRecordsItsSearchNamed)
{
    const MonthRange range = Winter();
    ASSERT_EQ(range.months.size(), 3);
    const QString conditions = WrapConditions(
        range.dateRows + QStringLiteral("\r\n") +
        UserConditionRows({{}, {"", "编号", "等于", "0007"}}, 2, kListRowRelation));
    CountingChannel channel(client.exchange);
    ServApi served(channel, FastTiming());
    CountingApi counted(served);
    QList<QStringList> rows;
    EXPECT_EQ(FillRecordList(counted, range.months, conditions, ClockInListKind(), {},
                             [&](const QStringList& row) { rows.append(row); }),
              3 * kDays);
    EXPECT_EQ(rows, RecordByRecordList(api(), range.months, conditions, ClockInListKind()));
    EXPECT_EQ(channel.sent, 3 * (1 + 1 + kDays));
    EXPECT_TRUE(counted.wholeItems.isEmpty());
    // A small part of what the items read whole would bring.
    EXPECT_LT(channel.received * 10, itemChars) << channel.received << " of " << itemChars;
}

// A search naming every record of the range reads each month's item once,
// whole: three requests a month, never one per record.
TEST_F(LargeMonths, AListNamingMostRecordsReadsEachMonthsItemWhole)
{
    const MonthRange range = Winter();
    const QString conditions = WrapConditions(range.dateRows);
    CountingChannel channel(client.exchange);
    ServApi served(channel, FastTiming());
    CountingApi counted(served);
    QList<QStringList> rows;
    EXPECT_EQ(FillRecordList(counted, range.months, conditions, ClockInListKind(), {},
                             [&](const QStringList& row) { rows.append(row); }),
              3 * kDays * kEmployees);
    EXPECT_EQ(channel.sent, 3 * 3);
    EXPECT_EQ(counted.wholeItems, QStringList(3, kMonthClockInItem));
    EXPECT_EQ(rows, RecordByRecordList(api(), range.months, conditions, ClockInListKind()));
}

// The server reads each month database from the disk once for the report and
// once for a list, also when the month's text alone passes its cache's budget.
TEST_F(MonthlyReportE2E, TheReportAndAListReadEachMonthFileOnceWhenItPassesTheCacheBudget)
{
    writeTwoMonths();
    tavo::RecordStore& store = server.runtime().store();
    store.setCacheBudget(1024);
    const qint64 before = store.ReadCount();
    const QList<QStringList> rows =
        Collect([&](const auto& sink) { return RunMonthlyReport(api(), AcrossTheYear(), QString(), {}, sink); });
    EXPECT_EQ(rows.size(), 5);
    // The staff database and the two months.
    EXPECT_EQ(store.ReadCount(), before + 3);

    store.DropCached(MonthDb("3012"));
    store.DropCached(MonthDb("3101"));
    const qint64 listed = store.ReadCount();
    const MonthRange range = AcrossTheYear();
    EXPECT_EQ(FillRecordList(api(), range.months, WrapConditions(range.dateRows), ClockInListKind(), {}, {}), 8);
    EXPECT_EQ(store.ReadCount(), listed + 2);
}

// Departments named like the protocol's marks are read as any other.
TEST_F(MonthlyReportE2E, DepartmentsNamedErrorAndSuccessAreReportedAsAnyOther)
{
    WriteStaffDetail(api(), {{QStringLiteral("ERROR"), {{"0001", "张三"}}}, {QStringLiteral("SUCCESS"), {{"0002", "李四"}}}});
    WriteMonthRecords(api(), MonthDb("3105"), kMonthClockInItem, {{"310505080500", ClockInValue("0002", "SUCCESS", "是")}});
    MonthlyReportRun made;
    const QList<QStringList> rows =
        Collect([&](const auto& sink) { return RunMonthlyReport(api(), May(), QString(), {}, sink); }, &made);
    EXPECT_FALSE(made.notRun);
    EXPECT_TRUE(made.unreadableDepartments.isEmpty());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(0, 4), (QStringList{"0001", "张三", "ERROR", "0次"}));
    EXPECT_EQ(rows[1].mid(0, 4), (QStringList{"0002", "李四", "SUCCESS", "1次"}));
}

TEST_F(MonthlyReportE2E, AStopWhileTheMonthsAreReadEndsTheRunBeforeItsFirstRow)
{
    writeTwoMonths();
    int asked = 0;
    const QList<QStringList> rows = Collect([&](const auto& sink) {
        return RunMonthlyReport(api(), AcrossTheYear(), QString(), [&] { return ++asked == 1; }, sink);
    });
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(asked, 1);
}

// A month whose item is longer than the tag lookup reads (2,048,000
// characters) is counted whole, as the searches count it.
TEST_F(MonthlyReportE2E, AMonthItemBeyondTheLookupLimitIsCountedWhole)
{
    writeStaff();
    QString item;
    int records = 0;
    while (item.size() < tavo::kMaxLookupLength + 1000) {
        const QString key = QStringLiteral("310505%1").arg(records, 6, 10, QLatin1Char('0'));
        const QString number = QStringLiteral("%1").arg(records % 3 + 1, 4, 10, QLatin1Char('0'));
        item += tavo::OpenTag(key) + QStringLiteral("\r\n") +
                ClockInValue(number, kDesk, records % 7 == 0 ? "是" : "否") + QStringLiteral("\r\n") +
                tavo::CloseTag(key) + QStringLiteral("\r\n");
        ++records;
    }
    WriteGbkFile(server.path(QStringLiteral("Kqxx/3105.rvl")),
                 QStringLiteral("<库说明>\r\n</库说明>\r\n<上班记录>\r\n") + item +
                     QStringLiteral("</上班记录>\r\n<下班记录>\r\n</下班记录>\r\n<缺勤记录>\r\n</缺勤记录>\r\n"));
    const MonthRange may = May();
    const QList<QStringList> rows =
        Collect([&](const auto& sink) { return RunMonthlyReport(api(), may, QString(), {}, sink); });
    EXPECT_EQ(rows, RequestByRequestReport(api()).rows(may, QString()));
    int late = 0;
    for (int r = 0; r < records; ++r)
        late += r % 3 == 0 && r % 7 == 0 ? 1 : 0;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].at(3), QString::number(late) + QStringLiteral("次"));
}
