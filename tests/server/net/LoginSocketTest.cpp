// 登录 and the access policy over real loopback sockets, the runtime started
// on port 0 in a temporary working folder with a user database.
#include "server/core/LoginCommand.h"
#include "server/net/ServerRuntime.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

// Drives 登录 and the access rules the way a network client meets them: each test starts a runtime
// in a temporary folder, opens loopback connections to it and checks the reply bodies. A request
// is a run of tagged elements ending in a serial number, and its reply is complete once the
// closing mark of that serial has come in. The client's digest and the server's checks take their
// time from one replaceable source, so a test sets the hour for both sides at once. What a login
// changes is read back from the user database on disk.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 5, 3));
const QString kSerial = QStringLiteral("CmdID:001");


QString Record(const QString& key, const QString& fields)
{
    return OpenTag(key) + QStringLiteral("\r\n") + fields + QStringLiteral("\r\n") + CloseTag(key) + QStringLiteral("\r\n");
}

// The tests lean on the differences between these records: ZHANG and ADMIN carry different 岗位码
// values, NIGHT is shut out between 22:00 and 23:00, and NEWPC holds "?" as its MAC地址 and IP地址
// until a login fills them in.
const QString kUserDb =
    QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n") +
    Record(QStringLiteral("ZHANG"), QStringLiteral("<姓名>张三</姓名>\r\n<密码>pw</密码>\r\n<岗位码>密码设定\r\n</岗位码>")) +
    Record(QStringLiteral("ADMIN"), QStringLiteral("<姓名>管理</姓名>\r\n<密码>root</密码>\r\n<岗位码> 用户管理\r\n</岗位码>")) +
    Record(QStringLiteral("NIGHT"), QStringLiteral("<密码>n</密码>\r\n<限制时段>22:00 23:00</限制时段>")) +
    Record(QStringLiteral("NEWPC"), QStringLiteral("<密码>q</密码>\r\n<MAC地址>?</MAC地址>\r\n<IP地址>?</IP地址>")) +
    QStringLiteral("</操作员定义>\r\n");

// One client connection that sends a request and waits for its whole reply.
class Client {
public:
    explicit Client(quint16 port)
    {
        // The lambda keeps this, so a Client has to stay at one address for its whole life. A
        // reply may arrive in several reads, which are joined here in order.
        QObject::connect(&m_socket, &QIODevice::readyRead, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    QString Ask(const QString& word, const QList<std::pair<QString, QString>>& args = {})
    {
        // Every request carries the same serial, so bytes left from an earlier reply would already
        // end in the awaited mark and stop the wait at once.
        m_received.clear();
        QString text = QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n");
        for (const auto& [tag, value] : args)
            text += OpenTag(tag) + value + CloseTag(tag) + QStringLiteral("\r\n");
        text += QStringLiteral("<命令流水号>") + kSerial + QStringLiteral("</命令流水号>\r\n");
        m_socket.write(EncodeWireText(text));
        const QByteArray end = EncodeWireText(CloseTag(kSerial));
        // The end is looked for in the raw bytes and the text decoded only afterwards, so a
        // two-byte character split between two reads cannot spoil it.
        EXPECT_TRUE(WaitFor([&] { return m_received.endsWith(end); })) << word.toStdString();
        const QString reply = DecodeGbk(m_received);
        // Cuts off both marks. The serial has 9 characters, so the opening mark takes 9 + 2 = 11
        // and the closing one 9 + 3 = 12: a reply of 60 characters leaves the 37 that start at
        // position 11.
        return reply.mid(kSerial.size() + 2, reply.size() - 2 * kSerial.size() - 5);
    }

    QString LogIn(const QString& user, const QString& password, const QString& machine = QStringLiteral("12345678"))
    {
        // The digest is bound to a date, taken here from the source the test has set. A test that
        // changes the hour keeps the date of kNow, so that a refusal comes from the hour alone.
        const QString digest = *LoginDigest(kDefaultProductId, user, password, TimeStampNow().date());
        return Ask(QStringLiteral("登录"), {{QStringLiteral("用户名"), user},
                                           {QStringLiteral("密码"), digest},
                                           {QStringLiteral("MAC地址"), machine}});
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

QString Success(const QString& m) { return QStringLiteral("<SUCCESS>\r\n") + m + QStringLiteral("\r\n</SUCCESS>\r\n"); }
QString Error(const QString& m) { return QStringLiteral("<ERROR>\r\n") + m + QStringLiteral("\r\n</ERROR>\r\n"); }

const QString kAdmitted = Success(QStringLiteral("登录成功！"));

class LoginSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetTimeStampSource([] { return kNow; });
        // Port 0 lets the system pick a free port, so test runs cannot collide; Connect() asks the
        // runtime which one it got. Both files are written before the runtime exists, so it finds
        // them when it starts.
        Write(QStringLiteral("TAVO.CFG"), QStringLiteral("<端口>0</端口>\r\n"));
        Write(QStringLiteral("USER.RVL"), kUserDb);
        runtime = std::make_unique<ServerRuntime>(dir.path());
        runtime->start();
        ASSERT_TRUE(runtime->startListening()) << runtime->errorString().toStdString();
    }
    // The time source is shared by the whole process and would otherwise stay fixed for the tests
    // that run after this one.
    void TearDown() override { SetTimeStampSource({}); }

    void Write(const QString& name, const QString& text)
    {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(text));
    }
    // Reads the file itself, so a test sees what was really stored and not what a reply claims.
    // The item is cut out first and the user's record then looked up inside it.
    QString StoredRecord(const QString& user) const
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("USER.RVL")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return GetTagValue(GetTagValue(DecodeGbk(f.readAll()), kOperatorItem), user);
    }
    Client& Connect()
    {
        // The vector holds pointers, so a reference handed out earlier stays valid when another
        // client is added and the vector grows.
        clients.push_back(std::make_unique<Client>(runtime->serverPort()));
        return *clients.back();
    }

