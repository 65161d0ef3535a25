/*
 * Drives the notice window through its public calls and checks what the user would see. A DispMsg
 * notice goes into the history and onto the window, straight away when it is hidden and through
 * the ring when it is visible, and a timer then hides it. PopupMsg and PromptMsg write the same
 * history but hand the display to a notifier, which is a recording one in the fixture and a real
 * one in the last tests. The window is a single shared instance, so the fixture deletes it before
 * and after its tests.
 */
#include "client/common/ui/PopupNotifier.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/WaitFrm.h"
#include "client/widgets/ImageButton.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::RecordingMessageSink;

namespace {

// Polls the condition while keeping the event queue moving, and returns false once the time is up.
// The condition is read before the deadline, so one that already holds succeeds even with 0 ms. A
// condition that is constantly false turns the call into a plain wait with timers running.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // No event loop runs in these tests, so without this call a QTimer would never fire and
        // the awaited change could not come.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The fixture's clock, sink and notifier are members, so each test gets new ones with empty
// records.
class WaitFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Exports then resolve below the temporary folder, which the saving test relies on when it
        // compares the suggested file name.
        AppPaths::setRootForTests(dir.path());
        SetClock(&clock);
        delete &WaitFrm::Instance();  // notices of other windows' tests stay out of the history
    }
    void TearDown() override
    {
        delete &WaitFrm::Instance();  // the next test starts with a fresh window
        // The clock is a member of the fixture and dies soon after TearDown, so the global pointer
        // to it has to be dropped here.
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // Looked up again on every call, because SetUp and TearDown delete the window and a kept
    // reference would dangle.
    static WaitFrm& Frm() { return WaitFrm::Instance(); }
    // Finds a child at any depth by its type and object name, so renaming a control in the window
    // breaks these tests. The check is an EXPECT because gtest's ASSERT macros need a function
    // that returns void.
    template <class T>
    static T* Child(const char* name)
    {
        T* child = Frm().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QString Prompt() { return Child<QLabel>("Prmpt")->text(); }
    static QString Message() { return Child<QPlainTextEdit>("Msg")->toPlainText(); }
    static QTimer* Timer() { return Child<QTimer>("Timer1"); }

    QTemporaryDir dir;
    // The date shows up in the suggested export name: 2026-12-13 becomes the prefix 261213.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 30))};
    RecordingMessageSink sink;
    RecordingPopupNotifier notifier;
};

// ---- Display times and the ring ----

TEST(NoticeDisplayMs, FollowsTheTable)
{
    struct Case {
        int seconds;
        bool queued;
        int ms;
    };
    // Positive seconds are multiplied by 1000 whether queued or not, and zero means 5000 ms either
    // way. Only negative times depend on the flag: -1 unqueued falls back to 5000, while -7 queued
    // gives 10.
    const Case cases[] = {{1, false, 1000}, {3, true, 3000},   {32, false, 32000}, {48, false, 48000},
                          {64, true, 64000}, {0, false, 5000}, {0, true, 5000},    {-1, false, 5000},
                          {-7, true, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(NoticeDisplayMs(c.seconds, c.queued), c.ms) << c.seconds << " queued " << c.queued;
}

TEST(NoticeRing, TakesInOrderAndWrapsFrom100To1)
{
    NoticeRing ring;
    EXPECT_TRUE(ring.IsEmpty());
    // Taking from an empty ring gives an empty optional, not a blank notice.
    EXPECT_FALSE(ring.Take().has_value());
    // Each notice is taken as soon as it is put, so both indexes walk from 1 to 100 without the
    // ring filling up.
    for (int i = 1; i <= 99; ++i) {
        ring.Put({QString::number(i), QStringLiteral("p"), i});
        ASSERT_EQ(ring.Take()->message, QString::number(i));
    }
    EXPECT_EQ(ring.WriteIndex(), 100);
    // "a" lands in slot 100 and the write index wraps to 1; "b" then takes slot 1 and leaves the
    // index at 2.
    ring.Put({QStringLiteral("a"), QStringLiteral("pa"), 1});
    ring.Put({QStringLiteral("b"), QStringLiteral("pb"), 2});
    EXPECT_EQ(ring.WriteIndex(), 2);
    EXPECT_EQ(ring.Take()->message, QStringLiteral("a"));
    // Reading slot 100 wraps the read index in the same way, so "b" is found next in slot 1.
    EXPECT_EQ(ring.ReadIndex(), 1);
    const auto b = ring.Take();
    EXPECT_EQ(b->prompt, QStringLiteral("pb"));
    EXPECT_EQ(b->displayMs, 2);
    EXPECT_TRUE(ring.IsEmpty());

    // Both indexes stand at 2 before this Put. Clear must bring them back to 1, not merely make
    // them equal.
    ring.Put({QStringLiteral("c"), QString(), 1});
    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.WriteIndex(), 1);
    EXPECT_EQ(ring.ReadIndex(), 1);
}

TEST(NoticeHistory, KeepsAtMost1001Lines)
{
    NoticeHistory history;
    for (int i = 1; i <= 1001; ++i)
        EXPECT_FALSE(history.Add(QString::number(i)));
    EXPECT_TRUE(history.Add(QStringLiteral("1002")));
    EXPECT_EQ(history.Lines().size(), 1001);
    EXPECT_EQ(history.Lines().first(), QStringLiteral("2"));
    EXPECT_EQ(history.Lines().last(), QStringLiteral("1002"));
}

TEST(InputParts, KeepsTheFirstAndLastPart)
{
    // A list without a comma is both its own first and last part, an empty list gives two empty
    // parts, and a leading comma gives an empty first part.
    const struct {
        const char* list;
        const char* first;
        const char* last;
    } cases[] = {{"a,b,c", "a", "c"}, {"a", "a", "a"}, {"", "", ""}, {",x", "", "x"}};
    for (const auto& c : cases) {
        const auto [first, last] = InputParts(QString::fromLatin1(c.list));
        EXPECT_EQ(first, QString::fromLatin1(c.first)) << c.list;
        EXPECT_EQ(last, QString::fromLatin1(c.last)) << c.list;
    }
}

TEST(AlertText, FramesTheTitle)
{
    EXPECT_EQ(AlertText(QStringLiteral("错误"), QStringLiteral("文件无法生成!")),
              QStringLiteral("-- 错误 --\r\n\r\n文件无法生成!"));
}

// ---- DispMsg and the countdown ----

TEST_F(WaitFrmTest, DispMsgOnTheHiddenWindowShowsTheNoticeOnTop)
{
    // Fetching the instance creates the window but does not show it; that is left to the first
    // notice.
    EXPECT_FALSE(Frm().isVisible());
    EXPECT_EQ(Frm().windowTitle(), QStringLiteral("系统提示"));

    PromptWindowApi::DispMsg(QStringLiteral("已保存"), 3, QStringLiteral("文件保存"));

    EXPECT_TRUE(Frm().isVisible());
    EXPECT_TRUE(Frm().windowFlags() & Qt::WindowStaysOnTopHint);
    // The window adds the colon to the prompt itself, and the history line joins prompt and
    // message with the same colon.
    EXPECT_EQ(Prompt(), QStringLiteral("文件保存:"));
    EXPECT_EQ(Message(), QStringLiteral("已保存"));
    EXPECT_TRUE(Timer()->isActive());
    EXPECT_EQ(Timer()->interval(), 3000);
    EXPECT_EQ(Frm().History(), QStringList{QStringLiteral("文件保存:已保存")});
    EXPECT_TRUE(Frm().Ring().IsEmpty());

    // Calling the step directly saves a wait of three seconds. With an empty ring it hides the
    // window and stops the timer.
    Frm().CountdownStep();  // the tick, nothing waiting
    EXPECT_FALSE(Frm().isVisible());
    EXPECT_FALSE(Timer()->isActive());
}

TEST_F(WaitFrmTest, NoticesFromDataAreShownAsPlainText)
{
    // A prompt or a notice can carry a server's text: never rich text or a
    // link, in the message window and in both tips of the notifier.
    const QString link = QStringLiteral("<a href=\"http://evil.test/\">点此处</a>");
    PromptWindowApi::DispMsg(link, 3, link);
    EXPECT_EQ(Prompt(), link + QLatin1Char(':'));
    EXPECT_EQ(Child<QLabel>("Prmpt")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Message(), link);

    QWidget owner;
    owner.show();
    // The real notifier is used here in place of the recording one, because the text format can
    // only be read from its actual labels.
    LocalPopupNotifier local;
    local.DisplayAlert(&owner, link, 5000, 0);
    local.PopUpBalloon(link, link, 64, true, 5, 10, QStringLiteral("宋体"), true, 0, 0, false, QString(), false,
                       QString(), false, QString(), &owner, false, 0, QStringLiteral("Balloon"));
    ASSERT_TRUE(local.Alert());
    ASSERT_TRUE(local.Balloon());
    QList<QLabel*> labels = local.Alert()->findChildren<QLabel*>() + local.Balloon()->findChildren<QLabel*>();
    int texts = 0;
    for (QLabel* label : labels) {
        if (label->text().isEmpty())
            continue;  // an icon
        ++texts;
        EXPECT_EQ(label->text(), link);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // One text comes from the alert and two from the balloon, its title and its message. The count
    // keeps the loop from passing when no label was found.
    EXPECT_EQ(texts, 3);
    // Closed by hand, so neither tip has to run out its five seconds.
    local.Alert()->close();
    local.Balloon()->close();
}

TEST_F(WaitFrmTest, ANewNoticeReplacesTheOneOnScreenAtOnce)
{
    PromptWindowApi::DispMsg(QStringLiteral("第一条"), 0, QStringLiteral("注意"));
    EXPECT_EQ(Timer()->interval(), 5000);
    // Moves the window to a place of the test's own, so that a second notice which repositions it
    // would be noticed.
    Frm().move(120, 80);
    const QRect before = Frm().geometry();

    // The window is visible now, so this notice passes through the ring and is taken out again at
    // once. That is why the ring is empty below although its write index has moved from 1 to 2.
    PromptWindowApi::DispMsg(QStringLiteral("第二条"), 2, QStringLiteral("成功"));

    EXPECT_EQ(Prompt(), QStringLiteral("成功:"));
    EXPECT_EQ(Message(), QStringLiteral("第二条"));
    EXPECT_TRUE(Timer()->isActive());
    EXPECT_EQ(Timer()->interval(), 2000);
    EXPECT_TRUE(Frm().Ring().IsEmpty());
    EXPECT_EQ(Frm().Ring().WriteIndex(), 2);
    EXPECT_EQ(Frm().geometry(), before);  // neither moved nor resized
    EXPECT_EQ(Frm().History(), (QStringList{QStringLiteral("注意:第一条"), QStringLiteral("成功:第二条")}));

    // Command1 stops the countdown; the notice stays until the window is left.
    Child<ImageButton>("Command1")->click();
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_TRUE(Frm().isVisible());
    // With the countdown stopped no tick will hide the window any more, so losing activation has
    // to do it. The event is sent directly to avoid depending on how the platform hands out focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&Frm(), &deactivate);
    EXPECT_FALSE(Frm().isVisible());
}

TEST_F(WaitFrmTest, LongAndNegativeTimesOnAndOffScreen)
{
    PromptWindowApi::DispMsg(QStringLiteral("考勤统计完毕"), 48, QStringLiteral("注意"));
    EXPECT_EQ(Timer()->interval(), 48000);
    PromptWindowApi::DispMsg(QStringLiteral("员工"), 64, QStringLiteral("注意"));
    EXPECT_EQ(Timer()->interval(), 64000);
    // The window is still visible, so -2 counts as queued and gives the 10 ms of the display
    // table.
    PromptWindowApi::DispMsg(QStringLiteral("负"), -2, QStringLiteral("注意"));
    EXPECT_EQ(Timer()->interval(), 10);  // through the ring

    // Hides the window, so the same -2 now takes the direct path and gets the default 5000 ms.
    Frm().CountdownStep();
    PromptWindowApi::DispMsg(QStringLiteral("负"), -2, QStringLiteral("注意"));
    EXPECT_EQ(Timer()->interval(), 5000);  // shown at once
}

TEST_F(WaitFrmTest, EmptyNoticeOnTheHiddenWindowKeepsTheTextsAndAddsNoLine)
{
    // Leaves a prompt and a message behind in the hidden window, for the empty notice to find.
    PromptWindowApi::DispMsg(QStringLiteral("旧消息"), 1, QStringLiteral("旧"));
    Frm().CountdownStep();
    ASSERT_FALSE(Frm().isVisible());

    // An empty notice still opens the window and starts the default five seconds, but it
    // overwrites neither text and adds nothing to the history.
    PromptWindowApi::DispMsg(QString(), 0, QString());
    EXPECT_TRUE(Frm().isVisible());
    EXPECT_EQ(Prompt(), QStringLiteral("旧:"));
    EXPECT_EQ(Message(), QStringLiteral("旧消息"));
    EXPECT_EQ(Frm().History().size(), 1);
    EXPECT_EQ(Timer()->interval(), 5000);
}

TEST_F(WaitFrmTest, TheTimerHidesTheWindowWhenTheTimeIsUp)
{
    PromptWindowApi::DispMsg(QStringLiteral("一秒"), 1, QStringLiteral("注意"));
    ASSERT_TRUE(Frm().isVisible());
    // The one test here that lets the real timer fire. The limit of five seconds is far above the
    // one second asked for, so a slow machine does not fail it.
    EXPECT_TRUE(WaitUntil([] { return !WaitFrm::Instance().isVisible(); }, 5000));
    EXPECT_FALSE(Timer()->isActive());
}

TEST_F(WaitFrmTest, Command2DropsTheWaitingNoticesButKeepsTheOneOnScreen)
{
    PromptWindowApi::DispMsg(QStringLiteral("一"), 3, QStringLiteral("甲"));
    // Goes through the ring because the first notice is on screen, which moves the write index to
    // 2.
    PromptWindowApi::DispMsg(QStringLiteral("二"), 3, QStringLiteral("乙"));
    ASSERT_EQ(Frm().Ring().WriteIndex(), 2);
    Child<ImageButton>("Command2")->click();
    // The ring already held nothing, since the second notice was taken at once. The indexes going
    // back to 1 are what shows that the button cleared it.
    EXPECT_EQ(Frm().Ring().WriteIndex(), 1);
    EXPECT_EQ(Frm().Ring().ReadIndex(), 1);
    EXPECT_TRUE(Timer()->isActive());
    EXPECT_EQ(Message(), QStringLiteral("二"));
}

TEST_F(WaitFrmTest, ClosingOnlyHidesTheOneWindow)
{
    WaitFrm* first = &Frm();
    PromptWindowApi::DispMsg(QStringLiteral("消息"), 3, QStringLiteral("注意"));
    // QWidget::close() returns false when the close event is ignored. The window hides itself
    // instead, so the instance and its history live on for the next notice.
    EXPECT_FALSE(Frm().close());
    EXPECT_FALSE(Frm().isVisible());
    EXPECT_EQ(&WaitFrm::Instance(), first);
    EXPECT_EQ(Frm().History().size(), 1);
}

TEST_F(WaitFrmTest, ButtonsCarryTheirTooltips)
{
    EXPECT_EQ(Child<ImageButton>("Command1")->toolTip(), QStringLiteral("停止打印"));
    EXPECT_EQ(Child<ImageButton>("Command2")->toolTip(), QStringLiteral("停止队列显示"));
    EXPECT_EQ(Child<ImageButton>("Command3")->toolTip(),
              QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"));
}

// ---- History ----

TEST_F(WaitFrmTest, HistoryListDropsItsOldestLineBeyond1001)
{
    // PopupMsg fills the history without opening the window, so 1002 lines can be added with no
    // countdown running.
    for (int i = 1; i <= 1002; ++i)
        PromptWindowApi::PopupMsg(nullptr, QStringLiteral("103"), QString::number(i), QStringLiteral("3"),
                                  QStringLiteral("t"));
    auto* loglist = Child<QComboBox>("Loglist");
    EXPECT_EQ(Frm().History().size(), 1001);
    ASSERT_EQ(loglist->count(), 1001);
    // The list must drop its oldest entry together with the history: "t:1" is gone and "t:1002"
    // sits at index 1000.
    EXPECT_EQ(loglist->itemText(0), QStringLiteral("t:2"));
    EXPECT_EQ(loglist->itemText(1000), QStringLiteral("t:1002"));

    // Qt emits activated only for a choice made by the user, not when code sets the index, so the
    // test emits it itself.
    emit loglist->activated(0);
    EXPECT_EQ(Message(), QStringLiteral("t:2"));
}

TEST_F(WaitFrmTest, Command3SavesTheHistoryOldestFirstInGbk)
{
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    PromptWindowApi::DispMsg(QStringLiteral("已保存"), 3, QStringLiteral("文件保存"));
    PromptWindowApi::DispMsg(QStringLiteral("第二"), 3, QStringLiteral("注意"));
    // Popup messages share the history with DispMsg notices and so must turn up in the saved file
    // too.
    PromptWindowApi::PopupMsg(nullptr, QStringLiteral("103"), QStringLiteral("文件无法生成!"), QStringLiteral("3"),
                              QStringLiteral("错误"));
    // Scripts the path that the save dialog will return; with no path queued, the dialog counts as
    // cancelled.
    sink.files << path;

    Child<ImageButton>("Command3")->click();

    const auto saves = sink.of(RecordingMessageSink::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].text, QStringLiteral("(文本文档) (*.txt);;(所有文件) (*.*)"));
    // The suggested name is built from the export folder and the clock's date, while the file
    // itself goes to the path the dialog returned.
    EXPECT_EQ(saves[0].extra, AppPaths::exportDir() + QStringLiteral("/261213清单.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares raw bytes, so both the encoding and the CRLF after every line, the last included,
    // have to match.
    EXPECT_EQ(file.readAll(),
              tavo::EncodeWireText(QStringLiteral("文件保存:已保存\r\n注意:第二\r\n错误:文件无法生成!\r\n")));
    EXPECT_TRUE(sink.messageTexts().isEmpty());
}

TEST_F(WaitFrmTest, SavingAnEmptyHistoryOpensNoDialog)
{
    // A path is queued although it should stay unused: if the dialog did open, the call would be
    // recorded and the check below would fail.
    sink.files << dir.filePath(QStringLiteral("out.txt"));
    Child<ImageButton>("Command3")->click();
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(WaitFrmTest, CancelledSaveIsSilentAndAFailedWriteIsReported)
{
    PromptWindowApi::DispMsg(QStringLiteral("一"), 3, QStringLiteral("注意"));
    Child<ImageButton>("Command3")->click();  // no scripted file: cancelled
    EXPECT_EQ(sink.of(RecordingMessageSink::Kind::SaveFile).size(), 1);
    EXPECT_TRUE(sink.messageTexts().isEmpty());

    // The parent folders do not exist, so the file cannot be created and the write fails.
    sink.files << dir.filePath(QStringLiteral("no/such/folder/out.txt"));
    Child<ImageButton>("Command3")->click();
    const auto boxes = sink.of(RecordingMessageSink::Kind::Message);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("文件无法生成!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("错误"));
}

// ---- The message text box ----

TEST_F(WaitFrmTest, MsgRefusesTypedCharactersButPassesSpaceAndControlKeys)
{
    PromptWindowApi::DispMsg(QStringLiteral("原文"), 3, QStringLiteral("注意"));
    auto* msg = Child<QPlainTextEdit>("Msg");
    // With the cursor at the end, an accepted space lands behind the text and the later backspace
    // removes just that space.
    msg->moveCursor(QTextCursor::End);

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(msg, &a);
    EXPECT_EQ(msg->toPlainText(), QStringLiteral("原文"));

    // Text from an input method arrives without a key press carrying it, so a filter on key events
    // alone would let it through.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QCoreApplication::sendEvent(msg, &commit);
    EXPECT_EQ(msg->toPlainText(), QStringLiteral("原文"));

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(msg, &space);
    EXPECT_EQ(msg->toPlainText(), QStringLiteral("原文 "));

    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QCoreApplication::sendEvent(msg, &backspace);
    EXPECT_EQ(msg->toPlainText(), QStringLiteral("原文"));

    // A commit is filtered character by character, not refused as a whole: only the space between
    // the two characters gets in.
    QInputMethodEvent mixed;
    mixed.setCommitString(QStringLiteral("中 文"));
    QCoreApplication::sendEvent(msg, &mixed);
    EXPECT_EQ(msg->toPlainText(), QStringLiteral("原文 "));
}

// ---- PopupMsg ----

TEST_F(WaitFrmTest, PopupMsgRecordsAndCallsTheNotifier)
{
    QWidget owner;
    // Seconds and style arrive as text and reach the notifier as numbers: "3" becomes 3000 ms and
    // "103" becomes 103.
    PromptWindowApi::PopupMsg(&owner, QStringLiteral("103"), QStringLiteral("文件无法生成!"), QStringLiteral("3"),
                              QStringLiteral("错误"));

    EXPECT_EQ(Frm().History(), QStringList{QStringLiteral("错误:文件无法生成!")});
    ASSERT_EQ(notifier.alerts.size(), 1);
    const auto& alert = notifier.alerts[0];
    EXPECT_EQ(alert.owner, &owner);
    EXPECT_EQ(alert.text, QStringLiteral("-- 错误 --\r\n\r\n文件无法生成!"));
    EXPECT_EQ(alert.milliseconds, 3000);
    EXPECT_EQ(alert.style, 103);
    // The message is only recorded in the window's history; showing it is left to the notifier.
    EXPECT_FALSE(Frm().isVisible());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(WaitFrmTest, PopupMsgReadsSecondsAndStyleAsNumbers)
{
    // Leading blanks and a trailing unit are ignored, so " 2.5秒" gives 2500 ms, and empty text
    // reads as 0. Zero stays 0 here and does not become the 5000 ms that DispMsg would use. The
    // style loses its fraction: "102.5" gives 102.
    const struct {
        const char16_t* seconds;
        const char16_t* style;
        int ms;
        int styleNo;
    } cases[] = {{u"0", u"103", 0, 103}, {u" 2.5秒", u"64", 2500, 64}, {u"", u"", 0, 0}, {u"0.25", u"102.5", 250, 102}};
    for (const auto& c : cases) {
        notifier.alerts.clear();
        PromptWindowApi::PopupMsg(nullptr, QString::fromUtf16(c.style), QStringLiteral("m"),
                                  QString::fromUtf16(c.seconds), QStringLiteral("t"));
        ASSERT_EQ(notifier.alerts.size(), 1);
        EXPECT_EQ(notifier.alerts[0].milliseconds, c.ms) << QString::fromUtf16(c.seconds).toStdString();
        EXPECT_EQ(notifier.alerts[0].style, c.styleNo) << QString::fromUtf16(c.style).toStdString();
    }
}

TEST_F(WaitFrmTest, FailingNotifierShowsTheErrorBoxes)
{
    const QString program = QGuiApplication::applicationDisplayName();
    // Numbers 5 and 429 share one wording and a fixed title. For 7 the box adds the error's
    // description and takes the program's display name as its title.
    const struct {
        int number;
        QString text;
        QString title;
    } cases[] = {
        {5, QStringLiteral("调用PopUp.DLL时出现调用内部错误:5！"), QStringLiteral("请联系开发者")},
        {429, QStringLiteral("调用PopUp.DLL时出现调用内部错误:429！"), QStringLiteral("请联系开发者")},
        {7, QStringLiteral("调用PopUp.DLL时出现调用内部错误！Err:7  内存不足"), program},
    };
    // Set for all three cases, which also proves that the wording for 5 and 429 leaves the
    // description out.
    notifier.failDescription = QStringLiteral("内存不足");
    for (const auto& c : cases) {
        sink.calls.clear();
        notifier.failNumber = c.number;
        PromptWindowApi::PopupMsg(nullptr, QStringLiteral("103"), QStringLiteral("无法连接"), QStringLiteral("3"),
                                  QStringLiteral("代理服务器"));
        // The line must be in the history even when the notifier fails, so the message itself is
        // not lost.
        EXPECT_EQ(Frm().History().last(), QStringLiteral("代理服务器:无法连接"));
        const auto boxes = sink.of(RecordingMessageSink::Kind::Message);
        ASSERT_EQ(boxes.size(), 1) << c.number;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_EQ(boxes[0].buttons, tavo::ui::MsgButtons::Ok);
    }

    sink.calls.clear();
    // PromptMsg goes through the balloon instead of the alert, but a failure there has to end in
    // the same box.
    notifier.failNumber = 429;
    PromptWindowApi::PromptMsg(nullptr, QStringLiteral("各项信息不能有空白！"), 3, QStringLiteral("注意"));
    EXPECT_EQ(Frm().History().last(), QStringLiteral("注意:各项信息不能有空白！"));
    EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("调用PopUp.DLL时出现调用内部错误:429！")});
}

// ---- MsgBack, InputBack and PromptMsg ----

TEST_F(WaitFrmTest, PromptMsgClearsTheKeptTextsAndPassesTheBalloonArguments)
{
    // Fills the kept texts first, so the empty values after PromptMsg prove a reset and not just
    // the initial state.
    PromptWindowApi::MsgBack(QStringLiteral("返回"));
    PromptWindowApi::InputBack(QStringLiteral("a,b,c"));
    EXPECT_EQ(Frm().BackText(), QStringLiteral("返回"));
    EXPECT_EQ(Frm().FirstInput(), QStringLiteral("a"));
    EXPECT_EQ(Frm().LastInput(), QStringLiteral("c"));

    QWidget owner;
    PromptWindowApi::PromptMsg(&owner, QStringLiteral("成功增加部门：前台"), 2.5, QStringLiteral("成功"));

    EXPECT_TRUE(Frm().BackText().isEmpty());
    EXPECT_TRUE(Frm().FirstInput().isEmpty());
    EXPECT_TRUE(Frm().LastInput().isEmpty());
    EXPECT_EQ(Frm().History(), QStringList{QStringLiteral("成功:成功增加部门：前台")});
    ASSERT_EQ(notifier.balloons.size(), 1);
    const auto& b = notifier.balloons[0];
    EXPECT_EQ(b.message, QStringLiteral("成功增加部门：前台"));
    EXPECT_EQ(b.title, QStringLiteral("成功"));
    EXPECT_EQ(b.icon, 64);
    EXPECT_TRUE(b.closeOnTimeout);
    // The balloon receives its time in seconds with the fraction intact, unlike the alert, which
    // gets milliseconds.
    EXPECT_DOUBLE_EQ(b.seconds, 2.5);
    EXPECT_EQ(b.fontSize, 10);
    EXPECT_EQ(b.fontName, QStringLiteral("宋体"));
    EXPECT_TRUE(b.closeOnClick);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_FALSE(b.showLink);
    EXPECT_TRUE(b.linkText.isEmpty());
    EXPECT_FALSE(b.showCheckBox);
    EXPECT_TRUE(b.checkBoxText.isEmpty());
    EXPECT_FALSE(b.showInput);
    EXPECT_TRUE(b.inputText.isEmpty());
    EXPECT_EQ(b.owner, &owner);
    EXPECT_FALSE(b.modal);
    EXPECT_EQ(b.flags, 0);
    EXPECT_EQ(b.kind, QStringLiteral("Balloon"));
    EXPECT_TRUE(sink.calls.isEmpty());  // an empty answer shows nothing

    // An answer that is not empty is shown to the user in a message box.
    notifier.balloonAnswer = QStringLiteral("已确认");
    PromptWindowApi::PromptMsg(&owner, QStringLiteral("再次"), 3, QStringLiteral("注意"));
    EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("已确认")});
}

// ---- The in-process notifier ----

TEST(LocalPopupNotifier, AlertToastShowsAtTheBottomRightAndHidesAfterItsTime)
{
    LocalPopupNotifier local;
    local.DisplayAlert(nullptr, AlertText(QStringLiteral("注意"), QStringLiteral("最多100个条件！")), 1000, 103);
    // A QPointer turns null if the toast is deleted, so the wait at the end can accept either a
    // hidden or a destroyed widget.
    QPointer<QWidget> toast = local.Alert();
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
    // Qt's window types share bits, so the type has to be cut out with the mask and compared as a
    // whole; a plain bit test would also match other kinds of window.
    EXPECT_TRUE((toast->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip);
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(toast->windowFlags() & Qt::FramelessWindowHint);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(toast->frameGeometry()));
    EXPECT_GT(toast->frameGeometry().center().x(), area.center().x());
    EXPECT_GT(toast->frameGeometry().center().y(), area.center().y());

    EXPECT_TRUE(WaitUntil([&] { return !toast || !toast->isVisible(); }, 5000));
}

TEST(LocalPopupNotifier, AnAlertOfNoTimeStaysLikeADefaultNotice)
{
    LocalPopupNotifier local;
    local.DisplayAlert(nullptr, QStringLiteral("x"), 0, 103);
    QPointer<QWidget> toast = local.Alert();
    // The condition never holds, so this simply runs events for 600 ms, long enough to catch a
    // zero time being taken as "hide at once".
    WaitUntil([] { return false; }, 600);
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());

    // A new alert replaces the one still showing.
    local.DisplayAlert(nullptr, QStringLiteral("y"), 1000, 0);
    // The old toast may be hidden or already deleted; both count as replaced.
    EXPECT_FALSE(toast && toast->isVisible());
    ASSERT_TRUE(local.Alert());
    local.Alert()->close();
}

TEST(LocalPopupNotifier, BalloonShowsBesideTheOwnerAndAnswersEmpty)
{
    QWidget owner;
    owner.setGeometry(100, 100, 200, 150);
    owner.show();
    LocalPopupNotifier local;
    const QString answer = local.PopUpBalloon(QStringLiteral("各项信息不能有空白！"), QStringLiteral("注意"), 64, true,
                                              1, 10, QStringLiteral("宋体"), true, 0, 0, false, QString(), false,
                                              QString(), false, QString(), &owner, false, 0, QStringLiteral("Balloon"));
    // The call returns while the balloon is still on screen, so it does not wait for the user and
    // has no answer to give.
    EXPECT_TRUE(answer.isEmpty());
    QPointer<QWidget> balloon = local.Balloon();
    ASSERT_TRUE(balloon);
    EXPECT_TRUE(balloon->isVisible());
    // The balloon's position is in screen coordinates, so the owner's right edge has to be mapped
    // to the screen before the two can be compared.
    EXPECT_GE(balloon->geometry().left(), owner.mapToGlobal(QPoint(owner.width(), 0)).x());
    auto* text = balloon->findChild<QLabel*>(QStringLiteral("BalloonText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("各项信息不能有空白！"));
    EXPECT_TRUE(WaitUntil([&] { return !balloon || !balloon->isVisible(); }, 5000));
}

}  // namespace
