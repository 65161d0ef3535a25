// Protocol round trips over one loopback connection each, against the server
// runtime in this process and against the shipped program TAVOsvr started as
// a child process, beside a plain TCP echo of the same size served by the
// same kind of event loop. The ratio of 读取记录 to the echo is the cost the
// protocol adds: framing, wire decoding, dispatch, the store read and logs;
// for the shipped program also whatever its start-up mode puts on the path.
//
// BM_EchoProcessRoundTrip times the same echo in a process of its own, as the
// shipped program is one. BM_ShippedReadRecordSyscalls counts the system
// calls of a 读取记录 on the shipped program and of an echo round trip, each
// under strace.
//
// The databases lie one folder deep below the working folder, as every
// database of a hotel does, so a read resolves that folder as it does there.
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
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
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

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int kRecords = 1000;
// The databases lie a folder deep, as every database of the hotel does
// (Kfxx\Kfjbxx.Rvl, Ygxx\Ygxx.RVL, …): each read resolves that folder too.
const QString kBenchDb = QStringLiteral("Kfxx\\bench.rvl");
const QString kBenchFile = QStringLiteral("Kfxx/bench.rvl");
const QString kBigDb = QStringLiteral("Kfxx\\big.rvl");
const QString kBigFile = QStringLiteral("Kfxx/big.rvl");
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
    QDir().mkpath(QFileInfo(path).absolutePath());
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
        Request(QStringLiteral("读取记录"), QStringLiteral("<库文件名>") + kBenchDb +
                                               QStringLiteral("</库文件名>\r\n<项目名>客房</项目名>\r\n"
                                                              "<记录>R00500</记录>\r\n")));
    return request;
}

// The process a tracer started (its first child), or the process itself.
qint64 TracedProcess(const QProcess& process, bool traced)
{
    if (!traced)
        return process.processId();
    const qint64 tracer = process.processId();
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(tracer));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pids = children.readAll().simplified().split(' ');
    return pids.isEmpty() || pids.first().isEmpty() ? -1 : pids.first().toLongLong();
}

// Asks the (traced) program to end and waits for it and its tracer.
void StopProcess(QProcess& process, bool traced)
{
    const qint64 pid = TracedProcess(process, traced);
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
}

// A server in a process of its own, and this program's connection to it.
// With a tracer (a command line before the program's) the tracer starts it.
struct ChildServer {
    QTemporaryDir dir;  // a working folder of its own, removed after it ended
    QProcess process;
    std::unique_ptr<Connection> connection;
    bool traced = false;

    explicit ChildServer(const QStringList& tracer) : traced(!tracer.isEmpty()) {}
    ~ChildServer()
    {
        connection.reset();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Ends the program as a service manager would; a tracer then writes its figures.
    void stop()
    {
        connection.reset();
        StopProcess(process, traced);
    }
};

// The shipped program in a working folder of its own: the same database, an
// operator to log in as, and a free port it listens on at start-up.
struct ShippedServer : ChildServer {
    QByteArray readReply;

