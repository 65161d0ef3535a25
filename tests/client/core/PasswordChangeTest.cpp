/*
 * Runs ChangePassword against a test server whose user database is a file on disk, and judges the
 * outcome by the returned result, by what the file holds afterwards and by fresh logins. The base
 * fixture writes the file, starts the server, connects and logs the operator in, in that order.
 * Derived fixtures change the operator's record or the server's configuration. ScriptedReads sits
 * between the procedures and the connection to replace the reply to one command while the rest
 * goes through.
 */
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/rules/SettledWrite.h"
#include "client/core/PasswordChange.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kOperator = QStringLiteral("CLERK");
const QString kOld = QStringLiteral("old-1");

// Builds a database of two operators. ADMIN is fixed and holds 用户管理; CLERK gets exactly the fields
// passed in, so a test can add fields to the record under change.
QString OperatorDatabase(const QString& clerkFields)
{
    return QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>pw1</密码>\r\n"
                          "<岗位码>用户管理\r\n</岗位码>\r\n</ADMIN>\r\n<CLERK>\r\n") +
           clerkFields + QStringLiteral("\r\n</CLERK>\r\n</操作员定义>\r\n");
}

// The password here must equal kOld, or the login in SetUp fails. The posts don't include 用户管理, so
// this operator changes the password without account rights.
const QString kClerkFields = QStringLiteral("<姓名>张三</姓名>\r\n<部门>前台</部门>\r\n<密码>old-1</密码>\r\n"
                                            "<岗位码>密码设定\r\n前台接待\r\n</岗位码>\r\n<MAC地址></MAC地址>");

// Gives the raw bytes, so comparing two results also shows a rewrite that differs only in blanks
// or line ends. A file that can't be opened gives an empty array.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes the whole file from GBK and cuts out what stands between the operator's own tags, so
// ADMIN's fields of the same names don't get in the way.
QString ClerkRecord(const QString& path)
{
    return tavo::GetTagValue(tavo::DecodeGbk(ReadBytes(path)), kOperator);
}

// Passes every request through, but answers 读取记录 with a scripted reply.
class ScriptedReads final : public CommandChannel {
public:
    ScriptedReads(CommandChannel& real, QString readReply) : m_real(real), m_reply(std::move(readReply)) {}
    QString SendCommand(const QString& request) override
    {
        // The match includes the command's tags, so 缓冲读取记录, whose name ends in the same words,
        // still goes to the real channel.
        if (request.contains(QStringLiteral("<命令>读取记录</命令>")))
            return m_reply;
        return m_real.SendCommand(request);
    }

private:
    // Held by reference, so the wrapped channel must outlive this object.
    CommandChannel& m_real;
    QString m_reply;
};

class PasswordChangeTest : public ::testing::Test {
protected:
    // The configuration goes to the server's constructor, before SetUp starts it; a derived
    // fixture passes its own text here.
    explicit PasswordChangeTest(const QString& config = {}) : server(config) {}

    void SetUp() override
    {
        // Written before the server starts, so the operator is there when the login below asks for
        // it.
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")), OperatorDatabase(kClerkFields));
        ASSERT_TRUE(server.start());
        client.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kOperator, kOld), 0);
    }
    // Logs in through a client of its own, which leaves the fixture's session alone. A failed
    // connection gives -99, so it can't pass for the 0 of a login that succeeded.
    int loginWith(const QString& password)
    {
        TestClient other;
        other.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        if (other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()) != 0)
            return -99;
        return Login(other.exchange, kOperator, password);
    }

    TestServer server;
    TestClient client;
};

}  // namespace

