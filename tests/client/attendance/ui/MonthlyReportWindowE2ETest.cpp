// The monthly report window against the in-process server: runs without any
// month database, a list restricted by a department condition, the report's
// figures, the condition entry, a stop during a slow run, the text file,
// printing, the photo click, the window's registration, and the grids fitted
// once their rows are in.
#include "client/attendance/ui/FrmKqCount.h"
#include "client/attendance/ui/Register.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/AppPaths.h"
#include "client/core/MenuCatalogue.h"
#include "client/core/ServApi.h"
#include "client/devices/ui/PicForm.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"
#include "tests/client/attendance/rules/MonthDbTestSupport.h"
#include "tests/client/attendance/ui/TerminalTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/CountingMeasurer.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/WorkFolderFiles.h"
#include "tests/support/TestPictures.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <utility>

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kRooms = QStringLiteral("客房部");
// The one warning expected from the clock-in, clock-out and absence lists alike when a search
// finds nothing.
const QString kNoRecord = QStringLiteral("没有检索到满足条件的记录！请确认统计时间段正确后指定新的条件查询！");

// Holds the first read of a month database in a run, with the event loop
// running, while the test's step runs; answers the reads of one month
// database with a time-out.
class SlowApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Good for one hold only: ReadRecord empties it before the step runs, so later month reads,
    // and reads caused by the step itself, go straight through.
    std::function<void()> whileHeld;
    // Compared with the whole database name, so one month can fail while its neighbours answer.
    // Tests also set it to the staff detail database, and clear it to let the same window recover.
    QString failing;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        // Month databases are named like Kqxx\3105.rvl, so the prefix lets the staff reads that
        // come earlier pass without a hold.
        if (whileHeld && d.startsWith(QStringLiteral("Kqxx"))) {
            const std::function<void()> step = std::exchange(whileHeld, {});
            bool done = false;
            // The step is queued instead of called, so it runs from the event loop that WaitUntil
            // keeps turning. Its clicks then reach the window as a user's would while this read is
            // still outstanding.
            QTimer::singleShot(0, [&] {
                step();
                done = true;
            });
            WaitUntil([&] { return done; }, 10000);
        }
        // Checked after the hold, so a read can be both held and left unanswered.
        if (d == failing)
            return Unanswered(QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    // The staff detail database's record count and item list unanswered.
    bool failCount = false;
    bool failList = false;
    // An absent database also gives -1, as the first test checks for months never written, so the
    // text alone does not tell a failed count from a missing database.
    QString CheckDatabase(const QString& d, int code) override
    {
        if (failCount && d == StaffDatabases::Detail())
            return Unanswered(QStringLiteral("-1"));
        return ForwardingProtocolApi::CheckDatabase(d, code);
    }
    QString GetItemName(const QString& d, int n) override
    {
        if (failList && d == StaffDatabases::Detail())
            return Unanswered();
        return ForwardingProtocolApi::GetItemName(d, n);
    }
};

