// The timed-task window offscreen over the in-memory store: the list in key
// order and the delete of the newest task, the add with a tick during its
// key pause, ticks that must not reach the server, a failed reload, the
// alarm and its beep, completion, closing, what is cleared when the
// operator leaves, the archive, the history query and the registration.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/KeptWindows.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/ui/Register.h"
#include "client/office/ui/frmTimer.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeMediaBackend.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWait.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::office;
using hostra::test::Column;
namespace cmd = tavo::protocol::cmd;

namespace {

// The live task database. The archive tests use month files below the same folder, such as
// dsrwzl\31\3112.RVL.
const QString kDb = QStringLiteral("dsrwzl\\dsrwzl.RVL");
// The fixed date for the whole fixture. The clock starts at 10:00:00 on it, so a target of
// 2031-05-20 09:59:59 is due and one of 11:00:00 is not.
const QDate kToday{2031, 5, 20};

// Builds one stored task record as tagged text. By default the task was set on kToday by 张三, the
// operator SetUp logs in, so the delete's rule of own tasks added today lets it through. It writes
// no 处理结果 tag, so a test that finds one knows the window stored it.
QString Task(const QString& kind, const QString& state, const QString& date, const QString& time,
             const QString& content, const QString& setDate = "2031-05-20", const QString& by = "张三")
{
    return "<任务种类>" + kind + "</任务种类><任务状态>" + state + "</任务状态><目标日期>" + date + "</目标日期><目标时间>" +
           time + "</目标时间><任务内容>" + content + "</任务内容><设定日期>" + setDate + "</设定日期><经办单位>前厅部</经办单位>" +
           "<经手人>" + by + "</经手人><经办人>" + by + "</经办人>";
}

// Each test gets its own in-memory store, fixed clock, login and fake sound device. Tests call the
// window's handlers directly or click its buttons, then look at the grid, the stored records and
// the recorded messages. Seed the store before open(), since the tests expect the list to be
// filled as soon as the window exists.
class frmTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops the real pause between the reads that check a write, so tests with an unanswered
        // write run at once. The setting is global, which is why TearDown puts the saved copy
        // back.
        WriteSettleTiming().pauseMs = 0;
        SetParaTexts(&paras);
        SetProtocol(&store);
        SetClock(&clock);
        // The operator is set in two places. The delete's check follows the session, as the first
        // test shows by changing only that name.
        session.userName = "张三";
        session.dept = "前厅部";
        // The operator logged in: who saved a kept write.
        login.setUserName("张三");
        SetCurrentLogin(&login);
        auto device = std::make_unique<FakeMediaBackend>();
        // A raw pointer is kept because the player takes ownership of the device in the next line.
        // It stays usable only until TearDown deletes the player.
        fake = device.get();
        player = new MCIPlayer(std::move(device));
        SetPlayer(player);
    }
    void TearDown() override
    {
        // The window goes first: it was built on references to the store, login, session and
        // clock, and its timer may still be running. The globals are cleared after it, and the
        // player is unregistered before it is deleted.
        window.reset();
        SetPlayer(nullptr);
        delete player;
        SetClock(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
        WriteSettleTiming() = timing;
    }
    // Builds the window without showing it, so a test can tell from isVisible() whether a tick
    // brought it up. The beep and the delay are replaced by hooks into the fixture.
    frmTimer& open()
    {
        window = std::make_unique<frmTimer>(store, login, session, clock);
        window->SetBeep([this] { ++beeps; });
        // A wait costs no real time: the fixed clock jumps ahead by the requested milliseconds, so
        // a key made from the time afterwards differs. onWait then runs in the middle of the
        // handler's work, where a test can fire a tick.
        window->SetDelay([this](int ms) {
            clock.set(clock.now().addMSecs(ms));
            if (onWait)
                onWait();
        });
        return *window;
    }
    // Reads the keys as the grid shows them, not as they are stored. An empty list still has one
    // blank row and reads as {""}, not as an empty list.
    QStringList keys() const { return Column(*window->RwxxQd(), kTaskKey); }
    QString stored(const QString& db, const QString& key, const QString& tag) const
    {
        const std::optional<QString> value = store.record(db, kTaskItem, key);
        return value ? tavo::GetTagValue(*value, tag) : QStringLiteral("<none>");
    }

    // Copied when the fixture is constructed, before SetUp changes the pause, so it holds the
    // values TearDown must restore.
    SettleTiming timing = WriteSettleTiming();
    ParameterTextMap paras;
    FakeRvlStore store;
    FixedClock clock{QDateTime(kToday, QTime(10, 0, 0))};
    MemoryLoginState login;
    LoginSession session;
    tavo::ui::RecordingMessageSink sink;
    FakeMediaBackend* fake = nullptr;
    // Owned by the fixture through new and delete, because SetPlayer is only given a pointer that
    // other code uses while the test runs.
    MCIPlayer* player = nullptr;
    std::unique_ptr<frmTimer> window;
    // Optional: empty unless a test sets it, and the delay hook checks for that before calling it.
    std::function<void()> onWait;
    int beeps = 0;
};

