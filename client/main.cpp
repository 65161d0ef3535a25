// Hostra, the staff's desktop client: the background picture, the login
// window over the configuration file named on the command line, the
// connection to the server, and the main menu with its windows.
#include "client/core/ProtocolApi.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/LoginSession.h"
#include "client/core/MenuCatalogue.h"
#include "client/attendance/ui/Register.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/WriteKeeper.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/devices/ui/Register.h"
#include "client/folios/ui/Register.h"
#include "client/frontdesk/ui/Register.h"
#include "client/office/ui/Register.h"
#include "client/personnel/ui/Register.h"
#include "client/registers/ui/Register.h"
#include "client/reports/ui/Register.h"
#include "client/shell/Backgrd.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/LostLoginTelling.h"
#include "client/shell/ProgramMessageSink.h"
#include "client/shell/Register.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/WindowPlacement.h"
#include "client/shell/WindowRegistry.h"
#include "client/messaging/ui/Register.h"
#include "client/partners/ui/Register.h"
#include "client/telephony/ui/Register.h"
#include "client/print/CmnGrdPrintPanel.h"
#include "shared/ui/qt/QtTranslation.h"

#include <QApplication>
#include <QStringList>

#include <memory>

namespace {

// The shared windows reach the operator and the operation log through this.
class LoginWindowState final : public hostra::LoginState {
public:
    LoginWindowState(hostra::Loginfrm& login, const hostra::LoginSession& session) : m_login(login), m_session(session)
    {
    }
    void SaveLogRec(const QString& content, const QString& remark) override { m_login.SaveLogRec(content, remark); }
    QString UserName() const override { return m_session.userName; }

private:
    hostra::Loginfrm& m_login;
    const hostra::LoginSession& m_session;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tavo::ui::InstallQtChinese(app);
    hostra::InstallWindowPlacement(app);
    QApplication::setApplicationName(QStringLiteral("Hostra"));
    QApplication::setQuitOnLastWindowClosed(false);  // only leaving the login window ends the program

    hostra::ProgramMessageSink messages;
    tavo::ui::SetMessages(&messages);
    hostra::CmnGrdPrintPanel::Install();  // the result window's print and save buttons

    hostra::Backgrd background;
    background.show();
    hostra::LoginSession& session = hostra::CurrentSession();
    hostra::Loginfrm login(hostra::Link(), session, &background);
    // A request refused for want of a login is told as the lost login, with
    // the login window in front.
    hostra::LostLoginTelling lostLogin(hostra::Link().exchange, messages, [&login] { login.onSessionLost(); });
    tavo::ui::SetMessages(&lostLogin);
    // The main menu's windows, registered as their subsystems land.
    hostra::WindowRegistry& windows = hostra::MenuWindows();
    hostra::ProtocolTreeStore serverTree(hostra::Serv());
    hostra::RegisterShell(windows, serverTree);
    hostra::RegisterDevices(windows);
    hostra::RegisterFrontdesk(windows);
    hostra::RegisterFolios(windows, serverTree);
    hostra::RegisterRegisters(windows);
    hostra::RegisterPartners(windows);
    hostra::RegisterReports(windows);
    hostra::RegisterPersonnel(windows);
    hostra::RegisterAttendance(windows);
    hostra::RegisterOffice(windows);
    hostra::RegisterTelephony(windows);
    hostra::RegisterMessaging(windows);
    // The clock-in terminal's swipes name no operator: it works on when the
    // operator leaves the desk.
    windows.markWorksWithoutOperator(hostra::MenuCatalogue::kClockTerminalWindow);
    hostra::BindMenuHooks(login, hostra::Link(), windows);
    LoginWindowState loginState(login, session);
    hostra::SetCurrentLogin(&loginState);
    login.show();

    // The command line is the configuration file's path, taken as it stands.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    const QString configFile = hostra::AppPaths::configPath(commandLine);
    hostra::AppPaths::setConfigFileInUse(configFile);
    // The writes this workstation could not confirm, kept beside the
    // configuration across runs: read now, settled by the next save of
    // their record. A file that is not the workstation user's own, or not
    // whole, is moved aside and told now, and the program goes on with an
    // empty keeper. The journal copies it still owes are written at each
    // login, before anything is posted.
    const std::unique_ptr<hostra::WriteKeeper> keeper =
        hostra::StartProgramWriteKeeper(hostra::WriteKeeper::DefaultPath(), &login);
    hostra::SetProgramWriteKeeper(keeper.get());
    // After each login, before anything is saved, every feature settles the
    // kept writes no window of its own will see first (the postings the
    // clerk left unconfirmed on folios settled since, the journal backlog,
    // …), and the clerk is told what they found in one box.
    login.setLoggedInHook([] { hostra::SettleKeptWritesAtLogin(hostra::Serv()); });
    login.startUp(hostra::ClientConfig::Read(configFile));

    const int code = QApplication::exec();
    hostra::SetProgramWriteKeeper(nullptr);
    hostra::SetCurrentLogin(nullptr);
    tavo::ui::SetMessages(nullptr);
    hostra::AppPaths::clearRunTempDir();
    return code;
}
