// The department window against the in-process server, from an empty
// working folder: adding a department to both databases, a name that one
// database holds already, and deleting, refused while the detail item holds
// an employee.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/ui/frmBm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace hostra;
using namespace hostra::test;

namespace {

// Drives a department window through its add and delete clicks, with a client logged in over
// loopback, and checks the outcome in the server's own files as well as in the grid, the message
// boxes, the balloons and the log. The window is built without arguments, so the fixture connects
// and logs in first and then publishes the protocol and the login as globals. One test lets the
// window create the databases from nothing; the other creates and fills them before the window
// opens.
const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");

class frmBmE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&client.api);
        SetCurrentLogin(&login);
    }
    void TearDown() override
    {
        // The window goes while the protocol and login are still set, and both globals are cleared
        // before the fixture members they point to are destroyed.
        window.reset();
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // Tests call this after preparing the databases, because the list is already filled when it
    // returns.
    frmBm& open()
    {
        window = std::make_unique<frmBm>();
        window->show();
        return *window;
    }
    // The database file as the server keeps it.
    QString file(const QString& name) const
    {
        // Database names use a backslash while the path on disk needs a slash, and the content is
        // GBK. A file that cannot be opened gives an empty string, so hasItem answers false for a
        // missing database too.
        QFile f(server.path(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))));
        return f.open(QIODevice::ReadOnly) ? tavo::DecodeGbk(f.readAll()) : QString();
    }
    bool hasItem(const QString& database, const QString& item) const
    {
        return file(database).contains(QLatin1Char('<') + item + QLatin1Char('>'));
    }
    QStringList listed() const
    {
        QStringList names;
        // Row 0 holds the headings.
        for (int r = 1; r < window->Bmqd->Rows(); ++r)
            names << window->Bmqd->TextMatrix(r, 0) + " | " + window->Bmqd->TextMatrix(r, 1);
        return names;
    }

    QTemporaryDir root;
    TestServer server;
    TestClient client;
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
    RecordingPopupNotifier notifier;
    std::unique_ptr<frmBm> window;
};

}  // namespace

TEST_F(frmBmE2E, AddingCreatesTheItemInBothDatabasesAndADuplicateIsReported)
{
    frmBm& w = open();
    EXPECT_TRUE(listed().isEmpty());
    // The blanks around the name are deliberate: the item, the balloon and the log must all carry
    // it trimmed.
    w.Bmmc->setText(" 餐饮部 ");
    w.CmdAddBm_Click();
    EXPECT_TRUE(hasItem(kDetail, "餐饮部"));
    EXPECT_TRUE(hasItem(kSummary, "餐饮部"));
    EXPECT_EQ(listed(), QStringList({"1 | 餐饮部"}));
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].message, "成功增加部门：餐饮部");
    EXPECT_EQ(notifier.balloons[0].title, "成功");
    EXPECT_EQ(notifier.balloons[0].seconds, 3);
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"修改创建部门成功", "操作部门：餐饮部"}}));
    EXPECT_EQ(w.Bmmc->text(), "");
    EXPECT_TRUE(sink.calls.isEmpty());

    // 保安部 is in the summary database only; 工程部 comes after the list.
    ASSERT_EQ(client.api.CreateItem(kSummary, "保安部", QString()), 0);
    // Reloading between the two creations lets the grid know 保安部 but not 工程部, so the two rows
    // expected below also show that a refused add does not reload the list.
    w.LoadBmQd();
    ASSERT_EQ(client.api.CreateItem(kSummary, "工程部", QString()), 0);
    w.Bmmc->setText("保安部");
    w.CmdAddBm_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "不能增加部门：保安部，请检查部门名称是否有重复或错误!代码: 1");
    EXPECT_EQ(sink.calls[0].title, "失败");
    // This item did not exist before the click: the add made it, then failed on the summary
    // database, and did not take it back.
    EXPECT_TRUE(hasItem(kDetail, "保安部"));
    EXPECT_EQ(listed(), QStringList({"1 | 餐饮部", "2 | 保安部"}));
    EXPECT_EQ(w.Bmmc->text(), "保安部");
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(frmBmE2E, OnlyADepartmentWithBothItemsEmptyIsDeleted)
{
    ASSERT_EQ(client.api.CreateDatabase(kDetail), 0);
    ASSERT_EQ(client.api.CreateDatabase(kSummary), 0);
    for (const char* name : {"客房部", "工程部"}) {
        ASSERT_EQ(client.api.CreateItem(kDetail, name, QString()), 0);
        ASSERT_EQ(client.api.CreateItem(kSummary, name, QString()), 0);
    }
    // An employee whose summary record was lost.
    ASSERT_EQ(client.api.WriteRecord(kDetail, "客房部", "001", "<编号>001</编号>\r\n<姓名>王五</姓名>"), 0);
    frmBm& w = open();
    ASSERT_EQ(listed(), QStringList({"1 | 客房部", "2 | 工程部"}));

    w.Bmqd->SetRow(1);
    w.CmdDelBm_Click();
    // The summary item is empty, so only the employee in the detail item can have caused this
    // refusal.
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "禁止");
    EXPECT_EQ(sink.calls[0].text, "删除该部门，其下的员工信息也将删除，该部门非空，先删除员工信息，方可进行本操作！");
    EXPECT_TRUE(hasItem(kDetail, "客房部"));
    EXPECT_TRUE(hasItem(kSummary, "客房部"));
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    w.Bmqd->SetRow(2);
    w.CmdDelBm_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(hasItem(kDetail, "工程部"));
    EXPECT_FALSE(hasItem(kSummary, "工程部"));
    // The deleted name is put into the entry box.
    EXPECT_EQ(w.Bmmc->text(), "工程部");
    EXPECT_EQ(listed(), QStringList({"1 | 客房部"}));
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"删除部门", "操作部门：工程部"}}));
}
