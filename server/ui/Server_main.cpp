/*
 * Runs the server's main window: one tab per channel, a status tab, a control panel and a tray
 * icon, all on top of a ServerRuntime that the window owns. The constructor creates the runtime,
 * builds the widgets and then calls Form_Load, which loads the configuration and begins the
 * start-up that completeStartup finishes on a signal. Most edits go straight into the runtime's
 * configuration, while its log, channel states and counters are copied to the widgets by refresh,
 * on a single-shot timer. Closing passes through Imclose_Click, and m_closing records that the
 * user agreed.
 */
#include "server/ui/Server_main.h"

#include "server/ui/CjkFont.h"
#include "server/ui/PictureButton.h"
#include "server/ui/ServerPictures.h"
#include "server/ui/StatusList.h"
#include "server/ui/Userfrm.h"
#include "server/ui/WindowOutline.h"
#include "shared/identity/MachineIdentity.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QSplashScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace tavo {

namespace {

using ui::Messages;
using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

const QString kInboundHead = QStringLiteral("接收到的信息：");
const QString kOutboundHead = QStringLiteral("发送出去的信息：");

// Sets a field's text only when it differs, so an unchanged field is not repainted.
void ShowText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void ShowText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// The tray tip's limit of the notification area.
constexpr qsizetype kTrayTipLength = 63;

// Smallest size of the tab control: room for 22 tabs and 20 status rows.
const QSize kTabSize(1000, 600);

// Widgets of one family share their object name over all channels, and the "index" property tells
// them apart: the break button of channel 3 is "Brk" with index 3. The default of -1 sets no
// property.
template <typename W>
W* Named(W* widget, const QString& name, int index = -1)
{
    widget->setObjectName(name);
    if (index >= 0)
        widget->setProperty("index", index);
    return widget;
}

// The field is created without a parent. It gets one, and with it an owner, when the layout it is
// added to belongs to a page.
QLineEdit* Field(const QString& name, const QString& tip, bool readOnly = false, int index = -1)
{
    auto* edit = Named(new QLineEdit, name, index);
    edit->setToolTip(tip);
    edit->setReadOnly(readOnly);
    return edit;
}

QPlainTextEdit* TraceBox(const QString& name, const QString& tip, int index)
{
    auto* box = Named(new QPlainTextEdit, name, index);
    box->setReadOnly(true);
    box->setToolTip(tip);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return box;
}

// 自动运行 holds the box's value as the configuration writes it: 0 not
// ticked, 1 ticked, 2 greyed.
Qt::CheckState AutoRunState(int value)
{
    return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// Reverses AutoRunState. Qt numbers a greyed box 1 and a ticked one 2, the other way round from
// the configuration, so a plain cast would swap the two.
int AutoRunValue(int state)
{
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

QString TwoDigits(int n)
{
    // 3 gives "03" and 12 gives "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

Server_main::Server_main(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("Server_main"));
    setWindowTitle(kCaption);
    setWindowIcon(ServerIcon());
    // The outline replaces the frame; the tab control drags the window.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAutoFillBackground(true);

    // Needed before buildWindow, whose control panel binds its handlers to the runtime's
    // configuration.
    m_runtime = std::make_unique<ServerRuntime>(m_options.workDir, m_options.configFile);
    m_runtime->log().setObserver(this);
    m_runtime->store().setCounterListener([this](qint64, qint64) { scheduleRefresh(); });
    // Connected before Form_Load begins the start-up, so the signal finds its receiver however
    // soon it comes.
    connect(m_runtime.get(), &ServerRuntime::startupCompleted, this, &Server_main::completeStartup);
    // One timer for every change: a burst of requests costs one repaint.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &Server_main::refresh);

    // Form_Load fills the widgets that buildWindow creates, and relies on their signals being
    // connected already.
    buildWindow();
    Form_Load();
}

Server_main::~Server_main()
{
    // The splash has no parent, so nothing else would delete it.
    delete m_splash;
    // The runtime goes first: closing its sockets may still log to the window.
    m_runtime->log().setObserver(nullptr);
    m_runtime->store().setCounterListener({});
    // The child widgets outlive this line, as QWidget's destructor deletes them later. Several of
    // their handlers hold a reference into the runtime's configuration, so no edit may be
    // signalled from here on.
    m_runtime.reset();
}

// ---- layout ----

void Server_main::buildWindow()
{
    SSTab1 = Named(new QTabWidget(this), QStringLiteral("SSTab1"));
    // Keep the first tab clear of the outline's notch at the top left.
    SSTab1->setStyleSheet(QStringLiteral(
        "QTabWidget::tab-bar { left: 14px; }"
        "QTabBar::tab { padding: 3px 7px; margin-right: 1px; border: 1px solid #9fb2c6; border-bottom: none;"
        " border-top-left-radius: 3px; border-top-right-radius: 3px; background: #dfe7ef; }"
        "QTabBar::tab:selected { background: #ffffff; }"
        "QTabBar::tab:hover:!selected { background: #eef3f8; }"));
    SSTab1->setUsesScrollButtons(true);
    // The channel pages come first, so a tab's index is its channel number. The two pages added
    // after them must stay in the order that kStatusTab and kControlTab expect. Each
    // ChannelWidgets is filled in two halves, by buildChannelTab and buildStatusTab, and is
    // complete only after both have run.
    for (int i = 0; i < kChannelTabs; ++i)
        SSTab1->addTab(buildChannelTab(i), TwoDigits(i));
    SSTab1->addTab(buildStatusTab(), QStringLiteral("通道状态"));
    SSTab1->addTab(buildControlPanel(), QStringLiteral("控制面板"));
    SSTab1->setCurrentIndex(kControlTab);

    auto* corner = new QWidget;
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 2, 8, 2);
    cornerLayout->setSpacing(4);
    Immin = Named(new PictureButton, QStringLiteral("Immin"));
    Immin->setPictures(DrawButtonPicture(PictureKind::Minimize, PictureState::Normal),
                       DrawButtonPicture(PictureKind::Minimize, PictureState::Hover),
                       DrawButtonPicture(PictureKind::Minimize, PictureState::Pressed));
    Immin->setToolTip(QStringLiteral("最小化"));
    Imclose = Named(new PictureButton, QStringLiteral("Imclose"));
    Imclose->setPictures(DrawButtonPicture(PictureKind::Close, PictureState::Normal),
                         DrawButtonPicture(PictureKind::Close, PictureState::Hover),
                         DrawButtonPicture(PictureKind::Close, PictureState::Pressed));
    Imclose->setToolTip(QStringLiteral("关闭"));
    cornerLayout->addWidget(Immin);
    cornerLayout->addWidget(Imclose);
    SSTab1->setCornerWidget(corner, Qt::TopRightCorner);
    connect(Immin, &QAbstractButton::clicked, this, &Server_main::Immin_Click);
    connect(Imclose, &QAbstractButton::clicked, this, &Server_main::Imclose_Click);

    // Two filters are needed because a press on the row of tabs goes to the tab bar, a child
    // widget, while one beside it goes to the tab control itself.
    SSTab1->installEventFilter(this);
    SSTab1->tabBar()->installEventFilter(this);

    buildTrayMenu();

    // Every caption is Chinese: take a family that draws them all.
    QString captions = kCaption;
    // This has to run after the pages and the tray menu are built, since findChildren sees only
    // widgets already placed under this window. Tab titles and menu entries are not widgets with a
    // text of their own, so the loops below add them separately.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            captions += b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            captions += l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            captions += g->title();
    }
    for (int i = 0; i < SSTab1->count(); ++i)
        captions += SSTab1->tabText(i);
    for (QAction* a : mnuTray->actions())
        captions += a->text();
    const QFont font = CjkFont(captions);
    setFont(font);
    // A menu is a window of its own, and a parent's font does not pass down to child windows.
    mnuTray->setFont(font);
}

QWidget* Server_main::buildChannelTab(int channel)
{
    ChannelWidgets& w = m_channels[size_t(channel)];
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 10, 16, 24);

