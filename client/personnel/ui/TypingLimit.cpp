/*
 * Holds a QLineEdit to a character limit by filtering its events before the box sees them: typed
 * keys, the paste shortcut and input-method commits go to one insertion helper, and the event is
 * swallowed only when the text had to be cut.
 */
#include "client/personnel/ui/TypingLimit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace hostra {

TypingLimit::TypingLimit(QLineEdit* box, int maxChars) : QObject(box), m_box(box), m_max(maxChars) {}

void TypingLimit::Apply(QLineEdit* box, int maxChars)
{
    box->installEventFilter(new TypingLimit(box, maxChars));
}

bool TypingLimit::insertFitting(const QString& text)
{
    // Selected text is about to be replaced, so it counts as room: limit 5 and a text of 5 with 2
    // selected give 2. The floor of 0 covers program-set text already over the limit.
    const qsizetype room = qMax<qsizetype>(0, m_max - (m_box->text().size() - m_box->selectedText().size()));
    if (text.size() <= room)
        return false;
    if (room > 0)
        m_box->insert(text.left(room));
    return true;
}

bool TypingLimit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            const QClipboard* clipboard = QGuiApplication::clipboard();
            return clipboard && insertFitting(clipboard->text());
        }
        const QString typed = key->text();
        // Backspace (8) and Delete (127) carry text too and must still work in a full box.
        if (typed.isEmpty() || typed.at(0).unicode() < 32 || typed.at(0).unicode() == 127 ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        return insertFitting(typed);
    }
    if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty())
            return false;
        const QString commit = im->commitString();
        if (!insertFitting(commit))
            return false;
        // The pre-edit text is dropped with the cut commit.
        return true;
    }
    return false;
}

}  // namespace hostra
