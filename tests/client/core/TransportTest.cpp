// The transport against the real server, directly and through a SOCKS5 proxy
// (microsocks), and against scripted proxies for answers a real one never gives.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/Socks5Handshake.h"
#include "shared/text/TextUtil.h"
#include "tests/support/RecordingMessageSink.h"

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

}  // namespace

// ConnectServer answers 0 once the connection is usable and -1 when it fails. The trace must hold
// both the start and the success line, each naming host and port.
TEST(Transport, ConnectsDirectlyAndExchangesGbkText)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    TestClient client;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Ready);
    const QString target = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    EXPECT_TRUE(client.eventSeen(QStringLiteral("开始连接服务器: ") + target));
    EXPECT_TRUE(client.eventSeen(QStringLiteral("连接到数据库服务器: ") + target));
    // 用户清单 is served before login: the keys of the user database.
    EXPECT_EQ(client.api.GetUserName(1), kUser);
    // An index past the last user gives an empty string, not an error.
    EXPECT_EQ(client.api.GetUserName(2), QString());
}

TEST(Transport, ARefusedConnectionIsANetworkErrorAndAPeerCloseIsNot)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    // The port is read while the server still listens; after the stop nobody answers on it, so the
    // connection is refused.
    const quint16 port = server.port();
    server.stop();
    TestClient client;
    EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), port), -1);
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Failed);
    // One failure leaves exactly one such line. The check after it skips the first two
    // blank-separated fields of the last event and keeps the rest whole, including the blank
    // inside the message.
    EXPECT_TRUE(client.events.filter(QStringLiteral("连接错误: ")).size() == 1);
    // The clerk reads Chinese; Qt's own description stays in the trace before it.
    EXPECT_EQ(client.transport.lastEventLine().section(QLatin1Char(' '), 2),
              QStringLiteral("连接错误: 无法连接服务器"));
    const QStringList reported = client.events.filter(QStringLiteral("系统报告: "));
    ASSERT_EQ(reported.size(), 1);
    // The system's wording differs between platforms, so the test only asks that something follows
    // the prefix.
    EXPECT_GT(reported[0].size(), QStringLiteral("系统报告: ").size());

    // A peer that accepts and then closes: the close event, state "0".
    ScriptedPeer peer;
    // The same client is used again, so a failed attempt must not block the next one.
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), peer.port()), 0);
    // The client can be connected before the peer's side has its socket, which stays null until
    // then; the next line would dereference it.
    ASSERT_TRUE(WaitFor([&] { return peer.socket != nullptr; }));
    peer.socket->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return client.transport.ConnectionState() == Conn::Closed; }));
    EXPECT_TRUE(client.eventSeen(QStringLiteral("连接关闭: 127.0.0.1:") + QString::number(peer.port())));
}

// Both the server port and the proxy port are checked before anything is opened, which is why the
// state is still Never at the end. Cut to 16 bits, 65536 would become 0 and -1 would become 65535,
// so the check has to come before any such conversion.
TEST(Transport, PortsOutsideTheUnsignedRangeAreRefused)
{
    TestClient client;
    EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), 0), -1);
    EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), 65536), -1);
    // The server port is valid here, so only the proxy port can cause the refusal.
    EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), 6801, QStringLiteral("127.0.0.1"), -1), -1);
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Never);
}

TEST(Transport, SendingWithoutAConnectionTellsTheUserAndSendsNothing)
{
    // The sink is not handed to the client; it only has to exist while messages are shown.
    // Declared first, it also outlives the client.
    RecordingMessageSink sink;
    TestClient client;
    EXPECT_FALSE(client.transport.send_data(QStringLiteral("<命令>读取时间</命令>\r\n")));
    ASSERT_EQ(sink.messageTexts(), QStringList{QStringLiteral("连接断开，请重新尝试连接！")});
    EXPECT_EQ(sink.calls.first().title, QStringLiteral("无法访问"));
}

// Gives each test a proxy process of its own. A proxy that does not start fails the test in SetUp,
// and the body is not run.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(proxy.start()) << "microsocks is needed: " << Microsocks::kProgram.toStdString(); }
    Microsocks proxy;
};

