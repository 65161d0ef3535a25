// Reading a stored mail back in the mail tests: its header lines (folded
// lines joined), RFC 2047 words decoded, and its base64 parts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tavo::test {

// The header block's lines, continuation lines joined to their header
// (the fold's CR LF dropped, its blank kept).
inline QStringList MailHeaderLines(const QByteArray& mail)
{
    const QByteArray head = mail.left(mail.indexOf("\r\n\r\n"));
    QStringList lines;
    for (const QByteArray& line : head.split('\n')) {
        const QString text = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if ((text.startsWith(QLatin1Char(' ')) || text.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
            lines.last() += text;
        else
            lines.append(text);
    }
    return lines;
}

// The values of the headers of that name (any case).
inline QStringList MailHeaders(const QByteArray& mail, const QString& name)
{
    QStringList values;
    for (const QString& line : MailHeaderLines(mail)) {
        if (line.section(QLatin1Char(':'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            values.append(line.section(QLatin1Char(':'), 1).trimmed());
    }
    return values;
}

// "=?UTF-8?B?...?=" words decoded and joined; a value without them as it is.
inline QString DecodeMimeWords(const QString& value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto it = word.globalMatch(value);
    if (!it.hasNext())
        return value;
    QByteArray bytes;
    while (it.hasNext())
        bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

struct MailPart {
    QStringList headers;
    QByteArray content;  // base64 decoded
};

// The parts of a mail: the whole mail for a single part, else each part
// between the boundaries of multipart/mixed.
inline QList<MailPart> MailParts(const QByteArray& mail)
{
    const auto part = [](const QByteArray& text) {
        const qsizetype split = text.indexOf("\r\n\r\n");
        MailPart p;
        p.headers = MailHeaderLines(text);
        p.content = QByteArray::fromBase64(text.mid(split + 4));
        return p;
    };
    static const QRegularExpression boundaryRe(QStringLiteral(R"re(boundary="([^"]+)")re"));
    const QRegularExpressionMatch m = boundaryRe.match(QString::fromLatin1(mail.left(mail.indexOf("\r\n\r\n"))));
    if (!m.hasMatch())
        return {part(mail)};
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    QList<MailPart> parts;
    const QList<QByteArray> pieces = mail.split('\n');
    QByteArray current;
    bool inside = false;
    for (const QByteArray& raw : pieces) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line == boundary || line == boundary + "--") {
            if (inside)
                parts.append(part(current));
            current.clear();
            inside = line == boundary;
            continue;
        }
        if (inside)
            current += line + "\r\n";
    }
    return parts;
}

// The file name of an attachment part (RFC 2231 decoded).
inline QString MailPartFileName(const MailPart& part)
{
    for (const QString& line : part.headers) {
        static const QRegularExpression encoded(QStringLiteral(R"(filename\*=UTF-8''(\S+))"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression plain(QStringLiteral(R"re(filename="([^"]*)")re"));
        if (const auto m = encoded.match(line); m.hasMatch())
            return QString::fromUtf8(QByteArray::fromPercentEncoding(m.captured(1).toLatin1()));
        if (const auto m = plain.match(line); m.hasMatch())
            return m.captured(1);
    }
    return {};
}

}  // namespace tavo::test
