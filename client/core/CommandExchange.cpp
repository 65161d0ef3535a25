/*
 * Carries requests over the one Transport and pairs each with its reply by a serial number that is
 * also the reply's slot. SendCommand() first makes sure of a connection, then sends and waits
 * until the slot fills, the connection goes or the time runs out. The keep-alive timer goes
 * through the same SendCommand(), so its request takes a serial like any other.
 */
#include "client/core/CommandExchange.h"

#include "client/core/EventPump.h"
#include "client/core/RequestBuilder.h"
#include "client/core/ServerTicks.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {
bool ValidPort(int port)
{
    return port >= 1 && port <= 65535;
}
}  // namespace

CommandExchange::CommandExchange(Transport& transport, QObject* parent)
    : QObject(parent), m_transport(transport)
{
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setInterval(transport.timing().keepAliveTickMs);
    ConnectServerTick(&m_timer2, this, &CommandExchange::onKeepAliveTick);
    m_timer2.start();
}

int CommandExchange::ConnectServer(const QString& address, int port, const QString& proxyAddress, int proxyPort)
{
    const bool viaProxy = !proxyAddress.isEmpty();
    // Both ports are checked before the transport's fields are touched, so a refused call leaves
    // the earlier settings in place.
    if (!ValidPort(port) || (viaProxy && !ValidPort(proxyPort)))
        return -1;
    TransportFields& f = m_transport.fields();
    f.IPaddr = address;
    f.Port = QString::number(port);
    f.ProxyMode = viaProxy;
    if (viaProxy) {
        f.ProxyIP = proxyAddress;
        f.ProxyPort = QString::number(proxyPort);
    }
    m_viaProxy = viaProxy;
    m_transport.touchFields();
    m_transport.requestConnection(viaProxy);
    WaitUntil([this] { return m_transport.isReady() || attemptFailed(); },
              m_transport.timing().connectServerWaitMs);
    return m_transport.isReady() ? 0 : -1;
}

// The attempt is over without a connection: nothing asked for, nothing under way.
bool CommandExchange::attemptFailed() const
{
    // Lets the connection waits end as soon as an attempt fails instead of running to their time
    // limit.
    return !m_transport.isReady() && !m_transport.attemptUnderWay();
}

void CommandExchange::WaitConnected(int ticks)
{
    WaitUntil([this] { return m_transport.isReady() || attemptFailed(); },
              ticks * m_transport.timing().connectTickMs);
}

bool CommandExchange::EnsureConnected()
{
    if (m_transport.isReady())
        return true;
    if (!m_transport.attemptUnderWay()) {
        m_transport.requestConnection(m_viaProxy);
        emit reconnecting();
    }
    WaitConnected(m_transport.timing().waitConnectedTicks);
    return m_transport.isReady();
}

QString CommandExchange::SendCommand(const QString& request)
{
    if (!EnsureConnected())
        return kNoConnectionReply;
    const int s = m_serial;
    // Advanced before the wait, so a request sent while this one is waiting gets a different slot.
    m_serial = (s + 1) % ReplyAssembler::kSlotCount;
    ReplyAssembler& replies = m_transport.replies();
    // Serials wrap round, so the slot may still hold an old reply, which would end the wait at
    // once.
    replies.clearReply(s);
    m_transport.setTraceSerial(s);
    // Serial 7 goes out as "CmdID:007" between the serial tags, after the request text.
    const QString text = request + tavo::OpenTag(tavo::protocol::kSerialTag) +
                         QStringLiteral("CmdID:%1").arg(s, 3, 10, QLatin1Char('0')) +
                         tavo::CloseTag(tavo::protocol::kSerialTag) + QStringLiteral("\r\n");
    if (!m_transport.send_data(text))
        return kNoConnectionReply;
    // A reply cannot come once the connection is gone, so the wait ends then.
    WaitUntil([&] { return replies.hasReply(s) || !m_transport.isReady(); }, m_transport.timing().replyTimeoutMs);
    // Process_buff() gets one more run before the request is given up. A connection lost during
    // the wait also ends in kTimeoutReply, since the request had already been sent.
    if (!replies.hasReply(s))
        m_transport.Process_buff();
    if (!replies.hasReply(s)) {
        emit requestEnded(false);
        return kTimeoutReply;
    }
    const QString reply = replies.reply(s);
    const bool refused = reply.contains(kReloginRefusal);
    if (refused && !m_sessionLostSent) {
        // Set before the signal, so a handler that sends a command and is refused again does not
        // raise sessionLost a second time.
        m_sessionLostSent = true;
        emit sessionLost();
    }
    emit requestEnded(refused);
    return reply;
}

void CommandExchange::onKeepAliveTick()
{
    if (!m_transport.fields().AliveKp)
        return;
    const int n = m_transport.idleSeconds();
    // With AliveGap 2 and a count of 0, three ticks raise the count to 3 and the fourth sends, if
    // nothing else resets it. Without a connection the count still restarts but nothing is sent,
    // so an idle client does not reconnect from here.
    if (n > int(tavo::Val(m_transport.fields().AliveGap))) {
        m_transport.setIdleSeconds(0);
        if (m_transport.isReady())
            SendCommand(RequestBuilder(tavo::protocol::cmd::kReadTime).text());
    } else {
        m_transport.setIdleSeconds(n + 1);
    }
}

}  // namespace hostra
