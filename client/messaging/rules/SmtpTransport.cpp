/*
 * Delivers mail over one SMTP conversation in lock step: a command is written and its reply
 * awaited before the next one. signOn connects, greets, switches to TLS and logs in as the
 * settings ask; send runs one mail transaction and signs on by itself when no usable session is
 * left; signOff ends the session. The socket's handlers add bytes to m_buffer or set flags and
 * wake the waits, while readReply takes whole lines out of the buffer. After a failed wait
 * socketFailure names the cause from those flags and the socket, so it must run before drop
 * releases the socket.
 */
#include "client/messaging/rules/SmtpTransport.h"

#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/SocketErrorText.h"
#include "client/messaging/rules/MailAddress.h"
#include "client/messaging/rules/MailPasswordFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

namespace hostra {

namespace {

// Bounds a line that never ends: the wait in readReply stops when more than this is buffered
// without a CR LF.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;
constexpr int kMaxReplyLines = 100;
// Used for the reply to QUIT and once more for the closing of the connection in signOff.
constexpr int kQuitMs = 5000;

// The mechanisms offered in the EHLO reply ("AUTH PLAIN LOGIN").
QStringList AuthMechanisms(const QStringList& extensions)
{
    // readReply has made the lines upper case. "AUTH PLAIN LOGIN" gives PLAIN and LOGIN; without
    // such a line the list is empty, which authenticate treats as no login offered.
    for (const QString& line : extensions) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && (words.first() == QLatin1String("AUTH") || words.first() == QLatin1String("AUTH=")))
            return words.mid(1);
    }
    return {};
}

bool Offers(const QStringList& extensions, const QString& keyword)
{
    for (const QString& line : extensions) {
        // Only the first word counts, since a keyword may be followed by parameters, as in "SIZE
        // 1000".
        if (line.section(QLatin1Char(' '), 0, 0) == keyword)
            return true;
    }
    return false;
}

bool IsLoopbackLiteral(const QHostAddress& address)
{
    return address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6) ||
           address.toIPv4Address() == 0x7f000001u;
}

// Wipes the bytes of a secret before they are freed.
void Wipe(QByteArray& bytes)
{
    // The fill has to come first: clear alone would let go of the memory with the secret still in
    // it.
    bytes.fill('\0');
    bytes.clear();
}

void Wipe(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

}  // namespace

SmtpTransport::SmtpTransport(MailSettings settings) : SmtpTransport(std::move(settings), Limits()) {}

SmtpTransport::SmtpTransport(MailSettings settings, Limits limits)
    : m_settings(std::move(settings)), m_limits(limits)
{
}

SmtpTransport::~SmtpTransport()
{
    // No QUIT is sent here, so destruction waits for nothing; signOff is the orderly end.
    drop();
}

QString SmtpTransport::description() const
{
    return QStringLiteral("发送邮件：经邮件服务器 %1:%2%3")
        .arg(m_settings.server)
        .arg(m_settings.port)
        .arg(m_settings.startTls ? QStringLiteral("（STARTTLS）") : QString());
}

