// The SMTP transport and the outbox against what they are handed: a relay
// scripted in the test (on loopback, served by the transport's own waits)
// and recipients that are no plain address.
#include "client/messaging/rules/MailAddress.h"
#include "client/messaging/rules/MimeBuilder.h"
#include "client/messaging/rules/OutboxTransport.h"
#include "client/messaging/rules/SmtpTransport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace hostra;

namespace {

// A relay on a free loopback port: it greets, answers each command line
// through answer() and keeps every byte it received.
class ScriptedRelay {
public:
    // By default every command succeeds. Only DATA needs a reply of its own, because 354 tells the
    // client to go on with the message.
    std::function<QByteArray(const QByteArray& line)> answer = [](const QByteArray& line) -> QByteArray {
        if (line.startsWith("DATA"))
            return "354 go on\r\n";
        return "250 ok\r\n";
    };
    // The greeting and the drip are read when a client connects, so a test must set them before
    // signOn().
    QByteArray greeting = "220 relay.test ready\r\n";
    // When set, this line is sent every dripMs for as long as the peer stays.
    QByteArray drip;
    int dripMs = 10;
    // This holds commands and message data alike, so a test can show that a text never reached the
    // relay in any form.
    QByteArray received;

    ScriptedRelay()
    {
        // Port 0 lets the system choose a free port; port() gives the one chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            m_peer->write(greeting);
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this] { take(); });
            if (!drip.isEmpty()) {
                QObject::connect(&m_drip, &QTimer::timeout, [this] {
                    // The QPointer turns null once the socket is destroyed, so a late timer tick
                    // writes to nothing.
                    if (m_peer)
                        m_peer->write(drip);
                });
                m_drip.start(dripMs);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    // TCP keeps no line borders: one read may bring half a line or several. Bytes collect in
    // m_pending, complete lines are taken off its front, and an unfinished one waits for the next
    // read.
    void take()
    {
        const QByteArray bytes = m_peer->readAll();
        received += bytes;
        m_pending += bytes;
        for (qsizetype end = m_pending.indexOf("\r\n"); end >= 0; end = m_pending.indexOf("\r\n")) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 2);
            // After DATA the lines are message text, not commands, so answer() isn't asked until
            // the lone dot closes the message. A text line that looks like a command therefore
            // gets no reply.
            if (m_inData) {
                if (line == ".") {
                    m_inData = false;
                    m_peer->write("250 queued\r\n");
                }
                continue;
            }
            // The command alone switches to data mode, whatever answer() returns, so a script that
            // refuses DATA would still have the next lines taken as message text.
            m_inData = line.startsWith("DATA");
            m_peer->write(answer(line));
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QTimer m_drip;
    QByteArray m_pending;
    bool m_inData = false;
};

MailSettings RelaySettings(quint16 port)
{
    MailSettings settings;
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.sender = QStringLiteral("front@hotel.test");
    return settings;
}

MailMessage Message(const QString& to)
{
    return MailMessage{QStringLiteral("front@hotel.test"), QString(), to, QStringLiteral("Hi"), QStringLiteral("body"),
                       {}};
}

// Recipients that would end the envelope line or a header and add another.
const QStringList kForgedRecipients{
    QStringLiteral("guest@hotel.test>\r\nRCPT TO:<spy@evil.test"),
    QStringLiteral("guest@hotel.test>\r\nBcc: spy@evil.test"),
    QStringLiteral("guest@hotel.test\nBcc: spy@evil.test"),
    QStringLiteral("-oQ/tmp/x@evil.test"),
};

}  // namespace

