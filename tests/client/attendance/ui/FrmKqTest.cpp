// The clock-in terminal over the in-memory store: the opening, the input box
// and its speed rule, the queue, picking by mouse, the status guard, the
// timer's clock refresh and reloads, photos, and the camera.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/EventPump.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/attendance/ui/TerminalTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/WorkFolderFiles.h"
#include "tests/support/TestPictures.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Day database for 2031-05-06, the date SetUp() gives the server: the folder is year and month
// (3105), the file name year, month and day (310506). If one date changes, the other must follow,
// or storedKeys() reads another day's file.
const QString kDayDb = QStringLiteral("Kqxx\\3105\\310506.rvl");

// Looks a grid column up by its header caption, so the expectations don't depend on column order.
// An unknown caption gives -1, which is not a valid index into a row's cells.
int Col(const QString& caption)
{
    return int(ClockRecord::ListHeaders().indexOf(caption));
}

// Fixture that puts an in-memory store under the terminal window. Whatever the opening should find
// has to be in the store before open(store) is called, because the opening already reads the staff
// and creates the day's database.
class FrmKqTest : public TerminalWindowTest {
protected:
    void SetUp() override
    {
        TerminalWindowTest::SetUp();
        // This is the server's time. Typing speed is measured on the separate `clock`, which the
        // tests advance themselves.
        store.serverNow = QDateTime(QDate(2031, 5, 6), QTime(8, 0, 0));
        store.putItem(StaffDatabases::Summary(), kFrontDesk, ThreeEmployees());
    }
    // The clock list's data rows.
    QList<QStringList> listRows() const
    {
        QList<QStringList> rows;
        // Row 0 holds the headers, so a grid with Rows() == 1 yields an empty list here.
        for (int r = 1; r < window->Kqqd()->Rows(); ++r)
            rows.append(window->Kqqd()->Matrix().RowTexts(r));
        return rows;
    }
    // Asks for record names from 1 upwards until an empty name marks the end. It looks in kDayDb
    // alone, so an event stored under another date does not show up.
    QStringList storedKeys()
    {
        QStringList keys;
        for (int n = 1;; ++n) {
            const QString key = store.GetRecordName(kDayDb, kClockItem, n);
            if (key.isEmpty())
                return keys;
            keys.append(key);
        }
    }
    // Runs a wait of the test's own while `during` types.
    void duringAWait(const std::function<void()>& during)
    {
        bool done = false;
        // The zero timer is merely queued here. It fires once WaitUntil() below runs the event
        // loop, so `during` acts while a wait is in progress, and `done` then ends that wait.
        QTimer::singleShot(0, [&] {
            during();
            done = true;
        });
        WaitUntil([&] { return done; }, 5000);
    }

    // GoogleTest builds a new fixture object for each test, so records, scripted replies and
    // request counts do not carry over from one test to the next.
    FakeRvlStore store;
};

}  // namespace

TEST_F(FrmKqTest, TheOpeningPreparesTheListTheTableAndTheFields)
{
    FrmKq& w = open(store);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("员工考勤登记"));
    EXPECT_EQ(w.Kqqd()->Cols(), 17);
    EXPECT_EQ(w.Kqqd()->Rows(), 1);
    EXPECT_EQ(w.Kqqd()->Matrix().RowTexts(0), ClockRecord::ListHeaders());
    EXPECT_EQ(w.Kqqd()->ColAlignment(0), 4);
    EXPECT_EQ(w.Kqqd()->ColAlignment(2), 4);
    EXPECT_EQ(w.CodeTable().count(), 3);
    // The department is offered but not selected: the current text stays empty until someone picks
    // it.
    EXPECT_EQ(w.ComBm()->count(), 1);
    EXPECT_EQ(w.ComBm()->currentText(), QString());
    EXPECT_EQ(w.Kqgn()->currentText(), QString());
    EXPECT_EQ(w.Kqzt()->count(), 10);
    EXPECT_TRUE(w.Kqzt()->isEnabled());
    EXPECT_EQ(w.Frame6()->title(), QStringLiteral("班次信息"));
    EXPECT_EQ(w.Bcmc()->currentText(), QStringLiteral("早班"));
    EXPECT_EQ(w.KqBuf()->toolTip(), QStringLiteral("请选择你的编号！"));
    EXPECT_EQ(w.Timer1()->interval(), 100);
    EXPECT_FALSE(w.Busy());
    // The day's database exists now, with its items.
    EXPECT_EQ(store.GetItemName(kDayDb, 2), kClockItem);
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("启动员工考勤登记"), QString()}}));
    // No camera on this machine: said in the photo box.
    EXPECT_FALSE(w.CameraConnected());
    EXPECT_EQ(w.ImgZpShb()->text(), QStringLiteral("没有可用的摄像头"));
}

