// The one seam for everything that asks or tells the operator: message boxes,
// input boxes, file dialogs, timed pop-ups and the printer set-up. Windows and
// rules call Messages(); each program installs its sink in main (a Qt sink
// with real dialogs, or a console sink without a screen), and tests install a
// scripted one, so no test ever blocks on a modal window.
//
// The interface needs Qt Core only, so rules can ask a question without
// linking Widgets. A window passes itself as the parent or owner; the Qt sink
// takes the nearest widget among that object and its parents.
#pragma once

#include <QString>
#include <optional>

class QObject;
class QPrinter;

namespace tavo::ui {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information, Question, Warning, Critical };
// Closed: a question asked with askYesNoOrClose was closed without a button
// (Esc, the title bar's close); no other call answers it.
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore, Closed };

// The box's default button: its first one (Ok, Yes, Retry or Abort).
MsgAnswer DefaultAnswer(MsgButtons buttons);
// What a box closed without a button answers: Cancel where it has one, else
// No for a Yes/No question, Abort for Abort/Retry/Ignore and Ok for a plain box.
MsgAnswer ClosedAnswer(MsgButtons buttons);

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // A modal message box; returns the button pressed (closing the box counts as
    // Cancel, or No where there is no Cancel, or Ok for a plain box).
    virtual MsgAnswer showMessage(const QString& text, const QString& title,
                                  MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                                  QObject* parent = nullptr) = 0;

    // A Yes/No question that tells closing the box (Esc, the title bar's
    // close) apart from No: Yes, No or Closed. For a question whose No throws
    // typed work away, so that closing the box takes the operator back to the
    // window with nothing lost. A sink whose boxes cannot be closed answers
    // as showMessage does.
    virtual MsgAnswer askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Question,
                                      QObject* parent = nullptr);

    // A Yes/No question whose safe answer is No: No is its default button
    // (Enter takes it), and Esc or the title bar's close answer No too, so
    // that only a deliberate Yes goes on. Yes or No. For a question whose Yes
    // stores something a second time. A sink that does not know the default
    // shows a plain Yes/No box and answers No unless Yes is pressed.
    virtual MsgAnswer askNoByDefault(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Question,
                                     QObject* parent = nullptr);

    // An input box; std::nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText = QString(),
                                            QObject* parent = nullptr) = 0;

    // File dialogs; an empty text when cancelled. filter uses Qt's form
    // ("文本文件 (*.txt);;所有文件 (*)").
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                                 QObject* parent = nullptr) = 0;
    virtual QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                                 QObject* parent = nullptr) = 0;

    // A timed notice that does not wait for the operator.
    virtual void popup(const QString& title, const QString& text, int durationMs, QObject* owner = nullptr) = 0;

    // The printer set-up on the given printer; true when the operator accepted
    // it. Cancelling leaves the printer as it was. A sink without a printer
    // dialog changes nothing and answers false.
    virtual bool printerSetup(QPrinter& printer, QObject* parent = nullptr);
};

using UiPrompter = MessageSink;

// The program's sink, as installed. With none installed every box gets its
// default button, an input box its default text, a file dialog no file, and
// every text goes to the standard error output.
MessageSink& Messages();
// Installs a sink (not owned); nullptr removes it.
void SetMessages(MessageSink* sink);
// The sink installed, or nullptr.
MessageSink* InstalledMessages();

}  // namespace tavo::ui