// Runs the window on one logged-in client while a second one writes and inspects the data, so the
// preparations and checks do not go through an api layer that a test has made slow or failing.
class MonthlyReportWindowE2E : public TerminalWindowTest {
protected:
    void SetUp() override
    {
        TerminalWindowTest::SetUp();
        // Pins today to 2031-05-06. The date boxes open on that day and the suggested export name
        // ends in 310506, so the tests can expect fixed texts.
        tavo::SetTimeStampSource([] { return QDateTime(QDate(2031, 5, 6), QTime(8, 0)); });
        ASSERT_TRUE(server.start());
        // Both clients must be logged in before the staff is written below through the second. A
        // failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with a report that was never opened.
        for (TestClient* c : {&first, &second}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        // Three employees in two departments: a full report has four grid rows with its header,
        // and one limited to the front desk has three. The front desk's numbers are written out of
        // order, so tests sort the numbers they read before comparing them.
        WriteStaffDetail(other(), {{kFrontDesk, {{"0002", "李四"}, {"0001", "张三"}}}, {kRooms, {{"0003", "王五"}}}});
    }
    // The report window goes first, while server and clients still exist. The result window is
    // shared by the whole process, so it is unloaded here to keep it from showing up in the next
    // test, and the pinned clock is taken off last.
    void TearDown() override
    {
        report.reset();
        CmnGrd::Unload();
        TerminalWindowTest::TearDown();
        tavo::SetTimeStampSource({});
    }

    ProtocolApi& other() { return second.api; }
    // The new window is built before the previous one is destroyed. The returned reference holds
    // until the next open() or report.reset().
    FrmKqCount& open(ProtocolApi& api)
    {
        report = std::make_unique<FrmKqCount>(api);
        return *report;
    }
    static void setRange(FrmKqCount& w, const QDate& first, const QDate& last)
    {
        w.SsDate()->setDate(first);
        w.eDate()->setDate(last);
    }
    // The window shown, with the clock-ins of 2031-05-01 to 2031-05-10 listed.
    FrmKqCount& showClockIns()
    {
        // The click searches at once, so a test must write its month records before calling this.
        // The window is sized and shown because the callers then click on cells by position.
        FrmKqCount& w = open(first.api);
        w.resize(1200, 800);
        w.show();
        setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
        w.CmdShcount()->click();
        return w;
    }
    // Three clock-ins in May: two of the front desk, one of the rooms; one
    // more of the front desk after the range used by the tests.
    void writeClockIns()
    {
        // Keys are the clock time as yyMMddHHmmss: 310505080500 is 2031-05-05 08:05:00. The record
        // of 05-20 is there to be left out, so a search from 05-01 to 05-10 finds three, two of
        // them of the front desk.
        WriteMonthRecords(other(), MonthDb("3105"), kMonthClockInItem,
                          {{"310505080500", ClockInValue("0001", kFrontDesk, "是")},
                           {"310506080500", ClockInValue("0002", kFrontDesk, "否")},
                           {"310506080600", ClockInValue("0003", kRooms, "是")},
                           {"310520080500", ClockInValue("0001", kFrontDesk, "是")}});
    }
    // Reads the server's file from disk, so a comparison covers every byte and not just the
    // records the protocol returns. A file that cannot be opened gives an empty array, so callers
    // must check for that before comparing.
    QByteArray monthFile() const
    {
        QFile file(server.path(QStringLiteral("Kqxx/3105.rvl")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void addDepartmentCondition(FrmKqCount& w, const QString& department)
    {
        // The order matters: ComDx_Click swaps the target box for the chosen object, showing ComBm
        // for a department, and CmdAddTj then takes the row from the boxes as they stand.
        w.ComDx()->setCurrentText(QStringLiteral("所在部门"));
        w.ComDx_Click();
        w.ComTj()->setCurrentText(QStringLiteral("等于"));
        w.ComBm()->setCurrentText(department);
        w.CmdAddTj()->click();
    }

    // Members are destroyed in reverse order, so the window goes before the clients and the
    // clients before the server they are connected to.
    TestServer server;
    TestClient first;
    TestClient second;
    std::unique_ptr<FrmKqCount> report;
};

}  // namespace

TEST_F(MonthlyReportWindowE2E, WithoutMonthDatabasesTheReportListsTheStaffAndTheListsStayEmpty)
{
    FrmKqCount& w = open(first.api);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("考勤统计"));
    EXPECT_EQ(w.SsDate()->date(), QDate(2031, 5, 6));
    EXPECT_EQ(w.eDate()->date(), QDate(2031, 5, 6));
    QStringList departments;
    for (int i = 0; i < w.ComBm()->count(); ++i)
        departments << w.ComBm()->itemText(i);
    EXPECT_EQ(departments, (QStringList{kFrontDesk, kRooms}));
    EXPECT_FALSE(w.ComMbz()->isHidden());
    EXPECT_TRUE(w.ComBm()->isHidden());
    EXPECT_EQ(w.MSFQtj()->Matrix().RowTexts(0), (QStringList{"关系", "对象", "条件", "目标"}));

    // The range spans two months, neither of which has a database. A missing month counts as one
    // without records, not as a failure.
    setRange(w, QDate(2031, 4, 1), QDate(2031, 5, 31));
    w.CmdBbCount()->click();
    const FlexGrid& grid = *w.MSFDQcount();
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(Column(grid, 2), (QStringList{kFrontDesk, kFrontDesk, kRooms}));
    // The departments come in a fixed order, but the order inside one is not part of the check.
    // The last row must be the rooms' only employee; the two before it are sorted first.
    QStringList numbers = Column(grid, 0);
    EXPECT_EQ(numbers.last(), QStringLiteral("0003"));
    numbers.removeLast();
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"0001", "0002"}));
    // An employee without records still gets a full row, with zeros that carry their units instead
    // of empty cells.
    EXPECT_EQ(grid.Matrix().RowTexts(1).mid(3),
              (QStringList{"0次", "0次", "0天0小时", "0天0小时", "0天0小时", "0天0小时", "0小时"}));
    EXPECT_EQ(w.LabYg()->text(), QStringLiteral("3"));
    EXPECT_EQ(WaitFrm::Instance().History().last(), QStringLiteral("提示:本期报表统计结束！"));
    EXPECT_TRUE(w.CmdPrinBb()->isEnabled());
    EXPECT_TRUE(w.LabStatus()->text().isEmpty());

    // Each entry ties a search button to the grid, count label and print button it controls, so
    // the three lists are held to the same behaviour on an empty result.
    const struct {
        QPushButton* run;
        FlexGrid* grid;
        QLabel* count;
        QPushButton* print;
    } lists[] = {{w.CmdShcount(), w.MSFShb(), w.LabN(), w.CmdPrintSh()},
                 {w.CmdXbcount(), w.MSFXb(), w.LabNx(), w.CmdPrintXb()},
                 {w.CmdQqcount(), w.MSFQq(), w.LabNq(), w.CmdPrintQ()}};
    for (const auto& list : lists) {
        messages.calls.clear();
        list.run->click();
        ASSERT_EQ(messages.calls.size(), 1) << list.run->objectName().toStdString();
        EXPECT_EQ(messages.calls[0].text, kNoRecord);
        EXPECT_EQ(messages.calls[0].title, QStringLiteral("提示"));
        EXPECT_EQ(messages.calls[0].icon, tavo::ui::MsgIcon::Warning);
        EXPECT_EQ(list.grid->Rows(), 1);
        EXPECT_EQ(list.count->text(), QStringLiteral("0"));
        EXPECT_FALSE(list.print->isEnabled());
    }
    // Searching must not create what it looked for. The protocol is asked first, then the disk,
    // where even the folder for the months must still be absent.
    for (const QString& month : {QStringLiteral("3104"), QStringLiteral("3105")})
        EXPECT_EQ(other().CheckDatabase(MonthDb(month), 0), QStringLiteral("-1"));
    EXPECT_FALSE(QDir(server.path(QStringLiteral("Kqxx"))).exists());
}

