// The call-accounting window's pricing tick and call queries over the
// in-memory store: which ticks reach the server, the quick query over two
// days with its filters, total row and log, a day of more calls than a query
// lists, the call-detail query through the common query window, a stop click
// during a slow query, and the owner lists.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CallQuery.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "tests/client/telephony/rules/CallTestData.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

// Checks the pricing timer, the two call queries and the owner lists of the accounting window
// against a store in memory. Calls are stored in one database per day, and a query walks the days
// of its span, filters the calls, fills the grid and closes it with a total row and a log entry.
// The fixed clock decides which day is priced and which span is offered. Slow or very large days
// are produced by intercepting requests or by a forwarding layer, so that a stop click or the row
// limit is met at a known point.
const QString kStation = QStringLiteral("Bill\\STATION.RVL");

// A priced call as the queries read it.
QString PricedCall(const QString& start, const QString& date, const QString& category, const QString& total)
{
    return QStringLiteral("<分机号>8001</分机号>\r\n<所有者>前台</所有者>\r\n<被叫号码>88881234</被叫号码>\r\n"
                          "<话始日期>%1</话始日期>\r\n<话始时间>%2</话始时间>\r\n<通话时长>00:01:00</通话时长>\r\n"
                          "<费率类别>%3</费率类别>\r\n<总话费>%4</总话费>\r\n<通话费>%4</通话费>\r\n"
                          "<手续费>0.05</手续费>\r\n<标志>计费处理</标志>")
        .arg(date, start, category, total);
}

// Supplies a register, a clock standing at 20 March 2031 09:30 and a login that keeps its log in
// memory. Tests put calls under their day and then open the window; its pricing timer is stopped,
// so ticks happen only when a test causes them.
class CallPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProtocol(&store);
        SetClock(&clock);
        SetCurrentLogin(&login);
        // The register must be in the store before the window opens, since it is loaded during
        // construction.
        store.putItem(kStation, QStringLiteral("分机信息"), GridRecords(SampleUserList()));
    }
    void TearDown() override
    {
        // The window goes first, while the globals it may use are still installed; the shared
        // query windows are unloaded so that no condition carries over to the next test.
        window.reset();
        CmnQuery::Unload();
        CmnGrd::Unload();
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
    }
    void open()
    {
        window = std::make_unique<Accntfrm>(store, clock, config);
        // A tick in the middle of a test would send requests of its own and upset the recorded
        // ones.
        window->Timer1()->stop();  // the tests tick by hand
    }
    void putCalls(const QDate& day, const QList<QPair<QString, QString>>& records)
    {
        store.putItem(CallDayDatabase("Bill\\", day), kCallItem, records);
    }
    // Finds a column by its caption, so the tests do not depend on column positions. The result
    // leaves out the captions but includes the total row as its last entry; an unknown caption
    // gives an empty list.
    QStringList column(const char* caption) const
    {
        FlexGrid& grid = *window->CxQd();
        for (int c = 0; c < grid.Cols(); ++c) {
            if (grid.TextMatrix(0, c) == QString::fromUtf8(caption))
                return Column(grid, c);
        }
        return {};
    }

    TelephonyFolders folders;
    FakeRvlStore store;
    FixedClock clock{QDateTime(QDate(2031, 3, 20), QTime(9, 30))};
    AccntConfig config;
    MemoryLoginState login;
    RecordingMessageSink sink;
    std::unique_ptr<Accntfrm> window;
};

TEST_F(CallPagesTest, TicksReachTheServerOnlyOnThePricingPageAndOutsideAnyWait)
{
    open();
    store.clearRequests();
    // Page 1 is the register. A tick there must send nothing, although nothing else would hold it
    // back.
    window->AccntTab()->setCurrentIndex(1);
    window->Timer1_Timer();
    EXPECT_EQ(store.requestCount(cmd::kCheckDatabase), 0);

    window->AccntTab()->setCurrentIndex(0);
    // Now the page is right, but the ticks arrive while WaitUntil is waiting. A tick handled
    // inside such a wait could start a request in the middle of another operation, so it has to be
    // dropped.
    window->Timer1()->start(5);
    int ticks = 0;
    // Counts the real timeouts. Without it the zero below could simply mean that the timer had not
    // fired.
    QObject::connect(window->Timer1(), &QTimer::timeout, [&] { ++ticks; });
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 3; }, 5000));
    window->Timer1()->stop();
    EXPECT_EQ(store.requestCount(cmd::kCheckDatabase), 0);

    // The same handler called outside any wait does reach the server, exactly once.
    window->Timer1_Timer();
    ASSERT_EQ(store.requestCount(cmd::kCheckDatabase), 1);
    // The day's database is named from the clock: 20 March 2031 gives folder 31, folder 03 and
    // file 310320.
    EXPECT_EQ(store.requests().last().arg(arg::kDatabase), "Bill\\31\\03\\310320.rvl");
    EXPECT_EQ(store.requests().last().arg(arg::kFunctionCode), "5");
}

