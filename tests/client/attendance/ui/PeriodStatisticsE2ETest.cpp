// The period statistics window against the in-process server: days stored
// in the day-statistics layout summed per employee with a total row, a
// second run after a header sort, a run stopped while the server is slow,
// the shift groups, a wrong date range, the departments and the text file.
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/attendance/ui/FrmTj.h"
#include "client/common/ui/CmnGrd.h"
#include "client/core/AppPaths.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"
#include "tests/client/attendance/ui/TerminalTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QTabWidget>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kRooms = QStringLiteral("客房部");

// A day's statistics row in the stored layout: 编号 and 姓名, then figures
// by caption.
QStringList StatsRow(const QString& number, const QList<QPair<QString, QString>>& figures)
{
    // Starts with one empty string per caption, so a figure that is not given stays blank and is
    // not stored as zero. The first test relies on this: 事假天数 is blank for the employee but 0.0 in
    // the total row.
    QStringList row(DayStatsHeaders().size());
    row[0] = number;
    row[1] = QStringLiteral("员工") + number;
    // Captions must be spelled exactly as in DayStatsHeaders(): indexOf gives -1 for an unknown
    // one, which is no valid row index.
    for (const auto& [caption, value] : figures)
        row[int(DayStatsHeaders().indexOf(caption))] = value;
    return row;
}

// Builds one stored shift row. The three figures are the same for every shift, so tests tell rows
// apart by number and shift name alone.
QStringList ShiftRow(const QString& number, const QString& name)
{
    QStringList row(DayShiftStatsHeaders().size());
    row[0] = number;
    row[1] = QStringLiteral("员工") + number;
    row[2] = name;
    row[3] = QStringLiteral("1.0");
    row[4] = QStringLiteral("8.0");
    row[5] = QStringLiteral("7.5");
    return row;
}

// Reads are held, with the event loop running, while the test's steps run.
class SlowApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Called before a buffered read of the database and key.
    std::function<void(const QString& database, const QString& key)> beforeRead;

    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        // The hook runs from a zero timer while WaitUntil waits, so its clicks and checks arrive
        // in the middle of the window's run, as a user's would. The read goes on only after the
        // hook has returned and set done.
        if (beforeRead) {
            bool done = false;
            QTimer::singleShot(0, [&] {
                // Tested again because the hook may have been cleared between arming the timer and
                // its firing.
                if (beforeRead)
                    beforeRead(d, k);
                done = true;
            });
            WaitUntil([&] { return done; }, 10000);
        }
        // Asked after the hook, so a hook may still decide that this very read fails.
        if (failRead && failRead(d, k))
            return Unanswered();
        return ForwardingProtocolApi::ReadRecordBuffered(d, i, k);
    }
    // Reads answered with a time-out: buffered reads of a database and key,
    // the staff summary database's item list, a department's record list.
    std::function<bool(const QString& database, const QString& key)> failRead;
    bool failDepartments = false;
    QString failRecordsOf;
    QString GetItemName(const QString& d, int n) override
    {
        // The index is ignored, so while the flag is set even the first department name goes
        // unanswered. Item lists of other databases are still forwarded.
        if (failDepartments && d == StaffDatabases::Summary())
            return Unanswered();
        return ForwardingProtocolApi::GetItemName(d, n);
    }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        // Compares the item alone, whatever the database, so the other departments' records are
        // still listed.
        if (i == failRecordsOf)
            return Unanswered();
        return ForwardingProtocolApi::GetRecordName(d, i, n);
    }
};

