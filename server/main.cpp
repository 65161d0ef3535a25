// TAVOsvr: the record-database server. Runs in the current working folder,
// which holds its databases; the configuration is "TAVO.CFG" there, or the
// file named by the whole command line.
//
// With a screen it shows the server window. Without one (QT_QPA_PLATFORM=
// offscreen or minimal) it runs headless and builds no widget: the runtime
// listens once start-up completes, the system status lines go to standard
// output (buffered, flushed at least every tenth of a second and at exit)
// and messages to the error output; SIGINT, SIGTERM and SIGHUP end it.
#include "server/net/ConsoleServer.h"
#include "server/net/TerminationSignals.h"
#include "server/ui/CjkFont.h"
#include "server/ui/ConsoleMessageSink.h"
#include "server/ui/Server_main.h"
#include "shared/ui/qt/QtMessageSink.h"
#include "shared/ui/qt/QtTranslation.h"

#include <QApplication>
#include <QDir>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString workDir = QDir::currentPath();
    const QString configFile = app.arguments().mid(1).join(QLatin1Char(' '));

    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        tavo::ConsoleServer::BufferFully(stdout);
        // Stopped from its terminal or by a service manager, it ends like
        // any other way: the server goes and its last lines are written.
        const tavo::TerminationSignals stop([] { QCoreApplication::quit(); });
        tavo::ConsoleMessageSink console;
        tavo::ui::SetMessages(&console);
        tavo::ConsoleServer server(workDir, configFile);
        // Nobody can press 启动服务 here: a server that cannot listen ends.
        QObject::connect(&server, &tavo::ConsoleServer::failed, &app, [] { QCoreApplication::exit(1); });
        const int result = app.exec();
        tavo::ui::SetMessages(nullptr);
        return result;
    }

    tavo::ui::InstallQtChinese(app);
    // The window lives on in the notification area; only its close ends the program.
    app.setQuitOnLastWindowClosed(false);
    tavo::ui::QtMessageSink dialogs;
    tavo::ui::SetMessages(&dialogs);
    // Message boxes draw their Chinese texts with the window's family.
    QApplication::setFont(tavo::CjkFont(tavo::Server_main::kCaption + QStringLiteral("真的要结束服务配置文件保存完毕")));

    tavo::Server_main::Options options;
    options.workDir = workDir;
    options.configFile = configFile;
    tavo::Server_main window(options);
    QObject::connect(&window, &tavo::Server_main::serviceEnded, &app, &QCoreApplication::quit);
    const int result = app.exec();
    tavo::ui::SetMessages(nullptr);
    return result;
}
