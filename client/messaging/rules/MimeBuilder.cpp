/*
 * Builds a complete mail message as bytes, ready for a transport. build checks both addresses,
 * writes the common headers, then adds the body as base64 text, either alone or as the first part
 * of a multipart message followed by the attachments. Names and subjects pass through Flatten
 * before they are encoded, so a line break in them cannot end a header. On failure build returns
 * an empty array and leaves the reason in m_error, which the next call clears.
 */
#include "client/messaging/rules/MimeBuilder.h"

#include "client/messaging/rules/MailAddress.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

namespace hostra {

namespace {

// Characters of an encoded word's text: 39 bytes of UTF-8 give 52 of base64,
// which with the frame stays well within the 78 of a header line.
constexpr int kWordBytes = 39;
constexpr int kBase64Line = 76;

bool IsPlainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// Cuts UTF-8 text into encoded words without splitting a character.
QList<QByteArray> EncodedWords(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken together, because its halves cannot be turned into UTF-8
        // separately.
        QString one = text.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            one += text.at(++i);
        const QByteArray bytes = one.toUtf8();
        // Thirteen Chinese characters of 3 bytes each fill a word exactly (39 bytes); the
        // fourteenth starts the next. Each word therefore decodes on its own.
        if (chunk.size() + bytes.size() > kWordBytes) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words;
}

// Replaces one for one, so CR LF becomes two blanks. Other control characters remain, but they
// fail IsPlainAscii and so travel encoded.
QString Flatten(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

QByteArray RfcDate(const QDateTime& now)
{
    // The C locale keeps day and month names English, as mail headers require, whatever the user's
    // language.
    const QLocale c = QLocale::c();
    const int offset = now.offsetFromUtc();
    // The sign is taken from the offset separately, so hours and minutes are both positive: -12600
    // seconds is 210 minutes and gives -0330.
    const int minutes = std::abs(offset) / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray Boundary()
{
    // The underscore is not in the base64 alphabet, and every part's content is base64, so the
    // boundary cannot occur inside a part.
    return "=_hostra_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

}  // namespace

QByteArray MimeBuilder::EncodeSubject(const QString& subject)
{
    const QString flat = Flatten(subject);
    if (IsPlainAscii(flat))
        return flat.toLatin1();
    // The blank after each line break marks a continuation of the same header; mail readers drop
    // it between two encoded words.
    return EncodedWords(flat).join("\r\n ");
}

QByteArray MimeBuilder::EncodePhrase(const QString& text)
{
    const QString flat = Flatten(text);
    if (IsPlainAscii(flat)) {
        QString quoted = flat;
        // Backslashes must be doubled first; the other way round, those added before the quotes
        // would be doubled as well.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return '"' + quoted.toLatin1() + '"';
    }
    return EncodedWords(flat).join("\r\n ");
}

QByteArray MimeBuilder::FileNameParameters(const QString& fileName)
{
    const QString flat = Flatten(fileName);
    // A quote or backslash would need escaping inside the quoted form, so such names take the
    // percent-encoded form along with non-ASCII ones.
    if (IsPlainAscii(flat) && !flat.contains(QLatin1Char('"')) && !flat.contains(QLatin1Char('\\')))
        return "filename=\"" + flat.toLatin1() + '"';
    return "filename*=UTF-8''" + flat.toUtf8().toPercentEncoding();
}

QByteArray MimeBuilder::Base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    // Each full line carries 57 bytes of data. Empty data gives no line at all.
    for (qsizetype i = 0; i < encoded.size(); i += kBase64Line)
        lines += encoded.mid(i, kBase64Line) + "\r\n";
    return lines;
}

QByteArray MimeBuilder::CanonicalLines(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 40);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise yield a second break. "a\rb\n"
            // becomes "a\r\nb\r\n".
            if (i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // The text always ends with a line break, so an empty body becomes a single CR LF.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

QByteArray MimeBuilder::headers(const MailMessage& message, const QByteArray& messageId) const
{
    // Latin-1 loses nothing here, because build has let only plain ASCII addresses through. The
    // header block returned is still open: the caller adds the content headers and the blank line.
    QByteArray from = "<" + message.from.toLatin1() + ">";
    if (!message.fromName.isEmpty())
        from = EncodePhrase(message.fromName) + " " + from;
    QByteArray h;
    h += "From: " + from + "\r\n";
    h += "To: <" + message.to.toLatin1() + ">\r\n";
    h += "Subject: " + EncodeSubject(message.subject) + "\r\n";
    h += "Date: " + RfcDate(m_now) + "\r\n";
    h += "Message-ID: " + messageId + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    return h;
}

QByteArray MimeBuilder::build(const MailMessage& message)
{
    m_error.clear();
    // The addresses go into headers as they are: one that is no plain
    // address could end the header and add another (a Bcc:).
    if (!IsPlainAddress(message.to)) {
        m_error = kInvalidAddress;
        return QByteArray();
    }
    if (!IsPlainAddress(message.from)) {
        m_error = InvalidSenderMessage(message.from);
        return QByteArray();
    }
    // Everything after the "@"; the sender check above guarantees that there is exactly one.
    const QString domain = message.from.section(QLatin1Char('@'), 1);
    const QByteArray messageId = "<" + m_now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "." +
                                 QUuid::createUuid().toByteArray(QUuid::Id128) + "@" +
                                 (domain.isEmpty() ? QByteArray("hostra") : domain.toLatin1()) + ">";
    // Holds its own content headers and the blank line after them, so the same bytes can complete
    // a simple mail or stand as the first part of a multipart one.
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n" +
                                Base64Lines(CanonicalLines(message.body.toUtf8()));
    QByteArray mail = headers(message, messageId);
    if (message.attachments.isEmpty())
        return mail + textPart;

    const QByteArray boundary = Boundary();
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    mail += "This is a multi-part message in MIME format.\r\n";
    mail += "--" + boundary + "\r\n" + textPart;
    for (const QString& path : message.attachments) {
        QFile file(path);
        // One attachment that cannot be opened gives up the whole message, so nothing goes out
        // with a file missing.
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("不能读取附件:") + path;
            return QByteArray();
        }
        const QByteArray data = file.readAll();
        const QString name = QFileInfo(path).fileName();
        mail += "--" + boundary + "\r\n";
        mail += "Content-Type: application/octet-stream\r\n";
        mail += "Content-Transfer-Encoding: base64\r\n";
        mail += "Content-Disposition: attachment; " + FileNameParameters(name) + "\r\n\r\n";
        mail += Base64Lines(data);
    }
    // The two extra hyphens at the end mark the last boundary; without them the multipart body
    // would stay unterminated.
    mail += "--" + boundary + "--\r\n";
    return mail;
}

}  // namespace hostra
