#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/HoldingRelay.h"

#include "client/common/ui/WaitFrm.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/SaveLogRec.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/LostLoginTelling.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/Wck_comm.h"
#include "client/shell/WindowRegistry.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingMessageSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

const QString kLogDb = QStringLiteral("BglogRec\\30\\05\\300505.rvl");
const QString kWrongPassword = QStringLiteral("用户名与密码不匹配！也有可能是未经许可的IP,还应保持和服务器时间相近，请核对！");
const QString kNotConnected = QStringLiteral("网络未连接或不可预料的错误！");

// 120 operators; U050 is stored twice, among the first 100 entries. USER has
// no password, ADMIN has pw1.
QString UserDatabase(QStringList& listed)
{
    QString text = QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n");
    auto add = [&](const QString& key, const QString& fields) {
        listed.append(key);
        text += QStringLiteral("<%1>\r\n%2\r\n</%1>\r\n").arg(key, fields);
    };
    add(QStringLiteral("USER"), QStringLiteral("<姓名>王小明</姓名>\r\n<部门>前台</部门>\r\n"
                                               "<岗位码>  密码设定\r\n前台接待\r\n 住客查询  </岗位码>"));
    add(kUser, QStringLiteral("<姓名>管理员</姓名>\r\n<密码>") + kPassword + QStringLiteral("</密码>"));
    for (int n = 3; n <= 120; ++n) {
        const int number = n <= 50 ? n : n - 1;  // entries 50 and 51 share a key
        add(QStringLiteral("U%1").arg(number, 3, 10, QLatin1Char('0')),
            QStringLiteral("<姓名>员工%1</姓名>\r\n<密码>x</密码>").arg(number));
    }
    return text + QStringLiteral("</操作员定义>\r\n");
}

// Typed as a keyboard gives it: to the focus widget, once the field has it.
void TypeInto(QWidget* target, const QString& text)
{
    ASSERT_TRUE(FocusOn(target));
    TypeText(text);
}

// The PC clock runs from 2030-05-05 08:00, the in-process server's three
// hours ahead of it; both keep the same day, so the login digests agree.
class LoginfrmTest : public ::testing::Test {
protected:
    static QDateTime Base() { return QDateTime(QDate(2030, 5, 5), QTime(8, 0, 0)); }

    void SetUp() override
    {
        running.start();
        clock.setPcClock([this] { return Base().addMSecs(running.elapsed()); });
        SetClock(&clock);
        tavo::SetTimeStampSource([this] { return Base().addSecs(3 * 3600).addMSecs(running.elapsed()); });
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")), UserDatabase(listed));
        tavo::ui::SetMessages(&lostLogin);
        ASSERT_TRUE(server.start());
        port = server.port();
        login.setQuitHook([this] { ++quits; });
        login.setMenuHook([this](Loginfrm& owner) -> QWidget* {
            menuAt = running.elapsed();
            auto* menu = new QWidget(&owner, Qt::Window);
            menu->show();
            return menu;
        });
    }
    void TearDown() override
    {
        tavo::ui::SetMessages(&messages);
        if (menuRoot) {
            delete login.menu();
            AppPaths::clearRunTempDir();
            AppPaths::setRootForTests(QString());
        }
        tavo::SetTimeStampSource({});
        SetClock(nullptr);
        delete &WaitFrm::Instance();
    }

    // The real main menu in place of the stand-in, with a folder for its
    // session pictures.
    void useRealMenu()
    {
        menuRoot.emplace();
        ASSERT_TRUE(menuRoot->isValid());
        AppPaths::setRootForTests(menuRoot->path());
        BindMenuHooks(login, link, menuWindows);
        login.setQuitHook([this] { ++quits; });
    }

    // The server restarts, so the reconnected channel is not logged in; the
    // next request finds that out.
    void loseSession()
    {
        server.stop();
        ASSERT_TRUE(WaitFor([this] { return !link.transport.isReady(); }));
        ASSERT_TRUE(server.start(port));
        link.api.GetServerDate();
    }

