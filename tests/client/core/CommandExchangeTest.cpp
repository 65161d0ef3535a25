// SendCommand, reconnection, the lost session and the keep-alive against the
// real server; replies out of order against a scripted one.
#include "tests/client/core/ClientTestSupport.h"

#include "shared/ui/MessageSink.h"

#include <QApplication>

using namespace hostra;
using namespace hostra::test;

namespace {

// Also the request the keep-alive sends, so the tests below count it by its word in the server's
// log.
const QString kReadTime = QStringLiteral("<命令>读取时间</命令>\r\n");
// Answered without a login, and recognised by the 记录清单 element in its reply.
const QString kUserList = QStringLiteral("<命令>用户清单</命令>\r\n");

// The condition never holds, so the loop runs for the full time. Unlike Pause it does not go
// through WaitUntil, so the keep-alive may tick meanwhile.
void IdleAtTheTop(int ms)
{
    AtTheTop([] { return false; }, ms);
}

}  // namespace

TEST(CommandExchange, WithTheServerDownACommandFailsAtOnceAndSucceedsOnceItIsBack)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    // Kept for the restart: start() without an argument would pick another free port, and the
    // client would still be trying this one.
    const quint16 port = server.port();
    TestClient client;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), port), 0);
    server.stop();
    // The client learns of the closing only through its event loop. Without this wait the command
    // could go out on a connection that still looks ready.
    ASSERT_TRUE(WaitFor([&] { return client.transport.ConnectionState() == Conn::Closed; }));

    // Refused: the answer comes within the connect wait, not after the reply wait.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.exchange.SendCommand(kUserList), kNoConnectionReply);
    EXPECT_LT(clock.elapsed(), client.transport.timing().replyTimeoutMs);
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Failed);
    // From "-1" the next command tries again, and fails again the same way.
    EXPECT_EQ(client.exchange.SendCommand(kUserList), kNoConnectionReply);

    // No ConnectServer follows: the next command has to leave the failed state and reconnect by
    // itself.
    ASSERT_TRUE(server.start(port));
    const QString reply = client.exchange.SendCommand(kUserList);
    EXPECT_TRUE(reply.contains(QStringLiteral("<记录清单>"))) << reply.toStdString();
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Ready);
}

TEST(CommandExchange, RequestsCarrySerialsFromZeroAndACommandDuringAnAttemptWaitsForIt)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    TestClient client;
    client.transport.fields().Port = QString::number(server.port());
    // Never connected: the first command connects, and a command issued by a
    // timer while that attempt runs waits for it instead of starting another.
    QString timerReply;
    // The timer can fire only once an event loop runs, which is inside the wait of the command
    // below. The two calls are therefore nested, and the inner one meets a connection attempt
    // already under way.
    QTimer::singleShot(0, [&] { timerReply = client.exchange.SendCommand(kUserList); });
    const QString reply = client.exchange.SendCommand(kUserList);
    ASSERT_TRUE(WaitFor([&] { return !timerReply.isEmpty(); }));
    EXPECT_TRUE(reply.contains(QStringLiteral("<记录清单>")));
    EXPECT_TRUE(timerReply.contains(QStringLiteral("<记录清单>")));
    EXPECT_EQ(server.connectionsAccepted(), 1);
    // The lines are joined before the search because either command may have got serial 000; only
    // the pair 000 and 001 is fixed, which leaves 2 as the next serial.
    const QStringList started = server.systemLog().filter(QStringLiteral("开始执行命令:"));
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started.join(QLatin1Char(' ')).contains(QStringLiteral("CmdID:000")));
    EXPECT_TRUE(started.join(QLatin1Char(' ')).contains(QStringLiteral("CmdID:001")));
    EXPECT_EQ(client.exchange.nextSerial(), 2);
}

