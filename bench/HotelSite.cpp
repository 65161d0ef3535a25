#include "bench/HotelSite.h"

#include "client/core/Login.h"
#include "client/core/Timing.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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

// Replies wait long: a whole-item read of a large hotel is a big reply.
Timing BenchTiming()
{
    Timing timing;
    timing.replyTimeoutMs = 120000;
    return timing;
}

}  // namespace

QString CountingChannel::SendCommand(const QString& request)
{
    ++m_total;
    const QString word = tavo::GetTagValue(request, QStringLiteral("命令"));
    ++m_byWord[word];
    return m_inner.SendCommand(request);
}

void CountingChannel::reset()
{
    m_total = 0;
    m_byWord.clear();
}

ClientStack::ClientStack(quint16 port)
    : m_transport(BenchTiming(), false), m_exchange(m_transport), m_counting(m_exchange), m_api(m_counting, BenchTiming())
{
    if (m_exchange.ConnectServer(QStringLiteral("127.0.0.1"), port) != 0)
        qFatal("the client cannot connect to port %d", port);
    if (Login(m_exchange, kUser, kPassword) != 0)
        qFatal("the server refused the login");
}

namespace {

// The hotels live in memory unless TMPDIR names a folder: what is measured is
// the client's cost, and a hotel built on a disk spends minutes in the
// server's synced writes.
QString SiteFolder()
{
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/hotel_bench-XXXXXX");
    return QDir(QDir::tempPath()).filePath(QStringLiteral("hotel_bench-XXXXXX"));
}

}  // namespace

HotelSite::HotelSite() : m_root(SiteFolder())
{
    if (!m_root.isValid())
        qFatal("no temporary folder");
}

HotelSite::~HotelSite()
{
    stopServer();
}

QString HotelSite::workDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("live"));
}

void HotelSite::startEmpty()
{
    stopServer();
    QDir(workDir()).removeRecursively();
    WriteGbk(QDir(workDir()).filePath(QStringLiteral("USER.RVL")),
             QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<") + kUser +
                 QStringLiteral(">\r\n<姓名>基准</姓名>\r\n<密码>") + kPassword +
                 QStringLiteral("</密码>\r\n</") + kUser + QStringLiteral(">\r\n</操作员定义>\r\n"));
    WriteGbk(QDir(workDir()).filePath(QStringLiteral("TAVO.CFG")), QStringLiteral("<端口>0</端口>\r\n"));
    m_current.clear();
    startServer();
}

void HotelSite::keep(const QString& name)
{
    // The server holds no file open between requests; stopping it makes sure
    // every write has landed before the copy.
    stopServer();
    CopyTree(workDir(), QDir(m_root.path()).filePath(QStringLiteral("kept/") + name));
    m_current = name;
    startServer();
}

void HotelSite::restore(const QString& name)
{
    stopServer();
    CopyTree(QDir(m_root.path()).filePath(QStringLiteral("kept/") + name), workDir());
    m_current = name;
    startServer();
}

void HotelSite::startServer()
{
    m_runtime = std::make_unique<tavo::ServerRuntime>(workDir());
    m_runtime->start();
    if (!m_runtime->startListening())
        qFatal("the server does not listen");
    m_client = std::make_unique<ClientStack>(m_runtime->serverPort());
}

void HotelSite::stopServer()
{
    m_client.reset();
    m_runtime.reset();
}

}  // namespace hostra::bench
