/*
 * Drives the main menu widget on its own, without a server. The fixture hands the menu a context
 * whose callbacks read and write plain members, so a test sets the rights text, makes a menu,
 * clicks its buttons and then reads the log list, the counters, the recorded messages and the
 * window registry. The rights have to be set before the menu is made, because the group buttons
 * take their state at that moment, while the function buttons take theirs when a group is clicked.
 * Making a menu again within a test replaces the previous one together with the windows it owns.
 */
#include "tests/client/core/ClientTestSupport.h"

#include "client/widgets/ImageButton.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/MenuCatalogue.h"
#include "client/core/ParameterSet.h"
#include "client/core/SaveLogRec.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/PlaceholderWindow.h"
#include "client/shell/SetPass.h"
#include "client/shell/WindowRegistry.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWait.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

using LogList = QList<QPair<QString, QString>>;

// A QLabel has no click() of its own, so a press and a release are sent straight to it. sendEvent
// is synchronous: whatever the label does in answer is done when this returns. The release carries
// NoButton as its held buttons because Qt reports the state after the event.
void ClickLabel(QLabel* label)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(label, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(label, &release);
}

// The failed assertion leaves this function only, not the test that called it. The file is closed
// when f goes out of scope, before the menu is asked to delete it.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The menu alone: rights from a variable, the log in a list, a fixed clock.
class MainfrmTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override
    {
        // The menu goes while the fixed clock is still installed, and before the members its
        // callbacks refer to are destroyed.
        menu.reset();
        SetClock(nullptr);
    }

    // May be called several times in one test. The new menu is built first and the old one
    // destroyed by the assignment, so pointers to the old menu's buttons or windows must not be
    // used afterwards.
    Mainfrm& make()
    {
        MenuContext context;
        // Reads the member at every call, so a change to rights after the menu is made is seen the
        // next time the menu asks.
        context.rights = [this] { return rights; };
        context.saveLog = [this](const QString& c, const QString& r) { log.append({c, r}); };
        context.showLogin = [this] { ++loginShown; };
        context.windows = &windows;
        context.pictureFolder = pictures.path();
        // Only notes which way was asked and agrees to it; tests compare the whole list, so a
        // second ending would show.
        context.endWork = [this](WayOut way) {
            endedBy.append(way);
            return true;
        };
        menu = std::make_unique<Mainfrm>(context);
        // The unique_ptr owns the menu. Were Qt to delete it on close as well, it would be deleted
        // twice, and tests could not look at the menu after closing it.
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        menu->show();
        return *menu;
    }
    QPushButton* group(const QString& name) { return menu->groupButton(name); }
    ImageButton* function(const QString& name) { return menu->functionButton(name); }
    // The group comes first because its click is what sets the state of the function buttons in
    // its frame.
    void clickGroupAndFunction(const QString& groupName, const QString& functionName)
    {
        group(groupName)->click();
        function(functionName)->click();
    }

    QString rights;
    LogList log;
    int loginShown = 0;
    // The ways the operator's work was ended, in order.
    QList<WayOut> endedBy;
    // The menu's context holds a pointer to this registry, so it is declared before the menu and
    // outlives it.
    WindowRegistry windows;
    QTemporaryDir pictures;
    // Ten in the morning lies outside the hours of the night audit; the test of those hours sets
    // its own times.
    FixedClock clock{QDateTime(QDate(2030, 5, 5), QTime(10, 0))};
    RecordingMessageSink messages;
    std::unique_ptr<Mainfrm> menu;
};

}  // namespace