TEST_F(FrmKqTest, OnlyDigitsReachTheInputBoxEscEmptiesItAndAnEmptyEnterDoesNothing)
{
    FrmKq& w = open(store);
    QLineEdit* input = w.KqBuf()->lineEdit();
    TypeKeys(w, clock, QStringLiteral("1a 2"), 100);
    EXPECT_EQ(QApplication::focusWidget(), w.KqBuf());
    // A comma separates the fields of a queue entry (code, place, third field), so it must not get
    // into a code typed by hand.
    PressKey(Qt::Key_Comma, QStringLiteral(","));
    PressKey(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);  // no paste
    EXPECT_EQ(input->text(), QStringLiteral("12"));
    PressKey(Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(input->text(), QStringLiteral("1"));
    PressEscapeKey();
    EXPECT_EQ(input->text(), QString());
    // The measured typing time has to go together with the text, or the next code would be timed
    // from a key that was already discarded.
    EXPECT_EQ(w.KqBufTag(), QString());

    // Drops the requests made by the opening, so the check below sees just what the empty Enter
    // sends.
    store.clearRequests();
    PressEnter(w);
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(feedback.calls.isEmpty());
    EXPECT_FALSE(w.Kqzt()->isEnabled());  // every submission disables the status box
}

// The time runs from the first key to the last, so ten characters have nine gaps: 9 × 55 ms = 495
// ms gives 0.5, 9 × 66 ms = 594 ms gives 0.6, and 9 × 300 ms = 2700 ms gives 2.7. The limit
// between card and keyboard therefore lies between the tags 0.5 and 0.6.
TEST_F(FrmKqTest, TheTypingSpeedTellsACardFromTheKeyboard)
{
    FrmKq& w = open(store);
    // `tag` is what KqBufTag() holds after typing; `mode` and `number` are cells of the new row.
    // The number comes from the employee found, not from the keys: 2 is registered as 0002 and
    // 0000000042 as 42. A single key has no gap to measure, so its tag stays empty, and that still
    // counts as a card.
    struct Case {
        QString code;
        int msPerKey;
        QString tag;
        QString mode;
        QString number;
    };
    const Case cases[] = {
        // Ten characters within 0.5 s: a card; within 0.6 s: typed.
        {QStringLiteral("8800000001"), 55, QStringLiteral("0.5"), QStringLiteral("刷卡模式"), QStringLiteral("0001")},
        {QStringLiteral("0000000042"), 55, QStringLiteral("0.5"), QStringLiteral("磁卡刷卡"), QStringLiteral("42")},
        {QStringLiteral("0000000042"), 66, QStringLiteral("0.6"), QStringLiteral("键盘操作"), QStringLiteral("42")},
        // A card code wins over the timing.
        {QStringLiteral("8800000002"), 300, QStringLiteral("2.7"), QStringLiteral("刷卡模式"), QStringLiteral("0002")},
        {QStringLiteral("2"), 0, QString(), QStringLiteral("磁卡刷卡"), QStringLiteral("0002")},
    };
    int row = 0;
    for (const Case& c : cases) {
        // The pause between codes would show up in the tag (2 seconds or more) if the timing of
        // the previous code were not dropped.
        clock.advanceMs(2000);
        TypeKeys(w, clock, c.code, c.msPerKey);
        EXPECT_EQ(w.KqBufTag(), c.tag) << c.code.toStdString();
        PressEnter(w);
        ++row;
        // Stops the test if the row is missing, since its cells are read next. Employees 42 and
        // 0002 occur twice among the cases, and a repeated registration still adds a row of its
        // own.
        ASSERT_EQ(w.Kqqd()->Rows(), row + 1) << c.code.toStdString();
        const QStringList cells = w.Kqqd()->Matrix().RowTexts(row);
        EXPECT_EQ(cells[Col(QStringLiteral("模式"))], c.mode) << c.code.toStdString();
        EXPECT_EQ(cells[Col(QStringLiteral("编号"))], c.number);
        EXPECT_EQ(cells[Col(QStringLiteral("地点"))], QStringLiteral("控制台"));
        EXPECT_EQ(cells[Col(QStringLiteral("操作员"))], QStringLiteral("值班经理"));
        EXPECT_EQ(cells[0], QString::number(row));
    }
    // After each registration the identification fields are empty again.
    EXPECT_EQ(w.ComBh()->currentText(), QString());
    EXPECT_EQ(w.TexXm()->text(), QString());
    EXPECT_EQ(storedKeys().size(), 5);
}

TEST_F(FrmKqTest, ACodeTypedAcrossMidnightCountsAsACardSwipe)
{
    // Ten keys with nine gaps of 100 ms run from 23:59:59.800 to 00:00:00.700 of the next day. The
    // tag then reads 0.0 instead of 0.9, which lies below the card limit.
    clock.set(QDateTime(QDate(2031, 5, 6), QTime(23, 59, 59, 800)));
    FrmKq& w = open(store);
    TypeKeys(w, clock, QStringLiteral("0000000042"), 100);
    EXPECT_EQ(w.KqBufTag(), QStringLiteral("0.0"));
}

TEST_F(FrmKqTest, ACodeOfNobodyGivesTheFailureSoundAndStoresNothing)
{
    FrmKq& w = open(store);
    store.clearRequests();
    Swipe(w, clock, QStringLiteral("000"));
    // The staff was read, so the code is known to belong to nobody: the failure sound comes alone,
    // without the popup that unread staff brings.
    EXPECT_EQ(feedback.calls, QStringList{QStringLiteral("sound:Wave\\失败.wav")});
    EXPECT_EQ(w.Kqqd()->Rows(), 1);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_FALSE(w.Busy());
}

TEST_F(FrmKqTest, CodesEnteredDuringAWaitAreQueuedOnceAndTakenUpOnePerIdleTick)
{
    FrmKq& w = open(store);
    w.Kqsm()->setText(QStringLiteral("补登"));
    // A code submitted while a wait is running goes into the queue instead of being registered,
    // and the input box is emptied for the next one. Three submissions leave two entries here,
    // because a code already queued is not added again.
    duringAWait([&] {
        EXPECT_TRUE(WaitInProgress());
        Swipe(w, clock, QStringLiteral("0001"));
        Swipe(w, clock, QStringLiteral("0001"));  // the same code twice: once
        TypeKeys(w, clock, QStringLiteral("42"), 500);
        PressEnter(w);
    });
    EXPECT_EQ(w.Queue(), (QStringList{QStringLiteral("0001"), QStringLiteral("42")}));
    EXPECT_EQ(w.KqBuf()->lineEdit()->text(), QString());
    EXPECT_EQ(w.Kqqd()->Rows(), 1);  // nothing registered inside the wait

    // A tick inside a wait takes nothing either.
    duringAWait([&] { w.Timer1_Timer(); });
    EXPECT_EQ(w.Queue().size(), 2);

    // An idle tick takes one entry from the front, so codes are registered in the order they were
    // entered: 0001 first, then 42.
    w.Timer1_Timer();
    EXPECT_EQ(w.Queue(), QStringList{QStringLiteral("42")});
    w.Timer1_Timer();
    EXPECT_TRUE(w.Queue().isEmpty());
    const QList<QStringList> rows = listRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][Col(QStringLiteral("编号"))], QStringLiteral("0001"));
    EXPECT_EQ(rows[1][Col(QStringLiteral("编号"))], QStringLiteral("42"));
    // The speed at which a plain code was typed is not kept in the queue: the swiped 0001 and the
    // slowly typed 42 get the same mode. Their place stays empty, while a code submitted directly
    // gets 控制台.
    for (const QStringList& row : rows) {
        EXPECT_EQ(row[Col(QStringLiteral("模式"))], QStringLiteral("快速缓冲"));
        EXPECT_EQ(row[Col(QStringLiteral("地点"))], QString());
    }
    // The note went with the first event only.
    EXPECT_EQ(rows[0][Col(QStringLiteral("考勤说明"))], QStringLiteral("补登"));
    EXPECT_EQ(rows[1][Col(QStringLiteral("考勤说明"))], QString());
    EXPECT_EQ(storedKeys().size(), 2);
}