class PeriodStatisticsE2E : public TerminalWindowTest {
protected:
    void SetUp() override
    {
        TerminalWindowTest::SetUp();
        // Pins the clock before any window is built. The default range of 1 to 6 May and the
        // 310506 in the proposed export name both follow from this date.
        tavo::SetTimeStampSource([] { return QDateTime(QDate(2031, 5, 6), QTime(8, 0)); });
        ASSERT_TRUE(server.start());
        // Two sessions: the windows work through the first, while the second stores the test data.
        // What a window shows has therefore travelled through the server.
        for (TestClient* c : {&first, &second}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        const QString summary = StaffDatabases::Summary();
        ASSERT_EQ(other().CreateDatabase(summary), 0);
        for (const QString& department : {kFrontDesk, kRooms})
            ASSERT_EQ(other().CreateItem(summary, department, QString()), 0);
        // 0002 is written before 0001, and the tests on single employees find their rows by number
        // through RowOf instead of assuming a position.
        for (const QString& number : {QStringLiteral("0002"), QStringLiteral("0001")})
            ASSERT_EQ(other().WriteRecord(summary, kFrontDesk, number,
                                          EmployeeSummary(number, QStringLiteral("员工") + number, QString())),
                      0);
        // The only employee of the second department. Its figures must stay out of a front desk
        // run and appear when all departments are chosen.
        ASSERT_EQ(other().WriteRecord(summary, kRooms, QStringLiteral("0003"),
                                      EmployeeSummary(QStringLiteral("0003"), QStringLiteral("员工0003"), QString(), kRooms)),
                  0);
    }
    void TearDown() override
    {
        window.reset();
        CmnGrd::Unload();
        TerminalWindowTest::TearDown();
        // The time source is set through a free function and outlives the fixture, so it is
        // cleared here; otherwise later tests in the process would still run in May 2031.
        tavo::SetTimeStampSource({});
    }

    ProtocolApi& other() { return second.api; }
    // Stores one day of May 2031 through the second session. The day is padded to two digits, so 2
    // becomes 2031-05-02.
    void storeDay(int day, const QList<QStringList>& stats, const QList<QStringList>& shifts)
    {
        const StatsStore stored =
            StoreDayStatistics(other(), QStringLiteral("2031-05-%1").arg(day, 2, 10, QLatin1Char('0')), stats, shifts);
        ASSERT_TRUE(stored.statsStored && stored.shiftsStored);
    }
    // Three days of the front desk: 0001 late 10, -, 5 minutes, off post 0.3
    // and 1.0 hours; 0002 late 7 minutes on the second day.
    void storeThreeDays()
    {
        storeDay(1, {StatsRow("0001", {{"迟到分钟", "10"}, {"迟到次数", "1"}, {"脱岗统计", "0.3"}})},
                 {ShiftRow("0001", "早班")});
        // 0001 has a shift on this day but no figures row, so the shift grid gets an entry for a
        // day that adds nothing to the employee's sums.
        storeDay(2, {StatsRow("0002", {{"迟到分钟", "7"}, {"迟到次数", "1"}, {"脱岗统计", "0.1"}})},
                 {ShiftRow("0001", "中班"), ShiftRow("0002", "晚班")});
        // 0003 belongs to 客房部. Its 9 minutes are missing from the front desk total (10 + 5 + 7 =
        // 22) but count for all departments on day 3 (5 + 9 = 14).
        storeDay(3, {StatsRow("0001", {{"迟到分钟", "5"}, {"迟到次数", "1"}, {"脱岗统计", "1.0"}}), StatsRow("0003", {{"迟到分钟", "9"}})},
                 {ShiftRow("0001", "晚班")});
    }
    // The fixture owns the window; the reference is good until the next open() or TearDown.
    // Anything the constructor should meet, such as a failing department list, must be set up
    // before this call.
    FrmTj& open(ProtocolApi& api)
    {
        window = std::make_unique<FrmTj>(api);
        return *window;
    }
    // After this call the grids already list the department's employees; the figures come only
    // with a click on CmdTj.
    void choose(FrmTj& w, const QString& department, int firstDay, int lastDay)
    {
        w.ComBm()->setCurrentText(department);
        w.KsDate()->setDate(QDate(2031, 5, firstDay));
        w.JsDate()->setDate(QDate(2031, 5, lastDay));
    }
    // The row of the employee in the grid (0 when missing).
    static int RowOf(const FlexGrid& grid, const QString& number)
    {
        // Column leaves out the header, so index 0 is grid row 1. A missing number gives -1 + 1 =
        // 0, the header row, which is why the first test asserts that its rows are greater than 0.
        return int(Column(grid, 1).indexOf(number)) + 1;
    }
    static QString Figure(const FlexGrid& grid, int row, const QString& caption)
    {
        // Finds the column by its caption in row 0, so the tests do not depend on column
        // positions. The caption must match the whole header text.
        return grid.TextMatrix(row, int(grid.Matrix().RowTexts(0).indexOf(caption)));
    }

    // Members are destroyed in reverse order, so the clients declared below go before the server
    // they are connected to.
    TestServer server;
    TestClient first;
    TestClient second;
    std::unique_ptr<FrmTj> window;
};

}  // namespace

