#include "client/shell/Loginfrm.h"

#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/ServerClock.h"
#include "client/common/rules/FolioClaims.h"
#include "client/core/Login.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/core/SaveLogRec.h"
#include "client/core/ServerTicks.h"
#include "client/shell/Wck_comm.h"
#include "client/shell/WhenIdle.h"
#include "client/shell/WindowPlacement.h"
#include "client/shell/WindowRegistry.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

namespace {

const QString kFailedTitle = QStringLiteral("登录失败！");
const QColor kHighlight(0, 0, 255);

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

Loginfrm::Loginfrm(ClientLink& link, LoginSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), m_link(link), m_session(session)
{
    setObjectName(QStringLiteral("loginfrm"));
    setWindowTitle(QStringLiteral("用户登录"));
    setMouseTracking(true);

    m_usercmb = new QComboBox(this);
    m_usercmb->setObjectName(QStringLiteral("usercmb"));
    m_usercmb->setEditable(true);
    m_usercmb->setInsertPolicy(QComboBox::NoInsert);
    m_passtxt = new QLineEdit(this);
    m_passtxt->setObjectName(QStringLiteral("passtxt"));
    m_passtxt->setEchoMode(QLineEdit::Password);
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_userName->setReadOnly(true);
    m_userDept = new QLineEdit(this);
    m_userDept->setObjectName(QStringLiteral("UserDept"));
    m_userDept->setReadOnly(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户："), this), 0, 0);
    fields->addWidget(m_usercmb, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码："), this), 1, 0);
    fields->addWidget(m_passtxt, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("姓名："), this), 2, 0);
    fields->addWidget(m_userName, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("部门："), this), 3, 0);
    fields->addWidget(m_userDept, 3, 1);

    // Each button sits in a frame that lights up while the mouse is over it.
    auto framed = [this](QPushButton*& button, QFrame*& frame, const QString& name, const QString& text,
                         const QString& frameName, const QString& tip) {
        frame = new QFrame(this);
        frame->setObjectName(frameName);
        frame->setMouseTracking(true);
        auto* inner = new QHBoxLayout(frame);
        inner->setContentsMargins(3, 3, 3, 3);
        button = new QPushButton(text, frame);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->installEventFilter(this);
        inner->addWidget(button);
        setFrameColour(frame, palette().color(QPalette::Window));
        return frame;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(framed(m_logincmd, m_shape3, QStringLiteral("Logincmd"), QStringLiteral("登录"),
                              QStringLiteral("Shape3"), QString()));
    buttons->addWidget(framed(m_setPassCmd, m_shape4, QStringLiteral("SetPassCmd"), QStringLiteral("改密码"),
                              QStringLiteral("Shape4"), QStringLiteral("如果允许,点击这个按钮实现更改个人密码")));
    buttons->addWidget(framed(m_cancelcmd, m_shape2, QStringLiteral("cancelcmd"), QStringLiteral("退出"),
                              QStringLiteral("Shape2"), QStringLiteral("退出系统")));
    m_setPassCmd->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(500);
    ConnectServerTick(&m_timer1, this, &Loginfrm::Timer1_Timer);

    // Keys reach the focused combo box, which hands them to its line edit
    // without passing that edit's filters: the combo is where to watch.
    m_usercmb->installEventFilter(this);
    m_passtxt->installEventFilter(this);
    // The login waits for the server by itself (its user list, fetched over
    // a new connection when the channel went): an Enter the clerk types into
    // the name or the password meanwhile moves on or logs him in once that
    // wait is over, never dropped with it.
    HoldEnterWhileWaiting(m_usercmb);
    HoldEnterWhileWaiting(m_passtxt);
    connect(m_logincmd, &QPushButton::clicked, this, &Loginfrm::Logincmd_Click);
    connect(m_setPassCmd, &QPushButton::clicked, this, &Loginfrm::SetPassCmd_Click);
    connect(m_cancelcmd, &QPushButton::clicked, this, &Loginfrm::cancelcmd_Click);
    ShowTransportWindowOnReconnect(m_link);

    m_quitHook = [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    };
}

Loginfrm::~Loginfrm()
{
    delete m_menu.data();
}

void Loginfrm::startUp(const ClientConfig& config)
{
    Transport& transport = m_link.transport;
    transport.fields().ProdID = config.productId;
    transport.touchFields();
    // A missing connection shows at login.
    m_link.exchange.ConnectServer(config.address, config.port);
    if (config.debug)
        ShowTransportWindow(m_link);
    else
        TransportWindow(m_link).hide();
    m_timer1.start();
    // In the middle of the screen and in front, so the clerk types here.
    CentreOnScreen(this);
    raise();
    activateWindow();
    SetComboDropHeight(this, m_usercmb);
}

QString Loginfrm::localIP() const
{
    return m_link.transport.fields().localIP;
}

void Loginfrm::SaveLogRec(const QString& content, const QString& remark)
{
    hostra::SaveLogRec(m_link.api, m_session, Clock(), Parameters().text(QStringLiteral("SysLog")), content, remark);
}

void Loginfrm::Timer1_Timer()
{
    if (m_usercmb->count() > 0)
        return;
    m_usercmb->setFocus();
    fillUserList();
}

void Loginfrm::fillUserList()
{
    // Timer1 ticks while a reply is awaited: a tick meanwhile must not start a
    // second walk of the shared list cache, nor a request inside the login's.
    if (m_filling || m_loggingIn || m_usercmb->count() > 0)
        return;
    m_filling = true;
    const QString typed = m_usercmb->currentText();
    for (int n = 1; n <= 100; ++n) {
        const QString name = m_link.api.GetUserName(n);
        if (name.isEmpty())
            break;
        if (m_usercmb->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_usercmb->addItem(name);
    }
    // Adding the first entry must not replace what the operator typed.
    m_usercmb->setEditText(typed);
    m_filling = false;
}

bool Loginfrm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter) {
        if (watched == m_logincmd)
            setFrameColour(m_shape3, kHighlight);
        else if (watched == m_setPassCmd)
            setFrameColour(m_shape4, kHighlight);
        else if (watched == m_cancelcmd)
            setFrameColour(m_shape2, kHighlight);
    } else if (type == QEvent::FocusIn && watched == m_usercmb) {
        fillUserList();
    } else if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_usercmb) {
            if (IsEnter(key)) {
                m_passtxt->setFocus();
                return true;
            }
            const QString text = key->text();
            // Names are typed in capitals: the letter goes on as its capital.
            if (text.size() == 1 && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z')) {
                QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(), key->isAutoRepeat(),
                                ushort(key->count()));
                QCoreApplication::sendEvent(watched, &upper);
                return true;
            }
        } else if (watched == m_passtxt && IsEnter(key)) {
            Logincmd_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Loginfrm::mouseMoveEvent(QMouseEvent* event)
{
    const QColor background = palette().color(QPalette::Window);
    for (QFrame* frame : {m_shape2, m_shape3, m_shape4})
        setFrameColour(frame, background);
    QWidget::mouseMoveEvent(event);
}

void Loginfrm::setFrameColour(QFrame* frame, const QColor& colour)
{
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px solid %2; }").arg(frame->objectName(), colour.name()));
}