TEST_F(MainfrmTest, RightsDecideGroupsAndFunctions)
{
    struct Case {
        QString rights;
        QStringList groups;  // enabled group buttons
        QString clicked;     // group clicked (must be enabled), "" for none
        QStringList enabled;
        QStringList disabled;
    };
    // A rights text has a group's name on one line and its functions on the following lines, each
    // after a space. Some functions need no line of their own: the first case lists only 操作记录,
    // which goes with Czjl_cmd, yet Gzjh_cmd is expected to be enabled too, as Gyxx_cmd is for
    // 资料信息 alone.
    const QList<Case> cases = {
        {QStringLiteral("经理办公\r\n 操作记录\r\n"), {"Jlbg_cmd"}, "Jlbg_cmd", {"Czjl_cmd", "Gzjh_cmd"},
         {"Yhgl_cmd", "Kfcs_cmd", "Qtzp_cmd"}},
        {QStringLiteral("收银结算\r\n 费用查询\r\n"), {"Syjs_cmd"}, "Syjs_cmd", {"Fycx_cmd"},
         {"Zhgl_cmd", "Ystj_cmd", "Jztf_cmd", "Yecy_cmd", "Yybb_cmd"}},
        {QStringLiteral("资料信息"), {"Zlxx_cmd"}, "Zlxx_cmd", {"Gyxx_cmd"},
         {"Gys_cmd", "Qfyj_cmd", "Qfdx_cmd", "Pldy_cmd"}},
        {QStringLiteral("系统管理员"), {"Xtgl_cmd"}, "Xtgl_cmd", {},
         {"Flmc_cmd", "Xtcs_cmd", "Sjll_cmd", "Xtwh_cmd", "Dygs_cmd"}},
        {QStringLiteral("前台接待\r\n 住客查询\r\n"), {"Qtjd_cmd"}, "Qtjd_cmd", {"Zkcx_cmd"},
         {"Rzjd_cmd", "Krhf_cmd", "Qtjk_cmd"}},
        {QStringLiteral("销售预定\r\n 团队会议\r\n 铺面销售"), {"Xsyd_cmd"}, "Xsyd_cmd", {"Tdkh_cmd", "Pmxs_cmd"},
         {"Ydgl_cmd", "Pmcs_Cmd", "Ysk_cmd"}},
        {QString(), {}, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights.toStdString());
        rights = c.rights;
        make();
        // Goes through the whole catalogue, so a group enabled without its right fails the test
        // just as a missing one does.
        for (const MenuGroup& g : MenuCatalogue::Groups())
            EXPECT_EQ(group(g.button)->isEnabled(), c.groups.contains(g.button)) << g.button.toStdString();
        // isVisible() is true for a child only while its window is shown, which make() has seen
        // to. The welcome frame stays until the first group is clicked.
        EXPECT_TRUE(menu->frame(QStringLiteral("welcome_frm"))->isVisible());
        if (c.clicked.isEmpty())
            continue;
        group(c.clicked)->click();
        const MenuGroup* g = MenuCatalogue::FindGroup(c.clicked);
        EXPECT_TRUE(menu->frame(g->frame)->isVisible());
        EXPECT_FALSE(menu->frame(QStringLiteral("welcome_frm"))->isVisible());
        EXPECT_EQ(menu->frame(g->frame)->title(), g->right);
        for (const QString& name : c.enabled)
            EXPECT_TRUE(function(name)->isEnabled()) << name.toStdString();
        for (const QString& name : c.disabled)
            EXPECT_FALSE(function(name)->isEnabled()) << name.toStdString();
    }
    // The labels and captions the operator reads.
    EXPECT_EQ(menu->findChild<QLabel*>(QStringLiteral("Fycx_lb"))->text(), QStringLiteral("费用签单"));
    // The caption need not repeat the right: the case with 团队会议 expects Tdkh_cmd to be enabled,
    // and its label reads 团队客户. Changing one text must not drag the other along.
    EXPECT_EQ(menu->findChild<QLabel*>(QStringLiteral("Tdkh_lb"))->text(), QStringLiteral("团队客户"));
    EXPECT_EQ(group(QStringLiteral("Zlxx_cmd"))->text(), QStringLiteral("[&Z].业务资料"));
}

