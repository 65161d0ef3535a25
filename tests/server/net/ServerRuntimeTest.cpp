// The runtime over real loopback sockets, started on port 0.
#include "server/core/CommandContext.h"
#include "server/net/ServerRuntime.h"
#include "shared/text/TaggedText.h"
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

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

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

// A blocking client socket for a thread of its own, so the server's event
// loop runs in the test's thread meanwhile. Sends never raise SIGPIPE.
class RawClient {
public:
    explicit RawClient(quint16 port, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const timeval timeout{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(m_fd); }

    bool connected() const { return m_connected; }

    // False once the connection is gone (or a send waited ten seconds).
    bool send(const QByteArray& bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Reads until the bytes end with `end` (empty: until the peer closes), an
    // error, or the time is up. `reset`: the connection ended with an error.
    QByteArray receive(const QByteArray& end, int timeoutMs, bool* reset = nullptr)
    {
        const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        QByteArray got;
        char buf[65536];
        while (end.isEmpty() || !got.endsWith(end)) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n < 0 && reset)
                *reset = errno != EAGAIN && errno != EWOULDBLOCK;
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        return got;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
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

// A refused client that has already sent its request still reads the notice:
// the server does not close with the request unread, which would reset the
// connection and drop the notice.
TEST_F(Runtime, ATwentyFirstConnectionThatSendsAtOnceReadsTheNotice)
{
    Start();
    for (int i = 0; i < ServerCore::kChannelCount; ++i)
        Connect(i);
    const QByteArray notice = EncodeWireText(u"端口全忙，没有可用连接！");
    const quint16 port = runtime->serverPort();
    for (const qsizetype size : {qsizetype(0), qsizetype(60), qsizetype(60), qsizetype(60), qsizetype(60), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        std::atomic<bool> sent{false};
        std::atomic<bool> done{false};
        QByteArray got;
        bool reset = false;
        std::thread client([&] {
            RawClient c(port);
            if (size > 0)
                c.send(size == 60 ? EncodeWireText(Request(QStringLiteral("读取时间"))) : QByteArray(size, 'x'));
            sent = true;
            got = c.receive({}, 8000, &reset);
            done = true;
        });
        // The server takes the connection only once the request is there.
        while (!sent && size <= 60)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(WaitFor([&] { return done.load(); }, 15000));
        client.join();
        EXPECT_EQ(got, notice);
        EXPECT_FALSE(reset);
    }
    EXPECT_EQ(SystemLog().count(QStringLiteral("用户数太多，端口全忙，没有可用连接！")), 6);
    for (auto& client : clients)
        client->send(Request(QStringLiteral("读取时间")));
    EXPECT_TRUE(WaitFor([&] {
        for (auto& client : clients) {
            if (!client->text().endsWith(QStringLiteral("</CmdID:001>")))
                return false;
        }
        return true;
    }));
}

// The lines of a cut as the log adds them: the log's lists keep only their
// newest lines, and a loaded machine may add many after the cut (each of the
// other client's requests adds four to six) before the test looks.
class CutLines final : public ServerLog::Observer {
public:
    void channelLineAdded(int channel, const QString& line) override
    {
        if (line.contains(kCut))
            channels.append(channel);
    }
    void systemLineAdded(const QString& line) override
    {
        if (line.contains(QStringLiteral("通道0") + kCut))
            ++system;
        else if (system > 0)
            ++systemAfter;
    }

    inline static const QString kCut = QStringLiteral("发送数据超出缓冲上限，连接中断");
    QList<int> channels;
    int system = 0;
    int systemAfter = 0;
};

// A client that sends requests and never reads the replies is cut once more
// than the limit of replies waits for it; another client is served all along.
TEST_F(Runtime, ANonReadingClientIsCutAtTheSendLimitWhileAnotherIsServed)
{
    Start();
    CutLines cuts;
    runtime->log().setObserver(&cuts);
    const qint64 limit = 1024 * 1024;
    core().setSendLimit(limit);
    const quint16 port = runtime->serverPort();
    // 读取时间 before login: the refusal, inside wrappers that repeat the
    // 60,000-character serial twice.
    const QByteArray flood =
        EncodeWireText(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:") + QString(60000, QLatin1Char('7'))));

    std::atomic<bool> flooding{true};
    std::atomic<bool> cut{false};
    std::atomic<int> sent{0};
    std::thread flooder([&] {
        RawClient c(port, 4096);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 40000 && sent < 3000) {
            if (!c.send(flood)) {
                cut = true;
                break;
            }
            ++sent;
        }
        flooding = false;
    });
    ASSERT_TRUE(WaitFor([&] { return core().channel(0).isConnected(); }, 30000));

    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        RawClient c(port);
        // Served all through the flood (at most 150 requests while it
        // lasts: a loaded machine may take long to let the flooder see its
        // cut), and at least ten. Each reply may wait for the machine, not
        // for the flood: a reply that does not come at all fails.
        for (int i = 1; (flooding && i <= 150) || i <= 3 || served < 10; ++i) {
            const QString serial = QStringLiteral("CmdID:%1").arg(i);
            c.send(EncodeWireText(Request(QStringLiteral("读取时间"), {}, serial)));
            const QByteArray end = EncodeWireText(CloseTag(serial));
            if (c.receive(end, 30000).endsWith(end))
                ++served;
            else if (++failed > 3)
                break;
            if (!flooding && i > 2000)
                break;
        }
        reading = false;
    });
    EXPECT_TRUE(WaitFor([&] { return !flooding && !reading; }, 120000));
    flooder.join();
    reader.join();
    runtime->log().setObserver(nullptr);

    EXPECT_TRUE(cut);
    EXPECT_EQ(failed, 0);
    EXPECT_GE(served, 10);
    EXPECT_EQ(cuts.channels, QList<int>{0});  // the flooder's channel, and only it
    EXPECT_EQ(cuts.system, 1);
    // Cut while the replies waiting for it were still few, not after the whole flood.
    EXPECT_LT(sent, 1000) << sent;
}

// The limit counts earlier replies only: a single reply several times larger
// goes out whole to a client that reads it.
TEST_F(Runtime, ASingleReplyLargerThanTheSendLimitIsNeverCutOnItsOwn)
{
    const QString value(3 * 1024 * 1024, QLatin1Char('v'));
    QFile db(QDir(dir.path()).filePath(QStringLiteral("big.rvl")));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(EncodeWireText(QStringLiteral("<甲>\r\n<K1>") + value + QStringLiteral("</K1>\r\n</甲>\r\n")));
    db.close();
    Start();
    core().setSendLimit(1024 * 1024);
    Client& client = Connect(0);
    core().channel(0).userName = QStringLiteral("USER");
    const QString args = QStringLiteral("<库文件名>big.rvl</库文件名>\r\n<项目名>甲</项目名>\r\n<记录>K1</记录>\r\n");
    for (const char* serial : {"CmdID:001", "CmdID:002"}) {
        client.received.clear();
        client.send(Request(QStringLiteral("读取记录"), args, QString::fromLatin1(serial)));
        ASSERT_TRUE(WaitFor([&] { return client.received.endsWith(QByteArray("</") + serial + '>'); }, 20000));
        // The wrappers, the element's tags and its line end around the value.
        EXPECT_EQ(client.received.size(), value.size() + 2 * qsizetype(strlen(serial)) + 2 + 3 + 4 + 5 + 2);
    }
    EXPECT_TRUE(core().channel(0).isConnected());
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

// A request that waits its turn behind the other desks at work is looked at
// again on the runtime's timer and answered whole once its turn comes; the
// other desk is answered meanwhile. The turns are judged by the test's
// clock, so the wait lasts until the test lets it end.
TEST_F(Runtime, ARequestThatWaitsItsTurnIsAnsweredWholeOnceItComes)
{
    Start();
    qint64 now = 1000000;
    core().setClock([&now] { return now; });
    core().commands().setHandler(QStringLiteral("数据准备"), [&now](CommandContext& ctx) {
        now += 500;  // a list's long request
        ctx.send(QStringLiteral("慢"));
    });
    Client& list = Connect(0);
    Client& board = Connect(1);
    core().channel(0).userName = QStringLiteral("LIST");
    core().channel(1).userName = QStringLiteral("BOARD");
    list.send(Request(QStringLiteral("数据准备"), {}, QStringLiteral("CmdID:001")));
    ASSERT_TRUE(WaitFor([&] { return list.received.endsWith("</CmdID:001>"); }));
    board.send(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:101")));
    ASSERT_TRUE(WaitFor([&] { return board.received.endsWith("</CmdID:101>"); }));

    list.received.clear();
    list.send(Request(QStringLiteral("数据准备"), {}, QStringLiteral("CmdID:002")));
    // The board goes on at work while the list's request waits.
    for (int i = 0; i < 3; ++i) {
        board.received.clear();
        board.send(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:10%1").arg(2 + i)));
        ASSERT_TRUE(WaitFor([&] { return board.received.endsWith(QStringLiteral("</CmdID:10%1>").arg(2 + i).toLatin1()); }));
        WaitFor([] { return false; }, 3 * int(ServerCore::kAtWorkMs));  // the later looks come and find the board at work
        EXPECT_TRUE(list.received.isEmpty());
    }
    now += 500;  // as long as the request took: its turn
    ASSERT_TRUE(WaitFor([&] { return list.received.endsWith("</CmdID:002>"); }));
    EXPECT_EQ(list.text(), QStringLiteral("<CmdID:002>慢</CmdID:002>"));
}

// The replies to one arrival are held and sent together when it is handled:
// a 注销 in the same arrival closes the channel in between, and what was
// held before it (the first reply and the 注销's own) still reaches the
// client before the close; the sent bytes are told as the socket tells them.
TEST_F(Runtime, RepliesHeldForOneArrivalGoOutAlsoWhenTheArrivalClosesTheChannel)
{
    Start();
    Client& client = Connect(0);
    core().channel(0).userName = QStringLiteral("USER");
    const QString args = QStringLiteral("<库文件名>甲.rvl</库文件名>\r\n<项目名>甲</项目名>\r\n<记录>K1</记录>\r\n");
    client.send(Request(QStringLiteral("创建记录"), args + QStringLiteral("<记录值><值>1</值></记录值>\r\n"),
                        QStringLiteral("CmdID:001")) +
                Request(QStringLiteral("读取记录"), args, QStringLiteral("CmdID:002")));
    const QString both = QStringLiteral("<CmdID:001><SUCCESS>\r\n记录增加成功\r\n</SUCCESS>\r\n</CmdID:001>"
                                        "<CmdID:002><K1>\r\n<值>1</值>\r\n  </K1>\r\n</CmdID:002>");
    ASSERT_TRUE(WaitFor([&] { return client.text().size() >= both.size(); }));
    EXPECT_EQ(client.text(), both);
    ASSERT_TRUE(WaitFor([&] { return SystemLog().contains(QStringLiteral("通道0数据发送完毕")); }));

    client.received.clear();
    client.send(Request(QStringLiteral("读取记录"), args, QStringLiteral("CmdID:003")) +
                Request(QStringLiteral("注销"), {}, QStringLiteral("CmdID:004")) +
                Request(QStringLiteral("读取记录"), args, QStringLiteral("CmdID:005")));
    ASSERT_TRUE(WaitFor([&] { return client.closed(); }));
    EXPECT_EQ(client.text(), QStringLiteral("<CmdID:003><K1>\r\n<值>1</值>\r\n  </K1>\r\n</CmdID:003>"
                                            "<CmdID:004><SUCCESS>\r\n脱机！\r\n</SUCCESS>\r\n"));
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