TEST(CommandExchange, AfterTheIdleCutAWriteFailsWithTheReloginRefusalAndTheSessionIsReportedLostOnce)
{
    // The extra line shortens the server's idle limit, so that the cut comes within the 8 seconds
    // waited for below.
    TestServer server(QStringLiteral("<超时时限>2</超时时限>\r\n"));
    ASSERT_TRUE(server.start());
    TestClient client;
    int lost = 0;
    QObject::connect(&client.exchange, &CommandExchange::sessionLost, [&] { ++lost; });
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    EXPECT_EQ(client.transport.fields().UserName, kUser);
    ASSERT_EQ(client.api.WriteRecord(kDb, QStringLiteral("房间"), QStringLiteral("101"), QStringLiteral("<房型>标准间</房型>")), 0);

    // Waiting here goes through WaitUntil, where the keep-alive does not tick, so the silence
    // really reaches the server's limit.
    ASSERT_TRUE(WaitFor([&] { return client.transport.ConnectionState() == Conn::Closed; }, 8000));
    // The write reconnects on its own, but the new connection carries no login, so the server
    // refuses it and the caller gets 1 instead of 0.
    EXPECT_EQ(client.api.WriteRecord(kDb, QStringLiteral("房间"), QStringLiteral("102"), QStringLiteral("x")), 1);
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Ready);  // reconnected, not logged in
    EXPECT_EQ(client.exchange.SendCommand(kReadTime), QStringLiteral("<ERROR>请重新登录！</ERROR>\r\n"));
    // One cut and two refused requests still add up to a single signal.
    EXPECT_EQ(lost, 1);

    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    // The same write that was refused before now succeeds, and logging in again has not counted as
    // another loss.
    EXPECT_EQ(client.api.WriteRecord(kDb, QStringLiteral("房间"), QStringLiteral("102"), QStringLiteral("x")), 0);
    EXPECT_EQ(lost, 1);
}

// Three results are told apart: 0 for a login, -1 for one the server is there to refuse, and 2
// when no connection can be made. The user name is stored only on success, so it is still empty
// after the wrong password.
TEST(CommandExchange, LoginReconnectsAndReportsEachOutcome)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    TestClient client;
    // Never connected: the login connects by itself.
    client.transport.fields().Port = QString::number(server.port());
    EXPECT_EQ(Login(client.exchange, kUser, QStringLiteral("wrong")), -1);  // "密码或日期错误！" names no password error
    EXPECT_TRUE(client.transport.fields().UserName.isEmpty());
    EXPECT_EQ(Login(client.exchange, QStringLiteral("NOBODY"), kPassword), -1);
    // An overlong password ends in the ordinary refusal, not in a result of its own.
    EXPECT_EQ(Login(client.exchange, kUser, QString(200, QLatin1Char('x'))), -1);
    EXPECT_EQ(Login(client.exchange, kUser, kPassword), 0);
    EXPECT_EQ(client.transport.fields().UserName, kUser);
    server.stop();
    ASSERT_TRUE(WaitFor([&] { return client.transport.ConnectionState() == Conn::Closed; }));
    EXPECT_EQ(Login(client.exchange, kUser, kPassword), 2);
}

TEST(CommandExchange, RepliesReachTheirSendersWhateverOrderTheyArriveIn)
{
    // A server that answers the second request first.
    ScriptedPeer peer;
    // The peer passes on everything received so far, so the count reaches 2 only when both
    // requests are complete, however TCP cuts or merges them. Until then it stays silent, which
    // keeps the first command waiting.
    peer.onData = [](QTcpSocket& s, const QByteArray& all) {
        if (all.count(tavo::EncodeWireText(u"</命令流水号>")) == 2) {
            s.write(tavo::EncodeWireText(u"<CmdID:001>第二</CmdID:001>"));
            s.write(tavo::EncodeWireText(u"<CmdID:000>第一</CmdID:000>"));
        }
    };
    TestClient client;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), peer.port()), 0);
    QString second;
    // Fires inside the first command's wait, so this request is the later one and gets serial 001.
    // Its reply arrives first and must end the inner wait, not the outer one.
    QTimer::singleShot(20, [&] { second = client.exchange.SendCommand(kReadTime); });
    const QString first = client.exchange.SendCommand(kReadTime);
    ASSERT_TRUE(WaitFor([&] { return !second.isEmpty(); }));
    // The CmdID element only routes the reply; the sender gets what stands inside it.
    EXPECT_EQ(first, QStringLiteral("第一"));
    EXPECT_EQ(second, QStringLiteral("第二"));
}