TEST_F(PasswordChangeTest, RefusedBeforeAnythingIsSent)
{
    struct Case {
        QString newPass;
        QString retyped;
        QString user;
        PasswordChangeResult result;
    };
    // The two lengths sit on either side of the limit: exactly kMaxPasswordLength characters is
    // accepted at the end of this test, one more is refused.
    const QString longest(kMaxPasswordLength, QLatin1Char('p'));
    const QString tooLong = longest + QLatin1Char('p');
    const QList<Case> cases = {
        {QStringLiteral("new-1"), QStringLiteral("new-2"), kOperator, PasswordChangeResult::Mismatch},
        {QStringLiteral("new-1"), QStringLiteral("new-1"), QString(), PasswordChangeResult::NoUser},
        {tooLong, tooLong, kOperator, PasswordChangeResult::Refused},
        {QStringLiteral("a<b"), QStringLiteral("a<b"), kOperator, PasswordChangeResult::Refused},
        {QStringLiteral("a>b"), QStringLiteral("a>b"), kOperator, PasswordChangeResult::Refused},
    };
    const QByteArray before = ReadBytes(server.path(QStringLiteral("USER.RVL")));
    for (const Case& c : cases) {
        const int requests = server.requestsStarted();
        // The old password is right in each case, so the result comes from the new password, its
        // retyped copy or the missing user alone.
        EXPECT_EQ(ChangePassword(client.exchange, client.api, c.user, kOld, c.newPass, c.retyped, SettledRecordWriter(client.api)), c.result)
            << c.newPass.toStdString();
        // An unchanged count shows that the refusal is made on the client, before even the old
        // password is checked with the server.
        EXPECT_EQ(server.requestsStarted(), requests) << c.newPass.toStdString();
    }
    EXPECT_EQ(ReadBytes(server.path(QStringLiteral("USER.RVL"))), before);

    // The longest password the digest proves is taken.
    EXPECT_EQ(ChangePassword(client.exchange, client.api, kOperator, kOld, longest, longest, SettledRecordWriter(client.api)),
              PasswordChangeResult::Changed);
    EXPECT_EQ(loginWith(longest), 0);
}

TEST_F(PasswordChangeTest, WrongOldPasswordChangesNothing)
{
    const QByteArray before = ReadBytes(server.path(QStringLiteral("USER.RVL")));
    // The new password and its copy agree and are well formed, so only the check of the old one
    // can stop the change.
    EXPECT_EQ(ChangePassword(client.exchange, client.api, kOperator, QStringLiteral("guess"), QStringLiteral("n"),
                             QStringLiteral("n"), SettledRecordWriter(client.api)),
              PasswordChangeResult::VerifyFailed);
    EXPECT_EQ(ReadBytes(server.path(QStringLiteral("USER.RVL"))), before);
}

TEST_F(PasswordChangeTest, OperatorWithoutAccountRightsChangesOnlyTheirPassword)
{
    const QString before = ClerkRecord(server.path(QStringLiteral("USER.RVL")));
    // Without this, an empty record would make the field comparisons below compare nothing with
    // nothing.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(ChangePassword(client.exchange, client.api, kOperator, kOld, QStringLiteral("new-1"),
                             QStringLiteral("new-1"), SettledRecordWriter(client.api)),
              PasswordChangeResult::Changed);

    const QString after = ClerkRecord(server.path(QStringLiteral("USER.RVL")));
    EXPECT_EQ(tavo::GetTagValue(after, QStringLiteral("密码")), QStringLiteral("new-1"));
    for (const char* field : {"姓名", "部门", "岗位码", "MAC地址"})
        EXPECT_EQ(tavo::GetTagValue(after, QString::fromUtf8(field)), tavo::GetTagValue(before, QString::fromUtf8(field)))
            << field;
    // This field is empty from the start, so its tag is looked for too: the change has to keep an
    // empty field, not drop it.
    EXPECT_TRUE(after.contains(QStringLiteral("<MAC地址>")));
    EXPECT_EQ(loginWith(QStringLiteral("new-1")), 0);
    // The old password must stop working; a login that accepted both would pass the line above.
    EXPECT_NE(loginWith(kOld), 0);
}

TEST_F(PasswordChangeTest, EmptyNewPasswordRemovesTheField)
{
    EXPECT_EQ(ChangePassword(client.exchange, client.api, kOperator, kOld, QString(), QString(), SettledRecordWriter(client.api)),
              PasswordChangeResult::Changed);
    const QString after = ClerkRecord(server.path(QStringLiteral("USER.RVL")));
    // An empty password is stored by leaving the field out, not as an empty pair of tags. The
    // server then accepts a login with an empty password.
    EXPECT_FALSE(after.contains(QStringLiteral("<密码>")));
    EXPECT_EQ(tavo::GetTagValue(after, QStringLiteral("姓名")), QStringLiteral("张三"));
    EXPECT_EQ(loginWith(QString()), 0);
}

