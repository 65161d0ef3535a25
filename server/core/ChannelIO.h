// The byte pipe under one server channel. The network layer implements it over
// a TCP socket; tests use a fake that records every byte, so the protocol can
// be checked without sockets.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavo {

enum class ChannelState {
    Closed,      // free: no connection on the channel
    Connected,   // a client is connected
    PeerClosed,  // the client has closed its side; the idle tick frees the channel
};

class ChannelIO {
public:
    virtual ~ChannelIO() = default;

    virtual ChannelState state() const = 0;
    // Queues the bytes for sending; called only while connected.
    virtual void write(const QByteArray& bytes) = 0;
    // Ends the connection; bytes already written still reach the peer.
    virtual void close() = 0;
    // Ends the connection at once; bytes not yet sent are dropped.
    virtual void abort() { close(); }
    // Bytes written and not yet handed to the network.
    virtual qint64 pendingBytes() const { return 0; }
    // The peer's dotted address and port, as seen when the connection was accepted.
    virtual QString peerAddress() const = 0;
    virtual quint16 peerPort() const = 0;
};

}  // namespace tavo