TEST_F(FrmKqTest, AQueueEntryWithPositionAndThirdFieldRegistersThatPlace)
{
    FrmKq& w = open(store);
    // The entry is split at its commas: 8800000002 leads to employee 0002, the second field
    // becomes the place, and the third goes to DevLock. The card code also decides the mode here,
    // so the row does not say 快速缓冲.
    w.KqBuf()->addItem(QStringLiteral("8800000002,3号门,锁A"));
    // Qt selects the first item added to an empty combo box and puts its text into the edit field.
    // That text would hold the queue back, so selection and text are cleared before the tick.
    w.KqBuf()->setCurrentIndex(-1);
    w.KqBuf()->setEditText(QString());
    w.Timer1_Timer();
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    const QStringList row = w.Kqqd()->Matrix().RowTexts(1);
    EXPECT_EQ(row[Col(QStringLiteral("编号"))], QStringLiteral("0002"));
    EXPECT_EQ(row[Col(QStringLiteral("地点"))], QStringLiteral("3号门"));
    EXPECT_EQ(row[Col(QStringLiteral("模式"))], QStringLiteral("刷卡模式"));
    EXPECT_EQ(w.DevLock()->text(), QStringLiteral("锁A"));
    // A typed code in the box holds the queue back.
    w.KqBuf()->addItem(QStringLiteral("42"));
    w.KqBuf()->setCurrentIndex(-1);
    w.KqBuf()->setEditText(QStringLiteral("4"));
    w.Timer1_Timer();
    EXPECT_EQ(w.Queue(), QStringList{QStringLiteral("42")});
}