// One builder is used throughout, so the last part also shows that a successful build clears the
// earlier error. A bad sender gets a message of its own that carries the address, unlike a bad
// recipient.
TEST(MailRecipients, TheBuilderRefusesARecipientThatIsNoPlainAddress)
{
    MimeBuilder builder(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    for (const QString& to : kForgedRecipients) {
        EXPECT_TRUE(builder.build(Message(to)).isEmpty()) << to.toStdString();
        EXPECT_EQ(builder.error(), kInvalidAddress) << to.toStdString();
    }
    MailMessage forgedSender = Message(QStringLiteral("guest@hotel.test"));
    forgedSender.from = QStringLiteral("front@hotel.test>\r\nBcc: spy@evil.test");
    EXPECT_TRUE(builder.build(forgedSender).isEmpty());
    EXPECT_EQ(builder.error(), InvalidSenderMessage(forgedSender.from));
    // A plain recipient is built.
    const QByteArray mail = builder.build(Message(QStringLiteral("guest@hotel.test")));
    EXPECT_TRUE(builder.error().isEmpty());
    EXPECT_TRUE(mail.contains("To: <guest@hotel.test>\r\n"));
}

TEST(MailRecipients, TheRelayNeverSeesARecipientThatIsNoPlainAddress)
{
    ScriptedRelay relay;
    SmtpTransport smtp(RelaySettings(relay.port()), SmtpTransport::Limits{5000, 5000, 5000});
    // Sending needs a session, so the test stops here if there is none; otherwise the refusals
    // below could have another cause.
    ASSERT_TRUE(smtp.signOn().ok);
    for (const QString& to : kForgedRecipients) {
        const MailResult sent = smtp.send(Message(to));
        EXPECT_FALSE(sent.ok) << to.toStdString();
        EXPECT_EQ(sent.error, kInvalidAddress) << to.toStdString();
    }
    EXPECT_FALSE(relay.received.contains("evil.test"));
    // The recipient is checked before the envelope is opened. No MAIL FROM is left pending, so
    // nothing has to be reset before the next message.
    EXPECT_FALSE(relay.received.contains("MAIL FROM"));
    // The session is still good for a plain recipient.
    EXPECT_TRUE(smtp.send(Message(QStringLiteral("guest@hotel.test"))).ok);
    EXPECT_TRUE(relay.received.contains("RCPT TO:<guest@hotel.test>\r\n"));
    smtp.signOff();
}

TEST(MailRecipients, TheOutboxWritesNoFileForARecipientThatIsNoPlainAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("out"));
    OutboxTransport outbox(folder, QStringLiteral("front@hotel.test"));
    ASSERT_TRUE(outbox.signOn().ok);
    for (const QString& to : kForgedRecipients) {
        const MailResult sent = outbox.send(Message(to));
        EXPECT_FALSE(sent.ok) << to.toStdString();
        EXPECT_EQ(sent.error, kInvalidAddress) << to.toStdString();
    }
    // A missing or wrong folder would list as empty too. The plain message below, which leaves
    // exactly one file in the same folder, shows that the right place was looked at.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(outbox.send(Message(QStringLiteral("guest@hotel.test"))).ok);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

TEST(SmtpReplies, AReplyThatNeverEndsIsGivenUpWithinTheReplyLimit)
{
    // A continuation line every 10 ms: each line comes well within the
    // limit, the reply never ends.
    ScriptedRelay relay;
    relay.greeting = "220-relay.test\r\n";
    relay.drip = "220-still greeting\r\n";
    // The limit covers the reply as a whole; a clock restarted at each line would never run out
    // here. At 10 ms a line about 50 lines arrive in 500 ms, so time runs out before the limit of
    // a hundred lines is reached.
    constexpr int kReplyMs = 500;
    SmtpTransport smtp(RelaySettings(relay.port()), SmtpTransport::Limits{5000, kReplyMs, 5000});
    QElapsedTimer waited;
    waited.start();
    const MailResult result = smtp.signOn();
    // The extra second leaves room for a slow machine.
    EXPECT_LT(waited.elapsed(), kReplyMs + 1000);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(SmtpReplies, AReplyOfMoreThanAHundredLinesIsRefused)
{
    // An EHLO reply of that many lines in all.
    const auto ehloOf = [](int lines) {
        return [lines](const QByteArray& line) -> QByteArray {
            if (!line.startsWith("EHLO"))
                return "250 ok\r\n";
            QByteArray reply;
            for (int n = 1; n < lines; ++n)
                reply += "250-X-EXTENSION-" + QByteArray::number(n) + "\r\n";
            return reply + "250 HELP\r\n";
        };
    };
    ScriptedRelay relay;
    // Only the EHLO reply is long; the greeting stays a single line, so the refusal comes from the
    // reply to the command.
    relay.answer = ehloOf(101);
    SmtpTransport smtp(RelaySettings(relay.port()), SmtpTransport::Limits{5000, 5000, 5000});
    const MailResult result = smtp.signOn();
    EXPECT_FALSE(result.ok);
    // Only the end of the message is compared, which leaves room for other text in front of it.
    EXPECT_TRUE(result.error.endsWith(QStringLiteral("邮件服务器的应答超过100行"))) << result.error.toStdString();

    // A hundred lines are still a reply.
    ScriptedRelay fitting;
    fitting.answer = ehloOf(100);
    SmtpTransport accepted(RelaySettings(fitting.port()), SmtpTransport::Limits{5000, 5000, 5000});
    EXPECT_TRUE(accepted.signOn().ok);
    accepted.signOff();
}
