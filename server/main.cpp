// TAVOsvr: the record-database server. Runs in the current working folder,
// which holds its databases; the configuration is "TAVO.CFG" there, or the
// file named by the whole command line.
//
// With a screen it shows the server window. Without one (QT_QPA_PLATFORM=
// offscreen or minimal) it runs headless: it listens once start-up completes,
// prints the system status lines, and messages go to the error output.
#include "server/ui/CjkFont.h"
#include "server/ui/ConsoleMessageSink.h"
#include "server/ui/Server_main.h"
#include "shared/ui/qt/QtMessageSink.h"
#include "shared/ui/qt/QtTranslation.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavo::ui::InstallQtChinese(app);
    // The window lives on in the notification area; only its close ends the program.
    app.setQuitOnLastWindowClosed(false);

    tavo::Server_main::Options options;
    options.workDir = QDir::currentPath();
    options.configFile = app.arguments().mid(1).join(QLatin1Char(' '));

    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    // Without a screen messages go to the error output; with one, to dialogs.
    tavo::ConsoleMessageSink console;
    tavo::ui::QtMessageSink dialogs;
    tavo::ui::SetMessages(headless ? static_cast<tavo::ui::MessageSink*>(&console) : &dialogs);
    if (headless) {
        options.splashMs = 0;
        options.alwaysListen = true;
        options.systemLogEcho = [](const QString& line) {
            std::fputs(line.toLocal8Bit().constData(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        };
    } else {
        // Message boxes draw their Chinese texts with the window's family.
        QApplication::setFont(tavo::CjkFont(tavo::Server_main::kCaption + QStringLiteral("真的要结束服务配置文件保存完毕")));
    }

    tavo::Server_main window(options);
    QObject::connect(&window, &tavo::Server_main::serviceEnded, &app, &QCoreApplication::quit);
    if (headless) {
        // Nobody can press 启动服务 here: a server that cannot listen ends.
        QObject::connect(&window, &tavo::Server_main::startupCompleted, &window, [&window, &options] {
            tavo::ServerRuntime& runtime = window.runtime();
            if (!runtime.isListening()) {
                QCoreApplication::exit(1);
                return;
            }
            options.systemLogEcho(QStringLiteral("TAVOsvr ") + runtime.workDir() + QStringLiteral(" :") +
                                  QString::number(runtime.serverPort()));
        });
    }
    const int result = app.exec();
    tavo::ui::SetMessages(nullptr);
    return result;
}