TEST_F(FrmKqTest, APickByMouseRegistersWithTheMouseModeAndKeepsThePlace)
{
    FrmKq& w = open(store);
    // This swipe sets the place that the later pick by mouse is expected to keep.
    Swipe(w, clock, QStringLiteral("42"));  // place 控制台
    w.ComBm()->setCurrentIndex(0);
    w.ComBm_Click();
    // Choosing a department fills the number list without selecting a number, so there is nobody
    // to register yet and the button stays disabled.
    EXPECT_FALSE(w.CmdShb()->isEnabled());
    EXPECT_EQ(w.ComBh()->count(), 3);
    EXPECT_EQ(w.ComBh()->currentText(), QString());
    w.ComBh()->setCurrentIndex(1);
    w.ComBh_Click();
    EXPECT_TRUE(w.CmdShb()->isEnabled());
    EXPECT_EQ(w.TexXm()->text(), QStringLiteral("李四"));
    EXPECT_EQ(w.Kqms()->text(), QStringLiteral("鼠标操作"));
    EXPECT_FALSE(w.Kqzt()->isEnabled());
    // The timer waits while a number is shown.
    w.KqBuf()->addItem(QStringLiteral("0001"));
    w.KqBuf()->setCurrentIndex(-1);
    w.KqBuf()->setEditText(QString());
    // Taking a queue entry now would replace the employee just picked before the button is
    // pressed, so the entry has to stay where it is.
    w.Timer1_Timer();
    EXPECT_EQ(w.Queue().size(), 1);

    w.CmdShb()->click();
    ASSERT_EQ(w.Kqqd()->Rows(), 3);
    const QStringList row = w.Kqqd()->Matrix().RowTexts(2);
    EXPECT_EQ(row[Col(QStringLiteral("姓名"))], QStringLiteral("李四"));
    EXPECT_EQ(row[Col(QStringLiteral("模式"))], QStringLiteral("鼠标操作"));
    EXPECT_EQ(row[Col(QStringLiteral("地点"))], QStringLiteral("控制台"));
}