// Makes the window the active one, as a click on it would.
bool Activate(QWidget* window)
{
    // Activation arrives through events, so the request alone is not enough. The loop gives it up
    // to 50 rounds of at most 10 ms each, and the result tells whether it worked. Callers assert
    // it, since focus checks mean nothing without it.
    window->activateWindow();
    for (int i = 0; i < 50 && QApplication::activeWindow() != window; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return QApplication::activeWindow() == window;
}

}  // namespace

// Keys are the creation time as yyMMddHHmmss, so key order is also order of age: 310520093000 was
// made on 2031-05-20 at 09:30:00 and belongs in the last row although the store returns it first.
TEST_F(frmTimerTest, TheListComesInKeyOrderAndTheDeleteTakesTheNewestTaskOfToday)
{
    // The server puts a new record first.
    store.putItem(kDb, kTaskItem,
                  {{"310520093000", Task("单次", "定时", "2031-05-21", "08:00:00", "新任务")},
                   {"310519080000", Task("单次", "定时", "2031-05-21", "08:00:00", "旧任务", "2031-05-19")},
                   {"310520090000", Task("每天", "暂停", "2031-05-21", "08:00:00", "中间")}});
    frmTimer& w = open();
    EXPECT_EQ(w.windowTitle(), "定时任务计划");
    EXPECT_EQ(w.RwxxQd()->Matrix().RowTexts(0), TaskCaptions());
    EXPECT_EQ(keys(), QStringList({"310519080000", "310520090000", "310520093000"}));
    EXPECT_TRUE(w.Timer1()->isActive());
    EXPECT_EQ(w.Timer1()->interval(), 15000);

    // Row 0 holds the captions, so row 1 is the oldest task. It is neither the last row nor set
    // today, and the click leaves it alone without a message.
    w.RwxxQd()->SetRow(1);
    w.cmdDel_Click();
    EXPECT_EQ(keys().size(), 3);
    EXPECT_TRUE(sink.calls.isEmpty());

    w.RwxxQd()->SetRow(3);
    w.cmdDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(keys(), QStringList({"310519080000", "310520090000"}));
    EXPECT_FALSE(store.record(kDb, kTaskItem, "310520093000").has_value());
    EXPECT_TRUE(store.record(kDb, kTaskItem, "310519080000").has_value());
    // The fields keep the content of the deleted task; only the row and the record are gone.
    EXPECT_EQ(w.Rwnr()->currentText(), "新任务");

    // Another operator may not take it back.
    w.RwxxQd()->SetRow(2);
    // Only the session's name changes. Row 2 is now the last one and was set today, so the owner
    // is the one condition that fails, and this refusal is told, unlike the silent one for the old
    // row.
    session.userName = "李四";
    w.cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "操作禁止");
    EXPECT_TRUE(sink.calls[0].text.startsWith("为了防止误操作，系统只允许删除本人添加当天增加的信息"));
    EXPECT_EQ(keys().size(), 2);
}

TEST_F(frmTimerTest, AnAddStoresItsOwnFieldsWhileATickDuringItsPauseChangesNothing)
{
    // This task is already overdue, so a tick that did its normal work during the add would sound
    // the alarm and replace the fields. That gives the checks inside the pause something to catch.
    store.putItem(kDb, kTaskItem, {{"310519080000", Task("单次", "定时", "2031-05-19", "08:00:00", "过期的")}});
    frmTimer& w = open();
    // The add button works in two steps. The first click prepares a new task with a key from the
    // clock, here 10:00:00 as 310520100000, and the default kind and state; the second click
    // stores it.
    w.CmdAdd_Click();
    EXPECT_EQ(w.Rwdh()->text(), "310520100000");
    EXPECT_EQ(w.Rwzl()->currentText(), "单次");
    EXPECT_EQ(w.Rwzt()->currentText(), "定时");
    // Another station holds the proposed key.
    ASSERT_EQ(store.WriteRecord(kDb, kTaskItem, "310520100000", "<任务内容>别处</任务内容>"), 0);
    w.Rwnr()->setEditText("开会");
    w.Mbsj()->setText("14:00:00");
    w.Mbrq()->setDate(kToday.addDays(2));

    int ticks = 0;
    onWait = [&] {
        // The count is taken inside the hook, just before the tick, so requests made by the add
        // itself are not blamed on the tick.
        const int before = int(store.requests().size());
        w.Timer1_Timer();
        ++ticks;
        EXPECT_EQ(int(store.requests().size()), before);
        EXPECT_EQ(w.Rwnr()->currentText(), "开会");
    };
    w.CmdAdd_Click();
    // Proves that the hook really ran, on both waits of this add. Without it the expectations
    // inside the hook could pass by never being reached.
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(fake->fileNames.isEmpty());
    // The proposed key was taken, so the task is stored under a key one second later, and the
    // other station's record must stay as it was.
    const QString key = "310520100001";
    EXPECT_EQ(w.Rwdh()->text(), key);
    EXPECT_EQ(stored(kDb, key, "任务内容"), "开会");
    EXPECT_EQ(stored(kDb, key, "目标日期"), "2031-05-22");
    EXPECT_EQ(stored(kDb, key, "任务状态"), "定时");
    EXPECT_EQ(stored(kDb, "310520100000", "任务内容"), "别处");
    // The list gains just the new task. The record written by the other station is in the store
    // but does not appear, so the add adds its own row without showing what else has arrived.
    EXPECT_EQ(keys(), QStringList({"310519080000", key}));

    // The fields show a listed task: the next click prepares a new one.
    clock.set(QDateTime(kToday, QTime(10, 5, 0)));
    w.CmdAdd_Click();
    EXPECT_EQ(w.Rwdh()->text(), "310520100500");
    EXPECT_EQ(w.Rwnr()->currentText(), "");
    // The fields now hold a prepared task, so this click tries to store it. With no content
    // entered it is refused before anything is saved.
    w.CmdAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "定时任务必须说明!");
    EXPECT_EQ(sink.calls[0].title, "缺少参数");
}