TEST_F(CallPagesTest, TheQuickQueryListsTheCallsStartingInsideTheSpan)
{
    const QDate day5(2031, 3, 5), day6(2031, 3, 6);
    // Call 1 starts before the span, at 21:30, and call 3 is of a category that is not selected.
    // Call 4 is 市话类别, not plain 市话, and is still listed, so the category need not match exactly.
    putCalls(day5, {{"1", PricedCall("21:30:00", "2031-03-05", "市话", "9.00")},
                    {"2", PricedCall("22:30:00", "2031-03-05", "市话", "1.10")},
                    {"3", PricedCall("23:10:00", "2031-03-05", "国际", "8.00")},
                    {"4", PricedCall("23:20:00", "2031-03-05", "市话类别", "0.335")}});
    // The first call began on 5 March at 23:59:30 but is filed under 6 March. It counts by its
    // start time, so the databases of both days have to be searched. The last call starts at
    // 02:30, after the span.
    putCalls(day6, {{"1", PricedCall("23:59:30", "2031-03-05", "国内", "2.25")},
                    {"2", PricedCall("01:00:00", "2031-03-06", "国内", "3.01")},
                    {"3", PricedCall("02:30:00", "2031-03-06", "市话", "7.00")}});
    open();
    window->AccntTab()->setCurrentIndex(3);
    // All seven categories are selected at first, so they are cleared before choosing two.
    window->Cxlb()->clearSelection();
    window->Cxlb()->item(0)->setSelected(true);  // 市话显示
    window->Cxlb()->item(3)->setSelected(true);  // 国内长话显示
    window->CxStDate()->setDateTime(QDateTime(day5, QTime(22, 0)));
    window->CxEndDate()->setDateTime(QDateTime(day6, QTime(2, 0)));
    window->CxPar()->show();
    window->CxTjCmd_Click();

    EXPECT_FALSE(window->CxPar()->isVisible());
    EXPECT_EQ(window->LstLb()->text(), "2031-03-05 22:00:00到2031-03-06 02:00:00 电话详细话单");
    // The empty last entry belongs to the total row, which has no start time.
    EXPECT_EQ(column("话始时间"), QStringList({"22:30:00", "23:20:00", "23:59:30", "01:00:00", ""}));
    EXPECT_EQ(column("分机号"), QStringList({"8001", "8001", "8001", "8001", "合计"}));
    EXPECT_EQ(column("所有者").last(), "4");  // the count
    EXPECT_EQ(column("总话费").last(), "6.70");  // 1.10 + 0.335 + 2.25 + 3.01 = 6.695
    // Four calls at 0.05 each.
    EXPECT_EQ(column("手续费").last(), "0.20");
    EXPECT_EQ(column("过线费").last(), "0.00");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, "快速查询电话详细话单操作");
    EXPECT_EQ(login.log()[0].remark, "查到4条信息");
    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(window->CmdStop()->isEnabled());
    // Without a box filled the search asks for a called number.
    for (const FakeRvlStore::Request& request : store.requests()) {
        if (request.command == cmd::kFieldQuery)
            EXPECT_TRUE(request.text.contains("<对象>被叫号码</对象>"));
    }

    // Text that is not a plain number is refused before the query starts, so the log still holds
    // its single entry.
    window->Cxzxsc()->setText("5分钟");
    window->CxTjCmd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "参数错误");
    EXPECT_EQ(login.log().size(), 1);
}

// A day of 11,250 calls whose search and records are served from memory, at
// the speed of the server's index; every other request goes to the store.
class BusyDay final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString database;
    int calls = 11250;

    // Returns the name of the nth matching record, which is simply n, and an empty text past the
    // last one; that is how the caller learns that the day is finished.
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        if (d != database)
            return ForwardingProtocolApi::QueryRecords(d, i, c, n);
        // The forwarding call is skipped here, so this path reports the outcome of the read
        // itself.
        Made(ReadOutcome::Found);
        return n <= calls ? QString::number(n) : QString();
    }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (d != database)
            return ForwardingProtocolApi::ReadRecord(d, i, k);
        Made(ReadOutcome::Found);
        // Start times run one second apart from 08:00, so even call 11250 starts at 11:07:30 and
        // the whole day lies inside the span.
        return PricedCall(QTime(8, 0).addSecs(k.toInt()).toString("HH:mm:ss"), "2031-03-05", "市话", "1.00");
    }
};