    // Through another port (a relay's) when one is given.
    void startUp(bool debug = false, quint16 through = 0)
    {
        ClientConfig config;
        config.port = through ? through : port;
        config.debug = debug;
        login.show();
        login.startUp(config);
    }
    QComboBox* usercmb() { return login.findChild<QComboBox*>(QStringLiteral("usercmb")); }
    QLineEdit* passtxt() { return login.findChild<QLineEdit*>(QStringLiteral("passtxt")); }
    QLineEdit* field(const char* name) { return login.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) { return login.findChild<QPushButton*>(QString::fromLatin1(name)); }
    bool userListFilled() { return WaitFor([this] { return usercmb()->count() > 0; }); }
    // The login window shown again once the client is back at its event
    // loop, as after a request refused for want of a login.
    bool loginShown()
    {
        for (int n = 0; n < 500 && !login.isVisible(); ++n)
            QTest::qWait(10);
        return login.isVisible();
    }

    void logIn(const QString& typedName, const QString& password)
    {
        usercmb()->setEditText(QString());
        TypeInto(usercmb(), typedName);
        passtxt()->setText(password);
        button("Logincmd")->click();
    }

    // The log records of the test day, read through a client of its own.
    QStringList logRecords()
    {
        TestClient reader;
        reader.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        if (reader.exchange.ConnectServer(QStringLiteral("127.0.0.1"), port) != 0 ||
            Login(reader.exchange, kUser, kPassword) != 0)
            return {QStringLiteral("no reader")};
        QStringList records;
        for (int n = 1;; ++n) {
            const QString key = reader.api.GetRecordName(kLogDb, kLogItem, n);
            if (key.isEmpty())
                break;
            records.append(reader.api.ReadRecord(kLogDb, kLogItem, key));
        }
        return records;
    }
    static QStringList withContent(const QStringList& records, const QString& content)
    {
        QStringList found;
        for (const QString& r : records) {
            if (tavo::GetTagValue(r, QStringLiteral("操作内容")) == content)
                found.append(r);
        }
        return found;
    }

    QElapsedTimer running;
    ServerOffsetClock clock;
    TestServer server;
    quint16 port = 0;
    QStringList listed;
    RecordingMessageSink messages;
    ClientLink link{FastTiming()};
    LoginSession session;
    Loginfrm login{link, session};
    // As the program binds it: the lost login told, the login window in front.
    LostLoginTelling lostLogin{link.exchange, messages, [this] { login.onSessionLost(); }};
    int quits = 0;
    WindowRegistry menuWindows;
    std::optional<QTemporaryDir> menuRoot;
    qint64 menuAt = -1;
};

}  // namespace

TEST_F(LoginfrmTest, UserListFillsOnceWithDistinctNamesAndTypingIsUpperCase)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    Pause(1200);  // more ticks of Timer1
    QStringList expected;
    for (const QString& key : listed.mid(0, 100)) {
        if (!expected.contains(key))
            expected.append(key);
    }
    ASSERT_EQ(expected.size(), 99);
    QStringList shown;
    for (int i = 0; i < usercmb()->count(); ++i)
        shown.append(usercmb()->itemText(i));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(server.finished(QStringLiteral("用户清单")), 1);

    usercmb()->setEditText(QString());
    TypeInto(usercmb(), QStringLiteral("user1"));
    EXPECT_EQ(usercmb()->currentText(), QStringLiteral("USER1"));
    usercmb()->setEditText(QString());
    TypeInto(usercmb(), QStringLiteral("admin7"));
    EXPECT_EQ(usercmb()->currentText(), QStringLiteral("ADMIN7"));
    EXPECT_FALSE(TransportWindow(link).isVisible());
}

