// A channel connection without a socket: records every byte the server sends.
#pragma once

#include "server/core/ChannelIO.h"
#include "shared/text/WireCodec.h"

#include <QList>

namespace tavo::test {

class FakeChannel : public ChannelIO {
public:
    ChannelState current = ChannelState::Connected;
    QByteArray written;
    int writes = 0;
    QList<qsizetype> writeSizes;  // bytes of each write
    int closes = 0;
    int aborts = 0;
    qint64 pending = 0;  // bytes the peer has not taken yet
    QString address = QStringLiteral("192.168.0.5");
    quint16 port = 40001;

    ChannelState state() const override { return current; }
    void write(const QByteArray& bytes) override
    {
        written += bytes;
        ++writes;
        writeSizes.append(bytes.size());
    }
    void close() override
    {
        current = ChannelState::Closed;
        ++closes;
    }
    void abort() override
    {
        current = ChannelState::Closed;
        ++aborts;
    }
    qint64 pendingBytes() const override { return pending; }
    QString peerAddress() const override { return address; }
    quint16 peerPort() const override { return port; }

    // What was sent since the last call, decoded.
    QString take()
    {
        const QString text = DecodeGbk(written);
        written.clear();
        return text;
    }
};

}  // namespace tavo::test
