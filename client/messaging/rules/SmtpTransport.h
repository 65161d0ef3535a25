// Mail through an SMTP relay on QSslSocket: EHLO, STARTTLS when configured,
// AUTH PLAIN or LOGIN when a user is set (a server offering neither is
// refused at sign-on), then per
// message MAIL FROM, RCPT TO and DATA (RSET after a refusal), and QUIT.
//
// The waits run the client's filtered local loop (WaitUntil): timers and
// sockets go on, user input reaches only registered stop controls.
// The password is read from its file at each sign-on and is never kept,
// traced or put into an error text; it goes out only over TLS, or to a
// server on 127.0.0.1 or ::1. Certificates are always verified.
#pragma once

#include "client/messaging/rules/MailTransport.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>

class QSslSocket;

namespace hostra {

class SmtpTransport : public MailTransport {
public:
    struct Limits {
        int connectMs = 15000;
        int replyMs = 60000;
        int dataEndMs = 180000;  // the server may scan the message
    };

    explicit SmtpTransport(MailSettings settings);
    SmtpTransport(MailSettings settings, Limits limits);
    ~SmtpTransport() override;

    MailResult signOn() override;
    // Signs on again first when the server has closed the session.
    MailResult send(const MailMessage& message) override;
    void signOff() override;
    QString description() const override;

    // Lines beginning with "." get a second ".", so the body never ends the
    // DATA early; the result ends with CR LF.
    static QByteArray DotStuff(const QByteArray& canonical);

private:
    struct Reply {
        int code = 0;
        QString text;  // every line's text, joined by blanks
    };

    bool connected() const;
    // Connected, and no error since the sign-on.
    bool usable() const;
    // The server's reply within timeoutMs for all its lines, at most 100
    // lines; std::nullopt (and the session given up) otherwise.
    std::optional<Reply> readReply(int timeoutMs);
    void giveUpSession();
    std::optional<Reply> command(const QByteArray& line, int timeoutMs);
    // The failure of the last wait: the socket's or the TLS error.
    MailResult socketFailure() const;
    static MailResult replyFailure(const Reply& reply);
    MailResult greetAndHello();
    MailResult authenticate();
    void drop();

    MailSettings m_settings;
    Limits m_limits;
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_buffer;
    QStringList m_extensions;  // the EHLO lines after the greeting line, upper case
    int m_tlsError = -1;       // QSslError::SslError of a failed handshake
    QString m_tlsErrorText;
    bool m_timedOut = false;
    bool m_overlong = false;  // the last reply had more than 100 lines
    bool m_socketFailed = false;
};

}  // namespace hostra