TEST_F(LoginfrmTest, OperatorWithoutPasswordLogsInWhateverIsTyped)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    const qint64 clickedAt = running.elapsed();
    logIn(QStringLiteral("user"), QStringLiteral("anything"));

    EXPECT_TRUE(WaitFrm::Instance().History().contains(QStringLiteral("注意:用户没有密码,必要时请设定操作密码！")));
    ASSERT_GE(menuAt, 0);
    EXPECT_GE(menuAt - clickedAt, 1900);
    EXPECT_TRUE(messages.calls.isEmpty());
    EXPECT_FALSE(login.isVisible());
    ASSERT_NE(login.menu(), nullptr);
    EXPECT_TRUE(login.menu()->isVisible());

    EXPECT_EQ(session.loginName, QStringLiteral("USER"));
    EXPECT_EQ(session.userName, QStringLiteral("王小明"));
    EXPECT_EQ(session.dept, QStringLiteral("前台"));
    EXPECT_EQ(session.rights, QStringLiteral("密码设定\r\n前台接待\r\n 住客查询"));
    EXPECT_EQ(field("UserName")->text(), QStringLiteral("王小明"));
    EXPECT_EQ(field("UserName")->property("Tag").toString(), session.rights);
    EXPECT_EQ(field("UserDept")->text(), QStringLiteral("前台"));
    EXPECT_TRUE(button("SetPassCmd")->isEnabled());

    // The client's clock reads the server's time; the PC clock is untouched.
    const QDateTime serverNow = tavo::TimeStampNow();
    EXPECT_LE(std::abs(Clock().now().msecsTo(serverNow)), 1500);
    EXPECT_LE(std::abs(clock.pcNow().msecsTo(serverNow.addSecs(-3 * 3600))), 10);

    const QStringList logged = withContent(logRecords(), QStringLiteral("登录系统成功"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(tavo::GetTagValue(logged[0], QStringLiteral("备注")),
              QStringLiteral("从[") + link.transport.fields().localIP + QStringLiteral("]以用户：USER登录"));
    EXPECT_EQ(tavo::GetTagValue(logged[0], QStringLiteral("操作员")), QStringLiteral("王小明"));

    // A second login closes the old menu and opens a fresh one.
    QPointer<QWidget> first = login.menu();
    login.show();
    logIn(QStringLiteral("user"), QString());
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(login.menu(), nullptr);
}

TEST_F(LoginfrmTest, WrongPasswordIsRefusedAndLoggedWithTheTriedName)
{
    QStringList sentTexts;
    link.transport.fields().TraceChk = true;
    QObject::connect(&link.transport, &Transport::traceSent, &link.transport,
                     [&sentTexts](const QString& text) { sentTexts.append(text); });
    startUp();
    ASSERT_TRUE(userListFilled());
    logIn(QStringLiteral("admin"), QStringLiteral("wrong"));

    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, kWrongPassword);
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("登录失败！"));
    EXPECT_EQ(messages.calls[0].icon, tavo::ui::MsgIcon::Critical);
    EXPECT_FALSE(button("SetPassCmd")->isEnabled());
    EXPECT_TRUE(button("Logincmd")->isEnabled());
    EXPECT_TRUE(passtxt()->isEnabled());
    EXPECT_EQ(login.menu(), nullptr);
    EXPECT_FALSE(session.loggedIn());

    // The record is sent; a server refuses writes from a channel that has not
    // logged in, so it is kept only where the channel still holds a login.
    QStringList failed;
    for (const QString& sent : sentTexts) {
        if (sent.contains(QStringLiteral("<命令>替换记录</命令>")) && sent.contains(QStringLiteral("登录失败")))
            failed.append(sent);
    }
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("<操作员>ADMIN</操作员>")));
    EXPECT_TRUE(failed[0].contains(QStringLiteral("<备注>从[") + link.transport.fields().localIP +
                                   QStringLiteral("]尝试以用户：ADMIN登录，失败</备注>")));
}

