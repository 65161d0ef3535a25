// The one seam for everything that asks or tells the operator: message boxes,
// input boxes, file dialogs and timed pop-ups. Windows and rules call
// Messages(); tests install a RecordingMessageSink that scripts the answers, so
// no test ever blocks on a modal window.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace tavo::ui {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information, Question, Warning, Critical };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // A modal message box; returns the button pressed (closing the box counts as
    // Cancel, or No where there is no Cancel, or Ok for a plain box).
    virtual MsgAnswer showMessage(const QString& text, const QString& title,
                                  MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                                  QWidget* parent = nullptr) = 0;

    // An input box; std::nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText = QString(),
                                            QWidget* parent = nullptr) = 0;

    // File dialogs; an empty text when cancelled. filter uses Qt's form
    // ("文本文件 (*.txt);;所有文件 (*)").
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                                 QWidget* parent = nullptr) = 0;
    virtual QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                                 QWidget* parent = nullptr) = 0;

    // A timed notice that does not wait for the operator.
    virtual void popup(const QString& title, const QString& text, int durationMs, QWidget* owner = nullptr) = 0;

    // The printer set-up on the given printer; true when the operator accepted
    // it. Cancelling leaves the printer as it was. A sink without a printer
    // dialog changes nothing and answers false.
    virtual bool printerSetup(QPrinter& printer, QWidget* parent = nullptr);
};

using UiPrompter = MessageSink;

// The program's sink: a QtMessageSink unless one was installed.
MessageSink& Messages();
// Installs a sink (not owned); nullptr restores the Qt implementation.
void SetMessages(MessageSink* sink);

// Real dialogs: QMessageBox, QInputDialog, QFileDialog, a frameless timed label.
class QtMessageSink : public MessageSink {
public:
    MsgAnswer showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                          QWidget* parent) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QWidget* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QWidget* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QWidget* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QWidget* owner) override;
    // Qt's print dialog; with no printer installed it proposes PDF output to a
    // file in the documents folder.
    bool printerSetup(QPrinter& printer, QWidget* parent) override;
};

// Test fake: records every call in order and answers from scripted queues.
// With an empty queue a message box answers its first button (Ok or Yes, or
// Retry/Abort), an input box is cancelled and a file dialog is cancelled.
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
    };

    QList<Call> calls;
    QList<MsgAnswer> answers;
    QList<std::optional<QString>> inputs;
    QList<QString> files;
    // Answers a printer set-up (it may change the printer); without it the
    // set-up is cancelled.
    std::function<bool(QPrinter&)> printerAnswer;

    // Installs itself as the program's sink for its lifetime.
    RecordingMessageSink();
    ~RecordingMessageSink() override;

    // The calls of one kind, in order.
    QList<Call> of(Kind kind) const;
    // Texts of the message boxes shown, in order.
    QStringList messageTexts() const;

    MsgAnswer showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                          QWidget* parent) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QWidget* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QWidget* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QWidget* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QWidget* owner) override;
    bool printerSetup(QPrinter& printer, QWidget* parent) override;

private:
    MessageSink* m_previous = nullptr;
};

}  // namespace tavo::ui
