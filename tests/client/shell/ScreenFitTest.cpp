// The client's windows on a small screen: the test program runs on an
// offscreen screen of 1024 × 768 with window frames (Screen1024x768.json).
// The placement rule: beside the owner, over it for a dialog or message box,
// a window's own place, all inside the screen with the frame.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/LoginSession.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/ParaFrm.h"
#include "client/shell/Register.h"
#include "client/shell/PlaceholderWindow.h"
#include "client/shell/Wck_comm.h"
#include "client/shell/WindowPlacement.h"
#include "client/shell/WindowRegistry.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

QRect Area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

void ExpectInside(const QWidget* window, const QString& what)
{
    ASSERT_NE(window, nullptr) << what.toStdString();
    EXPECT_TRUE(window->isVisible()) << what.toStdString();
    EXPECT_TRUE(Area().contains(window->frameGeometry()))
        << what.toStdString() << ": " << Text(window->frameGeometry()) << " outside " << Text(Area());
}

}  // namespace

TEST(WindowPlacement, FitInsideMovesTheLeastAndKeepsTheTopLeftOfAnOversizedFrame)
{
    const QRect area(0, 0, 1024, 768);
    const struct {
        const char* name;
        QRect frame;
        QRect fitted;
    } cases[] = {
        {"inside stays", QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
        {"past the right and bottom", QRect(900, 700, 300, 200), QRect(724, 568, 300, 200)},
        {"above and left", QRect(-50, -20, 300, 200), QRect(0, 0, 300, 200)},
        {"wider than the area", QRect(200, 10, 1200, 200), QRect(0, 10, 1200, 200)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitInside(c.frame, area), c.fitted) << c.name;
}

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
        owner.setObjectName(QStringLiteral("mainfrm"));
        owner.resize(427, 539);
        owner.move(560, 200);
        owner.show();
        QApplication::processEvents();
    }

    RecordingMessageSink messages;
    QWidget owner{nullptr, Qt::Window};
};

TEST_F(ScreenFitTest, EveryRegisteredWindowOpensInsideTheScreen)
{
    // The program's windows, registered as the program registers them.
    ProtocolTreeStore serverTree(Serv());
    WindowRegistry windows;
    RegisterShell(windows, serverTree);
    // A window whose own position lies partly off the screen.
    windows.registerWindow(QStringLiteral("Offside"), [](QWidget* o) {
        auto* w = new QWidget(o, Qt::Window);
        w->resize(400, 300);
        w->move(900, 650);
        return w;
    });
    for (const QString& name : windows.windowNames()) {
        QWidget* w = windows.open(name, name, &owner);
        QApplication::processEvents();
        ExpectInside(w, name);
    }
    // A function without a window yet.
    ExpectInside(windows.open(QStringLiteral("RzjdFrm"), QStringLiteral("入住接待"), &owner),
                 QStringLiteral("placeholder"));
}

TEST_F(ScreenFitTest, ADialogOpensCentredOnItsOwner)
{
    WindowRegistry windows;
    windows.registerWindow(QStringLiteral("Dialog"), [](QWidget* o) {
        auto* d = new QDialog(o);
        d->resize(200, 120);
        return d;
    });
    QWidget* dialog = windows.open(QStringLiteral("Dialog"), QString(), &owner);
    QApplication::processEvents();
    ExpectInside(dialog, QStringLiteral("dialog"));
    // Centred before it is shown; the frame it gets then may shift it a little.
    const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
}

TEST_F(ScreenFitTest, TheParameterWindowShowsItsFiveTabLabelsInFull)
{
    ParaFrm frm;
    ShowOnScreen(&frm);
    QApplication::processEvents();
    auto* tabs = frm.findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    ASSERT_EQ(bar->count(), 5);
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << i;
        EXPECT_TRUE(bar->rect().contains(tab)) << i << ": " << Text(tab) << " in " << Text(bar->rect());
    }
    ExpectInside(&frm, QStringLiteral("ParaFrm"));
}

