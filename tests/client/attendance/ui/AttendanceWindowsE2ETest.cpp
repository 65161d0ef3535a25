// The terminal and the record query against the in-process server: a swipe
// stored and listed, another terminal's event brought in by the list's
// reload, swipes queued while the server is slow, the query over days with
// a stop, a close and a photo, and the daily revision of a day.
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/attendance/ui/frmCx.h"
#include "client/core/LoginSession.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/ui/CmnQuery.h"
#include "client/devices/ui/PicForm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/ui/TerminalTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/WorkFolderFiles.h"
#include "tests/support/TestPictures.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

// The day every database name and key below is derived from: 2031-05-06 gives the folder 3105 and
// the file 310506.rvl. The revision tests work on the day before, 310505. Changing this date means
// changing those names too.
const QDateTime kServerNow(QDate(2031, 5, 6), QTime(8, 0, 0));
const QString kDayDb = QStringLiteral("Kqxx\\3105\\310506.rvl");

// Gives the column of a caption in the terminal's list, or -1 when the list has no such caption.
// The query and revision windows have their own column numbers.
int Col(const QString& caption)
{
    return int(ClockRecord::ListHeaders().indexOf(caption));
}

// The client's procedures, slow when told: the next 替换记录 waits, with the
// event loop running, until the test's steps in it have run. Counts every
// request from a chosen moment on.
class SlowApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Good for one replace: slowly() takes it out before running it, so a test sets it again for
    // each wait it wants.
    std::function<void()> duringNextReplace;
    // Called for each buffered read while it is set. It is posted to the event loop, so it runs
    // once the loop turns, while the read is waiting for its answer.
    std::function<void(const QString& key)> beforeBufferedRead;
    // Raised by each override below before the request is passed on. Tests take a reading and
    // compare it later to prove that nothing was sent in between.
    int calls = 0;

    // Both forms of replace go through slowly(), so a test need not know which of them the window
    // uses to store a record.
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        slowly();
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        slowly();
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        ++calls;
        if (beforeBufferedRead) {
            // Copied because the argument is a reference that may no longer be valid when the
            // timer fires.
            const QString key = k;
            QTimer::singleShot(0, [this, key] {
                // Asked again because the hook may have been cleared between the posting and the
                // firing.
                if (beforeBufferedRead)
                    beforeBufferedRead(key);
            });
        }
        return ForwardingProtocolApi::ReadRecordBuffered(d, i, k);
    }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        ++calls;
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        ++calls;
        return ForwardingProtocolApi::QueryRecords(d, i, c, n);
    }
    QString CheckDatabase(const QString& d, int code) override
    {
        ++calls;
        return ForwardingProtocolApi::CheckDatabase(d, code);
    }
    int CreateDatabase(const QString& d) override
    {
        ++calls;
        return ForwardingProtocolApi::CreateDatabase(d);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        ++calls;
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }

private:
    // A 替换记录 waits, with the event loop running, for the test's steps.
    void slowly()
    {
        ++calls;
        if (!duringNextReplace)
            return;
        // Taking the steps out first means that a replace sent from within them passes straight
        // through instead of waiting in turn.
        const std::function<void()> steps = std::exchange(duringNextReplace, {});
        bool done = false;
        // The steps run from the event loop and not from here, so keys and clicks in them reach
        // the window just as they would while a real answer is awaited.
        QTimer::singleShot(0, [&] {
            steps();
            done = true;
        });
        // Returns as soon as the steps have run, or gives up after 10000 ms.
        WaitUntil([&] { return done; }, 10000);
    }
};

// Runs a server with two logged-in clients. The first carries the window under test. The second
// prepares data, reads back what the server holds, and plays the other terminal or desk.
class AttendanceE2E : public TerminalWindowTest {
protected:
    void SetUp() override
    {
        TerminalWindowTest::SetUp();
        // Set before the server starts, so that time stamps come from the test's day from the
        // outset.
        tavo::SetTimeStampSource([] { return kServerNow; });
        ASSERT_TRUE(server.start());
        for (TestClient* c : {&first, &second}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        ProtocolApi& api = second.api;
        // The order matters: a database, then the department's item in it, then the employees'
        // records under that item.
        ASSERT_EQ(api.CreateDatabase(StaffDatabases::Summary()), 0);
        ASSERT_EQ(api.CreateItem(StaffDatabases::Summary(), kFrontDesk, QString()), 0);
        for (const auto& [number, value] : ThreeEmployees())
            ASSERT_EQ(api.WriteRecord(StaffDatabases::Summary(), kFrontDesk, number, value), 0);
    }
    void TearDown() override
    {
        // The window goes while its client and the server still exist, since it holds a reference
        // to the client's procedures. The query form is shared between windows, so it is unloaded
        // as well and the next test begins with a fresh one.
        window.reset();
        CmnQuery::Unload();
        TerminalWindowTest::TearDown();
        // An empty function gives the time stamps back to their normal source.
        tavo::SetTimeStampSource({});
    }

    TestServer server;
    TestClient first;
    TestClient second;
};

}  // namespace

