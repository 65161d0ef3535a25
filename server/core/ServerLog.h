// What the server writes about its work: one status list per channel, one
// system status list, and the traffic of channels whose trace switch is on.
// A plain object holding the lists; a window (or anything else) observes it
// to show the lines and the traces as they come.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace tavo {

class ServerLog {
public:
    static constexpr int kChannels = 20;
    static constexpr qsizetype kMaxLines = 501;

    // Told of every line and trace as it is added. Traces are not kept here.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void channelLineAdded(int /*channel*/, const QString& /*line*/) {}
        virtual void systemLineAdded(const QString& /*line*/) {}
        // Decoded text received, text sent, and a download's hexadecimal block.
        virtual void inboundTraced(int /*channel*/, const QString& /*text*/) {}
        virtual void outboundTraced(int /*channel*/, const QString& /*text*/) {}
        virtual void hexBlockTraced(int /*channel*/, const QString& /*block*/) {}
    };

    // nullptr: nobody observes. The observer must outlive the log or be removed.
    void setObserver(Observer* observer) { m_observer = observer; }

    // Both add "HH:mm:ss.hh" + " " + text (any 密码 value shown as "***") as
    // a line; each list keeps its newest kMaxLines lines.
    void logChannel(int channel, const QString& text);
    void logSystem(const QString& text);

    void traceInbound(int channel, const QString& text);
    void traceOutbound(int channel, const QString& text);
    void traceHexBlock(int channel, const QString& block);

    const QStringList& channelLines(int channel) const { return m_channels.at(size_t(channel)); }
    const QStringList& systemLines() const { return m_system; }

    // Lines without their time stamps, for readers that look at the texts.
    static QStringList Texts(const QStringList& lines);

private:
    static QString Add(QStringList& list, const QString& text);

    std::array<QStringList, kChannels> m_channels;
    QStringList m_system;
    Observer* m_observer = nullptr;
};

}  // namespace tavo