// The server answers with an error here, so the window reports a failed save. A write whose answer
// is lost is treated differently: it is told as unconfirmed and followed up at the next click.
TEST_F(frmTimerTest, AFailedAddListsNothing)
{
    frmTimer& w = open();
    w.CmdAdd_Click();
    w.Rwnr()->setEditText("开会");
    w.Mbsj()->setText("14:00:00");
    store.scriptReply(cmd::kReplaceRecord, tavo::ErrorBlock("写入失败"), -1);
    w.CmdAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "定时任务保存失败?");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    // One blank row, which is how keys() shows an empty list.
    EXPECT_EQ(keys(), QStringList({""}));
}

TEST_F(frmTimerTest, ATickInsideAnotherWaitSendsNothingTheNextTickAfterItReminds)
{
    store.putItem(kDb, kTaskItem, {{"310519080000", Task("单次", "定时", "2031-05-19", "08:00:00", "过期的")}});
    frmTimer& w = open();
    // Opening the window has already sent its own requests. They are dropped so that the later
    // check counts only what the ticks send.
    store.clearRequests();
    // The timer ticks while the client waits for another window's reply.
    int ticks = 0;
    // A separate counter on the same signal proves that the timer fired while nothing was sent.
    // Without it the test could not tell an ignored tick from one that never came.
    QObject::connect(w.Timer1(), &QTimer::timeout, [&ticks] { ++ticks; });
    w.Timer1()->start(1);
    // The two waits in this test are not interchangeable. Under WaitUntil a tick counts as falling
    // inside another wait and does nothing; under ::WaitFor further down it does its full work.
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }, 5000));
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(fake->fileNames.isEmpty());
    EXPECT_FALSE(w.isVisible());
    // Back at the top of the event loop, the next tick reminds.
    EXPECT_TRUE(::WaitFor([&] { return w.isVisible(); }, 5000));
    // Stops the 1 ms timer while the local counter still exists, since the connected lambda writes
    // to it by reference.
    w.Timer1()->stop();
    EXPECT_FALSE(fake->fileNames.isEmpty());
}

// The due task has the state 继续 and a target one second before the clock's 10:00:00, so this also
// shows that a continued task is reminded just like one in state 定时.
TEST_F(frmTimerTest, AFailedReloadKeepsTheListSoTheNextTickRemindsAgain)
{
    store.putItem(kDb, kTaskItem,
                  {{"310520110000", Task("单次", "定时", "2031-05-20", "11:00:00", "以后")},
                   {"310519080000", Task("单次", "继续", "2031-05-20", "09:59:59", "到期")}});
    frmTimer& w = open();
    const QStringList before = keys();
    bool down = true;
    // Returning nullopt lets the store answer normally. Only reads of the task record fail, and
    // only while the flag is set, so the same window sees the server go down and come back.
    store.interceptor = [&down](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (down && request.command == cmd::kReadRecord)
            return tavo::ErrorBlock("无法连接服务器");
        return std::nullopt;
    };
    w.Timer1_Timer();
    // The tick still updates the displayed time and reminds from the rows already in the grid. If
    // a failed reload emptied the list, the due task would go unnoticed until a later reload
    // succeeded.
    EXPECT_EQ(w.Dqsj()->text(), "2031-05-20 10:00:00");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Rwdh()->text(), "310519080000");
    EXPECT_EQ(w.Rwnr()->currentText(), "到期");
    EXPECT_EQ(keys(), before);
    ASSERT_EQ(fake->fileNames.size(), 1);
    EXPECT_TRUE(fake->fileNames[0].endsWith("闹铃.wav"));

    down = false;
    // Hidden again so that the visibility check after the next tick proves that this tick showed
    // the window, not the one before.
    w.hide();
    w.Timer1_Timer();
    EXPECT_EQ(fake->fileNames.size(), 2);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Rwnr()->currentText(), "到期");
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(frmTimerTest, ADueReminderComesUpClearOfTheMenuAndTheWindowInUse)
{
    store.putItem(kDb, kTaskItem, {{"310519080000", Task("单次", "定时", "2031-05-20", "09:00:00", "到期")}});
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The main menu down the left edge, the clerk's window beside it.
    QWidget menu;
    // The widget takes the menu's object name and covers the left 150 pixels over the full height.
    // The desk starts at 160 and is 300 by 250, so the free space lies right of it or below it.
    menu.setObjectName(QStringLiteral("mainfrm"));
    menu.setGeometry(QRect(screen.topLeft(), QSize(150, screen.height())));
    menu.show();
    QWidget desk;
    auto* field = new QLineEdit(&desk);
    desk.setGeometry(QRect(screen.topLeft() + QPoint(160, 0), QSize(300, 250)));
    desk.show();
    ASSERT_TRUE(Activate(&desk));
    field->setFocus();
    frmTimer& w = open();
    w.resize(w.minimumSizeHint());  // made small by the clerk: the screen has room for it

    // Checks everything a reminder must satisfy at once: shown, on top, inside the screen,
    // touching neither window, and with the keyboard left where it was. The ASSERT inside leaves
    // only this lambda, so the test goes on after a failure.
    const auto checkUp = [&] {
        QApplication::processEvents();
        ASSERT_TRUE(w.isVisible());
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(QApplication::activeWindow(), &desk);
        EXPECT_EQ(QApplication::focusWidget(), field);
        const QRect at = w.frameGeometry();
        EXPECT_TRUE(screen.contains(at));
        EXPECT_FALSE(at.intersects(menu.frameGeometry()));
        EXPECT_FALSE(at.intersects(desk.frameGeometry()));
    };
    w.Timer1_Timer();
    checkUp();

    // Closed by the clerk, who then works where it stood: at the next due
    // tick it comes up clear of the window in use again, not where it was.
    w.close();
    ASSERT_FALSE(w.isVisible());
    // Puts the desk exactly where the reminder stood. The overlap is asserted below, because
    // without it the second check would pass even if the window simply came back to its old place.
    desk.move(w.frameGeometry().topLeft());
    QApplication::processEvents();
    ASSERT_TRUE(Activate(&desk));
    field->setFocus();
    ASSERT_TRUE(w.frameGeometry().intersects(desk.frameGeometry()));
    w.Timer1_Timer();
    checkUp();

    // Up already: the next tick leaves it where it is.
    const QPoint up = w.frameGeometry().topLeft();
    // A window that is already visible must not be moved by later ticks, or it would jump under
    // the clerk's hand every 15 seconds.
    w.Timer1_Timer();
    QApplication::processEvents();
    EXPECT_EQ(w.frameGeometry().topLeft(), up);
}

