// The event pump: what gets through while the client waits for the server,
// and what is typed meanwhile. Keys and clicks are given to the top-level
// window as the platform gives them; Qt hands them on from there.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/support/KeyboardInput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hostra;
using namespace hostra::test;

namespace {

class ClosableWindow : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        QWidget::closeEvent(event);
    }
};

}  // namespace

TEST(EventPump, WhileWaitingOnlyRegisteredStopControlsAndCloseRequestsGetThrough)
{
    QPushButton stop(QStringLiteral("停止"));
    QPushButton start(QStringLiteral("开始"));
    ClosableWindow window;
    stop.show();
    start.show();
    window.show();
    int stopClicks = 0;
    int startClicks = 0;
    QObject::connect(&stop, &QPushButton::clicked, [&] { ++stopClicks; });
    QObject::connect(&start, &QPushButton::clicked, [&] { ++startClicks; });
    RegisterStopControl(&stop);

    const auto click = [](QWidget& w) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
        QApplication::sendEvent(&w, &release);
    };
    bool ran = false;
    QTimer::singleShot(10, [&] {
        click(stop);
        click(start);
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        ran = true;
    });
    WaitUntil([&] { return ran; }, 2000);
    EXPECT_TRUE(ran);  // timers run during the wait
    EXPECT_EQ(stopClicks, 1);
    EXPECT_EQ(startClicks, 0);
    EXPECT_EQ(window.closeRequests, 1);

    // Outside a wait every control takes input again.
    click(start);
    EXPECT_EQ(startClicks, 1);
    UnregisterStopControl(&stop);

    // A registered control lets input through to what lies inside it.
    QWidget panel;
    auto* inner = new QPushButton(QStringLiteral("停止"), &panel);
    panel.show();
    int innerClicks = 0;
    QObject::connect(inner, &QPushButton::clicked, [&] { ++innerClicks; });
    RegisterStopControl(&panel);
    ran = false;
    QTimer::singleShot(10, [&] {
        click(*inner);
        click(start);
        ran = true;
    });
    WaitUntil([&] { return ran; }, 2000);
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(startClicks, 1);
    UnregisterStopControl(&panel);
}

TEST(EventPump, YieldEventsPumpsAtMostOncePerInterval)
{
    SetYieldInterval(200);
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(0);
    YieldEvents();  // may pump (first use, or the interval has passed)
    const int afterFirst = fired;
    YieldEvents();  // within the interval: returns at once
    EXPECT_EQ(fired, afterFirst);
    Pause(250);
    const int before = fired;
    YieldEvents();
    EXPECT_GT(fired, before);
}

TEST(EventPump, WaitInProgressHoldsOnlyInsideAWaitOrAPump)
{
    EXPECT_FALSE(WaitInProgress());
    bool seenInWait = false;
    bool ran = false;
    QTimer::singleShot(5, [&] {
        seenInWait = WaitInProgress();
        ran = true;
    });
    WaitUntil([&] { return ran; }, 2000);
    EXPECT_TRUE(seenInWait);
    EXPECT_FALSE(WaitInProgress());

    bool seenInPump = false;
    QTimer::singleShot(0, [&] { seenInPump = WaitInProgress(); });
    PumpEvents();
    EXPECT_TRUE(seenInPump);
    EXPECT_FALSE(WaitInProgress());
}

namespace {

// Two fields and two buttons in a window, as a clerk meets them; 增加 is the
// window's default button, which Enter in a field presses.
struct TypingForm {
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("增加"), &window);
    QPushButton* stop = new QPushButton(QStringLiteral("停止"), &window);
    int clicks = 0;
    int stops = 0;
    int returns = 0;
    // What each text change saw: whether it ran inside a wait.
    QList<bool> changedInWait;

    TypingForm()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
        layout->addWidget(stop);
        window.resize(240, 160);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(stop, &QPushButton::clicked, [this] { ++stops; });
        for (QLineEdit* field : {first, second}) {
            QObject::connect(field, &QLineEdit::textChanged, [this] { changedInWait.append(WaitInProgress()); });
            QObject::connect(field, &QLineEdit::returnPressed, [this] { ++returns; });
        }
    }

    // Keys given to the window as the platform gives them.
    void type(const QString& text) { WindowType(text, &window); }
    void key(int k, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        WindowKey(k, text, modifiers, &window);
    }
};

