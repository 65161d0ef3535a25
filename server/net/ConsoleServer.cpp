/*
 * Runs the server runtime without a window. Lines pass from the runtime's log through
 * systemLineAdded() to the writer, and a single-shot timer flushes standard output behind them.
 * The constructor begins start-up, whose completion leads to ready() or failed(). Warnings, even
 * from the constructor, go to the message sink, so it is installed first.
 */
#include "server/net/ConsoleServer.h"

#include "shared/ui/MessageSink.h"

#include <cstdio>

namespace tavo {

namespace {

void FlushOutput()
{
    std::fflush(stdout);
}

}  // namespace

using ui::Messages;
using ui::MsgButtons;
using ui::MsgIcon;

ConsoleServer::ConsoleServer(const QString& workDir, const QString& configFile, Writer echo, int startupDelayMs,
                             QObject* parent)
    : QObject(parent), m_echo(std::move(echo))
{
    if (!m_echo) {
        m_echo = [](const QString& line) {
            std::fputs(line.toLocal8Bit().constData(), stdout);
            std::fputc('\n', stdout);
        };
    }
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &FlushOutput);
    m_runtime = std::make_unique<ServerRuntime>(workDir, configFile);
    // Set before beginStartup(), which already logs removed temporary files and configuration
    // problems; set later, those lines would miss the writer.
    m_runtime->log().setObserver(this);
    connect(m_runtime.get(), &ServerRuntime::startupCompleted, this, &ConsoleServer::onStartupCompleted);

    const ConfigLoadResult config = m_runtime->beginStartup(startupDelayMs, true);
    if (!config.fileRead || !config.badKeys.isEmpty())
        Messages().showMessage(QStringLiteral("配置文件不存在，或打开错误！"), QStringLiteral("注  意"), MsgButtons::Ok,
                               MsgIcon::Warning);
}

void ConsoleServer::BufferFully(FILE* stream)
{
    // The buffer holds the lines of a busy tenth of a second.
    std::setvbuf(stream, nullptr, _IOFBF, 64 * 1024);
}

ConsoleServer::~ConsoleServer()
{
    // The runtime is destroyed after this body and must not call back into an object already half
    // gone.
    m_runtime->log().setObserver(nullptr);
    FlushOutput();
}

void ConsoleServer::systemLineAdded(const QString& line)
{
    m_echo(line);
    // A running timer is not restarted, so steady traffic cannot put the flush off: lines at 0, 40
    // and 90 ms all go out at about 100 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void ConsoleServer::onStartupCompleted()
{
    if (!m_runtime->isListening()) {
        Messages().showMessage(QStringLiteral("TAVO服务启动失败,可能端口操作错误,错误号：") +
                                   QString::number(m_runtime->errorNumber()),
                               QStringLiteral("注意"), MsgButtons::Ok, MsgIcon::Warning);
        emit failed();
        return;
    }
    m_echo(QStringLiteral("TAVOsvr ") + m_runtime->workDir() + QStringLiteral(" :") +
           QString::number(m_runtime->serverPort()));
    // The line above bypasses systemLineAdded() and starts no timer; flushing here also gets it
    // out before ready() is emitted.
    FlushOutput();
    emit ready();
}

}  // namespace tavo