// Covers two protections: a reminder must not take the keyboard from another window, and a tick
// must not overwrite fields the operator has begun to use. The second task is due only tomorrow,
// so the fields can change to the first one only through a reminder.
TEST_F(frmTimerTest, ADueTickShowsTheWindowWithoutTakingTheKeyboardOrTheOperatorsEntry)
{
    store.putItem(kDb, kTaskItem,
                  {{"310519080000", Task("单次", "定时", "2031-05-20", "09:00:00", "到期")},
                   {"310520090000", Task("单次", "定时", "2031-05-21", "09:00:00", "明天")}});
    // The clerk types into another window.
    QWidget desk;
    auto* field = new QLineEdit(&desk);
    desk.show();
    ASSERT_TRUE(Activate(&desk));
    field->setFocus();
    frmTimer& w = open();
    w.Timer1_Timer();
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.testAttribute(Qt::WA_ShowWithoutActivating));
    // Above the window in use, which keeps the keyboard.
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QApplication::activeWindow(), &desk);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(w.Rwdh()->text(), "310519080000");

    // The operator picks another task and chooses its completion: the next
    // tick neither moves the fields back to the due task nor stores anything.
    const struct {
        const char* name;
        bool focusInWindow;
    } cases[] = {{"the choice differs from the row", false}, {"an entry field has the keyboard", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is looked up by key each time, because a tick may reload the list. The 1 skips
        // the caption row.
        const int row = 1 + int(keys().indexOf("310520090000"));
        w.RwxxQd()->SetRow(row);
        w.RwxxQd_Click();
        ASSERT_EQ(w.Rwdh()->text(), "310520090000");
        if (c.focusInWindow) {
            ASSERT_TRUE(Activate(&w));
            w.Cljg()->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), w.Cljg());
        } else {
            w.Cljg()->setEditText("完成");
        }
        w.Timer1_Timer();
        EXPECT_EQ(w.Rwdh()->text(), "310520090000");
        EXPECT_EQ(w.Rwnr()->currentText(), "明天");
        if (!c.focusInWindow)
            EXPECT_EQ(w.Cljg()->currentText(), "完成");
        // Undoes both signs before the next case: the keyboard goes back to the desk and the
        // result is emptied. Otherwise the second case could pass because of what the first left
        // behind.
        ASSERT_TRUE(Activate(&desk));
        w.Cljg()->setEditText(QString());
    }
    // Left as shown, the fields follow the due task again.
    w.RwxxQd()->SetRow(1 + int(keys().indexOf("310520090000")));
    w.RwxxQd_Click();
    w.Timer1_Timer();
    EXPECT_EQ(w.Rwdh()->text(), "310519080000");
    // The ticks in between must not have saved the chosen 完成, so the stored state is unchanged and
    // no result was written.
    EXPECT_EQ(stored(kDb, "310520090000", "任务状态"), "定时");
    EXPECT_EQ(stored(kDb, "310520090000", "处理结果"), "");
}

