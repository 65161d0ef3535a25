// Test fake of the message seam: records every call in order and answers from
// scripted queues. With an empty queue a message box answers its default
// (first) button, an input box is cancelled and a file dialog is cancelled.
// A scripted MsgAnswer::Closed is the operator closing the box (Esc, the
// title bar): askYesNoOrClose answers Closed, any other box what a closed box
// answers (ClosedAnswer: No for a plain Yes/No question). A question whose
// default is No (askNoByDefault) takes its answers from a queue of its own,
// noByDefaultAnswers, so that scripting it never shifts the answers of the
// other boxes of a click; with that queue empty it answers No, its default.
#pragma once

#include "shared/ui/MessageSink.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace tavo::ui {

class RecordingMessageSink : public MessageSink {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Popup, PrinterSetup };
    struct Call {
        Kind kind;
        QString text;   // message, prompt or pop-up text
        QString title;  // title or caption
        QString extra;  // default text, directory/proposed name, filter
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        int durationMs = 0;
        bool tellsClosed = false;  // asked with askYesNoOrClose
        bool noByDefault = false;  // asked with askNoByDefault
    };

    QList<Call> calls;
    QList<MsgAnswer> answers;
    // The answers of askNoByDefault, in order (Closed answers No).
    QList<MsgAnswer> noByDefaultAnswers;
    QList<std::optional<QString>> inputs;
    QList<QString> files;
    // Answers a printer set-up (it may change the printer); without it the
    // set-up is cancelled.
    std::function<bool(QPrinter&)> printerAnswer;
    // Runs while a message box is shown (after it is recorded, before it is
    // answered): what happens meanwhile, e.g. at another desk.
    std::function<void(const Call& call)> whileShown;

    // Installs itself as the program's sink for its lifetime.
    RecordingMessageSink();
    ~RecordingMessageSink() override;

    // The calls of one kind, in order.
    QList<Call> of(Kind kind) const;
    // Texts of the message boxes shown, in order.
    QStringList messageTexts() const;

    MsgAnswer showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                          QObject* parent) override;
    MsgAnswer askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject* parent) override;
    MsgAnswer askNoByDefault(const QString& text, const QString& title, MsgIcon icon, QObject* parent) override;
    // The texts of the questions asked with askNoByDefault, in order.
    QStringList noByDefaultTexts() const;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QObject* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QObject* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QObject* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;
    bool printerSetup(QPrinter& printer, QObject* parent) override;

private:
    MessageSink* m_previous = nullptr;
};

}  // namespace tavo::ui