TEST_F(AttendanceE2E, ASwipeIsStoredAndListedAndAnotherTerminalsEventComesWithTheReloadAfterTheCache)
{
    Parameters().setOption(QStringLiteral("KqQdSx"), true);  // the list reloads after each event
    FrmKq& w = open(first.api);
    Swipe(w, clock, QStringLiteral("8800000001"));
    // Rows counts the heading too: 2 means one event, which stands in row 1.
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    const QStringList row = w.Kqqd()->Matrix().RowTexts(1);
    const QString key = row[Col(QStringLiteral("记录号"))];
    // The key is the event's date and time run together: 2031-05-06 08:00:00 becomes 310506080000.
    EXPECT_EQ(key, QStringLiteral("310506080000"));
    const QString stored = second.api.ReadRecord(kDayDb, kClockItem, key);
    ASSERT_FALSE(stored.contains(QStringLiteral("<ERROR>")));
    // Reads the record through the other client and compares it tag by tag with the listed row, so
    // the list cannot show something the server did not store.
    for (const QString& tag : ClockRecord::Tags())
        EXPECT_EQ(GetTagValue(stored, tag), row[Col(tag)]) << tag.toStdString();
    EXPECT_EQ(row[Col(QStringLiteral("模式"))], QStringLiteral("刷卡模式"));
    EXPECT_EQ(row[Col(QStringLiteral("考勤功能"))], QStringLiteral("未知"));
    EXPECT_EQ(row[Col(QStringLiteral("日期"))], QStringLiteral("2031-05-06"));

    // Another terminal stores an event meanwhile.
    ASSERT_EQ(second.api.WriteRecord(kDayDb, kClockItem, QStringLiteral("310506080500"),
                                     QStringLiteral("<编号>0002</编号>\r\n<姓名>李四</姓名>\r\n<实到时间>08:05:00</实到时间>")),
              0);
    clock.advanceMs(30000);
    w.FreshCmd()->click();
    EXPECT_EQ(w.Kqqd()->Rows(), 2);  // the list's copy is younger than 60 s
    // 30 s and 31 s together make the copy 61 s old, just past its limit, so this click fetches
    // from the server.
    clock.advanceMs(31000);
    w.FreshCmd()->click();
    ASSERT_EQ(w.Kqqd()->Rows(), 3);
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, Col(QStringLiteral("记录号"))), QStringLiteral("310506080500"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, Col(QStringLiteral("姓名"))), QStringLiteral("李四"));
    // Column 0 is the running number, which has to go on from the row already there.
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, 0), QStringLiteral("2"));
    // A further refresh must not append the same events again.
    w.FreshCmd()->click();
    EXPECT_EQ(w.Kqqd()->Rows(), 3);
}

TEST_F(AttendanceE2E, SwipesDuringASlowRegistrationAreQueuedAndRegisteredOnLaterIdleTicks)
{
    SlowApi api(first.api);
    FrmKq& w = open(api);
    // The note belongs to the registration that is running. The checks below find it on row 1 and
    // on neither of the queued events.
    w.Kqsm()->setText(QStringLiteral("门禁故障"));
    // Starts as true so that the later check fails both when the close is accepted and when the
    // steps never run.
    bool closed = true;
    // These steps run while the first swipe's record is being stored. The window must then be
    // busy, have its inputs disabled and refuse to close, yet still take in codes from the
    // keyboard.
    api.duringNextReplace = [&] {
        EXPECT_TRUE(w.Busy());
        EXPECT_FALSE(w.ComBm()->isEnabled());
        EXPECT_FALSE(w.ComBh()->isEnabled());
        EXPECT_FALSE(w.CmdShb()->isEnabled());
        closed = w.close();
        Swipe(w, clock, QStringLiteral("0002"));
        TypeKeys(w, clock, QStringLiteral("42"), 400);
        PressEnter(w);
    };
    Swipe(w, clock, QStringLiteral("0001"));
    EXPECT_FALSE(closed);
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    // Codes wait in the order they came in, whether swiped or typed slowly by hand.
    EXPECT_EQ(w.Queue(), (QStringList{QStringLiteral("0002"), QStringLiteral("42")}));
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.ComBm()->isEnabled());
    // Codes are waiting: the first event's feedback is one beep.
    EXPECT_EQ(feedback.calls, QStringList{QStringLiteral("beep")});

    // One tick registers one code. Two ticks empty the queue and bring the list from 2 rows to 4.
    w.Timer1_Timer();
    EXPECT_EQ(w.Queue(), QStringList{QStringLiteral("42")});
    w.Timer1_Timer();
    EXPECT_TRUE(w.Queue().isEmpty());
    ASSERT_EQ(w.Kqqd()->Rows(), 4);
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("考勤说明"))), QStringLiteral("门禁故障"));
    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(w.Kqqd()->TextMatrix(r, Col(QStringLiteral("模式"))), QStringLiteral("快速缓冲"));
        EXPECT_EQ(w.Kqqd()->TextMatrix(r, Col(QStringLiteral("考勤说明"))), QString());
        const QString stored = second.api.ReadRecord(kDayDb, kClockItem, w.Kqqd()->TextMatrix(r, Col(QStringLiteral("记录号"))));
        EXPECT_EQ(GetTagValue(stored, QStringLiteral("模式")), QStringLiteral("快速缓冲"));
        // An absent note leaves no tag at all in the stored record, not an empty one.
        EXPECT_FALSE(stored.contains(QStringLiteral("考勤说明")));
    }
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, Col(QStringLiteral("编号"))), QStringLiteral("0002"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(3, Col(QStringLiteral("编号"))), QStringLiteral("42"));

    // A code typed while only some other wait runs is queued too.
    bool typed = false;
    // Here no registration is running, only the wait below. The code is nevertheless queued and
    // adds no row until a tick takes it.
    QTimer::singleShot(0, [&] {
        Swipe(w, clock, QStringLiteral("0001"));
        typed = true;
    });
    WaitUntil([&] { return typed; }, 5000);
    EXPECT_EQ(w.Queue(), QStringList{QStringLiteral("0001")});
    EXPECT_EQ(w.Kqqd()->Rows(), 4);
    // The close is accepted although a code is still queued: what held it back earlier was the
    // running registration, not the queue.
    EXPECT_TRUE(w.close());
}