TEST_F(frmTimerTest, AnAlarmThatCannotBePlayedBeeps)
{
    store.putItem(kDb, kTaskItem, {{"310519080000", Task("单次", "定时", "2031-05-19", "08:00:00", "过期的")}});
    frmTimer& w = open();
    // The alarm already fails when the sound is opened, so the beep comes within the tick itself.
    fake->failingCommands = {"Open"};
    w.Timer1_Timer();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(w.isVisible());

    fake->failingCommands.clear();
    w.Timer1_Timer();
    EXPECT_EQ(beeps, 1);
    // Here the sound starts and fails later. The late error beeps once, and a second error for the
    // same alarm adds nothing, so the count stays at 2.
    fake->fireError();
    EXPECT_EQ(beeps, 2);
    fake->fireError();
    EXPECT_EQ(beeps, 2);

    // A configured sound file that does not exist is the third way to fail, and it also ends in a
    // beep instead of a message box.
    paras.set("AlmFile", "wave\\没有.wav");
    w.Timer1_Timer();
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(frmTimerTest, CompletionReArmsAndMergesIntoTheStoredTask)
{
    // 备忘 is a tag the window does not handle. It is there to show that completing a task changes
    // single tags in the stored record and does not replace the record as a whole.
    store.putItem(kDb, kTaskItem,
                  {{"310506080000",
                    Task("每周", "定时", "2031-05-06", "08:30:00", "周会", "2031-05-01") + "<备忘>留着</备忘>"}});
    frmTimer& w = open();
    w.Rwdh()->setText("310506080000");
    w.Rwzt()->setEditText("继续");
    // Without a result the completion is refused, and this is the only message in the whole test;
    // the last count of 1 depends on that.
    w.CmdModify_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "定时处理结果没有确定,不能完成定时任务!");
    EXPECT_EQ(sink.calls[0].title, "操作错误");

    w.Cljg()->setEditText("已开");
    w.Jbr()->clear();
    w.CmdModify_Click();
    const QString key = "310506080000";
    // A weekly task moves on seven days from its own target, 2031-05-06 to 2031-05-13, not from
    // today. The new date may therefore still lie in the past, as it does here. The time of day
    // stays 08:30:00.
    EXPECT_EQ(stored(kDb, key, "目标日期"), "2031-05-13");
    EXPECT_EQ(stored(kDb, key, "任务状态"), "继续");
    EXPECT_EQ(stored(kDb, key, "目标时间"), "08:30:00");
    EXPECT_EQ(stored(kDb, key, "处理结果"), "已开");
    EXPECT_EQ(stored(kDb, key, "实施日期"), "2031-05-20");
    EXPECT_EQ(stored(kDb, key, "实施时间"), "10:00:00");
    EXPECT_EQ(stored(kDb, key, "经办人"), "张三");
    EXPECT_EQ(stored(kDb, key, "备忘"), "留着");
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskDate), "2031-05-13");

    // An empty state removes the tag from the record and does not store it blank. It also does not
    // count as another completion, so the target stays at 2031-05-13.
    w.Rwzt()->setEditText("");
    w.CmdModify_Click();
    EXPECT_FALSE(store.record(kDb, kTaskItem, key).value_or("").contains("任务状态"));
    EXPECT_EQ(stored(kDb, key, "目标日期"), "2031-05-13");
    EXPECT_EQ(sink.calls.size(), 1);
}

// A completion stored without an answer, its check unanswered too: told
// unconfirmed. The same completion clicked again finds it stored and takes
// it as this one, and says so: the weekly task moves on one week, not two.
// A completion whose answer was lost, found standing by the same button:
// told, and the clerk is asked before the task is advanced once more; 否
// leaves it advanced once.
TEST_F(frmTimerTest, ACompletionThatCouldNotBeConfirmedIsNeverMadeTwiceUnasked)
{
    const QString key = "310506080000";
    store.putItem(kDb, kTaskItem, {{key, Task("每周", "定时", "2031-05-06", "08:30:00", "周会", "2031-05-01")}});
    frmTimer& w = open();
    hostra::test::ClickCell(*w.RwxxQd(), 1, 0);
    ASSERT_EQ(w.Rwdh()->text(), key);
    w.Rwzt()->setEditText("继续");
    w.Cljg()->setEditText("已开");
    // The write reaches the store but its answer is lost, and as many check reads are refused as
    // the window would make. The window therefore cannot learn the outcome, although the date has
    // already moved to 2031-05-13.
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    w.CmdModify()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(stored(kDb, key, "目标日期"), "2031-05-13");

    sink.calls.clear();
    // The answer given to the question whose default is 否. The test then checks that this question
    // was asked in that form, so a stray Enter key does not advance the task again.
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    w.CmdModify()->click();
    const QString question = "上次未确认的定时任务310506080000的处理结果已经保存（操作员：张三）。本次是否再修改一次？";
    EXPECT_EQ(sink.messageTexts(), (QStringList{KeptSaveFoundText("定时任务310506080000（周会 2031-05-13 08:30:00）"),
                                                question, kNotSavedThisTime}));
    EXPECT_EQ(sink.noByDefaultTexts(), QStringList{question});
    EXPECT_EQ(stored(kDb, key, "目标日期"), "2031-05-13");
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskDate), "2031-05-13");
    // Both clicks together sent one write. The second click only read the record, recognised the
    // kept completion and stopped at 否.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
}

