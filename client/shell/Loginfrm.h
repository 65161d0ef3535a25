// The login window "用户登录", the client's first window. It fills the list of
// operators from the server, logs an operator in, fills the session and sets
// the client's clock from the server, then opens the main menu and hides
// itself; it stays loaded for the whole run. Leaving it ends the program,
// once no window waits for the server.
//
// The main menu and the password window are reached through hooks, so this
// library does not depend on them.
#pragma once

#include "shared/auth/OperatorRecord.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace hostra {

class ClientLink;
struct ClientConfig;
struct LoginSession;

class Loginfrm : public QWidget {
    Q_OBJECT
public:
    // Creates the main menu, owned by the login window, and returns it shown
    // (or shows the one before again: the same operator back after a lost
    // session). A menu before it that it does not return is unloaded.
    using MenuHook = std::function<QWidget*(Loginfrm& login)>;
    // Opens the password window.
    using PasswordHook = std::function<void(Loginfrm& login)>;
    // Ends the program (all windows closed).
    using QuitHook = std::function<void()>;
    // Run once an operator is logged in and the clock is set, before the
    // main menu opens (the writes the workstation still owes the server).
    using LoggedInHook = std::function<void()>;
    // Run as soon as the server took the login of the operator named, before
    // anything of it is done: false when the desk cannot be handed to him
    // (a window of the operator before him was kept open). The login then
    // does not go ahead, and the channel is closed so that it forgets it.
    using HandOverHook = std::function<bool(const QString& loginName)>;

    // Logged in place of a typed name the user list did not offer.
    static inline const QString kInvalidUserName = tavo::auth::OperatorRecord::kInvalidName;
    static inline const QString kSessionLostNotice = QStringLiteral("与服务器的登录已失效，请重新登录！");

    Loginfrm(ClientLink& link, LoginSession& session, QWidget* owner = nullptr);
    ~Loginfrm() override;

    void setMenuHook(MenuHook hook) { m_menuHook = std::move(hook); }
    void setPasswordHook(PasswordHook hook) { m_passwordHook = std::move(hook); }
    void setQuitHook(QuitHook hook) { m_quitHook = std::move(hook); }
    void setLoggedInHook(LoggedInHook hook) { m_loggedInHook = std::move(hook); }
    void setHandOverHook(HandOverHook hook) { m_handOverHook = std::move(hook); }

    // The operator of the last login.
    const LoginSession& session() const { return m_session; }

    // Start-up from the configuration on: product identifier, connection
    // (waiting at most the connect wait), the transport window in debug mode,
    // Timer1, placement and the list's drop-down.
    void startUp(const ClientConfig& config);

    // One operation-log record with this window's operator.
    void SaveLogRec(const QString& content, const QString& remark);

    // Timer1's tick: fills the user list while it is empty.
    void Timer1_Timer();
    // Fills the user list when it holds no entries.
    void fillUserList();

    void Logincmd_Click();
    void cancelcmd_Click();
    void SetPassCmd_Click();

    // The server refused a command for want of a login: the login window
    // comes back, in front, its password emptied (LostLoginTelling tells
    // the clerk why).
    void onSessionLost();

    QWidget* menu() const { return m_menu; }
    QTimer& timer1() { return m_timer1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loggedIn(const QString& name);
    void refused(const QString& text);
    void saveRefusal(const QString& name);
    // The typed login name as the log may keep it: only a name the user list
    // offered, else kInvalidUserName, so that a password typed into the name
    // box never reaches the log.
    QString loggableName(const QString& typed) const;
    void leave();
    void setFrameColour(QFrame* frame, const QColor& colour);
    QString localIP() const;

    ClientLink& m_link;
    LoginSession& m_session;
    QComboBox* m_usercmb;
    QLineEdit* m_passtxt;
    QLineEdit* m_userName;
    QLineEdit* m_userDept;
    QPushButton* m_logincmd;
    QPushButton* m_setPassCmd;
    QPushButton* m_cancelcmd;
    QFrame* m_shape2;
    QFrame* m_shape3;
    QFrame* m_shape4;
    QTimer m_timer1;

    MenuHook m_menuHook;
    PasswordHook m_passwordHook;
    QuitHook m_quitHook;
    LoggedInHook m_loggedInHook;
    HandOverHook m_handOverHook;
    QPointer<QWidget> m_menu;
    bool m_filling = false;
    bool m_loggingIn = false;
    bool m_leaving = false;
};

}  // namespace hostra