void Loginfrm::Logincmd_Click()
{
    const QString name = m_usercmb->currentText();
    if (name.isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("用户名不能为空，请重新选择！"), kFailedTitle,
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Critical, this);
        m_usercmb->setFocus();
        return;
    }
    m_logincmd->setEnabled(false);
    m_passtxt->setEnabled(false);
    m_loggingIn = true;

    switch (LoginEmptyOrTyped(m_link.exchange, name, m_passtxt->text())) {
    case LoginOutcome::WithoutPassword:
        PromptWindowApi::DispMsg(QStringLiteral("用户没有密码,必要时请设定操作密码！"), 0, QStringLiteral("注意"));
        DelayMs(2000);
        loggedIn(name);
        break;
    case LoginOutcome::WithPassword:
        loggedIn(name);
        break;
    case LoginOutcome::NoConnection:
        refused(QStringLiteral("网络未连接或不可预料的错误！"));
        break;
    case LoginOutcome::Refused:
        refused(QStringLiteral("用户名与密码不匹配！也有可能是未经许可的IP,还应保持和服务器时间相近，请核对！"));
        saveRefusal(name);
        break;
    }
    m_loggingIn = false;
    m_logincmd->setEnabled(true);
    m_passtxt->setEnabled(true);
}

void Loginfrm::loggedIn(const QString& name)
{
    // The work of the operator before this one ends first; while a window of
    // his is kept, nothing goes in the name of either, and the channel
    // forgets this login.
    if (m_handOverHook && !m_handOverHook(name.trimmed())) {
        m_link.transport.closeConnection();
        m_passtxt->clear();
        return;
    }
    ServApi& api = m_link.api;
    // Shared records are written by compare-and-set: a server that writes
    // without the compare would let two desks settle one folio.
    if (CheckServerCompares(api) == CompareSupport::DoesNotCompare) {
        refused(kServerCannotCompare);
        return;
    }
    // The operator's rights, department and name come from their record:
    // one that could not be read is no operator without rights.
    const QString record = api.ReadUserRecord(name.trimmed());
    const ReadOutcome read = api.LastRead();
    if (read == ReadOutcome::Failed) {
        refused(QStringLiteral("用户信息读取失败，请重新登录！"));
        return;
    }
    m_session.fill(name, read == ReadOutcome::Found ? record : QString());
    m_userName->setProperty("Tag", m_session.rights);
    m_userDept->setText(m_session.dept);
    m_userName->setText(m_session.userName);

    SaveLogRec(QStringLiteral("登录系统成功"),
               QStringLiteral("从[") + localIP() + QStringLiteral("]以用户：") + name + QStringLiteral("登录"));

    // The server's clock is the client's clock of record; the operating
    // system's clock is never touched. Time and date of one moment, never
    // either side of midnight.
    TakeServerClock(api, Clock());

    if (m_loggedInHook)
        m_loggedInHook();

    // The next person at the desk types a password of their own.
    m_passtxt->clear();
    // The menu before this login is unloaded, unless the hook shows it again
    // (the same operator back after a lost session).
    const QPointer<QWidget> before = m_menu;
    m_menu = m_menuHook ? m_menuHook(*this) : nullptr;
    if (before && before != m_menu)
        delete before.data();
    hide();
    m_setPassCmd->setEnabled(m_session.hasRight(QStringLiteral("密码设定")));
}