    w.remotePort = Field(QStringLiteral("remotePort"), QStringLiteral("应答本通道当前登录用户所用的端口号"), true, channel);
    w.remotePort->setMaximumWidth(120);
    w.LogCheck = Named(new QCheckBox(QStringLiteral("通道启动跟踪记录")), QStringLiteral("LogCheck"), channel);
    w.LogCheck->setToolTip(QStringLiteral("决定是否跟踪记录该通道发送/接收的信息。启动后将对速度有一定影响。"));
    // toggled also fires when code changes the box, so showConfig, StartLog_Click and
    // StopLog_Click all reach setTrace through this one connection. It stays silent when the box
    // already has the wanted value.
    connect(w.LogCheck, &QCheckBox::toggled, this, [this, channel](bool on) { setTrace(channel, on); });
    w.txtOut = TraceBox(QStringLiteral("txtOut"),
                        QStringLiteral("该通道发送出去的信息记录。为了保证数据传输速率，仅当通道启动跟踪记录选项时生效。"),
                        channel);
    w.txtIn = TraceBox(QStringLiteral("txtIn"),
                       QStringLiteral("记录该通道接收到的信息。为了保证数据传输速率，仅当通道启动跟踪记录选项时生效。"),
                       channel);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("端口号")));
    top->addWidget(w.remotePort);
    top->addSpacing(24);
    top->addWidget(w.LogCheck);
    top->addStretch();
    grid->addLayout(top, 0, 0);
    grid->addWidget(new QLabel(kOutboundHead), 1, 0);
    grid->addWidget(w.txtOut, 2, 0);
    grid->addWidget(new QLabel(kInboundHead), 3, 0);
    grid->addWidget(w.txtIn, 4, 0);
    return page;
}