namespace {

class RecordQueryE2E : public AttendanceE2E {
protected:
    // The day is padded to two digits: 4 gives Kqxx\\3105\\310504.rvl.
    QString dayDb(int day) const { return QStringLiteral("Kqxx\\3105\\3105%1.rvl").arg(day, 2, 10, QLatin1Char('0')); }

    // Stores one event through the second client. The results of creating the database and the
    // item are ignored because an earlier event of the same day may have made them already. Text
    // in extra is appended as it is, so it brings its own line break and tags.
    void putEvent(int day, const QString& time, const QString& number, const QString& extra = {})
    {
        const QString db = dayDb(day);
        second.api.CreateDatabase(db);
        second.api.CreateItem(db, kClockItem, QString());
        // Day 4 at 08:00:00 gives 310504080000. Two events of one day therefore need different
        // times, even for different employees, or they would share a key.
        const QString key = QStringLiteral("3105%1").arg(day, 2, 10, QLatin1Char('0')) + QString(time).remove(':');
        ASSERT_EQ(second.api.WriteRecord(db, kClockItem, key,
                                         QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<实到时间>%2</实到时间>%3")
                                             .arg(number, time, extra)),
                  0);
    }
    // Runs a query over the days with the condition 编号 等于 number.
    void query(frmCx& window, int firstDay, int lastDay, const QString& number)
    {
        // Scancmd_Click does not return until the query form is closed, so the answers are posted
        // beforehand and run once the form is up. Values are copied into the lambda because it
        // runs later.
        QTimer::singleShot(0, [=, this] {
            CmnQuery& q = CmnQuery::Instance();
            offered = QStringList();
            for (int i = 0; i < q.Fld()->count(); ++i)
                offered.append(q.Fld()->itemText(i));
            caption = q.windowTitle();
            q.StDay()->setDate(QDate(2031, 5, firstDay));
            q.EndDay()->setDate(QDate(2031, 5, lastDay));
            int n = 0;
            // The tag carries the finished condition back to the window. Hiding the form then ends
            // the wait and lets the query go on; a form hidden with an empty tag counts as
            // cancelled.
            q.SetTag(QStringLiteral("<记录查询条件>\r\n") +
                     AddSQL(QString(), n, QStringLiteral("并且"), QStringLiteral("编号"), QStringLiteral("等于"), number) +
                     QStringLiteral("</记录查询条件>\r\n"));
            q.hide();
        });
        window.Scancmd_Click();
    }
    QStringList column(const frmCx& window, int col) const { return Column(*window.Kqqd(), col); }

    // Filled by query() with the fields the form offered, as it stood before the test answered it.
    QStringList offered;
    QString caption;
};

}  // namespace