TEST_F(MonthlyReportWindowE2E, ADepartmentConditionListsThatDepartmentsClockInsOfTheRange)
{
    writeClockIns();
    FrmKqCount& w = open(first.api);
    w.resize(1200, 800);
    w.show();
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
    addDepartmentCondition(w, kFrontDesk);
    // The condition grid keeps a blank row after its last condition: header, one condition and the
    // blank make three. An emptied list therefore has two rows, not one.
    ASSERT_EQ(w.MSFQtj()->Rows(), 3);
    // The first column holds the relation to the condition before, so it is empty for the first
    // condition.
    EXPECT_EQ(w.MSFQtj()->Matrix().RowTexts(1), (QStringList{"", "所在部门", "等于", kFrontDesk}));
    EXPECT_TRUE(w.CmdClear()->isEnabled());
    messages.calls.clear();
    w.CmdShcount()->click();
    const FlexGrid& grid = *w.MSFShb();
    // Of the four records written, 0003 falls to the department condition and the one of 05-20 to
    // the range. Two rows and the header remain.
    ASSERT_EQ(grid.Rows(), 3);
    QStringList numbers = Column(grid, 0);
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"0001", "0002"}));
    EXPECT_EQ(Column(grid, 2), (QStringList{kFrontDesk, kFrontDesk}));
    EXPECT_EQ(grid.Matrix().RowTexts(0).at(7), QStringLiteral("迟到"));
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("共检索到2条记录！")});
    EXPECT_EQ(w.LabN()->text(), QStringLiteral("2"));
    EXPECT_TRUE(w.CmdPrintSh()->isEnabled());
    // The run emptied the condition list.
    EXPECT_EQ(w.MSFQtj()->Rows(), 2);
    EXPECT_EQ(w.MSFQtj()->Matrix().RowTexts(1), QStringList(4));
    EXPECT_FALSE(w.CmdClear()->isEnabled());

    // A double click on a listed row deletes nothing.
    const QByteArray before = monthFile();
    // Without this, two failed reads would compare equal below and the check would pass on
    // nothing.
    ASSERT_FALSE(before.isEmpty());
    // Grid rows count the header as row 0, and the index needs the model's own row, hence
    // ToModelRow for the first listed record.
    const QModelIndex index = w.MSFShb()->Matrix().index(w.MSFShb()->Matrix().ToModelRow(1), 0);
    const QPoint at = w.MSFShb()->visualRect(index).center();
    // Qt delivers a double click as press, release, double click, release. The whole sequence is
    // sent so that handlers of the single click run as well.
    SendMouse(w.MSFShb()->viewport(), QEvent::MouseButtonPress, at);
    SendMouse(w.MSFShb()->viewport(), QEvent::MouseButtonRelease, at);
    SendMouse(w.MSFShb()->viewport(), QEvent::MouseButtonDblClick, at);
    SendMouse(w.MSFShb()->viewport(), QEvent::MouseButtonRelease, at);
    EXPECT_EQ(monthFile(), before);
    EXPECT_EQ(w.MSFShb()->Rows(), 3);

    // A second run without conditions lists every clock-in of the range.
    messages.calls.clear();
    w.CmdShcount()->click();
    // The condition went with the previous run, so 0003 is back: three records and the header.
    EXPECT_EQ(w.MSFShb()->Rows(), 4);
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("共检索到3条记录！")});
}

