// The operator at the desk, as the program binds the login window, the main
// menu and the windows it opens, against the in-process server: the exit
// closes every window he opened (the fee window and the check-out window
// among them) as their own closes do and unloads them, so that nothing is
// stored through them afterwards and the next opening shows nothing he
// typed; a window kept stops the exit; a close asked during a save waits
// for it; after a lost session another operator's login ends the work of
// the one before him, and the same operator finds his windows again; an
// operation the server refused for want of a login tells the lost login,
// once, with the login window in front, and leaves the keyboard with the
// clock terminal while that has it.
#include "tests/client/folios/ui/CheckoutTestSupport.h"

#include "client/common/ui/WaitFrm.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/MenuCatalogue.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/Register.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/ui/Register.h"
#include "client/office/ui/frmTimer.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/LostLoginTelling.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/OperatorWindows.h"
#include "client/shell/Wck_comm.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/ImageButton.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/client/folios/ui/FeeWindowFields.h"
#include "tests/client/shell/DeskLoginState.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/TestWait.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;

namespace {

const QString kRights = QStringLiteral("收银结算\r\n费用查询\r\n结账退房\r\n签单记账\r\n定时提醒\r\n");
const QString kRetryLater = QStringLiteral("请稍后再试");

QString Users()
{
    const auto op = [](const char* key, const char* name, const char* password, const QString& rights) {
        return QStringLiteral("<%1>\r\n<姓名>%2</姓名>\r\n<部门>前台</部门>\r\n<密码>%3</密码>\r\n<岗位码>%4</岗位码>\r\n</%1>\r\n")
            .arg(QString::fromUtf8(key), QString::fromUtf8(name), QString::fromUtf8(password), rights);
    };
    return QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n") + op("ADMIN", "管理员", "pw1", QString()) +
           op("CLERK", "张三", "c1", kRights) + op("BOSS", "李四", "b1", kRights) + QStringLiteral("</操作员定义>\r\n");
}

// Runs the events until the condition holds, as the program's own loop
// does between the clerk's clicks: no wait of the client's is running.
bool WaitIdle(const std::function<bool()>& done)
{
    return ::WaitFor(done, 5000);
}

// A window that asks before it closes, as a card with typed work does.
class AskingWindow final : public QWidget {
public:
    static inline const QString kQuestion = QStringLiteral("放弃输入的内容吗？");
    explicit AskingWindow(QWidget* owner) : QWidget(owner, Qt::Window) { setObjectName(QStringLiteral("AskWin")); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (tavo::ui::Messages().showMessage(kQuestion, QStringLiteral("确认"), tavo::ui::MsgButtons::YesNo,
                                             tavo::ui::MsgIcon::Question, this) != MsgAnswer::Yes) {
            event->ignore();
            return;
        }
        event->accept();
    }
};

// A window whose save waits for the server; its close waits while it runs.
class SavingWindow final : public QWidget {
public:
    explicit SavingWindow(QWidget* owner) : QWidget(owner, Qt::Window) { setObjectName(QStringLiteral("SaveWin")); }
    bool released = false;
    bool saved = false;
    bool closedDuringSave = false;

    void save()
    {
        m_busy = true;
        WaitUntil([this] { return released; }, 3000);
        saved = true;
        m_busy = false;
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_busy) {
            event->ignore();
            return;
        }
        closedDuringSave = !saved;
        event->accept();
    }

private:
    bool m_busy = false;
};

