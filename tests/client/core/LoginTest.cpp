// Logins against the real server: the login window's choice between the
// empty and the typed password, and the product identifier of the
// configuration.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/ClientConfig.h"
#include "client/core/Login.h"

#include <QTemporaryDir>

using namespace hostra;
using namespace hostra::test;

namespace {

// ADMIN has the password pw1; USER has none.
class LoginChoice : public ::testing::Test {
protected:
    // No connection is opened here. Only the port is stored in the transport's fields, after
    // start() since it is read from the running server, and LoginEmptyOrTyped has to connect by
    // itself.
    void SetUp() override
    {
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")),
                     QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>") +
                         kPassword +
                         QStringLiteral("</密码>\r\n</ADMIN>\r\n<USER>\r\n<姓名>王小明</姓名>\r\n</USER>\r\n</操作员定义>\r\n"));
        ASSERT_TRUE(server.start());
        client.transport.fields().Port = QString::number(server.port());
    }

    TestServer server;
    TestClient client;
};

}  // namespace

// The login counts show the order of attempts: the empty password goes first and the typed one
// only after a refusal. USER is in after one login whatever was typed, while the right password
// for kUser takes two. With nothing typed the second attempt is still made, so that case counts 2
// as well.
TEST_F(LoginChoice, EachOutcomeWithTheLoginsItTook)
{
    const struct {
        const char* name;
        QString user;
        QString typed;
        LoginOutcome outcome;
        int logins;  // requests 登录 the server finished
    } cases[] = {
        {"no password, something typed", QStringLiteral("USER"), QStringLiteral("anything"), LoginOutcome::WithoutPassword, 1},
        {"no password, nothing typed", QStringLiteral("USER"), QString(), LoginOutcome::WithoutPassword, 1},
        {"the right password", kUser, kPassword, LoginOutcome::WithPassword, 2},
        {"a wrong password", kUser, QStringLiteral("wrong"), LoginOutcome::Refused, 2},
        {"nothing typed for a password", kUser, QString(), LoginOutcome::Refused, 2},
        {"an unknown operator", QStringLiteral("NOBODY"), kPassword, LoginOutcome::Refused, 2},
    };
    for (const auto& c : cases) {
        // The server's count keeps growing over the cases, so only the difference belongs to this
        // one.
        const int before = server.finished(QStringLiteral("登录"));
        EXPECT_EQ(LoginEmptyOrTyped(client.exchange, c.user, c.typed), c.outcome) << c.name;
        EXPECT_EQ(server.finished(QStringLiteral("登录")) - before, c.logins) << c.name;
        const bool in = c.outcome == LoginOutcome::WithoutPassword || c.outcome == LoginOutcome::WithPassword;
        // All cases share one client. After "the right password" has set UserName, the refused
        // case that follows must leave it empty again.
        EXPECT_EQ(client.transport.fields().UserName, in ? c.user : QString()) << c.name;
    }
}

TEST_F(LoginChoice, WithTheServerDownThereIsNoConnection)
{
    // A login that works first shows that the later NoConnection comes from stopping the server
    // and not from the setup.
    ASSERT_EQ(LoginEmptyOrTyped(client.exchange, kUser, kPassword), LoginOutcome::WithPassword);
    server.stop();
    // The client learns of the closed socket only through its events. Without this wait the next
    // login could start while the transport still counts as connected.
    ASSERT_TRUE(WaitFor([this] { return client.transport.ConnectionState() == Conn::Closed; }));
    EXPECT_EQ(LoginEmptyOrTyped(client.exchange, kUser, kPassword), LoginOutcome::NoConnection);
}

// Two clients differ only in where their product identifier comes from: a default ClientConfig or
// the file. The first is refused and the second gets in, so the value read from the file is what
// decides.
TEST(ClientConfig, ProductIdFromTheFileMatchesAServerWithTheSameSetting)
{
    TestServer server(QStringLiteral("<特许标识>HOTEL</特许标识>\r\n"));
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Hotel.Cfg"));
    WriteGbkFile(path, QStringLiteral("<特许标识>HOTEL</特许标识>\r\n"));

    TestClient withDefault;
    ASSERT_EQ(withDefault.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    // Connecting succeeded before the identifier was set, so a mismatch shows up only as a refused
    // login.
    withDefault.transport.fields().ProdID = ClientConfig().productId;
    EXPECT_EQ(Login(withDefault.exchange, kUser, kPassword), -1);

    TestClient configured;
    ASSERT_EQ(configured.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    configured.transport.fields().ProdID = ClientConfig::Read(path).productId;
    EXPECT_EQ(Login(configured.exchange, kUser, kPassword), 0);
}