TEST_F(PeriodStatisticsE2E, ThreeDaysAreSummedAndTheTotalRowComesLastAfterEveryRun)
{
    storeThreeDays();
    FrmTj& w = open(first.api);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("考勤统计处理"));
    EXPECT_EQ(w.KsDate()->date(), QDate(2031, 5, 1));
    EXPECT_EQ(w.JsDate()->date(), QDate(2031, 5, 6));
    QStringList departments;
    for (int i = 0; i < w.ComBm()->count(); ++i)
        departments << w.ComBm()->itemText(i);
    EXPECT_EQ(departments, (QStringList{kFrontDesk, kRooms, QStringLiteral("所有部门")}));

    choose(w, kFrontDesk, 1, 3);
    const FlexGrid& grid = *w.KqtjQd();
    ASSERT_EQ(grid.Rows(), 3);  // the department's own two employees
    EXPECT_FALSE(w.CmdPrint()->isEnabled());
    w.CmdTj()->click();
    const int a = RowOf(grid, QStringLiteral("0001"));
    const int b = RowOf(grid, QStringLiteral("0002"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Days 1 and 3 give 10 + 5 = 15, and a finished run shows it without decimals. The stopped run
    // further down leaves 10.0 instead.
    EXPECT_EQ(Figure(grid, a, QStringLiteral("迟到分钟")), QStringLiteral("15"));
    EXPECT_EQ(Figure(grid, a, QStringLiteral("迟到次数")), QStringLiteral("2"));
    EXPECT_EQ(Figure(grid, a, QStringLiteral("脱岗统计")), QStringLiteral("1.3"));
    EXPECT_EQ(Figure(grid, a, QStringLiteral("事假天数")), QString());
    EXPECT_EQ(Figure(grid, a, QStringLiteral("所在部门")), kFrontDesk);
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("合计"));
    EXPECT_EQ(Figure(grid, 3, QStringLiteral("迟到分钟")), QStringLiteral("22"));
    // 0.3 + 1.0 for 0001 and 0.1 for 0002 make 1.4.
    EXPECT_EQ(Figure(grid, 3, QStringLiteral("脱岗统计")), QStringLiteral("1.4"));
    EXPECT_EQ(Figure(grid, 3, QStringLiteral("事假天数")), QStringLiteral("0.0"));
    EXPECT_TRUE(w.CmdPrint()->isEnabled());
    EXPECT_FALSE(w.CmdStop()->isEnabled());

    // A header double-click moves the total row up; the next run drops it.
    w.resize(1400, 700);
    // Shown before the header is measured, since the click position below is taken from the laid
    // out sections.
    w.show();
    QHeaderView* header = w.KqtjQd()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(0) + 3, header->height() / 2);
    // Double-clicks until the total row stands first, as one sort need not bring it there. The
    // limit of six ends the loop if sorting never does, and the assertion after it then fails.
    for (int n = 0; n < 6 && w.KqtjQd()->TextMatrix(1, 0) != QStringLiteral("合计"); ++n) {
        // Press, release, double-click, release is the order in which Qt delivers a real
        // double-click.
        SendMouse(header->viewport(), QEvent::MouseButtonPress, at);
        SendMouse(header->viewport(), QEvent::MouseButtonRelease, at);
        SendMouse(header->viewport(), QEvent::MouseButtonDblClick, at);
        SendMouse(header->viewport(), QEvent::MouseButtonRelease, at);
    }
    ASSERT_EQ(w.KqtjQd()->TextMatrix(1, 0), QStringLiteral("合计"));
    w.CmdTj()->click();
    // The old total must be removed wherever the sort left it. Were it kept as an ordinary row,
    // there would be two 合计 rows, and summing it again would turn 22 into 44.
    EXPECT_EQ(Column(grid, 0).count(QStringLiteral("合计")), 1);
    EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, 0), QStringLiteral("合计"));
    EXPECT_EQ(Figure(grid, grid.Rows() - 1, QStringLiteral("迟到分钟")), QStringLiteral("22"));
    EXPECT_EQ(grid.Rows(), 4);
}

