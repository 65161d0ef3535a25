#include "bench/HotelSite.h"

#include "client/core/ClockService.h"
#include "client/core/Login.h"
#include "client/core/Timing.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace hostra::bench {

namespace {

const QString kUser = QStringLiteral("BENCH");
const QString kPassword = QStringLiteral("bench-pw");

void WriteGbk(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(tavo::EncodeWireText(text));
}

void CopyTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            qFatal("cannot copy %s", qPrintable(source));
    }
}

// The client's own timing: a reply that has not come within its time-out
// (30 s) is a failure, as at a desk.
Timing BenchTiming()
{
    return Timing{};
}

QString MemoryFolder(const QString& name)
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/") + name;
    qFatal("no memory folder (/dev/shm) to build in");
}

QString MeasuredFolder(SiteFolder where)
{
    const QString name = QStringLiteral("hotel_bench-XXXXXX");
    if (where == SiteFolder::Memory)
        return MemoryFolder(name);
    return QDir(QDir::tempPath()).filePath(name);
}

quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    return probe.serverPort();
}

}  // namespace

QString CountingChannel::SendCommand(const QString& request)
{
    ++m_total;
    const QString word = tavo::GetTagValue(request, QStringLiteral("命令"));
    ++m_byWord[word];
    const QString reply = m_inner.SendCommand(request);
    // Each character's GBK bytes, as the wire carries it.
    m_bytes += tavo::GbkDisplayWidth(request) + tavo::GbkDisplayWidth(reply);
    return reply;
}

void CountingChannel::reset()
{
    m_total = 0;
    m_byWord.clear();
    m_bytes = 0;
}

ClientStack::ClientStack(quint16 port, bool serverOnRealDay)
    : m_transport(BenchTiming(), false), m_exchange(m_transport), m_counting(m_exchange), m_api(m_counting, BenchTiming())
{
    // A loaded machine may let the transport's attempt lapse: tried again.
    for (int attempt = 1; m_exchange.ConnectServer(QStringLiteral("127.0.0.1"), port) != 0; ++attempt) {
        if (attempt == 10)
            qFatal("the client cannot connect to port %d: %s", port, qPrintable(m_transport.lastEventLine()));
        QThread::msleep(100);
    }
    // The login digest takes the client's day. The benchmark's client lives
    // on the hotel's fixed day, and so does the runtime in this process; the
    // shipped program lives on the real one.
    ClockService& hotelClock = Clock();
    if (serverOnRealDay)
        SetClock(nullptr);
    const int login = Login(m_exchange, kUser, kPassword);
    SetClock(&hotelClock);
    if (login != 0)
        qFatal("the server refused the login");
}

HotelSite::HotelSite(SiteFolder where)
    : m_buildRoot(MemoryFolder(QStringLiteral("hotel_bench-build-XXXXXX"))), m_root(MeasuredFolder(where))
{
    if (!m_buildRoot.isValid() || !m_root.isValid())
        qFatal("no temporary folder");
}

HotelSite::~HotelSite()
{
    stopServer();
}

QString HotelSite::buildDir() const
{
    return QDir(m_buildRoot.path()).filePath(QStringLiteral("live"));
}

QString HotelSite::liveDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("live"));
}

QString HotelSite::workDir() const
{
    return m_runtime ? buildDir() : liveDir();
}

void HotelSite::startEmpty()
{
    stopServer();
    QDir(buildDir()).removeRecursively();
    WriteGbk(QDir(buildDir()).filePath(QStringLiteral("USER.RVL")),
             QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<") + kUser +
                 QStringLiteral(">\r\n<姓名>基准</姓名>\r\n<密码>") + kPassword +
                 QStringLiteral("</密码>\r\n</") + kUser + QStringLiteral(">\r\n</操作员定义>\r\n"));
    WriteGbk(QDir(buildDir()).filePath(QStringLiteral("TAVO.CFG")), QStringLiteral("<端口>0</端口>\r\n"));
    m_current.clear();
    startRuntime();
}

