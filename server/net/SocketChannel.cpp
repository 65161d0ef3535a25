#include "server/net/SocketChannel.h"

#include <QHostAddress>
#include <QTimer>

#include <sys/socket.h>

#include <utility>

namespace tavo {

namespace {

// A closed connection still delivers what was written to it; a peer that
// never reads gets this long before the socket is dropped.
constexpr int kLingerMs = 30000;

void Dispose(QTcpSocket* socket)
{
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
}

}  // namespace

SocketChannel::~SocketChannel()
{
    // The sockets are children of the channel and go with it.
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

QString SocketChannel::AddressText(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

void SocketChannel::attach(QTcpSocket* socket)
{
    if (m_socket)
        Dispose(m_socket);
    m_socket = socket;
    m_peerClosed = false;
    m_holding = false;
    m_held.clear();
    m_peerAddress = AddressText(socket->peerAddress());
    m_peerPort = socket->peerPort();
    socket->setParent(this);
    socket->setReadBufferSize(kReadBufferSize);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(socket, &QIODevice::readyRead, this, &SocketChannel::dataArrived);
    connect(socket, &QIODevice::bytesWritten, this,
            [this, socket](qint64) { emit progress(socket->bytesToWrite()); });
    // The peer's close is no error: the idle tick frees the channel.
    connect(socket, &QAbstractSocket::disconnected, this, [this] { m_peerClosed = true; });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            m_peerClosed = true;
            return;
        }
        emit failed(socket->errorString());
    });
    if (socket->state() != QAbstractSocket::ConnectedState)
        m_peerClosed = true;
}

ChannelState SocketChannel::state() const
{
    if (!m_socket)
        return ChannelState::Closed;
    return m_peerClosed ? ChannelState::PeerClosed : ChannelState::Connected;
}

void SocketChannel::write(const QByteArray& bytes)
{
    if (!m_socket || m_peerClosed)
        return;
    if (m_holding)
        m_held += bytes;
    else
        m_socket->write(bytes);
}

void SocketChannel::sendHeld()
{
    m_holding = false;
    const QByteArray bytes = std::exchange(m_held, {});
    if (bytes.isEmpty() || !m_socket || m_peerClosed)
        return;
    // Straight to the system only when nothing queued earlier waits before
    // these bytes. What it does not take at once, and any failure, goes the
    // socket's own way: queued, sent when writable, errors reported by it.
    qint64 sent = 0;
    if (m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t n = ::send(int(m_socket->socketDescriptor()), bytes.constData(), size_t(bytes.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = n;
    }
    if (sent < bytes.size())
        m_socket->write(bytes.constData() + sent, bytes.size() - sent);
    // As the socket tells of what it has sent.
    if (sent > 0)
        emit progress(m_socket->bytesToWrite());
}

qint64 SocketChannel::pendingBytes() const
{
    return m_socket ? m_held.size() + m_socket->bytesToWrite() : 0;
}

QTcpSocket* SocketChannel::release()
{
    m_holding = false;
    m_held.clear();
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    m_peerClosed = false;
    return socket;
}

void SocketChannel::abort()
{
    if (QTcpSocket* socket = release()) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

void SocketChannel::close()
{
    // What is held still goes out, through the socket, which sends all it
    // has before it closes.
    if (m_socket && !m_peerClosed && !m_held.isEmpty())
        m_socket->write(m_held);
    if (QTcpSocket* socket = release())
        Dispose(socket);
}

}  // namespace tavo
