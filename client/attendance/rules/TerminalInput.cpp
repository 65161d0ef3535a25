/*
 * Turns raw input at the terminal into decisions: elapsed seconds become a tag text, the tag read
 * back as a number tells card from keyboard, and queue entries are checked on joining and split on
 * leaving.
 */
#include "client/attendance/rules/TerminalInput.h"

#include "shared/text/TextUtil.h"

#include <QtMath>

namespace hostra {

QString TypingTag(double seconds)
{
    return QString::number(seconds < 0 ? 0.0 : seconds, 'f', 1);
}

// A tag "0.4" on ten digits passes, as 10 × 50 = 500 ms is at least 400; "0.6" fails.
bool IsCardSpeed(int characters, const QString& tag)
{
    // 0.05 × n ≥ t, compared in milliseconds so no rounding decides.
    return qint64(characters) * 50 >= qRound64(tavo::Val(tag) * 1000);
}

QueuedCode ParseQueuedEntry(const QString& entry)
{
    QueuedCode queued;
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma < 0) {
        queued.code = entry;
        return queued;
    }
    queued.code = entry.left(comma);
    const QString rest = entry.mid(comma + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(','));
    if (second < 0) {
        queued.position = rest;
    } else {
        queued.position = rest.left(second);
        queued.third = rest.mid(second + 1);
    }
    return queued;
}

QString QueueEntryFor(const QStringList& queue, const QString& text)
{
    const QString entry = tavo::TrimSpaces(text);
    if (entry.isEmpty() || queue.contains(entry))
        return {};
    return entry;
}

}  // namespace hostra