void HotelSite::keep(const QString& name)
{
    // The server holds no file open between requests; stopping it makes sure
    // every write has landed before the copy.
    const QString from = workDir();
    stopServer();
    CopyTree(from, QDir(m_root.path()).filePath(QStringLiteral("kept/") + name));
    if (from == buildDir())
        QDir(buildDir()).removeRecursively();
    restore(name);
}

void HotelSite::restore(const QString& name)
{
    stopServer();
    CopyTree(QDir(m_root.path()).filePath(QStringLiteral("kept/") + name), liveDir());
    m_current = name;
    startShipped();
}

void HotelSite::startRuntime()
{
    m_runtime = std::make_unique<tavo::ServerRuntime>(buildDir());
    m_runtime->start();
    if (!m_runtime->startListening())
        qFatal("the server does not listen");
    m_port = m_runtime->serverPort();
    m_client = std::make_unique<ClientStack>(m_port, false);
}

// The shipped program, headless, on the measured folder. It tells on its
// standard output when it listens, and ends when its port cannot be used
// (another program may take a free port first): then it is started again on
// another one.
void HotelSite::startShipped()
{
    const QString program = qEnvironmentVariableIsEmpty("TAVO_BENCH_SERVER") ? QStringLiteral(TAVO_SERVER_PROGRAM)
                                                                            : qEnvironmentVariable("TAVO_BENCH_SERVER");
    const QString output = QDir(m_root.path()).filePath(QStringLiteral("TAVOsvr.out"));
    quint16 port = 0;
    for (int start = 1;; ++start) {
        port = FreePort();
        WriteGbk(QDir(liveDir()).filePath(QStringLiteral("TAVO.CFG")),
                 QStringLiteral("<端口>%1</端口>\r\n<自动运行>1</自动运行>\r\n").arg(port));
        QFile::remove(output);
        m_shipped = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_shipped->setProcessEnvironment(env);
        m_shipped->setWorkingDirectory(liveDir());
        // Its lines go to files beside the folder: a pipe nobody reads would stop it.
        m_shipped->setStandardOutputFile(output);
        m_shipped->setStandardErrorFile(QDir(m_root.path()).filePath(QStringLiteral("TAVOsvr.err")));
        // It ends with the benchmark, also when the benchmark is stopped.
        m_shipped->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_shipped->start(program, {});
        if (!m_shipped->waitForStarted())
            qFatal("cannot start %s", qPrintable(program));
        const QString listening = QStringLiteral("端口（%1）启动服务").arg(port);
        QElapsedTimer waited;
        waited.start();
        bool listens = false;
        while (!listens && waited.elapsed() < 60000) {
            if (m_shipped->waitForFinished(50))
                break;  // it could not listen
            QFile lines(output);
            listens = lines.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(lines.readAll()).contains(listening);
        }
        if (listens)
            break;
        stopServer();
        if (start == 5)
            qFatal("the shipped server does not listen (port %d)", port);
    }
    m_port = port;
    m_client = std::make_unique<ClientStack>(port, true);
}

HotelSite::ServerMemory HotelSite::serverMemory() const
{
    ServerMemory memory;
    if (!m_shipped || m_shipped->processId() <= 0)
        return memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(m_shipped->processId()));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
            memory.peakKb = parts.at(1).toLongLong();
        else if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
            memory.residentKb = parts.at(1).toLongLong();
    }
    return memory;
}

qint64 HotelSite::serverReadBytes() const
{
    if (!m_shipped || m_shipped->processId() <= 0)
        return 0;
    QFile io(QStringLiteral("/proc/%1/io").arg(m_shipped->processId()));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts.at(0) == "rchar:")
            return parts.at(1).toLongLong();
    }
    return 0;
}

void HotelSite::stopServer()
{
    m_client.reset();
    m_runtime.reset();
    if (m_shipped) {
        // Ended as a service manager ends it; it writes what it holds and goes.
        m_shipped->terminate();
        if (!m_shipped->waitForFinished(30000)) {
            m_shipped->kill();
            m_shipped->waitForFinished();
        }
        m_shipped.reset();
    }
}

}  // namespace hostra::bench
