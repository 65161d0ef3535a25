/*
 * Turns lists of lines into GBK files and back, with the whole content held in memory. Reading
 * decodes all the bytes before SplitTextLines looks for line ends, so the search runs on
 * characters. Writing builds all the bytes first, then passes them through a QSaveFile, which
 * takes the target's place at commit().
 */
#include "client/common/rules/GbkTextFile.h"

#include "shared/text/WireCodec.h"

#include <QFile>
#include <QSaveFile>

namespace hostra {

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one end: in "a\r\nb" the CR at 1 closes "a", the LF is skipped and start
        // becomes 3.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

std::optional<QStringList> ReadGbkLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so only the error state tells a broken
    // read from a short file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return SplitTextLines(tavo::DecodeGbk(bytes));
}

QByteArray EncodeGbkLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += tavo::EncodeWireText(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteGbkLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = EncodeGbkLines(lines);
    // A short text sits in the buffer until flushed, and a failure then is not
    // seen by commit(): flush first, so a full disk never replaces the file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace hostra
