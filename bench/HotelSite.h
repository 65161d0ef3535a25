// The hotel benchmark's site. A hotel is built fast by the real server
// runtime in this process, on a memory folder; it is then kept as a copy in
// the folder where it is measured (on a disk by default, in memory when
// asked for) and served from there by the shipped program TAVOsvr, started
// headless as a process of its own on a loopback port, as a hotel runs it:
// every write synced by that program as it syncs them. A logged-in client
// sends through a channel that counts every round trip.
#pragma once

#include "client/core/CommandExchange.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"
#include "server/net/ServerRuntime.h"

#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace hostra::bench {

// Forwards every request and counts it, in all and by command word, with
// the bytes of the requests and replies as the wire carries them (GBK).
class CountingChannel final : public CommandChannel {
public:
    explicit CountingChannel(CommandChannel& inner) : m_inner(inner) {}
    QString SendCommand(const QString& request) override;

    qint64 total() const { return m_total; }
    const QHash<QString, qint64>& byWord() const { return m_byWord; }
    qint64 bytes() const { return m_bytes; }
    void reset();

private:
    CommandChannel& m_inner;
    qint64 m_total = 0;
    QHash<QString, qint64> m_byWord;
    qint64 m_bytes = 0;
};

// One connection, logged in: transport, exchange, counting channel and the
// procedures over it.
class ClientStack {
public:
    ClientStack(quint16 port, bool serverOnRealDay);
    ServApi& api() { return m_api; }
    CountingChannel& counter() { return m_counting; }

private:
    Transport m_transport;
    CommandExchange m_exchange;
    CountingChannel m_counting;
    ServApi m_api;
};

// Where the hotels are measured.
enum class SiteFolder {
    Disk,    // the system's temporary folder (TMPDIR), on a disk
    Memory,  // /dev/shm: no write reaches a disk
};

class HotelSite {
public:
    explicit HotelSite(SiteFolder where);
    ~HotelSite();

    // A fresh, empty building folder in memory with the operator the client
    // logs in as, served by the runtime in this process.
    void startEmpty();
    // Keeps the building folder as it stands under the name, and serves that
    // copy with the shipped program from the measured folder.
    void keep(const QString& name);
    // The measured folder put back to what was kept under the name, the
    // shipped program started again on it and the client connected again.
    void restore(const QString& name);
    // The name last kept or restored ("" for an empty folder).
    const QString& current() const { return m_current; }

    ServApi& api() { return m_client->api(); }
    CountingChannel& counter() { return m_client->counter(); }
    // The folder the server works in now.
    QString workDir() const;
    // The shipped program's peak and present memory (VmHWM and VmRSS of its
    // /proc status, in kB); 0 while the runtime in this process serves.
    struct ServerMemory {
        qint64 peakKb = 0;
        qint64 residentKb = 0;
    };
    ServerMemory serverMemory() const;
    // What the shipped program has read so far by its read calls (rchar of
    // its /proc io: the database files it read, and the requests), in bytes;
    // 0 while the runtime in this process serves.
    qint64 serverReadBytes() const;
    // The port the server listens on, for a second desk's connection.
    quint16 port() const { return m_port; }
    // The measured folder's path.
    QString measuredFolder() const { return m_root.path(); }

private:
    QString buildDir() const;
    QString liveDir() const;
    void startRuntime();
    void startShipped();
    void stopServer();

    QTemporaryDir m_buildRoot;
    QTemporaryDir m_root;
    std::unique_ptr<tavo::ServerRuntime> m_runtime;
    std::unique_ptr<QProcess> m_shipped;
    std::unique_ptr<ClientStack> m_client;
    QString m_current;
    quint16 m_port = 0;
};

}  // namespace hostra::bench
