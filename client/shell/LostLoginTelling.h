// How the desk learns that the server no longer knows it as logged in (its
// channel was cut: a server restart, a dropped connection, the idle cut of
// 用户超时时限; it reconnected, and the server answers every request
// "请重新登录！").
//
// An operation the server refused for want of a login did nothing: every
// request it sent was refused so. Whatever it would tell of its failure
// ("结账号占用失败，请稍后再试", a read that failed) is told instead, once,
// as the lost login with the operation not run; it tells nothing else. An
// operation the refusal met half way (some requests answered, or their
// replies lost) tells its own outcome, unknown where it is. Either way, once
// the operation is over, the login window comes back in front of every
// window that is not modal; a lost login no operation told (found by a timer)
// is told then as a notice, once until the next login. While the clock
// terminal (a window that works without an operator) has the keyboard, the
// login window comes in front without taking it, and the notice is a timed
// one that takes none.
//
// The program installs one over its message sink; the operation is what
// follows the clerk's last click or key outside any wait and modal box.
#pragma once

#include "shared/ui/MessageSink.h"

#include <QObject>

#include <functional>

namespace hostra {

class CommandExchange;

class LostLoginTelling final : public QObject, public tavo::ui::MessageSink {
public:
    static inline const QString kNotRun = QStringLiteral("本次操作没有执行。");
    static inline const QString kTitle = QStringLiteral("注意");
    // How long the timed notice of the lost login shows beside the clock
    // terminal.
    static constexpr int kUnattendedNoticeSeconds = 5;

    // `showLogin` brings the login window back in front.
    LostLoginTelling(CommandExchange& exchange, tavo::ui::MessageSink& inner, std::function<void()> showLogin);
    ~LostLoginTelling() override;

    // What an operation refused for want of a login tells in place of its own
    // message: "与服务器的登录已失效，请重新登录！" and that it did not run.
    static QString Told();

    tavo::ui::MsgAnswer showMessage(const QString& text, const QString& title, tavo::ui::MsgButtons buttons,
                                    tavo::ui::MsgIcon icon, QObject* parent) override;
    tavo::ui::MsgAnswer askYesNoOrClose(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                                        QObject* parent) override;
    tavo::ui::MsgAnswer askNoByDefault(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                                       QObject* parent) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QObject* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QObject* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QObject* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;
    bool printerSetup(QPrinter& printer, QObject* parent) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every request of the operation so far was refused for want of a login.
    bool refusedWhole() const { return m_refused > 0 && m_otherwise == 0; }
    void requestEnded(bool refusedForLogin);
    void newOperation();
    void afterOperation();

    CommandExchange& m_exchange;
    tavo::ui::MessageSink& m_inner;
    std::function<void()> m_showLogin;
    // The requests of the operation under way.
    int m_refused = 0;
    int m_otherwise = 0;
    // The operation told the lost login already.
    bool m_toldInOperation = false;
    // The lost login was told since the last login.
    bool m_lossTold = false;
    bool m_pending = false;
};

}  // namespace hostra