TEST_F(RecordQueryE2E, TheDaysOfTheRangeAreListedInDayOrderAndAMissingDayIsCreated)
{
    // Four events are stored and three match: the one of 0002 is left out by the condition. Day 5
    // gets no database, to see what the query does with the gap.
    putEvent(4, QStringLiteral("08:00:00"), QStringLiteral("0001"));
    putEvent(4, QStringLiteral("17:00:00"), QStringLiteral("0001"), QStringLiteral("\r\n<标记>删除</标记>"));
    putEvent(4, QStringLiteral("08:10:00"), QStringLiteral("0002"));
    putEvent(6, QStringLiteral("07:55:00"), QStringLiteral("0001"), QStringLiteral("\r\n<地点>控制台</地点>"));
    login.clearLog();
    frmCx window(first.api);
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("启动员工考勤记录查询"), QString()}}));
    EXPECT_EQ(window.Kqqd()->Cols(), 20);
    EXPECT_EQ(window.Kqqd()->FixedCols(), 4);
    login.clearLog();

    // Day 4 contributes two rows and day 6 one. Only the order of the days is checked exactly; the
    // two events of day 4 may come in either order.
    query(window, 4, 6, QStringLiteral("0001"));
    EXPECT_EQ(caption, QStringLiteral("请输入员工考勤记录信息查询组合条件"));
    EXPECT_EQ(offered.size(), 19);
    EXPECT_EQ(offered.value(1), QStringLiteral("标记"));
    EXPECT_EQ(column(window, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    const QStringList keys = column(window, 19);
    ASSERT_EQ(keys.size(), 3);
    EXPECT_TRUE(keys[0].startsWith(QStringLiteral("310504")));
    EXPECT_TRUE(keys[1].startsWith(QStringLiteral("310504")));
    EXPECT_EQ(keys[2], QStringLiteral("310506075500"));
    // An event marked 删除 is still listed, with its mark in column 1.
    EXPECT_TRUE(column(window, 1).contains(QStringLiteral("删除")));
    EXPECT_EQ(column(window, 18).last(), QStringLiteral("控制台"));
    EXPECT_EQ(window.LstLb()->text(), QStringLiteral("2031-05-04到2031-05-06 考勤纪录清单"));
    // The day without a database now has one, empty.
    EXPECT_NE(second.api.CheckDatabase(dayDb(5), 0), QStringLiteral("-1"));
    EXPECT_EQ(second.api.GetRecordName(dayDb(5), kClockItem, 1), QString());
    // The new day gets its items as well as its file: the third one is the absence item, and the
    // clock item holds no record.
    EXPECT_EQ(second.api.GetItemName(dayDb(5), 3), kAbsenceItem);
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("查询操作"), QStringLiteral("查到 3条信息")}}));
    EXPECT_FALSE(window.CmdStop()->isEnabled());

    // A cancelled query keeps the list and logs what it shows.
    login.clearLog();
    QTimer::singleShot(0, [] {
        CmnQuery::Instance().SetTag(QString());
        CmnQuery::Instance().hide();
    });
    window.Scancmd_Click();
    // Still the heading and three rows from the earlier query.
    EXPECT_EQ(window.Kqqd()->Rows(), 4);
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("查询操作"), QStringLiteral("查到 3条信息")}}));
}

TEST_F(RecordQueryE2E, TheStopButtonEndsTheQueryWithTheRowsFoundSoFar)
{
    for (int day = 4; day <= 6; ++day) {
        putEvent(day, QStringLiteral("08:00:00"), QStringLiteral("0001"));
        putEvent(day, QStringLiteral("17:00:00"), QStringLiteral("0001"));
    }
    SlowApi api(first.api);
    frmCx window(api);
    window.show();
    // The operator presses the stop button while the second day's first
    // record is read.
    api.beforeBufferedRead = [&](const QString& key) {
        // Both events of day 4 are let through; the click comes with the first key of day 5.
        if (!key.startsWith(QStringLiteral("310505")))
            return;
        api.beforeBufferedRead = {};
        ClickAt(window.CmdStop(), window.CmdStop()->rect().center());
    };
    login.clearLog();
    query(window, 4, 6, QStringLiteral("0001"));
    const QStringList keys = column(window, 19);
    // Two rows of day 4 and the one whose read was under way at the click. That record is kept,
    // the second one of day 5 is not fetched.
    ASSERT_EQ(keys.size(), 3);
    EXPECT_TRUE(keys[2].startsWith(QStringLiteral("310505")));
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("查询操作"), QStringLiteral("查到 3条信息")}}));
    // Day 7 lies outside the range, so no database may have been made for it.
    EXPECT_EQ(second.api.CheckDatabase(dayDb(7), 0), QStringLiteral("-1"));
}

TEST_F(RecordQueryE2E, ClosingDuringAQueryStopsItAndNothingIsSentAfterTheClose)
{
    for (int day = 4; day <= 6; ++day)
        putEvent(day, QStringLiteral("08:00:00"), QStringLiteral("0001"));
    SlowApi api(first.api);
    // The window deletes itself on close, so the test holds it by a pointer that turns null when
    // that happens.
    QPointer<frmCx> window = new frmCx(api);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Both start at -1, which no call count can equal, so a missed hide or deletion fails the
    // comparison at the end.
    int callsAtClose = -1;
    int callsAtHide = -1;
    QObject::connect(window, &QObject::destroyed, [&] { callsAtClose = api.calls; });
    // Notes the moment the window disappears and returns false, so that the window still handles
    // the event itself.
    struct HideWatch : QObject {
        std::function<void()> hidden;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                hidden();
            return false;
        }
    } watch;
    watch.hidden = [&] { callsAtHide = api.calls; };
    window->installEventFilter(&watch);
    api.beforeBufferedRead = [&](const QString&) {
        api.beforeBufferedRead = {};
        EXPECT_FALSE(window->close());  // deferred until the query has ended
    };
    login.clearLog();
    query(*window, 4, 6, QStringLiteral("0001"));
    // The close came during the first read, so the single event of day 4 is kept and days 5 and 6
    // are not searched.
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("查询操作"), QStringLiteral("查到 1条信息")}}));
    // The query has returned and the postponed close has hidden the window, but the object must
    // still exist here because its deletion is only posted.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isHidden());
    // The close landed outside any event loop here: its deletion is carried
    // out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    // The count now equals the count at the hide and the count at the deletion: the closing window
    // sent no further request.
    EXPECT_EQ(api.calls, callsAtClose);
    EXPECT_EQ(api.calls, callsAtHide);
}

