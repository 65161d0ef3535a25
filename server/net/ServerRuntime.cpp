#include "server/net/ServerRuntime.h"

#include "server/store/StaleTempFiles.h"
#include "shared/text/WireCodec.h"

#include <QDir>

#include <sys/socket.h>

#include <algorithm>

namespace tavo {

namespace {
// An arrival is handed to the dispatcher in pieces of at most this size, so
// the input buffer limit is checked while a flood comes in.
constexpr qint64 kArrivalPiece = 64 * 1024;
}  // namespace

ServerRuntime::ServerRuntime(const QString& workDir, const QString& configFile, FileSystem* fs, QObject* parent)
    : QObject(parent), m_workDir(QDir(workDir).absolutePath())
{
    const QString name = configFile.isEmpty() ? ServerConfig::kDefaultFileName : configFile;
    m_config.cfgfile = QDir(m_workDir).filePath(name);
    m_store = std::make_unique<RecordStore>(m_workDir, m_config, fs);
    m_core = std::make_unique<ServerCore>(m_config, *m_store, m_log);
    m_log.follow(m_core.get(), &m_store->resolver());

    for (int i = 0; i < ServerCore::kChannelCount; ++i) {
        auto* channel = new SocketChannel(this);
        m_channels[size_t(i)] = channel;
        connect(channel, &SocketChannel::dataArrived, this, [this, i] { onDataArrived(i); });
        connect(channel, &SocketChannel::failed, this,
                [this, i](const QString& description) { m_core->SocketError(i, description); });
        connect(channel, &SocketChannel::progress, this,
                [this, i](qint64 remaining) { m_core->SendProgress(i, remaining); });
    }
    // A channel that waits its turn is looked at again later; its replies
    // then go out together, as those of an arrival do.
    m_core->setRetryLater([this](int number, int delayMs) {
        QTimer::singleShot(delayMs, this, [this, number] {
            SocketChannel* channel = m_channels[size_t(number)];
            channel->holdWrites();
            m_core->RetryDispatch(number);
            channel->sendHeld();
        });
    });
    connect(&m_listener, &QTcpServer::newConnection, this, &ServerRuntime::onNewConnection);
    m_idleTimer.setInterval(1000);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { m_core->onIdleTick(); });
    m_startupTimer.setSingleShot(true);
    connect(&m_startupTimer, &QTimer::timeout, this, &ServerRuntime::completeStartup);
}

ServerRuntime::~ServerRuntime()
{
    m_startupTimer.stop();
    m_idleTimer.stop();
    m_listener.close();
    // Closing the sockets may still log; nothing is told any more.
    m_log.setObserver(nullptr);
    m_log.follow(nullptr, nullptr);
}

ConfigLoadResult ServerRuntime::start()
{
    removeStaleFiles();
    const ConfigLoadResult result = loadConfig();
    m_idleTimer.start();
    return result;
}

ConfigLoadResult ServerRuntime::beginStartup(int delayMs, bool alwaysListen)
{
    m_alwaysListen = alwaysListen;
    // No connection is taken until start-up completes.
    m_core->setChannelCount(0);
    removeStaleFiles();
    const ConfigLoadResult result = loadConfig();
    m_startupTimer.start(delayMs);
    return result;
}

void ServerRuntime::completeStartup()
{
    m_startupComplete = true;
    m_core->setChannelCount(ServerCore::kChannelCount);
    if (m_config.startlisten == 1 || m_alwaysListen)
        startListening();
    m_idleTimer.start();
    emit startupCompleted();
}

void ServerRuntime::removeStaleFiles()
{
    const StaleTempFilesResult stale = RemoveStaleTempFiles(m_workDir);
    if (stale.removed > 0)
        m_log.logSystem(QStringLiteral("清除残留临时文件") + QString::number(stale.removed) + QStringLiteral("个"));
    if (stale.failed > 0)
        m_log.logSystem(QStringLiteral("残留临时文件无法清除：") + QString::number(stale.failed) + QStringLiteral("个"));
}

ConfigLoadResult ServerRuntime::loadConfig()
{
    const ConfigLoadResult result = m_config.load();
    if (!result.fileRead)
        m_log.logSystem(QStringLiteral("配置文件不存在，或打开错误！"));
    for (const QString& key : result.badKeys)
        m_log.logSystem(QStringLiteral("配置参数错误：") + key);
    if (m_config.startLog)
        m_core->SetTraceAll(true);
    return result;
}

bool ServerRuntime::startListening()
{
    m_listener.close();
    const int port = m_config.portNumber();
    const QString portText = m_config.localport;
    if (port < 0 || !m_listener.listen(QHostAddress::AnyIPv4, quint16(port))) {
        m_error = port < 0 ? QStringLiteral("端口号错误") : m_listener.errorString();
        m_errorNumber = port < 0 ? -1 : int(m_listener.serverError());
        m_log.logSystem(QStringLiteral("端口（") + portText + QStringLiteral("）无法启动服务"));
        return false;
    }
    m_error.clear();
    m_errorNumber = -1;
    m_log.logSystem(QStringLiteral("端口（") + portText + QStringLiteral("）启动服务："));
    return true;
}

void ServerRuntime::stopListening()
{
    m_listener.close();
    m_log.logSystem(QStringLiteral("服务暂停，端口关闭于："));
}

void ServerRuntime::onNewConnection()
{
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        const int number = m_core->FindFreeChannel();
        if (number >= 0) {
            SocketChannel* channel = m_channels[size_t(number)];
            channel->attach(socket);
            m_core->AcceptConnection(number, channel);
            continue;
        }
        refuse(socket);
        m_core->RefuseConnection();
    }
}

// Every channel is busy: the client gets the notice and the connection ends
// from its side. Closing at once with the client's request still unread
// would make the system answer with a reset, which drops the notice; so the
// sending side is shut, whatever arrives is read and dropped, and the socket
// goes when the client closes or kRefusalLingerMs have passed.
void ServerRuntime::refuse(QTcpSocket* socket)
{
    const auto shutSending = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QIODevice::bytesWritten, socket, shutSending);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRefusalLingerMs, socket, [socket] {
        socket->readAll();
        socket->abort();
        socket->deleteLater();
    });
    socket->write(EncodeWireText(u"端口全忙，没有可用连接！"));
    socket->flush();
    shutSending();
}

void ServerRuntime::onDataArrived(int number)
{
    SocketChannel* channel = m_channels[size_t(number)];
    QTcpSocket* socket = channel->socket();
    // The replies to this arrival go out together once it is handled.
    channel->holdWrites();
    // The channel may be broken by what it receives; stop reading then.
    // Read as much as has arrived, not a whole piece: a buffer of a piece's
    // size would be taken and given back for every short request.
    while (socket && channel->socket() == socket && socket->bytesAvailable() > 0)
        m_core->DataArrival(number, socket->read(std::min(socket->bytesAvailable(), kArrivalPiece)));
    channel->sendHeld();
}

}  // namespace tavo
