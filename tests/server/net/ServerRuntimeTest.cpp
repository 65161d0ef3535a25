// The runtime over real loopback sockets, started on port 0.
#include "server/net/ServerRuntime.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

// Runs the event loop until the condition holds or the time is up.

QString Request(const QString& word, const QString& args = {}, const QString& serial = QStringLiteral("CmdID:001"))
{
    return QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n") + args + QStringLiteral("<命令流水号>") + serial +
           QStringLiteral("</命令流水号>\r\n");
}

struct Client {
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QIODevice::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    void send(const QString& text) { socket.write(EncodeWireText(text)); }
    QString text() const { return DecodeGbk(received); }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    QTcpSocket socket;
    QByteArray received;
};

class Runtime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void Start(const QString& config = QStringLiteral("<端口>0</端口>\r\n"))
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(config));
        f.close();
        runtime = std::make_unique<ServerRuntime>(dir.path());
        runtime->start();
        ASSERT_TRUE(runtime->startListening()) << runtime->errorString().toStdString();
    }
    ServerCore& core() { return runtime->core(); }
    // Connects a client and waits until the server has put it on a channel.
    Client& Connect(int expectedChannel)
    {
        clients.push_back(std::make_unique<Client>(runtime->serverPort()));
        EXPECT_TRUE(WaitFor([&] { return core().channel(expectedChannel).isConnected(); }));
        return *clients.back();
    }
    QStringList SystemLog() const
    {
        return ServerLog::Texts(runtime->log().systemLines());
    }
    QStringList ChannelLog(int ch) const
    {
        return ServerLog::Texts(runtime->log().channelLines(ch));
    }

    QTemporaryDir dir;
    std::unique_ptr<ServerRuntime> runtime;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(Runtime, TwentyConnectionsAreServedAndATwentyFirstIsRefused)
{
    Start();
    for (int i = 0; i < ServerCore::kChannelCount; ++i)
        Connect(i);
    EXPECT_EQ(core().FindFreeChannel(), -1);

    Client extra(runtime->serverPort());
    ASSERT_TRUE(WaitFor([&] { return extra.closed() && !extra.received.isEmpty(); }));
    EXPECT_EQ(extra.received, EncodeWireText(u"端口全忙，没有可用连接！"));
    EXPECT_TRUE(SystemLog().contains(QStringLiteral("用户数太多，端口全忙，没有可用连接！")));

    // The twenty stay connected and served.
    for (auto& client : clients)
        client->send(Request(QStringLiteral("读取时间")));
    const QString refusal = QStringLiteral("<CmdID:001><ERROR>请重新登录！</ERROR>\r\n</CmdID:001>");
    EXPECT_TRUE(WaitFor([&] {
        for (auto& client : clients) {
            if (client->text() != refusal)
                return false;
        }
        return true;
    }));
    EXPECT_TRUE(runtime->isListening());
}

TEST_F(Runtime, OnlyASilentLoggedInChannelIsCutAfterTheTimeOut)
{
    Start(QStringLiteral("<端口>0</端口>\r\n<超时时限>2</超时时限>\r\n"));
    Client& silent = Connect(0);
    Client& anonymous = Connect(1);
    core().channel(0).userName = QStringLiteral("USER");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return silent.closed(); }, 8000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 1900);  // cut at the third tick after the login
    EXPECT_LE(elapsed, 6000);
    EXPECT_FALSE(anonymous.closed());
    EXPECT_TRUE(core().channel(1).isConnected());
    EXPECT_EQ(core().channel(0).state(), ChannelState::Closed);
    EXPECT_EQ(ChannelLog(0).last(), QStringLiteral("连接强制中断于："));
}

TEST_F(Runtime, AClientThatClosesFreesItsChannelWithinAboutASecond)
{
    Start();
    Client& client = Connect(0);
    core().channel(0).userName = QStringLiteral("USER");
    client.socket.disconnectFromHost();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return core().channel(0).state() == ChannelState::Closed; }, 4000));
    EXPECT_LE(clock.elapsed(), 2500);
    EXPECT_TRUE(core().channel(0).userName.isEmpty());
    EXPECT_TRUE(ChannelLog(0).last().startsWith(QStringLiteral("客户端关闭端口")));
    EXPECT_EQ(core().FindFreeChannel(), 0);
}