TEST_F(RecordQueryE2E, AClickOnAPhotoShowsItInThePopUpAndLeavesNoFile)
{
    const QString local = QDir(root.path()).filePath(QStringLiteral("upload.jpg"));
    ASSERT_TRUE(WriteJpegFile(local));
    ASSERT_EQ(second.api.UploadFile(local, QStringLiteral("Kqzp\\3105\\310504080000-1.JPG")), 0);
    // Without the local copy, the picture can only come from the server.
    QFile::remove(local);
    putEvent(4, QStringLiteral("08:00:00"), QStringLiteral("0001"), QStringLiteral("\r\n<照片>310504080000-1.JPG</照片>"));
    putEvent(4, QStringLiteral("09:00:00"), QStringLiteral("0001"));

    PicForm popup;
    SetPicPopup(&popup);
    frmCx window(first.api);
    window.show();
    query(window, 4, 4, QStringLiteral("0001"));
    ASSERT_EQ(window.Kqqd()->Rows(), 3);
    // The order of two events within a day is not fixed, so the row with the photo is found by its
    // filled column 12. The other row is clicked first, while the pop-up is still hidden.
    const int photoRow = window.Kqqd()->TextMatrix(1, 12).isEmpty() ? 2 : 1;
    ClickCell(*window.Kqqd(), photoRow == 1 ? 2 : 1, 12);  // a row without a photo shows nothing
    EXPECT_TRUE(popup.isHidden());
    ClickCell(*window.Kqqd(), photoRow, 12);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_FALSE(popup.ImgZp->pixmap().isNull());
    // The photo was fetched into a file to be shown, and that file must be gone once the picture
    // is in the pop-up.
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(notifier.balloons.isEmpty());
    // The pop-up is a local object, so the shared pointer to it is withdrawn before it goes out of
    // scope.
    SetPicPopup(nullptr);
}

TEST_F(RecordQueryE2E, APhotoClickNeverOverwritesOrDeletesAWorkFolderFile)
{
    // One event per planted name; the server holds a picture under the
    // first of them only.
    const QString shown = PlantedWorkFileNames().first();
    const QString upload = QDir(root.path()).filePath(QStringLiteral("upload.jpg"));
    ASSERT_TRUE(WriteJpegFile(upload));
    ASSERT_EQ(second.api.UploadFile(upload, QStringLiteral("Kqzp\\") + shown.left(4) + QStringLiteral("\\") + shown), 0);
    QFile::remove(upload);
    // The index becomes the last digit of the minute, 08:00:00, 08:01:00 and so on, giving each
    // event its own key. This holds for up to ten names.
    for (int n = 0; n < PlantedWorkFileNames().size(); ++n)
        putEvent(4, QStringLiteral("08:0%1:00").arg(n), QStringLiteral("0001"),
                 QStringLiteral("\r\n<照片>%1</照片>").arg(PlantedWorkFileNames().at(n)));
    ASSERT_TRUE(PlantWorkFiles());

    PicForm popup;
    SetPicPopup(&popup);
    frmCx window(first.api);
    window.show();
    query(window, 4, 4, QStringLiteral("0001"));
    ASSERT_EQ(window.Kqqd()->Rows(), PlantedWorkFileNames().size() + 1);
    for (int row = 1; row < window.Kqqd()->Rows(); ++row) {
        const QString photo = window.Kqqd()->TextMatrix(row, 12);
        // Emptied before each click, so that a picture left from the previous row cannot pass for
        // this one's.
        popup.ImgZp->clear();
        popup.PicName->clear();
        // The cell has to be in view to be clicked. Grid rows count the heading, so the row is
        // translated to the model's own numbering first.
        window.Kqqd()->scrollTo(window.Kqqd()->Matrix().index(window.Kqqd()->Matrix().ToModelRow(row), 12));
        ClickCell(*window.Kqqd(), row, 12);
        EXPECT_TRUE(ChangedWorkFiles().isEmpty()) << photo.toStdString();
        // The picture appears for the one name the server holds, even though a file of that name
        // already lies in the work folder. The other names show nothing.
        EXPECT_EQ(popup.ImgZp->pixmap().isNull(), photo != shown) << photo.toStdString();
    }
    // The same number of files as planted: no fetched copy stays behind under another name.
    EXPECT_EQ(workFiles().size(), PlantedWorkFileNames().size());
    SetPicPopup(nullptr);
}

