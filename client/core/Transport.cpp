/*
 * Runs the client's one TCP connection, direct or through a SOCKS5 proxy, as a state machine
 * driven by Timer1 and the socket's signals. requestConnection only records the wish as a state;
 * the next tick starts the attempt, and the connected and data handlers carry it to Conn::Ready.
 * From then on send_data encodes and writes text, while received bytes pass through the decoder
 * into the assembler. Each setState call also wakes the program's waits, so code waiting for a
 * connection sees every step. Steps are logged through AddCommLog.
 */
#include "client/core/Transport.h"

#include "client/core/SocketErrorText.h"

#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/Socks5Handshake.h"
#include "shared/auth/LoginHash.h"
#include "shared/identity/MachineIdentity.h"
#include "shared/text/TimeStamp.h"
#include "shared/ui/MessageSink.h"

#include <QHostInfo>
#include <QNetworkProxy>

namespace hostra {

namespace {

constexpr int kProxyPopupMs = 2000;

// A port is a number from 1 to 65535; 0 for anything else.
quint16 PortOf(const QString& text)
{
    // " 8080 " gives 8080; "0", "65536" and an empty text give 0.
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

// Errors of the network, as opposed to misuse of the socket: after them the
// state shows "-1".
bool IsNetworkError(QAbstractSocket::SocketError error)
{
    // After any other error onSocketError shows Conn::Closed instead.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
        return true;
    default:
        return false;
    }
}

}  // namespace

Transport::Transport(const Timing& timing, bool identify, QObject* parent)
    : QObject(parent), m_timing(timing)
{
    m_fields.ProdID = tavo::kDefaultProductId.toString();
    if (identify) {
        m_fields.localIP = tavo::GetLocalIP();
        m_fields.HardMacNo = tavo::GetMachineNumber();
    }
    m_socket.setObjectName(QStringLiteral("Wck"));
    m_socket.setProxy(QNetworkProxy::NoProxy);  // the SOCKS5 handshake is ours
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(m_timing.connectTickMs);
    connect(&m_timer1, &QTimer::timeout, this, &Transport::onPollTick);
    connect(&m_socket, &QTcpSocket::connected, this, &Transport::onConnected);
    // abort() emits disconnected while closeSocket is still running, so the flag tells our own
    // closing from a loss of the connection. Without it, closing the old socket for a new attempt
    // would log a closed connection and set Conn::Closed.
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_selfClose)
            onClosed();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &Transport::onSocketError);
    connect(&m_socket, &QTcpSocket::readyRead, this, &Transport::onDataArrival);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &Transport::onBytesWritten);
}

Transport::~Transport()
{
    // Going away is no event of the connection.
    m_socket.disconnect(this);
    closeSocket();
}

bool Transport::attemptUnderWay() const
{
    if (m_state == Conn::AskDirect || m_state == Conn::AskProxy || m_state == Conn::ProxyConnecting ||
        m_state == Conn::ProxyGreeted || m_state == Conn::ProxyRequested)
        return true;
    // Conn::Failed stands both for a direct attempt just started (onPollTick sets it before
    // connecting) and for one that has ended. Only the socket tells them apart: it is unconnected
    // after the end.
    return m_state == Conn::Failed && m_socket.state() != QAbstractSocket::UnconnectedState;
}

void Transport::setState(const QString& state)
{
    if (m_state != state) {
        m_state = state;
        emit stateChanged(state);
    }
    // Waits are woken even when the state is unchanged.
    WakeWaits();
}

void Transport::requestConnection(bool viaProxy)
{
    // A lookup left from an earlier request would otherwise keep m_lookupId set, and onPollTick
    // would start no proxy attempt.
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        closeSocket();
    // The server address may differ from that of the last attempt, so it is resolved anew.
    m_targetResolved = false;
    setState(viaProxy ? Conn::AskProxy : Conn::AskDirect);
    startTimer1();
}

void Transport::startTimer1()
{
    // A running timer is left alone, because start() would begin its interval again. The first
    // tick after a request may therefore come sooner than connectTickMs.
    if (!m_timer1.isActive())
        m_timer1.start();
}

void Transport::closeSocket()
{
    m_selfClose = true;
    m_socket.abort();
    m_selfClose = false;
}

void Transport::closeConnection()
{
    // closeSocket silences the disconnected signal, so onClosed is called here to set the state
    // and log the closing, also when the socket was already unconnected.
    closeSocket();
    onClosed();
}

QString Transport::serverText() const
{
    return m_fields.IPaddr + QLatin1Char(':') + m_fields.Port;
}

QString Transport::proxyText() const
{
    return m_fields.ProxyIP + QLatin1Char(':') + m_fields.ProxyPort;
}