TEST_F(MonthlyReportWindowE2E, AListOverAMonthWithMoreRecordsThanASearchListKeepsIsToldCutNotCounted)
{
    // April holds one clock-in more than a search's list keeps (the file
    // written whole before the server reads it); May three in the range.
    const int aprilCount = ServApi::kRecordEntries + 1;
    QString april = QStringLiteral("<库说明>\r\n<创建人>USER</创建人>\r\n</库说明>\r\n<上班记录>\r\n");
    const QString value = ClockInValue(QStringLiteral("0003"), kRooms, QStringLiteral("是"));
    for (int i = 1; i <= aprilCount; ++i) {
        // Keys one second apart are unique and ascending. With a limit of 32000 the last of the
        // 32001 falls at 08:53:21, so every record stays on 04-01, the first day of the range, and
        // only the size of the list can cut any off.
        const QString key = QDateTime(QDate(2031, 4, 1), QTime(0, 0)).addSecs(i).toString(QStringLiteral("yyMMddHHmmss"));
        april += QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QStringLiteral(">\r\n");
    }
    april += QStringLiteral("</上班记录>\r\n");
    // The server's folder for months does not exist until a month is written, and opening a file
    // for writing does not create it.
    ASSERT_TRUE(QDir().mkpath(server.path(QStringLiteral("Kqxx"))));
    QFile file(server.path(QStringLiteral("Kqxx/3104.rvl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tavo::EncodeWireText(april));
    // Closing flushes the text to disk before any request can make the server read this month.
    file.close();
    writeClockIns();

    FrmKqCount& w = open(first.api);
    setRange(w, QDate(2031, 4, 1), QDate(2031, 5, 10));
    messages.calls.clear();
    w.CmdShcount()->click();
    // Every row listed is shown, April's first ones and May's; the count
    // does not pass them off as all there is.
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("只列出前32000条记录，请缩小查询条件"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("提示"));
    // With the limit of 32000 named in the message, that is 32000 rows of April, three of May and
    // the header. The cut applies to each month's search, so April's overflow does not push May
    // out.
    EXPECT_EQ(w.MSFShb()->Rows(), ServApi::kRecordEntries + 3 + 1);
    EXPECT_EQ(w.LabN()->text(), QString::number(ServApi::kRecordEntries + 3));
    EXPECT_TRUE(w.CmdPrintSh()->isEnabled());

    // May alone is whole: counted as before.
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
    messages.calls.clear();
    w.CmdShcount()->click();
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("共检索到3条记录！")});
}

TEST_F(MonthlyReportWindowE2E, TheReportCountsEarlyDeparturesAndRoundsEachOvertimeRemark)
{
    // Each remark is rounded before adding: 0.5 gives 0 and 2.5 gives 2, hence 2小时. Adding first
    // would give 3, and rounding halves up would give 1 + 3 = 4. The remark 有事 is no number and
    // adds no hours.
    WriteMonthRecords(other(), MonthDb("3105"), kMonthClockOutItem,
                      {{"310505180000", ClockOutValue("0001", "否", "0.5")},
                       {"310506180000", ClockOutValue("0001", "否", "2.5")},
                       {"310507160000", ClockOutValue("0001", "是", "有事")}});
    FrmKqCount& w = open(first.api);
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 31));
    w.CmdBbCount()->click();
    const FlexGrid& grid = *w.MSFDQcount();
    // Column leaves out the header, so index 0 is grid row 1. A number that is not found gives -1
    // + 1 = 0, which the assertion below rejects.
    const int row = int(Column(grid, 0).indexOf(QStringLiteral("0001"))) + 1;
    ASSERT_GT(row, 0);
    const QStringList headers = grid.Matrix().RowTexts(0);
    EXPECT_EQ(grid.TextMatrix(row, int(headers.indexOf(QStringLiteral("早退次数")))), QStringLiteral("1次"));
    EXPECT_EQ(grid.TextMatrix(row, int(headers.indexOf(QStringLiteral("加班时间")))), QStringLiteral("2小时"));

    // The clock-out list shows the overtime remark and the plain one.
    w.CmdXbcount()->click();
    // Numeric remarks are listed with 加班 and 小时 around them, unrounded, while the plain text is
    // shown as it was entered.
    QStringList remarks = Column(*w.MSFXb(), 8);
    remarks.sort();
    EXPECT_EQ(remarks, (QStringList{"加班0.5小时", "加班2.5小时", "有事"}));
}

TEST_F(MonthlyReportWindowE2E, TheEndMessageNamesAMonthThatCouldNotBeRead)
{
    writeClockIns();
    WriteMonthRecords(other(), MonthDb("3104"), kMonthClockInItem,
                      {{"310430080500", ClockInValue("0001", kFrontDesk, "是")}});
    // Wraps only the window's client. The records above were written through the other one and are
    // on the server whatever this api refuses.
    SlowApi api(first.api);
    api.failing = MonthDb("3105");
    FrmKqCount& w = open(api);
    setRange(w, QDate(2031, 4, 1), QDate(2031, 5, 31));
    w.CmdBbCount()->click();
    EXPECT_EQ(WaitFrm::Instance().History().last(),
              QStringLiteral("提示:本期报表统计结束！\r\n以下考勤月库未能读取，其记录未计入本表：Kqxx\\3105.rvl"));
    // April is counted; May, which could not be read, adds nothing.
    const FlexGrid& grid = *w.MSFDQcount();
    const int row = int(Column(grid, 0).indexOf(QStringLiteral("0001"))) + 1;
    ASSERT_GT(row, 0);
    // This is April's single record. Employee 0001 also has clock-ins on 05-05 and 05-20, which
    // must not have entered the figure.
    EXPECT_EQ(grid.TextMatrix(row, 3), QStringLiteral("1次"));
    EXPECT_TRUE(w.CmdPrinBb()->isEnabled());
}