    // Members are destroyed in reverse order: the clients first, then the runtime, and the folder
    // only when nothing uses its files.
    QTemporaryDir dir;
    std::unique_ptr<ServerRuntime> runtime;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(LoginSocket, ACorrectDigestLogsInAndRecordCommandsThenWork)
{
    Client& c = Connect();
    const QList<std::pair<QString, QString>> write = {{QStringLiteral("库文件名"), QStringLiteral("h.rvl")},
                                                      {QStringLiteral("项目名"), QStringLiteral("客房")},
                                                      {QStringLiteral("记录"), QStringLiteral("K001")},
                                                      {QStringLiteral("记录值"), QStringLiteral("<房号>101</房号>")}};
    // This refusal has no line breaks inside its tags, unlike the replies Error() builds, so it is
    // spelled out.
    EXPECT_EQ(c.Ask(QStringLiteral("创建记录"), write), QStringLiteral("<ERROR>请重新登录！</ERROR>\r\n"));
    EXPECT_EQ(c.LogIn(QStringLiteral("ZHANG"), QStringLiteral("wrong")), Error(QStringLiteral("密码或日期错误！")));
    // A failed login must leave the connection as closed to record commands as it was before.
    EXPECT_EQ(c.Ask(QStringLiteral("创建记录"), write), QStringLiteral("<ERROR>请重新登录！</ERROR>\r\n"));

    EXPECT_EQ(c.LogIn(QStringLiteral("ZHANG"), QStringLiteral("pw")), kAdmitted);
    EXPECT_EQ(c.Ask(QStringLiteral("创建记录"), write), Success(QStringLiteral("记录增加成功")));
    EXPECT_EQ(GetTagValue(c.Ask(QStringLiteral("读取记录"), write.mid(0, 3)), QStringLiteral("房号")), QStringLiteral("101"));
}

TEST_F(LoginSocket, FieldNamesAreNoOperators)
{
    Client& c = Connect();
    // 姓名 and 密码 are tags inside the operator records. A search through the whole text would find
    // them, so the expected answer is the user name error and not the password error.
    for (const QString& name : {QStringLiteral("姓名"), QStringLiteral("密码")})
        EXPECT_EQ(c.LogIn(name, {}), Error(QStringLiteral("用户名错误！"))) << name.toStdString();
}

TEST_F(LoginSocket, BlockedHoursRefuseEitherPasswordByTheServersClock)
{
    Client& c = Connect();
    // 22:15 lies inside NIGHT's 22:00 to 23:00. The right and the wrong password get the same
    // answer, so during these hours a reply does not tell which of them was correct.
    SetTimeStampSource([] { return QDateTime(kNow.date(), QTime(22, 15)); });
    EXPECT_EQ(c.LogIn(QStringLiteral("NIGHT"), QStringLiteral("n")), Error(QStringLiteral("登录时段限制！")));
    EXPECT_EQ(c.LogIn(QStringLiteral("NIGHT"), QStringLiteral("x")), Error(QStringLiteral("登录时段限制！")));
    SetTimeStampSource([] { return QDateTime(kNow.date(), QTime(0, 0)); });
    EXPECT_EQ(c.LogIn(QStringLiteral("NIGHT"), QStringLiteral("n")), kAdmitted);
}

TEST_F(LoginSocket, OnlyTheFirstSuccessfulLoginBindsTheRecord)
{
    Client& c = Connect();
    // The failed attempt has to come first: once a login has succeeded the "?" marks are gone, and
    // it could no longer be seen whether a failure writes them.
    EXPECT_EQ(c.LogIn(QStringLiteral("NEWPC"), QStringLiteral("wrong"), QStringLiteral("55556666")),
              Error(QStringLiteral("密码或日期错误！")));
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWPC")), QStringLiteral("MAC地址")), QStringLiteral("?"));
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWPC")), QStringLiteral("IP地址")), QStringLiteral("?"));

    EXPECT_EQ(c.LogIn(QStringLiteral("NEWPC"), QStringLiteral("q"), QStringLiteral("55556666")), kAdmitted);
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWPC")), QStringLiteral("IP地址")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWPC")), QStringLiteral("MAC地址")), QStringLiteral("55556666"));
    // The record now holds fixed values, and the same machine at the same address must still match
    // them.
    EXPECT_EQ(c.LogIn(QStringLiteral("NEWPC"), QStringLiteral("q"), QStringLiteral("55556666")), kAdmitted);
}