TEST_F(AttendanceE2E, TheRevisionWindowListsYesterdayInKeyOrderAndWritesRevisionsBack)
{
    // The session is shared by the whole process and its user name is what gets written as 修订人, so
    // the old name is kept and put back at the end.
    const QString previousName = CurrentSession().userName;
    CurrentSession().userName = QStringLiteral("王经理");
    ProtocolApi& other = second.api;
    const QString detail = StaffDatabases::Detail();
    ASSERT_EQ(other.CreateDatabase(detail), 0);
    ASSERT_EQ(other.CreateItem(detail, kFrontDesk, QString()), 0);
    // The shifts listed in the employee's detail record include 晚班, the one chosen below for the
    // revision.
    ASSERT_EQ(other.WriteRecord(detail, kFrontDesk, QStringLiteral("0001"),
                                QStringLiteral("<编号>0001</编号>\r\n<姓名>张三</姓名>\r\n<所在部门>前厅部</所在部门>\r\n"
                                               "<考勤时段><01><班次名称>全天班</班次名称></01><02><班次名称>晚班</班次名称>"
                                               "</02></考勤时段>")),
              0);
    // Five events of 2031-05-05, written in an order other than their times.
    const QString db = QStringLiteral("Kqxx\\3105\\310505.rvl");
    ASSERT_EQ(other.CreateDatabase(db), 0);
    other.CreateItem(db, kClockItem, QString());
    other.CreateItem(db, kAbsenceItem, QString());
    // 120000 is written first and 080000 second, so a list in the order of writing would differ
    // from one in key order.
    const QStringList times = {"120000", "080000", "170000", "083000", "090000"};
    QHash<QString, QString> values;
    for (const QString& t : times) {
        const QString key = QStringLiteral("310505") + t;
        // Only the 080000 event is 迟到, the rest are 正常; the note check further down relies on
        // that. The texts are kept to compare with the record after its revision.
        values[key] = QStringLiteral("<编号>0001</编号>\r\n<姓名>张三</姓名>\r\n<实到时间>%1</实到时间>\r\n<状态>%2</状态>\r\n"
                                     "<班次名称>全天班</班次名称>\r\n<考勤功能>上班</考勤功能>\r\n<地点>控制台</地点>")
                          .arg(t, t == "080000" ? QStringLiteral("迟到") : QStringLiteral("正常"));
        ASSERT_EQ(other.WriteRecord(db, kClockItem, key, values[key]), 0);
    }

    SlowApi api(first.api);
    frmCheck w(api, [](const QString&, QString& weekday) {
        weekday.clear();
        return 0;
    });
    EXPECT_EQ(w.LstLb()->text(), QStringLiteral("2031-05-05 考勤纪录清单"));
    EXPECT_EQ(Column(*w.Kqqd(), 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(*w.Kqqd(), 17), (QStringList{"310505080000", "310505083000", "310505090000", "310505120000",
                                                  "310505170000"}));
    EXPECT_EQ(Column(*w.Kqqd(), 15), (QStringList{"", "", "", "", ""}));

    w.Kqbc()->setCurrentText(QStringLiteral("晚班"));
    // Asserted because a box without that entry could stay on its old text, and the revision would
    // then write another shift.
    ASSERT_EQ(w.Kqbc()->currentText(), QStringLiteral("晚班"));
    // Row 1 is the event of 08:00:00, the first by key, and it receives the shift chosen in the
    // box.
    w.ModKqCell(1, revision_col::kShiftName);
    const QString revised = other.ReadRecord(db, kClockItem, QStringLiteral("310505080000"));
    EXPECT_EQ(GetTagValue(revised, QStringLiteral("班次名称")), QStringLiteral("晚班"));
    EXPECT_EQ(GetTagValue(revised, QStringLiteral("修订人")), QStringLiteral("王经理"));
    EXPECT_EQ(GetTagValue(revised, QStringLiteral("修订日期")), QStringLiteral("2031-05-06"));
    // Every tag but the revised one must keep its value: the revision writes the whole record back
    // and may lose nothing on the way.
    for (const QString& tag : ClockRecord::Tags()) {
        if (tag != QStringLiteral("班次名称"))
            EXPECT_EQ(GetTagValue(revised, tag), GetTagValue(values["310505080000"], tag)) << tag.toStdString();
    }

    // 考勤说明 of a row whose 状态 is 正常: nothing is sent.
    w.Kqsm()->setText(QStringLiteral("补卡"));
    const int before = api.calls;
    // Row 2 is the 083000 event, a 正常 one. The unchanged count shows that the refusal is made in
    // the window, without even a read.
    w.ModKqCell(2, revision_col::kNote);
    EXPECT_EQ(api.calls, before);

    // Deleted by another client: the mark is refused with the alert and the record stays gone.
    ASSERT_EQ(other.DeleteRecord(db, kClockItem, QStringLiteral("310505083000")), 0);
    notifier.alerts.clear();
    w.ModKqCell(2, revision_col::kMark);
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains(QStringLiteral("记录修改失败!")));
    EXPECT_TRUE(other.ReadRecord(db, kClockItem, QStringLiteral("310505083000")).contains(tavo::protocol::kErrorMark));
    CurrentSession().userName = previousName;
}