// Staff of which nothing could be read: no row, the parts named in an error,
// never the normal end; printing stays off. Run again once the server
// answers, the report is whole.
TEST_F(MonthlyReportWindowE2E, AReportThatCouldReadNoStaffMakesNoRowAndSaysWhatItCouldNotRead)
{
    writeClockIns();
    const QString head = QStringLiteral("本期报表未能统计，请重试！\r\n");
    const struct {
        const char* name;
        std::function<void(SlowApi&)> fail;
        QString text;
    } cases[] = {
        {"the staff count", [](SlowApi& a) { a.failCount = true; }, head + QStringLiteral("员工资料库的员工人数未能读取")},
        {"the department list", [](SlowApi& a) { a.failList = true; }, head + QStringLiteral("员工资料库的部门清单未能读取")},
        {"every department", [](SlowApi& a) { a.failing = StaffDatabases::Detail(); },
         head + QStringLiteral("以下部门的员工资料未能读取：前厅部、客房部")},
        {"the only month there is", [](SlowApi& a) { a.failing = MonthDb("3105"); },
         head + QStringLiteral("以下考勤月库未能读取：Kqxx\\3105.rvl")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlowApi api(first.api);
        c.fail(api);
        FrmKqCount& w = open(api);
        setRange(w, QDate(2031, 4, 1), QDate(2031, 5, 31));
        // The normal end is announced through WaitFrm and not as a message box, so an unchanged
        // history length after the run shows that it was not announced.
        const qsizetype notices = WaitFrm::Instance().History().size();
        messages.calls.clear();
        w.CmdBbCount()->click();
        ASSERT_EQ(messages.calls.size(), 1);
        EXPECT_EQ(messages.calls[0].text, c.text);
        EXPECT_EQ(messages.calls[0].title, QStringLiteral("错误"));
        EXPECT_EQ(messages.calls[0].icon, tavo::ui::MsgIcon::Critical);
        EXPECT_EQ(WaitFrm::Instance().History().size(), notices);
        EXPECT_EQ(w.MSFDQcount()->Rows(), 1);
        EXPECT_EQ(w.LabYg()->text(), QStringLiteral("0"));
        EXPECT_FALSE(w.CmdPrinBb()->isEnabled());
        EXPECT_FALSE(w.Busy());

        // Answered now: the whole report.
        api.failCount = api.failList = false;
        api.failing.clear();
        messages.calls.clear();
        w.CmdBbCount()->click();
        EXPECT_TRUE(messages.calls.isEmpty());
        EXPECT_EQ(WaitFrm::Instance().History().last(), QStringLiteral("提示:本期报表统计结束！"));
        EXPECT_EQ(w.MSFDQcount()->Rows(), 4);
        EXPECT_TRUE(w.CmdPrinBb()->isEnabled());
        // The window goes before this pass's SlowApi, on which it was built, leaves scope.
        report.reset();
    }
}

// A record list that could not read a month says so instead of "nothing
// found" or a count of all.
TEST_F(MonthlyReportWindowE2E, ARecordListNamesTheMonthItCouldNotRead)
{
    writeClockIns();
    SlowApi api(first.api);
    api.failing = MonthDb("3105");
    FrmKqCount& w = open(api);
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
    messages.calls.clear();
    w.CmdShcount()->click();
    // One message only: the error takes the place of both the warning for an empty result and the
    // count.
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text,
              QStringLiteral("考勤记录读取失败，记录没有全部列出，请重试！\r\n以下考勤月库未能读取：Kqxx\\3105.rvl"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("错误"));
    EXPECT_EQ(w.MSFShb()->Rows(), 1);
    EXPECT_EQ(w.LabN()->text(), QStringLiteral("0"));
    EXPECT_FALSE(w.CmdPrintSh()->isEnabled());
}

TEST_F(MonthlyReportWindowE2E, TheChoiceBoxesOfferTargetsAndAConditionNeedsOne)
{
    FrmKqCount& w = open(first.api);
    // An empty target list has two meanings: 所在部门 takes its target from ComBm, which is shown
    // instead, while 职务 keeps ComMbz for typing.
    const struct {
        const char* object;
        QStringList targets;
        bool department;
    } cases[] = {{"迟到", {"是", "否"}, false},
                 {"早退", {"是", "否"}, false},
                 {"缺勤事由", {"请假", "旷工", "休假", "因公出差"}, false},
                 {"所在部门", {}, true},
                 {"职务", {}, false}};
    for (const auto& c : cases) {
        w.ComDx()->setCurrentText(QString::fromUtf8(c.object));
        w.ComDx_Click();
        QStringList offered;
        for (int i = 0; i < w.ComMbz()->count(); ++i)
            offered << w.ComMbz()->itemText(i);
        EXPECT_EQ(offered, c.targets) << c.object;
        EXPECT_EQ(w.ComBm()->isHidden(), !c.department) << c.object;
        EXPECT_EQ(w.ComMbz()->isHidden(), c.department) << c.object;
    }

    w.ComDx()->setCurrentText(QStringLiteral("姓名"));
    w.ComDx_Click();
    w.ComTj()->setCurrentText(QStringLiteral("等于"));
    // The object and the condition are set but the target is empty, and the row must be refused.
    // The grid keeps its header and blank row.
    w.CmdAddTj()->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("请选择查询条件！"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("提示"));
    EXPECT_EQ(messages.calls[0].icon, tavo::ui::MsgIcon::Warning);
    EXPECT_EQ(w.MSFQtj()->Rows(), 2);
    EXPECT_EQ(w.MSFQtj()->Matrix().RowTexts(1), QStringList(4));

    // With a typed target the row is added and the boxes are emptied.
    w.ComMbz()->setEditText(QStringLiteral("张三"));
    w.CmdAddTj()->click();
    EXPECT_EQ(w.MSFQtj()->Matrix().RowTexts(1), (QStringList{"", "姓名", "等于", "张三"}));
    EXPECT_TRUE(w.ComDx()->currentText().isEmpty());
    EXPECT_TRUE(w.ComMbz()->currentText().isEmpty());
    w.CmdClear()->click();
    EXPECT_EQ(w.MSFQtj()->Rows(), 2);
    EXPECT_EQ(w.MSFQtj()->Matrix().RowTexts(1), QStringList(4));
}

TEST_F(MonthlyReportWindowE2E, AStopDuringASlowReportEndsItAndFreesTheWindow)
{
    SlowApi api(first.api);
    FrmKqCount& w = open(api);
    w.resize(1200, 800);
    w.show();
    // The run starts from another tab than the one with the stop button, so the step has to change
    // tabs in mid-run.
    w.SSTab1()->setCurrentIndex(3);
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 31));
    bool held = false;
    // This runs inside the click on CmdBbCount below, at the first month read, so the window is
    // seen in its busy state and the click returns only after the stop.
    api.whileHeld = [&] {
        held = true;
        EXPECT_TRUE(w.Busy());
        EXPECT_EQ(w.LabStatus()->text(), QStringLiteral("系统正在检索数据库，请稍候......"));
        EXPECT_FALSE(w.CmdHome()->isEnabled());
        EXPECT_FALSE(w.CmdBbCount()->isEnabled());
        EXPECT_FALSE(w.CmdShcount()->isEnabled());
        EXPECT_FALSE(w.CmdPrinBb()->isEnabled());
        EXPECT_TRUE(w.AbortCmd()->isEnabled());
        // A busy window refuses to close, since the run is still on the call stack.
        EXPECT_FALSE(w.close());
        // The tab bar leads to the stop button while the run waits.
        QTabBar* bar = w.SSTab1()->tabBar();
        ClickAt(bar, bar->tabRect(0).center());
        EXPECT_EQ(w.SSTab1()->currentIndex(), 0);
        // Sent as a mouse click at the button's position instead of a call to click(), so the
        // button must be reachable on the tab just opened.
        ClickAt(w.AbortCmd(), w.AbortCmd()->rect().center());
        // The stop is taken once: the button goes off at once, although the run ends only when the
        // held read returns.
        EXPECT_FALSE(w.AbortCmd()->isEnabled());
    };
    w.CmdBbCount()->click();
    // If the run never reached a month database, none of the checks in the step would have been
    // made; this shows that they were.
    EXPECT_TRUE(held);
    // Stopped while the months were read: no row with figures short of them.
    EXPECT_EQ(w.MSFDQcount()->Rows(), 1);
    EXPECT_EQ(w.LabYg()->text(), QStringLiteral("0"));
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.CmdHome()->isEnabled());
    EXPECT_TRUE(w.CmdBbCount()->isEnabled());
    EXPECT_TRUE(w.CmdShcount()->isEnabled());
    EXPECT_TRUE(w.SSTab1()->isEnabled());
    EXPECT_FALSE(w.AbortCmd()->isEnabled());
    EXPECT_TRUE(w.LabStatus()->text().isEmpty());
    w.CmdHome()->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MonthlyReportWindowE2E, TheClockInListIsSavedAsAGbkListFileInTheExportFolder)
{
    writeClockIns();
    FrmKqCount& w = open(first.api);
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
    w.CmdShcount()->click();
    messages.calls.clear();
    // Answers the next prompt for a file name. A bare name lands in the export folder, as the path
    // opened below shows.
    messages.inputs = {QStringLiteral("上班.txt")};
    w.FileSave()->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("本查询结果的存放文件名："));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("保存文件提示"));
    EXPECT_EQ(messages.calls[0].extra, QDir(AppPaths::exportDir()).filePath(QStringLiteral("上班统计310506.txt")));
    QFile file(QDir(AppPaths::exportDir()).filePath(QStringLiteral("上班.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A header and three records give four lines. The equal count of line feeds shows that each
    // one belongs to a CRLF pair.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count('\n'), 4);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(tavo::DecodeGbk(lines.first()).startsWith(QStringLiteral("编号")));
    EXPECT_TRUE(tavo::DecodeGbk(lines.at(1)).startsWith(QStringLiteral("0001")) ||
                tavo::DecodeGbk(lines.at(1)).startsWith(QStringLiteral("0002")) ||
                tavo::DecodeGbk(lines.at(1)).startsWith(QStringLiteral("0003")));

    messages.calls.clear();
    // The folder does not exist, so the file cannot be created. The messages then hold just the
    // failure, as the prompt is recorded in calls but not among the message texts.
    messages.inputs = {QStringLiteral("no/such/folder/x.txt")};
    w.FileSave()->click();
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("文件无法生成!")});
}