TEST_F(ScreenFitTest, TheLoginWindowOpensCentredAndActiveAndTheTraceWindowLeavesItTheFocus)
{
    ClientLink link{FastTiming()};
    LoginSession session;
    Loginfrm login(link, session);
    login.setQuitHook([] {});
    login.show();
    ClientConfig config;
    config.port = 1;  // nobody listens: the connection fails
    login.startUp(config);
    ASSERT_TRUE(WaitFor([&login] { return QApplication::activeWindow() == &login; }));
    ExpectInside(&login, QStringLiteral("login"));
    const QPoint offset = login.frameGeometry().center() - Area().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

    // A clerk types the user name while a reconnection brings up the trace window.
    auto* usercmb = login.findChild<QComboBox*>(QStringLiteral("usercmb"));
    usercmb->setFocus();
    login.timer1().stop();
    emit link.exchange.reconnecting();
    Pause(200);
    EXPECT_TRUE(TransportWindow(link).isVisible());
    EXPECT_TRUE(TransportWindow(link).testAttribute(Qt::WA_ShowWithoutActivating));
    ExpectInside(&TransportWindow(link), QStringLiteral("Wck_comm"));
    EXPECT_EQ(QApplication::activeWindow(), &login);
    EXPECT_EQ(QApplication::focusWidget(), usercmb);
}

TEST(WindowPlacement, PlacedFrameFollowsTheRuleAndStaysInside)
{
    const QRect area(0, 0, 1024, 768);
    const QSize size(300, 200);
    const QRect owner(100, 100, 400, 300);
    const struct {
        const char* name;
        Placement placement;
        QRect ownPlace;
        QRect owner;
        QRect placed;
    } cases[] = {
        {"a dialog over its owner", Placement::OverOwner, QRect(), owner, QRect(150, 150, 300, 200)},
        {"a dialog without an owner in the middle", Placement::OverOwner, QRect(), QRect(), QRect(362, 284, 300, 200)},
        {"a window beside its owner", Placement::BesideOwner, QRect(), owner, QRect(500, 100, 300, 200)},
        {"no room right of the owner: left of it, lifted inside", Placement::BesideOwner, QRect(),
         QRect(600, 600, 400, 150), QRect(300, 568, 300, 200)},
        {"room on neither side: from the screen's left edge", Placement::BesideOwner, QRect(),
         QRect(200, 100, 600, 300), QRect(0, 100, 300, 200)},
        {"a window just as wide as the strip on the right", Placement::BesideOwner, QRect(),
         QRect(100, 100, 624, 300), QRect(724, 100, 300, 200)},
        {"its own place", Placement::OwnPlace, QRect(40, 30, 1, 1), owner, QRect(40, 30, 300, 200)},
        {"its own place below the screen, lifted", Placement::OwnPlace, QRect(40, 700, 1, 1), owner,
         QRect(40, 568, 300, 200)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlacedFrame(c.placement, c.ownPlace, size, c.owner, area), c.placed) << c.name;
}

class PlacementRuleTest : public ScreenFitTest {
protected:
    void SetUp() override
    {
        static bool installed = false;
        if (!installed)
            InstallWindowPlacement(*qApp);
        installed = true;
        ScreenFitTest::SetUp();
        owner.activateWindow();
        QApplication::processEvents();
    }
};

TEST_F(PlacementRuleTest, AWindowOpensBesideItsOwnerInsideTheScreenAndComesBackWhereItWasLeft)
{
    // The owner at (560, 200): a window of 500 px has no room on its right,
    // and opens on its left, leaving the owner in sight, its frame included.
    QWidget window(&owner, Qt::Window);
    window.resize(500, 650);
    window.show();
    QApplication::processEvents();
    ExpectInside(&window, QStringLiteral("beside the owner"));
    EXPECT_EQ(window.frameGeometry().right(), owner.frameGeometry().left() - 1);
    EXPECT_FALSE(window.frameGeometry().intersects(owner.frameGeometry()));
    // At the owner's top, lifted as far as the bottom edge needs.
    EXPECT_EQ(window.frameGeometry().top(),
              qMin(owner.frameGeometry().top(), Area().bottom() + 1 - window.frameGeometry().height()));

    const QPoint placed = window.frameGeometry().topLeft();

    // The operator moves it; hidden and shown again it stays there.
    window.move(20, 30);
    QApplication::processEvents();
    const QPoint left = window.frameGeometry().topLeft();
    window.hide();
    QApplication::processEvents();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), left);

    // A window made afresh (loaded again) is placed by the rule again.
    QWidget again(&owner, Qt::Window);
    again.resize(500, 650);
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.frameGeometry().topLeft(), placed);
}