// A completion left unconfirmed, then a completion with another result: the
// kept one is found standing and told, and the clerk is asked; 是 completes
// the task as it now stands (a weekly task moves on once for each).
TEST_F(frmTimerTest, AnotherCompletionAfterOneLeftUnconfirmedIsToldAskedAndMadeItself)
{
    const QString key = "310506080000";
    store.putItem(kDb, kTaskItem, {{key, Task("每周", "定时", "2031-05-06", "08:30:00", "周会", "2031-05-01")}});
    frmTimer& w = open();
    hostra::test::ClickCell(*w.RwxxQd(), 1, 0);
    ASSERT_EQ(w.Rwdh()->text(), key);
    w.Rwzt()->setEditText("继续");
    w.Cljg()->setEditText("已开");
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    w.CmdModify()->click();
    ASSERT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));

    sink.calls.clear();
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    w.Cljg()->setEditText("改期");
    w.CmdModify()->click();
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText("定时任务310506080000（周会 2031-05-13 08:30:00）"),
                           "上次未确认的定时任务310506080000的处理结果已经保存（操作员：张三）。本次是否再修改一次？"}));
    // Two completions, two weeks: 2031-05-06 became 2031-05-13 with the lost answer, and the
    // confirmed second one moves it to 2031-05-20. It has to start from the stored record, not
    // from the date the list first showed.
    EXPECT_EQ(stored(kDb, key, "目标日期"), "2031-05-20");
    EXPECT_EQ(stored(kDb, key, "处理结果"), "改期");
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskDate), "2031-05-20");
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 2);
}

// An add whose claim got no answer and could not be read back: told
// unconfirmed and not listed; the same button finds it stored, says so and
// asks whether to add it once more: 否 stores nothing again, one task.
TEST_F(frmTimerTest, AnAddThatCouldNotBeConfirmedIsStoredOnceUnlessTheClerkSaysOtherwise)
{
    store.putItem(kDb, kTaskItem, {});
    frmTimer& w = open();
    w.CmdAdd_Click();
    w.Rwnr()->setEditText("开会");
    w.Mbsj()->setText("14:00:00");
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    w.CmdAdd_Click();
    // Unlike a refused add, the task may be in the store, so the window says unconfirmed and not
    // failed. It lists nothing until it knows.
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(keys(), QStringList({""}));

    sink.calls.clear();
    // The clock moves on a minute to show that the second click goes back to the kept key
    // 310520100000 and does not make a new one, which would be 310520100100 and would store the
    // task twice.
    clock.set(QDateTime(kToday, QTime(10, 1, 0)));
    w.CmdAdd_Click();
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText("定时任务310520100000（开会 2031-05-20 14:00:00）"),
                           "上次未确认的定时任务310520100000已经保存（操作员：张三）。本次是否另记一笔？",
                           kNotSavedThisTime}));
    // Once found, the task is listed even though the clerk answered 否. The answer only refuses a
    // second copy; the first one stands.
    EXPECT_EQ(keys(), QStringList({"310520100000"}));
    EXPECT_EQ(store.databaseText(kDb).count("<任务内容>开会</任务内容>"), 1);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
}

TEST_F(frmTimerTest, ClosingHidesTicksBringItBackAndAHiddenWindowUnloads)
{
    store.putItem(kDb, kTaskItem, {{"310521080000", Task("单次", "定时", "2031-05-21", "08:00:00", "明天")}});
    // Built here and not through open(), because with WA_DeleteOnClose the window deletes itself
    // and the fixture's unique_ptr would delete it again. The QPointer turns null when that
    // happens.
    QPointer<frmTimer> w = new frmTimer(store, login, session, clock);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->SetBeep([this] { ++beeps; });
    w->show();
    // Closing a visible window is refused and only hides it, so the timer keeps running and can
    // still remind. The false result is what keeps WA_DeleteOnClose from deleting it.
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Timer1()->isActive());
    w->Timer1_Timer();
    EXPECT_FALSE(w->isVisible());
    // Exactly the target moment, 2031-05-21 08:00:00. A task is due as soon as the clock reaches
    // its target, not only after it.
    clock.set(QDateTime(kToday.addDays(1), QTime(8, 0, 0)));
    w->Timer1_Timer();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(fake->fileNames.size(), 1);

    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    // The same call on a window that is already hidden is accepted and unloads it. Ending the
    // window therefore takes two closes: one to hide it and one to let it go.
    EXPECT_TRUE(w->close());
    if (w)
        EXPECT_FALSE(w->Timer1()->isActive());
    // Deletion on close is only posted as an event, and no event loop runs here to deliver it, so
    // it is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