TEST(CommandExchange, AReplyThatNeverComesTimesOutAndAClosedConnectionEndsTheWait)
{
    Timing timing = FastTiming();
    // Short enough to let the wait run out for real; the other durations stay those of FastTiming.
    timing.replyTimeoutMs = 300;
    // With no onData set it collects what arrives, never answers and keeps the connection open, so
    // only the time limit can end the wait.
    ScriptedPeer silent;
    TestClient client(timing);
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), silent.port()), 0);
    EXPECT_EQ(client.exchange.SendCommand(kReadTime), kTimeoutReply);

    // A peer that closes after half a reply: the wait ends with the connection,
    // long before the (default) reply wait.
    ScriptedPeer closing;
    closing.onData = [](QTcpSocket& s, const QByteArray&) {
        // Without its closing tag this is no complete reply, and the half that arrived must not be
        // returned as one.
        s.write("<CmdID:000>half");
        s.disconnectFromHost();
    };
    TestClient patient;
    ASSERT_EQ(patient.exchange.ConnectServer(QStringLiteral("127.0.0.1"), closing.port()), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(patient.exchange.SendCommand(kReadTime), kTimeoutReply);
    // Both endings return the same text, so the elapsed time, under 10000 ms, is what shows that
    // the closing ended this wait.
    EXPECT_LT(clock.elapsed(), patient.transport.timing().replyTimeoutMs);
    EXPECT_EQ(patient.transport.ConnectionState(), Conn::Closed);
}

// The server listens and the keep-alive is switched on, but the client is not connected: that is
// left to each test, as one of them needs it unconnected.
class KeepAlive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        client.transport.fields().AliveKp = true;
        client.transport.fields().AliveGap = QStringLiteral("3");
    }
    // Declared before the client, so it is destroyed after it.
    TestServer server;
    TestClient client;  // keep-alive ticks of 50 ms
};

TEST_F(KeepAlive, ASilentConnectedClientSendsOnlyTheTimeRequest)
{
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_TRUE(AtTheTop([&] { return server.finished(QStringLiteral("读取时间")) >= 3; }));
    // Equal counts mean that no request of another kind was started.
    EXPECT_EQ(server.requestsStarted(), server.finished(QStringLiteral("读取时间")));
}

// A silence inside a wait (a request's, a long loop's pump) is not broken
// by the keep-alive: it would send inside another's wait. It goes out once
// the client is back at the top.
TEST_F(KeepAlive, NothingIsSentInsideAWaitTheKeepAliveGoesOutAfterIt)
{
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    // 20 ticks of 50 ms make one second of silence, spent inside WaitUntil.
    Pause(20 * client.transport.timing().keepAliveTickMs);
    EXPECT_EQ(server.requestsStarted(), 0);
    // The serial is untouched as well, so the client did not even number a request that failed to
    // leave.
    EXPECT_EQ(client.exchange.nextSerial(), 0);
    ASSERT_TRUE(AtTheTop([&] { return server.finished(QStringLiteral("读取时间")) >= 1; }));
}

TEST_F(KeepAlive, AClientWhoseCommandsGetRepliesSendsNone)
{
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(client.exchange.SendCommand(kUserList).contains(QStringLiteral("<记录清单>")));
        // The 15 pauses of 100 ms add up to 1.5 seconds, longer than the silence in the test
        // above, but a reply falls between each two of them and starts the silence anew.
        IdleAtTheTop(2 * client.transport.timing().keepAliveTickMs);
    }
    EXPECT_EQ(server.finished(QStringLiteral("用户清单")), 15);
    EXPECT_EQ(server.finished(QStringLiteral("读取时间")), 0);
}

TEST_F(KeepAlive, ADisconnectedClientSendsNothingAndDoesNotReconnect)
{
    // Gives a reconnect somewhere to go; otherwise zero accepted connections would prove nothing.
    client.transport.fields().Port = QString::number(server.port());
    IdleAtTheTop(20 * client.transport.timing().keepAliveTickMs);
    EXPECT_EQ(server.connectionsAccepted(), 0);
    // Never, not Failed or Closed: no attempt was made at all.
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Never);
    EXPECT_EQ(client.exchange.nextSerial(), 0);
}