QWidget* Server_main::buildStatusTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 8, 16, 24);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("远端IP地址")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("登录用户")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("端口状态")), 0, 4);
    for (int i = 0; i < kChannelTabs; ++i) {
        ChannelWidgets& w = m_channels[size_t(i)];
        w.remoteIP = Field(QStringLiteral("remoteIP"), QStringLiteral("本通道当前登录用户的IP地址"), true, i);
        w.UserName = Field(QStringLiteral("UserName"), QStringLiteral("本通道当前登录用户的用户名，脱机后清空。"), true, i);
        w.Brk = Named(new QPushButton(QStringLiteral("中断")), QStringLiteral("Brk"), i);
        w.Brk->setToolTip(QStringLiteral("强行终止本通道的本次连接。"));
        // Nothing is connected yet; refreshChannel enables the button once the channel is no
        // longer closed.
        w.Brk->setEnabled(false);
        w.portstat = Named(new StatusList, QStringLiteral("portstat"), i);
        w.portstat->setToolTip(
            QStringLiteral("记录本通道所有操作命令的记录，包括时间、命令、结果状态。当本通道启动跟踪功能后，最为详细。"));
        w.remoteIP->setMaximumWidth(130);
        w.UserName->setMaximumWidth(110);
        connect(w.Brk, &QPushButton::clicked, this, [this, i] { m_runtime->core().breakChannel(i); });

        // Row 0 holds the headings, so channel 0 sits in row 1.
        const int row = i + 1;
        grid->addWidget(new QLabel(TwoDigits(i) + QLatin1Char('-')), row, 0);
        grid->addWidget(w.remoteIP, row, 1);
        grid->addWidget(w.UserName, row, 2);
        grid->addWidget(w.Brk, row, 3);
        grid->addWidget(w.portstat, row, 4);
    }
    // Spare width goes to the status list, the column with the longest text.
    grid->setColumnStretch(4, 1);
    return page;
}