// The operator leaves the desk with a task half typed: the window stays
// loaded for its timer, the fields hold nothing of his (his name and
// department included), the list stays, and a task falling due shows in the
// fields again, nothing being entered now.
TEST_F(frmTimerTest, WhenTheOperatorLeavesATaskHalfTypedIsClearedAndTheTimerGoesOn)
{
    store.putItem(kDb, kTaskItem,
                  {{"310519080000", Task("单次", "定时", "2031-05-20", "09:00:00", "到期")},
                   {"310520090000", Task("单次", "定时", "2031-05-21", "09:00:00", "明天")}});
    frmTimer& w = open();
    const QStringList listed = keys();
    w.Rwnr()->setEditText("换布草");
    w.Mbsj()->setText("16:30:00");
    w.Xgdw()->setEditText("客房部");
    w.Mbrq()->setDate(kToday.addDays(3));
    // A due task is waiting, so this tick would fill the fields if nothing had been typed. It sets
    // up the contrast with the last tick of the test, which does fill them.
    w.Timer1_Timer();
    // Still his: the due task does not replace what he enters.
    ASSERT_EQ(w.Rwnr()->currentText(), "换布草");
    ASSERT_EQ(w.Jsr()->text(), "张三");
    w.hide();

    // The call is not given this window; it reaches it as one of the kept windows, and it does so
    // although the window is hidden.
    EndOperatorWorkInKeptWindows();
    EXPECT_EQ(w.Rwdh()->text(), "");
    EXPECT_EQ(w.Rwnr()->currentText(), "");
    EXPECT_EQ(w.Mbsj()->text(), "");
    EXPECT_EQ(w.Xgdw()->currentText(), "");
    // The date field goes back to today, as it has no blank state like the text fields beside it.
    EXPECT_EQ(w.Mbrq()->date(), kToday);
    EXPECT_EQ(w.Jsr()->text(), "");
    EXPECT_EQ(w.Jbdw()->text(), "");
    EXPECT_EQ(keys(), listed);
    EXPECT_TRUE(w.Timer1()->isActive());
    EXPECT_TRUE(sink.calls.isEmpty());

    w.Timer1_Timer();
    EXPECT_EQ(w.Rwdh()->text(), "310519080000");
    EXPECT_EQ(w.Rwnr()->currentText(), "到期");
    EXPECT_EQ(stored(kDb, "310520090000", "任务内容"), "明天");
}

TEST_F(frmTimerTest, TheArchiveMovesEndedTasksIntoTheirMonth)
{
    const QString ended = Task("单次", "结束", "2031-12-16", "08:00:00", "年终");
    store.putItem(kDb, kTaskItem,
                  {{"311215093000", ended}, {"311215100000", Task("单次", "暂停", "2031-12-16", "08:00:00", "停")}});
    frmTimer& w = open();
    w.CmdRange_Click();
    EXPECT_EQ(keys(), QStringList({"311215100000"}));
    // The archive file is named after the task's own year and month, 31 and 3112 for key
    // 311215093000. The clock stands in May 2031, so the month does not come from the day of
    // archiving.
    EXPECT_EQ(tavo::PrepareRecordValue(store.record("dsrwzl\\31\\3112.RVL", kTaskItem, "311215093000").value_or("")),
              ended);
    EXPECT_FALSE(store.record(kDb, kTaskItem, "311215093000").has_value());
    // A paused task has not ended and stays in the live database, though its key belongs to the
    // same month.
    EXPECT_TRUE(store.record(kDb, kTaskItem, "311215100000").has_value());
    EXPECT_TRUE(sink.calls.isEmpty());
}

// The steps of a reminder that was archived while still active: a one-off
// task completed with 继续 whose store fails, then the archive.
TEST_F(frmTimerTest, AFailedCompletionShowsTheStoredStateAndTheArchiveKeepsTheActiveTask)
{
    const QString key = "310520083000";
    store.putItem(kDb, kTaskItem, {{key, Task("单次", "定时", "2031-05-21", "08:00:00", "送花")}});
    frmTimer& w = open();
    hostra::test::ClickCell(*w.RwxxQd(), 1, 0);
    ASSERT_EQ(w.Rwdh()->text(), key);
    w.Rwzt()->setEditText("继续");
    w.Cljg()->setEditText("已送");
    // The refusal is scripted for two replies, which the first click uses up. That is why the
    // retry further down gets through without any change to the store.
    store.scriptReply(cmd::kReplaceRecord, tavo::ErrorBlock("写入失败"), 2);
    w.CmdModify()->click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "定时任务数据库存取错误!");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    // After the failure the row shows what is stored, 定时 and no result, not what the operator
    // chose. A row showing the failed 完成 would make the task look ready for the archive.
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskState), "定时");
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskResult), "");
    EXPECT_EQ(stored(kDb, key, "任务状态"), "定时");

    w.CmdRange()->click();
    EXPECT_EQ(stored(kDb, key, "任务状态"), "定时");
    EXPECT_FALSE(store.record("dsrwzl\\31\\3105.RVL", kTaskItem, key).has_value());
    EXPECT_EQ(keys(), QStringList({key}));

    // The operator's retry completes it, and the archive then takes it.
    w.CmdModify()->click();
    // The fields kept 继续 and the result after the failure, so one more click is enough. For a
    // one-off task there is no next date, so completing it with 继续 stores 完成.
    EXPECT_EQ(stored(kDb, key, "任务状态"), "完成");
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskState), "完成");
    w.CmdRange()->click();
    EXPECT_TRUE(store.record("dsrwzl\\31\\3105.RVL", kTaskItem, key).has_value());
    EXPECT_FALSE(store.record(kDb, kTaskItem, key).has_value());
    EXPECT_EQ(sink.calls.size(), 1);
}