// The terminal opened while the department list got no answer: its
// employee table is built at the first swipe, and a swipe that still finds
// the staff unreadable is told as such, never as nobody.
TEST_F(FrmKqTest, StaffThatCouldNotBeReadAreReadAgainAtTheSwipeAndToldWhileUnread)
{
    bool failList = true;
    // Answers the item list request for the staff database with an error while `failList` is set.
    // For anything else it returns nullopt, which lets the store answer itself, so the rest of the
    // opening works normally.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (failList && r.command == cmd::kListItems && r.arg(tavo::protocol::arg::kDatabase) == StaffDatabases::Summary())
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    FrmKq& w = open(store);
    // Zero employees means "not read" here, not "no staff". The terminal has to keep the two apart
    // to choose between the popup and the plain failure sound.
    EXPECT_EQ(w.CodeTable().count(), 0);
    EXPECT_EQ(w.ComBm()->count(), 0);

    Swipe(w, clock, QStringLiteral("0002"));
    EXPECT_EQ(feedback.calls, (QStringList{QStringLiteral("popup:103|员工资料读取失败，没有找到该员工，请重新登记！|3|错误"),
                                           QStringLiteral("sound:Wave\\失败.wav")}));
    EXPECT_TRUE(storedKeys().isEmpty());

    // The lambda holds `failList` by reference, so this lets the next list request through. The
    // same code must then succeed without reopening the window: the swipe builds the table and
    // goes on to register.
    failList = false;
    feedback.calls.clear();
    Swipe(w, clock, QStringLiteral("0002"));
    EXPECT_EQ(w.CodeTable().count(), 3);
    EXPECT_EQ(w.ComBm()->count(), 1);
    EXPECT_EQ(storedKeys().size(), 1);
    EXPECT_FALSE(feedback.calls.contains(QStringLiteral("sound:Wave\\失败.wav")));
}

// A pick by mouse whose record gets no answer is told and registers nothing
// until the employee is picked again.
TEST_F(FrmKqTest, APickWhoseRecordCannotBeReadIsToldAndCannotBeRegistered)
{
    FrmKq& w = open(store);
    w.ComBm()->setCurrentIndex(0);
    w.ComBm_Click();
    w.ComBh()->setCurrentIndex(1);
    // The scripted error is used up by the first pick. The second ComBh_Click() below reaches the
    // store and gets the record.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
    feedback.calls.clear();
    w.ComBh_Click();
    EXPECT_EQ(feedback.calls, QStringList{QStringLiteral("popup:103|员工信息读取失败，请重新选择编号！|3|错误")});
    EXPECT_TRUE(w.TexXm()->text().isEmpty());
    // With no employee loaded the button must stay disabled, or a click would register an event
    // without a person.
    EXPECT_FALSE(w.CmdShb()->isEnabled());
    w.ComBh_Click();
    EXPECT_EQ(w.TexXm()->text(), QStringLiteral("李四"));
    EXPECT_TRUE(w.CmdShb()->isEnabled());
}

TEST_F(FrmKqTest, NormalCannotBeChosenByHandInTheStatusBox)
{
    FrmKq& w = open(store);
    ASSERT_TRUE(w.Kqzt()->isEnabled());
    w.Kqzt()->setCurrentIndex(w.Kqzt()->findText(QStringLiteral("事假")));
    w.Kqzt_Change();
    EXPECT_EQ(w.Kqzt()->currentText(), QStringLiteral("事假"));
    EXPECT_TRUE(notifier.balloons.isEmpty());
    // Index 0 is 正常. The guard refuses it by emptying the box; it does not go back to the earlier
    // choice 事假.
    w.Kqzt()->setCurrentIndex(0);
    w.Kqzt_Change();
    EXPECT_EQ(w.Kqzt()->currentText(), QString());
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].message, QStringLiteral("当前情况下，不能使用:正常 状态,请另行选择!"));
    EXPECT_EQ(notifier.balloons[0].title, QStringLiteral("操作错误"));
}

TEST_F(FrmKqTest, AnEventThatCouldNotBeStoredIsShownInItsOwnColour)
{
    FrmKq& w = open(store);
    store.scriptReply(cmd::kReplaceRecord, QStringLiteral("<ERROR>写入失败</ERROR>"), -1);
    Swipe(w, clock, QStringLiteral("0001"));
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    // An event that failed to save still gets its row, with this text in place of the record
    // number, so the failed attempt remains visible in the list.
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("记录号"))), QStringLiteral("未保存"));
    for (int c = 0; c < w.Kqqd()->Cols(); ++c)
        EXPECT_TRUE(w.Kqqd()->CellBackColor(1, c).isValid()) << c;
    EXPECT_TRUE(feedback.calls.contains(QStringLiteral("popup:103|信息保存失败，请重新登记！|3|提示")));
}

