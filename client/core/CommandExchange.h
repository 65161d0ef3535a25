// The one road by which the client talks to the server: ConnectServer opens
// the connection, SendCommand numbers a request, sends it and waits for its
// reply (reconnecting first when the connection is gone), and the keep-alive
// sends 读取时间 after a stretch of silence (never inside a wait: its ticks
// there are skipped, ServerTicks).
#pragma once

#include "client/core/Transport.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace hostra {

// The client's own failure replies; they have the form of the server's error
// replies, so callers that look for "<ERROR>" or "<SUCCESS>" see failures.
// They are put together here, not by tavo::ErrorLine, whose own constants
// may not be initialised yet when these are.
inline const QString kNoConnectionReply = tavo::OpenTag(tavo::protocol::kError) + QStringLiteral("无法连接服务器") +
                                          tavo::CloseTag(tavo::protocol::kError) + QStringLiteral("\r\n");
inline const QString kTimeoutReply = tavo::OpenTag(tavo::protocol::kError) + QStringLiteral("命令响应超时") +
                                     tavo::CloseTag(tavo::protocol::kError) + QStringLiteral("\r\n");
// The server's answer to any command of a channel that has not logged in.
inline const QString kReloginRefusal =
    tavo::OpenTag(tavo::protocol::kError) + QStringLiteral("请重新登录！") + tavo::CloseTag(tavo::protocol::kError);

// Sends one request (without its serial line) and returns the reply body or a
// failure reply. The protocol procedures talk through it; tests script it.
class CommandChannel {
public:
    virtual ~CommandChannel() = default;
    virtual QString SendCommand(const QString& request) = 0;
};

class CommandExchange : public QObject, public CommandChannel {
    Q_OBJECT
public:
    explicit CommandExchange(Transport& transport, QObject* parent = nullptr);

    Transport& transport() { return m_transport; }

    // 0 when the connection is ready within the connect wait, -1 otherwise
    // (also for a port outside 1..65535). An empty proxy address connects
    // directly; later reconnections go the same way as this call did.
    int ConnectServer(const QString& address, int port, const QString& proxyAddress = {}, int proxyPort = 0);

    QString SendCommand(const QString& request) override;

    // Waits until the connection is ready, the attempt has failed, or the
    // given number of connection ticks has passed.
    void WaitConnected(int ticks);

    // Ready, or made ready: reconnects from any state without a connection
    // (through the proxy when the last ConnectServer used it) and waits for an
    // attempt already under way instead of starting a second one.
    bool EnsureConnected();

    // The keep-alive tick (Timer2).
    void onKeepAliveTick();
    QTimer& timer2() { return m_timer2; }

    // A login succeeded: the next re-login refusal reports a lost session again.
    void noteLoggedIn()
    {
        m_sessionLostSent = false;
        emit loggedIn();
    }
    // A reply has held the server's re-login refusal since the last login:
    // the channel is not logged in, and every request is refused until one.
    bool loginLost() const { return m_sessionLostSent; }

    int nextSerial() const { return m_serial; }

signals:
    // A reply held the server's re-login refusal (once until the next login).
    void sessionLost();
    // A request sent has ended: answered, or its wait over without a reply.
    // refusedForLogin: the server refused it for want of a login (it did
    // nothing of it).
    void requestEnded(bool refusedForLogin);
    // The channel was logged in (noteLoggedIn).
    void loggedIn();
    // A reconnection starts; the transport window shows itself.
    void reconnecting();

private:
    bool attemptFailed() const;

    Transport& m_transport;
    QTimer m_timer2;
    int m_serial = 0;
    bool m_viaProxy = false;
    bool m_sessionLostSent = false;
};

}  // namespace hostra
