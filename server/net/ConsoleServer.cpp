#include "server/net/ConsoleServer.h"

#include "shared/ui/MessageSink.h"

#include <cstdio>

namespace tavo {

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
            std::fflush(stdout);
        };
    }
    m_runtime = std::make_unique<ServerRuntime>(workDir, configFile);
    m_runtime->log().setObserver(this);
    connect(m_runtime.get(), &ServerRuntime::startupCompleted, this, &ConsoleServer::onStartupCompleted);

    const ConfigLoadResult config = m_runtime->beginStartup(startupDelayMs, true);
    if (!config.fileRead || !config.badKeys.isEmpty())
        Messages().showMessage(QStringLiteral("配置文件不存在，或打开错误！"), QStringLiteral("注  意"), MsgButtons::Ok,
                               MsgIcon::Warning);
}

ConsoleServer::~ConsoleServer()
{
    m_runtime->log().setObserver(nullptr);
}

void ConsoleServer::systemLineAdded(const QString& line)
{
    m_echo(line);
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
    emit ready();
}

}  // namespace tavo