    explicit ShippedServer(bool window, const QStringList& tracer = {}) : ChildServer(tracer)
    {
        WriteFile(QDir(dir.path()).filePath(kBenchFile), DatabaseText());
        if (!traced)  // only counted, it reads the small database alone
            WriteFile(QDir(dir.path()).filePath(kBigFile), DatabaseText(kBigRecords));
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
        if (traced)
            process.start(tracer.first(), tracer.mid(1) + QStringList{program});
        else
            process.start(program, {});
        if (!process.waitForStarted())
            qFatal("cannot start %s", qPrintable(program));

        // It listens once its start-up completes (two seconds).
        for (int attempt = 0; !connection; ++attempt) {
            if (attempt == 300 || process.state() != QProcess::Running)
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
};

// This program's echo server (--echo-server) as a process of its own, as the
// shipped server is one.
struct EchoProcess : ChildServer {
    explicit EchoProcess(const QStringList& tracer = {}) : ChildServer(tracer)
    {
        const QStringList command =
            tracer + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--echo-server")};
        process.setWorkingDirectory(dir.path());
        process.setProgram(command.first());
        process.setArguments(command.mid(1));
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        if (!process.waitForStarted())
            qFatal("cannot start %s", qPrintable(command.first()));
        QByteArray portLine;
        while (!portLine.contains('\n')) {
            if (!process.waitForReadyRead(30000))
                qFatal("the echo server tells no port");
            portLine += process.readAllStandardOutput();
        }
        connection = std::make_unique<Connection>(quint16(portLine.trimmed().toUInt()));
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
    std::unique_ptr<EchoProcess> echoProcess;

    Bench()
    {
        WriteFile(QDir(dir.path()).filePath(kBenchFile), DatabaseText());
        WriteFile(QDir(dir.path()).filePath(kBigFile), DatabaseText(kBigRecords));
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
        echoProcess = std::make_unique<EchoProcess>();
    }
    ~Bench()
    {
        echoProcess.reset();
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

// The same echo in a process of its own, as the shipped program is: what a
// round trip costs when the peer is another process rather than a thread.
void BM_EchoProcessRoundTrip(benchmark::State& state)
{
    const QByteArray payload(g_bench->readReply.size(), 'e');
    Connection& connection = *g_bench->echoProcess->connection;
    for (auto _ : state) {
        connection.send(payload);
        benchmark::DoNotOptimize(connection.receiveUntil({}, payload.size()));
    }
    state.counters["bytes"] = double(payload.size());
}
BENCHMARK(BM_EchoProcessRoundTrip)->UseRealTime();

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

// ---- system calls per request ----
//
// `strace -c -f` counts every system call of a process and its threads. Each
// program is counted twice, started afresh under strace: once through its
// start-up, log-in and one warm-up request only, once with kCountedRequests
// requests more; the difference is what the requests cost. The shipped
// headless program answers 读取记录; beside it this program's Qt echo (the
// same server class as BM_EchoRoundTrip, started as a process of its own with
// --echo-server) returns as many bytes as the read's reply.

constexpr int kCountedRequests = 1000;

const QString kStrace = QStringLiteral("strace");

// Calls by system call name from the summary table of `strace -c`.
QMap<QString, qint64> ReadStraceSummary(const QString& path)
{
    QMap<QString, qint64> calls;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.simplified().split(' ');
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (cells.size() < 5 || cells.size() > 6 || cells.last() == "total" || cells.last() == "syscall")
            continue;
        bool number = false;
        const qint64 n = cells.at(3).toLongLong(&number);
        if (number)
            calls[QString::fromLatin1(cells.last())] += n;
    }
    return calls;
}

struct CallCount {
    QMap<QString, qint64> calls;  // by name
    qint64 total() const
    {
        qint64 sum = 0;
        for (const qint64 n : calls)
            sum += n;
        return sum;
    }
};

QStringList StraceCommand(const QString& output)
{
    return {kStrace, QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-o"), output};
}

// The shipped program under strace, logged in, after `reads` reads.
CallCount CountShippedServer(int reads)
{
    QTemporaryDir out;
    const QString summary = QDir(out.path()).filePath(QStringLiteral("strace.txt"));
    ShippedServer server(false, StraceCommand(summary));
    for (int i = 0; i < reads; ++i) {
        server.connection->send(ReadRequest());
        server.connection->receiveUntil("</CmdID:001>");
    }
    server.stop();
    return {ReadStraceSummary(summary)};
}

// This program as an echo server under strace, after one warm-up round trip
// and `trips` more.
CallCount CountEcho(int trips, qsizetype bytes)
{
    QTemporaryDir out;
    const QString summary = QDir(out.path()).filePath(QStringLiteral("strace.txt"));
    EchoProcess echo(StraceCommand(summary));
    const QByteArray payload(bytes, 'e');
    for (int i = 0; i <= trips; ++i) {
        echo.connection->send(payload);
        echo.connection->receiveUntil({}, payload.size());
    }
    echo.stop();
    return {ReadStraceSummary(summary)};
}

// Calls per request by name (those of at least 0.05), most first.
QString Breakdown(const CallCount& without, const CallCount& with)
{
    QList<std::pair<double, QString>> rows;
    for (auto it = with.calls.cbegin(); it != with.calls.cend(); ++it) {
        const double per = double(it.value() - without.calls.value(it.key())) / kCountedRequests;
        if (per >= 0.05)
            rows.append({per, it.key()});
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList cells;
    for (const auto& [per, name] : rows)
        cells.append(name + QLatin1Char(' ') + QString::number(per, 'f', 2));
    return cells.join(QStringLiteral(", "));
}

void BM_ShippedReadRecordSyscalls(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(kStrace).isEmpty()) {
        state.SkipWithError("strace is not installed");
        return;
    }
    for (auto _ : state) {
        const CallCount serverBase = CountShippedServer(0);
        const CallCount serverRun = CountShippedServer(kCountedRequests);
        const qsizetype bytes = g_bench->shipped->readReply.size();
        const CallCount echoBase = CountEcho(0, bytes);
        const CallCount echoRun = CountEcho(kCountedRequests, bytes);
        const double server = double(serverRun.total() - serverBase.total()) / kCountedRequests;
        const double echo = double(echoRun.total() - echoBase.total()) / kCountedRequests;
        state.counters["server_calls_per_read"] = server;
        state.counters["echo_calls_per_round_trip"] = echo;
        state.counters["above_echo"] = server - echo;
        state.SetLabel(("server: " + Breakdown(serverBase, serverRun) + "; echo: " + Breakdown(echoBase, echoRun))
                           .toStdString());
    }
}
BENCHMARK(BM_ShippedReadRecordSyscalls)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WriteRecordRoundTrip(benchmark::State& state)
{
    // Alternating values, so every request really rewrites the file.
    const auto write = [](const QString& value) {
        return tavo::EncodeWireText(Request(QStringLiteral("修改记录"),
                                            QStringLiteral("<库文件名>") + kBenchDb +
                                                QStringLiteral("</库文件名>\r\n<项目名>客房</项目名>\r\n"
                                                               "<记录>R00500</记录>\r\n<记录值><房型>") +
                                                value + QStringLiteral("</房型></记录值>\r\n")));
    };
    const QByteArray requests[2] = {write(QStringLiteral("大床房")), write(QStringLiteral("标准间"))};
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
    QString args = QStringLiteral("<库文件名>") + kBigDb + QStringLiteral("</库文件名>\r\n<项目名>客房</项目名>\r\n<记录>") +
                   key + QStringLiteral("</记录>\r\n");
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

// --echo-server: the echo alone, on this process's event loop, for the
// system call count; prints its port.
int RunEchoServer(QCoreApplication& app)
{
    EchoServer echo;
    if (!echo.listen(QHostAddress::LocalHost, 0))
        return 1;
    std::printf("%u\n", unsigned(echo.serverPort()));
    std::fflush(stdout);
    return app.exec();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--echo-server") == 0)
        return RunEchoServer(app);
    benchmark::Initialize(&argc, argv);
    Bench bench;
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench = nullptr;
    return 0;
}