void Transport::onPollTick()
{
    // What a tick does depends on the socket. With the default 100 ms, one tick calls
    // connectToHost and the next, if the socket is still looking up or connecting, gives the
    // attempt up. Once connected, ticks only collect bytes still waiting to be read.
    switch (m_socket.state()) {
    case QAbstractSocket::ConnectedState:
        if (m_socket.bytesAvailable() > 0)
            onDataArrival();
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::ClosingState:
        setState(Conn::Closed);
        AddCommLog(QStringLiteral("开始关闭连接"));
        closeSocket();
        break;
    case QAbstractSocket::UnconnectedState:
        if (m_state == Conn::AskDirect) {
            // Leaving AskDirect before connecting makes the attempt a single one: if it fails,
            // later ticks find the socket unconnected but start nothing until requestConnection is
            // called again. onConnected then treats any state other than ProxyConnecting as a
            // direct connection.
            setState(Conn::Failed);
            AddCommLog(QStringLiteral("开始连接服务器: ") + serverText());
            const quint16 port = PortOf(m_fields.Port);
            if (port == 0) {
                AddCommLog(QStringLiteral("连接错误: 端口无效"));
                setState(Conn::Closed);
                break;
            }
            // The attempt's outcome arrives through onConnected or onSocketError.
            m_socket.connectToHost(m_fields.IPaddr.trimmed(), port);
        } else if (m_state == Conn::AskProxy && m_lookupId < 0) {
            startProxyConnection();
        }
        break;
    default:
        break;
    }
}

// The proxy is told an IPv4 address: a server name is resolved first.
void Transport::startProxyConnection()
{
    // Runs up to twice for one attempt with a host name: the first pass starts the lookup and
    // returns, and the lookup's answer calls it again with the address known. A numeric address
    // passes straight through. While the lookup runs the socket is unconnected and m_lookupId is
    // set, so ticks neither repeat the lookup nor abandon it.
    const QString target = m_fields.IPaddr.trimmed();
    if (!m_targetResolved && IsNumericAddress(target)) {
        m_targetIpv4 = NumericIpv4(target);
        m_targetResolved = true;
    }
    if (!m_targetResolved) {
        m_lookupId = QHostInfo::lookupHost(target, this, [this](const QHostInfo& info) {
            m_lookupId = -1;
            // The request may have changed while the lookup ran; its answer then no longer counts.
            if (m_state != Conn::AskProxy)
                return;
            for (const QHostAddress& address : info.addresses()) {
                // The first IPv4 address is taken; others are skipped, since the connect request
                // has room for four address bytes only.
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    m_targetIpv4 = address.toIPv4Address();
                    m_targetResolved = true;
                    startProxyConnection();
                    return;
                }
            }
            AddCommLog(QStringLiteral("系统报告: ") + info.errorString());
            AddCommLog(QStringLiteral("连接错误: ") + SocketErrorText(QAbstractSocket::HostNotFoundError));
            setState(Conn::Failed);
        });
        return;
    }
    const quint16 proxyPort = PortOf(m_fields.ProxyPort);
    setState(Conn::ProxyConnecting);
    AddCommLog(QStringLiteral("开始连接代理服务器: ") + proxyText());
    // The server's port is checked here too, although it is first used in the connect request
    // after the greeting.
    if (proxyPort == 0 || PortOf(m_fields.Port) == 0) {
        AddCommLog(QStringLiteral("连接错误: 端口无效"));
        setState(Conn::Closed);
        return;
    }
    m_socket.connectToHost(m_fields.ProxyIP.trimmed(), proxyPort);
}

void Transport::onConnected()
{
    if (m_state == Conn::ProxyConnecting) {
        setState(Conn::ProxyGreeted);
        AddCommLog(QStringLiteral("连接到代理服务器: ") + proxyText());
        m_socket.write(Socks5Greeting());
        return;
    }
    connectionReady();
    AddCommLog(QStringLiteral("连接到数据库服务器: ") + serverText());
}

// A new connection starts with nothing pending from an earlier one.
void Transport::connectionReady()
{
    m_decoder.reset();
    m_assembler.resetCarry();
    m_recvMask.reset();
    // Set last: stateChanged and the woken waits may lead to sending at once, and by then the
    // leftovers must be gone.
    setState(Conn::Ready);
}

void Transport::onClosed()
{
    setState(Conn::Closed);
    AddCommLog(QStringLiteral("连接关闭: ") + (m_fields.ProxyMode ? proxyText() : serverText()));
}

void Transport::onSocketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;  // the peer closed: the close event reports it
    // Read before closeSocket, because closing the device resets its error string.
    const QString description = m_socket.errorString();
    closeSocket();
    setState(IsNetworkError(error) ? Conn::Failed : Conn::Closed);
    // Qt's description, in English, stays in the trace; the clerk reads the
    // last line.
    AddCommLog(QStringLiteral("系统报告: ") + description);
    AddCommLog(QStringLiteral("连接错误: ") + SocketErrorText(error));
}