QWidget* Server_main::buildControlPanel()
{
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(12, 10, 16, 24);

    // 端口信息
    auto* portBox = new QGroupBox(QStringLiteral("端口信息"));
    auto* portGrid = new QGridLayout(portBox);
    localport = Field(QStringLiteral("localport"), QStringLiteral("输入TAVO服务器系统对外提供服务的端口号。"));
    LocalIP = Field(QStringLiteral("LocalIP"), QStringLiteral("现实本计算机的IP地址。"), true);
    startlisten = Named(new QCheckBox(QStringLiteral("自动启动服务")), QStringLiteral("startlisten"));
    startlisten->setToolTip(QStringLiteral("决定服务器启动时是否自动开始服务"));
    StartServ = Named(new QPushButton(QStringLiteral("启动服务")), QStringLiteral("StartServ"));
    StopServ = Named(new QPushButton(QStringLiteral("停止服务")), QStringLiteral("StopServ"));
    StopServ->setEnabled(false);
    StartLog = Named(new QPushButton(QStringLiteral("启动记录")), QStringLiteral("StartLog"));
    StartLog->setToolTip(QStringLiteral("所有通道均启动跟踪记录功能"));
    StopLog = Named(new QPushButton(QStringLiteral("停止记录")), QStringLiteral("StopLog"));
    StopLog->setToolTip(QStringLiteral("所有通道均停止跟踪记录功能，以便获得最大的运行速度。"));
    wckstat = Named(new StatusList, QStringLiteral("wckstat"));
    wckstat->setToolTip(QStringLiteral("记录系统监听端口的工作状态，也就是记录全系统的综合状态和主要状态。"));
    portGrid->addWidget(new QLabel(QStringLiteral("服务端口")), 0, 0);
    portGrid->addWidget(localport, 0, 1);
    portGrid->addWidget(new QLabel(QStringLiteral("本机地址")), 1, 0);
    portGrid->addWidget(LocalIP, 1, 1);
    portGrid->addWidget(startlisten, 2, 1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(StartServ, 0, 0);
    buttons->addWidget(StopServ, 0, 1);
    buttons->addWidget(StartLog, 1, 0);
    buttons->addWidget(StopLog, 1, 1);
    portGrid->addLayout(buttons, 3, 0, 1, 2);
    portGrid->addWidget(new QLabel(QStringLiteral("系统状态")), 4, 0, 1, 2);
    portGrid->addWidget(wckstat, 5, 0, 1, 2);
    portGrid->setRowStretch(6, 1);
    columns->addWidget(portBox, 3);

    connect(StartServ, &QPushButton::clicked, this, &Server_main::StartServ_Click);
    connect(StopServ, &QPushButton::clicked, this, &Server_main::StopServ_Click);
    connect(StartLog, &QPushButton::clicked, this, &Server_main::StartLog_Click);
    connect(StopLog, &QPushButton::clicked, this, &Server_main::StopLog_Click);

    // 特殊参数
    auto* right = new QVBoxLayout;
    auto* specialBox = new QGroupBox(QStringLiteral("特殊参数"));
    auto* special = new QFormLayout(specialBox);
    MakeBAK = Named(new QCheckBox(QStringLiteral("生成BAK")), QStringLiteral("MakeBAK"));
    cfgfile = Field(QStringLiteral("cfgfile"), QStringLiteral("系统配置文件，存放设定的参数。可以在命令行使用。"));
    // Read-only because it reports the core's channel count and is not a setting.
    Portnumber = Field(QStringLiteral("Portnumber"), QString(), true);
    Margin_step = Field(QStringLiteral("Margin_step"), QStringLiteral("数据库为了美观，采用缩进格式的每层缩进空格字符数。"));
    TimeOutCnt = Field(QStringLiteral("TimeOutCnt"),
                       QStringLiteral("超时时限，单位是秒，某个通道的用户超过这个时间没有做过任何数据操作，将会自动中断连接。0 "
                                      "则关闭本功能。"));
    User_Define_file = Field(QStringLiteral("User_Define_file"), QStringLiteral("系统启动后决定的用户管理数据库名称。"));
    special->addRow(MakeBAK);
    special->addRow(QStringLiteral("配置文件"), cfgfile);
    special->addRow(QStringLiteral("最大允许连接数"), Portnumber);
    special->addRow(QStringLiteral("数据缩进字符数"), Margin_step);
    special->addRow(QStringLiteral("用户超时时限"), TimeOutCnt);
    special->addRow(QStringLiteral("用户定义库"), User_Define_file);
    right->addWidget(specialBox);

    auto* idRow = new QFormLayout;
    ProdID = Field(QStringLiteral("ProdID"), QStringLiteral("系统提供服务的特别标志，不同的应用系统有不同的标识。"));
    idRow->addRow(QStringLiteral("产品特许标识"), ProdID);
    right->addLayout(idRow);

    // 缓冲信息
    auto* bufferBox = new QGroupBox(QStringLiteral("缓冲信息"));
    auto* buffer = new QFormLayout(bufferBox);
    ReadCount = Named(new QLabel(QStringLiteral("0")), QStringLiteral("ReadCount"));
    ReadBuffCnt = Named(new QLabel(QStringLiteral("0")), QStringLiteral("ReadBuffCnt"));
    buffer->addRow(QStringLiteral("读文件次数"), ReadCount);
    buffer->addRow(QStringLiteral("缓冲次数"), ReadBuffCnt);
    right->addWidget(bufferBox);

    auto* pictures = new QHBoxLayout;
    SaveCfg = Named(new PictureButton, QStringLiteral("SaveCfg"));
    SaveCfg->setPictures(DrawButtonPicture(PictureKind::SaveConfig, PictureState::Normal),
                         DrawButtonPicture(PictureKind::SaveConfig, PictureState::Hover),
                         DrawButtonPicture(PictureKind::SaveConfig, PictureState::Pressed));
    UserSet = Named(new PictureButton, QStringLiteral("UserSet"));
    UserSet->setPictures(DrawButtonPicture(PictureKind::UserSettings, PictureState::Normal),
                         DrawButtonPicture(PictureKind::UserSettings, PictureState::Hover),
                         DrawButtonPicture(PictureKind::UserSettings, PictureState::Pressed));
    pictures->addWidget(SaveCfg);
    pictures->addWidget(UserSet);
    pictures->addStretch();
    right->addLayout(pictures);
    right->addStretch();
    columns->addLayout(right, 2);

    connect(SaveCfg, &QAbstractButton::clicked, this, &Server_main::SaveCfg_Click);
    // The store is fetched at the click, not when the panel is built.
    connect(UserSet, &QAbstractButton::clicked, this, [this] { Userfrm::Open(m_runtime->store(), this); });

    // Edits take effect where the server reads each setting: the port at the
    // next start of listening, the time-out at the next idle tick, the rest at
    // the next write or use. The product identifier is read once, at load.
    ServerConfig& config = m_runtime->config();
    // textEdited fires for typing but not for setText, so showConfig can fill the fields without
    // writing them back. The lambdas capture the configuration by reference, which ties them to
    // the life of m_runtime.
    connect(localport, &QLineEdit::textEdited, this, [&config](const QString& t) { config.localport = t; });
    connect(User_Define_file, &QLineEdit::textEdited, this,
            [&config](const QString& t) { config.User_Define_file = t; });
    connect(TimeOutCnt, &QLineEdit::textEdited, this, [&config](const QString& t) { config.TimeOutCnt = t; });
    connect(Margin_step, &QLineEdit::textEdited, this, [&config](const QString& t) { config.Margin_step = t; });
    connect(cfgfile, &QLineEdit::textEdited, this, [&config](const QString& t) { config.cfgfile = t; });
    // Unlike textEdited, this signal and the next also fire when showConfig sets the box. That
    // only writes back the value just read.
    connect(MakeBAK, &QCheckBox::toggled, this, [&config](bool on) { config.MakeBAK = on; });
    // stateChanged rather than toggled, because a bool could not tell a greyed box (stored as 2)
    // from a ticked one (stored as 1).
    connect(startlisten, &QCheckBox::stateChanged, this, [&config](int state) { config.startlisten = AutoRunValue(state); });
    return page;
}

void Server_main::buildTrayMenu()
{
    mnuTray = Named(new QMenu(this), QStringLiteral("mnuTray"));
    // Takes a pointer to a member function, so the entries share the handlers of the window's
    // buttons. Stopping from the tray therefore updates StartServ and StopServ too, and leaving
    // from the tray asks the same question as the close button.
    auto add = [this](const QString& name, const QString& text, void (Server_main::*slot)()) {
        QAction* action = mnuTray->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("mnuTrayStat"), QStringLiteral("通道状态"), &Server_main::mnuTrayStat_Click);
    add(QStringLiteral("mnuTrayMain"), QStringLiteral("控制面板"), &Server_main::mnuTrayMain_Click);
    mnuTray->addSeparator();
    add(QStringLiteral("mnuTrayStop"), QStringLiteral("停止服务"), &Server_main::StopServ_Click);
    add(QStringLiteral("mnuTrayStart"), QStringLiteral("开始服务"), &Server_main::StartServ_Click);
    mnuTray->addSeparator();
    add(QStringLiteral("mnuTrayExit"), QStringLiteral("结束运行"), &Server_main::Imclose_Click);
}

// ---- start-up and shut-down ----

void Server_main::Form_Load()
{
    LocalIP->setText(GetLocalIP());
    // Comes before the tray tip, which takes the port from the loaded configuration. A loading
    // problem is reported in here, ahead of the splash and the window.
    load_config();

    // A time of 0 or less means no splash at all.
    if (m_options.splashMs > 0) {
        m_splash = new QSplashScreen(SplashPicture(kCaption));
        m_splash->setObjectName(QStringLiteral("aboutst"));
        m_splash->show();
        // The splash is only hidden here and is deleted in the destructor. As it is also the
        // timer's context object, the call is dropped if the splash goes first.
        QTimer::singleShot(m_options.splashMs, m_splash, &QWidget::hide);
    }

    // The tip names the service port only: the product identifier is part of
    // every login digest and is not shown to whoever looks at the screen.
    m_trayTip = (kCaption + QLatin1Char('(') + m_runtime->config().localport + QLatin1Char(')')).left(kTrayTipLength);
    // Without a notification area no icon is made, and code that uses m_tray has to test it for
    // null, as Immin_Click and Form_Unload do.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(ServerIcon(), this);
        m_tray->setContextMenu(mnuTray);
        m_tray->setToolTip(m_trayTip);
        connect(m_tray, &QSystemTrayIcon::activated, this, &Server_main::TrayIcon_Activated);
        m_tray->show();
    }

    // Last, because it copies m_trayTip to the tab control and then shows the window, which in
    // turn schedules the first refresh.
    ShapeWindow();
}

