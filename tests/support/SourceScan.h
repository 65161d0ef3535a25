// The product's own sources read as text, for the tests that list every
// place a rule applies and fail on a place they do not know.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tavo::test {

// The source without its comments and its string and character literals
// (each literal left as one blank): a name in a comment or a text is no use
// of it.
inline QString CodeOnly(const QString& source)
{
    QString code;
    code.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (source.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? source.size() : end) - 1;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? source.size() : end + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            for (; j < source.size() && source.at(j) != c; ++j) {
                if (source.at(j) == QLatin1Char('\\'))
                    ++j;
            }
            code += QLatin1Char(' ');
            i = j;
        } else {
            code += c;
        }
    }
    return code;
}

// Every .cpp and .h below the folders of the source tree at root, as its
// text, keyed by its path relative to root ("client/core/ServApi.cpp").
inline QMap<QString, QString> SourceFiles(const QString& root, const QStringList& folders = {QStringLiteral("client")})
{
    const QDir top(root);
    QMap<QString, QString> sources;
    for (const QString& folder : folders) {
        QDirIterator it(top.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                sources.insert(top.relativeFilePath(path), QString::fromUtf8(file.readAll()));
        }
    }
    return sources;
}

}  // namespace tavo::test