namespace {

const QString kAbsenceDay = QStringLiteral("Kqxx\\3105\\310505.rvl");  // yesterday, as the window opens

QString AbsenceOf(const QString& number, const QString& shift, const QString& note)
{
    return QStringLiteral("<编号>%1</编号><姓名>员工%1</姓名><班次名称>%2</班次名称><缺勤类别>事假</缺勤类别>"
                          "<缺勤折算>1.0</缺勤折算><缺勤说明>%3</缺勤说明>")
        .arg(number, shift, note);
}

// The elements of the day's list as stored: name, 编号/班次名称 and 缺勤说明.
QStringList StoredAbsences(ProtocolApi& api)
{
    QStringList elements;
    const QString list = api.ReadRecord(kAbsenceDay, QString(), kAbsenceItem);
    for (int n = 1; n <= 9; ++n) {
        const QString element = GetTagValue(list, QString::number(n));
        if (!element.isEmpty())
            elements.append(QStringLiteral("%1 %2/%3 %4")
                                .arg(n)
                                .arg(GetTagValue(element, QStringLiteral("编号")),
                                     GetTagValue(element, QStringLiteral("班次名称")),
                                     GetTagValue(element, QStringLiteral("缺勤说明"))));
    }
    return elements;
}

// Sets up a day with five absences of three employees, and two desks that can each open a revision
// window on it through their own connection. Both then hold a copy of the same list, which is what
// the tests play against each other.
class TwoDeskAbsences : public AttendanceE2E {
protected:
    void SetUp() override
    {
        AttendanceE2E::SetUp();
        // A failed assertion in the base SetUp returns from that function only, so it is asked for
        // here before the data is written.
        if (HasFatalFailure())
            return;
        ProtocolApi& api = second.api;
        const QString detail = StaffDatabases::Detail();
        ASSERT_EQ(api.CreateDatabase(detail), 0);
        ASSERT_EQ(api.CreateItem(detail, kFrontDesk, QString()), 0);
        for (const QString number : {"0001", "0002", "0003"})
            ASSERT_EQ(api.WriteRecord(detail, kFrontDesk, number,
                                      QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<所在部门>前厅部</所在部门>\r\n"
                                                     "<考勤时段><01><班次名称>早班</班次名称></01><02><班次名称>午班</班次名称>"
                                                     "</02></考勤时段>")
                                          .arg(number)),
                      0);
        ASSERT_EQ(api.CreateDatabase(kAbsenceDay), 0);
        api.CreateItem(kAbsenceDay, kClockItem, QString());
        api.CreateItem(kAbsenceDay, kAbsenceItem, QString());
        QString list;
        // An absence is known by its place: the first becomes element 1, the last element 5. The
        // order is deliberately not by number, and employees 0003 and 0002 appear twice with
        // different shifts, so a wrong place shows up in the result.
        const QList<QPair<QString, QString>> absences = {{"0003", "早班"}, {"0003", "午班"}, {"0002", "早班"},
                                                         {"0001", "早班"}, {"0002", "午班"}};
        for (int i = 0; i < absences.size(); ++i)
            list += QStringLiteral("<%1>%2</%1>\r\n").arg(i + 1).arg(AbsenceOf(absences[i].first, absences[i].second, "请假条"));
        // The whole list is a single record, so storing one change means storing all five elements
        // again.
        ASSERT_EQ(api.WriteRecord(kAbsenceDay, QString(), kAbsenceItem, list), 0);
        previousName = CurrentSession().userName;
        CurrentSession().userName = QStringLiteral("王经理");
    }
    void TearDown() override
    {
        // The windows go before the base TearDown, while the connections they use are still there.
        deskA.reset();
        deskB.reset();
        CurrentSession().userName = previousName;
        AttendanceE2E::TearDown();
    }

    // A desk's revision window on its own connection, shown on the absence tab.
    std::unique_ptr<frmCheck> openDesk(ProtocolApi& api)
    {
        auto desk = std::make_unique<frmCheck>(api, [](const QString&, QString& weekday) {
            weekday.clear();
            return 0;
        });
        desk->resize(1400, 900);
        desk->KqTab()->setCurrentIndex(1);
        // An expectation and not an assertion, because an assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(ShowActive(desk.get()));
        return desk;
    }
    // The clerk picks a row (a click on its 编号) and deletes it.
    static void deleteRow(frmCheck& desk, int row)
    {
        // Two desks are open at once, so the one about to be used is brought to the front before
        // the click.
        ASSERT_TRUE(ShowActive(&desk));
        ClickCell(*desk.KqqqQd(), row, absence_col::kNumber);
        // Checks that the click really picked the row, since the delete button is pressed without
        // naming one.
        ASSERT_EQ(desk.KqqqQd()->Row(), row);
        ClickAt(desk.DelQq(), desk.DelQq()->rect().center());
    }
    // The clerk types a note and clicks the row's 缺勤说明.
    static void noteRow(frmCheck& desk, int row, const QString& note)
    {
        ASSERT_TRUE(ShowActive(&desk));
        ASSERT_TRUE(FocusOn(desk.Qqsm()));
        // Selected first so that the typed text replaces an earlier note instead of being added to
        // it.
        desk.Qqsm()->selectAll();
        WindowType(note, &desk);
        ASSERT_EQ(desk.Qqsm()->text(), note);
        // This click is what stores the note: the text in the box is written to the absence of the
        // clicked row.
        ClickCell(*desk.KqqqQd(), row, absence_col::kNote);
    }