TEST_F(MainfrmTest, GroupStatesAreFixedAtLoadFunctionStatesAtEachClick)
{
    rights = QStringLiteral("前台接待\r\n 入住接待\r\n");
    make();
    group(QStringLiteral("Qtjd_cmd"))->click();
    EXPECT_TRUE(function(QStringLiteral("Rzjd_cmd"))->isEnabled());
    // Rights withdrawn while the menu is open: the group button keeps the state it got at load,
    // and the next click on the group disables the function.
    rights.clear();
    EXPECT_TRUE(group(QStringLiteral("Qtjd_cmd"))->isEnabled());
    group(QStringLiteral("Qtjd_cmd"))->click();
    EXPECT_FALSE(function(QStringLiteral("Rzjd_cmd"))->isEnabled());
}

TEST_F(MainfrmTest, ReminderIsLoadedHiddenOnlyWithItsRight)
{
    int created = 0;
    // Registered before make(), since the menu creates the reminder while it loads. The counter
    // tells a newly created window from one merely shown again.
    windows.registerWindow(QStringLiteral("frmTimer"), [&created](QWidget* owner) {
        ++created;
        auto* w = new QWidget(owner, Qt::Window);
        w->setObjectName(QStringLiteral("frmTimer"));
        return w;
    });
    rights = QStringLiteral("经理办公");
    make();
    EXPECT_EQ(created, 0);
    EXPECT_EQ(windows.window(QStringLiteral("frmTimer")), nullptr);

    rights = QStringLiteral("客房中心\r\n 定时提醒\r\n");
    make();
    EXPECT_EQ(created, 1);
    ASSERT_NE(windows.window(QStringLiteral("frmTimer")), nullptr);
    EXPECT_FALSE(windows.window(QStringLiteral("frmTimer"))->isVisible());

    // Its caption label opens it while the button is enabled.
    group(QStringLiteral("Kfzx_cmd"))->click();
    // The label has to show the window made at load; created staying at 1 below proves that no
    // second one was built.
    ClickLabel(menu->findChild<QLabel*>(QStringLiteral("Dstx_lb")));
    EXPECT_TRUE(windows.window(QStringLiteral("frmTimer"))->isVisible());
    EXPECT_EQ(created, 1);
}

TEST_F(MainfrmTest, ReminderLabelDoesNothingWhileItsButtonIsDisabled)
{
    rights = QStringLiteral("客房中心\r\n");
    make();
    group(QStringLiteral("Kfzx_cmd"))->click();
    ASSERT_FALSE(function(QStringLiteral("Dstx_cmd"))->isEnabled());
    ClickLabel(menu->findChild<QLabel*>(QStringLiteral("Dstx_lb")));
    EXPECT_EQ(windows.window(QStringLiteral("frmTimer")), nullptr);
    // frmTimer is not registered here, so a label that ignored its disabled button would give
    // itself away by a placeholder.
    EXPECT_TRUE(menu->findChildren<PlaceholderWindow*>().isEmpty());
}

