/*
 * Keeps bounded status lists and traffic traces in memory and appends a traced channel's lines to
 * its file of the day. Status text passes MaskSecrets and then LogLine, which stamps and escapes
 * it; traffic passes a masker per channel and direction that carries state from piece to piece, so
 * pieces must be fed in the order they travelled. The observer is told last, after the lists,
 * traces and files are updated. Until follow() supplies a core and a folder, the log works in
 * memory alone.
 */
#include "server/core/ServerLog.h"

#include "server/core/ServerCore.h"
#include "server/store/PathResolver.h"
#include "shared/protocol/SecretMask.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace tavo {

namespace {

const QString kInboundHead = QStringLiteral("接收到的信息：");
const QString kOutboundHead = QStringLiteral("发送出去的信息：");

bool ValidChannel(int channel)
{
    return channel >= 0 && channel < ServerLog::kChannels;
}

constexpr bool IsControl(char16_t u)
{
    return u < 0x20 || u == 0x7F;
}

// The characters a control character's escape takes.
constexpr qsizetype EscapeSize(char16_t u)
{
    // Must agree with what PutEscaped writes: LogLine sizes its buffer from this, and a larger
    // escape would run past the end.
    return (u == u'\r' || u == u'\n' || u == u'\t') ? 2 : 4;
}

// Writes at out and returns the place after the last character; the caller provides the room. 0x1B
// becomes "\x1B": the high four bits give 1, the low four give B.
QChar* PutEscaped(QChar* out, char16_t u)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *out++ = QLatin1Char('\\');
    switch (u) {
    case u'\r':
        *out++ = QLatin1Char('r');
        break;
    case u'\n':
        *out++ = QLatin1Char('n');
        break;
    case u'\t':
        *out++ = QLatin1Char('t');
        break;
    default:
        *out++ = QLatin1Char('x');
        *out++ = QLatin1Char(kHex[(u >> 4) & 0xF]);
        *out++ = QLatin1Char(kHex[u & 0xF]);
        break;
    }
    return out;
}

// Makes the last `count` folders of the path, each with mode 0700; one that
// appears meanwhile is taken as it is.
bool MakePrivateFolders(const QString& path, int count)
{
    // For "/srv/work/LOG.REC/03" and a count of 2, the base is "/srv/work" and the folders to make
    // are "LOG.REC" and "03".
    const QStringList parts = path.split(QLatin1Char('/'));
    if (count >= parts.size())
        return false;
    QDir dir(parts.first(parts.size() - count).join(QLatin1Char('/')));
    const QStringList missing = parts.last(count);
    constexpr QFileDevice::Permissions kPrivate =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& name : missing) {
        // mkdir also fails when the folder is already there, so only a name that still does not
        // exist is an error.
        if (!dir.mkdir(name, kPrivate) && !dir.exists(name))
            return false;
        if (!dir.cd(name))
            return false;
    }
    return true;
}

}  // namespace

// ---- trace rules ----

void AddInboundTrace(QString& trace, const QString& text)
{
    if (trace.size() < kTraceLimit)
        trace += text;
    else
        trace = text;
}

void AddOutboundTrace(QString& trace, const QString& text)
{
    // With longer texts gone here, the excess below is always less than the trace's own length. A
    // trace of 16,000 and a text of 1,000 drop the oldest 616 characters.
    if (text.size() >= kTraceLimit) {
        trace = text.right(kTraceLimit);
        return;
    }
    const qsizetype excess = trace.size() + text.size() - kTraceLimit;
    if (excess > 0)
        trace.remove(0, excess);
    trace += text;
}

void AddHexBlockTrace(QString& trace, const QString& block)
{
    // Exactly the limit still fits: 16,000 characters take a block of 384, while one of 385
    // replaces them.
    if (trace.size() + block.size() > kTraceLimit)
        trace = block;
    else
        trace += block;
}

QString LogLine(QStringView text)
{
    const QString stamp = GetTimeStamp();
    // The text's size already counts each control character once, so only the rest of its escape
    // is added: "a", line feed, "b" is 3 characters and takes 4. The writing loop below must make
    // the same choices, since the buffer starts uninitialized.
    qsizetype size = stamp.size() + 1 + text.size();
    for (const QChar c : text) {
        if (IsControl(c.unicode()))
            size += EscapeSize(c.unicode()) - 1;
    }
    // Made in one piece: a line is made for every step of every request.
    QString line(size, Qt::Uninitialized);
    QChar* out = std::copy(stamp.cbegin(), stamp.cend(), line.data());
    *out++ = QLatin1Char(' ');
    for (const QChar c : text) {
        if (IsControl(c.unicode()))
            out = PutEscaped(out, c.unicode());
        else
            *out++ = c;
    }
    return line;
}

// ---- trace files ----

QString ChannelLogName(int channel, const QDateTime& day)
{
    return QStringLiteral("LOG.REC\\") + QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0')) +
           QLatin1Char('\\') + MakeTimeStamp(day).left(6) + QStringLiteral(".log");
}

