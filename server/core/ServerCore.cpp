/*
 * Cuts each channel's incoming text into requests, runs them one at a time and sends the replies
 * through the channel's ChannelIO. DataArrival decodes bytes into inputBuffer and calls
 * DispatchCommands, which takes out a request, writes the opening serial tag, lets RunCommand ask
 * the access policy and call the handler, then writes the closing tag. markerFrom and scanFrom are
 * offsets into inputBuffer, so code that removes text from its front must set both to 0. A long
 * request leaves a yield time on its channel, which waitsItsTurn honours and RetryDispatch comes
 * back for.
 */
#include "server/core/ServerCore.h"

#include "server/core/AccessPolicy.h"
#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/core/ServerAccessPolicy.h"
#include "server/core/ServerConfig.h"
#include "server/core/ServerLog.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"

#include <array>
#include <chrono>
#include <exception>

namespace tavo {

namespace {

const QString kCommandMarker = OpenTag(protocol::kCommandTag);
const QString kSerialEnd = CloseTag(protocol::kSerialTag);

QString Channel(int number)
{
    // Named once: every request logs its channel's name several times.
    static const std::array<QString, ServerCore::kChannelCount> kNames = [] {
        std::array<QString, ServerCore::kChannelCount> names;
        for (int i = 0; i < ServerCore::kChannelCount; ++i)
            names[size_t(i)] = QStringLiteral("通道") + QString::number(i);
        return names;
    }();
    if (number >= 0 && number < ServerCore::kChannelCount)
        return kNames[size_t(number)];
    return QStringLiteral("通道") + QString::number(number);
}

}  // namespace

ServerCore::ServerCore(ServerConfig& config, RecordStore& store, ServerLog& log)
    : m_config(config), m_store(store), m_log(log)
{
    for (int i = 0; i < kChannelCount; ++i)
        m_channels[size_t(i)].number = i;
    m_policy = &m_standardPolicy;
    // A steady clock keeps durations and yield times right when the system time is changed.
    m_clock = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
}

// The complete request stays in the buffer while it waits. Example: a 200 ms request ended at
// 1000, so yieldUntilMs is 1200; at 1010 another connected channel that finished at 995 is 15 ms
// back, within kAtWorkMs, and this one waits. At 1016 that channel is 21 ms back and the request
// runs.
bool ServerCore::waitsItsTurn(int number)
{
    ServerChannel& c = channel(number);
    if (!m_retryLater)
        return false;
    const qint64 now = m_clock();
    if (now >= c.yieldUntilMs)
        return false;
    bool othersAtWork = false;
    for (const ServerChannel& other : m_channels) {
        if (other.number != number && other.isConnected() && other.lastDoneMs >= 0 &&
            now - other.lastDoneMs <= kAtWorkMs)
            othersAtWork = true;
    }
    if (!othersAtWork)
        return false;
    // One outstanding timer per channel, however many arrivals call in meanwhile. The delay is
    // capped at kAtWorkMs because the others may fall idle long before the yield time ends: with
    // 190 ms left, the look comes after 20.
    if (!c.retryAsked) {
        c.retryAsked = true;
        m_retryLater(number, int(std::min(c.yieldUntilMs - now, kAtWorkMs)));
    }
    return true;
}

void ServerCore::RetryDispatch(int number)
{
    // Cleared before dispatching, so that a request that must still wait can ask for another look.
    channel(number).retryAsked = false;
    DispatchCommands(number);
}

QString ServerCore::LoggedWord(const QString& text)
{
    if (text.size() <= kLoggedWordLength)
        return text;
    return text.left(kLoggedWordLength) + QChar(0x2026);
}

int ServerCore::FindFreeChannel() const
{
    // A PeerClosed channel is not free yet; onIdleTick closes it first.
    for (int i = 0; i < m_channelCount; ++i) {
        if (m_channels[size_t(i)].state() == ChannelState::Closed)
            return i;
    }
    return -1;
}

void ServerCore::AcceptConnection(int number, ChannelIO* io)
{
    ServerChannel& c = channel(number);
    if (c.io && c.io != io && c.state() != ChannelState::Closed)
        c.io->close();
    c.io = io;
    c.remoteAddress = io->peerAddress();
    c.remotePort = QString::number(io->peerPort());
    // The new peer must log in itself, whoever used the channel before.
    c.userName.clear();
    c.idleSeconds = 0;
    c.resetInput();
    m_log.logChannel(number, QStringLiteral("应答请求来自: ") + c.remoteAddress + QLatin1Char(':') + c.remotePort);
    m_log.logSystem(QStringLiteral("响应连接请求，通道（") + QString::number(number) + QStringLiteral("）启动服务"));
}

void ServerCore::RefuseConnection()
{
    m_log.logSystem(QStringLiteral("用户数太多，端口全忙，没有可用连接！"));
}

void ServerCore::DataArrival(int number, const QByteArray& bytes)
{
    ServerChannel& c = channel(number);
    const QString text = c.decoder.feed(bytes);
    if (c.traceOn)
        m_log.traceInbound(number, text);
    c.inputBuffer += text;
    c.idleSeconds = 0;
    m_log.logSystem(Channel(number) + QStringLiteral("收到数据"));
    DispatchCommands(number);

    // Checked after dispatching, so only text left over counts, and a login in this same arrival
    // already gets the larger limit. 70,000 characters left over break a channel before login
    // (limit 65,536) but not after it.
    const qsizetype limit = c.userName.isEmpty() ? kBufferLimitBeforeLogin : kBufferLimitAfterLogin;
    if (c.inputBuffer.size() > limit) {
        m_log.logChannel(number, QStringLiteral("接收数据超出缓冲上限，连接中断"));
        m_log.logSystem(Channel(number) + QStringLiteral("接收数据超出缓冲上限，连接中断"));
        breakChannel(number);
    }
}

void ServerCore::SocketError(int number, const QString& description)
{
    m_log.logChannel(number, QStringLiteral("通讯错误: ") + description);
    breakChannel(number);
}

void ServerCore::SendProgress(int number, qint64 bytesRemaining)
{
    m_log.logSystem(Channel(number) +
                    (bytesRemaining > 0 ? QStringLiteral("正在发送数据") : QStringLiteral("数据发送完毕")));
}

void ServerCore::onIdleTick()
{
    // Only channels with a user name time out, and 0 switches the timeout off. With 300, the 300th
    // tick without an arrival brings idleSeconds to 300 and the 301st breaks the channel.
    const int timeout = m_config.timeoutSeconds();
    for (int i = 0; i < kChannelCount; ++i) {
        ServerChannel& c = channel(i);
        if (!c.userName.isEmpty()) {
            const int n = c.idleSeconds + 1;
            if (timeout != 0 && n > timeout) {
                breakChannel(i);
                c.idleSeconds = 0;
            } else {
                c.idleSeconds = n;
            }
        }
        if (c.state() == ChannelState::PeerClosed) {
            c.io->close();
            m_log.logChannel(i, QStringLiteral("客户端关闭端口") + TimeStampNow().toString(QStringLiteral("HH:mm:ss")));
            c.userName.clear();
        }
    }
}

void ServerCore::breakChannel(int number)
{
    ServerChannel& c = channel(number);
    if (c.io)
        c.io->close();
    c.remoteAddress.clear();
    c.remotePort.clear();
    c.userName.clear();
    c.idleSeconds = 0;
    c.resetInput();
    // Logged after the close: ServerLog::logChannel restarts the channel's trace masks when it
    // finds the state Closed.
    m_log.logChannel(number, QStringLiteral("连接强制中断于："));
}

// A client that sends requests and never reads their replies would make the
// server hold them without end: its channel goes once earlier replies past
// the limit are still unsent. A single large reply is never cut on its own.
bool ServerCore::SendQueueFull(int number)
{
    ServerChannel& c = channel(number);
    if (!c.isConnected() || c.io->pendingBytes() <= m_sendLimit)
        return false;
    m_log.logChannel(number, QStringLiteral("发送数据超出缓冲上限，连接中断"));
    m_log.logSystem(Channel(number) + QStringLiteral("发送数据超出缓冲上限，连接中断"));
    c.io->abort();  // what is queued would never be read
    breakChannel(number);
    return true;
}

void ServerCore::DispatchCommands(int number)
{
    ServerChannel& c = channel(number);
    // The guard is positive while a request runs, so a call from within a handler only counts it
    // down and returns. Text added to the buffer meanwhile is found by the running loop's next
    // round.
    if (c.guardCounter > 0) {
        --c.guardCounter;
        return;
    }
    for (;;) {
        QString& buffer = c.inputBuffer;
        const qsizetype start = buffer.indexOf(kCommandMarker, c.markerFrom);
        if (start < 0) {
            // The tail may hold the first part of a marker and is searched again: with 100
            // characters buffered and a marker of 5, the next search starts at 96.
            c.markerFrom = std::max<qsizetype>(0, buffer.size() - kCommandMarker.size() + 1);
            return;
        }
        c.markerFrom = start;
        // Starting at scanFrom spares a large upload a search from its beginning on every arrival;
        // starting no earlier than the marker keeps a closing tag in stray text from completing
        // the request.
        const qsizetype end = buffer.indexOf(kSerialEnd, std::max(start, c.scanFrom));
        if (end < 0) {
            // Incomplete: the next arrival goes on where this search ended.
            c.scanFrom = std::max(start, buffer.size() - kSerialEnd.size() + 1);
            return;
        }
        // Complete: taken now, unless the other desks at work go first.
        if (waitsItsTurn(number))
            return;
        // The cut falls at the next command marker, not at the closing serial tag, so text after
        // that tag still belongs to this request.
        qsizetype next = buffer.indexOf(kCommandMarker, start + 1);
        if (next < 0)
            next = buffer.size();
        QString request = tavo::TrimSpaces(QStringView(buffer).mid(start, next - start)).toString();
        // Stray text ahead of the marker goes too. Old offsets kept here could make the next
        // search skip the start of the following request.
        buffer.remove(0, next);
        c.markerFrom = 0;
        c.scanFrom = 0;

        // One scan of the request serves the dispatcher and every argument.
        // Read without the lookup's length limit, so a large upload still gets its reply.
        const TagLookup tags(request);
        const QString word = tags.value(protocol::kCommandTag, false);
        const QString serial = tags.value(protocol::kSerialTag, false);
        if (word.isEmpty())
            return;
        // Asked before anything of this reply is written, so pendingBytes covers earlier replies
        // alone. On true the channel is already broken and the loop must end.
        if (SendQueueFull(number))
            return;

        const qint64 started = m_clock();
        m_log.logSystem(Channel(number) + QStringLiteral("开始执行命令:") + LoggedWord(serial));
        if (c.traceOn)
            m_log.logChannel(number, QStringLiteral("开始执行命令"));
        c.guardCounter = 3000;
        if (!serial.isEmpty())
            SendToChannel(number, QLatin1Char('<') + serial + QLatin1Char('>'));

        const CommandSpec* spec = m_commands.find(word);
        // A logged-in client's unknown word runs nothing and gets at most the serial tags. Before
        // login, a word that is unknown or not openBeforeLogin goes to RefuseBeforeLogin with
        // checked false, so the access policy is not asked.
        if (!c.userName.isEmpty()) {
            if (spec)
                RunCommand(number, *spec, true, request, tags);
        } else {
            if (spec && spec->openBeforeLogin) {
                RunCommand(number, *spec, true, request, tags);
            } else {
                const CommandSpec refusal{word, RefuseBeforeLogin};
                RunCommand(number, refusal, false, request, tags);
            }
            m_log.logSystem(QStringLiteral("登录前") + Channel(number) + LoggedWord(word) + QStringLiteral("命令完成"));
        }

        if (!serial.isEmpty())
            SendToChannel(number, QStringLiteral("</") + serial + QLatin1Char('>'));
        c.guardCounter = 0;
        const qint64 done = m_clock();
        c.lastDoneMs = done;
        // A request under 50 ms sets no wait. One of 200 ms ending at 5000 yields until 5200; one
        // of 3000 ms is held to kMostYieldMs and yields until 6000.
        c.yieldUntilMs = done - started >= kLongRequestMs ? done + std::min(done - started, kMostYieldMs) : 0;
        m_log.logSystem(Channel(number) + LoggedWord(word) + QStringLiteral("命令完成"));
        if (c.traceOn)
            m_log.logChannel(number, QStringLiteral("命令完成"));
    }
}

void ServerCore::RunCommand(int number, const CommandSpec& spec, bool checked, QString& request,
                            const TagLookup& tags)
{
    if (!spec.handler)
        return;
    CommandContext context(*this, number, request, spec, tags);
    // A failing handler loses only its own reply body: the closing wrapper
    // still goes out, so the client sees a failure at once instead of waiting.
    QString failure;
    // The policy check is inside the try too: if permit throws, the handler does not run and the
    // failure is logged like a handler's.
    try {
        if (checked && m_policy && !m_policy->permit(context, spec))
            return;
        spec.handler(context);
        return;
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("未知错误");
    }
    m_log.logChannel(number, QStringLiteral("命令执行失败:") + LoggedWord(spec.word) + QLatin1Char(' ') + failure);
}

QString ServerCore::TakeChannelText(int number)
{
    QString& buffer = channel(number).inputBuffer;
    if (buffer.isEmpty())
        return {};
    // A marker at the very front gives an empty text, so a whole marker is never taken. Without
    // one, "abcd" gives "abc" and leaves "d".
    qsizetype end = buffer.indexOf(kCommandMarker);
    if (end < 0)
        end = buffer.size() - 1;
    QString taken = buffer.left(end);
    buffer.remove(0, end);
    channel(number).markerFrom = 0;
    channel(number).scanFrom = 0;
    return taken;
}

void ServerCore::SendToChannel(int number, const QString& text)
{
    ServerChannel& c = channel(number);
    if (!c.isConnected())
        return;
    c.io->write(EncodeWireText(text));
    if (c.traceOn)
        m_log.traceOutbound(number, text);
}

void ServerCore::SendHexBlock(int number, const QString& block)
{
    ServerChannel& c = channel(number);
    if (!c.isConnected())
        return;
    // Hexadecimal digits are ASCII, so Latin-1 gives one byte a digit without the wire encoder.
    c.io->write(block.toLatin1());
    if (c.traceOn)
        m_log.traceHexBlock(number, block);
}

void ServerCore::SetTraceAll(bool on)
{
    for (ServerChannel& c : m_channels)
        c.traceOn = on;
}

}  // namespace tavo
