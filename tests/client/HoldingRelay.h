// A relay between the client and the in-process server that can hold the
// server's reply to a request: the client waits for it as it waits for a slow
// or stopped server (timers run, close requests come through), and a step of
// the test runs meanwhile. Every byte is passed on unchanged and in order.
#pragma once

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace hostra::test {

// One request as it went through: its command word and database.
struct RelayedRequest {
    QString word;
    QString database;
};

class HoldingRelay : public QObject {
public:
    // Which request's reply to hold.
    using Match = std::function<bool(const RelayedRequest&)>;

    explicit HoldingRelay(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_listener.nextPendingConnection())
                link(client);
        });
    }
    ~HoldingRelay() override
    {
        for (const auto& pair : m_pairs) {
            if (pair->server)
                pair->server->abort();
        }
    }

    quint16 port() const { return m_listener.serverPort(); }

    // The reply to the next request `match` takes is held for holdMs;
    // `meanwhile` runs as soon as the request has gone to the server, inside
    // the client's wait for the reply.
    void holdNext(Match match, std::function<void()> meanwhile, int holdMs = 400)
    {
        m_match = std::move(match);
        m_meanwhile = std::move(meanwhile);
        m_holdMs = holdMs;
    }
    bool armed() const { return bool(m_match); }
    // The request whose reply was held (empty word: none yet).
    const RelayedRequest& held() const { return m_held; }
    const QList<RelayedRequest>& requests() const { return m_requests; }

    // A write of a record or a file, as a save sends it.
    static bool IsWrite(const RelayedRequest& request)
    {
        namespace cmd = tavo::protocol::cmd;
        for (const QString& word : {cmd::kCreateDatabase, cmd::kDeleteDatabase, cmd::kCreateItem, cmd::kDeleteItem,
                                    cmd::kCreateRecord, cmd::kSetRecord, cmd::kDeleteRecord, cmd::kUpload,
                                    cmd::kReplaceRecord, cmd::kRenameFile, cmd::kCopyFile}) {
            if (request.word == word)
                return true;
        }
        return false;
    }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray toServer;  // bytes of a request not yet whole
        QByteArray pending;   // the server's bytes held back
        bool holding = false;
    };

    void link(QTcpSocket* client)
    {
        auto pair = std::make_shared<Pair>();
        pair->client = client;
        pair->server = new QTcpSocket(this);
        client->setParent(this);
        QObject::connect(client, &QTcpSocket::readyRead, this, [this, pair] { fromClient(*pair); });
        QObject::connect(pair->server, &QTcpSocket::readyRead, this, [this, pair] { fromServer(*pair); });
        QObject::connect(client, &QTcpSocket::disconnected, this, [pair] {
            if (pair->server)
                pair->server->disconnectFromHost();
        });
        QObject::connect(pair->server, &QTcpSocket::disconnected, this, [pair] {
            if (pair->client && pair->pending.isEmpty())
                pair->client->disconnectFromHost();
        });
        pair->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        m_pairs.append(pair);
    }

    void fromClient(Pair& pair)
    {
        const QByteArray bytes = pair.client->readAll();
        pair.server->write(bytes);
        pair.toServer += bytes;
        static const QByteArray end = tavo::EncodeWireText(tavo::CloseTag(tavo::protocol::kSerialTag));
        for (qsizetype at = pair.toServer.indexOf(end); at >= 0; at = pair.toServer.indexOf(end)) {
            const QString text = tavo::DecodeGbk(pair.toServer.left(at));
            pair.toServer.remove(0, at + end.size());
            const RelayedRequest request{tavo::GetTagValue(text, tavo::protocol::kCommandTag),
                                         tavo::GetTagValue(text, tavo::protocol::arg::kDatabase)};
            m_requests.append(request);
            if (m_match && m_match(request))
                hold(pair, request);
        }
    }

    void hold(Pair& pair, const RelayedRequest& request)
    {
        m_match = nullptr;
        m_held = request;
        pair.holding = true;
        if (std::function<void()> step = std::exchange(m_meanwhile, nullptr))
            QTimer::singleShot(0, this, step);
        QTimer::singleShot(m_holdMs, this, [this, &pair] {
            pair.holding = false;
            if (pair.client && !pair.pending.isEmpty())
                pair.client->write(pair.pending);
            pair.pending.clear();
        });
    }

    void fromServer(Pair& pair)
    {
        const QByteArray bytes = pair.server->readAll();
        if (pair.holding || !pair.pending.isEmpty()) {
            pair.pending += bytes;
            if (!pair.holding && pair.client) {
                pair.client->write(pair.pending);
                pair.pending.clear();
            }
            return;
        }
        if (pair.client)
            pair.client->write(bytes);
    }

    quint16 m_serverPort;
    QTcpServer m_listener;
    QList<std::shared_ptr<Pair>> m_pairs;
    Match m_match;
    std::function<void()> m_meanwhile;
    int m_holdMs = 400;
    RelayedRequest m_held;
    QList<RelayedRequest> m_requests;
};

}  // namespace hostra::test
