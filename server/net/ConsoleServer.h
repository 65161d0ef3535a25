// TAVOsvr without a screen: the runtime and its log, nothing else. It builds
// no widget; the system status lines go to a writer (standard output), the
// messages to the installed message sink, and since nobody can press
// 启动服务 here it always listens once start-up completes.
#pragma once

#include "server/core/ServerLog.h"
#include "server/net/ServerRuntime.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace tavo {

class ConsoleServer : public QObject, private ServerLog::Observer {
    Q_OBJECT
public:
    using Writer = std::function<void(const QString& line)>;

    // workDir: the databases' folder; configFile: the whole command line ("" =
    // "TAVO.CFG"); echo: where each system status line goes (default:
    // standard output). Start-up begins at once.
    ConsoleServer(const QString& workDir, const QString& configFile, Writer echo = {}, int startupDelayMs = 2000,
                  QObject* parent = nullptr);
    ~ConsoleServer() override;

    ServerRuntime& runtime() { return *m_runtime; }

    // Makes the stream fully buffered, on a terminal too (where the C library
    // buffers by lines): the status lines cost one write per flush instead
    // of one each. To be called before anything is written to it; the
    // program's standard output is flushed by the timer below and at exit,
    // its error output is left unbuffered.
    static void BufferFully(FILE* stream);

signals:
    // Start-up completed and the service listens.
    void ready();
    // Start-up completed but the port could not be used: the program ends.
    void failed();

private:
    void systemLineAdded(const QString& line) override;
    void onStartupCompleted();

    Writer m_echo;
    // Standard output is flushed at most every kFlushMs, not once a line: a
    // burst of requests costs one write (BufferFully above keeps a terminal
    // from flushing each line).
    static constexpr int kFlushMs = 100;
    QTimer m_flushTimer;
    std::unique_ptr<ServerRuntime> m_runtime;
};

}  // namespace tavo
