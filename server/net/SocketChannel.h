// A channel's connection over TCP: one QTcpSocket per accepted connection.
#pragma once

#include "server/core/ChannelIO.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace tavo {

class SocketChannel : public QObject, public ChannelIO {
    Q_OBJECT
public:
    // Qt's own read buffer is bounded, so a flooding peer is held back by TCP
    // instead of filling memory before the server sees the text.
    static constexpr qint64 kReadBufferSize = 256 * 1024;

    explicit SocketChannel(QObject* parent = nullptr) : QObject(parent) {}
    ~SocketChannel() override;

    // Takes over an accepted connection (the channel must be free).
    void attach(QTcpSocket* socket);

    ChannelState state() const override;
    void write(const QByteArray& bytes) override;
    void close() override;
    void abort() override;
    qint64 pendingBytes() const override;
    QString peerAddress() const override { return m_peerAddress; }
    quint16 peerPort() const override { return m_peerPort; }

    QTcpSocket* socket() const { return m_socket; }

    // From holdWrites() to sendHeld(), what is written is gathered and then
    // handed to the system in one call, without waking the event loop for
    // the socket's write notice: the replies to one arrival go out at once.
    // Closing the channel still sends what is held; aborting drops it.
    void holdWrites() { m_holding = true; }
    void sendHeld();

    // The peer's address as a dotted IPv4 address where it is one.
    static QString AddressText(const QHostAddress& address);

signals:
    void dataArrived();
    void failed(const QString& description);
    void progress(qint64 bytesRemaining);

private:
    // The connection, taken off the channel (which is then free).
    QTcpSocket* release();

    QPointer<QTcpSocket> m_socket;
    bool m_peerClosed = false;
    bool m_holding = false;
    QByteArray m_held;
    QString m_peerAddress;
    quint16 m_peerPort = 0;
};

}  // namespace tavo
