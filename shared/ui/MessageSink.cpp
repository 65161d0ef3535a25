/*
 * Keeps one process-wide pointer to the installed sink and hands callers that sink, or a built-in
 * one that writes to standard error and answers without waiting. SetMessages changes the pointer
 * and Messages reads it afresh at each call, so a reference taken earlier still names the earlier
 * sink. The optional questions of the base class are built on showMessage, so a sink that does not
 * override them still answers.
 */
#include "shared/ui/MessageSink.h"

#include <cstdio>

namespace tavo::ui {

namespace {

// Returned by reference so that SetMessages can assign through it.
MessageSink*& Installed()
{
    static MessageSink* sink = nullptr;
    return sink;
}

void WriteLine(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// What a program without a sink answers: nobody can press a button, so each
// box takes its default and leaves its text where someone may read it.
class UnattendedSink final : public MessageSink {
public:
    MsgAnswer showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon,
                          QObject*) override
    {
        WriteLine(title + QStringLiteral(": ") + text);
        return DefaultAnswer(buttons);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QObject*) override
    {
        WriteLine(title + QStringLiteral(": ") + prompt);
        // Handed back even when empty, so the caller sees an accepted input, never a cancelled
        // one.
        return defaultText;
    }
    QString openFileName(const QString& caption, const QString&, const QString&, QObject*) override
    {
        WriteLine(caption);
        return {};
    }
    QString saveFileName(const QString& caption, const QString&, const QString&, QObject*) override
    {
        WriteLine(caption);
        return {};
    }
    void popup(const QString& title, const QString& text, int, QObject*) override
    {
        WriteLine(title + QStringLiteral(": ") + text);
    }
    // Its default button, as every other box here.
    MsgAnswer askNoByDefault(const QString& text, const QString& title, MsgIcon, QObject*) override
    {
        WriteLine(title + QStringLiteral(": ") + text);
        // Going through showMessage would give DefaultAnswer(YesNo), which is Yes.
        return MsgAnswer::No;
    }
};

}  // namespace

MsgAnswer DefaultAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgAnswer::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    }
    return MsgAnswer::Ok;
}

// Differs from DefaultAnswer where declining is possible: YesNo gives No here but Yes there,
// OkCancel gives Cancel here but Ok there.
MsgAnswer ClosedAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel: return MsgAnswer::Cancel;
    }
    return MsgAnswer::Cancel;
}

MsgAnswer MessageSink::askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    return showMessage(text, title, MsgButtons::YesNo, icon, parent);
}

MsgAnswer MessageSink::askNoByDefault(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    // Anything but Yes, such as a Cancel or Closed from a sink, becomes No.
    return showMessage(text, title, MsgButtons::YesNo, icon, parent) == MsgAnswer::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

bool MessageSink::printerSetup(QPrinter&, QObject*)
{
    return false;
}

MessageSink& Messages()
{
    static UnattendedSink unattended;
    MessageSink* sink = Installed();
    return sink ? *sink : unattended;
}

void SetMessages(MessageSink* sink)
{
    // The sink must outlive its installation: remove or replace it before destroying it, or
    // Messages returns a dangling reference.
    Installed() = sink;
}

MessageSink* InstalledMessages()
{
    return Installed();
}

}  // namespace tavo::ui