// A swipe whose store was answered by nothing and could not be read back:
// its row says "未确认" in the not-stored colour and the employee hears that
// it is not known whether it went through. The same employee's next swipe
// finds it standing: that row gets its key, and no second row or event.
TEST_F(FrmKqTest, AnUnconfirmedSwipeIsShownAsSuchAndTheNextSwipeSettlesItsRow)
{
    FrmKq& w = open(store);
    // The store carries out the write and the client then hears a timeout: the record exists, but
    // the terminal cannot know it. The single key found further down confirms this.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    const int sent = store.requestCount(cmd::kReplaceRecord);
    // Fails reads of the clock item only once a new replace request has gone out, which hits the
    // read-back after the write. Reads before the write still pass, so the swipe gets that far.
    // `sent` is copied because it is the count before the swipe.
    store.interceptor = [&, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kItem) == kClockItem &&
            store.requestCount(cmd::kReplaceRecord) > sent)
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    Swipe(w, clock, QStringLiteral("0001"));
    // Reads work again from here, so the next swipe can find the record that was left in doubt.
    store.interceptor = nullptr;
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("记录号"))), kNotConfirmed);
    EXPECT_TRUE(w.Kqqd()->CellBackColor(1, 0).isValid());
    EXPECT_TRUE(feedback.calls.contains(QStringLiteral("popup:103|") + kSaveUnconfirmedNoted + QStringLiteral("|3|") +
                                        kSaveUnconfirmedTitle));
    const QStringList stored = storedKeys();
    ASSERT_EQ(stored.size(), 1);

    // The second swipe comes three seconds later, yet the row must take the key of the first,
    // because the event already standing in the store is the one being settled.
    clock.advanceMs(3000);
    Swipe(w, clock, QStringLiteral("0001"));
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("记录号"))), stored.first());
    for (int c = 0; c < w.Kqqd()->Cols(); ++c)
        EXPECT_FALSE(w.Kqqd()->CellBackColor(1, c).isValid()) << c;
    EXPECT_EQ(storedKeys(), stored);
}

TEST_F(FrmKqTest, TheClientClockTakesTheServersTimeOnTheFirstTickAbove3000Only)
{
    // The PC's clock runs two hours ahead of the server's.
    const QDateTime server(QDate(2031, 5, 6), QTime(22, 30, 0));
    // At 22:30, two hours ahead is 00:30 of the next day, so correcting the time without the date
    // would leave the clock a day off.
    store.serverNow = server;
    ServerOffsetClock offset;
    QDateTime pc = server;
    offset.setPcClock([&] { return pc; });
    SetClock(&offset);
    FrmKq& w = open(store);
    // The PC clock moves after the opening, so the difference can be removed only by the timer's
    // own refresh.
    pc = server.addSecs(2 * 3600);
    store.clearRequests();
    // The tick compares the count reached before it. The 3001st tick sees 3000, which is not above
    // the limit; the 3002nd sees 3001, refreshes the clock, and starts the counter again at 1.
    for (int tick = 1; tick <= 3001; ++tick)
        w.Timer1_Timer();
    EXPECT_EQ(w.Timer1Tag(), QStringLiteral("3001"));
    EXPECT_EQ(offset.now(), server.addSecs(2 * 3600));
    EXPECT_TRUE(store.requests().isEmpty());

    w.Timer1_Timer();
    EXPECT_EQ(w.Timer1Tag(), QStringLiteral("1"));
    EXPECT_EQ(offset.now(), server);  // across midnight: date and time both
    EXPECT_EQ(store.requestCount(cmd::kReadTime), 1);
    EXPECT_EQ(store.requestCount(cmd::kReadDate), 1);
    EXPECT_EQ(offset.pcNow(), server.addSecs(2 * 3600));  // the computer's clock is left alone
    // `offset` is a local object. The window has to go and the shared clock has to be set back
    // before it leaves scope, or a later use would reach a destroyed clock.
    window.reset();
    SetClock(&clock);
}