TEST_F(MonthlyReportWindowE2E, PrintingHandsTheWholeListToTheResultWindow)
{
    writeClockIns();
    FrmKqCount& w = open(first.api);
    setRange(w, QDate(2031, 6, 1), QDate(2031, 6, 10));
    w.CmdShcount()->click();
    ASSERT_EQ(w.MSFShb()->Rows(), 1);
    // Called directly, because the print button is disabled for an empty list and a click would
    // never reach the handler.
    w.CmdPrintSh_Click();  // an empty list: nothing shown
    EXPECT_FALSE(CmnGrd::Loaded());
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
    w.CmdShcount()->click();
    QString title;
    QList<QStringList> texts;
    QTimer poll;
    poll.setInterval(10);
    // The print click returns only once the modal result window is closed, so this timer reads and
    // closes it from inside that window's event loop. Loaded() is asked first, so Instance() is
    // not touched before there is a window.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
            return;
        title = CmnGrd::Instance().windowTitle();
        texts = CmnGrd::Instance().Grd()->Matrix().Texts();
        CmnGrd::Instance().close();
    });
    poll.start();
    w.CmdPrintSh()->click();
    poll.stop();
    EXPECT_EQ(title, QStringLiteral("上班登记"));
    EXPECT_EQ(texts.size(), 4);
    EXPECT_EQ(texts, w.MSFShb()->Matrix().Texts());
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(MonthlyReportWindowE2E, AClickOnAClockInShowsItsPhotoAndANameWithAFolderFetchesNothing)
{
    const QString local = QDir(root.path()).filePath(QStringLiteral("upload.jpg"));
    ASSERT_TRUE(WriteJpegFile(local));
    ASSERT_EQ(other().UploadFile(local, QStringLiteral("Kqzp\\3105\\310505080500-1.JPG")), 0);
    // With the local copy gone, a picture shown later can only have come from the server.
    QFile::remove(local);
    // The second record's photo name leads out of the photo folder, up to the month database
    // itself. It must end in a failure notice and no picture.
    WriteMonthRecords(other(), MonthDb("3105"), kMonthClockInItem,
                      {{"310505080500", ClockInValue("0001", kFrontDesk, "是", QStringLiteral("310505080500-1.JPG"))},
                       {"310506080500", ClockInValue("0002", kFrontDesk, "否", QStringLiteral("..\\3105.rvl"))}});

    PicForm popup;
    SetPicPopup(&popup);
    FrmKqCount& w = showClockIns();
    ASSERT_EQ(w.MSFShb()->Rows(), 3);
    // The order of the two rows is not fixed. With the photo in row 1 or 2, 3 - photoRow is the
    // other one.
    const int photoRow = w.MSFShb()->TextMatrix(1, 0) == QStringLiteral("0001") ? 1 : 2;
    ClickCell(*w.MSFShb(), 3 - photoRow, 1);
    EXPECT_TRUE(popup.isHidden());
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_TRUE(notifier.balloons[0].message.contains(QStringLiteral("读取失败")));
    ClickCell(*w.MSFShb(), photoRow, 1);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("员工0001"));
    EXPECT_FALSE(popup.ImgZp->pixmap().isNull());
    // Showing a photo must not leave the fetched file in the work folder.
    EXPECT_TRUE(workFiles().isEmpty());
    // The popup is a local object, so the shared pointer to it is cleared before it leaves scope.
    SetPicPopup(nullptr);
}