void Server_main::load_config()
{
    // The runtime holds the channels closed until its start-up completes.
    const ConfigLoadResult result = m_runtime->beginStartup(m_options.startupDelayMs, m_options.alwaysListen);
    // completeStartup reads the count again when the start-up is done.
    Portnumber->setText(QString::number(m_runtime->core().channelCount()));
    showConfig();
    // One warning serves both an unreadable file and keys with bad values. It follows showConfig,
    // so the fields already show what was loaded, and the start-up goes on either way.
    if (!result.fileRead || !result.badKeys.isEmpty())
        Messages().showMessage(QStringLiteral("配置文件不存在，或打开错误！"), QStringLiteral("注  意"), MsgButtons::Ok,
                               MsgIcon::Warning, this);
}

void Server_main::showConfig()
{
    const ServerConfig& config = m_runtime->config();
    localport->setText(config.localport);
    User_Define_file->setText(config.User_Define_file);
    MakeBAK->setChecked(config.MakeBAK);
    TimeOutCnt->setText(config.TimeOutCnt);
    Margin_step->setText(config.Margin_step);
    startlisten->setCheckState(AutoRunState(config.startlisten));
    ProdID->setText(config.ProdID);
    cfgfile->setText(config.cfgfile);
    // A box that changes here calls setTrace, which stores the same flag again and restarts the
    // channel's masks.
    for (int i = 0; i < kChannelTabs; ++i)
        m_channels[size_t(i)].LogCheck->setChecked(m_runtime->core().channel(i).traceOn);
}