// The server's clock runs on 200 ms with each request, its time reply just
// before midnight and its date reply just after: the swipe is stored at one
// moment, the next day's first second in that day's database, and the
// terminal's sync takes the client's clock to that moment too, never to
// the last second of the day with the next day's date (a day ahead).
TEST_F(FrmKqTest, ASwipeAndTheClockSyncAtTheServersMidnightTakeOneMoment)
{
    const QDateTime beforeMidnight(QDate(2031, 5, 6), QTime(23, 59, 59, 900));
    // From 23:59:59.900 one step of 200 ms leads to 00:00:00.100 of the next day, so two
    // successive replies fall on different dates.
    store.serverStepMs = 200;
    FrmKq& w = open(store);
    // Set after the opening, because the opening's own requests have already moved the server's
    // clock on.
    store.serverNow = beforeMidnight;
    Swipe(w, clock, QStringLiteral("8800000001"));
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("记录号"))), QStringLiteral("310507000000"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("实到时间"))), QStringLiteral("00:00:00"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, Col(QStringLiteral("日期"))), QStringLiteral("2031-05-07"));
    EXPECT_TRUE(store.record(QStringLiteral("Kqxx\\3105\\310507.rvl"), kClockItem, QStringLiteral("310507000000"))
                    .has_value());
    // The event belongs to the new day alone; nothing may be left in the database of the day on
    // which the swipe began.
    EXPECT_TRUE(storedKeys().isEmpty());

    ServerOffsetClock offset;
    const QDateTime pc(QDate(2031, 5, 6), QTime(20, 0, 0));
    offset.setPcClock([&] { return pc; });
    SetClock(&offset);
    // The swipe's requests have carried the server past midnight, so it is put back to let the
    // clock refresh meet the same change of day.
    store.serverNow = beforeMidnight;
    for (int tick = 1; tick <= 3002; ++tick)
        w.Timer1_Timer();
    EXPECT_EQ(offset.now(), QDateTime(QDate(2031, 5, 7), QTime(0, 0, 0)));
    window.reset();
    SetClock(&clock);
}

TEST_F(FrmKqTest, TheTickCounterStartsAgainWithARegistrationAndTheListReloadsAtRandom)
{
    FrmKq& w = open(store);
    for (int i = 0; i < 5; ++i)
        w.Timer1_Timer();
    EXPECT_EQ(w.Timer1Tag(), QStringLiteral("5"));
    Swipe(w, clock, QStringLiteral("42"));
    // A registration leaves the counter empty, not at "0", so the ticks counted below start from
    // nothing.
    EXPECT_EQ(w.Timer1Tag(), QString());

    // With 考勤清单实时刷新 ticked, the list is reloaded once the counter
    // passes 2000 + r × 1000 ticks.
    Parameters().setOption(QStringLiteral("KqQdSx"), true);
    random = 0.25;
    // Written straight to the store, so the grid can learn of this event only by reloading its
    // list.
    ASSERT_EQ(store.WriteRecord(kDayDb, kClockItem, QStringLiteral("310506070000"),
                                QStringLiteral("<编号>0002</编号>\r\n<姓名>李四</姓名>")),
              0);
    clock.advanceMs(61000);
    // With r = 0.25 the limit is 2000 + 250 = 2250. After 2251 ticks the counter has just passed
    // it and the list is unchanged; the next tick sees 2251, reloads, and empties the counter.
    for (int i = 0; i < 2251; ++i)
        w.Timer1_Timer();
    EXPECT_EQ(w.Kqqd()->Rows(), 2);
    w.Timer1_Timer();
    EXPECT_EQ(w.Timer1Tag(), QString());
    ASSERT_EQ(w.Kqqd()->Rows(), 3);
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, Col(QStringLiteral("记录号"))), QStringLiteral("310506070000"));
}

TEST_F(FrmKqTest, WithACameraTheEventCarriesItsPhotoAndClosingDisconnects)
{
    FrmKq& w = open(store, 1);
    ASSERT_TRUE(w.CameraConnected());
    Swipe(w, clock, QStringLiteral("42"));
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    const QString photo = w.Kqqd()->TextMatrix(1, Col(QStringLiteral("照片")));
    EXPECT_EQ(photo, QStringLiteral("310506075800-12345678.JPG"));
    // The photo lies in a month folder named after the first four characters of its file name,
    // here 3105.
    EXPECT_TRUE(store.file(QStringLiteral("Kqzp\\3105\\") + photo).has_value());
    EXPECT_TRUE(w.close());
    EXPECT_EQ(capture->disconnects, 1);
}

