// Where mass e-mail goes: one session per batch (signOn, send for each
// message, signOff). SmtpTransport hands the messages to a relay,
// OutboxTransport writes them as files for another program to deliver.
#pragma once

#include "client/core/ClientConfig.h"
#include "client/messaging/rules/MimeBuilder.h"

#include <QString>
#include <memory>

namespace hostra {

// The outcome of one step. A failure's text is a number followed directly by
// its description: an SMTP reply code with the server's text, or a socket or
// TLS error number with its text. It never holds the password.
struct MailResult {
    bool ok = true;
    QString error;

    static MailResult Ok() { return {}; }
    static MailResult Fail(QString text) { return {false, std::move(text)}; }
};

class MailTransport {
public:
    virtual ~MailTransport() = default;
    virtual MailResult signOn() = 0;
    // ok only when the message was accepted.
    virtual MailResult send(const MailMessage& message) = 0;
    virtual void signOff() = 0;
    // How mail leaves the client, for the send button's tooltip.
    virtual QString description() const = 0;
};

// The outbox folder: the configured 发件箱 (a relative name lies in the export
// folder), else "发件箱" in the export folder.
QString OutboxFolder(const MailSettings& settings);

// The password file: a relative name lies beside the configuration file in use.
QString PasswordFilePath(const MailSettings& settings);

// The relay when 服务器 is set, else the outbox.
std::unique_ptr<MailTransport> MakeMailTransport(const MailSettings& settings);

}  // namespace hostra