TEST_F(MainfrmTest, NightAuditOpensOnlyAtNight)
{
    struct Case {
        QTime at;
        bool opens;
    };
    // The limits are tried from both sides: 22:00 and 7:59 open the audit, 21:59 and 8:00 do not.
    // The span crosses midnight, so it cannot be tested as one plain range between two times of a
    // day.
    for (const Case& c : {Case{QTime(6, 45), true}, Case{QTime(22, 10), true}, Case{QTime(7, 59), true},
                          Case{QTime(22, 0), true}, Case{QTime(8, 30), false}, Case{QTime(21, 30), false},
                          Case{QTime(8, 0), false}, Case{QTime(21, 59), false}}) {
        SCOPED_TRACE(c.at.toString().toStdString());
        // The cases share one fixture, so the log, the messages and the registry are emptied each
        // time; otherwise a refused case would find what an earlier one left.
        clock.set(QDateTime(QDate(2030, 5, 5), c.at));
        log.clear();
        messages.calls.clear();
        windows.clear();
        rights = QStringLiteral("收银结算\r\n 夜审统计\r\n");
        make();
        clickGroupAndFunction(QStringLiteral("Syjs_cmd"), QStringLiteral("Ystj_cmd"));
        QWidget* audit = windows.window(QStringLiteral("YstjFrm"));
        if (c.opens) {
            EXPECT_EQ(log, (LogList{{QStringLiteral("夜审"), QStringLiteral("处理房间数据，生成报表")}}));
            ASSERT_NE(audit, nullptr);
            EXPECT_TRUE(audit->isVisible());
            EXPECT_EQ(audit->windowTitle(), QStringLiteral("夜审统计"));
            EXPECT_TRUE(messages.calls.isEmpty());
        } else {
            // A refusal leaves no trace in the log: the record belongs to an audit that really
            // opens.
            EXPECT_TRUE(log.isEmpty());
            EXPECT_EQ(audit, nullptr);
            // Fatal on purpose, because the lines below index the first message.
            ASSERT_EQ(messages.calls.size(), 1);
            EXPECT_EQ(messages.calls[0].text, QStringLiteral("夜审时间通常在22：00 - 07：00之间进行"));
            EXPECT_EQ(messages.calls[0].title, QStringLiteral("操作时间未到"));
            EXPECT_EQ(messages.calls[0].buttons, tavo::ui::MsgButtons::Ok);
        }
    }
}

TEST_F(MainfrmTest, UnregisteredWindowOpensOnePlaceholderUntilTheRealOneIsRegistered)
{
    rights = QStringLiteral("前台接待\r\n 入住接待\r\n销售预定\r\n 铺面销售\r\n");
    make();
    clickGroupAndFunction(QStringLiteral("Qtjd_cmd"), QStringLiteral("Rzjd_cmd"));
    auto* placeholder = qobject_cast<PlaceholderWindow*>(windows.window(QStringLiteral("RzjdFrm")));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    // A window of its own on the screen, yet a child of the menu, so it is destroyed together with
    // it.
    EXPECT_TRUE(placeholder->isWindow());
    EXPECT_EQ(placeholder->parentWidget(), menu.get());
    EXPECT_EQ(placeholder->windowTitle(), QStringLiteral("入住接待"));
    const QString text = placeholder->findChild<QLabel*>(QStringLiteral("Message"))->text();
    EXPECT_EQ(text, QStringLiteral("此功能尚未提供"));
    EXPECT_EQ(placeholder->target(), QStringLiteral("RzjdFrm"));

    // A second click brings the same window forward.
    placeholder->hide();
    // The placeholder was hidden just before, so its being visible afterwards is the work of this
    // click. The same pointer and a count of one show that it was reused.
    function(QStringLiteral("Rzjd_cmd"))->click();
    EXPECT_EQ(windows.window(QStringLiteral("RzjdFrm")), placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(menu->findChildren<PlaceholderWindow*>().size(), 1);

    // 铺面销售 has no window: nothing opens.
    const int topLevels = int(QApplication::topLevelWidgets().size());
    clickGroupAndFunction(QStringLiteral("Xsyd_cmd"), QStringLiteral("Pmxs_cmd"));
    // Counting the top-level widgets catches a window of any class, not just a placeholder.
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), topLevels);
    EXPECT_EQ(menu->findChildren<PlaceholderWindow*>().size(), 1);
    EXPECT_TRUE(messages.calls.isEmpty());

    // Registered, the real window opens from a fresh menu.
    windows.registerWindow(QStringLiteral("RzjdFrm"), [](QWidget* owner) {
        auto* w = new QWidget(owner, Qt::Window);
        w->setObjectName(QStringLiteral("RzjdFrm"));
        return w;
    });
    // Replacing the menu destroys the placeholder it owned, so the next click has to create the
    // window anew and finds the registered factory.
    make();
    clickGroupAndFunction(QStringLiteral("Qtjd_cmd"), QStringLiteral("Rzjd_cmd"));
    QWidget* real = windows.window(QStringLiteral("RzjdFrm"));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->objectName(), QStringLiteral("RzjdFrm"));
    EXPECT_EQ(real->parentWidget(), menu.get());
    EXPECT_TRUE(real->isVisible());
}