    QString previousName;
    std::unique_ptr<frmCheck> deskA;
    std::unique_ptr<frmCheck> deskB;
};

}  // namespace

// Desk B deletes its row 1: the list is stored again and every absence below
// moves up a place. Desk A's row 2 (0003/午班) now names 0002/早班's element:
// A's note is written into no absence; A is told, the list shown as it
// stands, his note kept in its box, and his click made again lands on
// 0003/午班.
TEST_F(TwoDeskAbsences, ARevisionAfterAnotherDesksDeleteWritesNoOtherAbsenceAndIsToldAndShownAgain)
{
    deskA = openDesk(first.api);
    deskB = openDesk(second.api);
    // Confirms the starting point: element n stands in row n, so row 2 is 0003/午班.
    ASSERT_EQ(Column(*deskA->KqqqQd(), absence_col::kNumber), (QStringList{"0003", "0003", "0002", "0001", "0002"}));
    messages.calls.clear();

    deleteRow(*deskB, 1);
    const QStringList afterDelete = {"1 0003/午班 请假条", "2 0002/早班 请假条", "3 0001/早班 请假条",
                                     "4 0002/午班 请假条"};
    ASSERT_EQ(StoredAbsences(second.api), afterDelete);

    noteRow(*deskA, 2, QStringLiteral("A的说明"));
    EXPECT_EQ(StoredAbsences(second.api), afterDelete);
    // Exactly one message, so A is told once for the one refused click.
    EXPECT_EQ(messages.messageTexts(), QStringList{kAbsenceChangedText});
    FlexGrid& grid = *deskA->KqqqQd();
    // Four rows instead of five: the grid was loaded again and now agrees with the server row by
    // row.
    EXPECT_EQ(Column(grid, absence_col::kNumber), (QStringList{"0003", "0002", "0001", "0002"}));
    EXPECT_EQ(Column(grid, absence_col::kShift), (QStringList{"午班", "早班", "早班", "午班"}));
    EXPECT_EQ(Column(grid, absence_col::kNote), (QStringList{"请假条", "请假条", "请假条", "请假条"}));
    EXPECT_EQ(deskA->Qqsm()->text(), QStringLiteral("A的说明"));

    // Made again on the row as it now stands.
    ClickCell(grid, 1, absence_col::kNote);
    EXPECT_EQ(StoredAbsences(second.api), (QStringList{"1 0003/午班 A的说明", "2 0002/早班 请假条",
                                                       "3 0001/早班 请假条", "4 0002/午班 请假条"}));
    EXPECT_EQ(grid.TextMatrix(1, absence_col::kReviser), QStringLiteral("王经理"));
}

// Desk A's revision is stored; desk B, its list loaded before it, deletes a
// row: its whole store from the older grid would drop A's note, so nothing
// is stored, B is told and shown the list as it stands; deleted again, A's
// note stays. A's own store after its revision is made over the list it
// knows, its revision included.
TEST_F(TwoDeskAbsences, AWholeStoreFromAGridOlderThanAnotherDesksRevisionIsRefusedAndToldAndTheRevisionStays)
{
    deskA = openDesk(first.api);
    deskB = openDesk(second.api);
    messages.calls.clear();

    noteRow(*deskA, 2, QStringLiteral("A的说明"));
    ASSERT_EQ(StoredAbsences(second.api), (QStringList{"1 0003/早班 请假条", "2 0003/午班 A的说明", "3 0002/早班 请假条",
                                                       "4 0001/早班 请假条", "5 0002/午班 请假条"}));
    // A's copy took in its own note when that was stored, so this store compares equal with the
    // server's list and goes through without a message.
    deleteRow(*deskA, 5);
    const QStringList afterA = {"1 0003/早班 请假条", "2 0003/午班 A的说明", "3 0002/早班 请假条",
                                "4 0001/早班 请假条"};
    ASSERT_EQ(StoredAbsences(second.api), afterA);
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // B's copy still has five elements and the old note, while the server's has four and A's. The
    // difference stops the store.
    deleteRow(*deskB, 1);
    EXPECT_EQ(StoredAbsences(second.api), afterA);
    EXPECT_EQ(messages.messageTexts(), QStringList{kAbsenceChangedText});
    EXPECT_EQ(Column(*deskB->KqqqQd(), absence_col::kNote), (QStringList{"请假条", "A的说明", "请假条", "请假条"}));
    // The log speaks of deletions that took place, so the refused one must leave no entry.
    EXPECT_FALSE(login.log().contains(MemoryLoginState::LogRecord{QStringLiteral("手工删除缺勤记录操作"),
                                                                   QStringLiteral("删除的内容：0003:事假, 折算:1.0")}));

    // B's grid was loaded again after the refusal, so the same click now removes 0003/早班 from the
    // current list and the other three move up with A's note intact.
    deleteRow(*deskB, 1);
    EXPECT_EQ(StoredAbsences(second.api), (QStringList{"1 0003/午班 A的说明", "2 0002/早班 请假条",
                                                       "3 0001/早班 请假条"}));
}