TEST_F(LoginfrmTest, EmptyNameIsRefusedWithoutRequest)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    const int requests = server.requestsStarted();
    usercmb()->setEditText(QString());
    button("Logincmd")->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("用户名不能为空，请重新选择！"));
    EXPECT_EQ(server.requestsStarted(), requests);
}

TEST_F(LoginfrmTest, ServerDownReportsNotConnectedAndTheNextAttemptLogsIn)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    server.stop();
    ASSERT_TRUE(WaitFor([this] { return !link.transport.isReady(); }));
    logIn(QStringLiteral("admin"), kPassword);
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, kNotConnected);
    EXPECT_FALSE(button("SetPassCmd")->isEnabled());

    ASSERT_TRUE(server.start(port));
    EXPECT_TRUE(logRecords().isEmpty());
    logIn(QStringLiteral("admin"), kPassword);
    EXPECT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(session.userName, QStringLiteral("管理员"));
    EXPECT_NE(login.menu(), nullptr);
}

// The server goes away after the login was accepted, while the clerk reads
// the notice: the operator's record cannot be read. Its rights, department
// and name are never taken as none: the login stops, told, and the next one
// reads them.
TEST_F(LoginfrmTest, AnOperatorRecordThatCannotBeReadStopsTheLogin)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    QTimer::singleShot(300, [this] { server.stop(); });
    logIn(QStringLiteral("user"), QString());
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("用户信息读取失败，请重新登录！")});
    EXPECT_LT(menuAt, 0);
    EXPECT_EQ(login.menu(), nullptr);
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(session.rights.isEmpty());
    EXPECT_FALSE(button("SetPassCmd")->isEnabled());

    ASSERT_TRUE(server.start(port));
    messages.calls.clear();
    logIn(QStringLiteral("user"), QString());
    EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
    EXPECT_EQ(session.userName, QStringLiteral("王小明"));
    EXPECT_NE(login.menu(), nullptr);
}