void Transport::onDataArrival()
{
    const QByteArray bytes = m_socket.readAll();
    if (bytes.isEmpty())
        return;
    // Taken before the bytes are handled, as handleProxyReply changes the state.
    const bool proxyReply = m_state == Conn::ProxyGreeted || m_state == Conn::ProxyRequested;
    QString text;
    if (proxyReply) {
        tavo::WireDecoder own;  // the proxy's bytes are no protocol text
        text = own.feed(bytes);
    } else {
        text = m_decoder.feed(bytes);
    }
    if (m_fields.TraceChk) {
        AddCommLog(QStringLiteral("收到数据") + QString::number(bytes.size()) + QStringLiteral("字节"));
        // Protocol text goes through the masker that lives as long as the connection, so a
        // password element divided between two arrivals stays hidden.
        emit traceReceived(proxyReply ? text : m_recvMask.feed(text));
    }
    if (proxyReply) {
        handleProxyReply(bytes);
        return;
    }
    m_assembler.file(text);
    // Received data restarts the idle count, as a finished send does in onBytesWritten.
    m_idle = 0;
    Process_buff();
}

void Transport::handleProxyReply(const QByteArray& bytes)
{
    // The state tells which reply is due: the method reply in ProxyGreeted, otherwise the connect
    // reply. Once the latter is accepted, the same socket carries the server's protocol text.
    if (m_state == Conn::ProxyGreeted) {
        if (!Socks5MethodAccepted(bytes)) {
            proxyFailed(Socks5::kNotSocks5);
            return;
        }
        AddCommLog(QStringLiteral("代理服务器连接成功！无验证"));
        m_socket.write(Socks5ConnectRequest(m_targetIpv4, PortOf(m_fields.Port)));
        setState(Conn::ProxyRequested);
        return;
    }
    if (!Socks5ConnectAccepted(bytes)) {
        proxyFailed(Socks5::kRefused);
        return;
    }
    AddCommLog(QStringLiteral("代理服务器开始服务"));
    connectionReady();
}

void Transport::proxyFailed(const QString& message)
{
    tavo::ui::Messages().popup(Socks5::kPopupTitle, message, kProxyPopupMs, m_messageOwner);
    setState(Conn::Closed);
    closeSocket();
}

void Transport::onBytesWritten()
{
    // Qt may report one write in several parts; the send counts as finished when nothing is left
    // in the socket's buffer.
    if (m_socket.bytesToWrite() == 0) {
        if (m_fields.TraceChk)
            AddCommLog(QStringLiteral("数据发送结束"));
        m_idle = 0;
    } else if (m_fields.TraceChk) {
        AddCommLog(QStringLiteral("正在发送数据"));
    }
}

// True means the bytes were handed to the socket, not that the server has them; an empty text
// sends nothing and still gives true. Unless the state is Conn::Ready, the clerk gets a message
// and nothing is sent.
bool Transport::send_data(const QString& text)
{
    if (m_state != Conn::Ready) {
        tavo::ui::Messages().showMessage(QStringLiteral("连接断开，请重新尝试连接！"), QStringLiteral("无法访问"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, m_messageOwner);
        return false;
    }
    const QByteArray bytes = tavo::EncodeWireText(text);
    if (m_fields.TraceChk) {
        AddCommLog(QStringLiteral("发送数据") + QString::number(bytes.size()) + QStringLiteral("字节"));
        emit traceSent(tavo::MaskSecrets(text));
    }
    if (!bytes.isEmpty())
        m_socket.write(bytes);
    return true;
}

void Transport::Process_buff()
{
    if (m_assembler.Process_buff() > 0)
        WakeWaits();
}

void Transport::AddCommLog(const QString& text)
{
    // The serial is padded to at least three digits: 7 shows as "007", 1234 stays whole.
    const QString line = tavo::GetTimeStamp(Clock().now().time()) + QLatin1Char(' ') +
                         QStringLiteral("%1").arg(m_traceSerial, 3, 10, QLatin1Char('0')) + QLatin1Char(' ') + text;
    // Kept even with the trace off, when the line does not enter the list.
    m_lastLine = line;
    const bool listed = m_fields.TraceChk;
    if (listed) {
        // Tested before appending, so the list settles at kSoftListLimit + 1 lines, losing the
        // oldest for each new one.
        if (m_lines.size() > kSoftListLimit)
            m_lines.removeFirst();
        m_lines.append(line);
    }
    emit eventLine(line, listed);
}

}  // namespace hostra
