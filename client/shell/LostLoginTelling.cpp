#include "client/shell/LostLoginTelling.h"

#include "client/common/ui/PromptWindowApi.h"
#include "client/core/CommandExchange.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/WhenIdle.h"
#include "client/shell/WindowRegistry.h"

#include <QApplication>
#include <QEvent>

namespace hostra {

using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

LostLoginTelling::LostLoginTelling(CommandExchange& exchange, tavo::ui::MessageSink& inner,
                                   std::function<void()> showLogin)
    : m_exchange(exchange), m_inner(inner), m_showLogin(std::move(showLogin))
{
    connect(&exchange, &CommandExchange::requestEnded, this, &LostLoginTelling::requestEnded);
    connect(&exchange, &CommandExchange::loggedIn, this, [this] {
        m_lossTold = false;
        newOperation();
    });
    qApp->installEventFilter(this);
}

LostLoginTelling::~LostLoginTelling()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QString LostLoginTelling::Told()
{
    return Loginfrm::kSessionLostNotice + QLatin1Char('\n') + kNotRun;
}

void LostLoginTelling::requestEnded(bool refusedForLogin)
{
    if (!refusedForLogin) {
        ++m_otherwise;
        return;
    }
    ++m_refused;
    if (!m_pending) {
        m_pending = true;
        RunWhenIdle(this, [this] { afterOperation(); });
    }
}

void LostLoginTelling::newOperation()
{
    m_refused = 0;
    m_otherwise = 0;
    m_toldInOperation = false;
}

void LostLoginTelling::afterOperation()
{
    m_pending = false;
    // Logged in again meanwhile: nothing is lost any more.
    if (!m_exchange.loginLost())
        return;
    if (m_showLogin)
        m_showLogin();
    if (!m_lossTold) {
        m_lossTold = true;
        // The message window takes the keyboard; the clock terminal reading
        // cards keeps it, and is told by a timed notice that takes none.
        if (KeyboardAtUnattendedWindow())
            PromptWindowApi::PopupMsg(nullptr, QStringLiteral("0"), Loginfrm::kSessionLostNotice,
                                      QString::number(kUnattendedNoticeSeconds), kTitle);
        else
            PromptWindowApi::DispMsg(Loginfrm::kSessionLostNotice, 0, kTitle);
    }
}

bool LostLoginTelling::eventFilter(QObject* watched, QEvent* event)
{
    // The clerk's click or key outside any wait and modal box starts what
    // follows; inside them it belongs to the operation under way.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && ClientIdle())
        newOperation();
    return QObject::eventFilter(watched, event);
}

MsgAnswer LostLoginTelling::showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                                        QObject* parent)
{
    // A question is asked as it stands; what an operation that did nothing
    // tells is the lost login, once.
    if (buttons != MsgButtons::Ok || !refusedWhole())
        return m_inner.showMessage(text, title, buttons, icon, parent);
    if (!m_toldInOperation) {
        m_toldInOperation = true;
        m_lossTold = true;
        m_inner.showMessage(Told(), kTitle, MsgButtons::Ok, MsgIcon::Warning, parent);
    }
    return MsgAnswer::Ok;
}

MsgAnswer LostLoginTelling::askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    return m_inner.askYesNoOrClose(text, title, icon, parent);
}

MsgAnswer LostLoginTelling::askNoByDefault(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    return m_inner.askNoByDefault(text, title, icon, parent);
}

std::optional<QString> LostLoginTelling::inputBox(const QString& prompt, const QString& title,
                                                  const QString& defaultText, QObject* parent)
{
    return m_inner.inputBox(prompt, title, defaultText, parent);
}

QString LostLoginTelling::openFileName(const QString& caption, const QString& dir, const QString& filter,
                                       QObject* parent)
{
    return m_inner.openFileName(caption, dir, filter, parent);
}

QString LostLoginTelling::saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                                       QObject* parent)
{
    return m_inner.saveFileName(caption, proposed, filter, parent);
}

void LostLoginTelling::popup(const QString& title, const QString& text, int durationMs, QObject* owner)
{
    // A notice of an operation that did nothing: the lost login is told
    // after it instead.
    if (refusedWhole())
        return;
    m_inner.popup(title, text, durationMs, owner);
}

bool LostLoginTelling::printerSetup(QPrinter& printer, QObject* parent)
{
    return m_inner.printerSetup(printer, parent);
}

}  // namespace hostra