TEST_F(LoginfrmTest, LeavingWritesTheLogOnlyWhileConnected)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    logIn(QStringLiteral("user"), QString());
    button("cancelcmd")->click();
    EXPECT_EQ(quits, 1);
    const QStringList left = withContent(logRecords(), QStringLiteral("退出系统"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(tavo::GetTagValue(left[0], QStringLiteral("备注")), QStringLiteral("用户：USER，姓名：王小明退出系统"));

    // A client that never connected writes nothing and still ends.
    ClientLink idle{FastTiming()};
    LoginSession other;
    Loginfrm offline(idle, other);
    offline.setQuitHook([this] { ++quits; });
    const int requests = server.requestsStarted();
    offline.findChild<QPushButton*>(QStringLiteral("cancelcmd"))->click();
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(server.requestsStarted(), requests);
}

TEST_F(LoginfrmTest, DebugModeShowsTheTransportWindow)
{
    startUp(true);
    EXPECT_TRUE(TransportWindow(link).isVisible());
    // The trace window lies under the login shown, never on top of it.
    EXPECT_FALSE(TransportWindow(link).windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// 数据通讯 comes up on a reconnection: with the login window shown it comes
// up under the login, which keeps the keyboard in its user list; with the
// login hidden it comes up on top as before, and the login shown again comes
// in front of it.
TEST_F(LoginfrmTest, TheTransportWindowNeverComesUpOverTheShownLogin)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    Wck_comm& transport = TransportWindow(link);
    EXPECT_FALSE(transport.isVisible());
    // The channel cut and connected again while the login is shown.
    const auto reconnect = [this] {
        server.stop();
        ASSERT_TRUE(WaitFor([this] { return !link.transport.isReady(); }));
        ASSERT_TRUE(server.start(port));
        EXPECT_TRUE(link.exchange.SendCommand(QStringLiteral("<命令>用户清单</命令>\r\n")).contains(kUser));
    };
    reconnect();
    EXPECT_TRUE(transport.isVisible());
    EXPECT_FALSE(transport.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(WaitFor([this] { return QGuiApplication::focusWindow() == login.windowHandle(); }));
    usercmb()->setEditText(QString());
    WindowType(QStringLiteral("user"));
    EXPECT_EQ(usercmb()->currentText(), QStringLiteral("USER"));

    // The login hidden (an operator at work): a reconnection brings the
    // transport window up on top.
    login.hide();
    transport.hide();
    reconnect();
    EXPECT_TRUE(transport.isVisible());
    EXPECT_TRUE(transport.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The menu's exit shows the login again: in front of the transport window.
    login.show();
    EXPECT_TRUE(transport.isVisible());
    EXPECT_FALSE(transport.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The login waits for its user list (a slow answer, as over a reconnection
// on a loaded machine) while the clerk types his name and Enter twice into
// it: nothing of his login goes out inside that wait, and once the list
// stands he is logged in, the name and the Enters where he typed them.
TEST_F(LoginfrmTest, ALoginTypedWhileTheUserListIsAwaitedGoesOutOnceTheListStands)
{
    HoldingRelay relay(port);
    constexpr int kHoldMs = 1500;
    int requestsInTheWait = -1;
    relay.holdNext([](const RelayedRequest& r) { return r.word == QStringLiteral("用户清单"); },
                   [&] {
                       WindowType(QStringLiteral("user\r\r"), &login);
                       QTimer::singleShot(kHoldMs - 300, [&] { requestsInTheWait = relay.requests().size(); });
                   },
                   kHoldMs);
    startUp(false, relay.port());
    ASSERT_TRUE(AtTheTop([this] { return login.menu() != nullptr; }, 15000));
    EXPECT_EQ(requestsInTheWait, 1);
    EXPECT_EQ(relay.held().word, QStringLiteral("用户清单"));
    EXPECT_EQ(session.loginName, QStringLiteral("USER"));
    EXPECT_EQ(session.userName, QStringLiteral("王小明"));
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
}

// The server gone: a login typed during a wait of the client's goes out
// after it and tells the clerk that the server is not reached.
TEST_F(LoginfrmTest, ALoginTypedDuringAWaitWithTheServerGoneIsToldTheServerIsNotReached)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    server.stop();
    ASSERT_TRUE(WaitFor([this] { return !link.transport.isReady(); }));
    usercmb()->setEditText(QString());
    ASSERT_TRUE(FocusOn(usercmb()));
    bool typed = false;
    QTimer::singleShot(5, [&] {
        WindowType(QStringLiteral("admin\rpw1\r"), &login);
        typed = true;
    });
    WaitUntil([&] { return typed; }, 2000);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(messages.calls.isEmpty());
    ASSERT_TRUE(AtTheTop([this] { return !messages.calls.isEmpty(); }));
    EXPECT_EQ(messages.messageTexts(), QStringList{kNotConnected});
    EXPECT_EQ(usercmb()->currentText(), QStringLiteral("ADMIN"));
    EXPECT_EQ(passtxt()->text(), kPassword);
    EXPECT_EQ(login.menu(), nullptr);
}

TEST_F(LoginfrmTest, LostSessionBringsTheLoginWindowBackOverTheMainMenu)
{
    useRealMenu();
    startUp();
    ASSERT_TRUE(userListFilled());
    logIn(QStringLiteral("user"), QString());
    ASSERT_NE(login.menu(), nullptr);
    EXPECT_NE(qobject_cast<Mainfrm*>(login.menu()), nullptr);
    EXPECT_EQ(login.menu()->objectName(), QStringLiteral("mainfrm"));
    EXPECT_TRUE(login.menu()->isVisible());
    EXPECT_FALSE(login.isVisible());

    loseSession();
    // Once the request is over, back at the front, the notice shown.
    EXPECT_TRUE(loginShown());
    EXPECT_TRUE(WaitFrm::Instance().History().contains(QStringLiteral("注意:") + Loginfrm::kSessionLostNotice));
    EXPECT_TRUE(passtxt()->text().isEmpty());

    // The operator holds 密码设定: the password button opens the password window.
    ASSERT_TRUE(button("SetPassCmd")->isEnabled());
    button("SetPassCmd")->click();
    QWidget* setPass = login.findChild<QWidget*>(QStringLiteral("SetPass"));
    ASSERT_NE(setPass, nullptr);
    EXPECT_TRUE(setPass->isVisible());
}

TEST_F(LoginfrmTest, ARefusalAfterASessionNamesWhoTriedNotTheLastOperator)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    logIn(QStringLiteral("user"), QString());
    ASSERT_EQ(session.userName, QStringLiteral("王小明"));
    login.show();
    logIn(QStringLiteral("admin"), QStringLiteral("wrong"));
    ASSERT_EQ(messages.messageTexts(), QStringList{kWrongPassword});

    const QStringList failed = withContent(logRecords(), QStringLiteral("登录失败"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(tavo::GetTagValue(failed[0], QStringLiteral("操作员")), QStringLiteral("ADMIN"));
    // The session itself is left as it was.
    EXPECT_EQ(session.userName, QStringLiteral("王小明"));
}

TEST_F(LoginfrmTest, APasswordTypedAsTheNameNeverReachesTheLog)
{
    startUp();
    ASSERT_TRUE(userListFilled());
    logIn(QStringLiteral("user"), QString());
    login.show();
    // The password went into the name box; the names the list offered are
    // still logged as typed.
    logIn(QStringLiteral("pw<9>secret"), QStringLiteral("wrong"));
    logIn(QStringLiteral("admin"), QStringLiteral("wrong"));
    ASSERT_EQ(messages.messageTexts(), (QStringList{kWrongPassword, kWrongPassword}));
    usercmb()->setEditText(QString());
    TypeInto(usercmb(), QStringLiteral("pw<9>secret"));
    button("cancelcmd")->click();

    const QStringList records = logRecords();
    for (const QString& record : records)
        EXPECT_FALSE(record.contains(QStringLiteral("SECRET"))) << record.toStdString();
    const QStringList failed = withContent(records, QStringLiteral("登录失败"));
    QStringList remarks;
    for (const QString& record : failed)
        remarks.append(tavo::GetTagValue(record, QStringLiteral("操作员")) + QLatin1Char('|') +
                       tavo::GetTagValue(record, QStringLiteral("备注")));
    remarks.sort();
    const QString from = QStringLiteral("从[") + link.transport.fields().localIP + QStringLiteral("]尝试以用户：");
    EXPECT_EQ(remarks, (QStringList{"(无效用户名)|" + from + "(无效用户名)登录，失败",
                                    "ADMIN|" + from + "ADMIN登录，失败"}));
    const QStringList left = withContent(records, QStringLiteral("退出系统"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(tavo::GetTagValue(left[0], QStringLiteral("备注")),
              QStringLiteral("用户：(无效用户名)，姓名：王小明退出系统"));
}

TEST_F(LoginfrmTest, AnEndedSessionLeavesNoPasswordAndTheMenuComesBackWhereItWasLeft)
{
    useRealMenu();
    startUp();
    ASSERT_TRUE(userListFilled());

    // Logout through the menu's exit button.
    logIn(QStringLiteral("admin"), kPassword);
    ASSERT_NE(login.menu(), nullptr);
    const QPoint leftAt(37, 41);
    login.menu()->move(leftAt);
    QApplication::processEvents();
    login.menu()->findChild<QAbstractButton*>(QStringLiteral("exit_cmd"))->click();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(passtxt()->text(), QString());

    // The next login's fresh menu stands where the last one was left.
    logIn(QStringLiteral("admin"), kPassword);
    ASSERT_NE(login.menu(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(login.menu()->pos(), leftAt);

    // The session is lost while the menu is open.
    loseSession();
    EXPECT_TRUE(loginShown());
    EXPECT_EQ(passtxt()->text(), QString());
}
