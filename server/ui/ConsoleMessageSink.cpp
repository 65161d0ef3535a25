/*
 * Turns each message into one "title: text" line for a writer and returns at once with a fixed
 * answer, so callers never wait for a person. The two file-name calls write nothing and return an
 * empty name.
 */
#include "server/ui/ConsoleMessageSink.h"

#include <cstdio>

namespace tavo {

using ui::MsgAnswer;
using ui::MsgButtons;

ConsoleMessageSink::ConsoleMessageSink(Writer writer) : m_writer(std::move(writer))
{
    // Calling an empty std::function throws, so a missing writer is replaced here once and the
    // methods call it unchecked.
    if (!m_writer) {
        m_writer = [](const QString& line) {
            std::fputs(line.toLocal8Bit().constData(), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
}

MsgAnswer ConsoleMessageSink::showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                          ui::MsgIcon, QObject*)
{
    m_writer(title + QStringLiteral(": ") + text);
    // AbortRetryIgnore has no Cancel button, so it gets Abort.
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore:
        return MsgAnswer::Abort;
    default:
        return MsgAnswer::Cancel;
    }
}

std::optional<QString> ConsoleMessageSink::inputBox(const QString& prompt, const QString& title, const QString&,
                                                    QObject*)
{
    m_writer(title + QStringLiteral(": ") + prompt);
    // No value, unlike an empty string, says that nothing was entered.
    return std::nullopt;
}

QString ConsoleMessageSink::openFileName(const QString&, const QString&, const QString&, QObject*)
{
    return {};
}

QString ConsoleMessageSink::saveFileName(const QString&, const QString&, const QString&, QObject*)
{
    return {};
}

void ConsoleMessageSink::popup(const QString& title, const QString& text, int, QObject*)
{
    m_writer(title + QStringLiteral(": ") + text);
}

}  // namespace tavo
