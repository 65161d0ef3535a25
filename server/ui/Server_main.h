// The server window: one tab per channel (its port and traces), the channel
// status tab, the control panel, the tray icon, around the ServerRuntime that
// runs the server and its start-up. The window only shows: it observes the
// runtime's log and repaints its lists, traces and counters from it at most
// about ten times a second, and not at all while hidden or minimised, so no
// request waits for a repaint.
#pragma once

#include "server/core/ServerLog.h"
#include "server/net/ServerRuntime.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplashScreen;
class QTabWidget;

namespace tavo {

class PictureButton;
class StatusList;

class Server_main : public QWidget, private ServerLog::Observer {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("TAVO Server V1.79");
    static constexpr int kChannelTabs = ServerCore::kChannelCount;
    static constexpr int kStatusTab = 20;
    static constexpr int kControlTab = 21;

    struct Options {
        QString workDir;              // the folder holding the databases
        QString configFile;           // the whole command line; "" = "TAVO.CFG"
        int startupDelayMs = 2000;    // load to: channel count 20, listening, idle timer
        int splashMs = 3000;          // how long the splash stays; 0 = no splash
        bool alwaysListen = false;    // listen at start-up whatever 自动启动服务 says
    };

    // The longest a change of the log waits to be shown.
    static constexpr int kRefreshMs = 100;

    // One channel's controls: on its own tab and on its row of the status tab.
    struct ChannelWidgets {
        QLineEdit* remotePort = nullptr;
        QCheckBox* LogCheck = nullptr;
        QPlainTextEdit* txtOut = nullptr;
        QPlainTextEdit* txtIn = nullptr;
        QLineEdit* remoteIP = nullptr;
        QLineEdit* UserName = nullptr;
        QPushButton* Brk = nullptr;
        StatusList* portstat = nullptr;
    };

    // Builds the window and runs its load: configuration, splash, tray icon,
    // outline; start-up completes startupDelayMs later.
    explicit Server_main(Options options, QWidget* parent = nullptr);
    ~Server_main() override;

    ServerRuntime& runtime() { return *m_runtime; }
    bool startupComplete() const { return m_runtime->startupComplete(); }

    // Buttons and tray menu items.
    void StartServ_Click();
    void StopServ_Click();
    void StartLog_Click();
    void StopLog_Click();
    void SaveCfg_Click();
    void Immin_Click();
    void Imclose_Click();
    void mnuTrayStat_Click();
    void mnuTrayMain_Click();
    // The tray icon's clicks: a left click shows or hides the window (the
    // right click's menu is the icon's context menu).
    void TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason);

    // The tray icon's tip and the tab control's tool tip.
    QString trayTip() const { return m_trayTip; }

    // Controls, by the names the window gives them.
    const ChannelWidgets& channelWidgets(int channel) const { return m_channels[size_t(channel)]; }
    QTabWidget* SSTab1 = nullptr;
    StatusList* wckstat = nullptr;
    QLineEdit* localport = nullptr;
    QLineEdit* LocalIP = nullptr;
    QCheckBox* startlisten = nullptr;
    QPushButton* StartServ = nullptr;
    QPushButton* StopServ = nullptr;
    QPushButton* StartLog = nullptr;
    QPushButton* StopLog = nullptr;
    QCheckBox* MakeBAK = nullptr;
    QLineEdit* cfgfile = nullptr;
    QLineEdit* Portnumber = nullptr;
    QLineEdit* Margin_step = nullptr;
    QLineEdit* TimeOutCnt = nullptr;
    QLineEdit* User_Define_file = nullptr;
    QLineEdit* ProdID = nullptr;
    QLabel* ReadCount = nullptr;
    QLabel* ReadBuffCnt = nullptr;
    PictureButton* SaveCfg = nullptr;
    PictureButton* UserSet = nullptr;
    PictureButton* Immin = nullptr;
    PictureButton* Imclose = nullptr;
    QMenu* mnuTray = nullptr;
    QSystemTrayIcon* trayIcon() const { return m_tray; }  // null where there is no tray
    QSplashScreen* aboutst() const { return m_splash; }

signals:
    // The channels are open (and the service listens when it is to).
    void startupCompleted();
    // The close was confirmed and every channel closed: the program ends.
    void serviceEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shown again or restored: catch up with what the log holds.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // ServerLog::Observer: a change only arms the refresh timer.
    void channelLineAdded(int, const QString&) override { scheduleRefresh(); }
    void systemLineAdded(const QString&) override { scheduleRefresh(); }
    void inboundTraced(int, const QString&) override { scheduleRefresh(); }
    void outboundTraced(int, const QString&) override { scheduleRefresh(); }
    void hexBlockTraced(int, const QString&) override { scheduleRefresh(); }

    void buildWindow();
    QWidget* buildChannelTab(int channel);
    QWidget* buildStatusTab();
    QWidget* buildControlPanel();
    void buildTrayMenu();

    void Form_Load();
    void Form_Unload();
    void load_config();
    void showConfig();
    void completeStartup();
    void showStartFailure();
    void ShapeWindow();

    void setTrace(int channel, bool on);
    bool showing() const;
    void scheduleRefresh();
    void refresh();
    void refreshChannel(int channel);

    Options m_options;
    std::unique_ptr<ServerRuntime> m_runtime;
    std::array<ChannelWidgets, kChannelTabs> m_channels;
    // The trace revision each channel's trace boxes show.
    std::array<quint64, kChannelTabs> m_shownTraces{};
    QTimer m_refreshTimer;

    bool m_closing = false;
    QString m_trayTip;
    QSystemTrayIcon* m_tray = nullptr;
    QSplashScreen* m_splash = nullptr;
};

}  // namespace tavo