TEST_F(FrmKqTest, WithoutACameraEventsAreStoredWithoutPhotoAndClosingDisconnectsNothing)
{
    FrmKq& w = open(store, 0);
    Swipe(w, clock, QStringLiteral("42"));
    const QString key = w.Kqqd()->TextMatrix(1, Col(QStringLiteral("记录号")));
    ASSERT_EQ(key.size(), 12);
    const QString stored = store.record(kDayDb, kClockItem, key).value_or(QString());
    EXPECT_FALSE(stored.isEmpty());
    // The record has no photo tag at all, rather than an empty one.
    EXPECT_FALSE(stored.contains(QStringLiteral("<照片>")));
    EXPECT_TRUE(w.close());
    // Closing releases the camera only if one was connected: one disconnect in the test above,
    // none here.
    EXPECT_EQ(capture->disconnects, 0);
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(FrmKqTest, AClickOnAPhotoShowsItAndLeavesNoFile)
{
    store.putFile(QStringLiteral("Kqzp\\3105\\310506070000-1.JPG"), JpegBytes(QSize(40, 30)));
    store.putItem(kDayDb, kClockItem,
                  {{QStringLiteral("310506070000"),
                    QStringLiteral("<编号>0002</编号>\r\n<姓名>李四</姓名>\r\n<照片>310506070000-1.JPG</照片>")}});
    FrmKq& w = open(store);
    w.show();
    ASSERT_EQ(w.Kqqd()->Rows(), 2);
    ClickCell(*w.Kqqd(), 1, Col(QStringLiteral("照片")));
    EXPECT_FALSE(w.ImgZpShb()->pixmap().isNull());
    // The picture is displayed from the download, and nothing of it may remain in the work folder
    // afterwards.
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(notifier.balloons.isEmpty());
}

TEST_F(FrmKqTest, APhotoClickNeverOverwritesOrDeletesAWorkFolderFile)
{
    // One event per planted name; the server holds a picture under the
    // first of them only.
    QList<QPair<QString, QString>> events;
    // events.size() is read before the append, so the keys end in 0, 1, 2 and so on. They keep
    // their twelve digits for up to ten planted names; an eleventh would make a key of thirteen.
    for (const QString& name : PlantedWorkFileNames())
        events.append({QStringLiteral("31050607000%1").arg(events.size()),
                       QStringLiteral("<编号>0002</编号>\r\n<姓名>李四</姓名>\r\n<照片>%1</照片>").arg(name)});
    store.putItem(kDayDb, kClockItem, events);
    const QString shown = PlantedWorkFileNames().first();
    store.putFile(QStringLiteral("Kqzp\\") + shown.left(4) + QStringLiteral("\\") + shown, JpegBytes(QSize(40, 30)));
    ASSERT_TRUE(PlantWorkFiles());
    FrmKq& w = open(store);
    w.show();
    ASSERT_EQ(w.Kqqd()->Rows(), events.size() + 1);
    for (int row = 1; row < w.Kqqd()->Rows(); ++row) {
        const QString photo = w.Kqqd()->TextMatrix(row, Col(QStringLiteral("照片")));
        // Empties the photo box first, so a picture left from the previous row cannot pass for the
        // result of this click.
        w.ImgZpShb()->clear();
        ClickCell(*w.Kqqd(), row, Col(QStringLiteral("照片")));
        EXPECT_TRUE(ChangedWorkFiles().isEmpty()) << photo.toStdString();
        EXPECT_EQ(w.ImgZpShb()->pixmap().isNull(), photo != shown) << photo.toStdString();
    }
    // One download per click: the server is asked for the names it has no picture for as well.
    EXPECT_EQ(store.requestCount(cmd::kDownload), events.size());
    // The count guards against additional files, next to the check in the loop that the planted
    // ones are unchanged.
    EXPECT_EQ(workFiles().size(), PlantedWorkFileNames().size());
}

TEST_F(FrmKqTest, AFullTableIsToldOnce)
{
    for (int d = 0; d < 3; ++d) {
        QList<QPair<QString, QString>> records;
        for (int i = 0; i < 334; ++i) {  // with the three employees: 1005
            const QString number = QString::number(d * 1000 + i);
            records.append({number, EmployeeSummary(number, QStringLiteral("员工"), QString(),
                                                    QStringLiteral("部门%1").arg(d))});
        }
        store.putItem(StaffDatabases::Summary(), QStringLiteral("部门%1").arg(d), records);
    }
    // The history belongs to a shared instance and may hold entries from earlier tests, so only
    // what is added after this point is counted.
    const qsizetype before = WaitFrm::Instance().History().size();
    FrmKq& w = open(store);
    // The table stops at 1000 entries, which leaves five of the 1005 employees out.
    EXPECT_EQ(w.CodeTable().count(), 1000);
    // A swipe works on the full table without repeating the message, so the history still holds
    // the single entry.
    Swipe(w, clock, QStringLiteral("42"));
    QStringList told = WaitFrm::Instance().History().mid(before);
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(told.value(0).contains(QStringLiteral("1000")));
}