TEST_F(PeriodStatisticsE2E, AStopDuringASlowRunEndsItAfterTheDayBeingRead)
{
    storeThreeDays();
    SlowApi api(first.api);
    FrmTj& w = open(api);
    w.show();
    choose(w, kFrontDesk, 1, 3);
    bool looked = false;
    api.beforeRead = [&](const QString& database, const QString& key) {
        // Acts once, at the read of key 1 in the file of 2 May 2031. Day 1 is already summed by
        // then and day 3 not yet begun.
        if (database != QStringLiteral("Kqtj\\3105\\310502.rvl") || key != QStringLiteral("1") || looked)
            return;
        looked = true;
        EXPECT_TRUE(w.Busy());
        EXPECT_FALSE(w.ComBm()->isEnabled());
        EXPECT_FALSE(w.CmdTj()->isEnabled());
        EXPECT_FALSE(w.CmdFile()->isEnabled());
        // A running window refuses to close; the same call succeeds at the end of the test, once
        // the run is over.
        EXPECT_FALSE(w.close());
        ClickAt(w.CmdStop(), w.CmdStop()->rect().center());
    };
    // click() returns only when the run has ended, because the hook and its waiting loop run
    // inside it. The locals captured by reference are therefore still alive whenever the hook is
    // called.
    w.CmdTj()->click();
    api.beforeRead = {};
    // Without this check the test could pass with the hook never reached and none of its
    // expectations tried.
    EXPECT_TRUE(looked);
    ASSERT_FALSE(notifier.balloons.isEmpty());
    EXPECT_EQ(notifier.balloons.last().title, QStringLiteral("中止"));
    EXPECT_TRUE(notifier.balloons.last().message.contains(QStringLiteral("尚未完成统计，中途停止！")));
    const FlexGrid& grid = *w.KqtjQd();
    const int a = RowOf(grid, QStringLiteral("0001"));
    // Days 1 and 2 only; the figures stay as summed.
    EXPECT_EQ(Figure(grid, a, QStringLiteral("迟到分钟")), QStringLiteral("10.0"));
    EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, 0), QStringLiteral("合计"));
    // 10 from day 1 and 7 from day 2: the day being read when the stop came is still counted, and
    // day 3's 5 minutes are not.
    EXPECT_EQ(Figure(grid, grid.Rows() - 1, QStringLiteral("迟到分钟")), QStringLiteral("17"));
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.ComBm()->isEnabled());
    EXPECT_TRUE(w.close());
}

