// Mail as files: each message becomes one complete ".eml" file in the outbox
// folder, for a mail program or a pick-up service to deliver. Used when no
// relay is configured.
#pragma once

#include "client/messaging/rules/MailTransport.h"

#include <QDateTime>

namespace hostra {

class OutboxTransport : public MailTransport {
public:
    OutboxTransport(QString folder, QString sender) : m_folder(std::move(folder)), m_sender(std::move(sender)) {}

    // Checks the sender and creates the folder when it is missing.
    MailResult signOn() override;
    // Written through QSaveFile: a file is either complete or absent.
    MailResult send(const MailMessage& message) override;
    void signOff() override {}
    QString description() const override;

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_sender;
    int m_sequence = 0;
};

}  // namespace hostra
