/*
 * Stands in for the program's message dialogs: while an object lives it is the installed sink, and
 * each request is appended to one list of calls, in order, and answered at once from what the test
 * prepared. Answers come from queues consumed from the front, with a fixed fallback when a queue
 * is empty. The message and question methods record the call first, then run the test's callback,
 * then pick the answer, so the callback can inspect the call or still queue its answer.
 */
#include "tests/support/RecordingMessageSink.h"

namespace tavo::ui {

// The sink installed before is read before this one replaces it, so that the destructor can put it
// back.
RecordingMessageSink::RecordingMessageSink() : m_previous(InstalledMessages())
{
    SetMessages(this);
}

RecordingMessageSink::~RecordingMessageSink()
{
    // If another sink has been installed since, it stays: only the sink still in place is
    // replaced.
    if (InstalledMessages() == this)
        SetMessages(m_previous);
}

QList<RecordingMessageSink::Call> RecordingMessageSink::of(Kind kind) const
{
    QList<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out.append(c);
    return out;
}

QStringList RecordingMessageSink::messageTexts() const
{
    QStringList out;
    // Questions from askYesNoOrClose and askNoByDefault are listed too, as they are recorded under
    // the same kind.
    for (const Call& c : calls)
        if (c.kind == Kind::Message)
            out.append(c.text);
    return out;
}

MsgAnswer RecordingMessageSink::showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                            MsgIcon icon, QObject*)
{
    calls.append({Kind::Message, text, title, QString(), buttons, icon, 0});
    if (whileShown) {
        const Call shown = calls.constLast();  // the callback may show more
        whileShown(shown);
    }
    if (answers.isEmpty())
        return DefaultAnswer(buttons);
    const MsgAnswer answer = answers.takeFirst();
    // A queued Closed becomes what closing means for these buttons, whereas askYesNoOrClose hands
    // Closed back unchanged.
    return answer == MsgAnswer::Closed ? ClosedAnswer(buttons) : answer;
}

MsgAnswer RecordingMessageSink::askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject*)
{
    calls.append({Kind::Message, text, title, QString(), MsgButtons::YesNo, icon, 0, true});
    if (whileShown) {
        const Call shown = calls.constLast();  // the callback may show more
        whileShown(shown);
    }
    return answers.isEmpty() ? DefaultAnswer(MsgButtons::YesNo) : answers.takeFirst();
}

MsgAnswer RecordingMessageSink::askNoByDefault(const QString& text, const QString& title, MsgIcon icon, QObject*)
{
    Call call{Kind::Message, text, title, QString(), MsgButtons::YesNo, icon, 0};
    call.noByDefault = true;
    calls.append(call);
    if (whileShown) {
        const Call shown = calls.constLast();  // the callback may show more
        whileShown(shown);
    }
    // This queue is separate from answers: a Yes queued there for ordinary messages never confirms
    // such a question.
    if (noByDefaultAnswers.isEmpty())
        return MsgAnswer::No;
    return noByDefaultAnswers.takeFirst() == MsgAnswer::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

QStringList RecordingMessageSink::noByDefaultTexts() const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.noByDefault)
            out.append(c.text);
    return out;
}

std::optional<QString> RecordingMessageSink::inputBox(const QString& prompt, const QString& title,
                                                      const QString& defaultText, QObject*)
{
    calls.append({Kind::Input, prompt, title, defaultText, MsgButtons::OkCancel, MsgIcon::None, 0});
    // A queued nullopt gives the same result as an empty queue.
    return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
}

QString RecordingMessageSink::openFileName(const QString& caption, const QString& dir, const QString& filter,
                                           QObject*)
{
    calls.append({Kind::OpenFile, filter, caption, dir, MsgButtons::OkCancel, MsgIcon::None, 0});
    // Open and save dialogs draw on the same queue, so paths must be queued in the order the
    // dialogs come.
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString RecordingMessageSink::saveFileName(const QString& caption, const QString& proposed,
                                           const QString& filter, QObject*)
{
    calls.append({Kind::SaveFile, filter, caption, proposed, MsgButtons::OkCancel, MsgIcon::None, 0});
    return files.isEmpty() ? QString() : files.takeFirst();
}

void RecordingMessageSink::popup(const QString& title, const QString& text, int durationMs, QObject*)
{
    calls.append({Kind::Popup, text, title, QString(), MsgButtons::Ok, MsgIcon::None, durationMs});
}

bool RecordingMessageSink::printerSetup(QPrinter& printer, QObject*)
{
    calls.append({Kind::PrinterSetup, QString(), QString(), QString(), MsgButtons::OkCancel, MsgIcon::None, 0});
    return printerAnswer ? printerAnswer(printer) : false;
}

}  // namespace tavo::ui