TEST_F(Runtime, RecordCommandsRoundTripAndLogOffClosesAfterItsReply)
{
    Start();
    Client& client = Connect(0);
    core().channel(0).userName = QStringLiteral("USER");
    const QString args = QStringLiteral("<库文件名>房间\\客房.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n<记录>8101</记录>\r\n");
    client.send(Request(QStringLiteral("创建记录"), args + QStringLiteral("<记录值><房型>标准间</房型></记录值>\r\n"),
                        QStringLiteral("CmdID:010")));
    client.send(Request(QStringLiteral("读取记录"), args, QStringLiteral("CmdID:011")));
    const QString expected = QStringLiteral("<CmdID:010><SUCCESS>\r\n记录增加成功\r\n</SUCCESS>\r\n</CmdID:010>"
                                            "<CmdID:011><8101>\r\n<房型>标准间</房型>\r\n  </8101>\r\n</CmdID:011>");
    ASSERT_TRUE(WaitFor([&] { return client.text().size() >= expected.size(); }));
    EXPECT_EQ(client.text(), expected);
    EXPECT_EQ(core().channel(0).remoteAddress, QStringLiteral("127.0.0.1"));

    client.received.clear();
    client.send(Request(QStringLiteral("注销"), {}, QStringLiteral("CmdID:012")));
    ASSERT_TRUE(WaitFor([&] { return client.closed(); }));
    EXPECT_EQ(client.text(), QStringLiteral("<CmdID:012><SUCCESS>\r\n脱机！\r\n</SUCCESS>\r\n"));
    EXPECT_EQ(core().FindFreeChannel(), 0);
}

TEST_F(Runtime, AFloodBeforeLoginIsCutOff)
{
    Start();
    Client& client = Connect(0);
    client.socket.write(QByteArray(256 * 1024, 'x'));
    ASSERT_TRUE(WaitFor([&] { return client.closed(); }));
    EXPECT_TRUE(ChannelLog(0).contains(QStringLiteral("接收数据超出缓冲上限，连接中断")));
    // The channel is free for the next client.
    Connect(0).send(Request(QStringLiteral("读取时间")));
    EXPECT_TRUE(WaitFor([&] { return clients.back()->text().endsWith(QStringLiteral("</CmdID:001>")); }));
}

TEST_F(Runtime, AConfigurationWithOnlyThePortStartsOnThatPort)
{
    {
        QTcpServer probe;  // 7000 may be taken on this machine
        if (!probe.listen(QHostAddress::AnyIPv4, 7000))
            GTEST_SKIP() << "port 7000 is in use";
    }
    Start(QStringLiteral("<端口>7000</端口>\r\n"));
    EXPECT_EQ(runtime->serverPort(), 7000);
    EXPECT_EQ(runtime->config().TimeOutCnt, QStringLiteral("3600"));
    EXPECT_EQ(runtime->config().User_Define_file, QStringLiteral("USER.RVL"));
    Connect(0).send(Request(QStringLiteral("获取用户文件名")));
    core().channel(0).userName = QStringLiteral("USER");
    EXPECT_TRUE(WaitFor(
        [&] { return clients.back()->text() == QStringLiteral("<CmdID:001><用户文件名>USER.RVL</用户文件名>\r\n</CmdID:001>"); }));
}

TEST_F(Runtime, AMissingConfigurationIsReportedAndAPortInUseRefusesToStart)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    QFile f(QDir(dir.path()).filePath(QStringLiteral("other.cfg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EncodeWireText(QStringLiteral("<端口>%1</端口>").arg(taken.serverPort())));
    f.close();

    ServerRuntime missing(dir.path());
    EXPECT_FALSE(missing.start().fileRead);
    EXPECT_EQ(ServerLog::Texts(missing.log().systemLines()).first(),
              QStringLiteral("配置文件不存在，或打开错误！"));

    ServerRuntime busy(dir.path(), QStringLiteral("other.cfg"));
    EXPECT_TRUE(busy.start().fileRead);
    EXPECT_FALSE(busy.startListening());
    EXPECT_FALSE(busy.errorString().isEmpty());
    EXPECT_EQ(ServerLog::Texts(busy.log().systemLines()).last(),
              QStringLiteral("端口（%1）无法启动服务").arg(taken.serverPort()));
}

}  // namespace
}  // namespace tavo