// Runs the steps inside a wait for the server, one after the other.
void DuringAWait(const std::function<void()>& steps)
{
    bool ran = false;
    QTimer::singleShot(5, [&] {
        steps();
        ran = true;
    });
    WaitUntil([&] { return ran; }, 2000);
    ASSERT_TRUE(ran);
}

// Lets the held typing be handed on.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

}  // namespace

TEST(EventPump, TypingDuringAWaitReachesTheFieldAfterItInOrderAndNothingElseActs)
{
    TypingForm form;
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        form.type(QStringLiteral("2703x"));
        form.key(Qt::Key_Backspace);
        form.type(QStringLiteral("王五"));
        // Nothing is typed meanwhile.
        EXPECT_EQ(form.first->text(), "");
    });
    EXPECT_TRUE(form.changedInWait.isEmpty());
    // Typed after the wait, before what was held is handed on: it follows.
    form.type(QStringLiteral("1"));
    Settle();
    EXPECT_EQ(form.first->text(), "2703王五1");
    EXPECT_FALSE(form.changedInWait.contains(true));

    // A key to a button is no typing: dropped, never pressed later.
    ASSERT_TRUE(FocusOn(form.button));
    DuringAWait([&] { form.key(Qt::Key_Space, QStringLiteral(" ")); });
    Settle();
    EXPECT_EQ(form.clicks, 0);
    form.key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(form.clicks, 1);
}

TEST(EventPump, ReturnEnterAndEscapeTypedDuringAWaitAreDroppedNeverReplayed)
{
    TypingForm form;
    form.button->setDefault(true);
    ASSERT_TRUE(FocusOn(form.first));
    const struct {
        int key;
        QString text;
    } commands[] = {{Qt::Key_Return, QStringLiteral("\r")},
                    {Qt::Key_Enter, QStringLiteral("\r")},
                    {Qt::Key_Escape, QStringLiteral("\x1b")}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.key);
        form.first->clear();
        DuringAWait([&] {
            form.type(QStringLiteral("12"));
            form.key(command.key, command.text);
            form.type(QStringLiteral("3"));
        });
        Settle();
        EXPECT_EQ(form.first->text(), "123");
        EXPECT_EQ(form.returns, 0);
        EXPECT_EQ(form.clicks, 0);
    }
    // Outside a wait Return does what it does.
    form.key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(form.returns, 1);
}

TEST(EventPump, ASecondEnterDuringTheSavesWaitSavesNothingMore)
{
    TypingForm form;
    int saves = 0;
    // Enter saves, and the save waits for the server; the clerk presses
    // Enter again meanwhile.
    QObject::connect(form.first, &QLineEdit::returnPressed, [&] {
        if (++saves == 1)
            DuringAWait([&] { form.key(Qt::Key_Return, QStringLiteral("\r")); });
    });
    ASSERT_TRUE(FocusOn(form.first));
    form.type(QStringLiteral("88"));
    form.key(Qt::Key_Return, QStringLiteral("\r"));
    Settle();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(form.first->text(), "88");
}

TEST(EventPump, HeldTypingFollowsTheFocusTabMovesAndIsDroppedWhereTheFocusWasTaken)
{
    TypingForm form;
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        form.type(QStringLiteral("张三"));
        form.key(Qt::Key_Tab, QStringLiteral("\t"));
        form.type(QStringLiteral("306"));
        // Backtab comes back to the first field, which it selects whole as
        // it does outside a wait: what follows replaces it.
        form.key(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        form.type(QStringLiteral("李四"));
    });
    EXPECT_EQ(QApplication::focusWidget(), form.first);  // nothing moved during the wait
    EXPECT_EQ(form.first->text(), "");
    Settle();
    EXPECT_EQ(form.first->text(), "李四");
    EXPECT_EQ(form.second->text(), "306");
    EXPECT_EQ(QApplication::focusWidget(), form.first);

    // The window moves the focus to the button before the wait ends (as a
    // message box takes it): what was typed for the field goes nowhere.
    form.second->clear();
    ASSERT_TRUE(FocusOn(form.second));
    DuringAWait([&] {
        form.type(QStringLiteral("12"));
        form.button->setFocus();
    });
    Settle();
    EXPECT_EQ(form.second->text(), "");
    EXPECT_EQ(form.clicks, 0);
}