void Server_main::completeStartup()
{
    Portnumber->setText(QString::number(m_runtime->core().channelCount()));
    // Only the value 1 asks for listening at start-up. With 0 or 2 and no alwaysListen, a port
    // that is not open is no failure and leaves the buttons as they were built.
    const bool listenTried = m_runtime->config().startlisten == 1 || m_options.alwaysListen;
    if (m_runtime->isListening()) {
        StartServ->setEnabled(false);
        StopServ->setEnabled(true);
    } else if (listenTried) {
        showStartFailure();
    }
    // Sent after the buttons are set and a failure has been reported, so a receiver finds the
    // window in its final state.
    emit startupCompleted();
}

void Server_main::ShapeWindow()
{
    SSTab1->setToolTip(m_trayTip);
    // Width and height are raised separately: a hint of 940 by 640 gives a tab control of 1000 by
    // 640 and a window of 1003 by 643.
    const QSize tab = SSTab1->sizeHint().expandedTo(kTabSize);
    SSTab1->setGeometry(0, 0, tab.width(), tab.height());
    // The outline's right edge lies 2 pixels past the tab control and its
    // bottom 1 pixel below it.
    setFixedSize(tab.width() + 3, tab.height() + 3);
    // The outline is computed from the tab control's geometry and the window's height, so both
    // must be set before this. Whatever lies outside the region is neither drawn nor clickable.
    setMask(QRegion(WindowOutline(SSTab1->geometry(), height()), Qt::OddEvenFill));
    // Moved before it is shown, so the window does not appear elsewhere first and jump.
    move(screen()->availableGeometry().topLeft());  // out of the middle, where the client logs in
    show();
}