class DeskOperatorE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")), Users());
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        folio = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("080000");
        entries(QStringLiteral("使用后房态"), {"<内容>待扫</内容>"});
        entries(QStringLiteral("客房类型"), {"<内容>标准间</内容><房价>180</房价>"});
        entries(QStringLiteral("支付方式"), {"<内容>现金</内容>"});
        GetKfjbxx(client.api, QStringLiteral("306"));
        ASSERT_EQ(SetKfjbxx(client.api, QStringLiteral("306"),
                            QStringLiteral("<房间号>306</房间号><楼层号>3</楼层号><房态>住房</房态><住客数>1</住客数>")),
                  0);
        MemoryLoginState writer;
        RoomStayService stays(client.api, writer);
        stays.ReadStay(QStringLiteral("306"));
        const QString guest = StayGuest(QStringLiteral("王五"), folio, QStringLiteral("1"))
                                  .replace(QStringLiteral("2027-03-08"), QDate::currentDate().toString(Qt::ISODate))
                                  .replace(QStringLiteral("15:00"), QStringLiteral("08:00"));
        ASSERT_EQ(stays.SaveRmRec(QStringLiteral("306"), Slot(1, guest)), 0);
        const QString db = folios::FolioRegisterDb();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, folios::kRegisterItem, QString());
        ASSERT_EQ(client.api.WriteRecord(db, folios::kRegisterItem, folio,
                                         QStringLiteral("<基本信息><客人姓名>王五</客人姓名><付费客人>1</付费客人></基本信息>"
                                                        "<306><床位01><客人姓名>王五</客人姓名></床位01></306>")),
                  0);

        SetProtocol(&link.api);
        SetCurrentLogin(&loginState);
        RegisterFolios(windows, tree);
        RegisterOffice(windows);
        windows.registerWindow(QStringLiteral("AskWin"), [](QWidget* owner) { return new AskingWindow(owner); });
        windows.registerWindow(QStringLiteral("SaveWin"), [](QWidget* owner) { return new SavingWindow(owner); });
        BindMenuHooks(login, link, windows);
        login.setQuitHook([] {});
        tavo::ui::SetMessages(&telling);
        ClientConfig config;
        config.port = server.port();
        login.show();
        login.startUp(config);
    }
    void TearDown() override
    {
        tavo::ui::SetMessages(&sink);
        delete login.menu();
        if (FyxxFrm::Loaded())
            delete &FyxxFrm::Instance();
        if (JzhxxFrm::Loaded())
            delete &JzhxxFrm::Instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete &WaitFrm::Instance();
        SetFolioRegister(nullptr);
        SetChargesLauncher(nullptr);
        JzhxxFrm::SetFolioTreeStore(nullptr);
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
        CurrentSession() = LoginSession{};
        SetOperatorAtDesk(true);
        FrontdeskServerTest::TearDown();
    }

    void logIn(const QString& name, const QString& password)
    {
        ASSERT_TRUE(WaitIdle([this] { return login.findChild<QComboBox*>(QStringLiteral("usercmb"))->count() > 0; }));
        login.findChild<QComboBox*>(QStringLiteral("usercmb"))->setEditText(name);
        login.findChild<QLineEdit*>(QStringLiteral("passtxt"))->setText(password);
        QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("Logincmd")), Qt::LeftButton);
    }
    Mainfrm* menu() { return qobject_cast<Mainfrm*>(login.menu()); }
    // A function of the 收银结算 group, clicked as the clerk clicks it.
    void openFromMenu(const char* button)
    {
        ASSERT_NE(menu(), nullptr);
        QTest::mouseClick(menu()->groupButton(QStringLiteral("Syjs_cmd")), Qt::LeftButton);
        QTest::mouseClick(menu()->functionButton(QString::fromLatin1(button)), Qt::LeftButton);
    }
    FyxxFrm& openFees()
    {
        openFromMenu("Fycx_cmd");
        FyxxFrm& fee = FyxxFrm::Instance();
        EXPECT_TRUE(fee.isVisible());
        fee.Jzh()->setEditText(folio);
        EXPECT_EQ(fee.Account().folio(), folio);
        return fee;
    }
    JztfFrm* openCheckout()
    {
        openFromMenu("Jztf_cmd");
        auto* checkout = qobject_cast<JztfFrm*>(windows.window(QStringLiteral("JztfFrm")));
        EXPECT_NE(checkout, nullptr);
        if (!checkout)
            return nullptr;
        checkout->Jzh()->setEditText(folio);
        checkout->Jzdxqd()->SetTextMatrix(1, kFeeCol, QStringLiteral("45.50"));
        checkout->Timer1_Timer();
        return checkout;
    }
    void exit()
    {
        ASSERT_NE(menu(), nullptr);
        QTest::mouseClick(menu()->findChild<ImageButton*>(QStringLiteral("exit_cmd")), Qt::LeftButton);
    }
    // The channel cut under the desk (a dropped connection): the next request
    // reconnects and is refused for want of a login.
    void cutChannel() { link.transport.closeConnection(); }
    // A click where that widget shows, given to the window the platform
    // finds at that place of the screen (none: nothing gets it).
    void clickWhere(const QPoint& global)
    {
        QWidget* at = QApplication::widgetAt(global);
        if (at)
            QTest::mouseClick(at, Qt::LeftButton, {}, at->mapFromGlobal(global));
    }
    // A cash deposit typed into the fee window's deposit panel.
    static void typeDeposit(FyxxFrm& fee, const QString& amount)
    {
        SetFeeField(fee, "Xyzl", QStringLiteral("现金押金"));
        SetFeeField(fee, "Zffs", QStringLiteral("现金"));
        SetFeeField(fee, "Yje", amount);
        SetFeeField(fee, "Xysm", QStringLiteral("收据A1"));
    }
    QStringList deposits() { return StoredEntries(client.api, folio, folios::ChargeKind::Deposit, QStringLiteral("实收金额")); }
    // The windows of an operator shown now (the menu and the login aside).
    QList<QWidget*> operatorWindows() { return OperatorWindows({&login, menu()}, windows); }

    tavo::ui::RecordingMessageSink sink;
    ClientLink link{FastTiming()};
    ProtocolTreeStore tree{link.api};
    Loginfrm login{link, CurrentSession()};
    LostLoginTelling telling{link.exchange, sink, [this] { login.onSessionLost(); }};
    DeskLoginState loginState{login};
    WindowRegistry windows;
    QString folio;
};

}  // namespace