TEST(EventPump, AClickOnAnotherFieldDuringAWaitTakesTheKeysAfterItAndLeavesTheKeysBeforeIt)
{
    TypingForm form;
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        form.type(QStringLiteral("孙八"));
        WindowClick(form.second);
        form.type(QStringLiteral("00123"));
    });
    Settle();
    EXPECT_EQ(form.first->text(), "孙八");
    EXPECT_EQ(form.second->text(), "00123");
    EXPECT_EQ(QApplication::focusWidget(), form.second);
    EXPECT_FALSE(form.changedInWait.contains(true));

    // A Tab typed before the click is outrun by it: the Tab and the keys
    // typed after it for the next field are dropped, not handed to the field
    // before or to the one clicked.
    form.first->clear();
    form.second->clear();
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        form.type(QStringLiteral("7"));
        form.key(Qt::Key_Tab, QStringLiteral("\t"));
        form.type(QStringLiteral("8"));
        WindowClick(form.second);
        form.type(QStringLiteral("9"));
    });
    Settle();
    EXPECT_EQ(form.first->text(), "7");
    EXPECT_EQ(form.second->text(), "9");
}

TEST(EventPump, AClickOnAButtonDuringAWaitIsDroppedWithTheKeysAfterIt)
{
    TypingForm form;
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        form.type(QStringLiteral("50"));
        WindowClick(form.button);
        form.type(QStringLiteral("0"));
    });
    Settle();
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(form.first->text(), "50");
    EXPECT_EQ(form.second->text(), "");
}

TEST(EventPump, ARegisteredStopControlTakesClicksAndKeysThroughItsWindowDuringAWait)
{
    TypingForm form;
    RegisterStopControl(form.stop);
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        WindowClick(form.stop);
        WindowClick(form.button);
    });
    EXPECT_EQ(form.stops, 1);
    EXPECT_EQ(form.clicks, 0);
    // Space on the stop button, where the focus is, presses it too.
    ASSERT_TRUE(FocusOn(form.stop));
    DuringAWait([&] { form.key(Qt::Key_Space, QStringLiteral(" ")); });
    EXPECT_EQ(form.stops, 2);
    UnregisterStopControl(form.stop);
    Settle();
    EXPECT_EQ(form.clicks, 0);
}

TEST(EventPump, TypingHandedOnThatStartsAWaitIsHeldAgainAndKeepsItsOrder)
{
    TypingForm form;
    // The field waits for the server whenever its text reaches four characters.
    int waits = 0;
    QObject::connect(form.first, &QLineEdit::textChanged, [&](const QString& text) {
        if (text.size() != 4)
            return;
        ++waits;
        DuringAWait([&] { form.type(QStringLiteral("56")); });
    });
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] { form.type(QStringLiteral("1234")); });
    Settle();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(form.first->text(), "123456");
    EXPECT_FALSE(form.changedInWait.contains(true));
}

// The login's name and password: Enter in the name moves on to the password,
// Enter in the password starts the login. Typed while the login waits for
// the server by itself, the Enters are held with the typing and handed on in
// order after the wait; Escape is still dropped.
TEST(EventPump, AFieldThatKeepsItsEnterGetsItAfterTheWaitInOrder)
{
    TypingForm form;
    struct EnterMovesOn : QObject {
        QLineEdit* from;
        QLineEdit* to;
        int escapes = 0;
        EnterMovesOn(QLineEdit* f, QLineEdit* t) : from(f), to(t) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape)
                ++escapes;
            if (watched == from && key == Qt::Key_Return) {
                to->setFocus();
                return true;
            }
            return false;
        }
    } moves(form.first, form.second);
    form.first->installEventFilter(&moves);
    form.second->installEventFilter(&moves);
    HoldEnterWhileWaiting(form.first);
    HoldEnterWhileWaiting(form.second);
    ASSERT_TRUE(FocusOn(form.first));
    DuringAWait([&] {
        form.type(QStringLiteral("user"));
        form.key(Qt::Key_Return, QStringLiteral("\r"));
        form.type(QStringLiteral("pw1"));
        form.key(Qt::Key_Escape, QStringLiteral("\x1b"));
        form.key(Qt::Key_Return, QStringLiteral("\r"));
        // Nothing acts inside the wait: the focus stays where it was.
        EXPECT_EQ(QApplication::focusWidget(), form.first);
        EXPECT_EQ(form.returns, 0);
    });
    Settle();
    EXPECT_EQ(form.first->text(), "user");
    EXPECT_EQ(form.second->text(), "pw1");
    EXPECT_EQ(form.returns, 1);
    EXPECT_EQ(moves.escapes, 0);
    EXPECT_FALSE(form.changedInWait.contains(true));
}