// The archive goes by the state stored, not by the list: a task another
// station set going again stays, and its row shows it so.
TEST_F(frmTimerTest, TheArchiveMovesOnlyTasksWhoseStoredStateEndsThem)
{
    const QString listedDone = "310520083000";
    const QString cancelled = "310520090000";
    store.putItem(kDb, kTaskItem,
                  {{listedDone, Task("单次", "完成", "2031-05-21", "08:00:00", "送花")},
                   {cancelled, Task("单次", "取消", "2031-05-21", "09:00:00", "订车")}});
    frmTimer& w = open();
    // Another station changes the record after the list was loaded. The grid still says 完成 while
    // the store says 定时 with a new date, which is the disagreement this test needs.
    ASSERT_EQ(store.WriteRecord(kDb, kTaskItem, listedDone, Task("单次", "定时", "2031-05-22", "08:00:00", "送花")), 0);
    w.CmdRange()->click();
    EXPECT_EQ(keys(), QStringList({listedDone}));
    // The archive also brings the row up to date with the stored record, so the clerk sees why the
    // task was left behind.
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskState), "定时");
    EXPECT_EQ(w.RwxxQd()->TextMatrix(1, kTaskDate), "2031-05-22");
    EXPECT_EQ(stored(kDb, listedDone, "任务状态"), "定时");
    EXPECT_FALSE(store.record(kDb, kTaskItem, cancelled).has_value());
    EXPECT_TRUE(store.record("dsrwzl\\31\\3105.RVL", kTaskItem, cancelled).has_value());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(frmTimerTest, TheHistoryQuerySearchesEachMonthOnceAndACancelSearchesNothing)
{
    store.putItem("dsrwzl\\31\\3112.RVL", kTaskItem, {{"311215093000", Task("单次", "结束", "2031-12-16", "", "年终")}});
    store.putItem("dsrwzl\\32\\3201.RVL", kTaskItem, {{"320105093000", Task("单次", "取消", "2032-01-06", "", "年初")}});
    frmTimer& w = open();
    // Runs one history query from start to end. An invalid start date means the clerk cancels, and
    // then neither hits nor searches are expected.
    const auto run = [&](const QDate& start, const QDate& end, QStringList& hits, QString& caption) {
        // Queued before HistCmd_Click, because that call blocks in the query window. The timer
        // fires inside its loop and fills in and submits the query from there.
        QTimer::singleShot(0, [&] {
            CmnQuery& query = CmnQuery::Instance();
            caption = query.windowTitle();
            if (!start.isValid()) {
                query.close();
                return;
            }
            query.StDay()->setDate(start);
            query.EndDay()->setDate(end);
            query.BxTj()->setEditText("年终");
            query.Search_cmd_Click();
        });
        // The result grid is modal as well and opens at a moment the test does not control, so a 5
        // ms poll waits for it, reads the first column and closes it. Until it is closed,
        // HistCmd_Click does not return.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            hits = Column(*shown->Grd(), 0);
            shown->close();
        });
        poll.start(5);
        w.HistCmd_Click();
    };
    // Lists the database of each search request in the order sent, which shows both which months
    // were searched and that none was searched twice.
    const auto searched = [&] {
        QStringList names;
        for (const FakeRvlStore::Request& request : store.requests())
            if (request.command == cmd::kFindRecords || request.command == cmd::kFieldQuery)
                names << request.arg(tavo::protocol::arg::kDatabase);
        return names;
    };
    QStringList hits;
    QString caption;
    store.clearRequests();
    run(QDate(2031, 12, 20), QDate(2032, 1, 10), hits, caption);
    EXPECT_EQ(caption, "请输入定时任务信息历史资料查询组合条件");
    // The range is only three weeks long but touches December and January, so two files in two
    // year folders are searched. The requests spell the extension in lower case, and the store
    // still finds the records saved under .RVL.
    EXPECT_EQ(searched(), QStringList({"dsrwzl\\31\\3112.rvl", "dsrwzl\\32\\3201.rvl"}));
    // The key dates from 2031-12-15, before the start day of 2031-12-20, and is still found: here
    // the range picks the month files, not single days. The January task is searched too but does
    // not contain 年终.
    EXPECT_EQ(hits, QStringList({"311215093000"}));
    EXPECT_TRUE(sink.calls.isEmpty());

    store.clearRequests();
    run(QDate(), QDate(), hits, caption);
    EXPECT_TRUE(searched().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(frmTimerTest, TheTargetChecks)
{
    frmTimer& w = open();
    w.Mbrq()->setDate(kToday.addDays(-1));
    // Called directly in place of a real focus change. A date before today is told and replaced by
    // tomorrow, while today itself is accepted without a message.
    w.Mbrq_LostFocus();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "目标日期不应该小于当前日期！");
    EXPECT_EQ(sink.calls[0].title, "请核对");
    EXPECT_EQ(w.Mbrq()->date(), kToday.addDays(1));
    w.Mbrq()->setDate(kToday);
    w.Mbrq_LostFocus();
    EXPECT_EQ(sink.calls.size(), 1);
    // A short entry is completed, not refused: 9:5 becomes 09:05:00, with each part padded to two
    // digits and the seconds added.
    w.Mbsj()->setText("9:5");
    w.Mbsj_LostFocus();
    EXPECT_EQ(w.Mbsj()->text(), "09:05:00");
}

TEST(RegisterOffice, RegistersTheReminderAndTheWorkPlanWindows)
{
    WindowRegistry windows;
    RegisterOffice(windows);
    // Compares the complete list, so a window added to RegisterOffice must be added here too.
    EXPECT_EQ(windows.windowNames(), QStringList({"GzjhFrm", "frmTimer"}));
}