// The quick query of a day of 11,250 calls lists its first 10,000 and says
// the day held more; the log counts the calls listed.
TEST_F(CallPagesTest, TheQuickQueryOfADayOfMoreThan10000CallsListsTheFirstAndSaysSo)
{
    const QDate day(2031, 3, 5);
    BusyDay busy(store);
    busy.database = CallDayDatabase("Bill\\", day);
    // Not opened through open(), which would hand over the plain store; the timer is therefore
    // stopped separately below.
    window = std::make_unique<Accntfrm>(busy, clock, config);
    window->Timer1()->stop();
    window->AccntTab()->setCurrentIndex(3);
    window->Cxlb()->clearSelection();
    window->Cxlb()->item(0)->setSelected(true);  // 市话显示
    window->CxStDate()->setDateTime(QDateTime(day, QTime(0, 0)));
    window->CxEndDate()->setDateTime(QDateTime(day, QTime(23, 59, 59)));
    window->CxTjCmd_Click();

    EXPECT_EQ(sink.messageTexts(), QStringList{kCallQueryCutText});
    EXPECT_EQ(window->CxQd()->Rows(), 10002);  // the captions, 10,000 calls, the total
    // The total row counts the calls listed, not the 11,250 the day holds.
    EXPECT_EQ(column("所有者").last(), "10000");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].remark, "查到10000条信息");
    // The window refers to the local forwarding object, so it must be destroyed before that object
    // goes out of scope at the end of the test.
    window.reset();
}

TEST_F(CallPagesTest, TheCallDetailQuerySkipsRecordsThatCannotBeRead)
{
    // Three ways for a call to fare on 5 March: the first is listed, the second is only collected
    // and does not meet the condition on 标志, and the third meets it but its read is made to fail
    // below.
    putCalls(QDate(2031, 3, 5), {{"1", PricedCall("10:00:00", "2031-03-05", "市话", "1.00")},
                                 {"2", CollectedCall("8001", "88881234", "2031-03-05", "11:00:00", "60")},
                                 {"3", PricedCall("12:00:00", "2031-03-05", "市话", "2.00")}});
    putCalls(QDate(2031, 3, 10), {{"1", PricedCall("13:00:00", "2031-03-10", "国内", "3.00")},
                                  {"2", PricedCall("14:00:00", "2031-03-10", "国内", "4.00")}});
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        // Only 5 March has a record named 3, so exactly one read fails. The query has to leave
        // that call out and go on to the next day.
        if (request.command == cmd::kReadRecord && request.arg(arg::kKey) == "3")
            return tavo::ErrorBlock(QStringLiteral("数据库访问异常错误！"));
        return std::nullopt;
    };
    open();
    window->AccntTab()->setCurrentIndex(3);
    QString caption;
    QStringList fields;
    // Queued before the click, because the click handler blocks in the modal query window; the
    // entries are made once that window handles events.
    QTimer::singleShot(0, [&] {
        CmnQuery& query = CmnQuery::Instance();
        caption = query.windowTitle();
        for (int i = 0; i < query.Fld()->count(); ++i)
            fields << query.Fld()->itemText(i);
        query.Fld()->setCurrentIndex(query.Fld()->findText("标志"));
        query.Cnd()->setCurrentIndex(query.Cnd()->findText("等于"));
        query.Vl()->setEditText("计费处理");
        query.Add_cmd_Click();
        query.Search_cmd_Click();
    });
    window->CmdSearch_Click();

    EXPECT_EQ(caption, "请输入电话详细话单查询组合条件");
    EXPECT_EQ(fields.first(), "记录名");
    EXPECT_EQ(fields.last(), "标志");
    EXPECT_EQ(fields.size(), 19);
    // The span was not touched, so it runs from the first of the month to today. This query shows
    // whole days, where the quick query shows times as well.
    EXPECT_EQ(window->LstLb()->text(), "2031-03-01到2031-03-20 电话详细话单");
    EXPECT_EQ(column("话始时间"), QStringList({"10:00:00", "13:00:00", "14:00:00", ""}));
    EXPECT_EQ(column("所有者").last(), "3");
    // 1.00 + 3.00 + 4.00; the 2.00 of the unreadable call is missing from the sum as well as from
    // the list.
    EXPECT_EQ(column("总话费").last(), "8.00");
    // The query window logs its own search first.
    ASSERT_EQ(login.log().size(), 2);
    EXPECT_EQ(login.log()[1].content, "查询电话详细话单操作");
    EXPECT_EQ(login.log()[1].remark, "查到3条信息");

    // A cancelled query keeps the list and still logs what it shows.
    QTimer::singleShot(0, [] { CmnQuery::Instance().close(); });
    window->CmdSearch_Click();
    // The captions, three calls and the total row, as before the cancelled query.
    EXPECT_EQ(window->CxQd()->Rows(), 5);
    ASSERT_EQ(login.log().size(), 3);
    EXPECT_EQ(login.log()[2].content, "查询电话详细话单操作");
    EXPECT_EQ(login.log()[2].remark, "查到3条信息");
}