TEST_F(PlacementRuleTest, AShownWindowThatGrowsPastTheScreenIsMovedBackInItsSizeKept)
{
    QWidget window(&owner, Qt::Window);
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();
    ExpectInside(&window, QStringLiteral("as shown"));
    // It grows after it was placed (its contents came in): its frame would
    // pass the bottom of the screen.
    window.resize(400, 700);
    QApplication::processEvents();
    ExpectInside(&window, QStringLiteral("grown"));
    EXPECT_EQ(window.size(), QSize(400, 700));
    EXPECT_EQ(window.frameGeometry().bottom(), Area().bottom());

    // Wherever it lies afterwards, the next growth keeps it inside too.
    window.move(10, 20);
    QApplication::processEvents();
    window.resize(600, 720);
    QApplication::processEvents();
    ExpectInside(&window, QStringLiteral("grown again"));
    EXPECT_EQ(window.size(), QSize(600, 720));
    EXPECT_EQ(window.frameGeometry().left(), 10);
}

TEST_F(PlacementRuleTest, AMessageBoxOpensCentredOnItsWindowWithOrWithoutAnOwnerGiven)
{
    for (const bool withOwner : {true, false}) {
        SCOPED_TRACE(withOwner ? "owner given" : "no owner: the active window");
        owner.activateWindow();
        ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &owner; }));
        QMessageBox box(QMessageBox::Information, QStringLiteral("请确认"), QStringLiteral("该结账号已经过期或结清！"),
                        QMessageBox::Ok, withOwner ? &owner : nullptr);
        box.show();
        QApplication::processEvents();
        ExpectInside(&box, QStringLiteral("message box"));
        const QPoint offset = box.frameGeometry().center() - owner.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        box.hide();
        QApplication::processEvents();
    }
}

TEST_F(PlacementRuleTest, AWindowThatPlacedItselfKeepsItsPlaceWithinTheScreen)
{
    QWidget window(&owner, Qt::Window);
    window.resize(300, 200);
    window.move(30, 40);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(30, 40));

    // Placed below the bottom edge: its frame comes up to the edge.
    QWidget low(&owner, Qt::Window);
    low.resize(300, 200);
    low.move(30, 700);
    low.show();
    QApplication::processEvents();
    ExpectInside(&low, QStringLiteral("low"));
    EXPECT_EQ(low.frameGeometry().bottom(), Area().bottom());
}

TEST_F(PlacementRuleTest, AWindowWithoutAnOwnerLeavesTheMenuInSightAndAWideOneStartsAtTheLeftEdge)
{
    // The owner is the main menu here: a window of no window goes beside it.
    QWidget free(nullptr, Qt::Window);
    free.resize(300, 200);
    free.show();
    QApplication::processEvents();
    ExpectInside(&free, QStringLiteral("without an owner"));
    EXPECT_FALSE(free.frameGeometry().intersects(owner.frameGeometry()));
    EXPECT_EQ(free.frameGeometry().right(), owner.frameGeometry().left() - 1);

    // Wider than the room on either side of the menu.
    QWidget wide(&owner, Qt::Window);
    wide.resize(700, 300);
    wide.show();
    QApplication::processEvents();
    ExpectInside(&wide, QStringLiteral("wide"));
    EXPECT_EQ(wide.frameGeometry().left(), Area().left());
}

TEST_F(PlacementRuleTest, AWindowShownWithoutTheKeyboardStaysOnTopUntilItIsHidden)
{
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &owner; }));
    QWidget reminder(nullptr, Qt::Window);
    reminder.resize(300, 200);
    ShowWithoutActivating(&reminder);
    QApplication::processEvents();
    EXPECT_TRUE(reminder.isVisible());
    EXPECT_TRUE(reminder.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ExpectInside(&reminder, QStringLiteral("reminder"));
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    // Due again while shown: nothing changes, the keyboard stays.
    const QPoint at = reminder.frameGeometry().topLeft();
    ShowWithoutActivating(&reminder);
    QApplication::processEvents();
    EXPECT_EQ(reminder.frameGeometry().topLeft(), at);
    EXPECT_EQ(QApplication::activeWindow(), &owner);

    // Closed: an ordinary window again, where it was when shown next.
    reminder.hide();
    ASSERT_TRUE(WaitFor([&reminder] { return !reminder.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }));
    EXPECT_FALSE(reminder.isVisible());
    reminder.show();
    QApplication::processEvents();
    EXPECT_EQ(reminder.frameGeometry().topLeft(), at);
    EXPECT_FALSE(reminder.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
