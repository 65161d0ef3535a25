// The desk as the program sets it up: the demo folder as `make run` prepares
// it (the operator USER with every right, the categories, rooms and print
// formats), the in-process server on it, a relay between the client and the
// server that can hold a reply, and the client's own login window, main menu
// and window registry with every feature registered as client/main.cpp
// registers them, logged in as USER. Windows are opened as the menu opens
// them; a test client of its own reads and seeds the server's records.
#pragma once

#include "tests/client/HoldingRelay.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/shell/DeskLoginState.h"

#include "client/attendance/ui/Register.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/common/ui/WindowBusy.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/SaveLogRec.h"
#include "client/devices/ui/Register.h"
#include "client/folios/ui/Register.h"
#include "client/frontdesk/ui/Register.h"
#include "client/messaging/ui/Register.h"
#include "client/office/ui/Register.h"
#include "client/partners/ui/Register.h"
#include "client/personnel/ui/Register.h"
#include "client/registers/ui/Register.h"
#include "client/reports/ui/Register.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/Register.h"
#include "client/shell/WindowRegistry.h"
#include "client/telephony/ui/Register.h"
#include "server/net/ServerRuntime.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#ifndef TAVO_BINARY_DIR
#error "TAVO_BINARY_DIR names the build folder (tavo_make_demo)"
#endif

namespace hostra::test {

// Every feature's windows, as client/main.cpp registers them.
inline void RegisterEveryFeature(WindowRegistry& windows, ProtocolTreeStore& serverTree)
{
    RegisterShell(windows, serverTree);
    RegisterDevices(windows);
    RegisterFrontdesk(windows);
    RegisterFolios(windows, serverTree);
    RegisterRegisters(windows);
    RegisterPartners(windows);
    RegisterReports(windows);
    RegisterPersonnel(windows);
    RegisterAttendance(windows);
    RegisterOffice(windows);
    RegisterTelephony(windows);
    RegisterMessaging(windows);
}

class DeskWalk : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QDir dir(home.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("server")) && dir.mkpath(QStringLiteral("client")));
        serverDir = dir.filePath(QStringLiteral("server"));
        WriteGbkFile(QDir(serverDir).filePath(QStringLiteral("TAVO.CFG")), QStringLiteral("<端口>0</端口>\r\n"));
        QProcess demo;
        demo.start(QStringLiteral(TAVO_BINARY_DIR "/server/tavo_make_demo"), {home.path()});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardOutput().toStdString();

        server = std::make_unique<tavo::ServerRuntime>(serverDir);
        server->start();
        ASSERT_TRUE(server->startListening());
        relay = std::make_unique<HoldingRelay>(server->serverPort());
        AppPaths::setRootForTests(dir.filePath(QStringLiteral("client")));

        reader.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        ASSERT_EQ(reader.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server->serverPort()), 0);
        ASSERT_EQ(Login(reader.exchange, QStringLiteral("USER"), QString()), 0);

        // As client/main.cpp sets the program up.
        login = std::make_unique<Loginfrm>(Link(), CurrentSession());
        serverTree = std::make_unique<ProtocolTreeStore>(Serv());
        WindowRegistry& windows = MenuWindows();
        RegisterEveryFeature(windows, *serverTree);
        BindMenuHooks(*login, Link(), windows);
        loginState = std::make_unique<DeskLoginState>(*login);
        SetCurrentLogin(loginState.get());
        login->setQuitHook([] {});
        login->show();
        ClientConfig config;
        config.port = relay->port();
        login->startUp(config);
        login->findChild<QComboBox*>(QStringLiteral("usercmb"))->setEditText(QStringLiteral("USER"));
        login->findChild<QLineEdit*>(QStringLiteral("passtxt"))->clear();
        login->findChild<QPushButton*>(QStringLiteral("Logincmd"))->click();
        ASSERT_NE(login->menu(), nullptr) << messages.messageTexts().join(",").toStdString();
        messages.calls.clear();
    }
    void TearDown() override
    {
        // The windows kept for the run (the fee window, the folio view, the
        // query window) read this fixture's server and tree: they go with it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (FateOf(w) == KeptWindowFate::Unloaded)
                w->hide();
        }
        EndOperatorWorkInKeptWindows();
        SetCurrentLogin(nullptr);
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }

    // Waits as the clerk waits, at the top of the event loop with no wait for
    // the server running: work a window's timer does (the night audit) goes
    // on only there. True once `done` holds.
    static bool AtTheTop(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // Opens the window as the menu's button opens it, and lets its load end.
    QWidget* open(const QString& name)
    {
        QWidget* window = MenuWindows().open(name, name, login->menu());
        // An action opens its window itself.
        if (!window) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == name && top->isVisible())
                    window = top;
            }
        }
        if (window) {
            ShowActive(window);
            AtTheTop([window] { return !IsWindowBusy(window); }, 20000);
        }
        return window;
    }

    // A record as the server holds it ("" when it is not there).
    QString stored(const QString& database, const QString& item, const QString& key)
    {
        return reader.api.ReadRecord(database, item, key);
    }
    int writeRecord(const QString& database, const QString& item, const QString& key, const QString& value)
    {
        reader.api.CreateDatabase(database);
        reader.api.CreateItem(database, item, QString());
        return reader.api.WriteRecord(database, item, key, value);
    }
    // The contents of today's operation-log records.
    QStringList logContents()
    {
        const QDate today = QDate::currentDate();
        const QString db = LogDatabaseName(QStringLiteral("BglogRec\\"), today.toString(QStringLiteral("yyyy-MM-dd")),
                                           today.toString(QStringLiteral("yyMMdd")));
        QStringList contents;
        for (int n = 1;; ++n) {
            const QString key = reader.api.GetRecordName(db, kLogItem, n);
            if (key.isEmpty())
                break;
            contents.append(tavo::GetTagValue(reader.api.ReadRecord(db, kLogItem, key), QStringLiteral("操作内容")));
        }
        return contents;
    }

    QTemporaryDir home;
    QString serverDir;
    tavo::ui::RecordingMessageSink messages;
    std::unique_ptr<tavo::ServerRuntime> server;
    std::unique_ptr<HoldingRelay> relay;
    TestClient reader;
    std::unique_ptr<Loginfrm> login;
    std::unique_ptr<ProtocolTreeStore> serverTree;
    std::unique_ptr<DeskLoginState> loginState;
};

}  // namespace hostra::test
