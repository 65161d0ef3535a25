// A window's busy state: a close that comes while one of its saves or loads
// runs (through the client's wait, as the title bar's close and the main
// menu's exit come) is held until the work has ended, and then made as the
// window's own close makes it.
#include "client/common/ui/WindowBusy.h"

#include "client/core/EventPump.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/TestWait.h"

#include <QCloseEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace hostra;
using namespace hostra::test;

namespace {

// A window whose save waits for the server as the client waits (timers run,
// close requests come through), writes down its steps, and may ask before it
// closes.
class SavingWindow : public QWidget {
public:
    SavingWindow() : QWidget(nullptr, Qt::Window) { resize(200, 100); }

    QStringList steps;
    bool keepWhenAsked = false;
    int asked = 0;
    WindowBusyFlag loading{this};

    // The save: `meanwhile` runs inside its wait for the server.
    void save(const std::function<void()>& meanwhile, bool nestedLoad = false)
    {
        const QPointer<SavingWindow> self(this);
        const WindowBusy busy(this);
        steps << QStringLiteral("save begun");
        QTimer::singleShot(0, this, meanwhile);
        WaitUntil([] { return false; }, 60);
        if (!self)
            return;
        if (nestedLoad) {
            const WindowBusy load(this);
            WaitUntil([] { return false; }, 30);
        }
        steps << QStringLiteral("message and log line");
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        if (keepWhenAsked) {
            event->ignore();
            return;
        }
        steps << QStringLiteral("closed");
        event->accept();
    }
};

// Lets the posted events run: a held close is made once its work's handler
// has returned.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

TEST(WindowBusy, ACloseDuringASaveWaitsForItsEndAndThenClosesTheWindow)
{
    const struct {
        const char* name;
        std::function<bool(QWidget*)> close;
        bool nestedLoad;
    } cases[] = {
        {"title bar", [](QWidget* w) { return TitleBarClose(w); }, false},
        {"the menu's exit, through close()", [](QWidget* w) { return w->close(); }, false},
        {"title bar, a load inside the save", [](QWidget* w) { return TitleBarClose(w); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavingWindow window;
        ASSERT_TRUE(ShowActive(&window));
        bool taken = true;
        bool visibleAfterClose = false;
        window.save(
            [&] {
                ASSERT_TRUE(WaitInProgress());
                taken = c.close(&window);
                visibleAfterClose = window.isVisible();
                EXPECT_TRUE(CloseIsHeld(&window));
            },
            c.nestedLoad);
        EXPECT_FALSE(taken);
        EXPECT_TRUE(visibleAfterClose);
        // The save went on to its end with the window there.
        EXPECT_EQ(window.steps, (QStringList{"save begun", "message and log line"}));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.asked, 0);
        Settle();
        EXPECT_EQ(window.steps, (QStringList{"save begun", "message and log line", "closed"}));
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(CloseIsHeld(&window));
        EXPECT_FALSE(IsWindowBusy(&window));
    }
}

TEST(WindowBusy, AWindowThatAsksBeforeClosingAsksOnceTheSaveHasEndedAndMayBeKept)
{
    SavingWindow window;
    ASSERT_TRUE(ShowActive(&window));
    window.keepWhenAsked = true;
    window.save([&] { TitleBarClose(&window); });
    EXPECT_EQ(window.asked, 0);
    Settle();
    EXPECT_EQ(window.asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(CloseIsHeld(&window));
    // Kept: the next close is the clerk's own again.
    window.keepWhenAsked = false;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.asked, 2);
}

TEST(WindowBusy, ALoadFlaggedAcrossHandlersHoldsTheCloseUntilItIsCleared)
{
    SavingWindow window;
    ASSERT_TRUE(ShowActive(&window));
    window.loading = true;
    EXPECT_TRUE(IsWindowBusy(&window));
    EXPECT_FALSE(TitleBarClose(&window));
    Settle();
    EXPECT_TRUE(window.isVisible());
    // A save that begins and ends meanwhile leaves the load busy.
    window.save([] {});
    Settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(CloseIsHeld(&window));
    window.loading = false;
    window.loading = false;
    EXPECT_FALSE(IsWindowBusy(&window));
    Settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.asked, 1);
}

TEST(WindowBusy, AnIdleWindowClosesAtOnceAndAWindowGoneDuringItsSaveLeavesNothingBehind)
{
    SavingWindow idle;
    ASSERT_TRUE(ShowActive(&idle));
    EXPECT_FALSE(IsWindowBusy(&idle));
    EXPECT_TRUE(TitleBarClose(&idle));
    EXPECT_FALSE(idle.isVisible());

    QPointer<SavingWindow> gone = new SavingWindow;
    ASSERT_TRUE(ShowActive(gone));
    gone->save([&] {
        TitleBarClose(gone);
        delete gone.data();
    });
    EXPECT_TRUE(gone.isNull());
    Settle();
}