TEST_F(PasswordChangeTest, FailedReadWritesNothing)
{
    const QByteArray before = ReadBytes(server.path(QStringLiteral("USER.RVL")));
    // The server's error, another element, nothing, a refused request, a lost reply.
    for (const QString& reply : {QStringLiteral("<ERROR>\r\n读取失败\r\n</ERROR>\r\n"),
                                 QStringLiteral("<OTHER>\r\n<密码>x</密码>\r\n</OTHER>\r\n"), QString(),
                                 kNoConnectionReply, kTimeoutReply}) {
        ScriptedReads scripted(client.exchange, reply);
        // ChangePassword gets two ways to the server. The old password is checked over the real
        // connection and passes; the record is read through this api, where the scripted reply
        // comes back. So the result is SaveFailed and not VerifyFailed.
        ServApi api(scripted, FastTiming());
        EXPECT_EQ(ChangePassword(client.exchange, api, kOperator, kOld, QStringLiteral("new-1"),
                                 QStringLiteral("new-1"), SettledRecordWriter(api)),
                  PasswordChangeResult::SaveFailed)
            << reply.toStdString();
    }
    EXPECT_EQ(ReadBytes(server.path(QStringLiteral("USER.RVL"))), before);
    // The bytes are the same, and the server also still accepts the old password.
    EXPECT_EQ(loginWith(kOld), 0);
}

namespace {
// An operator whose record holds the verdict blocks' text in a field of its
// own: the read is judged by its frame, so the record is the operator's.
class MarkedRecordTest : public PasswordChangeTest {
protected:
    // Repeats the base steps instead of calling them, because PasswordChangeTest::SetUp would
    // write the plain database over this one before starting the server.
    void SetUp() override
    {
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")),
                     OperatorDatabase(kClerkFields + QStringLiteral("\r\n<备注><ERROR>停用</ERROR><SUCCESS>启用</SUCCESS></备注>")));
        ASSERT_TRUE(server.start());
        client.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kOperator, kOld), 0);
    }
};
}  // namespace

TEST_F(MarkedRecordTest, ARecordHoldingVerdictTextIsChangedAndKeepsIt)
{
    EXPECT_EQ(ChangePassword(client.exchange, client.api, kOperator, kOld, QStringLiteral("new-1"),
                             QStringLiteral("new-1"), SettledRecordWriter(client.api)),
              PasswordChangeResult::Changed);
    const QString after = ClerkRecord(server.path(QStringLiteral("USER.RVL")));
    // The markers must come back exactly as stored: the change replaces the password and carries
    // the rest of the record along.
    EXPECT_EQ(tavo::GetTagValue(after, QStringLiteral("备注")), QStringLiteral("<ERROR>停用</ERROR><SUCCESS>启用</SUCCESS>"));
    EXPECT_EQ(loginWith(QStringLiteral("new-1")), 0);
}

namespace {
// The configuration names OPS.RVL as the user database. USER.RVL exists as well with the same
// operator and password, so only the file contents tell which one a change reached.
class OtherUserDatabaseTest : public PasswordChangeTest {
protected:
    OtherUserDatabaseTest() : PasswordChangeTest(QStringLiteral("<用户库>OPS.RVL</用户库>\r\n")) {}
    void SetUp() override
    {
        // Must come before the base SetUp, which starts the server and logs in against this file.
        WriteGbkFile(server.path(QStringLiteral("OPS.RVL")), OperatorDatabase(kClerkFields));
        PasswordChangeTest::SetUp();
    }
};
}  // namespace

TEST_F(OtherUserDatabaseTest, TheChangeLandsInTheServersUserDatabase)
{
    const QByteArray defaultBefore = ReadBytes(server.path(QStringLiteral("USER.RVL")));
    EXPECT_EQ(ChangePassword(client.exchange, client.api, kOperator, kOld, QStringLiteral("new-1"),
                             QStringLiteral("new-1"), SettledRecordWriter(client.api)),
              PasswordChangeResult::Changed);
    EXPECT_EQ(tavo::GetTagValue(ClerkRecord(server.path(QStringLiteral("OPS.RVL"))), QStringLiteral("密码")),
              QStringLiteral("new-1"));
    EXPECT_EQ(ReadBytes(server.path(QStringLiteral("USER.RVL"))), defaultBefore);
    // USER.RVL still holds the old password, so this login succeeds only if the server reads
    // OPS.RVL.
    EXPECT_EQ(loginWith(QStringLiteral("new-1")), 0);
}
