// Where the server writes what it does: one status list per channel
// (stat_log), one system status list (wckstat_log), and the traffic of
// channels whose trace switch is on. The server window shows them; the
// in-memory log below serves the headless runtime and the tests.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace tavo {

class ServerLog {
public:
    virtual ~ServerLog() = default;

    // Both add "HH:mm:ss.hh" + " " + text as a line.
    virtual void stat_log(int channel, const QString& text) = 0;
    virtual void wckstat_log(const QString& text) = 0;

    // Traffic of a traced channel: decoded text received, text sent, and the
    // hexadecimal blocks of a download. Only the window keeps traces.
    virtual void traceInbound(int channel, const QString& text);
    virtual void traceOutbound(int channel, const QString& text);
    virtual void traceHexBlock(int channel, const QString& block);
};

// Status lists held in memory, each keeping its newest kMaxLines lines.
class MemoryServerLog : public ServerLog {
public:
    static constexpr int kChannels = 20;
    static constexpr qsizetype kMaxLines = 501;

    void stat_log(int channel, const QString& text) override;
    void wckstat_log(const QString& text) override;

    const QStringList& channelLines(int channel) const { return m_channels.at(size_t(channel)); }
    const QStringList& systemLines() const { return m_system; }

    // Lines without their time stamps, for readers that look at the texts.
    static QStringList Texts(const QStringList& lines);

private:
    static void Add(QStringList& list, const QString& text);

    std::array<QStringList, kChannels> m_channels;
    QStringList m_system;
};

}  // namespace tavo
