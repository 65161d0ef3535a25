// The product's own sources read as text, for the tests that list every
// place a rule applies and fail on a place they do not know.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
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

// The function a line of code (CodeOnly) at the left margin opens, "" for
// none: its name as written there ("frmCheck::SaveQqList").
inline QString FunctionOpened(const QString& line)
{
    static const QRegularExpression head(
        QStringLiteral("^[A-Za-z_][^;]*?\\b((?:[A-Za-z_]\\w*::)*~?[A-Za-z_]\\w*)\\s*\\("));
    for (const char* word : {"namespace", "using", "class", "struct", "enum", "template", "return", "typedef"})
        if (line.startsWith(QLatin1String(word) + QLatin1Char(' ')))
            return {};
    const QRegularExpressionMatch match = head.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The functions of a source by name, each with its code (CodeOnly): from
// the line opening it (FunctionOpened) to the next one that opens one. The
// code before the first is no function's.
inline QMap<QString, QString> FunctionsOf(const QString& source)
{
    const QString code = CodeOnly(source);
    QMap<QString, QString> functions;
    QString name;
    qsizetype start = 0;
    qsizetype offset = 0;
    for (const QString& line : code.split(QLatin1Char('\n'))) {
        if (const QString opened = FunctionOpened(line); !opened.isEmpty()) {
            if (!name.isEmpty())
                functions[name] += code.mid(start, offset - start);
            name = opened;
            start = offset;
        }
        offset += line.size() + 1;
    }
    if (!name.isEmpty())
        functions[name] += code.mid(start);
    return functions;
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