TEST_F(MainfrmTest, BuiltInQueriesRunTheirActionFromBothGuestQueryButtons)
{
    QList<QWidget*> runs;
    // The action receives the menu itself, and both buttons lead to the same name. 住客查询 is listed
    // once, under 客房中心, and still the button in the 前台接待 group is expected to work.
    windows.registerAction(QStringLiteral("Zkcx_cmd_Click"), [&runs](QWidget* m) { runs.append(m); });
    rights = QStringLiteral("前台接待\r\n客房中心\r\n 住客查询\r\n");
    make();
    clickGroupAndFunction(QStringLiteral("Qtjd_cmd"), QStringLiteral("Zkcx_cmd"));
    clickGroupAndFunction(QStringLiteral("Kfzx_cmd"), QStringLiteral("ZxZkcx_cmd"));
    EXPECT_EQ(runs, (QList<QWidget*>{menu.get(), menu.get()}));
    EXPECT_TRUE(menu->findChildren<PlaceholderWindow*>().isEmpty());
}

TEST_F(MainfrmTest, LoggedFunctionsWriteTheirRecordFirst)
{
    rights = QStringLiteral("人事管理\r\n 员工考勤\r\n客房中心\r\n 客房维护\r\n");
    make();
    // Registering after the menu is made is enough here, because this window is looked up at the
    // click. The check sits inside the factory: it runs while the window is being created, when
    // the record must already be in the log.
    windows.registerWindow(QStringLiteral("FrmKq"), [this](QWidget* owner) {
        EXPECT_EQ(log, (LogList{{QStringLiteral("开始考勤"), QStringLiteral("启动考勤功能")}}));
        return new QWidget(owner, Qt::Window);
    });
    clickGroupAndFunction(QStringLiteral("Rsgl_cmd"), QStringLiteral("Kq_cmd"));
    EXPECT_NE(windows.window(QStringLiteral("FrmKq")), nullptr);
    clickGroupAndFunction(QStringLiteral("Kfzx_cmd"), QStringLiteral("Kfwh_cmd"));
    EXPECT_EQ(log.size(), 2);
    // The remark may be empty; the record is still written.
    EXPECT_EQ(log.last(), (QPair<QString, QString>{QStringLiteral("客房维修"), QString()}));
}

TEST_F(MainfrmTest, ExitShowsTheLoginAndDeletesOnlyTheSessionsPictures)
{
    rights = QStringLiteral("前台接待");
    make();
    for (const char* name : {"a.jpg", "b.GIF", "c.Bmp", "note.txt"})
        Touch(QDir(pictures.path()).filePath(QString::fromLatin1(name)));
    menu->findChild<ImageButton*>(QStringLiteral("exit_cmd"))->click();
    EXPECT_EQ(loginShown, 1);
    EXPECT_FALSE(menu->isVisible());
    // The three picture types go whatever the case of their extension, and a file of another type
    // stays.
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files), QStringList{QStringLiteral("note.txt")});
    EXPECT_EQ(menu->findChild<ImageButton*>(QStringLiteral("exit_cmd"))->toolTip(), QStringLiteral("返回登录界面"));

    // The close box shows the login window too.
    menu->show();
    // Closing by the frame takes the same way back to the login window as the button, hence the
    // second count.
    menu->close();
    EXPECT_EQ(loginShown, 2);
}