TEST_F(DeskOperatorE2E, TheExitClosesTheFeeAndCheckoutWindowsAndNothingIsStoredThroughThem)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<FyxxFrm> fee = &openFees();
    QPointer<JztfFrm> checkout = openCheckout();
    ASSERT_NE(checkout, nullptr);
    ASSERT_TRUE(checkout->isVisible());
    typeDeposit(*fee, QStringLiteral("200"));
    auto* add = fee->Control<QPushButton>(QStringLiteral("YjAdd"));
    ASSERT_NE(add, nullptr);
    const QPoint addAt = add->mapToGlobal(add->rect().center());
    const QPoint confirmAt = checkout->QrCmd()->mapToGlobal(checkout->QrCmd()->rect().center());
    QPointer<Mainfrm> left = menu();
    // Before the exit a click there reaches the window's own buttons.
    checkout->raise();
    ASSERT_EQ(QApplication::widgetAt(confirmAt), checkout->QrCmd());

    exit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closed as its own close closes it, then unloaded.
    EXPECT_TRUE(fee.isNull());
    EXPECT_TRUE(checkout.isNull());
    EXPECT_TRUE(operatorWindows().isEmpty());
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(OperatorAtDesk());

    // A click where 增加 and ✔ were, and Enter at the login window: nothing
    // reaches the server, and no deposit is stored.
    const int requests = server.requestsStarted();
    clickWhere(addAt);
    clickWhere(confirmAt);
    QTest::keyClick(&login, Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(server.requestsStarted(), requests);
    EXPECT_TRUE(deposits().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();

    // The next login works at a fresh menu; the fee window opens anew,
    // without the deposit typed and not added.
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    EXPECT_TRUE(OperatorAtDesk());
    EXPECT_TRUE(left.isNull());
    FyxxFrm& again = openFees();
    EXPECT_EQ(FeeFieldText(again, "Yje"), QString());
    EXPECT_EQ(FeeFieldText(again, "Xysm"), QString());
    typeDeposit(again, QStringLiteral("200"));
    QTest::mouseClick(again.Control<QPushButton>(QStringLiteral("YjAdd")), Qt::LeftButton);
    EXPECT_EQ(deposits(), QStringList{"200.00"}) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
}

TEST_F(DeskOperatorE2E, AReminderFallingDueAfterTheExitComesUpOnlyAfterALogin)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString db = office::TaskDatabase();
    client.api.CreateDatabase(db);
    client.api.CreateItem(db, office::kTaskItem, QString());
    ASSERT_EQ(client.api.WriteRecord(db, office::kTaskItem,
                                     QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("000000"),
                                     QStringLiteral("<任务种类>单次</任务种类><任务状态>定时</任务状态><目标日期>%1</目标日期>"
                                                    "<目标时间>00:00:00</目标时间><任务内容>晨会</任务内容>"
                                                    "<设定日期>%1</设定日期><经办单位>前台</经办单位><经手人>张三</经手人>")
                                         .arg(today)),
              0);
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    // Loaded hidden by the menu, its timer running.
    QPointer<frmTimer> reminder = qobject_cast<frmTimer*>(windows.window(MenuCatalogue::kReminderWindow));
    ASSERT_TRUE(reminder);
    ASSERT_FALSE(reminder->isVisible());
    exit();
    ASSERT_TRUE(login.isVisible());

    // Its next tick finds the task due: nothing comes up at the login window.
    reminder->Timer1_Timer();
    QApplication::processEvents();
    ASSERT_TRUE(reminder);
    EXPECT_FALSE(reminder->isVisible());
    EXPECT_TRUE(login.isVisible());
    // The desk's own transport window still comes up by itself.
    ShowTransportWindow(link);
    EXPECT_TRUE(TransportWindow(link).isVisible());

    // After a login the next tick brings it up.
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    ASSERT_TRUE(reminder);
    reminder->Timer1_Timer();
    QApplication::processEvents();
    EXPECT_TRUE(reminder->isVisible());
}

