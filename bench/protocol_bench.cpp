// Protocol round trips against the running server runtime over one loopback
// connection, beside a plain TCP echo of the same size served by the same
// kind of event loop. The ratio of 读取记录 to the echo is the cost the
// protocol adds: framing, wire decoding, dispatch, the store read and logs.
#include "server/net/ServerRuntime.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int kRecords = 1000;

// An object living in a worker thread, to run code there.
class Worker {
public:
    Worker()
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
    }
    ~Worker()
    {
        run([] {});
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
};

// Echoes whatever arrives, on its own thread's event loop.
class EchoServer : public QTcpServer {
public:
    EchoServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                connect(s, &QIODevice::readyRead, s, [s] { s->write(s->readAll()); });
                connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

// A blocking client socket.
class Connection {
public:
    explicit Connection(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            qFatal("cannot connect to port %d", port);
    }
    ~Connection() { ::close(m_fd); }

    void send(const QByteArray& bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), 0);
            if (n <= 0)
                qFatal("send failed");
            done += n;
        }
    }
    // Reads until the received bytes end with the marker (or hold `size` bytes).
    QByteArray receiveUntil(const QByteArray& marker, qsizetype size = -1)
    {
        QByteArray got;
        char buf[65536];
        while (size >= 0 ? got.size() < size : !got.endsWith(marker)) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                qFatal("connection closed");
            got.append(buf, n);
        }
        return got;
    }

private:
    int m_fd = -1;
};

QString Request(const QString& word, const QString& args)
{
    return QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n") + args +
           QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n");
}

struct Bench {
    QTemporaryDir dir;
    Worker serverThread;
    Worker echoThread;
    std::unique_ptr<tavo::ServerRuntime> runtime;
    std::unique_ptr<EchoServer> echo;
    quint16 serverPort = 0;
    quint16 echoPort = 0;
    std::unique_ptr<Connection> server;
    std::unique_ptr<Connection> echoConnection;
    QByteArray readRequest;
    QByteArray readReply;

    Bench()
    {
        // One item of 1,000 records of about 200 bytes each.
        QString text = QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n");
        for (int i = 0; i < kRecords; ++i) {
            const QString key = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
            text += tavo::OpenTag(key) + QStringLiteral("\r\n<房型>标准间</房型>\r\n<楼层>%1</楼层>\r\n<备注>").arg(i % 30) +
                    QString(120, QLatin1Char('n')) + QStringLiteral("</备注>\r\n") + tavo::CloseTag(key) +
                    QStringLiteral("\r\n");
        }
        text += QStringLiteral("</客房>\r\n");
        QFile db(QDir(dir.path()).filePath(QStringLiteral("bench.rvl")));
        if (!db.open(QIODevice::WriteOnly))
            qFatal("cannot write the database");
        db.write(tavo::EncodeWireText(text));
        db.close();
        QFile cfg(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")));
        if (!cfg.open(QIODevice::WriteOnly))
            qFatal("cannot write the configuration");
        cfg.write(tavo::EncodeWireText(u"<端口>0</端口>\r\n"));
        cfg.close();

        serverThread.run([this] {
            runtime = std::make_unique<tavo::ServerRuntime>(dir.path());
            runtime->start();
            if (!runtime->startListening())
                qFatal("the server does not listen");
            serverPort = runtime->serverPort();
        });
        echoThread.run([this] {
            echo = std::make_unique<EchoServer>();
            echo->listen(QHostAddress::LocalHost, 0);
            echoPort = echo->serverPort();
        });

        server = std::make_unique<Connection>(serverPort);
        bool accepted = false;
        while (!accepted)
            serverThread.run([&] { accepted = runtime->core().channel(0).isConnected(); });
        serverThread.run([this] { runtime->core().channel(0).userName = QStringLiteral("BENCH"); });
        echoConnection = std::make_unique<Connection>(echoPort);

        readRequest = tavo::EncodeWireText(
            Request(QStringLiteral("读取记录"), QStringLiteral("<库文件名>bench.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n"
                                                           "<记录>R00500</记录>\r\n")));
        server->send(readRequest);
        readReply = server->receiveUntil("</CmdID:001>");
        if (!readReply.contains("R00500"))
            qFatal("unexpected reply: %s", readReply.constData());
    }
    ~Bench()
    {
        server.reset();
        echoConnection.reset();
        serverThread.run([this] { runtime.reset(); });
        echoThread.run([this] { echo.reset(); });
    }
};

Bench* g_bench = nullptr;

void BM_EchoRoundTrip(benchmark::State& state)
{
    // As many bytes as the 读取记录 reply, both ways.
    const QByteArray payload(g_bench->readReply.size(), 'e');
    for (auto _ : state) {
        g_bench->echoConnection->send(payload);
        benchmark::DoNotOptimize(g_bench->echoConnection->receiveUntil({}, payload.size()));
    }
    state.counters["bytes"] = double(payload.size());
}
BENCHMARK(BM_EchoRoundTrip)->UseRealTime();

void BM_ReadRecordRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        g_bench->server->send(g_bench->readRequest);
        benchmark::DoNotOptimize(g_bench->server->receiveUntil("</CmdID:001>"));
    }
    state.counters["bytes"] = double(g_bench->readReply.size());
}
BENCHMARK(BM_ReadRecordRoundTrip)->UseRealTime();

void BM_WriteRecordRoundTrip(benchmark::State& state)
{
    // Alternating values, so every request really rewrites the file.
    const QByteArray requests[2] = {
        tavo::EncodeWireText(Request(QStringLiteral("修改记录"),
                                     QStringLiteral("<库文件名>bench.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n"
                                                    "<记录>R00500</记录>\r\n<记录值><房型>大床房</房型></记录值>\r\n"))),
        tavo::EncodeWireText(Request(QStringLiteral("修改记录"),
                                     QStringLiteral("<库文件名>bench.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n"
                                                    "<记录>R00500</记录>\r\n<记录值><房型>标准间</房型></记录值>\r\n"))),
    };
    int i = 0;
    for (auto _ : state) {
        g_bench->server->send(requests[i++ & 1]);
        const QByteArray reply = g_bench->server->receiveUntil("</CmdID:001>");
        if (!reply.contains("<SUCCESS>"))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteRecordRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench bench;
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench = nullptr;
    return 0;
}
