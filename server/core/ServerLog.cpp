#include "server/core/ServerLog.h"

#include "shared/text/TimeStamp.h"

namespace tavo {

void ServerLog::traceInbound(int, const QString&) {}
void ServerLog::traceOutbound(int, const QString&) {}
void ServerLog::traceHexBlock(int, const QString&) {}

void MemoryServerLog::Add(QStringList& list, const QString& text)
{
    if (list.size() >= kMaxLines)
        list.removeFirst();
    list.append(GetTimeStamp() + QLatin1Char(' ') + text);
}

void MemoryServerLog::stat_log(int channel, const QString& text)
{
    if (channel >= 0 && channel < kChannels)
        Add(m_channels[size_t(channel)], text);
}

void MemoryServerLog::wckstat_log(const QString& text)
{
    Add(m_system, text);
}

QStringList MemoryServerLog::Texts(const QStringList& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const QString& line : lines) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        texts.append(blank < 0 ? line : line.mid(blank + 1));
    }
    return texts;
}

}  // namespace tavo