TEST_F(MonthlyReportWindowE2E, APhotoClickNeverOverwritesOrDeletesAWorkFolderFile)
{
    // One clock-in per planted name; the server holds a picture under the
    // first of them only.
    const QString shown = PlantedWorkFileNames().first();
    const QString upload = QDir(root.path()).filePath(QStringLiteral("upload.jpg"));
    ASSERT_TRUE(WriteJpegFile(upload));
    // The server files photos by month, and the first four characters of the name are that month's
    // folder.
    ASSERT_EQ(other().UploadFile(upload, QStringLiteral("Kqzp\\") + shown.left(4) + QStringLiteral("\\") + shown), 0);
    QFile::remove(upload);
    QList<QPair<QString, QString>> clockIns;
    // The key's seconds are the list's size before the append, giving 310505080500, 310505080501
    // and so on, so each name gets a record of its own.
    for (const QString& name : PlantedWorkFileNames())
        clockIns.append({QStringLiteral("3105050805%1").arg(clockIns.size(), 2, 10, QLatin1Char('0')),
                         ClockInValue("0001", kFrontDesk, "是", name)});
    WriteMonthRecords(other(), MonthDb("3105"), kMonthClockInItem, clockIns);
    ASSERT_TRUE(PlantWorkFiles());

    PicForm popup;
    SetPicPopup(&popup);
    FrmKqCount& w = showClockIns();
    ASSERT_EQ(w.MSFShb()->Rows(), clockIns.size() + 1);
    for (int row = 1; row < w.MSFShb()->Rows(); ++row) {
        const QString photo = w.MSFShb()->TextMatrix(row, 3);
        // Cleared for every row, so a picture left from an earlier click cannot pass for this
        // row's.
        popup.ImgZp->clear();
        popup.PicName->clear();
        ClickCell(*w.MSFShb(), row, 1);
        EXPECT_TRUE(ChangedWorkFiles().isEmpty()) << photo.toStdString();
        // The picture is missing exactly when the name is not the one uploaded, so each other name
        // must fail without showing the planted local file of that name.
        EXPECT_EQ(popup.ImgZp->pixmap().isNull(), photo != shown) << photo.toStdString();
    }
    // As many files as were planted: beyond leaving those unchanged, the clicks added none.
    EXPECT_EQ(workFiles().size(), PlantedWorkFileNames().size());
    SetPicPopup(nullptr);
}

