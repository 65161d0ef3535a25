// TAVOsvr: the record-database server. Runs in the current working folder,
// which holds its databases; the configuration is "TAVO.CFG" there, or the
// file named by the whole command line.
#include "server/net/ServerRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString configFile = app.arguments().mid(1).join(QLatin1Char(' '));

    tavo::MemoryServerLog log;
    tavo::ServerRuntime runtime(QDir::currentPath(), configFile, &log);
    runtime.start();
    const bool listening = runtime.StartServ_Click();

    QTextStream out(listening ? stdout : stderr);
    for (const QString& line : log.systemLines())
        out << line << '\n';
    if (!listening) {
        out << "TAVO服务启动失败,可能端口操作错误：" << runtime.errorString() << '\n';
        return 1;
    }
    out << "TAVOsvr " << runtime.workDir() << " :" << runtime.serverPort() << '\n';
    out.flush();
    return app.exec();
}