// Expects CR LF line ends, as the dot is looked for right after an LF. "a\r\n.b" becomes
// "a\r\n..b\r\n", and the receiving server removes the extra dot. A dot at the very start has no
// LF before it and needs its own test.
QByteArray SmtpTransport::DotStuff(const QByteArray& canonical)
{
    QByteArray out;
    out.reserve(canonical.size() + 64);
    if (canonical.startsWith('.'))
        out += '.';
    for (qsizetype i = 0; i < canonical.size(); ++i) {
        out += canonical.at(i);
        if (canonical.at(i) == '\n' && i + 1 < canonical.size() && canonical.at(i + 1) == '.')
            out += '.';
    }
    // send appends ".\r\n", which ends the DATA only at the beginning of a line. Empty input
    // therefore still gives one CR LF.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

bool SmtpTransport::connected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SmtpTransport::usable() const
{
    // After an error or an unanswered command the socket can still be connected, yet its next
    // reply could belong to an older command.
    return connected() && !m_socketFailed;
}

void SmtpTransport::drop()
{
    if (!m_socket)
        return;
    // The handlers are cut off before abort, which changes the state and would call them again.
    // deleteLater leaves the destruction to the event loop, so the socket is not destroyed beneath
    // one of its own signals. The error flags stay for signOn to reset.
    m_socket->disconnect();
    m_socket->abort();
    m_socket.release()->deleteLater();
    m_buffer.clear();
    m_extensions.clear();
}

void SmtpTransport::giveUpSession()
{
    // What the server sends next would be taken for the answer to the next
    // command: the session is not used again.
    m_socketFailed = true;
}

MailResult SmtpTransport::socketFailure() const
{
    // The most specific cause comes first: an overlong reply and a TLS error would otherwise be
    // reported as whatever the socket says, if it reports an error at all.
    if (m_overlong)
        return MailResult::Fail(QString::number(int(QAbstractSocket::UnknownSocketError)) +
                                QStringLiteral("邮件服务器的应答超过100行"));
    if (m_tlsError >= 0)
        return MailResult::Fail(QString::number(m_tlsError) + m_tlsErrorText);
    if (m_timedOut || !m_socket)
        return MailResult::Fail(QString::number(int(QAbstractSocket::SocketTimeoutError)) +
                                SocketErrorText(QAbstractSocket::SocketTimeoutError));
    QAbstractSocket::SocketError error = m_socket->error();
    // A closed connection without a recorded socket error is reported as closed by the server
    // instead of as unknown.
    if (error == QAbstractSocket::UnknownSocketError && m_socket->state() != QAbstractSocket::ConnectedState)
        error = QAbstractSocket::RemoteHostClosedError;
    return MailResult::Fail(QString::number(int(error)) + SocketErrorText(error));
}

MailResult SmtpTransport::replyFailure(const Reply& reply)
{
    return MailResult::Fail(QString::number(reply.code) + QLatin1Char(' ') + reply.text);
}

// Joins the lines of one reply. "250-host", "250-STARTTLS", "250 AUTH PLAIN" give code 250, the
// text "host STARTTLS AUTH PLAIN" and the extensions "STARTTLS" and "AUTH PLAIN". Bytes after the
// last line stay in m_buffer for the next call.
std::optional<SmtpTransport::Reply> SmtpTransport::readReply(int timeoutMs)
{
    Reply reply;
    QStringList texts;
    // The limit holds for the whole reply: a server that never ends it keeps
    // nobody waiting longer, however often its lines come.
    const QDeadlineTimer deadline(timeoutMs);
    m_overlong = false;
    for (;;) {
        qsizetype end = m_buffer.indexOf("\r\n");
        if (end < 0) {
            m_timedOut = false;
            if (deadline.hasExpired()) {
                m_timedOut = true;
                giveUpSession();
                return std::nullopt;
            }
            // Besides a complete line, a lost connection, an error or too many bytes end the wait,
            // so such failures do not use up the whole time limit.
            const bool got = WaitUntil(
                [this] { return m_buffer.contains("\r\n") || !connected() || m_socketFailed || m_tlsError >= 0 ||
                                m_buffer.size() > kMaxReplyBytes; },
                int(deadline.remainingTime()));
            // The buffer decides, not the reason for waking: a last line that came together with
            // the server's close is still used. Without one, got tells a broken session (true)
            // from an expired limit (false).
            if (!m_buffer.contains("\r\n")) {
                m_timedOut = !got;
                giveUpSession();
                return std::nullopt;
            }
            end = m_buffer.indexOf("\r\n");
        }
        // Tested when a further line is at hand, so a reply of exactly 100 lines passes and the
        // 101st line ends the session.
        if (texts.size() >= kMaxReplyLines) {
            m_overlong = true;
            giveUpSession();
            return std::nullopt;
        }
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        bool numeric = false;
        const int code = line.left(3).toInt(&numeric);
        // The size is tested too, because "25" is numeric but no reply code. Code 0 equals none of
        // the codes the callers expect.
        if (!numeric || line.size() < 3) {
            reply.code = 0;
            reply.text = QString::fromUtf8(line);
            return reply;  // not SMTP: the caller sees an unexpected code
        }
        reply.code = code;
        texts.append(QString::fromUtf8(line.mid(4)).trimmed());
        // A "-" after the code announces another line; anything else, or the bare code, ends the
        // reply.
        if (line.size() == 3 || line.at(3) != '-') {
            reply.text = texts.join(QLatin1Char(' '));
            // Every complete reply replaces the list, not only the one to EHLO. The extensions
            // must therefore be looked at before the next command is sent.
            m_extensions.clear();
            for (qsizetype i = 1; i < texts.size(); ++i)
                m_extensions.append(texts.at(i).toUpper());
            return reply;
        }
    }
}

// The line comes without its CR LF. Nothing is written to a session that was given up, and the
// caller then gets std::nullopt just as for a missing reply.
std::optional<SmtpTransport::Reply> SmtpTransport::command(const QByteArray& line, int timeoutMs)
{
    if (!connected() || m_socketFailed)
        return std::nullopt;
    m_socket->write(line + "\r\n");
    return readReply(timeoutMs);
}

MailResult SmtpTransport::greetAndHello()
{
    // The server speaks first: its 220 must be taken before EHLO, or it would be read as the
    // answer to EHLO.
    const std::optional<Reply> greeting = readReply(m_limits.replyMs);
    if (!greeting)
        return socketFailure();
    if (greeting->code != 220)
        return replyFailure(*greeting);

    const QHostAddress local = m_socket->localAddress();
    const QByteArray domain = local.protocol() == QAbstractSocket::IPv6Protocol
                                  ? "[IPv6:" + local.toString().toLatin1() + "]"
                                  : "[" + local.toString().toLatin1() + "]";
    std::optional<Reply> hello = command("EHLO " + domain, m_limits.replyMs);
    if (!hello)
        return socketFailure();
    if (hello->code != 250)
        return replyFailure(*hello);
    if (!m_settings.startTls)
        return MailResult::Ok();

    // When STARTTLS is configured but not offered the sign-on fails; it does not go on
    // unencrypted.
    if (!Offers(m_extensions, QStringLiteral("STARTTLS")))
        return MailResult::Fail(QStringLiteral("邮件服务器不提供STARTTLS"));
    const std::optional<Reply> ready = command("STARTTLS", m_limits.replyMs);
    if (!ready)
        return socketFailure();
    if (ready->code != 220)
        return replyFailure(*ready);
    m_buffer.clear();  // nothing sent before the handshake may be taken as a reply
    m_socket->startClientEncryption();
    const bool encrypted = WaitUntil(
        [this] { return m_socket->isEncrypted() || !connected() || m_socketFailed || m_tlsError >= 0; },
                                     m_limits.connectMs);
    // The wait can also end through a lost connection or a TLS error, hence the second look at
    // isEncrypted. Only a wait that ran out is marked as a timeout.
    if (!encrypted || !m_socket->isEncrypted()) {
        m_timedOut = !encrypted;
        return socketFailure();
    }
    // SMTP starts over after the handshake. The reply to STARTTLS has also replaced m_extensions,
    // so authenticate depends on this second EHLO.
    hello = command("EHLO " + domain, m_limits.replyMs);
    if (!hello)
        return socketFailure();
    if (hello->code != 250)
        return replyFailure(*hello);
    return MailResult::Ok();
}

MailResult SmtpTransport::authenticate()
{
    // Copied before any command goes out, because the first reply overwrites m_extensions.
    const QStringList mechanisms = AuthMechanisms(m_extensions);
    const bool plain = mechanisms.contains(QLatin1String("PLAIN"));
    const bool login = mechanisms.contains(QLatin1String("LOGIN"));
    // A login was configured: sending without it would only be refused later,
    // message by message.
    if (!plain && !login)
        return MailResult::Fail(QStringLiteral("邮件服务器不提供PLAIN或LOGIN登录方式"));
    // This check stands before the password is read: over an unencrypted connection it goes only
    // to a loopback peer.
    if (!m_socket->isEncrypted() && !IsLoopbackLiteral(m_socket->peerAddress()))
        return MailResult::Fail(QStringLiteral("邮件服务器连接没有加密，不能发送密码"));

    const QString path = PasswordFilePath(m_settings);
    // Read anew, as signOn wiped its own copy after the early check.
    std::optional<QString> password = ReadMailPassword(path);
    if (!password)
        return MailResult::Fail(MailPasswordFileError(path));
    QByteArray secret = password->toUtf8();
    Wipe(*password);
    const QByteArray user = m_settings.user.toUtf8();

    std::optional<Reply> reply;
    if (plain) {
        // PLAIN sends an empty identity, the user and the password, separated by zero bytes: user
        // "a" with password "b" gives "AGEAYg==".
        QByteArray token = ('\0' + user + '\0' + secret).toBase64();
        reply = command("AUTH PLAIN " + token, m_limits.replyMs);
        Wipe(token);
    } else {
        reply = command("AUTH LOGIN", m_limits.replyMs);
        // LOGIN asks twice with 334, first for the user and then for the password. Any other code
        // skips the remaining steps and is reported below.
        if (reply && reply->code == 334)
            reply = command(user.toBase64(), m_limits.replyMs);
        if (reply && reply->code == 334) {
            QByteArray token = secret.toBase64();
            reply = command(token, m_limits.replyMs);
            Wipe(token);
        }
    }
    Wipe(secret);
    if (!reply)
        return socketFailure();
    if (reply->code != 235)
        return replyFailure(*reply);
    return MailResult::Ok();
}

MailResult SmtpTransport::signOn()
{
    // Starts from nothing, so a repeated sign-on inherits neither buffered bytes nor the flags of
    // the last session, which would make usable and socketFailure give wrong answers.
    drop();
    m_tlsError = -1;
    m_tlsErrorText.clear();
    m_timedOut = false;
    m_overlong = false;
    m_socketFailed = false;
    if (!IsPlainAddress(m_settings.sender))
        return MailResult::Fail(InvalidSenderMessage(m_settings.sender));
    // A refused password file ends the sign-on before the server is reached.
    if (!m_settings.user.isEmpty()) {
        std::optional<QString> password = ReadMailPassword(PasswordFilePath(m_settings));
        if (!password)
            return MailResult::Fail(MailPasswordFileError(PasswordFilePath(m_settings)));
        Wipe(*password);
    }

    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The configured authorities replace the default ones; they are not added to them.
    if (!m_settings.caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(m_settings.caFile);
        if (authorities.isEmpty())
            return MailResult::Fail(QStringLiteral("证书文件无法读取：") + m_settings.caFile);
        tls.setCaCertificates(authorities);
    }
    m_socket->setSslConfiguration(tls);
    // Encryption starts later on a plain connection, so the name the certificate must match is set
    // here explicitly.
    m_socket->setPeerVerifyName(m_settings.server);
    QObject::connect(m_socket.get(), &QSslSocket::readyRead, [this] {
        m_buffer += m_socket->readAll();
        WakeWaits();
    });
    QObject::connect(m_socket.get(), &QSslSocket::sslErrors, [this](const QList<QSslError>& errors) {
        // Only the first error is kept. The errors are not ignored, so the handshake fails and
        // socketFailure reports this one.
        if (!errors.isEmpty() && m_tlsError < 0) {
            m_tlsError = int(errors.first().error());
            m_tlsErrorText = errors.first().errorString();
        }
        WakeWaits();
    });
    // An error ends every wait, also one that leaves the socket connected
    // (the server's TLS close arrives before its TCP close).
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, [this] {
        m_socketFailed = true;
        WakeWaits();
    });
    QObject::connect(m_socket.get(), &QAbstractSocket::stateChanged, [] { WakeWaits(); });

    m_socket->connectToHost(m_settings.server, quint16(m_settings.port));
    // UnconnectedState ends the wait as well, so a refused connection is reported without waiting
    // for connectMs to pass.
    const bool up = WaitUntil(
        [this] {
            return connected() || m_socket->state() == QAbstractSocket::UnconnectedState;
        },
        m_limits.connectMs);
    if (!connected()) {
        m_timedOut = !up;
        // Taken before drop: without a socket every failure would read as a timeout.
        const MailResult failure = socketFailure();
        drop();
        return failure;
    }
    MailResult result = greetAndHello();
    if (result.ok && !m_settings.user.isEmpty())
        result = authenticate();
    if (!result.ok) {
        // The result is already fixed, so the reply to QUIT does not matter; a session that was
        // given up skips the command.
        if (connected())
            command("QUIT", kQuitMs);
        drop();
    }
    return result;
}