TEST_F(DeskOperatorE2E, AWindowKeptAtItsQuestionStopsTheExit)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<FyxxFrm> fee = &openFees();
    QPointer<QWidget> asking = windows.open(QStringLiteral("AskWin"), QStringLiteral("询问"), menu());
    ASSERT_TRUE(asking && asking->isVisible());

    sink.answers = {MsgAnswer::No};
    exit();
    EXPECT_EQ(sink.messageTexts(), QStringList{AskingWindow::kQuestion});
    EXPECT_TRUE(asking && asking->isVisible());
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(OperatorAtDesk());

    // Yes at the question: the exit goes ahead.
    sink.calls.clear();
    sink.answers = {MsgAnswer::Yes};
    exit();
    EXPECT_EQ(sink.messageTexts(), QStringList{AskingWindow::kQuestion});
    EXPECT_FALSE(asking && asking->isVisible());
    EXPECT_TRUE(fee.isNull());
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(OperatorAtDesk());
}

TEST_F(DeskOperatorE2E, TheMenusCloseDuringASaveWaitsForIt)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<SavingWindow> saving =
        static_cast<SavingWindow*>(windows.open(QStringLiteral("SaveWin"), QStringLiteral("保存"), menu()));
    ASSERT_TRUE(saving);
    QPointer<Mainfrm> shown = menu();
    bool openWhileSaving = false;
    // The title bar's close of the menu while the save waits for the server.
    QTimer::singleShot(30, shown, [shown] { shown->close(); });
    QTimer::singleShot(150, saving, [&] { openWhileSaving = saving->isVisible() && shown && shown->isVisible(); });
    QTimer::singleShot(250, saving, [&] { saving->released = true; });
    saving->save();
    EXPECT_TRUE(openWhileSaving);
    ASSERT_TRUE(WaitIdle([&] { return login.isVisible(); }));
    EXPECT_TRUE(saving.isNull() || !saving->isVisible());
    if (saving)
        EXPECT_FALSE(saving->closedDuringSave);
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    EXPECT_FALSE(OperatorAtDesk());
}

TEST_F(DeskOperatorE2E, LeavingTheProgramDuringASaveWaitsForIt)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    int quits = 0;
    bool savedAtQuit = false;
    QPointer<SavingWindow> saving =
        static_cast<SavingWindow*>(windows.open(QStringLiteral("SaveWin"), QStringLiteral("保存"), menu()));
    login.setQuitHook([&] {
        ++quits;
        savedAtQuit = saving && saving->saved;
    });
    // The login window's close (it ends the program) while the save waits.
    QTimer::singleShot(30, &login, [this] { login.close(); });
    QTimer::singleShot(250, saving, [&] { saving->released = true; });
    saving->save();
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(WaitIdle([&] { return quits > 0; }));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(savedAtQuit);
}

