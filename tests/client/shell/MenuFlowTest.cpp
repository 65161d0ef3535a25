// The menu and the password window as the program binds them to the login
// window, against the in-process server.
#include "tests/client/core/ClientTestSupport.h"

#include "client/widgets/ImageButton.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/LoginSession.h"
#include "client/core/SaveLogRec.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/SetPass.h"
#include "client/shell/WindowRegistry.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// Kept apart from the user file because the password test builds its expected record from the same
// text. The line breaks are part of that comparison.
const QString kClerkFields = QStringLiteral(
    "<姓名>张三</姓名>\r\n<部门>人事</部门>\r\n<密码>c1</密码>\r\n"
    "<岗位码>密码设定\r\n人事管理\r\n 部门设定\r\n前台接待\r\n</岗位码>\r\n<MAC地址></MAC地址>");

// The rights of CLERK and BOSS share no group, so a menu still carrying the previous operator's
// rights is noticed after a change of login.
QString Users()
{
    return QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<CLERK>\r\n") + kClerkFields +
           QStringLiteral("\r\n</CLERK>\r\n<BOSS>\r\n<姓名>李四</姓名>\r\n<密码>b1</密码>\r\n"
                          "<岗位码>系统管理\r\n 系统参数\r\n</岗位码>\r\n</BOSS>\r\n"
                          "<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>pw1</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n");
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MenuFlowTest : public ::testing::Test {
protected:
    // The order matters: the user file exists before the server starts, the port is known only
    // after the start, and the menu hooks are bound before the login window is shown and started
    // up.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")), Users());
        ASSERT_TRUE(server.start());
        BindMenuHooks(login, link, windows);
        login.setQuitHook([] {});
        ClientConfig config;
        config.port = server.port();
        login.show();
        login.startUp(config);
    }
    void TearDown() override
    {
        // These settings are static and outlive the fixture, so they are put back for the next
        // test.
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }

    // Goes through the window's own controls, as an operator would. It reports nothing; a test
    // finds out from menu() whether the login succeeded, directly after the call.
    void logIn(const QString& name, const QString& password)
    {
        login.findChild<QComboBox*>(QStringLiteral("usercmb"))->setEditText(name);
        login.findChild<QLineEdit*>(QStringLiteral("passtxt"))->setText(password);
        login.findChild<QPushButton*>(QStringLiteral("Logincmd"))->click();
    }
    Mainfrm* menu() { return qobject_cast<Mainfrm*>(login.menu()); }

    // The operation-log records of today, read through a client of its own.
    QStringList logRecords()
    {
        // A separate client leaves the connection and the session of the login window under test
        // untouched.
        TestClient reader;
        reader.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        // A failure comes back as one marker text. It has neither of the tags count() compares, so
        // it matches no record and the expected number is missed.
        if (reader.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()) != 0 ||
            Login(reader.exchange, kUser, kPassword) != 0)
            return {QStringLiteral("no reader")};
        // The real date, as no fixed clock is installed in this fixture. The database name is
        // built from two forms of it: for 5 May 2030 they are 2030-05-05 and 300505.
        const QDate today = QDate::currentDate();
        const QString db = LogDatabaseName(QStringLiteral("BglogRec\\"), today.toString(QStringLiteral("yyyy-MM-dd")),
                                           today.toString(QStringLiteral("yyMMdd")));
        QStringList records;
        // Records are numbered from 1, and the first empty name marks the end; the number of
        // records is not asked for beforehand.
        for (int n = 1;; ++n) {
            const QString key = reader.api.GetRecordName(db, kLogItem, n);
            if (key.isEmpty())
                break;
            records.append(reader.api.ReadRecord(db, kLogItem, key));
        }
        return records;
    }
    // Content and remark must both match exactly. The tests expect 1, so a record written twice
    // fails as well as one never written.
    static int count(const QStringList& records, const QString& content, const QString& remark)
    {
        int n = 0;
        for (const QString& r : records) {
            if (tavo::GetTagValue(r, QStringLiteral("操作内容")) == content &&
                tavo::GetTagValue(r, QStringLiteral("备注")) == remark)
                ++n;
        }
        return n;
    }
    // 0 means the server accepted the name and password; -99 means there was no connection to try
    // them on.
    int loginWith(const QString& name, const QString& password)
    {
        TestClient other;
        other.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        if (other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()) != 0)
            return -99;
        return Login(other.exchange, name, password);
    }

    QTemporaryDir root;
    TestServer server;
    RecordingMessageSink messages;
    ClientLink link{FastTiming()};
    // The login window is built from the link and the session, so both are declared before it and
    // destroyed after it.
    LoginSession session;
    Loginfrm login{link, session};
    WindowRegistry windows;
};

}  // namespace

