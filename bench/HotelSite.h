// The hotel benchmark's site: the real server runtime in this process on a
// loopback port, over a working folder that can be put back to a kept copy
// (a hotel as it was built), and a logged-in client whose procedures send
// through a channel that counts every round trip.
//
// The server and the client share the main thread, as in the end-to-end
// tests: the client's wait for a reply runs the server's handlers.
#pragma once

#include "client/core/CommandExchange.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"
#include "server/net/ServerRuntime.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace hostra::bench {

// Forwards every request and counts it, in all and by command word.
class CountingChannel final : public CommandChannel {
public:
    explicit CountingChannel(CommandChannel& inner) : m_inner(inner) {}
    QString SendCommand(const QString& request) override;

    qint64 total() const { return m_total; }
    const QHash<QString, qint64>& byWord() const { return m_byWord; }
    void reset();

private:
    CommandChannel& m_inner;
    qint64 m_total = 0;
    QHash<QString, qint64> m_byWord;
};

// One connection, logged in: transport, exchange, counting channel and the
// procedures over it.
class ClientStack {
public:
    explicit ClientStack(quint16 port);
    ServApi& api() { return m_api; }
    CountingChannel& counter() { return m_counting; }

private:
    Transport m_transport;
    CommandExchange m_exchange;
    CountingChannel m_counting;
    ServApi m_api;
};

class HotelSite {
public:
    HotelSite();
    ~HotelSite();

    // A fresh, empty working folder with the operator the client logs in as.
    void startEmpty();
    // Keeps the working folder as it stands under the name.
    void keep(const QString& name);
    // The working folder put back to what was kept under the name, the
    // server restarted on it and the client connected again.
    void restore(const QString& name);
    // The name last kept or restored ("" for an empty folder).
    const QString& current() const { return m_current; }

    ServApi& api() { return m_client->api(); }
    CountingChannel& counter() { return m_client->counter(); }
    QString workDir() const;

private:
    void startServer();
    void stopServer();

    QTemporaryDir m_root;
    std::unique_ptr<tavo::ServerRuntime> m_runtime;
    std::unique_ptr<ClientStack> m_client;
    QString m_current;
};

}  // namespace hostra::bench
