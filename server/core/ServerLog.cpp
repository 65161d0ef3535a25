#include "server/core/ServerLog.h"

#include "shared/protocol/SecretMask.h"
#include "shared/text/TimeStamp.h"

namespace tavo {

QString ServerLog::Add(QStringList& list, const QString& text)
{
    if (list.size() >= kMaxLines)
        list.removeFirst();
    list.append(GetTimeStamp() + QLatin1Char(' ') + MaskSecrets(text));
    return list.last();
}

void ServerLog::logChannel(int channel, const QString& text)
{
    if (channel < 0 || channel >= kChannels)
        return;
    const QString line = Add(m_channels[size_t(channel)], text);
    if (m_observer)
        m_observer->channelLineAdded(channel, line);
}

void ServerLog::logSystem(const QString& text)
{
    const QString line = Add(m_system, text);
    if (m_observer)
        m_observer->systemLineAdded(line);
}

void ServerLog::traceInbound(int channel, const QString& text)
{
    if (m_observer && channel >= 0 && channel < kChannels)
        m_observer->inboundTraced(channel, text);
}

void ServerLog::traceOutbound(int channel, const QString& text)
{
    if (m_observer && channel >= 0 && channel < kChannels)
        m_observer->outboundTraced(channel, text);
}

void ServerLog::traceHexBlock(int channel, const QString& block)
{
    if (m_observer && channel >= 0 && channel < kChannels)
        m_observer->hexBlockTraced(channel, block);
}

QStringList ServerLog::Texts(const QStringList& lines)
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
