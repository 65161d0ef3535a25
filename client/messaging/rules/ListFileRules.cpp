/*
 * Reads a delimited address list in steps: ReadListFileLines picks the encoding and splits the
 * file into lines, ListSeparator turns the operator's choice into the actual separator,
 * CutListFields cuts a line with it, and ListColumnTitle maps a header name to a column title. The
 * functions share no state, so the caller carries each result to the next step.
 */
#include "client/messaging/rules/ListFileRules.h"

#include "client/common/rules/GbkTextFile.h"
#include "shared/text/TextUtil.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace hostra {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

}  // namespace

QStringList ListSeparatorNames()
{
    return {QStringLiteral("全角逗号"), QStringLiteral("半角逗号"), QStringLiteral("半角空格"),
            QStringLiteral("表停字符"), QStringLiteral("全角冒号"), QStringLiteral("半角冒号")};
}

QString ListSeparator(const QString& text)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("全角冒号"), QStringLiteral("：")}, {QStringLiteral("半角冒号"), QStringLiteral(":")},
        {QStringLiteral("全角逗号"), QStringLiteral("，")}, {QStringLiteral("半角逗号"), QStringLiteral(",")},
        {QStringLiteral("半角空格"), QStringLiteral(" ")},  {QStringLiteral("表停字符"), QStringLiteral("\t")},
    };
    if (text.isEmpty())
        return QStringLiteral(":");
    return named.value(text, text);
}

QStringList CutListFields(const QString& line, const QString& separator)
{
    QStringList fields;
    // An empty separator would be found at every position without moving the loop below forward,
    // so the line stays one field.
    if (separator.isEmpty()) {
        if (!line.isEmpty())
            fields.append(line);
        return fields;
    }
    qsizetype from = 0;
    // "a,,b," cut at "," gives "a", "" and "b"; after the last comma, from equals the size and the
    // loop ends without a further field.
    while (from < line.size()) {
        const qsizetype at = line.indexOf(separator, from);
        if (at < 0) {
            fields.append(line.mid(from));
            break;
        }
        fields.append(line.mid(from, at - from));
        from = at + separator.size();
    }
    return fields;
}

QString ListColumnTitle(const QString& name, const QHash<QString, QString>& synonyms,
                        const QStringList& standardTitles)
{
    // A synonym goes first, so it can also redirect a name that is itself a standard title.
    if (const auto synonym = synonyms.constFind(name); synonym != synonyms.constEnd())
        return synonym.value();
    return standardTitles.contains(name) ? name : QString();
}

std::optional<QStringList> ReadListFileLines(const QString& path)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Peeking leaves the read position at the start, so readAll returns the mark as well and
        // it is cut off before decoding.
        if (file.peek(kUtf8Bom.size()) == kUtf8Bom) {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return std::nullopt;
            return SplitTextLines(QString::fromUtf8(bytes.mid(kUtf8Bom.size())));
        }
    }
    return ReadGbkLines(path);
}

int ListStartLine(const QString& text)
{
    const double value = tavo::Val(text);
    if (!std::isfinite(value) || value <= 0)
        return 0;
    // Tested before rounding, because a larger value would not fit an int. Halves round up here:
    // 2.5 gives 3 and 0.4 gives 0.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::lround(value));
}

}  // namespace hostra
