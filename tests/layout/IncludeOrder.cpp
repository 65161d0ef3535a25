/*
 * Walks the source tree below a root and returns the includes that break the folder order or bring
 * Qt Widgets into a folder that must do without them. ReadFolderOrder supplies the list from the
 * CMake text, and a folder's position in that list is its rank. CheckIncludeOrder maps both the
 * including file and a quoted target to listed folders through FolderOf, then compares ranks and
 * folder kinds. Nothing is asserted here: the caller judges the returned list, which is empty when
 * no rule is broken.
 */
#include "tests/layout/IncludeOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace tavo::layout {

namespace {

// The listed folder a path belongs to: its longest listed prefix, or "".
QString FolderOf(const QString& path, const QStringList& folders)
{
    QString best;
    // The added slash keeps "client/core" from claiming "client/corex/a.h". With "shared/ui" and
    // "shared/ui/qt" both listed, "shared/ui/qt/A.h" belongs to the second, whatever their order
    // in the list.
    for (const QString& f : folders)
        if ((path.startsWith(f + QLatin1Char('/'))) && f.size() > best.size())
            best = f;
    return best;
}

bool IsRulesFolder(const QString& folder)
{
    return folder == u"client/core" || folder == u"shared/ui" || folder.endsWith(u"/rules");
}

// "shared/ui" ends in "/ui" but is a rules folder, so the suffix test has to leave it out;
// "shared/ui/qt" counts through the fixed list.
bool IsWidgetsFolder(const QString& folder)
{
    static const QStringList kWidgets = {QStringLiteral("shared/ui/qt"), QStringLiteral("shared/tree"),
                                         QStringLiteral("client/widgets"), QStringLiteral("client/common/ui"),
                                         QStringLiteral("client/print"), QStringLiteral("client/shell")};
    return kWidgets.contains(folder) || (folder.endsWith(u"/ui") && folder != u"shared/ui");
}

}  // namespace

QStringList ReadFolderOrder(const QString& text)
{
    QStringList folders;
    const qsizetype start = text.indexOf(QStringLiteral("set(TAVO_FOLDERS"));
    if (start < 0)
        return folders;
    const qsizetype end = text.indexOf(QLatin1Char(')'), start);
    // 16 is the length of "set(TAVO_FOLDERS". Without a closing parenthesis the rest of the text
    // is taken.
    const QString body = text.mid(start + 16, end < 0 ? -1 : end - start - 16);
    for (QString line : body.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (!line.isEmpty())
            folders.append(line);
    }
    return folders;
}

QList<IncludeViolation> CheckIncludeOrder(const QString& root, const QStringList& folders,
                                          const QSet<QString>& qtWidgetsHeaders)
{
    // Capture 1 is the opening delimiter, which selects the rule below; capture 2 is the path.
    static const QRegularExpression kInclude(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QList<IncludeViolation> found;
    const QDir top(root);
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(top.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(top.relativeFilePath(it.next()));
    }
    // Nested listed folders yield the same file twice, since the walk descends into subfolders; a
    // violation would then be reported twice.
    files.removeDuplicates();
    files.sort();
    for (const QString& file : files) {
        const QString own = FolderOf(file, folders);
        if (own.isEmpty())
            continue;
        QFile f(top.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const qsizetype ownIndex = folders.indexOf(own);
        int lineNo = 0;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            ++lineNo;
            const auto m = kInclude.match(QString::fromUtf8(raw));
            if (!m.hasMatch())
                continue;
            const QString target = m.captured(2);
            if (m.captured(1) == u"<") {
                // For "QtWidgets/QLabel" this is "QLabel".
                const QString name = target.section(QLatin1Char('/'), -1);
                if (IsRulesFolder(own) && (target.startsWith(u"QtWidgets") || qtWidgetsHeaders.contains(name)))
                    found.append({file, lineNo, target, QStringLiteral("a Qt Widgets header in a library without widgets")});
                continue;
            }
            // A target such as "Grid.h" has no listed prefix and is not checked.
            const QString theirs = FolderOf(target, folders);
            if (theirs.isEmpty() || theirs == own)
                continue;
            // The order is tested first, so an include that breaks both rules is reported once.
            if (folders.indexOf(theirs) > ownIndex)
                found.append({file, lineNo, target,
                              QStringLiteral("%1 is listed after %2 in cmake/Folders.cmake").arg(theirs, own)});
            else if (IsRulesFolder(own) && IsWidgetsFolder(theirs))
                found.append({file, lineNo, target,
                              QStringLiteral("%1 holds widgets; %2 must not use them").arg(theirs, own)});
        }
    }
    return found;
}

}  // namespace tavo::layout
