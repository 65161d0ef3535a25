/*
 * Puts itself in place of the program's message sink and queues plain OK boxes, while anything
 * that needs an answer or a dialog goes to the outer sink after flush(). The queue is emptied by
 * such a call or by the destructor, so dropFailures() works only on boxes not yet shown and has to
 * be called before either.
 */
#include "client/common/rules/HeldMessages.h"

#include "client/common/rules/SettledWrite.h"

#include <utility>

namespace hostra {

// Both are read before SetMessages(this); read afterwards, m_outer could be this object and
// forwarding would call itself. m_before is what gets installed again, m_outer what shows the
// boxes.
HeldMessages::HeldMessages() : m_before(tavo::ui::InstalledMessages()), m_outer(tavo::ui::Messages())
{
    tavo::ui::SetMessages(this);
}

HeldMessages::~HeldMessages()
{
    // A sink installed later and still in place is left alone. Restoring comes before flush(), so
    // a message raised while the held boxes are shown no longer lands in this ending queue.
    if (tavo::ui::InstalledMessages() == this)
        tavo::ui::SetMessages(m_before);
    flush();
}

bool HeldMessages::IsFailureTitle(const QString& title)
{
    return title == QStringLiteral("严重错误") || title == QStringLiteral("意外错误") ||
           title == QStringLiteral("意外失误") || title == QStringLiteral("错误") || title == kSaveUnconfirmedTitle;
}

void HeldMessages::dropFailures()
{
    m_held.removeIf([](const Held& held) { return IsFailureTitle(held.title); });
}

void HeldMessages::flush()
{
    // The queue is emptied first: a box added during the loop goes to the new list, not the one
    // being walked, and none is shown twice.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& box : held)
        m_outer.showMessage(box.text, box.title, tavo::ui::MsgButtons::Ok, box.icon);
}

tavo::ui::MsgAnswer HeldMessages::showMessage(const QString& text, const QString& title, tavo::ui::MsgButtons buttons,
                                              tavo::ui::MsgIcon icon, QObject* parent)
{
    if (buttons != tavo::ui::MsgButtons::Ok) {
        flush();
        return m_outer.showMessage(text, title, buttons, icon, parent);
    }
    // The caller gets Ok at once, before the clerk has seen the box. The parent is not kept, since
    // it may be gone by the time the box is shown.
    m_held.append({text, title, icon});
    return tavo::ui::MsgAnswer::Ok;
}

tavo::ui::MsgAnswer HeldMessages::askYesNoOrClose(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                                                  QObject* parent)
{
    flush();
    return m_outer.askYesNoOrClose(text, title, icon, parent);
}

tavo::ui::MsgAnswer HeldMessages::askNoByDefault(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                                                 QObject* parent)
{
    flush();
    return m_outer.askNoByDefault(text, title, icon, parent);
}

std::optional<QString> HeldMessages::inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                              QObject* parent)
{
    flush();
    return m_outer.inputBox(prompt, title, defaultText, parent);
}

QString HeldMessages::openFileName(const QString& caption, const QString& dir, const QString& filter, QObject* parent)
{
    flush();
    return m_outer.openFileName(caption, dir, filter, parent);
}

QString HeldMessages::saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                                   QObject* parent)
{
    flush();
    return m_outer.saveFileName(caption, proposed, filter, parent);
}

void HeldMessages::popup(const QString& title, const QString& text, int durationMs, QObject* owner)
{
    flush();
    m_outer.popup(title, text, durationMs, owner);
}

bool HeldMessages::printerSetup(QPrinter& printer, QObject* parent)
{
    flush();
    return m_outer.printerSetup(printer, parent);
}

}  // namespace hostra
