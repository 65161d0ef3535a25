// What the server writes about its work: one status list per channel, one
// system status list, the traffic of channels whose trace switch is on (as
// shown, every 密码 value and every login name received masked) and the
// channels' trace files. A plain object: the server runs with or without a
// window, and a window only shows what this holds, at its own pace.
#pragma once

#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/SecretMask.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace tavo {

class PathResolver;
class ServerCore;

// The traces keep to a fixed size so that a busy server stays small and fast.
inline constexpr qsizetype kTraceLimit = 16384;
inline constexpr qsizetype kStatusListLines = 501;

// Inbound: appended while the trace is shorter than the limit, else the trace
// starts over with the text (so it may pass the limit by one arrival).
void AddInboundTrace(QString& trace, const QString& text);
// Outbound: the last kTraceLimit characters of trace + text.
void AddOutboundTrace(QString& trace, const QString& text);
// A download's hexadecimal block: replaces the trace when both together would
// pass the limit, else appended.
void AddHexBlockTrace(QString& trace, const QString& block);

// A log line: "HH:mm:ss.hh" of the log clock, a blank and the text; the only
// way the log makes a line.
// One event, one line: every line the server makes (status lists, the system
// list the headless program prints, trace files) may hold text a peer chose:
// command words, serials, names, keys, a request's own text. A line break in
// it must not start a line of the peer's making, and no control character may
// reach a terminal. So each character below 0x20 and DEL is shown escaped:
// "\r", "\n", "\t", and any other as "\x" with two upper-case hexadecimal
// digits ("\x1B", "\x7F"). Every other character, a backslash included,
// stands as it is, so that "\" between folders reads as it was typed.
QString LogLine(QStringView text);

// The trace file of a channel and day: "LOG.REC\cc\yyMMdd.log" under the
// working folder (cc = the channel in two digits), GBK text, one log line
// and CR LF per entry. The file is opened and closed for every line, so
// nothing stays open between events, and the first line after midnight
// starts the next day's file. It holds a channel's traffic, so a new file is
// made with mode 0600 and new folders on its way with mode 0700; what exists
// keeps its mode.
QString ChannelLogName(int channel, const QDateTime& day);
// Appends line + CR LF to the channel's file of that day, creating its
// folders and the file on first use. The name goes through the working
// folder's resolver, so the file never lands outside it. False when the line
// could not be written (the caller loses it silently).
bool AppendChannelLog(const PathResolver& resolver, int channel, const QDateTime& day, const QString& line);

class ServerLog {
public:
    static constexpr int kChannels = 20;
    static constexpr qsizetype kMaxLines = kStatusListLines;

    // Told of every line and trace as it is added. The traces come as the
    // server sent or received them; what the log keeps and files is masked.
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

    // The channels whose trace switches and states the log follows, and the
    // working folder's resolver for the trace files. Without them (a log on
    // its own) no channel counts as traced and no file is written.
    void follow(const ServerCore* core, const PathResolver* traceFolder);

    // Both add LogLine(text) (any 密码 value shown as "***") as a line; each list keeps its newest kMaxLines lines. A traced channel's
    // line also goes to its trace file.
    void logChannel(int channel, const QString& text);
    void logSystem(const QString& text);

    // The traffic of a traced channel: kept by the trace rules above as it
    // came and went, and written to the trace file as one LogLine per piece
    // under "接收到的信息：" / "发送出去的信息：".
    void traceInbound(int channel, const QString& text);
    void traceOutbound(int channel, const QString& text);
    void traceHexBlock(int channel, const QString& block);
    // The trace switch changed: a password cut between two pieces before the
    // change must not unmask what follows.
    void restartMasks(int channel);

    const QStringList& channelLines(int channel) const { return m_channels.at(size_t(channel)).lines; }
    const QStringList& systemLines() const { return m_system.lines; }
    // How many lines were ever added, so a viewer that catches up later
    // knows which of the kept lines it has not shown yet.
    quint64 channelLinesAdded(int channel) const { return m_channels.at(size_t(channel)).added; }
    quint64 systemLinesAdded() const { return m_system.added; }

    const QString& inboundTrace(int channel) const { return m_traces.at(size_t(channel)).in; }
    const QString& outboundTrace(int channel) const { return m_traces.at(size_t(channel)).out; }
    // Counts every change of the channel's two traces.
    quint64 traceRevision(int channel) const { return m_traces.at(size_t(channel)).revision; }

    // Lines without their time stamps, for readers that look at the texts.
    static QStringList Texts(const QStringList& lines);

private:
    struct List {
        QStringList lines;
        quint64 added = 0;
    };
    struct Trace {
        QString in;
        QString out;
        // Per direction, so a password cut between two arrivals is still masked.
        // A login name may be a password typed into the name box, and whether
        // it is an operator's is known only once the request runs: the
        // traffic never shows one (the status line of the login names an
        // operator).
        SecretMasker inMask{{protocol::arg::kPassword, protocol::arg::kUserName}};
        SecretMasker outMask;
        quint64 revision = 0;
    };

    static QString Add(List& list, const QString& text);
    bool traced(int channel) const;
    void writeTraceFile(int channel, const QString& line);

    std::array<List, kChannels> m_channels;
    List m_system;
    std::array<Trace, kChannels> m_traces;
    Observer* m_observer = nullptr;
    const ServerCore* m_core = nullptr;
    const PathResolver* m_traceFolder = nullptr;
};

}  // namespace tavo