TEST(FrmKqCountRegistration, TheWindowIsRegisteredByItsNameAndHasNoMenuButton)
{
    WindowRegistry windows;
    RegisterAttendance(windows);
    EXPECT_TRUE(windows.has(QStringLiteral("FrmKqCount")));
    // The window can be opened by name only, so no button of any menu group may point to it.
    for (const MenuGroup& group : MenuCatalogue::Groups()) {
        for (const MenuFunction& function : group.functions)
            EXPECT_NE(function.target, QStringLiteral("FrmKqCount")) << function.button.toStdString();
    }
}

TEST_F(MonthlyReportWindowE2E, TheReportAndTheListsAreFittedOnceTheirRowsAreIn)
{
    writeClockIns();
    FrmKqCount& w = open(first.api);
    setRange(w, QDate(2031, 5, 1), QDate(2031, 5, 10));
    const struct {
        QPushButton* run;
        FlexGrid* grid;
    } runs[] = {{w.CmdBbCount(), w.MSFDQcount()}, {w.CmdShcount(), w.MSFShb()}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.run->objectName().toStdString());
        // The texts measured by a run of three rows and by one of two (a
        // department condition): a fit per row would measure more for more.
        int measured[2] = {0, 0};
        int rows[2] = {0, 0};
        // The first pass needs an empty condition list. That holds for the second button too,
        // because the run before it emptied the list, and its four rows confirm this.
        for (int k = 0; k < 2; ++k) {
            if (k == 1)
                addDepartmentCondition(w, kFrontDesk);
            CountingMeasurer measurer;
            r.run->click();
            // Copied at once, because the AutoFitGrid call below measures texts again while the
            // same measurer is still alive.
            measured[k] = measurer.measured;
            rows[k] = r.grid->Rows();
            // Fitted to all its rows.
            QList<int> widths;
            for (int c = 0; c < r.grid->Cols(); ++c)
                widths << r.grid->ColWidth(c);
            // Fitting again must change no width. A grid fitted before its last row came in could
            // be too narrow here.
            AutoFitGrid(*r.grid);
            for (int c = 0; c < r.grid->Cols(); ++c)
                EXPECT_EQ(r.grid->ColWidth(c), widths[c]) << c;
        }
        EXPECT_EQ(rows[0], 4);
        EXPECT_EQ(rows[1], 3);
        // Three records and two cost the same number of measurements, so the fitting does not grow
        // with the rows added.
        EXPECT_EQ(measured[1], measured[0]);
    }
}