TEST_F(PeriodStatisticsE2E, ShiftNamesTakeTheGroupsOfTheirRowFromTheLeft)
{
    storeThreeDays();
    FrmTj& w = open(first.api);
    choose(w, kFrontDesk, 1, 3);
    w.CmdTj()->click();
    const FlexGrid& shifts = *w.BctjQd();
    // Three leading columns and three groups of four make 15. The groups begin at columns 3, 7 and
    // 11 and hold the shift name and three figures, so column 14 closes the third.
    EXPECT_EQ(shifts.Cols(), 15);
    EXPECT_EQ(shifts.TextMatrix(0, 14), QStringLiteral("在岗3"));
    const int a = RowOf(shifts, QStringLiteral("0001"));
    const int b = RowOf(shifts, QStringLiteral("0002"));
    EXPECT_EQ(shifts.TextMatrix(a, 3), QStringLiteral("早班"));
    EXPECT_EQ(shifts.TextMatrix(a, 7), QStringLiteral("中班"));
    EXPECT_EQ(shifts.TextMatrix(a, 11), QStringLiteral("晚班"));
    // 晚班 is in the third group for 0001 but in the first for 0002. A group is thus the next free
    // place in its own row, not a column kept for one shift name. The stored 1.0 is shown as 1,
    // while the hours keep their decimal.
    EXPECT_EQ(shifts.Matrix().RowTexts(b).mid(3, 4), (QStringList{"晚班", "1", "8.0", "7.5"}));
    EXPECT_EQ(shifts.Rows(), 3);  // no total row here
}

TEST_F(PeriodStatisticsE2E, AFirstDateAfterTheLastIsToldAndChangesNothing)
{
    storeThreeDays();
    FrmTj& w = open(first.api);
    choose(w, kFrontDesk, 1, 3);
    w.CmdTj()->click();
    // Copies of both grids after a good run, so the refused run can be shown to leave earlier
    // figures and the total row untouched.
    const QList<QStringList> before = w.KqtjQd()->Matrix().Texts();
    const QList<QStringList> shiftsBefore = w.BctjQd()->Matrix().Texts();
    notifier.balloons.clear();
    // 4 May against a last date of 3 May, the smallest step that makes the range invalid.
    w.KsDate()->setDate(QDate(2031, 5, 4));
    w.CmdTj()->click();
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].title, QStringLiteral("设定错误"));
    EXPECT_TRUE(notifier.balloons[0].message.contains(QStringLiteral("起始日期大于结束日期！不能继续．")));
    EXPECT_EQ(w.KqtjQd()->Matrix().Texts(), before);
    EXPECT_EQ(w.BctjQd()->Matrix().Texts(), shiftsBefore);
}