void Server_main::Form_Unload()
{
    // Cancelled first, so that a pending start-up does not complete while the channels are being
    // closed.
    m_runtime->cancelStartup();
    ServerCore& core = m_runtime->core();
    for (int i = 0; i < ServerCore::kChannelCount; ++i) {
        ServerChannel& channel = core.channel(i);
        // io is used only for a channel that is not closed.
        if (channel.state() != ChannelState::Closed)
            channel.io->close();
    }
    if (m_tray) {
        m_tray->hide();
        // This can run from the tray menu's own exit entry, while the icon's menu is still
        // handling the click, so the icon is deleted later from the event loop. Clearing the
        // pointer keeps other handlers off it until then.
        m_tray->deleteLater();
        m_tray = nullptr;
    }
}

void Server_main::Imclose_Click()
{
    // Once the user has agreed, a second request must not ask again or unload twice.
    if (m_closing)
        return;
    if (Messages().showMessage(QStringLiteral("真的要结束服务!"), QStringLiteral("请确认"), MsgButtons::YesNo,
                               MsgIcon::Question, this) != MsgAnswer::Yes)
        return;
    // Set before close(), whose closeEvent would otherwise ask the question a second time.
    m_closing = true;
    Form_Unload();
    close();
    emit serviceEnded();
}

void Server_main::closeEvent(QCloseEvent* event)
{
    // Any other close (the window system's, the application's quit) asks as well.
    if (!m_closing)
        Imclose_Click();
    // Imclose_Click has set the flag if the user said yes, so the same flag settles this event.
    // After a no it is still false, and ignoring the event keeps the window open.
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

void Server_main::Immin_Click()
{
    // Without a notification area a hidden window could not come back.
    if (!m_tray)
        return;
    // The window ends up both minimized and hidden, which takes it off the task bar. showNormal
    // undoes the two together.
    showMinimized();
    hide();
}

void Server_main::TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason)
{
    // A right click opens mnuTray, the icon's context menu, by itself.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // Either state counts as put away: the window system may minimize the window without hiding
    // it.
    if (isMinimized() || !isVisible()) {
        showNormal();
        raise();
        activateWindow();
    } else {
        showMinimized();
        hide();
    }
}

void Server_main::mnuTrayStat_Click()
{
    // Brings the window back whether it was hidden or minimized; the page is chosen afterwards.
    showNormal();
    SSTab1->setCurrentIndex(kStatusTab);
}

void Server_main::mnuTrayMain_Click()
{
    showNormal();
    SSTab1->setCurrentIndex(kControlTab);
}

// ---- service ----

void Server_main::StartServ_Click()
{
    // The port is taken as last typed. After a failure both buttons keep their state, so the user
    // can change the port and try again.
    if (m_runtime->startListening()) {
        StartServ->setEnabled(false);
        StopServ->setEnabled(true);
        return;
    }
    showStartFailure();
}

// Serves a failed start from the button and from the start-up alike. The number is read from the
// runtime at this moment, so call this directly after the failed attempt.
void Server_main::showStartFailure()
{
    Messages().showMessage(
        QStringLiteral("TAVO服务启动失败,可能端口操作错误,错误号：") + QString::number(m_runtime->errorNumber()),
        QStringLiteral("注意"), MsgButtons::Ok, MsgIcon::Warning, this);
}

void Server_main::StopServ_Click()
{
    // The tray's stop entry also leads here, whatever state the StopServ button is in.
    m_runtime->stopListening();
    StopServ->setEnabled(false);
    StartServ->setEnabled(true);
}

void Server_main::StartLog_Click()
{
    // Only boxes that are still off emit toggled, so a channel already being traced is not
    // restarted.
    for (ChannelWidgets& w : m_channels)
        w.LogCheck->setChecked(true);
}

void Server_main::StopLog_Click()
{
    for (ChannelWidgets& w : m_channels)
        w.LogCheck->setChecked(false);
}