QString Loginfrm::loggableName(const QString& typed) const
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || m_usercmb->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return typed;
    return kInvalidUserName;
}

void Loginfrm::saveRefusal(const QString& name)
{
    // The record names who tried, not the operator of an earlier session.
    const QString logged = loggableName(name);
    LoginSession tried = m_session;
    tried.userName = logged.trimmed();
    hostra::SaveLogRec(m_link.api, tried, Clock(), Parameters().text(QStringLiteral("SysLog")),
                       QStringLiteral("登录失败"),
                       QStringLiteral("从[") + localIP() + QStringLiteral("]尝试以用户：") + logged +
                           QStringLiteral("登录，失败"));
}

void Loginfrm::refused(const QString& text)
{
    tavo::ui::Messages().showMessage(text, kFailedTitle, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Critical,
                                     this);
    m_passtxt->setEnabled(true);
    m_passtxt->setFocus();
    m_passtxt->selectAll();
    m_setPassCmd->setEnabled(false);
}

void Loginfrm::cancelcmd_Click()
{
    leave();
}

void Loginfrm::closeEvent(QCloseEvent* event)
{
    // Asked while a window waits for the server (its save): the program ends
    // once that is over, not inside it.
    if (CloseWhenIdle(this, event))
        return;
    QWidget::closeEvent(event);
    leave();
}

void Loginfrm::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    if (m_link.transport.isReady())
        SaveLogRec(QStringLiteral("退出系统"), QStringLiteral("用户：") + loggableName(m_usercmb->currentText()) +
                                                  QStringLiteral("，姓名：") + m_userName->text() +
                                                  QStringLiteral("退出系统"));
    if (m_quitHook)
        m_quitHook();
    m_leaving = false;
}

void Loginfrm::SetPassCmd_Click()
{
    if (m_passwordHook)
        m_passwordHook(*this);
}

void Loginfrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again (the menu's exit) while a reconnection has the transport
    // window on top: the login comes in front of it all the same.
    EndTransportOnTop(m_link);
}

void Loginfrm::onSessionLost()
{
    m_passtxt->clear();
    // The transport window shown on top as the channel reconnected goes
    // behind the login window like any other.
    EndOnTop(&TransportWindow(m_link));
    // The clock terminal reading cards keeps the keyboard: a swipe's digits
    // must not go into the login window.
    if (KeyboardAtUnattendedWindow()) {
        ShowWithoutActivating(this, ShownFor::Desk);
        // Shown so this once: a later showing takes the keyboard again.
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    show();
    raise();
    activateWindow();
}

}  // namespace hostra