TEST_F(DeskOperatorE2E, AfterALostSessionAnotherOperatorFindsNoWindowOfTheOneBefore)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<FyxxFrm> fee = &openFees();
    // A deposit typed and not added.
    typeDeposit(*fee, QStringLiteral("5"));
    QPointer<JztfFrm> checkout = openCheckout();
    QPointer<Mainfrm> clerks = menu();
    cutChannel();
    link.api.GetServerDate();
    ASSERT_TRUE(WaitIdle([this] { return login.isVisible(); }));
    // The clerk's windows wait for his login.
    EXPECT_TRUE(fee && fee->isVisible());
    EXPECT_TRUE(checkout && checkout->isVisible());

    logIn(QStringLiteral("BOSS"), QStringLiteral("b1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fee.isNull());
    EXPECT_TRUE(checkout.isNull());
    EXPECT_TRUE(clerks.isNull());
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_TRUE(operatorWindows().isEmpty());
    EXPECT_EQ(CurrentSession().userName, QStringLiteral("李四"));
    EXPECT_TRUE(OperatorAtDesk());
    EXPECT_FALSE(link.exchange.loginLost());
    // His fee window is built anew: nothing of the deposit the clerk typed.
    FyxxFrm& his = openFees();
    EXPECT_EQ(FeeFieldText(his, "Yje"), QString());
    EXPECT_EQ(FeeFieldText(his, "Xysm"), QString());
    EXPECT_TRUE(deposits().isEmpty());
}

TEST_F(DeskOperatorE2E, AfterALostSessionTheSameOperatorFindsHisWindowsAgain)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    FyxxFrm& fee = openFees();
    // A deposit typed, not yet added, when the session is lost.
    typeDeposit(fee, QStringLiteral("300"));
    QPointer<Mainfrm> clerks = menu();
    cutChannel();
    link.api.GetServerDate();
    ASSERT_TRUE(WaitIdle([this] { return login.isVisible(); }));

    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    EXPECT_EQ(menu(), clerks.data());
    ASSERT_TRUE(clerks && clerks->isVisible());
    EXPECT_TRUE(fee.isVisible());
    EXPECT_EQ(fee.Account().folio(), folio);
    EXPECT_FALSE(login.isVisible());
    // His fee window works as before, what he typed still in it.
    EXPECT_EQ(FeeFieldText(fee, "Yje"), QStringLiteral("300"));
    EXPECT_EQ(FeeFieldText(fee, "Xysm"), QStringLiteral("收据A1"));
    QTest::mouseClick(fee.Control<QPushButton>(QStringLiteral("YjAdd")), Qt::LeftButton);
    EXPECT_EQ(deposits(), QStringList{"300.00"});
}

TEST_F(DeskOperatorE2E, AWindowKeptAtAnotherOperatorsLoginKeepsTheLoginFromGoingAhead)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<QWidget> asking = windows.open(QStringLiteral("AskWin"), QStringLiteral("询问"), menu());
    QPointer<Mainfrm> clerks = menu();
    cutChannel();
    link.api.GetServerDate();
    ASSERT_TRUE(WaitIdle([this] { return login.isVisible(); }));

    sink.calls.clear();
    sink.answers = {MsgAnswer::No};
    logIn(QStringLiteral("BOSS"), QStringLiteral("b1"));
    EXPECT_EQ(sink.messageTexts(), QStringList{AskingWindow::kQuestion});
    EXPECT_TRUE(asking && asking->isVisible());
    EXPECT_EQ(menu(), clerks.data());
    EXPECT_EQ(CurrentSession().userName, QStringLiteral("张三"));
    // The channel forgot the login: what the kept window sends is refused.
    EXPECT_TRUE(link.api.GetServerDate().isEmpty());
    EXPECT_TRUE(link.exchange.loginLost());

    sink.answers = {MsgAnswer::Yes};
    logIn(QStringLiteral("BOSS"), QStringLiteral("b1"));
    EXPECT_FALSE(asking && asking->isVisible());
    EXPECT_EQ(CurrentSession().userName, QStringLiteral("李四"));
    EXPECT_FALSE(link.api.GetServerDate().isEmpty());
}

TEST_F(DeskOperatorE2E, ACheckoutRefusedForWantOfALoginTellsTheLostLoginOnceWithTheLoginInFront)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<JztfFrm> checkout = openCheckout();
    ASSERT_TRUE(checkout);
    checkout->activateWindow();
    cutChannel();
    sink.calls.clear();

    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(checkout->QrCmd(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle([this] { return login.isVisible() && QApplication::activeWindow() == &login; }));
        // Told once a click, as the lost login: the operation did not run.
        EXPECT_EQ(sink.messageTexts(), QStringList(click, LostLoginTelling::Told()));
        for (const auto& call : sink.calls) {
            EXPECT_FALSE(call.text.contains(kRetryLater)) << call.text.toStdString();
            EXPECT_FALSE(call.title.contains(kRetryLater)) << call.title.toStdString();
        }
        EXPECT_TRUE(WaitFrm::Instance().History().filter(Loginfrm::kSessionLostNotice).isEmpty());
        // The transport window, up on top as the channel reconnected, stays
        // shown but no longer over the login window.
        EXPECT_TRUE(TransportWindow(link).isVisible());
        EXPECT_FALSE(TransportWindow(link).windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Back at the check-out window for the next click.
        checkout->activateWindow();
    }
    EXPECT_TRUE(deposits().isEmpty());

    // After the login the confirm runs: its payment dialog comes up.
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    ASSERT_TRUE(checkout && checkout->isVisible());
    sink.calls.clear();
    bool paymentAsked = false;
    WhenPaymentDialog(checkout, [&](QrtfFrm& dialog) {
        paymentAsked = true;
        dialog.reject();
    });
    QTest::mouseClick(checkout->QrCmd(), Qt::LeftButton);
    EXPECT_TRUE(paymentAsked);
    EXPECT_FALSE(sink.messageTexts().contains(LostLoginTelling::Told()));
}

