// "修改个人密码": the operator proves the current password and sets a new one
// in their own record on the server. Opened from the login window; it unloads
// itself when it loses activation, and unloading shows the main menu.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"

#include <QWidget>
#include <functional>

class QLineEdit;

namespace hostra {

class CommandExchange;
class ImageButton;
class ServApi;

class SetPass : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // One operation-log record through the login window.
        std::function<void(const QString& content, const QString& remark)> saveLog;
        // Shows the main menu (loading it when it is not loaded).
        std::function<void()> showMenu;
    };

    static inline const QString kMismatch = QStringLiteral("新密码和再确认的密码不相同？");
    static inline const QString kVerifyFailed = QStringLiteral("用户名与密码不匹配！");
    static inline const QString kVerifyFailedTitle = QStringLiteral("验证失败！");
    static inline const QString kSaveFailed = QStringLiteral("密码修改失败！");
    static inline const QString kChanged = QStringLiteral("密码成功修改！");

    // userId and userName as the login window shows them.
    SetPass(CommandExchange& exchange, ServApi& api, const QString& userId, const QString& userName, Hooks hooks,
            QWidget* owner = nullptr);

    void Image1_Click();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CommandExchange& m_exchange;
    ServApi& m_api;
    Hooks m_hooks;
    // A change whose write could not be settled: read first by the next
    // click, which never proves the old password against a record that
    // may hold the new one. An operator's record never goes into the
    // workstation's keeper: it stays in this window's memory.
    UnconfirmedWrites m_unconfirmed{WriteScope::InMemory(QStringLiteral("operator password"))};
    // The change kept unconfirmed, as a digest of its operator and new
    // password (for this run only): only the clerk's retry of that same
    // change is taken for it.
    QString m_keptChange;
    QLineEdit* m_userId;
    QLineEdit* m_userName;
    QLineEdit* m_oldPass;
    QLineEdit* m_newPass;
    QLineEdit* m_reTypePass;
    ImageButton* m_image1;
    WindowBusyFlag m_busy{this};
};

}  // namespace hostra
