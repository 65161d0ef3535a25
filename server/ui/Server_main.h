// The server window: one tab per channel (its port and traces), the channel
// status tab, the control panel, the tray icon, and the start-up and shut-down
// order around the same ServerRuntime the headless tests use. The window
// observes the runtime's log: it shows the status lists and traces and
// writes the channels' trace files.
#pragma once

#include "server/core/ServerLog.h"
#include "server/net/ServerRuntime.h"
#include "shared/protocol/SecretMask.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <bitset>
#include <functional>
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
        // Each line added to the system status list (a headless server prints them).
        std::function<void(const QString& line)> systemLogEcho;
    };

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
    bool startupComplete() const { return m_startupComplete; }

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

private:
    // ServerLog::Observer: the status lists, traces and trace files.
    void channelLineAdded(int channel, const QString& line) override;
    void systemLineAdded(const QString& line) override;
    void inboundTraced(int channel, const QString& text) override;
    void outboundTraced(int channel, const QString& text) override;
    void hexBlockTraced(int channel, const QString& block) override;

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
    void ShapeWindow();

    void setTrace(int channel, bool on);
    void writeTraceFile(int channel, const QString& line);
    void markChannel(int channel);
    void refreshChannels();
    void showCounters(qint64 readCount, qint64 readBuffCnt);

    Options m_options;
    std::unique_ptr<ServerRuntime> m_runtime;
    std::array<ChannelWidgets, kChannelTabs> m_channels;
    // Per channel and direction, so a password cut between two arrivals is
    // still masked; and the traces as they stand.
    std::array<SecretMasker, kChannelTabs> m_inMasks;
    std::array<SecretMasker, kChannelTabs> m_outMasks;
    std::array<QString, kChannelTabs> m_inTraces;
    std::array<QString, kChannelTabs> m_outTraces;
    std::bitset<kChannelTabs> m_dirty;
    bool m_refreshQueued = false;

    QTimer m_startupTimer;
    bool m_startupComplete = false;
    bool m_closing = false;
    QString m_trayTip;
    QSystemTrayIcon* m_tray = nullptr;
    QSplashScreen* m_splash = nullptr;
};

}  // namespace tavo