TEST_F(MenuFlowTest, DepartmentsWriteTheirLogRecordBeforeTheWindowAppears)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    ASSERT_NE(menu(), nullptr);
    QStringList seenAtCreation;
    windows.registerWindow(QStringLiteral("frmBm"), [this, &seenAtCreation](QWidget* owner) {
        // Reads the log while the window is still being created. The record must have reached the
        // server by then, not merely have been queued.
        seenAtCreation = logRecords();
        auto* w = new QWidget(owner, Qt::Window);
        w->setObjectName(QStringLiteral("frmBm"));
        return w;
    });
    menu()->groupButton(QStringLiteral("Rsgl_cmd"))->click();
    menu()->functionButton(QStringLiteral("Bmsd_cmd"))->click();
    EXPECT_EQ(count(seenAtCreation, QStringLiteral("人事管理"), QStringLiteral("单位部门设定")), 1);
    ASSERT_NE(windows.window(QStringLiteral("frmBm")), nullptr);
    EXPECT_TRUE(windows.window(QStringLiteral("frmBm"))->isVisible());
    EXPECT_EQ(windows.window(QStringLiteral("frmBm"))->parentWidget(), menu());
}

TEST_F(MenuFlowTest, ExitReturnsToTheLoginAndTheNextLoginGetsAFreshMenu)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    // A QPointer turns null when the menu is deleted, which is how the test later tells a fresh
    // menu from the old one shown again.
    QPointer<Mainfrm> first = menu();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(first->groupButton(QStringLiteral("Rsgl_cmd"))->isEnabled());

    const QString work = AppPaths::runTempDir();
    for (const char* name : {"a.jpg", "b.GIF", "c.Bmp", "keep.txt"}) {
        QFile f(QDir(work).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A picture outside the work folder, to show that the exit clears that folder and nothing
    // beside it.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("menu-beside-test.jpg"));
    {
        QFile f(beside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    first->findChild<ImageButton*>(QStringLiteral("exit_cmd"))->click();
    EXPECT_TRUE(login.isVisible());
    // Hidden, not deleted: the old menu lives on until the next login.
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
    EXPECT_TRUE(QFile::exists(beside));
    // The program's folder is not temporary, so the test has to remove its own file.
    QFile::remove(beside);

    logIn(QStringLiteral("BOSS"), QStringLiteral("b1"));
    // The new login has deleted the earlier operator's menu instead of giving it new rights.
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_TRUE(menu()->groupButton(QStringLiteral("Xtgl_cmd"))->isEnabled());
    EXPECT_FALSE(menu()->groupButton(QStringLiteral("Rsgl_cmd"))->isEnabled());
    EXPECT_FALSE(menu()->groupButton(QStringLiteral("Qtjd_cmd"))->isEnabled());
}

TEST_F(MenuFlowTest, PasswordWindowChangesTheOperatorsOwnPassword)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    ASSERT_TRUE(login.findChild<QPushButton*>(QStringLiteral("SetPassCmd"))->isEnabled());
    login.findChild<QPushButton*>(QStringLiteral("SetPassCmd"))->click();
    SetPass* window = login.findChild<SetPass*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("修改个人密码"));
    auto box = [window](const char* name) { return window->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    EXPECT_EQ(box("UserID")->text(), QStringLiteral("CLERK"));
    EXPECT_EQ(box("UserName")->text(), QStringLiteral("张三"));
    EXPECT_FALSE(box("UserID")->isEnabled());
    EXPECT_EQ(box("OldPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box("NewPass")->toolTip(), QStringLiteral("请输入新的密码"));
    // Fills all three boxes each time, since the previous step has emptied some or all of them,
    // and clears the messages so that each step sees its own.
    auto fill = [&](const QString& old, const QString& fresh, const QString& again) {
        box("OldPass")->setText(old);
        box("NewPass")->setText(fresh);
        box("ReTypePass")->setText(again);
        messages.calls.clear();
    };
    // Taken before the first attempt, to prove byte by byte that a refused change leaves the file
    // alone.
    const QByteArray users = ReadBytes(server.path(QStringLiteral("USER.RVL")));

    // Differing new passwords: nothing sent, the old password kept.
    fill(QStringLiteral("c1"), QStringLiteral("n1"), QStringLiteral("n2"));
    int requests = server.requestsStarted();
    window->Image1_Click();
    // The two new passwords are compared in the window itself, so an unequal pair costs no
    // request.
    EXPECT_EQ(server.requestsStarted(), requests);
    EXPECT_EQ(messages.messageTexts(), QStringList{SetPass::kMismatch});
    EXPECT_EQ(box("OldPass")->text(), QStringLiteral("c1"));
    EXPECT_TRUE(box("NewPass")->text().isEmpty());
    EXPECT_TRUE(box("ReTypePass")->text().isEmpty());

    // A wrong old password: one log record, the critical box, all boxes empty.
    fill(QStringLiteral("bad"), QStringLiteral("n1"), QStringLiteral("n1"));
    window->Image1_Click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, SetPass::kVerifyFailed);
    EXPECT_EQ(messages.calls[0].title, SetPass::kVerifyFailedTitle);
    EXPECT_EQ(messages.calls[0].icon, tavo::ui::MsgIcon::Critical);
    for (const char* name : {"OldPass", "NewPass", "ReTypePass"})
        EXPECT_TRUE(box(name)->text().isEmpty()) << name;
    EXPECT_EQ(count(logRecords(), QStringLiteral("修改密码"), QStringLiteral("验证失败")), 1);
    EXPECT_EQ(ReadBytes(server.path(QStringLiteral("USER.RVL"))), users);

    // Success.
    fill(QStringLiteral("c1"), QStringLiteral("n1"), QStringLiteral("n1"));
    window->Image1_Click();
    EXPECT_EQ(messages.messageTexts(), QStringList{SetPass::kChanged});
    EXPECT_FALSE(window->isVisible());
    // Asked of the server by a new client, so the answer does not rest on anything the login
    // window remembers.
    EXPECT_EQ(loginWith(QStringLiteral("CLERK"), QStringLiteral("n1")), 0);
    EXPECT_NE(loginWith(QStringLiteral("CLERK"), QStringLiteral("c1")), 0);
    const QString record =
        tavo::GetTagValue(tavo::DecodeGbk(ReadBytes(server.path(QStringLiteral("USER.RVL")))), QStringLiteral("CLERK"));
    // The expected record is the original one with just the password exchanged, so a change that
    // lost or altered the name, the rights or another field would fail. trimmed() removes the line
    // breaks around the record in the file.
    EXPECT_EQ(record.trimmed(), tavo::ClientTag::SetTagValue(kClerkFields, QStringLiteral("密码"), QStringLiteral("n1")));
    EXPECT_EQ(count(logRecords(), QStringLiteral("修改密码"), QStringLiteral("成功")), 1);
}

TEST_F(MenuFlowTest, ClosingThePasswordWindowShowsTheMenuOnlyToTheOperatorStillAtTheDesk)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    // The login window in front of the menu, the operator still at the desk
    // (his session lost): closing the password window shows his menu.
    login.show();
    login.findChild<QPushButton*>(QStringLiteral("SetPassCmd"))->click();
    SetPass* window = login.findChild<SetPass*>();
    ASSERT_NE(window, nullptr);
    // The menu is hidden first, so that its being visible afterwards can only come from the
    // closing.
    menu()->hide();
    window->close();
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());

    // After the exit only a login brings a menu back.
    menu()->findChild<ImageButton*>(QStringLiteral("exit_cmd"))->click();
    // The menu object still exists after the exit, so the closing of the password window could
    // show it; the operator having left is what must prevent that.
    ASSERT_FALSE(menu()->isVisible());
    login.findChild<QPushButton*>(QStringLiteral("SetPassCmd"))->click();
    // Looked up anew, because the window found before has been closed.
    window = login.findChild<SetPass*>();
    ASSERT_NE(window, nullptr);
    window->close();
    ASSERT_NE(menu(), nullptr);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_TRUE(login.isVisible());
}

TEST_F(MenuFlowTest, PasswordWindowUnloadsWhenItLosesActivation)
{
    logIn(QStringLiteral("CLERK"), QStringLiteral("c1"));
    menu()->hide();
    login.findChild<QPushButton*>(QStringLiteral("SetPassCmd"))->click();
    // A QPointer, because the window is expected to delete itself and the test has to watch that
    // happen.
    QPointer<SetPass> window = login.findChild<SetPass*>();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    // Activation arrives through the event loop, and a window that was never active could not lose
    // it.
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));

    QWidget other;
    other.show();
    other.activateWindow();
    // The deletion also needs the event loop, hence the wait. Unloading in this way has to bring
    // the menu back just as closing does.
    EXPECT_TRUE(WaitFor([&] { return window.isNull(); }));
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isVisible());
}