TEST_F(ProxyTest, ThroughTheProxyLoginWritesAndReadsAndReconnectsThroughItAfterTheIdleCut)
{
    // The short idle limit lets the server cut the connection within the wait further down.
    TestServer server(QStringLiteral("<超时时限>2</超时时限>\r\n"));
    ASSERT_TRUE(server.start());
    TestClient client;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("127.0.0.1"),
                                            proxy.port()),
              0);
    EXPECT_TRUE(client.eventSeen(QStringLiteral("代理服务器连接成功！无验证")));
    EXPECT_TRUE(client.eventSeen(QStringLiteral("代理服务器开始服务")));
    EXPECT_TRUE(client.transport.fields().ProxyMode);

    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    // The value holds tags of its own and characters beyond ASCII, so it checks nesting and text
    // conversion through the proxy as well.
    const QString value = QStringLiteral("<姓名>张三丰</姓名><备注>靠窗·双床</备注>");
    ASSERT_EQ(client.api.WriteRecord(kDb, QStringLiteral("测试"), QStringLiteral("K1"), value), 0);
    // The store puts the value on lines of its own.
    EXPECT_EQ(tavo::TrimBlanks(client.api.ReadRecord(kDb, QStringLiteral("测试"), QStringLiteral("K1"))), value);

    // The server cuts the silent channel; the next command reconnects through the proxy.
    ASSERT_TRUE(WaitFor([&] { return client.transport.ConnectionState() == Conn::Closed; }, 8000));
    // Without this the lines of the first connection would satisfy the checks below, and a
    // reconnect that never happened would go unnoticed.
    client.events.clear();
    // The read itself brings the connection back, but the new one is not logged in, so the reply
    // is the server's request to log in again and not the record.
    const QString reply = client.api.ReadRecord(kDb, QStringLiteral("测试"), QStringLiteral("K1"));
    EXPECT_TRUE(reply.contains(QStringLiteral("请重新登录！"))) << reply.toStdString();
    EXPECT_TRUE(client.eventSeen(QStringLiteral("开始连接代理服务器: 127.0.0.1:") + QString::number(proxy.port())));
    // The proxy line reads 开始连接代理服务器 and does not contain this text, so a match would mean a
    // direct connection that bypassed the proxy.
    EXPECT_TRUE(client.events.filter(QStringLiteral("开始连接服务器")).isEmpty());
    EXPECT_TRUE(client.eventSeen(QStringLiteral("代理服务器开始服务")));
}

// The proxy itself is reached and accepts the greeting; only its connect request to a port without
// a listener fails. The state therefore ends as Closed, whereas a direct refusal ends as Failed.
TEST_F(ProxyTest, AProxyThatCannotReachTheServerIsReportedAndTheStateEndsClosed)
{
    RecordingMessageSink sink;
    const quint16 closed = FreePort();
    TestClient client;
    EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), closed, QStringLiteral("127.0.0.1"), proxy.port()),
              -1);
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Closed);
    const auto popups = sink.of(RecordingMessageSink::Kind::Popup);
    // Must stop the test when no popup came, since first() on an empty list is not allowed.
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first().text, QStringLiteral("Sock5代理拒绝服务！"));
    EXPECT_EQ(popups.first().title, QStringLiteral("代理服务器"));
    EXPECT_EQ(popups.first().durationMs, 2000);
}

TEST(ScriptedProxy, AnAnswerOtherThanNoAuthenticationIsNoSocks5Proxy)
{
    RecordingMessageSink sink;
    ScriptedPeer proxy;
    proxy.onData = [](QTcpSocket& s, const QByteArray& all) {
        // The greeting is three bytes long, so the peer answers once it has arrived whole. 05 FF
        // declines every method offered.
        if (all.size() == 3)
            s.write(Bytes({0x05, 0xFF}));
    };
    TestClient client;
    EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), 6801, QStringLiteral("127.0.0.1"), proxy.port()),
              -1);
    // Nothing may follow the greeting: after a declined method no connect request is sent.
    EXPECT_EQ(proxy.received, Socks5Greeting());
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Closed);
    const auto popups = sink.of(RecordingMessageSink::Kind::Popup);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first().text, QStringLiteral("返回错误的应答 不是Sock5代理服务！"));
}

TEST(ScriptedProxy, AServerNameIsResolvedToIpv4BeforeTheConnectRequest)
{
    ScriptedPeer proxy;
    // The data handed in is everything received so far, so the steps are told apart by total
    // length: 3 bytes for the greeting, then 3 + 10 = 13 once the connect request is complete.
    proxy.onData = [](QTcpSocket& s, const QByteArray& all) {
        if (all.size() == 3)
            s.write(Bytes({0x05, 0x00}));
        else if (all.size() == 13)
            s.write(Bytes({0x05, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0}));
    };
    TestClient client;
    // Nothing needs to listen on port 40000, because the scripted proxy reports success without
    // connecting anywhere.
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("localhost"), 40000, QStringLiteral("127.0.0.1"), proxy.port()),
              0);
    // With the greeting dropped, the request carries address type 01 and 7F 00 00 01, so localhost
    // was looked up on the client's side and not passed on as a name. 9C 40 is port 40000.
    EXPECT_EQ(proxy.received.mid(3), Bytes({0x05, 0x01, 0x00, 0x01, 0x7F, 0x00, 0x00, 0x01, 0x9C, 0x40}));
    EXPECT_EQ(client.transport.ConnectionState(), Conn::Ready);
}