bool AppendChannelLog(const PathResolver& resolver, int channel, const QDateTime& day, const QString& line)
{
    // The file itself is one of the missing parts, so missing - 1 folders are made: with 3
    // missing, two folders and then the file. The inside check comes after that, on the canonical
    // path, where symbolic links are resolved.
    const ResolvedPath target = resolver.resolve(ChannelLogName(channel, day));
    if (!target.ok)
        return false;
    // The traffic of a channel is for the server's own user only.
    if (target.missing > 1 && !MakePrivateFolders(target.folder(), target.missing - 1))
        return false;
    // A folder created by someone else meanwhile must still lie inside.
    if (!resolver.isInside(QDir(target.folder()).canonicalPath()))
        return false;
    QFile file(target.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Success is judged in encoded bytes, whose number can differ from the line's characters.
    const QByteArray bytes = EncodeWireText(QString(line + QStringLiteral("\r\n")));
    return file.write(bytes) == bytes.size();
}

// ---- the log ----

void ServerLog::follow(const ServerCore* core, const PathResolver* traceFolder)
{
    // Both pointers are kept, not owned, so the two objects must stay alive while the log uses
    // them.
    m_core = core;
    m_traceFolder = traceFolder;
}

bool ServerLog::traced(int channel) const
{
    // The core does not check the index here, so callers test ValidChannel first.
    return m_core && m_core->channel(channel).traceOn;
}

void ServerLog::writeTraceFile(int channel, const QString& line)
{
    // A line that cannot be written is lost; the status list still has it.
    if (m_traceFolder)
        AppendChannelLog(*m_traceFolder, channel, TimeStampNow(), line);
}

QString ServerLog::Add(List& list, const QString& text)
{
    // The list stays at 501 lines while added goes on counting: after 600 lines, 99 are gone and
    // the first one kept is the 100th. Masking comes before LogLine, so it sees the text before
    // escaping.
    if (list.lines.size() >= kMaxLines)
        list.lines.removeFirst();
    list.lines.append(LogLine(MaskSecrets(text)));
    ++list.added;
    return list.lines.last();
}

void ServerLog::logChannel(int channel, const QString& text)
{
    if (!ValidChannel(channel))
        return;
    const QString line = Add(m_channels[size_t(channel)], text);
    if (traced(channel))
        writeTraceFile(channel, line);
    // A connection ended: the next one starts its traces' masks afresh.
    if (m_core && m_core->channel(channel).state() == ChannelState::Closed)
        restartMasks(channel);
    if (m_observer)
        m_observer->channelLineAdded(channel, line);
}

void ServerLog::logSystem(const QString& text)
{
    const QString line = Add(m_system, text);
    if (m_observer)
        m_observer->systemLineAdded(line);
}

void ServerLog::restartMasks(int channel)
{
    if (!ValidChannel(channel))
        return;
    m_traces[size_t(channel)].inMask.reset();
    m_traces[size_t(channel)].outMask.reset();
}

void ServerLog::traceInbound(int channel, const QString& text)
{
    if (!ValidChannel(channel))
        return;
    Trace& trace = m_traces[size_t(channel)];
    // The masker can give back nothing for a piece; then trace, revision and file stay as they
    // are, but the observer still gets the piece.
    const QString shown = trace.inMask.feed(text);
    if (!shown.isEmpty()) {
        AddInboundTrace(trace.in, shown);
        ++trace.revision;
        writeTraceFile(channel, LogLine(kInboundHead + shown));
    }
    if (m_observer)
        m_observer->inboundTraced(channel, text);
}

void ServerLog::traceOutbound(int channel, const QString& text)
{
    if (!ValidChannel(channel))
        return;
    Trace& trace = m_traces[size_t(channel)];
    const QString shown = trace.outMask.feed(text);
    if (!shown.isEmpty()) {
        AddOutboundTrace(trace.out, shown);
        ++trace.revision;
        writeTraceFile(channel, LogLine(kOutboundHead + shown));
    }
    if (m_observer)
        m_observer->outboundTraced(channel, text);
}

void ServerLog::traceHexBlock(int channel, const QString& block)
{
    if (!ValidChannel(channel))
        return;
    Trace& trace = m_traces[size_t(channel)];
    // Shares the outbound trace with reply text, so a block that does not fit replaces that text
    // as well. Blocks go past the mask and are not written to the trace file.
    AddHexBlockTrace(trace.out, block);
    ++trace.revision;
    if (m_observer)
        m_observer->hexBlockTraced(channel, block);
}

QStringList ServerLog::Texts(const QStringList& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const QString& line : lines) {
        // The stamp has no blank in it, so the first one ends it: "12:00:00.00 a b" gives "a b".
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        texts.append(blank < 0 ? line : line.mid(blank + 1));
    }
    return texts;
}

}  // namespace tavo