void Server_main::SaveCfg_Click()
{
    const ServerConfig& config = m_runtime->config();
    // With no file name there is nowhere to save, and the click ends without a message.
    if (config.cfgfile.isEmpty())
        return;
    // The identifier field goes to the file; the running server keeps the
    // identifier it read at load.
    ServerConfig saved = config;
    // The identifier is changed on a copy, since writing it to the live configuration would alter
    // the value the running server uses.
    saved.ProdID = ProdID->text();
    if (saved.save())
        Messages().showMessage(QStringLiteral("配置文件保存完毕！"), QStringLiteral("提示"), MsgButtons::Ok,
                               MsgIcon::Information, this);
    else
        Messages().showMessage(QStringLiteral("配置文件保存错误！"), QStringLiteral("注  意"), MsgButtons::Ok,
                               MsgIcon::Warning, this);
}

void Server_main::setTrace(int channel, bool on)
{
    m_runtime->core().channel(channel).traceOn = on;
    // The masks restart when tracing is switched off as well as on.
    m_runtime->log().restartMasks(channel);
}

// ---- showing the log ----

bool Server_main::showing() const
{
    // Qt counts a minimized window as visible, so both tests are needed.
    return isVisible() && !isMinimized();
}

// Calls made while the timer runs are dropped and do not restart it. Under steady traffic the
// window therefore still updates about every kRefreshMs, where a restarted timer could be put off
// without end.
void Server_main::scheduleRefresh()
{
    // A hidden window catches up when it is shown again.
    if (showing() && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void Server_main::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleRefresh();
}

void Server_main::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restoring a minimized window may come without a show event, so the state change has to
    // schedule the refresh too.
    if (event->type() == QEvent::WindowStateChange)
        scheduleRefresh();
}

void Server_main::refresh()
{
    // Drops a timeout still pending when refresh is called directly, as this pass already covers
    // it.
    m_refreshTimer.stop();
    const ServerLog& log = m_runtime->log();
    wckstat->showLines(log.systemLines(), log.systemLinesAdded());
    for (int i = 0; i < kChannelTabs; ++i)
        refreshChannel(i);
    const RecordStore& store = m_runtime->store();
    ShowText(ReadCount, QString::number(store.ReadCount()));
    ShowText(ReadBuffCnt, QString::number(store.ReadBuffCnt()));
}

// Copies one channel's state to its widgets on both the channel tab and the status tab. The short
// fields are compared by ShowText, while the long traces are compared by revision number.
void Server_main::refreshChannel(int channel)
{
    const ServerLog& log = m_runtime->log();
    const ServerChannel& c = m_runtime->core().channel(channel);
    ChannelWidgets& w = m_channels[size_t(channel)];
    w.portstat->showLines(log.channelLines(channel), log.channelLinesAdded(channel));
    ShowText(w.remotePort, c.remotePort);
    ShowText(w.remoteIP, c.remoteAddress);
    ShowText(w.UserName, c.userName);
    w.Brk->setEnabled(c.state() != ChannelState::Closed);

    // Holds the revision last shown. If it is 7 and the log is still at 7, the boxes are left
    // alone, which spares a costly refill and keeps the reader's selection and scroll position; at
    // 8 both boxes are refilled and 8 is stored.
    quint64& shown = m_shownTraces[size_t(channel)];
    if (shown == log.traceRevision(channel))
        return;
    shown = log.traceRevision(channel);
    w.txtIn->setPlainText(log.inboundTrace(channel));
    w.txtOut->setPlainText(log.outboundTrace(channel));
    // The caret just before the last character, where the newest text ends.
    QTextCursor caret = w.txtOut->textCursor();
    // characterCount includes the closing paragraph mark: "abc" counts 4 and puts the caret at 2,
    // before the "c". An empty box counts 1, and the -1 that results is raised to 0.
    caret.setPosition(std::max<int>(0, w.txtOut->document()->characterCount() - 2));
    w.txtOut->setTextCursor(caret);
}

// ---- dragging ----

bool Server_main::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the watched widget, so tabAt is asked only when that is the
        // tab bar. It gives -1 where no tab lies; a press on a real tab passes through and selects
        // it.
        const bool onTab = watched == SSTab1->tabBar() &&
                           SSTab1->tabBar()->tabAt(mouse->position().toPoint()) >= 0;
        // The tab control's free area acts as the caption: the window system moves the window.
        if (mouse->button() == Qt::LeftButton && !onTab && windowHandle()) {
            windowHandle()->startSystemMove();
            // The press is swallowed, since the window system handles the mouse from here until
            // the button is released.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavo
