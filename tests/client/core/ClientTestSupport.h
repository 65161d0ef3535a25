// Helpers of the client-core tests: the real server runtime in a temporary
// working folder on a free loopback port, a client over it with durations in
// milliseconds, the SOCKS5 proxy microsocks, and small scripted peers for the
// cases a real server or proxy cannot produce on cue.
#pragma once

#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/core/EventPump.h"
#include "client/core/Login.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"
#include "server/net/ServerRuntime.h"
#include "shared/text/WireCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace hostra::test {

inline const QString kUser = QStringLiteral("ADMIN");
inline const QString kPassword = QStringLiteral("pw1");
// An empty database every test server holds.
inline const QString kDb = QStringLiteral("DATA.RVL");

// Runs the event loop until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    return WaitUntil(done, ms);
}

// Lets the event loop run for a while.
inline void Pause(int ms)
{
    WaitUntil([] { return false; }, ms);
}

// The event loop as it runs at the top of the program, with no wait of the
// client's: the keep-alive ticks only there, and what was typed during a
// wait is handed on there.
inline bool AtTheTop(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Durations of the tests: the connection tick as in production (a loopback
// connect takes far less), the keep-alive in 50 ms steps.
inline Timing FastTiming()
{
    Timing t;
    t.replyTimeoutMs = 10000;
    t.keepAliveTickMs = 50;
    return t;
}

inline void WriteGbkFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(tavo::EncodeWireText(text));
}

// The real server in a temporary folder, listening on a free port, with the
// operator ADMIN (password pw1) in its user database and the empty database
// DATA.RVL.
class TestServer {
public:
    explicit TestServer(const QString& extraConfig = {}) : m_extraConfig(extraConfig)
    {
        EXPECT_TRUE(m_dir.isValid());
        WriteGbkFile(path(QStringLiteral("USER.RVL")),
                     QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>") +
                         kPassword + QStringLiteral("</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n"));
        WriteGbkFile(path(kDb), QStringLiteral("<库说明>\r\n</库说明>\r\n"));
    }

    // Starts listening on the given port (0 = any free port).
    bool start(quint16 port = 0)
    {
        WriteGbkFile(path(QStringLiteral("TAVO.CFG")),
                     QStringLiteral("<端口>%1</端口>\r\n").arg(port) + m_extraConfig);
        m_runtime = std::make_unique<tavo::ServerRuntime>(m_dir.path());
        m_runtime->start();
        if (!m_runtime->startListening())
            return false;
        m_port = m_runtime->serverPort();
        return true;
    }
    void stop() { m_runtime.reset(); }

    quint16 port() const { return m_port; }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    tavo::ServerRuntime& runtime() { return *m_runtime; }

    // The system status list without time stamps.
    QStringList systemLog() const
    {
        return tavo::ServerLog::Texts(m_runtime->log().systemLines());
    }
    // How many requests of that word the server has finished.
    int finished(const QString& word) const
    {
        int n = 0;
        for (const QString& line : systemLog()) {
            if (line.startsWith(QStringLiteral("通道")) && line.endsWith(word + QStringLiteral("命令完成")))
                ++n;
        }
        return n;
    }
    int requestsStarted() const { return int(systemLog().filter(QStringLiteral("开始执行命令:")).size()); }
    int connectionsAccepted() const { return int(systemLog().filter(QStringLiteral("响应连接请求")).size()); }

private:
    QString m_extraConfig;
    QTemporaryDir m_dir;
    std::unique_ptr<tavo::ServerRuntime> m_runtime;
    quint16 m_port = 0;
};

// A client of its own: transport, exchange and procedures.
struct TestClient {
    explicit TestClient(const Timing& timing = FastTiming()) : transport(timing, false), exchange(transport), api(exchange, timing)
    {
        QObject::connect(&transport, &Transport::eventLine, &transport,
                         [this](const QString& line, bool) { events.append(line.section(QLatin1Char(' '), 2)); });
    }
    bool eventSeen(const QString& text) const { return events.contains(text); }

    Transport transport;
    CommandExchange exchange;
    ServApi api;
    QStringList events;  // event texts without time stamp and serial
};

inline quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// microsocks on a free loopback port, stopped with the object.
class Microsocks {
public:
    static inline const QString kProgram = QStringLiteral("/usr/bin/microsocks");

    bool start()
    {
        if (!QFileInfo::exists(kProgram))
            return false;
        m_port = FreePort();
        m_process.start(kProgram, {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                   QString::number(m_port)});
        if (!m_process.waitForStarted(5000))
            return false;
        // Ready once it accepts a connection.
        return WaitFor([this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(100);
        });
    }
    ~Microsocks()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(2000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// A peer that accepts one connection and lets the test answer what arrives.
class ScriptedPeer : public QObject {
public:
    std::function<void(QTcpSocket&, const QByteArray& all)> onData;
    QByteArray received;
    QTcpSocket* socket = nullptr;

    ScriptedPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this] {
                received += socket->readAll();
                if (onData)
                    onData(*socket, received);
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

}  // namespace hostra::test