// What an operation tells while the login is lost, by what its requests met.
TEST_F(DeskOperatorE2E, OnlyAnOperationTheServerRefusedWholeTellsTheLostLoginInstead)
{
    using tavo::ui::MsgButtons;
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    const QString own = QStringLiteral("保存未确认");
    const QString also = QStringLiteral("读取失败");
    const auto refused = [this] { link.api.GetServerDate(); };
    const auto tell = [](const QString& text, MsgButtons buttons = MsgButtons::Ok) {
        tavo::ui::Messages().showMessage(text, QStringLiteral("保存"), buttons);
    };
    struct Case {
        const char* name;
        bool lostBefore;                // the login was lost before the click
        std::function<void()> operation;
        QStringList told;
    };
    const QList<Case> cases = {
        {"refused whole: told once, as the lost login", true,
         [&] {
             refused();
             tell(own);
             refused();
             tell(also);
         },
         {LostLoginTelling::Told()}},
        {"a question is asked as it stands", true,
         [&] {
             refused();
             tell(own, MsgButtons::YesNo);
         },
         {own}},
        {"nothing sent: its own check", true, [&] { tell(own); }, {own}},
        {"met half way: its own outcome", false,
         [&] {
             link.api.GetServerDate();
             cutChannel();
             refused();
             tell(own);
         },
         {own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lostBefore) {
            cutChannel();
            refused();
        }
        sink.calls.clear();
        QPushButton button(QStringLiteral("操作"));
        QObject::connect(&button, &QPushButton::clicked, c.operation);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(sink.messageTexts(), c.told);
        ASSERT_TRUE(WaitIdle([this] { return login.isVisible(); }));
        logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
        ASSERT_FALSE(login.isVisible());
    }
}

// A lost login no operation told (a request of a timer, the keep-alive) is
// told as a notice, once until the next login, with the login window in
// front each time.
TEST_F(DeskOperatorE2E, ALostLoginNoOperationToldIsANoticeOnceUntilTheNextLogin)
{
    const auto notices = [] { return WaitFrm::Instance().History().filter(Loginfrm::kSessionLostNotice).size(); };
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        cutChannel();
        for (int request = 0; request < 2; ++request) {
            link.api.GetServerDate();
            ASSERT_TRUE(WaitIdle([this] { return login.isVisible(); }));
            EXPECT_EQ(notices(), round);
            login.hide();
        }
        logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    }
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
}

// A lost login found while the clock terminal has the keyboard (a request of
// its own, of a timer): the login window comes back without taking it, the
// lost login is told by a timed notice, and the next card's digits still go
// into the terminal's box.
TEST_F(DeskOperatorE2E, ALostLoginFoundWhileTheClockTerminalHasTheKeyboardLeavesItThere)
{
    windows.registerWindow(MenuCatalogue::kClockTerminalWindow, [](QWidget* owner) {
        auto* terminal = new QWidget(owner, Qt::Window);
        terminal->setObjectName(QStringLiteral("Terminal"));
        new QLineEdit(terminal);
        return terminal;
    });
    windows.markWorksWithoutOperator(MenuCatalogue::kClockTerminalWindow);
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    QPointer<QWidget> terminal = windows.open(MenuCatalogue::kClockTerminalWindow, QStringLiteral("考勤"), menu());
    ASSERT_TRUE(terminal);
    auto* cardBox = terminal->findChild<QLineEdit*>();
    ASSERT_TRUE(FocusOn(cardBox));

    cutChannel();
    link.api.GetServerDate();
    ASSERT_TRUE(WaitIdle([this] { return login.isVisible(); }));
    // Past the moment a platform that activates what it shows would have.
    ::WaitFor([] { return false; }, 300);
    EXPECT_EQ(QApplication::activeWindow(), terminal.data());
    EXPECT_EQ(WaitFrm::Instance().History().filter(Loginfrm::kSessionLostNotice).size(), 1);
    EXPECT_FALSE(WaitFrm::Instance().isVisible());
    WindowType(QStringLiteral("8800"));
    EXPECT_EQ(cardBox->text(), QStringLiteral("8800"));
    EXPECT_FALSE(login.findChild<QComboBox*>(QStringLiteral("usercmb"))->currentText().contains(QStringLiteral("8800")));
}
