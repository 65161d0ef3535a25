// The client's one connection to the record-database server (the socket Wck
// of the transport window): direct or through a SOCKS5 proxy, the connection
// state the rest of the client tests, GBK text both ways, and the receive
// ring that files each reply under its command serial.
//
// The transport window shows these fields and the event lines from the
// signals below; the transport works the same without it.
#pragma once

#include "client/core/ReplyAssembler.h"
#include "client/core/Timing.h"
#include "shared/protocol/SecretMask.h"
#include "shared/text/WireCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

namespace hostra {

// ConnectionState values.
namespace Conn {
inline const QString Never;                           // never connected
inline const QString Ready = QStringLiteral("1");
inline const QString Closed = QStringLiteral("0");
inline const QString Failed = QStringLiteral("-1");   // direct attempt under way, or failed
inline const QString AskDirect = QStringLiteral("2");
inline const QString AskProxy = QStringLiteral("3");
inline const QString ProxyConnecting = QStringLiteral("4");
inline const QString ProxyGreeted = QStringLiteral("5");
inline const QString ProxyRequested = QStringLiteral("6");
}  // namespace Conn

// The transport window's fields, with their values at load.
struct TransportFields {
    QString IPaddr = QStringLiteral("127.0.0.1");
    QString Port = QStringLiteral("6801");
    bool ProxyMode = false;
    QString ProxyIP = QStringLiteral("127.0.0.1");
    QString ProxyPort = QStringLiteral("6801");
    QString ProdID;  // mixed into the login digest; never shown or logged
    QString HardMacNo = QStringLiteral("00000000");
    QString localIP = QStringLiteral("127.0.0.1");
    QString UserName;
    bool AliveKp = false;
    QString AliveGap = QStringLiteral("600");
    bool TraceChk = false;
};

class Transport : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEventLines = 501;
    static constexpr int kSoftListLimit = 500;

    // Reads the PC's address and machine number when identify is set (the
    // window's load); tests leave them at their defaults.
    explicit Transport(const Timing& timing = {}, bool identify = true, QObject* parent = nullptr);
    ~Transport() override;

    const Timing& timing() const { return m_timing; }
    TransportFields& fields() { return m_fields; }
    const TransportFields& fields() const { return m_fields; }
    // Tells the window that fields were changed in code.
    void touchFields() { emit fieldsChanged(); }

    const QString& ConnectionState() const { return m_state; }
    bool isReady() const { return m_state == Conn::Ready; }
    // An attempt is being made: asked for, connecting, or in the proxy handshake.
    bool attemptUnderWay() const;

    // Asks for a connection (state "3" through the proxy, else "2"); the next
    // connection tick starts it. Starts the connection timer when needed.
    void requestConnection(bool viaProxy);
    // Closes the socket without reporting a peer close.
    void closeSocket();
    // Ends the connection from this side, as a close: the server forgets the
    // channel and its login, and the next request connects afresh.
    void closeConnection();
    // Starts Timer1 (it runs for the rest of the program).
    void startTimer1();

    // Sends one request text; false (after the message box) when the
    // connection is not ready.
    bool send_data(const QString& text);

    // Files every complete reply of the ring.
    void Process_buff();
    ReplyAssembler& replies() { return m_assembler; }

    // The serial of the request sent last; every event line carries it.
    void setTraceSerial(int serial) { m_traceSerial = serial; }
    int traceSerial() const { return m_traceSerial; }

    // Adds an event line: time stamp, serial, text.
    void AddCommLog(const QString& text);
    QString lastEventLine() const { return m_lastLine; }
    const QStringList& eventLines() const { return m_lines; }

    // The keep-alive's idle counter (Timer2's count); emptied by every arrival
    // and every completed send.
    int idleSeconds() const { return m_idle; }
    void setIdleSeconds(int n) { m_idle = n; }

    // The owner of the proxy pop-ups and of the message when no connection is
    // ready (the transport window, once there is one).
    void setMessageOwner(QObject* owner) { m_messageOwner = owner; }

    QTcpSocket& socket() { return m_socket; }
    QTimer& timer1() { return m_timer1; }

    // Handlers, public for the timer and for tests.
    void onPollTick();

signals:
    void stateChanged(const QString& state);
    void eventLine(const QString& line, bool listed);
    void traceSent(const QString& text);
    void traceReceived(const QString& text);
    void fieldsChanged();

private:
    void setState(const QString& state);
    void startProxyConnection();
    void onConnected();
    void onClosed();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDataArrival();
    void onBytesWritten();
    void handleProxyReply(const QByteArray& bytes);
    void proxyFailed(const QString& message);
    void connectionReady();
    QString serverText() const;
    QString proxyText() const;

    Timing m_timing;
    TransportFields m_fields;
    QString m_state;
    QTcpSocket m_socket;
    QTimer m_timer1;
    tavo::WireDecoder m_decoder;
    ReplyAssembler m_assembler;
    tavo::SecretMasker m_recvMask;
    int m_traceSerial = 0;
    int m_idle = 0;
    bool m_selfClose = false;
    QString m_lastLine;
    QStringList m_lines;
    QPointer<QObject> m_messageOwner;
    // The proxy's target: IPaddr as an IPv4 value, resolved when it is a name.
    quint32 m_targetIpv4 = 0;
    int m_lookupId = -1;
    bool m_targetResolved = false;
};

}  // namespace hostra
