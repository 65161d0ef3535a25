#include "client/messaging/rules/ListFileRules.h"

#include "client/common/rules/GbkTextFile.h"
#include "shared/text/TextUtil.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace hostra {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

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
    if (separator.isEmpty()) {
        if (!line.isEmpty())
            fields.append(line);
        return fields;
    }
    qsizetype from = 0;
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
        if (file.peek(kUtf8Bom.size()) == kUtf8Bom) {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return std::nullopt;
            return SplitLines(QString::fromUtf8(bytes.mid(kUtf8Bom.size())));
        }
    }
    return ReadGbkLines(path);
}

int ListStartLine(const QString& text)
{
    const double value = tavo::Val(text);
    if (!std::isfinite(value) || value <= 0)
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::lround(value));
}

}  // namespace hostra