// The power button and the close box asked while a window waits for the
// server (its save): nothing is made inside the wait; once it is over the
// first way asked is made, once, however often they were asked.
TEST_F(MainfrmTest, AWayOutAskedDuringAWaitIsMadeOnceAfterIt)
{
    enum Ask { Power, Close };
    const struct {
        const char* name;
        QList<Ask> asked;
        WayOut made;
    } cases[] = {
        {"the power button twice, then the close box", {Power, Power, Close}, WayOut::PowerButton},
        {"the close box, then the power button", {Close, Power}, WayOut::CloseBox},
    };
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endedBy.clear();
        loginShown = 0;
        menu->show();
        ASSERT_TRUE(ShowActive(menu.get()));
        auto* exit = menu->findChild<ImageButton*>(QStringLiteral("exit_cmd"));
        bool released = false;
        // -1 means the timer below has not run, which keeps that apart from a true count of 0.
        qsizetype endedDuring = -1;
        bool shownDuring = false;
        int at = 20;
        for (const Ask ask : c.asked) {
            // Captured by value, as the loop variable is gone when the timer fires. With the menu
            // as context the call is dropped should the menu be destroyed.
            QTimer::singleShot(at, menu.get(), [this, exit, ask] {
                if (ask == Power)
                    WindowClick(exit);
                else
                    TitleBarClose(menu.get());
            });
            at += 20;
        }
        // Ends the wait after the last ask. With three asks at 20, 40 and 60 ms, at has reached 80
        // and this runs at 130 ms; with two it runs at 110 ms. The state is read here, still
        // inside the wait.
        QTimer::singleShot(at + 50, menu.get(), [&] {
            endedDuring = endedBy.size();
            shownDuring = menu->isVisible() && loginShown == 0;
            released = true;
        });
        // A window's save waits for the server meanwhile.
        WaitUntil([&] { return released; }, 5000);
        EXPECT_EQ(endedDuring, 0);
        EXPECT_TRUE(shownDuring);
        // The event loop at the top, as between the clerk's clicks.
        EXPECT_TRUE(::WaitFor([this] { return !endedBy.isEmpty(); }, 5000));
        // Nothing more comes of the other clicks.
        ::WaitFor([] { return false; }, 200);
        // The idle 200 ms above give a second ending time to appear, and comparing the whole list
        // would then fail.
        EXPECT_EQ(endedBy, QList<WayOut>{c.made});
        EXPECT_EQ(loginShown, 1);
        EXPECT_FALSE(menu->isVisible());
    }
    // Outside a wait the power button acts at once.
    endedBy.clear();
    menu->show();
    // No event loop runs between the click and the check, so an ending put off to a later turn
    // would be missed here.
    menu->findChild<ImageButton*>(QStringLiteral("exit_cmd"))->click();
    EXPECT_EQ(endedBy, QList<WayOut>{WayOut::PowerButton});
}

TEST_F(MainfrmTest, ActivationShowsTheHotelName)
{
    QString hotel;
    make();
    MenuContext context;
    // Only the hotel name is set in this context. The menu from make() leaves it unset and serves
    // the last check.
    context.hotelName = [&hotel] { return hotel; };
    Mainfrm named(context);
    QLabel* bgmc = named.findChild<QLabel*>(QStringLiteral("Bgmc"));
    bgmc->setText(QStringLiteral("旧名称"));
    // Called directly, so the test does not depend on the window system granting activation. An
    // empty name must leave the label as it is.
    named.Form_Activate();
    EXPECT_EQ(bgmc->text(), QStringLiteral("旧名称"));
    hotel = QStringLiteral("湖畔宾馆");
    named.Form_Activate();
    EXPECT_EQ(bgmc->text(), QStringLiteral("湖畔宾馆"));
    // The name is data: shown as it is, never as rich text.
    hotel = QStringLiteral("<a href=\"http://evil.test/\">湖畔</a>宾馆");
    named.Form_Activate();
    EXPECT_EQ(bgmc->text(), hotel);
    // A QLabel left at its default format guesses from the text and would render the tag as a
    // link.
    EXPECT_EQ(bgmc->textFormat(), Qt::PlainText);

    // Unset, the hotel name is the parameter's.
    menu->Form_Activate();
    // Without a callback the name comes from the parameter Yhdwmc.
    EXPECT_EQ(menu->findChild<QLabel*>(QStringLiteral("Bgmc"))->text(), Parameters().text(QStringLiteral("Yhdwmc")));
}