TEST_F(CallPagesTest, AStopClickDuringASlowQueryEndsItWithTheRowsFound)
{
    // Seven days of two calls would need 14 reads, so stopping at the third leaves most of the
    // query undone.
    for (int d = 0; d < 7; ++d) {
        const QDate day = QDate(2031, 3, 1).addDays(d);
        const QString date = day.toString("yyyy-MM-dd");
        putCalls(day, {{"1", PricedCall("10:00:00", date, "市话", "1.00")},
                       {"2", PricedCall("11:00:00", date, "市话", "1.00")}});
    }
    open();
    window->AccntTab()->setCurrentIndex(3);
    window->CxStDate()->setDateTime(QDateTime(QDate(2031, 3, 1), QTime(0, 0)));
    window->CxEndDate()->setDateTime(QDateTime(QDate(2031, 3, 7), QTime(23, 59, 59)));
    QApplication::processEvents();
    int reads = 0;
    // Starts as true, so the check below fails if the attempt to close is never made.
    bool closed = true;
    // Each read waits for the server; during the third the operator clicks
    // the stop button and tries to close the window.
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command != cmd::kReadRecord)
            return std::nullopt;
        if (++reads == 3) {
            // Due after 5 ms, inside the 30 ms wait of the same read, so click and close arrive
            // while the query is running.
            QTimer::singleShot(5, [&] {
                ClickAt(window->CmdStop(), QPoint(3, 3));
                closed = window->close();
            });
        }
        // The condition is never met, so this waits the full 30 ms and handles events meanwhile,
        // as a slow server would have it.
        WaitUntil([] { return false; }, 30);
        return std::nullopt;
    };
    window->CxTjCmd_Click();

    // The read in progress is completed and its call kept, and no further read is begun: two calls
    // of 1 March and one of 2 March are listed.
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(closed);
    EXPECT_EQ(column("话始时间"), QStringList({"10:00:00", "11:00:00", "10:00:00", ""}));
    EXPECT_EQ(column("所有者").last(), "3");
    EXPECT_EQ(column("总话费").last(), "3.00");
    // A stopped query still gets its total row and its log entry, both for the calls found so far.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].remark, "查到3条信息");
    EXPECT_FALSE(window->Busy());
    // Closing was refused only because of the running query; now it is accepted.
    EXPECT_TRUE(window->close());
    window.reset();
}

TEST_F(CallPagesTest, TheOwnerListsComeFromTheRegister)
{
    open();
    // The owner list is filled when the box receives the focus, and each owner is listed once.
    window->XsSyz_GotFocus();
    QStringList owners;
    for (int i = 0; i < window->XsSyz()->count(); ++i)
        owners << window->XsSyz()->itemText(i);
    EXPECT_EQ(owners, QStringList({"前台", "客房部"}));

    // Part of a name is enough: 客房 finds the extensions of 客房部.
    window->CxSyz()->setEditText("客房");
    window->CxSyz_KeyPress('a');
    EXPECT_EQ(window->Cxfjh()->count(), 0);
    // 13 is the Enter key. It fills the extension and user lists for the owner typed, while the
    // letter before it left them alone.
    window->CxSyz_KeyPress(13);
    QStringList extensions, users;
    for (int i = 0; i < window->Cxfjh()->count(); ++i)
        extensions << window->Cxfjh()->itemText(i);
    for (int i = 0; i < window->CxSyr()->count(); ++i)
        users << window->CxSyr()->itemText(i);
    EXPECT_EQ(extensions, QStringList({"8002", "8003"}));
    EXPECT_EQ(users, QStringList({"李四", "王五"}));
    // The list is offered without a choice made in it, so the query is not narrowed to one
    // extension unasked.
    EXPECT_EQ(window->Cxfjh()->currentText(), "");
}

}  // namespace