MailResult SmtpTransport::send(const MailMessage& message)
{
    // Checked here as well as in the window: RCPT TO carries it as it is.
    if (!IsPlainAddress(message.to))
        return MailResult::Fail(kInvalidAddress);
    // Also true before the first sign-on. A session lost between two messages costs a new sign-on,
    // not the message.
    if (!usable()) {
        const MailResult again = signOn();
        if (!again.ok)
            return again;
    }
    // Built before MAIL FROM, so an unreadable attachment leaves no transaction open on the
    // server.
    MimeBuilder builder(Clock().now());
    const QByteArray mail = builder.build(message);
    if (mail.isEmpty())
        return MailResult::Fail(builder.error());

    // RSET clears the sender and recipient the server may already hold; without it the next MAIL
    // FROM could be refused. If RSET gets no answer the session is dropped, while the caller still
    // receives the original refusal.
    const auto refused = [this](const Reply& reply) {
        // The session stays usable for the next message.
        if (connected() && !command("RSET", m_limits.replyMs))
            drop();
        return replyFailure(reply);
    };
    std::optional<Reply> reply = command("MAIL FROM:<" + m_settings.sender.toLatin1() + ">", m_limits.replyMs);
    if (!reply)
        return socketFailure();
    if (reply->code != 250)
        return refused(*reply);
    reply = command("RCPT TO:<" + message.to.toLatin1() + ">", m_limits.replyMs);
    if (!reply)
        return socketFailure();
    // 251 means the server accepts the recipient and will forward the mail.
    if (reply->code != 250 && reply->code != 251)
        return refused(*reply);
    reply = command("DATA", m_limits.replyMs);
    if (!reply)
        return socketFailure();
    // 354 is the go-ahead for the content; after any other code the mail's lines would be read as
    // commands.
    if (reply->code != 354)
        return refused(*reply);
    m_socket->write(DotStuff(mail) + ".\r\n");
    // Has its own, by default longer, limit: 180 seconds instead of 60.
    reply = readReply(m_limits.dataEndMs);
    if (!reply) {
        const MailResult failure = socketFailure();
        drop();  // the server's state is unknown: the next message signs on afresh
        return failure;
    }
    // Only this 250 means the server has taken the message over.
    if (reply->code != 250)
        return refused(*reply);
    return MailResult::Ok();
}

void SmtpTransport::signOff()
{
    if (connected()) {
        command("QUIT", kQuitMs);
        m_socket->disconnectFromHost();
        // disconnectFromHost may return while data is still going out; the wait lets the close
        // finish before drop aborts the socket.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            WaitUntil([this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, kQuitMs);
    }
    drop();
}

}  // namespace hostra
