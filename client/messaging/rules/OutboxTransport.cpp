/*
 * Stores outgoing mails as single files in a folder. signOn checks the sender and makes sure the
 * folder exists, so it has to succeed before send; send then builds the bytes, picks an unused
 * name and writes them. The results carry the error text.
 */
#include "client/messaging/rules/OutboxTransport.h"

#include "client/core/ClockService.h"
#include "client/messaging/rules/MailAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace hostra {

MailResult OutboxTransport::signOn()
{
    if (!IsPlainAddress(m_sender))
        return MailResult::Fail(InvalidSenderMessage(m_sender));
    // mkpath also creates missing parent folders; it fails when a plain file already has this
    // name.
    if (QFileInfo(m_folder).isDir() || QDir().mkpath(m_folder))
        return MailResult::Ok();
    return MailResult::Fail(QStringLiteral("不能建立发件箱:") + m_folder);
}

MailResult OutboxTransport::send(const MailMessage& message)
{
    // One reading of the clock serves both the mail's headers and the file name.
    const QDateTime now = Clock().now();
    MimeBuilder builder(now);
    const QByteArray mail = builder.build(message);
    if (mail.isEmpty())
        return MailResult::Fail(builder.error());

    // The time and a running number keep names apart; an existing file is
    // never overwritten.
    const QDir dir(m_folder);
    const QString stem = now.toString(QStringLiteral("yyMMddHHmmsszzz"));
    QString path;
    do {
        // The number grows on each try and is not reset between messages: the first name ends in
        // "-0001.eml", and if that exists "-0002.eml" follows.
        path = dir.filePath(QStringLiteral("%1-%2.eml").arg(stem).arg(++m_sequence, 4, 10, QLatin1Char('0')));
    } while (QFileInfo::exists(path));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return MailResult::Fail(QString::number(int(file.error())) + file.errorString());
    // A short write counts as a failure; the text is taken before cancelWriting so that it
    // describes this error.
    if (file.write(mail) != mail.size() || !file.flush()) {
        const QString text = QString::number(int(file.error())) + file.errorString();
        file.cancelWriting();
        return MailResult::Fail(text);
    }
    // Only commit puts the file under its final name, so its failure means no mail was stored.
    if (!file.commit())
        return MailResult::Fail(QString::number(int(file.error())) + file.errorString());
    return MailResult::Ok();
}

QString OutboxTransport::description() const
{
    return QStringLiteral("发送邮件：写入发件箱 ") + m_folder;
}

}  // namespace hostra
