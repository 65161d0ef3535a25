// The running server without a window: working folder, configuration, record
// store, dispatcher, log, the listening socket, the 20 channel sockets, the
// one-second idle timer and the program's start-up order. TAVOsvr runs it
// headless (ConsoleServer) or under the server window, which owns one and
// only shows its state; tests start it on port 0.
#pragma once

#include "server/core/ServerConfig.h"
#include "server/core/ServerCore.h"
#include "server/core/ServerLog.h"
#include "server/net/SocketChannel.h"
#include "server/store/RecordStore.h"

#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <array>
#include <memory>

namespace tavo {

class ServerRuntime : public QObject {
    Q_OBJECT
public:
    // workDir: the folder holding the databases. configFile: the configuration
    // file ("" = "TAVO.CFG" in workDir; a relative name is taken from workDir).
    // fs: the store's file operations (nullptr = the real file system); it
    // must outlive the runtime.
    explicit ServerRuntime(const QString& workDir, const QString& configFile = {}, FileSystem* fs = nullptr,
                           QObject* parent = nullptr);
    ~ServerRuntime() override;

    // Removes stale temporary files, reads the configuration (each problem
    // goes to the system status list), switches the traces as it says, and
    // starts the idle timer; every channel stays open. For tests and benchmarks.
    ConfigLoadResult start();

    // The program's start-up, with or without a window: removes the stale
    // temporary files of cut-short writes, reads the configuration and keeps
    // every channel closed; delayMs later the 20 channels open, the service
    // listens when 自动运行 is set (or alwaysListen), the idle timer starts
    // and startupCompleted() is emitted.
    ConfigLoadResult beginStartup(int delayMs, bool alwaysListen);
    bool startupComplete() const { return m_startupComplete; }
    // The program ends before its start-up completed: nothing opens any more.
    void cancelStartup() { m_startupTimer.stop(); }

    // Listens on the configured port (0 = any free port). False, with the
    // reason in errorString(), when the port cannot be used.
    bool startListening();
    // Stops listening; connected channels stay connected.
    void stopListening();

    bool isListening() const { return m_listener.isListening(); }
    quint16 serverPort() const { return m_listener.serverPort(); }
    QString errorString() const { return m_error; }
    // The socket's error number of the last failed start (-1 = no socket error).
    int errorNumber() const { return m_errorNumber; }

    const QString& workDir() const { return m_workDir; }
    ServerConfig& config() { return m_config; }
    RecordStore& store() { return *m_store; }
    ServerCore& core() { return *m_core; }
    // The status lists, traces and trace files; a window observes them.
    ServerLog& log() { return m_log; }

    // How long a refused connection is given to take the notice and close.
    static constexpr int kRefusalLingerMs = 2000;

signals:
    void startupCompleted();

private:
    void removeStaleFiles();
    ConfigLoadResult loadConfig();
    void completeStartup();
    void onNewConnection();
    void refuse(QTcpSocket* socket);
    void onDataArrived(int number);

    QString m_workDir;
    ServerConfig m_config;
    ServerLog m_log;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<ServerCore> m_core;
    QTcpServer m_listener;
    std::array<SocketChannel*, ServerCore::kChannelCount> m_channels{};
    QTimer m_idleTimer;
    QTimer m_startupTimer;
    bool m_alwaysListen = false;
    bool m_startupComplete = false;
    QString m_error;
    int m_errorNumber = -1;
};

}  // namespace tavo