TEST_F(LoginSocket, NobodyDownloadsTheUserDatabaseOrTheSettings)
{
    Client& zhang = Connect();
    Client& admin = Connect();
    ASSERT_EQ(zhang.LogIn(QStringLiteral("ZHANG"), QStringLiteral("pw")), kAdmitted);
    ASSERT_EQ(admin.LogIn(QStringLiteral("ADMIN"), QStringLiteral("root")), kAdmitted);
    for (Client* c : {&zhang, &admin}) {
        // Besides the exact name, another letter case and a leading space are tried, as neither
        // may lead around the refusal. ADMIN is refused just like ZHANG.
        for (const QString& name : {QStringLiteral("USER.RVL"), QStringLiteral("user.rvl"), QStringLiteral(" USER.RVL")})
            EXPECT_EQ(c->Ask(QStringLiteral("下载文件"), {{QStringLiteral("文件名"), name}}), Error(QStringLiteral("访问错误")));
        EXPECT_EQ(c->Ask(QStringLiteral("读取记录"), {{QStringLiteral("库文件名"), QStringLiteral("TAVO.CFG")},
                                                      {QStringLiteral("项目名"), {}},
                                                      {QStringLiteral("记录"), QStringLiteral("端口")}}),
                  Error(QStringLiteral("数据库操作错误")));
    }
    // The operator's own record is open to them; the list is not.
    const QList<std::pair<QString, QString>> own = {{QStringLiteral("库文件名"), QStringLiteral("USER.RVL")},
                                                    {QStringLiteral("项目名"), kOperatorItem},
                                                    {QStringLiteral("记录"), QStringLiteral("ZHANG")}};
    EXPECT_TRUE(zhang.Ask(QStringLiteral("读取记录"), own).startsWith(QStringLiteral("<ZHANG>")));
    // The first two arguments leave out the record key, which turns the same request into one for
    // the list of all operators. ZHANG is refused it, while ADMIN gets it.
    EXPECT_EQ(zhang.Ask(QStringLiteral("记录清单"), own.mid(0, 2)), Error(QStringLiteral("数据库操作错误")));
    EXPECT_TRUE(admin.Ask(QStringLiteral("记录清单"), own.mid(0, 2)).contains(QStringLiteral("NEWPC\r\n")));
}

}  // namespace
}  // namespace tavo
