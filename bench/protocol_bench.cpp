// Protocol round trips over one loopback connection each, against the server
// runtime in this process and against the shipped program TAVOsvr started as
// a child process, beside a plain TCP echo of the same size served by the
// same kind of event loop. The ratio of 读取记录 to the echo is the cost the
// protocol adds: framing, wire decoding, dispatch, the store read and logs;
// for the shipped program also whatever its start-up mode puts on the path.
//
// The child runs headless (QT_QPA_PLATFORM=offscreen). With
// TAVO_BENCH_WINDOW=1 it is started on the display instead and shows its
// window: run the benchmark under xvfb-run then. TAVO_BENCH_SERVER names
// another build of the program to start (an older one, to compare).
#include "server/net/ServerRuntime.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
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
// The large database of the read-after-write figures (about 20 MB).
constexpr int kBigRecords = 100000;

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
        if (!open(port))
            qFatal("cannot connect to port %d", port);
    }
    ~Connection() { ::close(m_fd); }

    // nullptr while nothing listens on the port.
    static std::unique_ptr<Connection> TryConnect(quint16 port)
    {
        std::unique_ptr<Connection> connection(new Connection);
        if (!connection->open(port))
            return nullptr;
        return connection;
    }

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
    Connection() = default;
    bool open(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }

    int m_fd = -1;
};

QString Request(const QString& word, const QString& args)
{
    return QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n") + args +
           QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n");
}

// One item of that many records of about 200 bytes each.
QString DatabaseText(int records = kRecords)
{
    QString text = QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n");
    for (int i = 0; i < records; ++i) {
        const QString key = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
        text += tavo::OpenTag(key) + QStringLiteral("\r\n<房型>标准间</房型>\r\n<楼层>%1</楼层>\r\n<备注>").arg(i % 30) +
                QString(120, QLatin1Char('n')) + QStringLiteral("</备注>\r\n") + tavo::CloseTag(key) +
                QStringLiteral("\r\n");
    }
    return text + QStringLiteral("</客房>\r\n");
}

void WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(tavo::EncodeWireText(text));
}

const QString kBenchUser = QStringLiteral("BENCH");
const QString kBenchPassword = QStringLiteral("bench-pw");

const QByteArray& ReadRequest()
{
    static const QByteArray request = tavo::EncodeWireText(
        Request(QStringLiteral("读取记录"), QStringLiteral("<库文件名>bench.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n"
                                                       "<记录>R00500</记录>\r\n")));
    return request;
}

// The shipped program in a working folder of its own: the same database, an
// operator to log in as, and a free port it listens on at start-up.
struct ShippedServer {
    QTemporaryDir dir;
    QProcess process;
    std::unique_ptr<Connection> connection;
    QByteArray readReply;