TEST_F(PeriodStatisticsE2E, AllDepartmentsAreListedOneAfterAnother)
{
    storeThreeDays();
    FrmTj& w = open(first.api);
    choose(w, QStringLiteral("所有部门"), 3, 3);
    // The tag names the choice once its employees are completely listed; after a partly failed
    // listing it is empty.
    EXPECT_EQ(w.ComBmTag(), QStringLiteral("所有部门"));
    EXPECT_EQ(Column(*w.KqtjQd(), 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(*w.KqtjQd(), 19), (QStringList{kFrontDesk, kFrontDesk, kRooms}));
    EXPECT_EQ(Column(*w.BctjQd(), 0), (QStringList{"1", "2", "3"}));
    w.CmdTj()->click();
    EXPECT_EQ(Figure(*w.KqtjQd(), RowOf(*w.KqtjQd(), QStringLiteral("0003")), QStringLiteral("迟到分钟")),
              QStringLiteral("9"));
    // Row 4 follows the three employees. Only day 3 is in range, so 0002 adds nothing and the
    // total is 5 + 9 = 14.
    EXPECT_EQ(Figure(*w.KqtjQd(), 4, QStringLiteral("迟到分钟")), QStringLiteral("14"));
}

// What the window could not read is told and counts for nothing: the
// department list (read again when 所有部门 is chosen), a department's
// employees, a day's figures.
TEST_F(PeriodStatisticsE2E, AListOrADayThatCannotBeReadIsToldAndCountsNothing)
{
    storeThreeDays();
    SlowApi api(first.api);
    // Set before the window is opened, because the department list is already read during
    // construction.
    api.failDepartments = true;
    FrmTj& w = open(api);
    EXPECT_EQ(messages.messageTexts(), QStringList{"部门清单读取失败，部门没有列出，请重新打开！"});
    ASSERT_EQ(w.ComBm()->count(), 1);
    messages.calls.clear();
    choose(w, QStringLiteral("所有部门"), 1, 3);
    EXPECT_EQ(messages.messageTexts(), QStringList{"部门清单读取失败，员工没有列出，请重试！"});
    EXPECT_EQ(messages.calls.at(0).title, QStringLiteral("错误"));
    // Only the header row is left: with no department list, no employee can be listed.
    EXPECT_EQ(w.KqtjQd()->Rows(), 1);
    EXPECT_FALSE(w.Busy());

    // Answered now; 客房部's employees not: the front desk is listed, 客房部 named.
    api.failDepartments = false;
    api.failRecordsOf = kRooms;
    messages.calls.clear();
    choose(w, QStringLiteral("所有部门"), 1, 3);
    EXPECT_EQ(messages.messageTexts(), QStringList{"以下部门的员工信息读取失败，员工没有全部列出，请重试：客房部"});
    QStringList departments;
    for (int i = 0; i < w.ComBm()->count(); ++i)
        departments << w.ComBm()->itemText(i);
    EXPECT_EQ(departments, (QStringList{kFrontDesk, kRooms, QStringLiteral("所有部门")}));
    // One unreadable department does not discard the others, so both front desk employees stay
    // listed.
    EXPECT_EQ(Column(*w.KqtjQd(), 19), (QStringList{kFrontDesk, kFrontDesk}));
    EXPECT_TRUE(w.ComBmTag().isEmpty());

    // Chosen again once answered: the whole list.
    api.failRecordsOf.clear();
    messages.calls.clear();
    choose(w, QStringLiteral("所有部门"), 1, 3);
    EXPECT_TRUE(messages.calls.isEmpty());
    EXPECT_EQ(Column(*w.KqtjQd(), 19), (QStringList{kFrontDesk, kFrontDesk, kRooms}));

    // The second day's figures unanswered: days 1 and 3 summed, day 2 named.
    api.failRead = [](const QString& database, const QString&) {
        return database == QStringLiteral("Kqtj\\3105\\310502.rvl");
    };
    w.CmdTj()->click();
    EXPECT_EQ(messages.messageTexts(),
              QStringList{"以下日期的考勤统计数据读取失败，未计入本表，请重试：2031-05-02"});
    const FlexGrid& grid = *w.KqtjQd();
    // Still 10 + 5 = 15, since 0001 has no figures on day 2. The only minutes of 0002 were stored
    // that day, so its cell stays blank.
    EXPECT_EQ(Figure(grid, RowOf(grid, QStringLiteral("0001")), QStringLiteral("迟到分钟")), QStringLiteral("15"));
    EXPECT_EQ(Figure(grid, RowOf(grid, QStringLiteral("0002")), QStringLiteral("迟到分钟")), QString());
    // Day 2's shifts are left out with its figures.
    const FlexGrid& shifts = *w.BctjQd();
    EXPECT_FALSE(shifts.Matrix().RowTexts(RowOf(shifts, QStringLiteral("0002"))).contains(QStringLiteral("晚班")));
}

TEST_F(PeriodStatisticsE2E, TheAttendanceTabIsWrittenAsAGbkListFileInTheExportFolder)
{
    storeThreeDays();
    FrmTj& w = open(first.api);
    choose(w, kFrontDesk, 1, 3);
    w.CmdTj()->click();
    login.clearLog();
    // The scripted answer to the file name prompt. It is a bare name, and the file is expected in
    // the export folder.
    messages.inputs = {QStringLiteral("统计.txt")};
    w.CmdFile()->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("本查询结果的存放文件名："));
    EXPECT_EQ(messages.calls[0].extra,
              QDir(AppPaths::exportDir()).filePath(QStringLiteral("员工考勤统计信息清单310506.txt")));
    const QString path = QDir(AppPaths::exportDir()).filePath(QStringLiteral("统计.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Header, two employees and total make four lines. Equal counts of CRLF and LF show that no
    // line ends in a lone LF.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count('\n'), 4);
    QList<QByteArray> lines = bytes.split('\n');
    // The text ends with a line break, so split leaves an empty last piece; without removing it,
    // lines.last() would not be the total row.
    lines.removeLast();
    EXPECT_TRUE(tavo::DecodeGbk(lines.last()).startsWith(QStringLiteral("合计")));
    EXPECT_TRUE(tavo::DecodeGbk(lines.first()).startsWith(QStringLiteral("序号")));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, QStringLiteral("员工考勤统计"));
    // The logged 4 counts every line written, header and total included. The print log in the next
    // test leaves the header out and gives 3 for the same grid.
    EXPECT_EQ(login.log()[0].remark, QStringLiteral("文件:") + path + QStringLiteral(",共有:4条信息输出"));

    // An unwritable name is told and leaves no log record.
    messages.calls.clear();
    messages.inputs = {QStringLiteral("no/such/folder/x.txt")};
    login.clearLog();
    w.CmdFile()->click();
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("文件无法生成!")});
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(PeriodStatisticsE2E, EitherTabIsShownInTheResultWindowAndLogged)
{
    storeThreeDays();
    FrmTj& w = open(first.api);
    w.CmdPrint()->click();  // nothing loaded: nothing shown
    EXPECT_FALSE(CmnGrd::Loaded() && CmnGrd::Instance().isVisible());
    choose(w, kFrontDesk, 1, 3);
    w.CmdTj()->click();
    struct Shown {
        QString title;
        QList<QStringList> texts;
    };
    QList<Shown> shown;
    QTimer poll;
    poll.setInterval(10);
    // The result window is modal and holds up the click on CmdPrint until it is closed. This timer
    // fires inside that modal loop, records what is shown and closes the window; without it the
    // click would not return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
            return;
        // Title and texts are copied before closing, because the second print unloads the window
        // and they could not be read afterwards.
        shown.append({CmnGrd::Instance().windowTitle(), CmnGrd::Instance().Grd()->Matrix().Texts()});
        CmnGrd::Instance().close();
    });
    poll.start();
    login.clearLog();
    w.CmdPrint()->click();
    w.SSTab1()->setCurrentIndex(1);
    w.CmdPrint()->click();
    poll.stop();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, QStringLiteral("员工考勤统计表"));
    EXPECT_EQ(shown[0].texts, w.KqtjQd()->Matrix().Texts());
    EXPECT_EQ(shown[1].title, QStringLiteral("员工班次统计表"));
    EXPECT_EQ(shown[1].texts, w.BctjQd()->Matrix().Texts());
    // Two employees and the total row make 3 for the attendance tab; the shift tab has no total
    // row and gives 2.
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("打印员工考勤统计结果"), QStringLiteral("共有:3条信息打印或显示")},
                               {QStringLiteral("打印员工班次统计结果"), QStringLiteral("共有:2条信息打印或显示")}}));
    EXPECT_FALSE(CmnGrd::Loaded());  // the shift print unloads the result window
}

TEST(FrmTjSetTotal, TotalsTheColumnsWhoseCaptionOccursInTheList)
{
    FlexGrid grid;
    FillGrid(grid, {{"序号", "迟到分钟", "在岗时间", "分钟"}, {"1", "10", "2.5", "3"}, {"2", "5", "1.25", "4"}});
    // A column is totalled when its whole caption occurs somewhere in the list text, not the other
    // way round. 分钟 is found inside 迟到分钟 and gives 3 + 4 = 7.0, while 在岗时间 is not found, as the
    // list has only 在岗, and stays blank.
    FrmTj::SetTotal(grid, QStringLiteral("迟到分钟,在岗"), QStringLiteral("#0.0"));
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Matrix().RowTexts(3), (QStringList{"合计", "15.0", "", "7.0"}));
    // A second call with another list and format fills a further column: 2.5 + 1.25 = 3.75.
    FrmTj::SetTotal(grid, QStringLiteral("在岗时间"), QStringLiteral("#0.00"));
    EXPECT_EQ(grid.Rows(), 4);  // the total row is reused
    EXPECT_EQ(grid.TextMatrix(3, 2), QStringLiteral("3.75"));
}
