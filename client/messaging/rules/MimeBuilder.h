// One outgoing mail as bytes (CR LF line ends): the headers come from here
// only, never from template text, so list data cannot add a header.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace hostra {

struct MailMessage {
    QString from;        // the configured sender address
    QString fromName;    // the configured sender name (may be empty)
    QString to;          // one plain address
    QString subject;     // the expanded subject
    QString body;        // the expanded body
    QStringList attachments;  // file paths, in order
};

class MimeBuilder {
public:
    // Date and Message-ID come from the given time (the client's clock).
    explicit MimeBuilder(QDateTime now) : m_now(std::move(now)) {}

    // The whole message; an attachment that cannot be read gives an empty
    // array and the reason in error().
    QByteArray build(const MailMessage& message);
    const QString& error() const { return m_error; }

    // A header value for Subject: CR, LF and TAB become blanks; plain
    // printable ASCII stays as it is, anything else becomes RFC 2047
    // encoded words (UTF-8, base64), folded so no line grows too long.
    static QByteArray EncodeSubject(const QString& subject);
    // An RFC 2047 phrase for a display name; ASCII names are quoted.
    static QByteArray EncodePhrase(const QString& text);
    // The Content-Disposition parameters of an attachment's file name
    // (RFC 2231 for names that are not plain ASCII).
    static QByteArray FileNameParameters(const QString& fileName);
    // Base64 in lines of 76 characters, each ended by CR LF.
    static QByteArray Base64Lines(const QByteArray& data);
    // The message's lines with CR LF ends: lone CR and LF become CR LF.
    static QByteArray CanonicalLines(const QByteArray& text);

private:
    QByteArray headers(const MailMessage& message, const QByteArray& messageId) const;

    QDateTime m_now;
    QString m_error;
};

}  // namespace hostra