    explicit ShippedServer(bool window)
    {
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("bench.rvl")), DatabaseText());
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("big.rvl")), DatabaseText(kBigRecords));
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("USER.RVL")),
                  QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<") + kBenchUser +
                      QStringLiteral(">\r\n<姓名>bench</姓名>\r\n<密码>") + kBenchPassword +
                      QStringLiteral("</密码>\r\n<岗位码>\r\n</岗位码>\r\n</") + kBenchUser +
                      QStringLiteral(">\r\n</操作员定义>\r\n"));
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            qFatal("no free port");
        const quint16 port = probe.serverPort();
        probe.close();
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")),
                  QStringLiteral("<端口>%1</端口>\r\n<自动运行>1</自动运行>\r\n").arg(port));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (window)
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        // What it prints goes to a file: a pipe nobody reads would stop it.
        process.setStandardOutputFile(QDir(dir.path()).filePath(QStringLiteral("stdout.txt")));
        process.setStandardErrorFile(QDir(dir.path()).filePath(QStringLiteral("stderr.txt")));
        const QString program = qEnvironmentVariableIsEmpty("TAVO_BENCH_SERVER")
                                    ? QStringLiteral(TAVO_SERVER_PROGRAM)
                                    : qEnvironmentVariable("TAVO_BENCH_SERVER");
        process.start(program, {});
        if (!process.waitForStarted())
            qFatal("cannot start %s", qPrintable(program));

        // It listens once its start-up completes (two seconds).
        for (int attempt = 0; !connection; ++attempt) {
            if (attempt == 100 || process.state() != QProcess::Running)
                qFatal("the shipped server does not listen on port %d", port);
            QThread::msleep(100);
            connection = Connection::TryConnect(port);
        }
        const QString digest =
            *tavo::LoginDigest(tavo::kDefaultProductId, kBenchUser, kBenchPassword, QDate::currentDate());
        connection->send(tavo::EncodeWireText(Request(
            QStringLiteral("登录"), QStringLiteral("<用户名>") + kBenchUser + QStringLiteral("</用户名>\r\n<密码>") +
                                      digest + QStringLiteral("</密码>\r\n<MAC地址></MAC地址>\r\n"))));
        const QByteArray login = connection->receiveUntil("</CmdID:001>");
        if (!tavo::DecodeGbk(login).contains(QStringLiteral("登录成功！")))
            qFatal("the shipped server refused the login: %s", login.constData());
        connection->send(ReadRequest());
        readReply = connection->receiveUntil("</CmdID:001>");
        if (!readReply.contains("R00500"))
            qFatal("unexpected reply: %s", readReply.constData());
    }
    ~ShippedServer()
    {
        connection.reset();
        process.kill();
        process.waitForFinished();
    }
};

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
    std::unique_ptr<ShippedServer> shipped;

    Bench()
    {
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("bench.rvl")), DatabaseText());
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("big.rvl")), DatabaseText(kBigRecords));
        WriteFile(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")), QStringLiteral("<端口>0</端口>\r\n"));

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

        readRequest = ReadRequest();
        server->send(readRequest);
        readReply = server->receiveUntil("</CmdID:001>");
        if (!readReply.contains("R00500"))
            qFatal("unexpected reply: %s", readReply.constData());

        shipped = std::make_unique<ShippedServer>(qEnvironmentVariable("TAVO_BENCH_WINDOW") == QLatin1String("1"));
        if (shipped->readReply != readReply)
            qFatal("the shipped server answers otherwise: %s", shipped->readReply.constData());
    }
    ~Bench()
    {
        shipped.reset();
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

// The same request to the shipped program, headless or with its window.
void BM_ShippedReadRecordRoundTrip(benchmark::State& state)
{
    Connection& connection = *g_bench->shipped->connection;
    for (auto _ : state) {
        connection.send(g_bench->readRequest);
        benchmark::DoNotOptimize(connection.receiveUntil("</CmdID:001>"));
    }
    state.counters["bytes"] = double(g_bench->shipped->readReply.size());
    state.SetLabel(qEnvironmentVariable("TAVO_BENCH_WINDOW") == QLatin1String("1") ? "window shown" : "headless");
}
BENCHMARK(BM_ShippedReadRecordRoundTrip)->UseRealTime();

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

// 读取记录 of the middle record of 100,000, in a steady loop and as the first
// read after a 修改记录 of another record of the same item (the write itself
// is not timed). The write changes the file the read is served from, so this
// is the cost of keeping the cache and its index up to date. With argument 1
// a read of the small database comes between them (not timed either): the
// write of 20 MB leaves every cache cold, and that read warms the request
// path again, so what remains is the large file's own state.
QByteArray BigRequest(const QString& word, const QString& key, const QString& value = {})
{
    QString args = QStringLiteral("<库文件名>big.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n<记录>") + key +
                   QStringLiteral("</记录>\r\n");
    if (!value.isEmpty())
        args += QStringLiteral("<记录值>") + value + QStringLiteral("</记录值>\r\n");
    return tavo::EncodeWireText(Request(word, args));
}

QByteArray RoundTrip(const QByteArray& request)
{
    g_bench->server->send(request);
    return g_bench->server->receiveUntil("</CmdID:001>");
}

void BM_BigSteadyRead(benchmark::State& state)
{
    const QByteArray read = BigRequest(QStringLiteral("读取记录"), QStringLiteral("R50000"));
    RoundTrip(read);
    for (auto _ : state)
        benchmark::DoNotOptimize(RoundTrip(read));
}
BENCHMARK(BM_BigSteadyRead)->UseRealTime();

void BM_BigReadAfterWrite(benchmark::State& state)
{
    const QByteArray read = BigRequest(QStringLiteral("读取记录"), QStringLiteral("R50000"));
    const QByteArray writes[2] = {
        BigRequest(QStringLiteral("修改记录"), QStringLiteral("R49999"), QStringLiteral("<房型>大床房</房型>")),
        BigRequest(QStringLiteral("修改记录"), QStringLiteral("R49999"), QStringLiteral("<房型>标准间</房型>")),
    };
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!RoundTrip(writes[i++ & 1]).contains("<SUCCESS>"))
            state.SkipWithError("write failed");
        if (state.range(0) == 1)
            RoundTrip(g_bench->readRequest);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RoundTrip(read));
    }
}
BENCHMARK(BM_BigReadAfterWrite)->Arg(0)->Arg(1)->UseRealTime();

// The same read after the server and this client sat idle as long as a write
// of the big file takes, with no write: what a read costs after any pause.
void BM_BigReadAfterIdle(benchmark::State& state)
{
    const QByteArray read = BigRequest(QStringLiteral("读取记录"), QStringLiteral("R50000"));
    RoundTrip(read);
    for (auto _ : state) {
        state.PauseTiming();
        QThread::msleep(static_cast<unsigned long>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(RoundTrip(read));
    }
}
BENCHMARK(BM_BigReadAfterIdle)->Arg(50)->Iterations(200)->UseRealTime();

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
